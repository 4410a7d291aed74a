// A connection opened with "OpenMode=ReadOnly": it reads, refuses every write,
// creates nothing, and reads on while a writer holds a transaction open.
#include "storage/MDataBaseCommon.h"
#include "storage/MEvent.h"
#include "support/TestDatabase.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ReadOnlyConnectionTest : public DatabaseTest {
protected:
    ReadOnlyConnectionTest()
    {
        db.AddEvent(2000, 7, 14, QStringLiteral("A"), family);
        reader.SetParam(QStringLiteral("DataBase"), db.Path());
        reader.SetParam(QStringLiteral("OpenMode"), QStringLiteral("ReadOnly"));
        reader.SetBusyTimeout(std::chrono::milliseconds(50));
    }

    int Count(const char* sql)
    {
        SQLite::Statement q(reader.Database(), sql);
        q.executeStep();
        return q.getColumn(0).getInt();
    }

    QByteArray Bytes() const
    {
        QFile file(db.Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    int family = db.AddCategory(QStringLiteral("家族"));
    TDbConnection reader;
};

} // namespace

TEST_F(ReadOnlyConnectionTest, ItReadsAndRefusesEveryWrite)
{
    reader.Connect();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM events;"), 1);
    const QByteArray before = Bytes();
    for (const char* sql : {"INSERT INTO categories (name, sort_order) VALUES ('x', 9);", "DELETE FROM events;",
                            "CREATE TABLE extra (id INTEGER);", "PRAGMA journal_mode = WAL;"}) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(reader.ExecSQL(sql), EDataBaseError);
    }
    EXPECT_EQ(Bytes(), before);
}

TEST_F(ReadOnlyConnectionTest, AMissingFileFailsAndNothingIsMade)
{
    QTemporaryDir folder;
    reader.SetParam(QStringLiteral("DataBase"), folder.filePath(QStringLiteral("none/Marlune.db")));
    EXPECT_THROW(reader.Connect(), EDataBaseError);
    reader.SetParam(QStringLiteral("DataBase"), folder.filePath(QStringLiteral("Marlune.db")));
    EXPECT_THROW(reader.Connect(), EDataBaseError);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(ReadOnlyConnectionTest, ItReadsTheCommittedRowsWhileAWriterHoldsATransaction)
{
    reader.Connect();
    SQLite::Transaction importing(db.Connection().Database());
    db.AddEvent(2001, 7, 14, QStringLiteral("B"), family);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM events;"), 1);
    importing.commit();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM events;"), 2);
}
