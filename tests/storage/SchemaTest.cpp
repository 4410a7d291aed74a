#include "storage/MCategory.h"
#include "storage/MDataBaseCommon.h"
#include "storage/MEvent.h"
#include "support/TestDatabase.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Lists the schema objects as "type:name", sorted, leaving out names matching sqlite_%, so one
// comparison covers tables and indexes alike.
QStringList SchemaObjects(TTestDatabase& db)
{
    SQLite::Statement q(db.Connection().Database(),
                        "SELECT type || ':' || name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY 1;");
    QStringList names;
    while (q.executeStep()) names << QString::fromUtf8(q.getColumn(0).getText());
    return names;
}

} // namespace

TEST(Schema, FirstStartCreatesTheTablesAndIndexesAndASecondChangesNothing)
{
    TTestDatabase db;
    // Kept in the order ORDER BY 1 gives: every "index:" entry sorts before every "table:" entry.
    const QStringList expected = {"index:index_events_on_date",
                                  "index:index_events_on_date_ind",
                                  "index:index_events_on_notice_days_date_ind",
                                  "table:categories",
                                  "table:event_occasions",
                                  "table:events",
                                  "table:settings",
                                  "table:sync_account",
                                  "table:sync_conflicts",
                                  "table:sync_foreign_items",
                                  "table:sync_records",
                                  "table:sync_state"};
    EXPECT_EQ(SchemaObjects(db), expected);

    // Rows are stored before CreateSchema runs a second time, so the counts below show that the
    // repeated creation keeps existing data.
    const int category = db.AddCategory(QStringLiteral("家族"));
    db.AddEvent(2020, 2, 29, QStringLiteral("誕生日"), category);
    CreateSchema(db.Connection());
    EXPECT_EQ(SchemaObjects(db), expected);
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events;"), 1);
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM categories;"), 1);
}

TEST(Schema, ConnectionSettings)
{
    TTestDatabase db;
    // The constraint tests further down depend on foreign keys being on for every connection.
    EXPECT_EQ(db.ScalarInt("PRAGMA foreign_keys;"), 1);
    EXPECT_EQ(db.ScalarInt("PRAGMA synchronous;"), 2); // FULL
    EXPECT_EQ(db.ScalarInt("PRAGMA cache_size;"), 10000);
    EXPECT_EQ(db.ScalarText("PRAGMA journal_mode;"), QStringLiteral("delete"));
    EXPECT_EQ(db.ScalarText("PRAGMA locking_mode;"), QStringLiteral("normal"));
    // Only the permission bits are compared; 0600 is read and write for the owner alone.
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(db.Path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Schema, AFileThatIsNoDatabaseFailsToOpenAndStaysAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Marlune.db"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' carry no database header, so either Connect or the first schema statement
    // throws; the test accepts either.
    const QByteArray garbage(4096, 'x');
    file.write(garbage);
    file.close();

    TDbConnection connection;
    connection.SetParam(QStringLiteral("DataBase"), path);
    EXPECT_THROW(
        {
            connection.Connect();
            CreateSchema(connection);
        },
        EDataBaseError);
    // Disconnect runs even after the failed connect, so the file is released before its bytes are
    // read back and compared.
    connection.Disconnect();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), garbage);
}

namespace {

// Runs the step, which must fail with the engine's foreign-key error.
template <class Step> void ExpectForeignKeyFailure(Step step)
{
    // Only EDataBaseError is caught; any other exception leaves this helper and gtest reports it
    // as an error.
    try {
        step();
        ADD_FAILURE() << "the foreign key did not refuse the statement";
    } catch (const EDataBaseError& e) {
        // The extended code must be the foreign-key one, not merely some constraint failure.
        EXPECT_EQ(e.ExtendedResultCode(), SQLITE_CONSTRAINT_FOREIGNKEY) << e.what();
        // A constraint needs no explanation: the message is the engine's text alone.
        EXPECT_EQ(QString::fromUtf8(e.what()), e.EngineText());
    }
}

} // namespace

TEST_F(DatabaseTest, AnEventWhoseCategoryHasNoRowIsRefusedAndNothingIsStored)
{
    const int category = db.AddCategory(QStringLiteral("家族"));
    // -1 and 0 are ids no category row has, and category + 1 is the next id not yet handed out;
    // each must be refused in the same way.
    for (const int missing : {-1, 0, category + 1}) {
        SCOPED_TRACE(missing);
        TEvent event;
        event.SetYmd(2020, 7, 14);
        event.SetTitle(QStringLiteral("誕生日"));
        event.SetCategoryId(missing);
        ExpectForeignKeyFailure([&] { event.Save(); });
        // Id stays -1, so an insert that failed leaves the object unsaved.
        EXPECT_EQ(event.Id(), -1);
    }
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events;"), 0);

    // Moving a stored event to a missing category is refused as well and leaves the row as it was.
    const int id = db.AddEvent(2020, 7, 14, QStringLiteral("誕生日"), category);
    auto event = TEvent::FindById(id);
    // The title changes together with the category, so the check below shows the whole update was
    // dropped and not just one column.
    event->SetCategoryId(category + 1);
    event->SetTitle(QStringLiteral("変更"));
    ExpectForeignKeyFailure([&] { event->Update(); });
    EXPECT_EQ(db.ScalarText("SELECT title || '/' || category_id FROM events;"),
              QStringLiteral("誕生日/%1").arg(category));
}

TEST_F(DatabaseTest, ACategoryIsDeletedOnlyAfterItsEvents)
{
    const int category = db.AddCategory(QStringLiteral("家族"));
    const int other = db.AddCategory(QStringLiteral("仕事"));
    db.AddEvent(2020, 7, 14, QStringLiteral("誕生日"), category);
    db.AddEvent(2021, 1, 1, QStringLiteral("初詣"), category);
    db.AddEvent(2021, 4, 1, QStringLiteral("入社"), other);

    // DeleteById is refused while two events still refer to the category; DeleteWithEvents then
    // removes those events first, leaving only the other category's event.
    ExpectForeignKeyFailure([&] { TCategory::DeleteById(category); });
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM categories;"), 2);
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events;"), 3);

    TCategory::DeleteWithEvents(category);
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM categories;"), 1);
    EXPECT_EQ(db.ScalarText("SELECT group_concat(title) FROM events;"), QStringLiteral("入社"));
}

TEST_F(DatabaseTest, AnIdOfADeletedRowIsNeverHandedOutAgain)
{
    const int first = db.AddCategory(QStringLiteral("家族"));
    const int highest = db.AddCategory(QStringLiteral("仕事"));
    TCategory::DeleteById(highest);
    // A freed highest id is not reused, which SQLite guarantees only for AUTOINCREMENT tables; a
    // plain rowid would give the freed id again.
    EXPECT_GT(db.AddCategory(QStringLiteral("趣味")), highest);

    db.AddEvent(2020, 7, 14, QStringLiteral("一"), first);
    const int highestEvent = db.AddEvent(2020, 7, 15, QStringLiteral("二"), first);
    TEvent::DeleteById(highestEvent);
    EXPECT_GT(db.AddEvent(2020, 7, 16, QStringLiteral("三"), first), highestEvent);
}
