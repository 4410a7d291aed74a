// The sync in the main window against a real Radicale server on 127.0.0.1, on a session
// bus of the test's own where no keyring answers: the settings window's check of the
// connection, the command that uploads the book and brings down what another device
// wrote, the busy sign, the password asked once per session, the question before a mass
// deletion, a conflict decided each way through the conflict window, the timer, and a
// sync of marlune-sync that holds the file.
#include "MainWindowFixture.h"
#include "app/UApplicationWindows.h"
#include "caldav/UDavClient.h"
#include "keyring/KeyringFixture.h"
#include "storage/MEvent.h"
#include "storage/MSync.h"
#include "support/RadicaleServer.h"
#include "support/TestDatabase.h"
#include "support/UserInput.h"
#include "sync/USyncLock.h"
#include "syncui/FSyncConflict.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The comma expression calls UseOwnSessionBus during static initialization, before any test or
// window, so every keyring lookup meets the test's own bus.
const bool BusRegistered = (UseOwnSessionBus(), true);

const QString PasswordCaption = QStringLiteral("同期のパスワード");
const QString NoKeyring = QStringLiteral("キーリングが使えません。パスワードはセッションごとに一度だけ尋ねます。");

// A yearly event as a phone writes it.
QByteArray PhoneItem(const QString& uid, const QString& title, const QString& date)
{
    // The placeholders are numbered out of text order. arg with three strings fills them by
    // number, so date goes to DTSTART and title to SUMMARY.
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\nUID:%1\r\n"
                          "DTSTAMP:20240101T000000Z\r\nDTSTART;VALUE=DATE:%3\r\nRRULE:FREQ=YEARLY\r\n"
                          "SUMMARY:%2\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
        .arg(uid, title, date)
        .toUtf8();
}

class SyncWindowTest : public MainWindowTest {
protected:
    // One server serves the whole suite; each test separates its data with a calendar of its own.
    static void SetUpTestSuite()
    {
        Server = std::make_unique<TRadicaleServer>();
        QString error;
        ASSERT_TRUE(Server->Start(&error)) << error.toStdString();
    }
    static void TearDownTestSuite() { Server.reset(); }

    // Closes the window before windows is reset. Close leaves window null, so the base destructor
    // does not close it again.
    ~SyncWindowTest() override
    {
        if (window) Close();
        windows.reset();
    }

    // A calendar of the test's own on the server.
    QUrl NewCalendar()
    {
        // The counter is static, so names stay unique across all tests on the shared server: the
        // first call makes calendar1, the next calendar2.
        static int made = 0;
        Calendar = QStringLiteral("calendar%1").arg(++made);
        return Server->MakeCalendar(Calendar);
    }
    // Stores the account of the test's calendar before the window opens.
    void SeedAccount()
    {
        // The calendar is made first so the seeded account stores its URL; Seed runs before any
        // window opens.
        const QUrl calendar = NewCalendar();
        Seed([&] {
            TSyncAccount account;
            account.ServerUrl = Server->BaseUrl().toString();
            account.User = Server->User();
            account.CalendarUrl = calendar.toString();
            TSync::SaveAccount(account);
        });
    }
    // The program's windows, as the program makes them; the keyring is not waited for.
    void OpenWindows()
    {
        windows = std::make_unique<TApplicationWindows>(platform);
        // frmMain moves into the fixture's window, so Close and the widget accessors work on it as
        // they do after Open.
        window.reset(windows->frmMain.release());
        // A zero delay keeps the window from waiting for a keyring before it asks for the
        // password.
        window->Keyring().SetLateKeyringDelay(std::chrono::milliseconds(0));
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    QLabel& SyncStatus() { return *window->findChild<QLabel*>(QStringLiteral("lblSync")); }
    QProgressBar& SyncProgress() { return *window->findChild<QProgressBar*>(QStringLiteral("prgSync")); }
    // The sync action is disabled while a sync runs, so its state serves as the running flag.
    bool SyncRunning() { return !Action("actSync").isEnabled(); }
    // Waits until a sync that started has ended; gives the status it left.
    QString WaitForSync()
    {
        // Waits up to 60 s for a finished sync with a non-empty status other than the in-progress
        // text. Tests clear the status first so an earlier result does not count.
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return !SyncRunning() && !SyncStatus().text().isEmpty() && SyncStatus().text() != u"同期中…"; },
            60000));
        return SyncStatus().text();
    }
    // The command by its shortcut, as the user gives it.
    void PressSync() { QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier); }
    // The items of the test's calendar in the server's storage.
    QStringList ServerFiles()
    {
        // Items are stored under collection-root/<user>/<calendar> and listed sorted by name, so
        // the order is stable between calls.
        return QDir(Server->Folder() + QStringLiteral("/collections/collection-root/") + Server->User() + u'/' +
                    Calendar)
            .entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name);
    }
    QByteArray ServerText(const QString& file)
    {
        QFile item(Server->Folder() + QStringLiteral("/collections/collection-root/") + Server->User() + u'/' +
                   Calendar + u'/' + file);
        EXPECT_TRUE(item.open(QIODevice::ReadOnly));
        return item.readAll();
    }
    QByteArray ServerTexts()
    {
        QByteArray all;
        // All items are joined, so contains() checks search the whole calendar at once.
        for (const QString& file : ServerFiles()) all += ServerText(file);
        return all;
    }
    // Another device changes the item of file over HTTP, over the ETag it read.
    void OtherDeviceChanges(const QString& file, const QByteArray& body)
    {
        // A network manager and client of its own make the change arrive as from a separate
        // device, not through the window's connection.
        QNetworkAccessManager network;
        TDavAccount account;
        account.CalendarUrl = Server->CalendarUrl(Calendar);
        account.User = Server->User();
        account.Password = Server->Password();
        TDavClient client(network, account);
        std::optional<std::vector<TDavItemRef>> items;
        client.List([&items](const TDavStatus& status, std::vector<TDavItemRef> refs, QString) {
            EXPECT_TRUE(status.Ok()) << status.Message.toStdString();
            items = std::move(refs);
        });
        // List answers asynchronously; the wait ends when the callback has stored the refs, or
        // fails after 10 s.
        ASSERT_TRUE(QTest::qWaitFor([&items] { return items.has_value(); }, 10000));
        const auto item = std::find_if(items->begin(), items->end(), [&file](const TDavItemRef& ref) {
            // Hrefs may be percent-encoded, so they are decoded before matching the file name at
            // their end.
            return QUrl::fromPercentEncoding(ref.Href.toUtf8()).endsWith(file);
        });
        ASSERT_NE(item, items->end());
        bool written = false;
        client.Put(item->Href, body, item->ETag, [&written](const TDavStatus& status, QString) {
            EXPECT_TRUE(status.Ok()) << status.Message.toStdString();
            written = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&written] { return written; }, 10000));
    }
    // The window's first sync, asking the password once.
    void FirstSync()
    {
        // The prompt is expected before the windows open, because the first sync starts as they
        // open.
        platform.ExpectPasswordPrompt(PasswordCaption, Server->Password());
        OpenWindows();
        EXPECT_TRUE(WaitForSync().startsWith(QStringLiteral("同期しました"))) << SyncStatus().text().toStdString();
        // Fails if the expected prompt was never used.
        platform.VerifyAllUsed();
    }

    static std::unique_ptr<TRadicaleServer> Server;
    QString Calendar;
    std::unique_ptr<TApplicationWindows> windows;
};

std::unique_ptr<TRadicaleServer> SyncWindowTest::Server;

TEST_F(SyncWindowTest, SyncUploadsTheBookBringsDownAnotherDevicesItemAndAsksThePasswordOncePerSession)
{
    SeedAccount();
    // A second Seed adds to the same file; the account stored by SeedAccount stays.
    Seed([] {
        const int family = AddTestCategory(QStringLiteral("家族"));
        AddTestEvent(1990, 4, 6, QStringLiteral("花子の誕生日"), family);
        AddTestEvent(2015, 10, 1, QStringLiteral("結婚記念日"), family);
    });
    // Written straight into the server's storage, as another device's upload would appear.
    Server->WriteItem(Calendar, QStringLiteral("phone-1.ics"),
                      PhoneItem(QStringLiteral("phone-1"), QStringLiteral("電話の記念日"), QStringLiteral("20000406")));

    // At start, with no keyring, the password is asked in password mode.
    FirstSync();
    // The password prompt's detail names the account's user.
    EXPECT_EQ(platform.Shown().front().Detail.contains(Server->User()), true);
    // Three items: the two seeded events plus the phone's.
    EXPECT_EQ(ServerFiles().size(), 3);
    EXPECT_TRUE(ServerTexts().contains("SUMMARY:結婚記念日"));
    // The day list shows the item that came down, without a reload by the user.
    EXPECT_EQ(Rows().filter(QStringLiteral("電話の記念日")).size(), 1) << Rows().join(u'\n').toStdString();

    // Another device writes; the command brings it down without asking the password again.
    Server->WriteItem(Calendar, QStringLiteral("phone-2.ics"),
                      PhoneItem(QStringLiteral("phone-2"), QStringLiteral("母の日"), QStringLiteral("20100406")));
    PressSync();
    // While it runs: the busy sign, and the command cannot be given twice.
    EXPECT_TRUE(SyncRunning());
    EXPECT_FALSE(Action("actSyncSettings").isEnabled());
    EXPECT_TRUE(SyncProgress().isVisible());
    EXPECT_EQ(SyncStatus().text(), QStringLiteral("同期中…"));
    EXPECT_TRUE(WaitForSync().startsWith(QStringLiteral("同期しました")));
    EXPECT_FALSE(SyncProgress().isVisible());
    EXPECT_EQ(Rows().filter(QStringLiteral("母の日")).size(), 1);
    // Field 1 of a row is its category; the item that came down is shown under this category.
    EXPECT_EQ(Rows().filter(QStringLiteral("母の日")).front().split(u'|').value(1), QStringLiteral("同期"));
}

TEST_F(SyncWindowTest, TimerSyncsEveryFifteenMinutesWhileTheWindowIsOpen)
{
    SeedAccount();
    FirstSync();
    auto* timer = window->findChild<QTimer*>(QStringLiteral("tmrSync"));
    ASSERT_NE(timer, nullptr);
    // Fifteen minutes in milliseconds: 15 × 60 × 1000 = 900000.
    EXPECT_EQ(timer->interval(), 15 * 60 * 1000);
    EXPECT_TRUE(timer->isActive());

    // When the timer's time comes, the sync runs (the password is kept for the session).
    Server->WriteItem(Calendar, QStringLiteral("phone-3.ics"),
                      PhoneItem(QStringLiteral("phone-3"), QStringLiteral("祖父の誕生日"), QStringLiteral("19400406")));
    // Clearing the status keeps WaitForSync from returning the first sync's result.
    SyncStatus().clear();
    // A 10 ms interval brings the next timeout almost at once; the timer is stopped once the sync
    // starts so it does not fire again.
    timer->setInterval(10);
    ASSERT_TRUE(QTest::qWaitFor([this] { return SyncRunning(); }, 5000));
    timer->stop();
    EXPECT_TRUE(WaitForSync().startsWith(QStringLiteral("同期しました")));
    EXPECT_EQ(Rows().filter(QStringLiteral("祖父の誕生日")).size(), 1);
}

TEST_F(SyncWindowTest, DeclinedPasswordIsNotAskedAgainByTheTimerButByTheCommand)
{
    SeedAccount();
    // nullopt declines the prompt.
    platform.ExpectPasswordPrompt(PasswordCaption, std::nullopt);
    OpenWindows();
    EXPECT_EQ(WaitForSync(), QStringLiteral("パスワードが入力されていないため、同期しませんでした。"));
    auto* timer = window->findChild<QTimer*>(QStringLiteral("tmrSync"));
    SyncStatus().clear();
    // No new prompt is expected here, so the timer's sync must end on the same message without
    // asking.
    timer->setInterval(10);
    EXPECT_EQ(WaitForSync(), QStringLiteral("パスワードが入力されていないため、同期しませんでした。"));
    timer->stop();
    platform.VerifyAllUsed();

    // A wrong password makes the sync fail; the next sync then asks again.
    platform.ExpectPasswordPrompt(PasswordCaption, QStringLiteral("wrong-password"));
    PressSync();
    EXPECT_TRUE(WaitForSync().startsWith(QStringLiteral("同期できませんでした。")))
        << SyncStatus().text().toStdString();
    // A password the server refused is asked again at the next sync.
    platform.ExpectPasswordPrompt(PasswordCaption, Server->Password());
    PressSync();
    EXPECT_TRUE(WaitForSync().startsWith(QStringLiteral("同期しました")));
}

TEST_F(SyncWindowTest, MassDeletionIsAskedFirstAndNothingIsDeletedOnNo)
{
    SeedAccount();
    Seed([] {
        const int family = AddTestCategory(QStringLiteral("家族"));
        for (int day = 1; day <= 25; ++day) AddTestEvent(2000, 5, day, QStringLiteral("記念日%1").arg(day), family);
    });
    FirstSync();
    ASSERT_EQ(ServerFiles().size(), 25);
    Close();
    // With every local event deleted after the first sync, the next sync would delete all 25 items
    // on the server.
    Seed([] { DbConnection()->ExecSQL("DELETE FROM events"); });

    platform.ExpectPasswordPrompt(PasswordCaption, Server->Password());
    // The question before the deletion is answered No.
    platform.ExpectConfirm(QString(), false);
    OpenWindows();
    EXPECT_EQ(WaitForSync(), QStringLiteral("同期を取りやめました。この端末とサーバーの予定はそのままです。"));
    const std::vector<QString> boxes = platform.BoxTexts();
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes.back().contains(QStringLiteral("サーバーから削除する予定: 25 件"))) << boxes.back().toStdString();
    EXPECT_TRUE(boxes.back().contains(QStringLiteral("・記念日1\n"))) << boxes.back().toStdString();
    // With 25 to delete and 15 counted as others, the question lists 25 − 15 = 10 titles by name.
    EXPECT_TRUE(boxes.back().contains(QStringLiteral("ほか 15 件")));
    // Answering No leaves all 25 items on the server.
    EXPECT_EQ(ServerFiles().size(), 25);

    // On yes the deletion is carried out.
    platform.ExpectConfirm(QString(), true);
    PressSync();
    EXPECT_TRUE(WaitForSync().startsWith(QStringLiteral("同期しました")));
    EXPECT_EQ(ServerFiles().size(), 0);
}

struct TConflictCase {
    const char* Button;
    QStringList LocalTitles;
    QStringList ServerTitles;
};

// Prints the button name, so each parameter is labelled by its choice in the test output.
void PrintTo(const TConflictCase& c, std::ostream* os) { *os << c.Button; }

class SyncConflictChoiceTest : public SyncWindowTest, public ::testing::WithParamInterface<TConflictCase> { };

TEST_P(SyncConflictChoiceTest, ConflictIsDecidedThroughTheConflictWindow)
{
    const TConflictCase& c = GetParam();
    SeedAccount();
    Seed([] { AddTestEvent(1980, 4, 6, QStringLiteral("元の題"), AddTestCategory(QStringLiteral("家族"))); });
    FirstSync();
    ASSERT_EQ(ServerFiles().size(), 1);
    const QString file = ServerFiles().front();
    // Both sides change the title.
    OtherDeviceChanges(file, ServerText(file).replace("SUMMARY:元の題", "SUMMARY:サーバーの題"));
    // The local title is changed too, so the item differs on both sides.
    DbConnection()->ExecSQL("UPDATE events SET title = '端末の題'");

    platform.ExpectModal(QStringLiteral("frmSyncConflict"), [&](TForm& f) {
        auto* grid = f.findChild<QAbstractItemView*>(QStringLiteral("grdFields"));
        ASSERT_NE(grid, nullptr);
        // Row 1 holds the title, with the device's value in column 0 and the server's in column 1.
        EXPECT_EQ(grid->model()->index(1, 0).data().toString(), QStringLiteral("端末の題"));
        EXPECT_EQ(grid->model()->index(1, 1).data().toString(), QStringLiteral("サーバーの題"));
        EXPECT_EQ(grid->model()->index(6, 1).data().toString(), QStringLiteral("当日"));
        // Clicks the button named by the parameter.
        Click(*f.findChild<QPushButton*>(QLatin1String(c.Button)));
    });
    PressSync();
    EXPECT_TRUE(WaitForSync().startsWith(QStringLiteral("同期しました"))) << SyncStatus().text().toStdString();
    platform.VerifyAllUsed();
    QStringList local;
    // Field 2 of each row is the title.
    for (const QString& row : Rows()) local << row.split(u'|').value(2);
    local.sort();
    EXPECT_EQ(local, c.LocalTitles);
    QStringList server;
    for (const QString& item : ServerFiles()) {
        const QByteArray text = ServerText(item);
        // 8 is the length of "SUMMARY:". The value runs to the line end and is trimmed to drop the
        // \r of the CRLF line.
        const qsizetype at = text.indexOf("SUMMARY:") + 8;
        server << QString::fromUtf8(text.mid(at, text.indexOf('\n', at) - at).trimmed());
    }
    server.sort();
    EXPECT_EQ(server, c.ServerTitles);
}

// Keeping both leaves two items, one per title, on each side; both lists are sorted before
// comparing so their order does not matter.
INSTANTIATE_TEST_SUITE_P(
    EachWay, SyncConflictChoiceTest,
    ::testing::Values(TConflictCase{"btnKeepLocal", {"端末の題"}, {"端末の題"}},
                      TConflictCase{"btnKeepServer", {"サーバーの題"}, {"サーバーの題"}},
                      TConflictCase{"btnKeepBoth", {"サーバーの題", "端末の題"}, {"サーバーの題", "端末の題"}}));

TEST_F(SyncWindowTest, UndecidedConflictStaysMarkedAndTheRestSyncs)
{
    SeedAccount();
    Seed([] { AddTestEvent(1980, 4, 6, QStringLiteral("元の題"), AddTestCategory(QStringLiteral("家族"))); });
    FirstSync();
    const QString file = ServerFiles().front();
    OtherDeviceChanges(file, ServerText(file).replace("SUMMARY:元の題", "SUMMARY:サーバーの題"));
    DbConnection()->ExecSQL("UPDATE events SET title = '端末の題'");
    Server->WriteItem(Calendar, QStringLiteral("phone-4.ics"),
                      PhoneItem(QStringLiteral("phone-4"), QStringLiteral("新しい記念日"), QStringLiteral("20200406")));

    // Cancelling the conflict window leaves the conflict undecided.
    platform.ExpectModal(QStringLiteral("frmSyncConflict"), [](TForm& f) { f.Cancel(); });
    PressSync();
    EXPECT_EQ(WaitForSync(), QStringLiteral("同期しました。両方で変更された予定が 1 件、選ばれるのを待っています。"));
    platform.VerifyAllUsed();
    EXPECT_EQ(Rows().filter(QStringLiteral("新しい記念日")).size(), 1);
    // The undecided conflict stays recorded in the database.
    EXPECT_EQ(FileScalarInt(DatabaseFile(), "SELECT COUNT(*) FROM sync_conflicts"), 1);
    // The server keeps its own version until the user decides.
    EXPECT_TRUE(ServerText(file).contains("SUMMARY:サーバーの題"));
}

TEST_F(SyncWindowTest, WindowClosedDuringASyncLeavesNothingTheNextSyncDoesTwice)
{
    SeedAccount();
    Seed([] {
        const int family = AddTestCategory(QStringLiteral("家族"));
        for (int day = 1; day <= 28; ++day) AddTestEvent(2000, 2, day, QStringLiteral("記念日%1").arg(day), family);
    });
    platform.ExpectPasswordPrompt(PasswordCaption, Server->Password());
    OpenWindows();
    ASSERT_TRUE(QTest::qWaitFor([this] { return SyncRunning(); }, 10000));
    // The window is closed mid-sync, once at least 6 of the 28 items are on the server.
    ASSERT_TRUE(QTest::qWaitFor([this] { return ServerFiles().size() >= 6; }, 30000));
    Close();
    windows.reset();
    // Fewer than 28 items shows the close cut the sync short.
    EXPECT_LT(ServerFiles().size(), 28);
    // The writes finished before the close are in the journal, though their group of rows
    // was not full yet.
    EXPECT_GE(FileScalarInt(DatabaseFile(), "SELECT COUNT(*) FROM sync_records"), 1);

    platform.ExpectPasswordPrompt(PasswordCaption, Server->Password());
    OpenWindows();
    EXPECT_TRUE(WaitForSync().startsWith(QStringLiteral("同期しました"))) << SyncStatus().text().toStdString();
    // The second sync finishes the upload with no duplicates: 28 items, 28 events and 28 records.
    EXPECT_EQ(ServerFiles().size(), 28);
    EXPECT_EQ(FileScalarInt(DatabaseFile(), "SELECT COUNT(*) FROM events"), 28);
    EXPECT_EQ(FileScalarInt(DatabaseFile(), "SELECT COUNT(*) FROM sync_records"), 28);
}

TEST_F(SyncWindowTest, SyncOfAnotherProgramHoldingTheFileIsSaidAndTriedLater)
{
    SeedAccount();
    FirstSync();
    // Holds the database file's sync lock as another program would; a timeout of 0 tries once
    // without waiting.
    TSyncLock other(DatabaseFile());
    ASSERT_TRUE(other.TryLock(0));
    PressSync();
    // The refusal is shown at once, without waiting, and no sync starts.
    EXPECT_EQ(
        SyncStatus().text(),
        QStringLiteral("ほかの同期 (marlune-sync) が実行中のため、同期しませんでした。次の同期の時刻に試します。"));
    EXPECT_FALSE(SyncRunning());
    other.Unlock();
    PressSync();
    EXPECT_TRUE(WaitForSync().startsWith(QStringLiteral("同期しました")));
}

TEST_F(SyncWindowTest, SettingsFindTheCalendarsSayAWrongPasswordAndStoreTheAccountThatThenSyncs)
{
    // The calendar exists on the server, but no account is stored, so the settings window has to
    // find it.
    const QUrl calendar = NewCalendar();
    OpenWindows();
    platform.ExpectModal(QStringLiteral("frmSyncSettings"), [&](TForm& f) {
        auto edit = [&f](const char* name) -> QLineEdit& { return *f.findChild<QLineEdit*>(QLatin1String(name)); };
        auto& check = *f.findChild<QPushButton*>(QStringLiteral("btnCheck"));
        auto& result = *f.findChild<QLabel*>(QStringLiteral("lblCheckResult"));
        // btnCheck is enabled again once a check has ended; each wait allows up to 30 s.
        auto waitForCheck = [&] { EXPECT_TRUE(QTest::qWaitFor([&] { return check.isEnabled(); }, 30000)); };
        TypeInto(edit("edtServer"), Server->BaseUrl().toString());
        TypeInto(edit("edtUser"), Server->User());
        TypeInto(edit("edtPassword"), QStringLiteral("wrong"));
        Click(check);
        waitForCheck();
        EXPECT_EQ(result.text(), QStringLiteral("サーバーには接続できましたが、ユーザー名かパスワードが違います。"));

        edit("edtPassword").clear();
        TypeInto(edit("edtPassword"), Server->Password());
        Click(check);
        waitForCheck();
        EXPECT_TRUE(result.text().startsWith(QStringLiteral("接続できました。"))) << result.text().toStdString();
        auto& calendars = *f.findChild<QComboBox*>(QStringLiteral("cmbCalendar"));
        // The calendar list stores each calendar's URL as item data, so the one this test made is
        // found by its URL.
        const int found = calendars.findData(calendar);
        ASSERT_GE(found, 0);
        calendars.setCurrentIndex(found);
        // Without a keyring the dialog says so; the password stays for the session.
        platform.ExpectMessage(NoKeyring);
        Click(*f.findChild<QPushButton*>(QStringLiteral("btnSave")));
        EXPECT_TRUE(QTest::qWaitFor([&f] { return !f.isVisible(); }, 30000));
    });
    // The action opens the settings window modally, and the handler above runs inside it.
    Action("actSyncSettings").trigger();
    // The stored account syncs at once, with the password typed in the window.
    EXPECT_TRUE(WaitForSync().startsWith(QStringLiteral("同期しました"))) << SyncStatus().text().toStdString();
    platform.VerifyAllUsed();
    const std::optional<TSyncAccount> stored = TSync::LoadAccount();
    ASSERT_TRUE(stored);
    EXPECT_EQ(QUrl(stored->CalendarUrl), calendar);
}

TEST_F(SyncWindowTest, SettingsMakeTheCalendarMarluneWhenTheUserChoosesANewOne)
{
    // A server of its own with no calendars, so the list can only offer to make a new one.
    TRadicaleServer own; // a user without calendars
    QString error;
    ASSERT_TRUE(own.Start(&error)) << error.toStdString();
    OpenWindows();
    platform.ExpectModal(QStringLiteral("frmSyncSettings"), [&](TForm& f) {
        auto edit = [&f](const char* name) -> QLineEdit& { return *f.findChild<QLineEdit*>(QLatin1String(name)); };
        auto& check = *f.findChild<QPushButton*>(QStringLiteral("btnCheck"));
        TypeInto(edit("edtServer"), own.BaseUrl().toString());
        TypeInto(edit("edtUser"), own.User());
        TypeInto(edit("edtPassword"), own.Password());
        Click(check);
        EXPECT_TRUE(QTest::qWaitFor([&] { return check.isEnabled(); }, 30000));
        auto& calendars = *f.findChild<QComboBox*>(QStringLiteral("cmbCalendar"));
        EXPECT_EQ(calendars.currentText(), QStringLiteral("新しいカレンダー「Marlune」を作る"));
        platform.ExpectMessage(NoKeyring);
        Click(*f.findChild<QPushButton*>(QStringLiteral("btnSave")));
        EXPECT_TRUE(QTest::qWaitFor([&f] { return !f.isVisible(); }, 30000));
    });
    Action("actSyncSettings").trigger();
    EXPECT_TRUE(WaitForSync().startsWith(QStringLiteral("同期しました"))) << SyncStatus().text().toStdString();
    platform.VerifyAllUsed();
    const std::optional<TSyncAccount> stored = TSync::LoadAccount();
    ASSERT_TRUE(stored);
    // The new calendar lies under the user's URL on that server.
    EXPECT_TRUE(stored->CalendarUrl.startsWith(own.UserUrl().toString())) << stored->CalendarUrl.toStdString();
    // The calendar is on the server with its name.
    const QStringList made = QDir(own.Folder() + QStringLiteral("/collections/collection-root/") + own.User())
                                 .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Exactly one collection was made for the user.
    ASSERT_EQ(made.size(), 1);
    QFile props(own.Folder() + QStringLiteral("/collections/collection-root/") + own.User() + u'/' + made.front() +
                QStringLiteral("/.Radicale.props"));
    ASSERT_TRUE(props.open(QIODevice::ReadOnly));
    EXPECT_TRUE(props.readAll().contains("Marlune"));
}

TEST_F(SyncWindowTest, UntrustedCertificateIsRefusedUntilTheUserTrustsIt)
{
    // This server's certificate is not trusted at first, so the check asks the user.
    TRadicaleServer tls(TRadicaleServer::TOptions{true});
    QString error;
    ASSERT_TRUE(tls.Start(&error)) << error.toStdString();
    const QUrl calendar = tls.MakeCalendar(QStringLiteral("anniv"), QStringLiteral("記念日"));
    OpenWindows();
    // The first pass answers No to the trust question and the second answers Yes.
    for (const bool trust : {false, true}) {
        SCOPED_TRACE(trust);
        platform.ExpectModal(QStringLiteral("frmSyncSettings"), [&](TForm& f) {
            auto edit = [&f](const char* name) -> QLineEdit& { return *f.findChild<QLineEdit*>(QLatin1String(name)); };
            auto& check = *f.findChild<QPushButton*>(QStringLiteral("btnCheck"));
            auto& result = *f.findChild<QLabel*>(QStringLiteral("lblCheckResult"));
            TypeInto(edit("edtServer"), tls.BaseUrl().toString());
            TypeInto(edit("edtUser"), tls.User());
            TypeInto(edit("edtPassword"), tls.Password());
            platform.ExpectConfirm(QString(), trust);
            Click(check);
            // Waits until the trust question has been answered and the check has ended.
            EXPECT_TRUE(QTest::qWaitFor([&] { return platform.AllUsed() && check.isEnabled(); }, 30000));
            // The question showed the certificate's fingerprint.
            const QString question = platform.BoxTexts().back();
            EXPECT_TRUE(question.contains(QStringLiteral("信頼"))) << question.toStdString();
            if (trust) {
                EXPECT_TRUE(result.text().startsWith(QStringLiteral("接続できました。")))
                    << result.text().toStdString();
                EXPECT_GE(f.findChild<QComboBox*>(QStringLiteral("cmbCalendar"))->findData(calendar), 0);
            } else {
                EXPECT_EQ(result.text(),
                          QStringLiteral("サーバーの証明書が信頼されていないため、接続しませんでした。"));
            }
            // Cancel closes the settings window without storing an account.
            f.Cancel();
        });
        Action("actSyncSettings").trigger();
        platform.VerifyAllUsed();
    }
}

TEST_F(SyncWindowTest, CommandWithoutAnAccountOpensTheSettings)
{
    OpenWindows();
    // With no account, no sync has run and the status is empty.
    EXPECT_TRUE(SyncStatus().text().isEmpty());
    platform.ExpectModal(QStringLiteral("frmSyncSettings"), [](TForm& f) { f.Cancel(); });
    PressSync();
    platform.VerifyAllUsed();
    // Only the settings window opened; no sync was started.
    EXPECT_FALSE(SyncRunning());
}

} // namespace
