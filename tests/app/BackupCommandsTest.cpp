// The backups the user meets: the backup at close, saving a copy, the restore window,
// and the start on a damaged data file with and without a good backup.
#include "MainWindowFixture.h"
#include "app/UApplicationWindows.h"
#include "backup/FRestore.h"
#include "backup/UDamagedFile.h"
#include "common/UBackupRotation.h"
#include "common/UDataFolder.h"
#include "storage/MBackup.h"
#include "storage/MEvent.h"
#include "storage/UBackupFolder.h"
#include "support/TestDatabase.h"
#include "support/UserInput.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <sys/stat.h>

#include <functional>
#include <optional>

namespace {

// A missing or unreadable file gives empty bytes; the tests compare these to show a file was left
// untouched.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE returns only from this helper, so a failed open skips the write but does not stop
// the calling test.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Gives permission bits only, e.g. 0600 for a file only its owner reads and writes; -1 when stat
// fails.
int ModeOf(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// One category and count events dated April 6 of 2001, 2002 and so on, each titled by its year, so
// a row reads "2001-04-06|家族|event2001".
void SeedEvents(int count)
{
    const int category = AddTestCategory(QStringLiteral("家族"));
    for (int i = 0; i < count; ++i) AddTestEvent(2001 + i, 4, 6, QStringLiteral("event%1").arg(2001 + i), category);
}

class BackupCommandsTest : public MainWindowTest {
protected:
    QString Backups() const { return TBackupFolder::OfDatabase(DatabaseFile()); }
    std::vector<TBackupFile> BackupFiles() const { return TBackupFolder(Backups()).Files(); }
    // A backup of the data as it is now, dated daysAgo days before now.
    void BackUpNow(int daysAgo)
    {
        ForceDirectories(Backups());
        // The name is made from the time daysAgo days back, so calls with different daysAgo give
        // different names; CopyTo writes the current data there.
        TBackup::CopyTo(QDir(Backups()).filePath(BackupFileName(QDateTime::currentDateTime().addDays(-daysAgo))));
    }
    // The program's windows, as the program makes them.
    void OpenAll()
    {
        // OpenApplicationWindows gives null when the start ends, as the damaged-file tests check,
        // hence the assert.
        windows = OpenApplicationWindows(platform);
        ASSERT_TRUE(windows);
        // The fixture's window takes the main form, so Close and Rows act on the program's own
        // window.
        window.reset(windows->frmMain.release());
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    std::unique_ptr<TApplicationWindows> windows;
};

} // namespace

TEST_F(BackupCommandsTest, ClosingBacksUpWhenTheDataChangedOrNoBackupExists)
{
    Seed([] { SeedEvents(3); });
    Open();
    Close();
    // The first close finds no backup and makes one.
    ASSERT_EQ(BackupFiles().size(), 1u);
    // The backup folder is readable by its owner only, and so is each backup file.
    EXPECT_EQ(ModeOf(Backups()), 0700);
    const QString first = BackupFiles().back().Path;
    EXPECT_EQ(ModeOf(first), 0600);
    EXPECT_EQ(TBackup::ReadSummary(first).Events, 3);

    // Nothing changed: nothing is copied.
    const QByteArray before = Bytes(first);
    Open();
    Close();
    ASSERT_EQ(BackupFiles().size(), 1u);
    EXPECT_EQ(BackupFiles().back().Path, first);
    EXPECT_EQ(Bytes(first), before);

    // A deleted event: the backup at close holds the change.
    QTest::qWait(1100); // another second, another name
    Open();
    ClickRow(0);
    // Confirms the deletion and answers the message that follows it.
    platform.ExpectConfirm(QString(), true).ExpectMessage(QStringLiteral("削除しました。"));
    Action("actDeleteEvent").trigger();
    Close();
    // back() is the newest backup, the one made at this close.
    EXPECT_EQ(TBackup::ReadSummary(BackupFiles().back().Path).Events, 2);
    EXPECT_TRUE(platform.AllUsed());
}

TEST_F(BackupCommandsTest, AFolderThatCannotBeWrittenIsToldAtOneCloseOnly)
{
    Seed([] { SeedEvents(1); });
    // A plain file at the folder's path makes creating the folder fail.
    WriteBytes(Backups(), "a file where the folder should be");
    Open();
    // The box's text is checked after the close, so the expectation takes any text.
    platform.ExpectError(QString());
    Close();
    ASSERT_EQ(platform.BoxTexts().size(), 1u);
    EXPECT_TRUE(platform.BoxTexts().front().contains(Backups())) << platform.BoxTexts().front().toStdString();
    // Settings written after the failed backup show that the close carried on.
    EXPECT_GT(QueryInt("SELECT COUNT(*) FROM settings;"), 0) << "the close went on";

    // Clearing the record makes the check below see only the second close.
    platform.ClearShown();
    Open();
    Close();
    EXPECT_TRUE(platform.BoxTexts().empty());
}

TEST_F(BackupCommandsTest, SavingACopyWritesItWholeOrNotAtAll)
{
    Seed([] { SeedEvents(2); });
    Open();
    const QString copy = home.filePath(QStringLiteral("usb/copy.db"));
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("usb"))));
    platform.ExpectSaveFile(copy).ExpectMessage(QStringLiteral("バックアップを保存しました。\n") + copy);
    Action("actSaveBackup").trigger();
    EXPECT_EQ(FileScalarInt(copy, "SELECT COUNT(*) FROM events;"), 2);
    EXPECT_EQ(ModeOf(copy), 0600);
    // QDir::Hidden also lists dot files, so no temporary or journal file may be left beside the
    // copy.
    EXPECT_EQ(QDir(home.filePath(QStringLiteral("usb"))).entryList(QDir::Files | QDir::Hidden), QStringList{"copy.db"});

    // A folder that is not there, and the data file itself: refused, nothing written.
    const QByteArray data = Bytes(DatabaseFile());
    // A folder that is not there and the live data file are both refused, each with one error box,
    // and the data stays byte for byte.
    for (const QString& target : {home.filePath(QStringLiteral("gone/copy.db")), DatabaseFile()}) {
        SCOPED_TRACE(target.toStdString());
        platform.ClearShown();
        platform.ExpectSaveFile(target).ExpectError(QString());
        Action("actSaveBackup").trigger();
        ASSERT_EQ(platform.BoxTexts().size(), 1u);
        EXPECT_TRUE(platform.BoxTexts().front().startsWith(QStringLiteral("バックアップを保存できませんでした。")));
        EXPECT_EQ(Bytes(DatabaseFile()), data);
    }
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("gone"))));
    EXPECT_EQ(Rows().size(), 2);

    // nullopt cancels the save dialog, and no box follows.
    platform.ExpectSaveFile(std::nullopt);
    Action("actSaveBackup").trigger();
    EXPECT_TRUE(platform.AllUsed());
}

TEST_F(BackupCommandsTest, TheRestoreWindowListsTheBackupsAndRestoresTheChosenOne)
{
    // Backups two days old (two events) and one day old (three events), then the live table is
    // emptied, so the window opens on no events.
    Seed([this] {
        SeedEvents(2);
        BackUpNow(2);
        AddTestEvent(2010, 4, 6, QStringLiteral("event2010"),
                     TEvent::SelectByMmdd(406, TSortOrder::Asc, false).front()->CategoryId());
        BackUpNow(1);
        DbConnection()->ExecSQL("DELETE FROM events;");
    });
    // A file with a backup's name that is no database is listed but cannot be restored.
    WriteBytes(QDir(Backups()).filePath(BackupFileName(QDateTime::currentDateTime().addDays(-3))),
               QByteArray(4096, 'x'));
    OpenAll();
    EXPECT_TRUE(Rows().isEmpty());

    platform.ExpectModal(QStringLiteral("frmRestore"), [&](TForm& form) {
        auto& grid = Find<QTableView>(form, QStringLiteral("grdBackups"));
        auto& restore = Find<QPushButton>(form, QStringLiteral("btnRestore"));
        const QAbstractItemModel& model = *grid.model();
        // Newest first: row 0 is yesterday's three events, row 1 the two-day-old backup, row 2 the
        // unreadable file.
        ASSERT_EQ(model.rowCount(), 3);
        EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("イベント"));
        EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("3"));
        EXPECT_EQ(model.index(1, 1).data().toString(), QStringLiteral("2"));
        EXPECT_EQ(model.index(1, 2).data().toString(), QStringLiteral("1"));
        EXPECT_FALSE(model.index(1, 3).data().toString().isEmpty());
        EXPECT_EQ(model.index(2, 1).data().toString(), QStringLiteral("読み取れません"));
        EXPECT_TRUE(restore.isEnabled()) << "the newest is chosen";
        grid.selectRow(2);
        // Choosing the unreadable row disables the restore button.
        EXPECT_FALSE(restore.isEnabled());

        // No keeps everything; Yes backs up the data first and restores the chosen one.
        grid.selectRow(1);
        // Declining the confirmation leaves the emptied table as it was.
        platform.ExpectConfirm(QString(), false);
        Click(restore);
        EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM events;"), 0);
        platform.ExpectConfirm(QString(), true).ExpectMessage(QStringLiteral("2件のイベントを復元しました。"));
        Click(restore);
    });
    Action("actRestoreBackup").trigger();
    EXPECT_TRUE(platform.AllUsed());
    // Box 0 is the declined question, box 1 the accepted one, naming the chosen backup's counts.
    const QString question = platform.BoxTexts().at(1);
    EXPECT_TRUE(question.contains(QStringLiteral("イベント 2 件、カテゴリー 1 件"))) << question.toStdString();
    EXPECT_EQ(Rows(), (QStringList{"2001-04-06|家族|event2001", "2002-04-06|家族|event2002"}));

    // The data before the restore is a backup of its own: the restore can be undone.
    const std::vector<TBackupFile> files = BackupFiles();
    // Three backups were listed; the fourth is the data taken just before the restore, whose table
    // was empty.
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(TBackup::ReadSummary(files.back().Path).Events, 0);
}

TEST_F(BackupCommandsTest, ADamagedFileAtStartOffersTheNewestGoodBackup)
{
    Seed([this] {
        SeedEvents(2);
        BackUpNow(2);
    });
    // A newer backup that is damaged itself is passed over.
    WriteBytes(QDir(Backups()).filePath(BackupFileName(QDateTime::currentDateTime().addDays(-1))),
               QByteArray(8192, 'x'));
    // 22 bytes repeated 300 times gives 6600 bytes that are no database.
    const QByteArray damaged = QByteArray("not a database at all ").repeated(300);
    WriteBytes(DatabaseFile(), damaged);

    // Declined: the file stays byte for byte and the program ends.
    platform.ExpectConfirm(QString(), false).ExpectError(QString());
    EXPECT_FALSE(OpenApplicationWindows(platform));
    EXPECT_EQ(Bytes(DatabaseFile()), damaged);
    const QString question = platform.BoxTexts().front();
    EXPECT_TRUE(question.contains(QStringLiteral("イベント 2 件、カテゴリー 1 件"))) << question.toStdString();
    // Files list oldest first, so front() is the two-day-old good backup, which the question names
    // by its time.
    EXPECT_TRUE(question.contains(BackupFiles().front().Time.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"))));

    // Accepted: the backup takes the file's place and the windows open on it.
    platform.ClearShown();
    platform.ExpectConfirm(QString(), true).ExpectMessage(QString());
    OpenAll();
    EXPECT_EQ(Rows().size(), 2);
    // The damaged file is kept beside the data under a "damaged-" name, which the final message
    // names.
    const QStringList kept = QDir(DataFolderOf(HomePath())).entryList({QStringLiteral("Marlune.db.damaged-*")});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(Bytes(QDir(DataFolderOf(HomePath())).filePath(kept.front())), damaged);
    EXPECT_TRUE(platform.BoxTexts().back().contains(kept.front())) << platform.BoxTexts().back().toStdString();
}

TEST_F(BackupCommandsTest, ADamagedFileWithoutAGoodBackupEndsTheStartAsBefore)
{
    // The data folder exists but holds no backups.
    ForceDirectories(DataFolderOf(HomePath()));
    const QByteArray damaged = QByteArray("not a database at all ").repeated(300);
    WriteBytes(DatabaseFile(), damaged);
    platform.ExpectError(QString());
    EXPECT_FALSE(OpenApplicationWindows(platform));
    ASSERT_EQ(platform.BoxTexts().size(), 1u);
    EXPECT_TRUE(platform.BoxTexts().front().startsWith(QStringLiteral("Marlune を起動できません。")));
    EXPECT_TRUE(platform.BoxTexts().front().contains(QStringLiteral("正常なバックアップは見つかりませんでした")));
    EXPECT_EQ(Bytes(DatabaseFile()), damaged);
}

TEST_F(BackupCommandsTest, TheCheckAfterTheStartFindsADamagedFileBesideTheWindow)
{
    Seed([] {
        const int category = AddTestCategory(QStringLiteral("家族"));
        TUnitOfWork unit;
        // 2000 events with 50-character titles spread the table over many pages, so the middle of
        // the file lies in event data.
        for (int i = 0; i < 2000; ++i) AddTestEvent(2000, 1 + i % 12, 1 + i % 28, QString(50, u'長'), category);
        unit.Commit();
    });
    // Garbage in the middle of the file: the start reads well, the whole check does not.
    QByteArray bytes = Bytes(DatabaseFile());
    // Rounds down to a 4096-byte boundary: a 450000-byte file gives 225000 / 4096 = 54, times 4096
    // = 221184.
    const qsizetype middle = (bytes.size() / 2 / 4096) * 4096;
    bytes.replace(middle, 4096, QByteArray(4096, '\x5a'));
    WriteBytes(DatabaseFile(), bytes);

    TDamageCheck check(DatabaseFile());
    QSignalSpy damaged(&check, &TDamageCheck::Damaged);
    QSignalSpy finished(&check, &TDamageCheck::Finished);
    check.Start();
    // The check runs in the background; this waits up to ten seconds for Finished.
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(damaged.count(), 1);

    // A freshly created schema is the counterpart, which must report no damage.
    TDamageCheck good(home.filePath(QStringLiteral("good.db")));
    TDbConnection connection;
    connection.SetParam(QStringLiteral("DataBase"), home.filePath(QStringLiteral("good.db")));
    connection.Connect();
    CreateSchema(connection);
    connection.Disconnect();
    QSignalSpy goodDamaged(&good, &TDamageCheck::Damaged);
    QSignalSpy goodFinished(&good, &TDamageCheck::Finished);
    good.Start();
    ASSERT_TRUE(goodFinished.wait(10000));
    EXPECT_EQ(goodDamaged.count(), 0);
}

namespace {

// Calls seen on each event of a type the watched object receives, before the object handles it.
class TEventWatch : public QObject {
public:
    TEventWatch(QObject& watched, QEvent::Type type, std::function<void()> seen) : FType(type), FSeen(std::move(seen))
    {
        watched.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == FType) FSeen();
        // Returning false lets the event go on to the watched object as usual.
        return false;
    }

private:
    QEvent::Type FType;
    std::function<void()> FSeen;
};

} // namespace

TEST_F(BackupCommandsTest, TheCheckOfTheWholeFileStartsOnlyOnceTheWindowHasPaintedItsFirstFrame)
{
    Seed([] { SeedEvents(3); });
    // Built but not yet shown, so no frame has been painted.
    window = std::make_unique<TfrmMain>(platform);
    auto* check = window->findChild<TDamageCheck*>();
    ASSERT_NE(check, nullptr);
    std::optional<bool> startedAtFirstFrame;
    const TEventWatch paints(*window, QEvent::Paint, [&] {
        // Only the first paint records whether the check had started; later paints leave the
        // value.
        if (!startedAtFirstFrame) startedAtFirstFrame = check->Started();
    });
    EXPECT_FALSE(check->Started());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return startedAtFirstFrame.has_value(); }, 5000));
    EXPECT_FALSE(*startedAtFirstFrame);
    // It starts right after that frame.
    EXPECT_TRUE(QTest::qWaitFor([&] { return check->Started(); }, 1000));
}

TEST_F(BackupCommandsTest, ACommandRefusedAsDamagedHasTheFileCheckedAndTheGoodBackupOffered)
{
    Seed([this] {
        const int category = AddTestCategory(QStringLiteral("家族"));
        TUnitOfWork unit;
        // 2000 events across twenty years, all on April 6, and a backup of them.
        for (int i = 0; i < 2000; ++i) AddTestEvent(2000 + i % 20, 4, 6, QString(50, u'長'), category);
        unit.Commit();
        BackUpNow(1);
    });
    Open();
    const QStringList shown = Rows();
    ASSERT_FALSE(shown.isEmpty());
    // Garbage in the middle of the open file, as a failing disk leaves it.
    QFile file(DatabaseFile());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek((file.size() / 2 / 4096) * 4096));
    file.write(QByteArray(4096, '\x5a'));
    file.close();

    // The expected boxes in order: the error, the offer of the backup (accepted), then the message
    // after restoring.
    platform.ExpectError(QString()).ExpectConfirm(QString(), true).ExpectMessage(QString());
    // The command throws the engine's damaged-file error, as a command would on reading the
    // garbage page.
    platform.Guard(
        [] { throw EDataBaseError(11 /* the engine's code for a damaged file */, QStringLiteral("malformed")); });
    // The check of the file runs in the background, so this waits until every expected box has
    // been shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return platform.AllUsed(); }, 10000));
    // Box 1 is the offer, naming the backup's 2000 events.
    EXPECT_TRUE(platform.BoxTexts().at(1).contains(QStringLiteral("イベント 2000 件")))
        << platform.BoxTexts().at(1).toStdString();
    // The backup held the same data, so the list is unchanged.
    EXPECT_EQ(Rows(), shown);
    // The data file now in use passes the engine's integrity check.
    EXPECT_EQ(QueryText("PRAGMA quick_check;"), QStringLiteral("ok"));
    EXPECT_EQ(QDir(DataFolderOf(HomePath())).entryList({QStringLiteral("Marlune.db.damaged-*")}).size(), 1);
}
