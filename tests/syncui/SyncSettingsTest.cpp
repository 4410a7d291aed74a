// The sync settings window by keyboard and mouse: what the check of the connection says for
// each outcome, the certificate trusted only on the user's word, the input checks, and the
// storing: the password into the keyring first, the account after it, nothing on a refusal.
#include "support/ScriptedPlatform.h"
#include "support/UserInput.h"
#include "syncui/FSyncSettings.h"
#include "syncui/ScriptedSetupActions.h"
#include "syncui/WindowControls.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// In every test here, this item is the last entry of the calendar box and asks for a new calendar
// named Marlune.
const QString CreateItem = QStringLiteral("新しいカレンダー「Marlune」を作る");
// This is the same home set FoundCalendars reports, so a made calendar must be requested under it.
const QUrl Home(QStringLiteral("https://dav.example.jp/home/"));
const TSyncCalendar Anniversaries{QUrl(QStringLiteral("https://dav.example.jp/home/anniv/")), QStringLiteral("記念日")};
const TSyncCalendar Family{QUrl(QStringLiteral("https://dav.example.jp/home/family/")), QStringLiteral("家族")};

// Collects the item texts so the whole box can be compared to a list in one assertion.
QStringList Items(const QComboBox& combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i);
    return items;
}

class SyncSettingsTest : public ::testing::Test {
protected:
    void TearDown() override { platform.VerifyAllUsed(); }

    int Run(const TScriptedPlatform::TScript& script)
    {
        platform.ExpectModal(QStringLiteral("frmSyncSettings"), script);
        // Returns the modal result: in these tests mrOk after a successful save and mrCancel after
        // any kind of close.
        return platform.ShowModal(form);
    }

    static QLineEdit& Edit(TForm& f, const char* name) { return Find<QLineEdit>(f, QString::fromLatin1(name)); }
    static QLabel& Label(TForm& f, const char* name) { return Find<QLabel>(f, QString::fromLatin1(name)); }
    static QComboBox& Calendars(TForm& f) { return Find<QComboBox>(f, QStringLiteral("cmbCalendar")); }
    static QPushButton& Button(TForm& f, const char* name) { return Find<QPushButton>(f, QString::fromLatin1(name)); }

    // Types the login as a user does.
    static void TypeLogin(TForm& f, const QString& server = QStringLiteral("dav.example.jp"),
                          const QString& user = QStringLiteral("hanako"),
                          const QString& password = QStringLiteral("pw"))
    {
        TypeInto(Edit(f, "edtServer"), server);
        TypeInto(Edit(f, "edtUser"), user);
        TypeInto(Edit(f, "edtPassword"), password);
    }
    // Clicks a button and waits until the window has its answer: it is no longer busy, or closed.
    static void ClickAndWait(TForm& f, const char* name)
    {
        Click(Button(f, name));
        // Save is disabled while a check or a save is pending, so the wait counts an enabled Save,
        // or a window that closed after saving, as the end of the round trip. The wait is capped
        // at five seconds.
        EXPECT_TRUE(QTest::qWaitFor([&f] { return !f.isVisible() || Button(f, "btnSave").isEnabled(); }, 5000));
    }

    // Closes a window whose input was changed: the user agrees to lose it.
    void CloseLosingInput(TForm& f)
    {
        // The confirmation is shown during the click, so it must be queued first. Answering true
        // lets the window close with mrCancel.
        platform.ExpectConfirm(QStringLiteral("入力した内容を破棄して閉じますか？"), true);
        Click(Button(f, "btnClose"));
    }

    TScriptedPlatform platform;
    TScriptedSetupActions actions;
    TfrmSyncSettings form{platform, actions};
};

TEST_F(SyncSettingsTest, KeyboardUserReachesEveryControlInOrder)
{
    Run([](TForm& f) {
        // The tab chain starting at the server field must reach every control, in this order,
        // ending on Close.
        EXPECT_EQ(TabChain(Edit(f, "edtServer")),
                  QStringList({"edtServer", "edtUser", "edtPassword", "btnCheck", "cmbCalendar", "edtCategory",
                               "btnSave", "btnClose"}));
        EXPECT_EQ(UnnamedControls(f), QStringList());
        EXPECT_EQ(SharedAccessKeys(f), QStringList());
        EXPECT_EQ(Edit(f, "edtPassword").echoMode(), QLineEdit::Password);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("同期の設定"));
        // The labels' access keys lead to their fields.
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        const std::pair<Qt::Key, QString> keys[] = {{Qt::Key_P, "edtPassword"},
                                                    {Qt::Key_L, "cmbCalendar"},
                                                    {Qt::Key_G, "edtCategory"},
                                                    {Qt::Key_A, "edtServer"}};
        // Each Alt key must move focus to its own field. The last key, for the server field, moves
        // focus away from the category field set just before, so a key that did nothing would fail
        // here.
        for (const auto& [key, name] : keys) {
            QTest::keyClick(f.focusWidget(), key, Qt::AltModifier);
            EXPECT_EQ(f.focusWidget()->objectName(), name);
        }
        // Nothing was typed, so Close needs no confirmation here.
        Click(Button(f, "btnClose"));
    });
}

TEST_F(SyncSettingsTest, NewAccountStartsEmptyWithTheCategoryForOtherDevices)
{
    // Closing with nothing typed asks nothing, so the close button alone yields mrCancel.
    EXPECT_EQ(Run([](TForm& f) {
                  EXPECT_EQ(Edit(f, "edtServer").text(), QString());
                  EXPECT_EQ(Edit(f, "edtCategory").text(), QStringLiteral("同期"));
                  EXPECT_EQ(Items(Calendars(f)), QStringList({CreateItem}));
                  EXPECT_EQ(f.focusWidget(), &Edit(f, "edtServer"));
                  Click(Button(f, "btnClose"));
              }),
              mrCancel);
    // Without an account there is nothing to read from the keyring.
    EXPECT_EQ(actions.Calls, std::vector<QString>());
}

TEST_F(SyncSettingsTest, StoredAccountIsShownWithTheKeyringsAnswer)
{
    // The stored account the window should load. Its calendar must show as the selected first
    // item, ahead of the create item.
    actions.Stored = {QUrl(QStringLiteral("https://dav.example.jp/")),
                      QStringLiteral("hanako"),
                      Anniversaries.Url,
                      Anniversaries.DisplayName,
                      QStringLiteral("家族の予定"),
                      {}};
    struct TCase {
        TKeyringResult Answer;
        QString Password;
        QString Text;
    };
    const TCase cases[] = {
        {KeyringAnswer(EKeyringStatus::Done, QStringLiteral("s3cret")), QStringLiteral("s3cret"),
         QStringLiteral("パスワードはキーリングに保存されています。")},
        {KeyringAnswer(EKeyringStatus::NotFound), QString(),
         QStringLiteral("キーリングにはまだパスワードがありません。")},
        {KeyringAnswer(EKeyringStatus::NoKeyring), QString(),
         QStringLiteral("キーリングが使えません。パスワードはセッションごとに一度だけ尋ねます。")},
        {KeyringAnswer(EKeyringStatus::Failed), QString(), QStringLiteral("キーリングへのアクセスが拒否されました。")},
        // Without a keyring, the password typed earlier in this session.
        {{EKeyringStatus::NoKeyring, QStringLiteral("typed-before"), NoKeyringText()},
         QStringLiteral("typed-before"),
         QStringLiteral("キーリングが使えません。パスワードはセッションごとに一度だけ尋ねます。")},
    };
    for (const TCase& c : cases) {
        // Each showing of a stored account reads the keyring once, so one answer is queued per
        // case.
        actions.Reads.push_back(c.Answer);
        Run([&c](TForm& f) {
            EXPECT_EQ(Edit(f, "edtServer").text(), QStringLiteral("https://dav.example.jp/"));
            EXPECT_EQ(Edit(f, "edtUser").text(), QStringLiteral("hanako"));
            EXPECT_EQ(Edit(f, "edtCategory").text(), QStringLiteral("家族の予定"));
            EXPECT_EQ(Items(Calendars(f)), QStringList({QStringLiteral("記念日"), CreateItem}));
            EXPECT_EQ(Calendars(f).currentIndex(), 0);
            // The keyring answer arrives on a later turn of the event loop, so the label is polled
            // until it fills, for at most five seconds.
            ASSERT_TRUE(QTest::qWaitFor([&f] { return !Label(f, "lblKeyring").text().isEmpty(); }, 5000));
            EXPECT_EQ(Label(f, "lblKeyring").text(), c.Text);
            // Any keyring answer that carries a password fills the field with it. This includes
            // NoKeyring with a password typed earlier in the session.
            EXPECT_EQ(Edit(f, "edtPassword").text(), c.Password);
            Click(Button(f, "btnClose"));
        });
    }
}

TEST_F(SyncSettingsTest, CheckSaysWhatWorkedOrWhatFailed)
{
    // Builds a failed check result; Detail is filled only for the Other case, where it appears in
    // parentheses in the message.
    auto failed = [](ESyncCheckFailure failure, QString detail = {}) {
        TSyncCheckResult result;
        result.Failure = failure;
        result.Detail = std::move(detail);
        return result;
    };
    struct TCase {
        TSyncCheckResult Result;
        QString Text;
        QStringList Calendars;
    };
    // Two found calendars give the count of 2 and precede the create item. Every failure, and the
    // empty home, leaves the create item alone.
    const TCase cases[] = {
        {FoundCalendars({Anniversaries, Family}),
         QStringLiteral("接続できました。カレンダーが 2 件見つかりました。"),
         {QStringLiteral("記念日"), QStringLiteral("家族"), CreateItem}},
        {FoundCalendars({}),
         QStringLiteral("接続できました。カレンダーはまだありません。「Marlune」を作れます。"),
         {CreateItem}},
        {failed(ESyncCheckFailure::HostNotFound),
         QStringLiteral("サーバーが見つかりません。アドレスを確かめてください。"),
         {CreateItem}},
        {failed(ESyncCheckFailure::ConnectionFailed),
         QStringLiteral("サーバーに接続できませんでした。アドレスとネットワークを確かめてください。"),
         {CreateItem}},
        {failed(ESyncCheckFailure::CertificateNotTrusted),
         QStringLiteral("サーバーの証明書が信頼されていないため、接続しませんでした。"),
         {CreateItem}},
        {failed(ESyncCheckFailure::WrongPassword),
         QStringLiteral("サーバーには接続できましたが、ユーザー名かパスワードが違います。"),
         {CreateItem}},
        {failed(ESyncCheckFailure::NotCalDav),
         QStringLiteral("サーバーには接続できましたが、このアドレスに CalDAV のカレンダーはありません。"),
         {CreateItem}},
        {failed(ESyncCheckFailure::Other, QStringLiteral("サーバーの応答が読めません")),
         QStringLiteral("接続できませんでした（サーバーの応答が読めません）。"),
         {CreateItem}},
    };
    for (const TCase& c : cases) {
        // One check answer per showing, since each case clicks Check once.
        actions.Checks.push_back(c.Result);
        Run([&, this](TForm& f) {
            TypeLogin(f);
            ClickAndWait(f, "btnCheck");
            EXPECT_EQ(Label(f, "lblCheckResult").text(), c.Text);
            EXPECT_EQ(Items(Calendars(f)), c.Calendars);
            // The typed login counts as changed input, so closing needs the confirmation.
            CloseLosingInput(f);
        });
        // The address typed without a scheme is asked over https.
        ASSERT_FALSE(actions.CheckedLogins.empty());
        // CheckedLogins keeps growing across cases, so back() is the login from this case's check.
        const TSyncLogin& login = actions.CheckedLogins.back();
        // A server typed without a scheme must be checked with https prepended.
        EXPECT_EQ(login.Server, QUrl(QStringLiteral("https://dav.example.jp")));
        EXPECT_EQ(login.User, QStringLiteral("hanako"));
        EXPECT_EQ(login.Password, QStringLiteral("pw"));
        // No certificate may be trusted unless the user agreed, and none of these cases asks.
        EXPECT_TRUE(login.TrustedCertificate.isEmpty());
    }
}

TEST_F(SyncSettingsTest, UntrustedCertificateIsTrustedOnlyWhenTheUserSaysSo)
{
    TSyncCheckResult untrusted;
    untrusted.Failure = ESyncCheckFailure::CertificateNotTrusted;
    untrusted.Detail = QStringLiteral("発行先: dav.example.jp\nSHA-256: AB:CD");
    // These certificate bytes must come back in the second check's login and in the stored
    // account.
    untrusted.Certificate = QByteArray::fromHex("abcd");
    // The question must embed Detail between the opening sentence and the closing question, each
    // part separated by a blank line.
    const QString question = QStringLiteral("サーバーの証明書は信頼されていません。\n\n発行先: "
                                            "dav.example.jp\nSHA-256: AB:CD\n\nこの証明書を信頼して接続しますか？");

    // No: nothing is trusted and nothing asked again.
    actions.Checks = {untrusted};
    Run([&](TForm& f) {
        TypeLogin(f);
        // The question appears when the untrusted answer arrives, so it is queued before Check is
        // clicked.
        platform.ExpectConfirm(question, false);
        ClickAndWait(f, "btnCheck");
        EXPECT_EQ(Label(f, "lblCheckResult").text(),
                  QStringLiteral("サーバーの証明書が信頼されていないため、接続しませんでした。"));
        CloseLosingInput(f);
    });
    // Refusing must not trigger a second check, so exactly one login was sent.
    EXPECT_EQ(actions.CheckedLogins.size(), 1u);

    // Yes: the check runs again trusting that certificate, and the account keeps it.
    actions.CheckedLogins.clear();
    // The first answer is untrusted; the second, for the re-check that carries the certificate,
    // finds one calendar so Save can proceed.
    actions.Checks = {untrusted, FoundCalendars({Anniversaries})};
    actions.Saves = {KeyringAnswer(EKeyringStatus::Done)};
    EXPECT_EQ(Run([&](TForm& f) {
                  TypeLogin(f);
                  platform.ExpectConfirm(question, true);
                  Click(Button(f, "btnCheck"));
                  // Save is enabled again after the first answer, so ClickAndWait could stop too
                  // early. This waits for the second check to have happened as well.
                  ASSERT_TRUE(QTest::qWaitFor(
                      [&] { return actions.CheckedLogins.size() == 2 && Button(f, "btnSave").isEnabled(); }, 5000));
                  ClickAndWait(f, "btnSave");
                  // A successful save closes the window, giving mrOk.
                  EXPECT_FALSE(f.isVisible());
              }),
              mrOk);
    ASSERT_EQ(actions.CheckedLogins.size(), 2u);
    EXPECT_TRUE(actions.CheckedLogins[0].TrustedCertificate.isEmpty());
    EXPECT_EQ(actions.CheckedLogins[1].TrustedCertificate, QByteArray::fromHex("abcd"));
    ASSERT_EQ(actions.StoredSetups.size(), 1u);
    EXPECT_EQ(actions.StoredSetups[0].TrustedCertificate, QByteArray::fromHex("abcd"));
}

TEST_F(SyncSettingsTest, SaveStoresThePasswordFirstThenTheAccount)
{
    // Save must be answered successfully; with no Saves queued, Next would fail the test.
    actions.Checks = {FoundCalendars({Anniversaries, Family})};
    actions.Saves = {KeyringAnswer(EKeyringStatus::Done)};
    EXPECT_EQ(Run([](TForm& f) {
                  // A server typed with a scheme and path is kept exactly as typed, as the stored
                  // Server below shows.
                  TypeLogin(f, QStringLiteral("https://dav.example.jp/dav/"));
                  ClickAndWait(f, "btnCheck");
                  // Items are Anniversaries, Family, then the create item, so index 1 chooses
                  // Family.
                  Choose(Calendars(f), 1);
                  TypeInto(Edit(f, "edtCategory"), QStringLiteral("友人"));
                  ClickAndWait(f, "btnSave");
                  EXPECT_EQ(Label(f, "lblKeyring").text(), QStringLiteral("パスワードをキーリングに保存しました。"));
              }),
              mrOk);
    // The keyring save comes before the account store, and loading a new account reads nothing.
    EXPECT_EQ(actions.Calls, std::vector<QString>({"check", "save", "store"}));
    EXPECT_EQ(actions.SavedPasswords, std::vector<QString>({"pw"}));
    ASSERT_EQ(actions.StoredSetups.size(), 1u);
    const TSyncSetup& stored = actions.StoredSetups[0];
    EXPECT_EQ(stored.Server, QUrl(QStringLiteral("https://dav.example.jp/dav/")));
    EXPECT_EQ(stored.User, QStringLiteral("hanako"));
    EXPECT_EQ(stored.CalendarUrl, Family.Url);
    EXPECT_EQ(stored.CalendarName, QStringLiteral("家族"));
    EXPECT_EQ(stored.Category, QStringLiteral("友人"));
}

TEST_F(SyncSettingsTest, WithoutKeyringTheAccountIsStoredAndTheUserToldOnce)
{
    actions.Checks = {FoundCalendars({Anniversaries})};
    actions.Saves = {KeyringAnswer(EKeyringStatus::NoKeyring)};
    EXPECT_EQ(Run([&](TForm& f) {
                  TypeLogin(f);
                  ClickAndWait(f, "btnCheck");
                  // The no-keyring notice is shown during the save, so it is queued before the
                  // click. The account is still stored afterwards.
                  platform.ExpectMessage(
                      QStringLiteral("キーリングが使えません。パスワードはセッションごとに一度だけ尋ねます。"));
                  ClickAndWait(f, "btnSave");
              }),
              mrOk);
    EXPECT_EQ(actions.Calls, std::vector<QString>({"check", "save", "store"}));
}

TEST_F(SyncSettingsTest, RefusedKeyringOrFailedStoreLeavesTheWindowOpen)
{
    // The keyring refuses: the account is not stored.
    actions.Checks = {FoundCalendars({Anniversaries})};
    // A refused keyring save must stop the store and keep the window open.
    actions.Saves = {KeyringAnswer(EKeyringStatus::Failed)};
    EXPECT_EQ(Run([&](TForm& f) {
                  TypeLogin(f);
                  ClickAndWait(f, "btnCheck");
                  platform.ExpectMessage(QStringLiteral("キーリングへのアクセスが拒否されました。"));
                  ClickAndWait(f, "btnSave");
                  EXPECT_TRUE(f.isVisible());
                  // Save is enabled again so the user can retry without reopening the window.
                  EXPECT_TRUE(Button(f, "btnSave").isEnabled());
                  CloseLosingInput(f);
              }),
              mrCancel);
    // There is no "store" after the refused save.
    EXPECT_EQ(actions.Calls, std::vector<QString>({"check", "save"}));

    // The data file refuses the account: the failure is shown and the window can try again.
    actions.Calls.clear();
    // The keyring accepts this time, so the only failure is StoreSetup's throw.
    actions.FailStoring = true;
    actions.Checks = {FoundCalendars({Anniversaries})};
    actions.Saves = {KeyringAnswer(EKeyringStatus::Done)};
    EXPECT_EQ(Run([&](TForm& f) {
                  TypeLogin(f);
                  ClickAndWait(f, "btnCheck");
                  // The exception's text must reach the user as an error message.
                  platform.ExpectError(QStringLiteral("データベースに書き込めませんでした。"));
                  ClickAndWait(f, "btnSave");
                  EXPECT_TRUE(f.isVisible());
                  EXPECT_TRUE(Button(f, "btnSave").isEnabled());
                  CloseLosingInput(f);
              }),
              mrCancel);
    // The throw happens before StoredSetups is appended, and the first part never reached the
    // store, so nothing was recorded.
    EXPECT_TRUE(actions.StoredSetups.empty());
}

TEST_F(SyncSettingsTest, NewCalendarIsMadeBeforeAnythingIsStored)
{
    const QUrl made(QStringLiteral("https://dav.example.jp/home/marlune/"));
    actions.Checks = {FoundCalendars({})};
    // A default-constructed result paired with the new address; the window must treat it as a
    // successful make.
    actions.Makes = {{TSyncCheckResult{}, made}};
    actions.Saves = {KeyringAnswer(EKeyringStatus::Done)};
    EXPECT_EQ(Run([](TForm& f) {
                  TypeLogin(f);
                  ClickAndWait(f, "btnCheck");
                  // With no calendars found, the create item is the one selected.
                  EXPECT_EQ(Calendars(f).currentText(), CreateItem);
                  ClickAndWait(f, "btnSave");
              }),
              mrOk);
    // The calendar is made before the keyring save and the store, so a failed make leaves both
    // untouched.
    EXPECT_EQ(actions.Calls, std::vector<QString>({"check", "make", "save", "store"}));
    // MakeCalendar must receive the home set from the check, and the fixed name Marlune.
    EXPECT_EQ(actions.MadeIn, Home);
    EXPECT_EQ(actions.MadeName, QStringLiteral("Marlune"));
    ASSERT_EQ(actions.StoredSetups.size(), 1u);
    EXPECT_EQ(actions.StoredSetups[0].CalendarUrl, made);
    EXPECT_EQ(actions.StoredSetups[0].CalendarName, QStringLiteral("Marlune"));

    // The server refuses to make it: nothing goes to the keyring or the data file.
    actions.Calls.clear();
    // The first part stored an account, so this showing loads it and reads the keyring. One read
    // answer is queued for that.
    actions.Reads = {KeyringAnswer(EKeyringStatus::Done, QStringLiteral("pw"))};
    TSyncCheckResult full;
    full.Failure = ESyncCheckFailure::Other;
    full.Detail = QStringLiteral("サーバーの容量が足りません");
    actions.Checks = {FoundCalendars({})};
    actions.Makes = {{full, {}}};
    Run([&](TForm& f) {
        TypeLogin(f, QStringLiteral("dav.example.jp"), QStringLiteral("taro"));
        ClickAndWait(f, "btnCheck");
        platform.ExpectMessage(
            QStringLiteral("カレンダー「Marlune」を作れませんでした（サーバーの容量が足りません）。"));
        ClickAndWait(f, "btnSave");
        EXPECT_TRUE(f.isVisible());
        CloseLosingInput(f);
    });
    // The read comes from the showing; the refused make then stops everything before save and
    // store.
    EXPECT_EQ(actions.Calls, std::vector<QString>({"read", "check", "make"}));
    // Only the account stored in the first part remains.
    EXPECT_EQ(actions.StoredSetups.size(), 1u);
}

TEST_F(SyncSettingsTest, InputChecksStopTheCommandAndPointAtTheField)
{
    struct TCase {
        QString Server, User, Password, Category;
        const char* Button;
        QString Message;
        const char* Focus;
    };
    const QString badAddress =
        QStringLiteral("サーバーのアドレスは https://dav.example.jp/ のような形で入力してください。");
    // Each case fills the login, clicks one button and expects a message and focus on the named
    // field. The blank server is checked by both buttons, and the make-without-check case puts
    // focus on Check.
    const TCase cases[] = {
        {"", "hanako", "pw", "同期", "btnCheck", QStringLiteral("サーバーのアドレスを入力してください。"), "edtServer"},
        {"   ", "hanako", "pw", "同期", "btnSave", QStringLiteral("サーバーのアドレスを入力してください。"),
         "edtServer"},
        {"ftp://dav.example.jp/", "hanako", "pw", "同期", "btnCheck", badAddress, "edtServer"},
        {"https://", "hanako", "pw", "同期", "btnCheck", badAddress, "edtServer"},
        {"dav.example.jp", "", "pw", "同期", "btnCheck", QStringLiteral("ユーザー名を入力してください。"), "edtUser"},
        {"dav.example.jp", "hanako", "", "同期", "btnSave", QStringLiteral("パスワードを入力してください。"),
         "edtPassword"},
        // Making the new calendar needs the home found by a check.
        {"dav.example.jp", "hanako", "pw", "同期", "btnSave",
         QStringLiteral("新しいカレンダーを作るには、先に「接続を確認」でサーバーに接続してください。"), "btnCheck"},
    };
    for (const TCase& c : cases) {
        Run([&](TForm& f) {
            TypeLogin(f, c.Server, c.User, c.Password);
            TypeInto(Edit(f, "edtCategory"), c.Category);
            // The message appears during the click, so it is queued first.
            platform.ExpectMessage(c.Message);
            Click(Button(f, c.Button));
            EXPECT_EQ(f.focusWidget()->objectName(), QString::fromLatin1(c.Focus)) << c.Message.toStdString();
            CloseLosingInput(f);
        });
    }
    // Every input check stops before any action is called.
    EXPECT_EQ(actions.Calls, std::vector<QString>());

    // A blank category, with the stored calendar chosen.
    actions.Stored = {QUrl(QStringLiteral("https://dav.example.jp")),
                      QStringLiteral("hanako"),
                      Anniversaries.Url,
                      Anniversaries.DisplayName,
                      QStringLiteral("同期"),
                      {}};
    actions.Reads = {KeyringAnswer(EKeyringStatus::Done, QStringLiteral("pw"))};
    Run([&](TForm& f) {
        // Waits until the keyring's password is loaded, so that the blank category is the only
        // thing missing.
        ASSERT_TRUE(QTest::qWaitFor([&f] { return !Edit(f, "edtPassword").text().isEmpty(); }, 5000));
        TypeInto(Edit(f, "edtCategory"), QStringLiteral("  "));
        platform.ExpectMessage(QStringLiteral("他の端末から来た予定のカテゴリーを入力してください。"));
        Click(Button(f, "btnSave"));
        EXPECT_EQ(f.focusWidget(), &Edit(f, "edtCategory"));
        CloseLosingInput(f);
    });
    // Only the loading read happened; the category check stopped the save.
    EXPECT_EQ(actions.Calls, std::vector<QString>({"read"}));
}

TEST_F(SyncSettingsTest, EditingTheLoginForgetsTheCalendarsFound)
{
    actions.Checks = {FoundCalendars({Anniversaries, Family})};
    Run([this](TForm& f) {
        TypeLogin(f);
        ClickAndWait(f, "btnCheck");
        // Two found calendars plus the create item.
        ASSERT_EQ(Calendars(f).count(), 3);
        TypeInto(Edit(f, "edtUser"), QStringLiteral("taro"));
        EXPECT_EQ(Items(Calendars(f)), QStringList({CreateItem}));
        // Changing the user drops the found calendars and clears the check result, since they
        // belonged to the old login.
        EXPECT_EQ(Label(f, "lblCheckResult").text(), QString());
        CloseLosingInput(f);
    });
}

TEST_F(SyncSettingsTest, AnswerAfterTheWindowClosedIsIgnored)
{
    actions.Checks = {FoundCalendars({Anniversaries})};
    Run([this](TForm& f) {
        TypeLogin(f);
        // The check answer is pending on a zero-delay timer when the window closes.
        Click(Button(f, "btnCheck"));
        CloseLosingInput(f);
    });
    // The answer to the closed showing arrives while the window is shown again: it
    // changes nothing there.
    Run([](TForm& f) {
        // Lets that pending timer fire while the second showing is open.
        QTest::qWait(50);
        EXPECT_EQ(Label(f, "lblCheckResult").text(), QString());
        EXPECT_EQ(Items(Calendars(f)), QStringList({CreateItem}));
        EXPECT_TRUE(Button(f, "btnCheck").isEnabled());
        Click(Button(f, "btnClose"));
    });
    // The queue is empty, so the check was made and its answer delivered, yet the label, list and
    // button stayed untouched.
    EXPECT_TRUE(actions.Checks.empty());
}

TEST_F(SyncSettingsTest, ClosingAsksBeforeTypedInputIsLost)
{
    // The close button, Escape and the close box ask; No keeps the window and what was typed.
    const std::function<void(TForm&)> closers[] = {
        [](TForm& f) { Click(Button(f, "btnClose")); },
        [](TForm& f) { QTest::keyClick(&f, Qt::Key_Escape); },
        [](TForm& f) { f.close(); },
    };
    for (const auto& close : closers) {
        EXPECT_EQ(Run([&](TForm& f) {
                      TypeInto(Edit(f, "edtPassword"), QStringLiteral("typed"));
                      platform.ExpectConfirm(QStringLiteral("入力した内容を破棄して閉じますか？"), false);
                      // Each closer is tried twice on the same showing: first declined, then
                      // accepted.
                      close(f);
                      EXPECT_TRUE(f.isVisible());
                      // Declining keeps both the window and the typed password.
                      EXPECT_EQ(Edit(f, "edtPassword").text(), QStringLiteral("typed"));
                      platform.ExpectConfirm(QStringLiteral("入力した内容を破棄して閉じますか？"), true);
                      close(f);
                      EXPECT_FALSE(f.isVisible());
                  }),
                  mrCancel);
    }
    // A new account loads nothing and nothing was saved, so no action was called.
    EXPECT_TRUE(actions.Calls.empty());
}

} // namespace
