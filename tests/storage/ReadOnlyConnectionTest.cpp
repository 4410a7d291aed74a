// A connection opened with "OpenMode=ReadOnly": it reads, refuses every write,
// creates nothing, reads on while a writer holds a transaction open, and reads the
// last committed state of a file whose writer was killed in the middle of a write.
#include "storage/MDataBaseCommon.h"
#include "storage/MEvent.h"
#include "support/TestDatabase.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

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

namespace {

// Runs sql on the file through a connection of its own; fails the test on a refusal.
void ExecOn(const QString& path, const char* sql)
{
    SQLite::Database other(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    other.exec(sql);
}

// A child process that opens the file, changes every event in one transaction with a
// page cache too small to hold the change (so that the journal is written and pages
// of the file itself are overwritten), and is killed before it commits.
void KillAWriterInTheMiddle(const QString& path)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const QByteArray native = QFile::encodeName(path);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        sqlite3* writer = nullptr;
        const bool done = sqlite3_open_v2(native.constData(), &writer, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(writer,
                         "PRAGMA cache_size = 2; BEGIN; UPDATE events SET title = 'uncommitted', "
                         "content = hex(randomblob(200));",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
        const char answer = done ? '1' : '0';
        (void)!::write(ready[1], &answer, 1);
        for (;;) ::pause(); // killed here, in the middle of its transaction
    }
    ::close(ready[1]);
    char answer = 0;
    const bool answered = ::read(ready[0], &answer, 1) == 1;
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(answered);
    ASSERT_EQ(answer, '1') << "the writer could not begin its change";
}

} // namespace

TEST(ReadOnlyHotJournal, AReaderAfterAKilledWriterSeesTheLastCommittedStateAndTheJournalIsGone)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Marlune.db"));
    {
        TDbConnection writer;
        writer.SetParam(QStringLiteral("DataBase"), path);
        writer.Connect();
        CreateSchema(writer);
    }
    ExecOn(path,
           "INSERT INTO categories (name, sort_order) VALUES ('家族', 1);"
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
           "INSERT INTO events (title, content, date, date_ind, category_id) "
           "SELECT 'committed', printf('%0300d', i), 20000714, 714, 1 FROM n;");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray committed = file.readAll();
    file.close();

    KillAWriterInTheMiddle(path);
    const QString journal = path + QStringLiteral("-journal");
    ASSERT_TRUE(QFileInfo(journal).size() > 0) << "no hot journal was left";
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_NE(file.readAll(), committed) << "the writer changed nothing in the file";
    file.close();

    TDbConnection reader;
    reader.SetParam(QStringLiteral("DataBase"), path);
    reader.SetParam(QStringLiteral("OpenMode"), QStringLiteral("ReadOnly"));
    reader.Connect();
    const auto scalar = [&reader](const char* sql) {
        SQLite::Statement q(reader.Database(), sql);
        q.executeStep();
        return q.getColumn(0).getInt();
    };
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM events WHERE title = 'committed';"), 2000);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM events WHERE content = printf('%0300d', id);"), 2000);
    SQLite::Statement check(reader.Database(), "PRAGMA quick_check;");
    ASSERT_TRUE(check.executeStep());
    EXPECT_EQ(check.getColumn(0).getString(), "ok");
    EXPECT_FALSE(QFileInfo::exists(journal));
    // Read-only again after the recovery: no write reaches the file.
    EXPECT_THROW(reader.ExecSQL("DELETE FROM events;"), EDataBaseError);
}
