// Copies of the database: written whole or not at all, read back without changing
// them, checked, and returned into the open database in one step; the folder of the
// automatic backups with its rotation and its rule for a copy equal to the newest.
#include "StorageCheck.h"
#include "storage/MBackup.h"
#include "storage/MCategory.h"
#include "storage/MSettings.h"
#include "storage/UBackupFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads the whole file, or gives an empty array when it cannot be opened, so a missing file
// compares equal to an empty one.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps only the permission bits (mask 0777), so a regular file of rw for the owner alone reads
// 0600; -1 means stat failed, for example on a missing path.
int ModeOf(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// Hidden entries are listed too, so a leftover temporary file with a leading dot would show.
// Subfolders are left out, and the result is sorted by name so lists can be compared as a whole.
QStringList EntriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A database file of the program's schema, filled through a connection of its own.
void MakeDatabase(const QString& path, int events, int pageSize = 4096)
{
    // The page size is set before any table is made, because SQLite fixes it once the first page
    // is written.
    SQLite::Database db(QFile::encodeName(path).constData(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("PRAGMA page_size = " + std::to_string(pageSize) + ";");
    for (const char* sql : SchemaStatements) db.exec(sql);
    // The one category is the first row, so the events below can name category_id 1.
    db.exec("INSERT INTO categories (name, sort_order, updated_at) VALUES ('家族', 1, '2023-01-01 00:00:00');");
    // One transaction for all events, so thousands of rows are written in one commit rather than
    // one commit each.
    db.exec("BEGIN;");
    for (int i = 0; i < events; ++i)
        db.exec("INSERT INTO events (title, content, date, date_ind, category_id, updated_at) VALUES ('予定" +
                std::to_string(i) + "', '', 20000101, 101, 1, '2023-05-0" + std::to_string(1 + i % 9) + " 10:00:00');");
    db.exec("COMMIT;");
}

// Each test starts from the fixture's database holding one category and two events. Several tests
// count on that 2.
class BackupTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        family = db.AddCategory(QStringLiteral("家族"));
        db.AddEvent(1990, 4, 6, QStringLiteral("誕生日"), family);
        db.AddEvent(2010, 6, 1, QStringLiteral("結婚記念日"), family);
    }
    // Events with long titles, stored together: a database of many pages.
    void AddLongEvents(int count)
    {
        // All rows are committed together by the unit.
        TUnitOfWork unit;
        // The day runs 1 + i % 28, so it stays within 1..28 and is valid in every month.
        for (int i = 0; i < count; ++i) db.AddEvent(2000, 1, 1 + i % 28, QString(200, u'長'), family);
        unit.Commit();
    }
    // The backup folder is derived from the path of the open database.
    QString Backups() const { return TBackupFolder::OfDatabase(db.Path()); }

    int family = 0;
};

} // namespace

// The file already under the target name must be replaced. The target folder must afterwards hold
// only copy.db, with no temporary or journal files.
TEST_F(BackupTest, ACopyHoldsTheDataIsForItsOwnerAndLeavesNothingElse)
{
    QTemporaryDir target;
    const QString copy = target.filePath(QStringLiteral("copy.db"));
    QFile existing(copy);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("an older file of that name");
    existing.close();

    // One page per step makes the copy run in many steps.
    TBackup::CopyTo(copy, {.PagesPerStep = 1});
    EXPECT_EQ(FileScalarInt(copy, "SELECT COUNT(*) FROM events;"), 2);
    EXPECT_EQ(FileScalarText(copy, "SELECT title FROM events ORDER BY date LIMIT 1;"), QStringLiteral("誕生日"));
    EXPECT_EQ(ModeOf(copy), 0600);
    EXPECT_EQ(EntriesOf(target.path()), QStringList{QStringLiteral("copy.db")});
    EXPECT_TRUE(TBackup::QuickCheck(copy));
}

TEST_F(BackupTest, ACopyThatRunsOutOfRoomLeavesNoFileAndTheOldOneAsItWas)
{
    // 300 titles of 200 characters make the data far larger than the 20-page cap passed below, so
    // the copy must fail partway.
    AddLongEvents(300);
    QTemporaryDir target;
    const QString copy = target.filePath(QStringLiteral("copy.db"));
    QFile existing(copy);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("an older file of that name");
    existing.close();
    const QByteArray before = Bytes(db.Path());

    try {
        TBackup::CopyTo(copy, {.PagesPerStep = 4, .MaxPageCount = 20});
        FAIL() << "the copy did not run out of room";
    } catch (const EDataBaseError& refusal) {
        EXPECT_TRUE(refusal.IsDiskFull()) << refusal.what();
    }
    // The old file is untouched, so the copy must have been written under another name and never
    // moved into place.
    EXPECT_EQ(Bytes(copy), QByteArray("an older file of that name"));
    EXPECT_EQ(EntriesOf(target.path()), QStringList{QStringLiteral("copy.db")});
    EXPECT_EQ(Bytes(db.Path()), before);
    // A failed copy must not leave the backup marked as under way.
    EXPECT_FALSE(TBackup::Running());
}

TEST_F(BackupTest, ASummaryIsReadFromTheCopyWithoutChangingIt)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("other.db"));
    // With 12 events, i = 8 gets day 1 + 8 % 9 = 9, so the latest updated_at is 2023-05-09
    // 10:00:00.
    MakeDatabase(file, 12);
    const QByteArray before = Bytes(file);
    const TBackupSummary summary = TBackup::ReadSummary(file);
    EXPECT_EQ(summary.Events, 12);
    EXPECT_EQ(summary.Categories, 1);
    EXPECT_EQ(summary.LatestChange, QStringLiteral("2023-05-09 10:00:00"));
    EXPECT_EQ(Bytes(file), before);
    EXPECT_EQ(EntriesOf(folder.path()), QStringList{QStringLiteral("other.db")});

    // A valid SQLite file with none of the program's tables counts as refused, just as a missing
    // file does.
    const QString foreign = folder.filePath(QStringLiteral("foreign.db"));
    SQLite::Database(QFile::encodeName(foreign).constData(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
        .exec("CREATE TABLE notes (text TEXT);");
    EXPECT_THROW(TBackup::ReadSummary(foreign), EDataBaseError);
    EXPECT_THROW(TBackup::ReadSummary(folder.filePath(QStringLiteral("missing.db"))), EDataBaseError);
}

TEST_F(BackupTest, TheQuickCheckTellsDamagedFilesFromGoodOnes)
{
    QTemporaryDir folder;
    const QString good = folder.filePath(QStringLiteral("good.db"));
    // 2000 events make the file much longer than four pages, so the replaced range lies inside it.
    MakeDatabase(good, 2000);
    EXPECT_TRUE(TBackup::QuickCheck(good));

    // Page 3 onwards holds the tables' rows: garbage there is a damaged database
    // whose header still reads well.
    const QString damaged = folder.filePath(QStringLiteral("damaged.db"));
    QByteArray bytes = Bytes(good);
    // Overwrites the 4096 bytes at offset 12288 and leaves the first page, with its header,
    // intact.
    bytes.replace(3 * 4096, 4096, QByteArray(4096, '\x5a'));
    QFile out(damaged);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    EXPECT_FALSE(TBackup::QuickCheck(damaged));

    const QString text = folder.filePath(QStringLiteral("text.db"));
    QFile plain(text);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write(QByteArray(8192, 'x'));
    plain.close();
    EXPECT_FALSE(TBackup::QuickCheck(text));

    EXPECT_THROW(TBackup::QuickCheck(folder.filePath(QStringLiteral("missing.db"))), EDataBaseError);
}

// The four copies are restored one after another into the same open connection, including page
// sizes of 1024 and 65536 bytes.
TEST_F(BackupTest, RestoringReplacesTheDataWithEachKindOfCopy)
{
    const struct {
        const char* name;
        int events;
        int pageSize;
    } kinds[] = {
        {"a database without events", 0, 4096},
        {"a larger database", 3000, 4096},
        {"a database of another page size", 40, 1024},
        {"a database of larger pages", 40, 65536},
    };
    QTemporaryDir folder;
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const QString file = folder.filePath(QString::fromLatin1(kind.name) + QStringLiteral(".db"));
        MakeDatabase(file, kind.events, kind.pageSize);
        TBackup::RestoreFrom(file);
        EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events;"), kind.events);
        EXPECT_EQ(db.ScalarText("SELECT name FROM categories;"), QStringLiteral("家族"));
        EXPECT_EQ(db.ScalarText("PRAGMA quick_check;"), QStringLiteral("ok"));
        // The open connection goes on with the restored data.
        db.AddEvent(2024, 1, 1, QStringLiteral("後から"), db.ScalarInt("SELECT id FROM categories;"));
        EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events;"), kind.events + 1);
    }
    // The copy is the automatic backup of the program itself.
    QTemporaryDir own;
    const QString copy = own.filePath(QStringLiteral("own.db"));
    // A stored setting shows whether the settings table comes back with the restore as well.
    TSettings::SetEventSortOrder(TSortOrder::Desc);
    // This is 41: the last kind's 40 events plus the one added in the loop.
    const int stored = db.ScalarInt("SELECT COUNT(*) FROM events;");
    TBackup::CopyTo(copy);
    db.Connection().ExecSQL("DELETE FROM events;");
    db.Connection().ExecSQL("DELETE FROM settings;");
    TBackup::RestoreFrom(copy);
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events;"), stored);
    EXPECT_EQ(TSettings::GetEventSortOrder(), TSortOrder::Desc);
}

// A damaged copy, a foreign copy and a missing copy must each throw. Each must leave the database
// bytes and its two events as they were.
TEST_F(BackupTest, ADamagedOrForeignCopyIsRefusedAndNothingChanges)
{
    QTemporaryDir folder;
    const QString good = folder.filePath(QStringLiteral("good.db"));
    MakeDatabase(good, 2000);
    const QString damaged = folder.filePath(QStringLiteral("damaged.db"));
    QByteArray bytes = Bytes(good);
    bytes.replace(3 * 4096, 4096, QByteArray(4096, '\x5a'));
    QFile out(damaged);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    const QString foreign = folder.filePath(QStringLiteral("foreign.db"));
    SQLite::Database(QFile::encodeName(foreign).constData(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
        .exec("CREATE TABLE notes (text TEXT);");

    const QByteArray before = Bytes(db.Path());
    for (const QString& file : {damaged, foreign, folder.filePath(QStringLiteral("missing.db"))}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_ANY_THROW(TBackup::RestoreFrom(file));
        EXPECT_EQ(Bytes(db.Path()), before);
        EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events;"), 2);
    }
}

TEST_F(BackupTest, TheFolderKeepsOneCopyOfEqualDataAndRotates)
{
    // Backups of earlier days, of which the rotation keeps the newest of 2024-04-04
    // and of the week before.
    ASSERT_NO_THROW(TBackupFolder(Backups()).Make(QDateTime(QDate(2024, 3, 27), QTime(9, 0))));
    // Each added event changes the data, so the next Make writes a new file.
    db.AddEvent(2000, 1, 1, QStringLiteral("三件目"), family);
    ASSERT_TRUE(TBackupFolder(Backups()).Make(QDateTime(QDate(2024, 3, 28), QTime(9, 0))));
    db.AddEvent(2000, 1, 2, QStringLiteral("四件目"), family);
    ASSERT_TRUE(TBackupFolder(Backups()).Make(QDateTime(QDate(2024, 4, 4), QTime(9, 0))));
    // The folder is made for its owner alone.
    EXPECT_EQ(ModeOf(Backups()), 0700);
    QFile other(QDir(Backups()).filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    const TBackupFolder folder(Backups());
    const QDateTime now(QDate(2024, 4, 10), QTime(18, 30, 5));
    // Nothing changed since the newest backup: no second copy of the same data.
    EXPECT_FALSE(folder.Make(now));
    db.AddEvent(2000, 1, 3, QStringLiteral("五件目"), family);
    EXPECT_TRUE(folder.Make(now));
    // A minute later the data is still the same, so no file is made.
    EXPECT_FALSE(folder.Make(now.addSecs(60)));
    // Names come from the time passed to Make, in the form yyyyMMdd-hhmmss. The copy of 2024-03-27
    // is gone after the rotation.
    EXPECT_EQ(EntriesOf(Backups()),
              (QStringList{QStringLiteral("Marlune-20240328-090000.db"), QStringLiteral("Marlune-20240404-090000.db"),
                           QStringLiteral("Marlune-20240410-183005.db"), QStringLiteral("notes.txt")}));
    const QString newest = QDir(Backups()).filePath(QStringLiteral("Marlune-20240410-183005.db"));
    EXPECT_EQ(ModeOf(newest), 0600);
    // 2 events from SetUp plus 3 added.
    EXPECT_EQ(TBackup::ReadSummary(newest).Events, 5);

    // A second backup within the same second gets a name of its own.
    db.AddEvent(2000, 1, 4, QStringLiteral("六件目"), family);
    // The same time again: the new file gets the suffix -2, and the test expects the earlier file
    // of that second to be removed.
    EXPECT_TRUE(folder.Make(now));
    EXPECT_TRUE(QFileInfo::exists(QDir(Backups()).filePath(QStringLiteral("Marlune-20240410-183005-2.db"))));
    EXPECT_FALSE(QFileInfo::exists(newest));
}

TEST_F(BackupTest, AFullDiskKeepsTheDatabaseAndTheEarlierBackups)
{
    ASSERT_TRUE(TBackupFolder(Backups()).Make(QDateTime(QDate(2024, 4, 9), QTime(9, 0))));
    AddLongEvents(300);
    const QStringList before = EntriesOf(Backups());
    const QByteArray earlier = Bytes(QDir(Backups()).filePath(before.first()));
    const QByteArray data = Bytes(db.Path());

    // The same 20-page cap as in the copy test, so the automatic backup runs out of room.
    const TAutomaticBackupResult result =
        MakeAutomaticBackup(QDateTime(QDate(2024, 4, 10), QTime(9, 0)), {.PagesPerStep = 4, .MaxPageCount = 20});
    EXPECT_TRUE(result.Failed);
    // The message must speak of free space and say that the earlier backups are kept.
    EXPECT_TRUE(result.Message.contains(QStringLiteral("空き容量"))) << result.Message.toStdString();
    EXPECT_TRUE(result.Message.contains(QStringLiteral("これまでのバックアップはそのまま")))
        << result.Message.toStdString();
    // The listing includes hidden files, so it also shows that no temporary copy was left behind.
    EXPECT_EQ(EntriesOf(Backups()), before);
    EXPECT_EQ(Bytes(QDir(Backups()).filePath(before.first())), earlier);
    EXPECT_EQ(Bytes(db.Path()), data);
}

TEST_F(BackupTest, AFolderThatCannotBeWrittenIsToldOnceUntilABackupSucceeds)
{
    // A file where the folder should be: no one, not even root, can make it.
    QFile inTheWay(Backups());
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    const QDateTime now(QDate(2024, 4, 10), QTime(9, 0));

    // The first failure names the folder in its message. The second one, a minute later, has an
    // empty message, so the same refusal is not shown twice.
    const TAutomaticBackupResult first = MakeAutomaticBackup(now);
    EXPECT_TRUE(first.Failed);
    EXPECT_TRUE(first.Message.contains(Backups())) << first.Message.toStdString();
    const TAutomaticBackupResult second = MakeAutomaticBackup(now.addSecs(60));
    EXPECT_TRUE(second.Failed);
    EXPECT_TRUE(second.Message.isEmpty()) << second.Message.toStdString();

    // Mended, a backup is made; a later refusal is told again.
    ASSERT_TRUE(QFile::remove(Backups()));
    const TAutomaticBackupResult mended = MakeAutomaticBackup(now.addSecs(120));
    EXPECT_FALSE(mended.Failed) << mended.Message.toStdString();
    // The successful backup's folder is removed so the blocking file can be put back. The next
    // refusal must bring a message again.
    ASSERT_TRUE(QDir(Backups()).removeRecursively());
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    EXPECT_FALSE(MakeAutomaticBackup(now.addSecs(180)).Message.isEmpty());
}

TEST_F(BackupTest, ADamagedFileIsReplacedAndKeptBesideWithItsJournal)
{
    QTemporaryDir folder;
    const QString backup = folder.filePath(QStringLiteral("backup.db"));
    MakeDatabase(backup, 7);
    const QString data = folder.filePath(QStringLiteral("Marlune.db"));
    QFile damaged(data);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(8192, 'x'));
    damaged.close();
    QFile journal(data + QStringLiteral("-journal"));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write("the journal of the damaged file");
    journal.close();

    // The damaged file is moved to data + suffix, and its journal to that name + "-journal". The
    // backup's content then takes the original name with mode 0600.
    const QString aside = TBackup::ReplaceFile(data, backup, QStringLiteral(".damaged-1"));
    EXPECT_EQ(aside, data + QStringLiteral(".damaged-1"));
    EXPECT_EQ(Bytes(aside), QByteArray(8192, 'x'));
    EXPECT_EQ(Bytes(aside + QStringLiteral("-journal")), QByteArray("the journal of the damaged file"));
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("-journal")));
    EXPECT_EQ(FileScalarInt(data, "SELECT COUNT(*) FROM events;"), 7);
    EXPECT_EQ(ModeOf(data), 0600);

    // A damaged backup is refused and the file stays as it is.
    const QByteArray restored = Bytes(data);
    QFile bad(backup);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(8192, 'y'));
    bad.close();
    // The backup is now 8192 bytes of 'y', not a database. The replacement must fail before
    // anything is moved, so no .damaged-2 appears.
    EXPECT_ANY_THROW(TBackup::ReplaceFile(data, backup, QStringLiteral(".damaged-2")));
    EXPECT_EQ(Bytes(data), restored);
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral(".damaged-2")));
}

namespace {

// Runs work in a child process and kills it with SIGKILL a moment (in microseconds)
// after it reports through the pipe that it is under way.
void KillDuring(const std::function<void(int signalFd)>& work, useconds_t moment)
{
    // The pipe carries one byte from child to parent to say the work has begun.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        // The child writes to fds[1] and leaves with _exit, which skips atexit handlers and stdio
        // flushing inherited from the test process.
        work(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    char started = 0;
    // The parent closed its write end, so if the child exits without writing, read returns 0 and
    // the assert fails instead of blocking.
    ASSERT_EQ(::read(fds[0], &started, 1), 1);
    ::usleep(moment);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(fds[0]);
}

} // namespace

TEST_F(BackupTest, AKillDuringABackupOrARestoreLeavesWholeData)
{
    // 3000 long events make both the backup and the restore take many steps, so a kill can land
    // inside them.
    AddLongEvents(3000);
    const int stored = db.ScalarInt("SELECT COUNT(*) FROM events;");
    QTemporaryDir folder;
    const QString other = folder.filePath(QStringLiteral("other.db"));
    MakeDatabase(other, 20000);
    const QString mine = folder.filePath(QStringLiteral("mine.db"));
    TBackup::CopyTo(mine);
    // The parent's connection is closed before each fork, so the child does not inherit an open
    // SQLite connection. The child opens its own connection.
    db.Connection().Disconnect();

    KillDuring(
        [&](int signalFd) {
            TDbConnection connection;
            connection.SetParam(QStringLiteral("DataBase"), db.Path());
            connection.Connect();
            SetDbConnection(&connection);
            bool told = false;
            // Each copy step sends the start byte the first time and then sleeps 500 µs. With that
            // delay, a kill after 2000 µs lands mid-copy.
            SetCopyStepHook([&] {
                if (!told && ::write(signalFd, "s", 1) == 1) told = true;
                ::usleep(500);
            });
            TBackupFolder(Backups()).Make(QDateTime(QDate(2024, 4, 10), QTime(9, 0)), {.PagesPerStep = 2});
        },
        2000);
    // No partial copy under a backup's name.
    for (const QString& name : EntriesOf(Backups())) EXPECT_TRUE(name.startsWith(u'.')) << name.toStdString();

    // Back and forth until the kill, several times at other moments, so that kills
    // land inside the writing of a restore.
    for (const useconds_t moment : {120000u, 170000u, 230000u, 290000u, 350000u}) {
        KillDuring(
            [&](int signalFd) {
                TDbConnection connection;
                connection.SetParam(QStringLiteral("DataBase"), db.Path());
                connection.Connect();
                SetDbConnection(&connection);
                // The signal is sent before the first restore; if it cannot be written, the child
                // just leaves.
                if (::write(signalFd, "s", 1) != 1) return;
                for (;;) {
                    TBackup::RestoreFrom(other);
                    TBackup::RestoreFrom(mine);
                }
            },
            moment);
        // Reconnected only to inspect, then closed again before the next fork.
        db.Connection().Connect();
        EXPECT_EQ(db.ScalarText("PRAGMA quick_check;").toStdString(), "ok") << moment;
        const int events = db.ScalarInt("SELECT COUNT(*) FROM events;");
        EXPECT_TRUE(events == stored || events == 20000) << events;
        db.Connection().Disconnect();
    }
    // Leaves the connection open, as it was when the test began.
    db.Connection().Connect();
}
