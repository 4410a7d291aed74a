// Refusals of the database engine: the program's own failure with a Japanese
// explanation and the engine's text, the wait for a file that another program has
// locked, and commands that fail without changing anything.
#include "StorageCheck.h"
#include "storage/MCategory.h"

#include <QFile>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Pairs an engine code with a fragment that its explanation must contain.
struct TExplanationCase {
    int code;
    const char16_t* says; // a part of the explanation; nullptr for none
};

class DataBaseErrorText : public ::testing::TestWithParam<TExplanationCase> { };

TEST_P(DataBaseErrorText, ExplainsInJapaneseAndKeepsTheEngineText)
{
    const TExplanationCase c = GetParam();
    const QString engineText = QStringLiteral("engine text");
    const EDataBaseError error(c.code, engineText);
    // An extended code keeps its primary code in the low byte. For example, SQLITE_BUSY_SNAPSHOT
    // is 5 | (2 << 8) = 517, and ResultCode gives 5.
    EXPECT_EQ(error.ResultCode(), c.code & 0xff);
    EXPECT_EQ(error.ExtendedResultCode(), c.code);
    EXPECT_EQ(error.EngineText(), engineText);
    const QString message = QString::fromUtf8(error.what());
    // A code without an explanation leaves what() as the engine text alone.
    if (!c.says) {
        EXPECT_EQ(message, engineText);
        return;
    }
    // The explanation is looked up by primary code, so every extended code in a family shares one
    // explanation. Each explanation also carries the fixed closing sentence checked below. The
    // message is the explanation, a newline, then the engine text.
    const QString explanation = DataBaseErrorExplanation(c.code & 0xff);
    EXPECT_TRUE(explanation.contains(QString::fromUtf16(c.says))) << explanation.toStdString();
    EXPECT_TRUE(explanation.contains(QStringLiteral("データベースは変更されていません。")));
    EXPECT_EQ(message, explanation + u'\n' + engineText);
}

// The last four codes have no explanation of their own, so their message is the engine text only.
INSTANTIATE_TEST_SUITE_P(
    Codes, DataBaseErrorText,
    ::testing::Values(
        TExplanationCase{SQLITE_BUSY, u"他のプログラムに使われている"},
        TExplanationCase{SQLITE_BUSY_SNAPSHOT, u"他のプログラムに使われている"},
        TExplanationCase{SQLITE_LOCKED, u"他のプログラムに使われている"},
        TExplanationCase{SQLITE_FULL, u"空き容量が足りない"}, TExplanationCase{SQLITE_READONLY, u"読み取り専用"},
        TExplanationCase{SQLITE_READONLY_DIRECTORY, u"読み取り専用"}, TExplanationCase{SQLITE_PERM, u"読み取り専用"},
        TExplanationCase{SQLITE_CANTOPEN, u"開けませんでした"},
        TExplanationCase{SQLITE_IOERR_WRITE, u"読み書き中にエラー"}, TExplanationCase{SQLITE_CORRUPT, u"壊れています"},
        TExplanationCase{SQLITE_NOTADB, u"壊れています"}, TExplanationCase{SQLITE_NOMEM, u"メモリが足りない"},
        TExplanationCase{SQLITE_CONSTRAINT_FOREIGNKEY, nullptr}, TExplanationCase{SQLITE_NOTFOUND, nullptr},
        TExplanationCase{SQLITE_MISUSE, nullptr}, TExplanationCase{SQLITE_ERROR, nullptr}));

// The predicates differ in how they match. IsDamaged accepts the extended SQLITE_CORRUPT_INDEX,
// but IsSchemaMismatch holds for plain SQLITE_ERROR and not for SQLITE_ERROR_MISSING_COLLSEQ.
// READONLY_ROLLBACK, CANTOPEN and IOERR_READ match none of the four.
TEST(DataBaseError, NamesTheKindOfRefusalWithoutTheEngineCodes)
{
    struct TKindCase {
        int code;
        bool locked, notADatabase, damaged, schemaMismatch;
    };
    const TKindCase cases[] = {{SQLITE_BUSY, true, false, false, false},
                               {SQLITE_BUSY_SNAPSHOT, true, false, false, false},
                               {SQLITE_LOCKED, true, false, false, false},
                               {SQLITE_NOTADB, false, true, false, false},
                               {SQLITE_CORRUPT, false, false, true, false},
                               {SQLITE_CORRUPT_INDEX, false, false, true, false},
                               {SQLITE_ERROR, false, false, false, true},
                               {SQLITE_ERROR_MISSING_COLLSEQ, false, false, false, false},
                               {SQLITE_READONLY_ROLLBACK, false, false, false, false},
                               {SQLITE_CANTOPEN, false, false, false, false},
                               {SQLITE_IOERR_READ, false, false, false, false}};
    for (const TKindCase& c : cases) {
        const EDataBaseError error(c.code, QStringLiteral("engine text"));
        EXPECT_EQ(error.IsLocked(), c.locked) << c.code;
        EXPECT_EQ(error.IsNotADatabase(), c.notADatabase) << c.code;
        EXPECT_EQ(error.IsDamaged(), c.damaged) << c.code;
        EXPECT_EQ(error.IsSchemaMismatch(), c.schemaMismatch) << c.code;
    }
}

TEST(DataBaseError, ARecordNotFoundIsADataBaseErrorWithItsMessageAlone)
{
    // A not-found error is an EDataBaseError with code SQLITE_NOTFOUND. Like the other codes
    // without an explanation, its what() is its message alone.
    const ERecordNotFoundException error(QStringLiteral("Event not found. [7]"));
    const EDataBaseError& asDataBaseError = error;
    EXPECT_STREQ(asDataBaseError.what(), "Event not found. [7]");
    EXPECT_EQ(asDataBaseError.ResultCode(), SQLITE_NOTFOUND);
}

// The failure that a step raises; fails the test when it raises none.
template <class Step> EDataBaseError FailureOf(Step step)
{
    // The error is returned by value. When nothing throws, the test is marked failed and a
    // SQLITE_OK error is returned, so the caller's checks fail on the code instead of reading an
    // empty optional.
    try {
        step();
    } catch (const EDataBaseError& error) {
        return error;
    }
    ADD_FAILURE() << "the step did not fail";
    return EDataBaseError(SQLITE_OK, QString());
}

// Records each wait for a locked file: how often it started, and whether its sign
// is still shown.
struct TWaitSigns {
    // started counts calls of the wait hook. sign is a weak reference to the object the hook
    // returned, so Shown stays true until whoever holds that object lets it go.
    int started = 0;
    std::weak_ptr<void> sign;
    bool Shown() const { return !sign.expired(); }
};

class LockedDatabaseTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        // Two categories at positions 1 and 2 and one event in the first give the baseline state
        // "家族1,仕事2/誕生日".
        family = db.AddCategory(QStringLiteral("家族"));
        work = db.AddCategory(QStringLiteral("仕事"));
        db.AddEvent(2020, 7, 14, QStringLiteral("誕生日"), family);
        // The hook is registered for the whole process and captures this, which is why TearDown
        // removes it. Each call counts the wait and hands out a fresh object whose lifetime
        // waits.sign observes.
        SetBusyWaitHook([this] {
            ++waits.started;
            auto sign = std::make_shared<int>(0);
            waits.sign = sign;
            return sign;
        });
    }
    void TearDown() override { SetBusyWaitHook(nullptr); }

    // Another program's connection to the same file.
    std::unique_ptr<SQLite::Database> OtherProgram()
    {
        // Opens a second, separate SQLite connection to the same file, outside the program's own
        // connection, to act as another program.
        return std::make_unique<SQLite::Database>(QFile::encodeName(db.Path()).constData(), SQLite::OPEN_READWRITE);
    }

    QString Rows()
    {
        // The snapshot takes the form "names with positions/event titles". COALESCE turns an empty
        // table into '' because group_concat of no rows is NULL.
        return db.ScalarText("SELECT COALESCE((SELECT group_concat(name || sort_order) FROM categories), '') || '/' "
                             "|| COALESCE((SELECT group_concat(title) FROM events), '');");
    }

    int family = 0, work = 0;
    TWaitSigns waits;
};

TEST_F(LockedDatabaseTest, CommandsOnAFileLockedByAnotherProgramFailAfterTheWaitAndChangeNothing)
{
    // A short wait keeps each of the four failing commands to about 50 ms.
    db.Connection().SetBusyTimeout(50ms);
    const QString before = Rows();
    const auto other = OtherProgram();
    // BEGIN IMMEDIATE takes the write lock at once, so every write by the program's connection
    // gets SQLITE_BUSY once its wait ends.
    other->exec("BEGIN IMMEDIATE;"); // the other program writes

    const std::function<void()> commands[] = {
        [&] { TCategory::DeleteWithEvents(family); },
        [&] {
            auto a = TCategory::FindById(family);
            auto b = TCategory::FindById(work);
            TCategory::SwapSortOrder(*a, *b);
        },
        [&] {
            TEventList events;
            events.push_back(std::make_unique<TEvent>());
            events.back()->SetYmd(2021, 1, 1);
            events.back()->SetTitle(QStringLiteral("初詣"));
            events.back()->SetCategoryId(family);
            TEvent::ImportAll(events);
        },
        [&] { TEvent::DeleteById(1); },
    };
    // Each command must start exactly one wait, fail with the busy explanation plus the engine's
    // "database is locked", and drop its sign afterwards.
    for (std::size_t i = 0; i < std::size(commands); ++i) {
        SCOPED_TRACE(i);
        waits.started = 0;
        const EDataBaseError error = FailureOf(commands[i]);
        EXPECT_EQ(error.ResultCode(), SQLITE_BUSY);
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  DataBaseErrorExplanation(SQLITE_BUSY) + QStringLiteral("\ndatabase is locked"));
        EXPECT_EQ(waits.started, 1);
        EXPECT_FALSE(waits.Shown()) << "the busy sign stays after the wait";
    }
    // The other program lets go. The table contents equal the first snapshot, so none of the four
    // commands stored anything.
    other->exec("ROLLBACK;");
    EXPECT_EQ(Rows(), before);
}

TEST_F(LockedDatabaseTest, AReaderThatKeepsTheFileFailsTheCommitAndTheUnitOfWorkIsUndone)
{
    db.Connection().SetBusyTimeout(50ms);
    const QString before = Rows();
    const auto other = OtherProgram();
    // A deferred BEGIN followed by a read holds a read lock. By the test's name, the program's
    // transaction gets as far as its commit and fails there.
    other->exec("BEGIN;");
    other->execAndGet("SELECT COUNT(*) FROM events;"); // holds a read lock until its transaction ends

    auto a = TCategory::FindById(family);
    auto b = TCategory::FindById(work);
    const EDataBaseError error = FailureOf([&] { TCategory::SwapSortOrder(*a, *b); });
    EXPECT_EQ(error.ResultCode(), SQLITE_BUSY);
    // The objects keep what the rows hold.
    EXPECT_EQ(a->SortOrder(), 1);
    EXPECT_EQ(b->SortOrder(), 2);
    other->exec("COMMIT;");
    EXPECT_EQ(Rows(), before);

    // Once the reader is done the same command goes through.
    TCategory::SwapSortOrder(*a, *b);
    EXPECT_EQ(Rows(), QStringLiteral("家族2,仕事1/誕生日"));
}

TEST_F(LockedDatabaseTest, AReadTransactionSeesOneStateAndHoldsItsLockOnlyWhileItLives)
{
    const auto other = OtherProgram();
    // A timeout of 0 makes the other connection fail at once instead of waiting out the read
    // transaction.
    other->setBusyTimeout(0);
    const char* insert = "INSERT INTO events (title, content, date, date_ind, category_id) VALUES ('x', '', "
                         "20200101, 101, 1);";
    {
        // While this object lives, the program's connection holds a read transaction, so the other
        // program's insert cannot commit and both counts agree.
        const TReadTransaction reading;
        EXPECT_EQ(TEvent::CountByCategoryId(family), 1);
        // The other program cannot commit between two reads of the one transaction.
        EXPECT_THROW(other->exec(insert), SQLite::Exception);
        EXPECT_EQ(TEvent::CountByCategoryId(family), 1);
    }
    // Once it is gone the file is free again.
    EXPECT_NO_THROW(other->exec(insert));
    EXPECT_EQ(TEvent::CountByCategoryId(family), 2);

    // Inside a unit of work it adds nothing and takes nothing away.
    TUnitOfWork work;
    {
        const TReadTransaction reading;
    }
    db.AddEvent(2021, 1, 1, QStringLiteral("元日"), family);
    work.Commit();
    EXPECT_EQ(TEvent::CountByCategoryId(family), 3);
}

TEST_F(LockedDatabaseTest, ALockReleasedWithinTheWaitLetsTheCommandThroughAndTakesTheSignAway)
{
    std::promise<void> locked;
    // The promise makes sure the write lock is held before the delete starts. The delete is
    // expected to succeed, so the connection's default wait must outlast the 100 ms hold.
    std::thread otherProgram([&] {
        const auto other = OtherProgram();
        other->exec("BEGIN IMMEDIATE;");
        locked.set_value();
        std::this_thread::sleep_for(100ms);
        other->exec("COMMIT;");
    });
    locked.get_future().wait();
    TCategory::DeleteWithEvents(family);
    otherProgram.join();

    // One wait ran and its sign was dropped. The family category and its event are gone, and the
    // remaining category keeps position 2 rather than being renumbered.
    EXPECT_EQ(waits.started, 1);
    EXPECT_FALSE(waits.Shown());
    EXPECT_EQ(Rows(), QStringLiteral("仕事2/"));
}

TEST_F(LockedDatabaseTest, ASaveIsStoredAndReadBackOrNotStoredAndSaysSo)
{
    // Another program reads the file as the save starts. Either it lets go during the wait
    // and then takes the whole file at once (when the first wait of the save is over), or it
    // keeps reading. A save that stores its row reads it back; a save that fails stores
    // nothing and leaves the object as it was.
    db.Connection().SetBusyTimeout(100ms);
    // The record lives in a shared_ptr so the save lambda and the id lambda refer to the same
    // object after the pair is returned.
    const auto saveEvent = [this] {
        auto event = std::make_shared<TEvent>();
        event->SetYmd(2021, 1, 1);
        event->SetTitle(QStringLiteral("初詣"));
        event->SetCategoryId(family);
        return std::make_pair(std::function<void()>([event] { event->Save(); }),
                              std::function<int()>([event] { return event->Id(); }));
    };
    const auto saveCategory = [] {
        auto category = std::make_shared<TCategory>();
        category->SetName(QStringLiteral("趣味"));
        return std::make_pair(std::function<void()>([category] { category->Save(); }),
                              std::function<int()>([category] { return category->Id(); }));
    };
    struct {
        const char* what;
        std::function<std::pair<std::function<void()>, std::function<int()>>()> record;
        const char* table;
        bool readerLetsGo;
    } cases[] = {
        {"event, the reader lets go and locks", saveEvent, "events", true},
        {"event, the reader keeps reading", saveEvent, "events", false},
        {"category, the reader lets go and locks", saveCategory, "categories", true},
        {"category, the reader keeps reading", saveCategory, "categories", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string count = std::string("SELECT COUNT(*) FROM ") + c.table + ";";
        const int before = db.ScalarInt(count);
        const auto other = OtherProgram();
        other->setBusyTimeout(0);
        other->exec("BEGIN;");
        other->execAndGet("SELECT COUNT(*) FROM events;");
        bool first = true;
        // Only the first wait of a case where the reader lets go does anything: it commits the
        // reader and returns a sign with no object. Every other call returns null, meaning no
        // sign.
        SetBusyWaitHook([&]() -> std::shared_ptr<void> {
            if (!first || !c.readerLetsGo) return nullptr;
            first = false;
            other->exec("COMMIT;");
            // When the wait is over the other program takes the file for itself.
            return std::shared_ptr<void>(nullptr, [&](void*) {
                try {
                    other->exec("BEGIN EXCLUSIVE;");
                } catch (const SQLite::Exception& failure) {
                    ADD_FAILURE() << "the other program could not lock: " << failure.what();
                }
            });
        });
        // Each case builds a fresh record, so the cases do not share objects.
        const auto [save, id] = c.record();
        std::optional<EDataBaseError> failure;
        try {
            save();
        } catch (const EDataBaseError& error) {
            failure = error;
        }
        // The hook is removed before the locals it captures by reference, first and other, leave
        // scope at the end of the iteration.
        SetBusyWaitHook(nullptr);
        // Ends whichever transaction the other connection still holds: the reader's, or the
        // exclusive one begun in the deleter.
        other->exec("ROLLBACK;");
        if (c.readerLetsGo) {
            EXPECT_FALSE(failure) << failure->what();
            EXPECT_EQ(db.ScalarInt(count), before + 1);
            EXPECT_EQ(db.ScalarInt(std::string("SELECT MAX(id) FROM ") + c.table + ";"), id());
        } else {
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->ResultCode(), SQLITE_BUSY);
            EXPECT_EQ(db.ScalarInt(count), before);
            // A fresh category starts at Id 0 and a refused event reads -1 further down, so "not
            // stored" is checked as an id of at most 0.
            EXPECT_LE(id(), 0);
        }
    }
}

TEST_F(LockedDatabaseTest, ASaveInsideAnOpenUnitOfWorkIsPartOfIt)
{
    const auto newEvent = [this](const char* title, int categoryId) {
        TEvent event;
        event.SetYmd(2021, 1, 1);
        event.SetTitle(QString::fromUtf8(title));
        event.SetCategoryId(categoryId);
        return event;
    };
    {
        // The unit is destroyed without Commit. The event and category saved inside it disappear,
        // even though the event already had a positive id.
        TUnitOfWork work;
        auto event = newEvent("取り消す", family);
        event.Save();
        EXPECT_GT(event.Id(), 0);
        TCategory category;
        category.SetName(QStringLiteral("取り消す"));
        category.Save();
    } // not committed
    EXPECT_EQ(Rows(), QStringLiteral("家族1,仕事2/誕生日"));
    {
        TUnitOfWork work;
        auto event = newEvent("残す", family);
        event.Save();
        // A save that fails undoes only itself; the outer unit goes on.
        auto refused = newEvent("拒否", 4711);
        EXPECT_THROW(refused.Save(), EDataBaseError);
        EXPECT_EQ(refused.Id(), -1);
        work.Commit();
    }
    EXPECT_EQ(Rows(), QStringLiteral("家族1,仕事2/誕生日,残す"));
    {
        // Inside a read transaction too.
        const TReadTransaction reading;
        // Here work is the fixture's id of the second category, since the unit of work named work
        // ended with its block. A save inside a read transaction still stores its row.
        auto event = newEvent("読みながら", work);
        event.Save();
    }
    EXPECT_EQ(Rows(), QStringLiteral("家族1,仕事2/誕生日,残す,読みながら"));
}

TEST_F(DatabaseTest, ADiskThatIsFullStoresNoneOfTheImport)
{
    const int category = db.AddCategory(QStringLiteral("家族"));
    db.AddEvent(2020, 7, 14, QStringLiteral("誕生日"), category);
    // The file may not grow: the engine reports the disk as full.
    DbConnection()->ExecSQL(
        ("PRAGMA max_page_count = " + std::to_string(db.ScalarInt("PRAGMA page_count;")) + ";").c_str());

    TEventList events;
    // 200 events with 200-character titles need far more room than is left in the file's existing
    // pages.
    for (int i = 0; i < 200; ++i) {
        events.push_back(std::make_unique<TEvent>());
        events.back()->SetYmd(2000 + i, 1, 1);
        events.back()->SetTitle(QString(200, u'長'));
        events.back()->SetCategoryId(category);
    }
    const EDataBaseError error = FailureOf([&] { TEvent::ImportAll(events); });
    EXPECT_EQ(error.ResultCode(), SQLITE_FULL);
    EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(DataBaseErrorExplanation(SQLITE_FULL) + u'\n'));
    // The import is all or nothing: only the event stored before the import remains.
    EXPECT_EQ(db.ScalarText("SELECT group_concat(title) FROM events;"), QStringLiteral("誕生日"));
}

TEST_F(DatabaseTest, AConnectionThatMayNotWriteRefusesEveryWrite)
{
    const int category = db.AddCategory(QStringLiteral("家族"));
    // query_only makes the program's connection refuse every write with SQLITE_READONLY, both for
    // a single Save and for DeleteWithEvents.
    DbConnection()->ExecSQL("PRAGMA query_only = ON;");
    TCategory added;
    added.SetName(QStringLiteral("仕事"));
    const std::function<void()> writes[] = {
        [&] { added.Save(); },
        [&] { TCategory::DeleteWithEvents(category); },
    };
    for (const auto& write : writes) {
        const EDataBaseError error = FailureOf(write);
        EXPECT_EQ(error.ResultCode(), SQLITE_READONLY);
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(DataBaseErrorExplanation(SQLITE_READONLY) + u'\n'));
    }
    DbConnection()->ExecSQL("PRAGMA query_only = OFF;");
    EXPECT_EQ(db.ScalarText("SELECT group_concat(name) FROM categories;"), QStringLiteral("家族"));
}

TEST(DataBaseError, AFileFoundCorruptWhileRunningIsReportedAndLeftAsItWas)
{
    // This test uses its own file instead of the fixture because it damages the file on disk.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Marlune.db"));
    int category = 0;
    {
        TDbConnection connection;
        connection.SetParam(QStringLiteral("DataBase"), path);
        connection.Connect();
        CreateSchema(connection);
        // The global connection is cleared before the local connection goes out of scope, so it
        // never points to a destroyed object.
        SetDbConnection(&connection);
        category = AddTestCategory(QStringLiteral("家族"));
        {
            TUnitOfWork work;
            for (int i = 0; i < 100; ++i) AddTestEvent(2000, 7, 14, QString(100, u'長'), category);
            work.Commit();
        }
        SetDbConnection(nullptr);
    }
    // Every page after the first, which holds the schema, is overwritten.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Everything from byte pageSize to the end is overwritten with one filler byte. The size check
    // makes sure more than three pages' worth is damaged.
    const qint64 pageSize = 4096;
    ASSERT_GT(file.size(), 3 * pageSize);
    file.seek(pageSize);
    file.write(QByteArray(file.size() - pageSize, '\xA5'));
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The damaged bytes are kept so that the end of the test can show the failing commands left
    // the file unchanged.
    const QByteArray damaged = file.readAll();
    file.close();

    TDbConnection connection;
    connection.SetParam(QStringLiteral("DataBase"), path);
    connection.Connect();
    SetDbConnection(&connection);
    // Both a read of the stored date (714 matches 7/14) and an insert reach damaged pages and must
    // report SQLITE_CORRUPT with its explanation.
    const std::function<void()> commands[] = {
        [] { TEvent::SelectByMmdd(714, TSortOrder::Asc, false); },
        [&] { AddTestEvent(2001, 1, 1, QStringLiteral("初詣"), category); },
    };
    for (const auto& command : commands) {
        const EDataBaseError error = FailureOf(command);
        EXPECT_EQ(error.ResultCode(), SQLITE_CORRUPT) << error.what();
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(DataBaseErrorExplanation(SQLITE_CORRUPT) + u'\n'));
    }
    SetDbConnection(nullptr);
    connection.Disconnect();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is byte for byte the same as right after the damage, so neither failure nor the
    // disconnect wrote to it.
    EXPECT_EQ(file.readAll(), damaged);
}

TEST_F(DatabaseTest, AUnitOfWorkTakesEffectOnlyWhenCommitted)
{
    const int category = db.AddCategory(QStringLiteral("家族"));
    {
        // db.AddEvent runs on the same connection, so it joins the open unit. Leaving the scope
        // without Commit discards it, while the second unit's Commit keeps the event.
        TUnitOfWork work;
        db.AddEvent(2020, 7, 14, QStringLiteral("誕生日"), category);
    }
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events;"), 0);
    {
        TUnitOfWork work;
        db.AddEvent(2020, 7, 14, QStringLiteral("誕生日"), category);
        work.Commit();
    }
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events;"), 1);
}

} // namespace
