/*
 * Runs the sync settings window. FormShow fills the fields from the stored setup and asks for the
 * kept password. The check button validates the typed login and asks the actions to find
 * calendars. Saving either stores the chosen calendar directly or first makes a new one in the
 * home set that the last successful check found. Every asynchronous answer passes through
 * ForThisShowing, which drops it once the showing that asked has ended, so FShowing is the state
 * that FormShow, FormClose and the callbacks share. Storing keeps a fixed order: the keyring
 * first, then the account, then Close(mrOk); a keyring refusal stops before anything is stored.
 */
#include "syncui/FSyncSettings.h"
#include "ui_FSyncSettings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

// One name serves the combo entry, the MakeCalendar call, the stored calendar name and the
// messages, so they always agree.
const QString TfrmSyncSettings::NewCalendarName = QStringLiteral("Marlune");

namespace {

// Used only when the stored setup has no category of its own.
const QString DefaultCategory = QStringLiteral("同期");

// The address as typed; an address without a scheme is taken as https.
QUrl ServerUrl(const QString& typed)
{
    const QString text = typed.trimmed();
    // An empty or blank field gives an empty QUrl, which UsableServer rejects; ValidLogin checks
    // for this case first so that it can give its own message.
    if (text.isEmpty()) return {};
    const bool hasScheme = text.contains(QStringLiteral("://"));
    return QUrl(hasScheme ? text : QStringLiteral("https://") + text, QUrl::StrictMode);
}

bool UsableServer(const QUrl& url)
{
    return url.isValid() && !url.host().isEmpty() &&
        (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

QString CalendarCaption(const TSyncCalendar& calendar)
{
    // A server that gives no display name still yields a readable entry, namely the calendar's
    // URL.
    return calendar.DisplayName.isEmpty() ? calendar.Url.toString() : calendar.DisplayName;
}

} // namespace

QString CheckResultText(const TSyncCheckResult& result)
{
    switch (result.Failure) {
    case ESyncCheckFailure::None:
        // A working connection with zero calendars is still a success; the text points to the new
        // calendar that the combo then offers.
        if (result.Calendars.empty())
            return QStringLiteral("接続できました。カレンダーはまだありません。「%1」を作れます。")
                .arg(TfrmSyncSettings::NewCalendarName);
        return QStringLiteral("接続できました。カレンダーが %1 件見つかりました。").arg(result.Calendars.size());
    case ESyncCheckFailure::HostNotFound:
        return QStringLiteral("サーバーが見つかりません。アドレスを確かめてください。");
    case ESyncCheckFailure::ConnectionFailed:
        return QStringLiteral("サーバーに接続できませんでした。アドレスとネットワークを確かめてください。");
    case ESyncCheckFailure::CertificateNotTrusted:
        return QStringLiteral("サーバーの証明書が信頼されていないため、接続しませんでした。");
    case ESyncCheckFailure::WrongPassword:
        return QStringLiteral("サーバーには接続できましたが、ユーザー名かパスワードが違います。");
    case ESyncCheckFailure::NotCalDav:
        return QStringLiteral("サーバーには接続できましたが、このアドレスに CalDAV のカレンダーはありません。");
    // Other leaves the switch so that the fallback below shows the failure's own Detail; a value
    // outside the listed cases lands there too.
    case ESyncCheckFailure::Other: break;
    }
    return QStringLiteral("接続できませんでした（%1）。").arg(result.Detail);
}

QString MakeFailureText(const TSyncCheckResult& result)
{
    // Only Other carries a ready-made Detail; every other failure reuses the check's wording, so
    // the window never words the same failure in two ways.
    if (result.Failure == ESyncCheckFailure::Other)
        return QStringLiteral("カレンダー「%1」を作れませんでした（%2）。")
            .arg(TfrmSyncSettings::NewCalendarName, result.Detail);
    return QStringLiteral("カレンダー「%1」を作れませんでした。%2")
        .arg(TfrmSyncSettings::NewCalendarName, CheckResultText(result));
}

TfrmSyncSettings::TfrmSyncSettings(TPlatform& platform, TSyncSetupActions& actions, QWidget* parent)
    : TForm(platform, parent), ui(std::make_unique<Ui::TfrmSyncSettings>()), FActions(actions)
{
    // The widgets exist only after setupUi, so the connections must come after it.
    ui->setupUi(this);

    connect(ui->btnCheck, &QPushButton::clicked, this, [this] { Guard([this] { btnCheckClick(); }); });
    connect(ui->btnSave, &QPushButton::clicked, this, [this] { Guard([this] { btnSaveClick(); }); });
    connect(ui->btnClose, &QPushButton::clicked, this, [this] {
        if (ConfirmDiscard()) Close(mrCancel);
    });
    // textEdited fires on the user's typing only, not on setText, so filling the fields in
    // FormShow does not discard a result. Only the address and the user invalidate found
    // calendars; password edits do not.
    connect(ui->edtServer, &QLineEdit::textEdited, this, [this] { LoginEdited(); });
    connect(ui->edtUser, &QLineEdit::textEdited, this, [this] { LoginEdited(); });
}

TfrmSyncSettings::~TfrmSyncSettings() = default;

std::function<void(std::function<void()>)> TfrmSyncSettings::ForThisShowing()
{
    // The showing number is taken now. For example, a check is asked while FShowing is 3; the
    // window closes (4) and opens again (5); when the answer comes, 3 != 5 and it is dropped.
    const int showing = FShowing;
    return [this, showing](std::function<void()> answer) {
        if (showing != FShowing || !isVisible()) return;
        Guard(answer);
    };
}

void TfrmSyncSettings::FormShow()
{
    // Incremented before anything else, so any answer still pending from an earlier showing no
    // longer matches.
    ++FShowing;
    FStored = FActions.StoredSetup();
    FHomeSet.clear();
    // Starts from the stored trust; a certificate confirmed during this showing replaces it and is
    // stored with the setup.
    FTrustedCertificate = FStored.TrustedCertificate;
    ui->edtServer->setText(FStored.Server.toString());
    ui->edtUser->setText(FStored.User);
    // The stored setup holds no password; the field is filled only by the keyring answer below, or
    // by the user.
    ui->edtPassword->clear();
    ui->edtCategory->setText(FStored.Category.isEmpty() ? DefaultCategory : FStored.Category);
    ui->lblCheckResult->clear();
    ui->lblKeyring->clear();
    // With the fields just set to the stored account, this offers the stored calendar (if any)
    // plus the new-calendar entry.
    ShowCalendars({});
    SetBusy(false);
    ui->edtServer->setFocus();
    // Taken after every field is filled, so an untouched window counts as unchanged and closes
    // without a question.
    FOpenedState = InputState();

    // The keyring is keyed by user and server, so there is nothing to look up until both are
    // stored.
    if (FStored.User.isEmpty() || FStored.Server.isEmpty()) return;
    auto later = ForThisShowing();
    FActions.ReadPassword(FStored.User, FStored.Server, [this, later](const TKeyringResult& result) {
        later([this, result] {
            // What the user typed meanwhile stays. Without a keyring, the password comes
            // from this session's memory when it was typed before.
            if (!result.Password.isEmpty() && ui->edtPassword->text().isEmpty()) {
                ui->edtPassword->setText(result.Password);
                // Index 2 is the password in InputState's order (address, user, password,
                // category); updating it keeps a filled-in password from counting as the user's
                // change.
                FOpenedState[2] = result.Password;
            }
            // false picks the wording for a password already kept, not one just saved.
            ShowKeyringAnswer(result, false);
        });
    });
}

void TfrmSyncSettings::FormClose()
{
    // Answers still on their way belong to a closed showing.
    ++FShowing;
    // The typed password does not stay in the widget between showings.
    ui->edtPassword->clear();
}

QStringList TfrmSyncSettings::InputState() const
{
    return {ui->edtServer->text(), ui->edtUser->text(), ui->edtPassword->text(), ui->edtCategory->text()};
}

QString TfrmSyncSettings::DiscardQuestion() const
{
    // All four fields are compared in order; an empty question means nothing changed and nothing
    // needs asking.
    if (InputState() == FOpenedState) return {};
    return QStringLiteral("入力した内容を破棄して閉じますか？");
}

void TfrmSyncSettings::ShowCalendars(const std::vector<TSyncCalendar>& calendars)
{
    ui->cmbCalendar->clear();
    // Each entry carries its calendar URL as data; btnSaveClick reads that data back to decide
    // what to store.
    for (const TSyncCalendar& calendar : calendars) ui->cmbCalendar->addItem(CalendarCaption(calendar), calendar.Url);
    // Before a check, the calendar stored for this server and user is still on offer.
    const bool sameAccount = ServerUrl(ui->edtServer->text()) == FStored.Server && ui->edtUser->text() == FStored.User;
    if (calendars.empty() && sameAccount && !FStored.CalendarUrl.isEmpty())
        ui->cmbCalendar->addItem(CalendarCaption({FStored.CalendarUrl, FStored.CalendarName}), FStored.CalendarUrl);
    // The new-calendar entry always comes last, and its empty QUrl is how btnSaveClick recognises
    // it.
    ui->cmbCalendar->addItem(QStringLiteral("新しいカレンダー「%1」を作る").arg(NewCalendarName), QUrl());
    const int stored = ui->cmbCalendar->findData(FStored.CalendarUrl);
    // Falls back to index 0 when nothing is stored or the stored URL is not listed; with no
    // calendars at all, index 0 is the new-calendar entry.
    ui->cmbCalendar->setCurrentIndex(stored >= 0 && !FStored.CalendarUrl.isEmpty() ? stored : 0);
}

void TfrmSyncSettings::LoginEdited()
{
    // The calendars found belong to the address and user they were found with.
    if (FHomeSet.isEmpty() && ui->lblCheckResult->text().isEmpty()) return;
    FHomeSet.clear();
    ui->lblCheckResult->clear();
    // Rebuilds the list against the edited address and user, so the stored calendar reappears only
    // while they still match the stored account.
    ShowCalendars({});
}

std::optional<TSyncLogin> TfrmSyncSettings::ValidLogin(bool withPassword)
{
    const QUrl server = ServerUrl(ui->edtServer->text());
    // Checks run in order (address present, address usable, user, then the password if asked); the
    // first failure shows its message, focuses its field and yields nothing.
    if (ui->edtServer->text().trimmed().isEmpty()) {
        Platform().ShowMessage(QStringLiteral("サーバーのアドレスを入力してください。"));
        ui->edtServer->setFocus();
        return std::nullopt;
    }
    if (!UsableServer(server)) {
        Platform().ShowMessage(
            QStringLiteral("サーバーのアドレスは https://dav.example.jp/ のような形で入力してください。"));
        ui->edtServer->setFocus();
        return std::nullopt;
    }
    if (ui->edtUser->text().isEmpty()) {
        Platform().ShowMessage(QStringLiteral("ユーザー名を入力してください。"));
        ui->edtUser->setFocus();
        return std::nullopt;
    }
    if (withPassword && ui->edtPassword->text().isEmpty()) {
        Platform().ShowMessage(QStringLiteral("パスワードを入力してください。"));
        ui->edtPassword->setFocus();
        return std::nullopt;
    }
    // Carries FTrustedCertificate, so a certificate confirmed earlier in this showing is used on
    // every later call.
    return TSyncLogin{server, ui->edtUser->text(), ui->edtPassword->text(), FTrustedCertificate};
}

void TfrmSyncSettings::btnCheckClick() { CheckConnection(); }

void TfrmSyncSettings::CheckConnection()
{
    const std::optional<TSyncLogin> login = ValidLogin(true);
    if (!login) return;
    // Check and save stay disabled until the answer comes; the close button stays active, and
    // FormClose makes a late answer harmless.
    SetBusy(true);
    ui->lblCheckResult->setText(QStringLiteral("接続を確認しています…"));
    auto later = ForThisShowing();
    FActions.CheckConnection(*login, [this, later](const TSyncCheckResult& result) {
        later([this, result] {
            SetBusy(false);
            ui->lblCheckResult->setText(CheckResultText(result));
            if (result.Ok()) {
                // The home set is kept only from a successful check; saving a new calendar depends
                // on it.
                FHomeSet = result.HomeSet;
                ShowCalendars(result.Calendars);
                ui->cmbCalendar->setFocus();
                return;
            }
            // A failed check also withdraws any earlier home set and found calendars.
            FHomeSet.clear();
            ShowCalendars({});
            // A certificate is trusted only when the user says so, having seen it.
            if (result.Failure == ESyncCheckFailure::CertificateNotTrusted && !result.Certificate.isEmpty() &&
                Platform().Confirm(QStringLiteral("サーバーの証明書は信頼されていません。\n\n%1\n\n"
                                                  "この証明書を信頼して接続しますか？")
                                       .arg(result.Detail))) {
                FTrustedCertificate = result.Certificate;
                // Retries with the certificate now in the login; if the user declines, the failure
                // text stays and nothing is trusted.
                CheckConnection();
            }
        });
    });
}

void TfrmSyncSettings::btnSaveClick()
{
    const std::optional<TSyncLogin> login = ValidLogin(true);
    if (!login) return;
    // The new-calendar entry is the only one whose data is an empty URL.
    const bool makeNew = ui->cmbCalendar->currentData().toUrl().isEmpty();
    // A new calendar needs the home set from a successful check in this showing, because FormShow
    // and LoginEdited clear it.
    if (makeNew && FHomeSet.isEmpty()) {
        Platform().ShowMessage(
            QStringLiteral("新しいカレンダーを作るには、先に「接続を確認」でサーバーに接続してください。"));
        ui->btnCheck->setFocus();
        return;
    }
    if (ui->edtCategory->text().trimmed().isEmpty()) {
        Platform().ShowMessage(QStringLiteral("他の端末から来た予定のカテゴリーを入力してください。"));
        ui->edtCategory->setFocus();
        return;
    }
    // Busy stays on through the whole chain; only a failure or the closing of the window ends it.
    SetBusy(true);
    if (makeNew)
        MakeCalendarAndStore(*login);
    else
        StorePassword(*login, ui->cmbCalendar->currentData().toUrl(), ui->cmbCalendar->currentText());
}

void TfrmSyncSettings::MakeCalendarAndStore(const TSyncLogin& login)
{
    auto later = ForThisShowing();
    // On success the new calendar's URL and NewCalendarName go on to StorePassword; on failure the
    // text appears in both the label and a message, and the buttons come back.
    FActions.MakeCalendar(login, FHomeSet, NewCalendarName,
                          [this, later, login](const TSyncCheckResult& result, const QUrl& calendar) {
                              later([this, login, result, calendar] {
                                  if (!result.Ok()) {
                                      SetBusy(false);
                                      const QString text = MakeFailureText(result);
                                      ui->lblCheckResult->setText(text);
                                      Platform().ShowMessage(text);
                                      return;
                                  }
                                  StorePassword(login, calendar, NewCalendarName);
                              });
                          });
}

void TfrmSyncSettings::StorePassword(const TSyncLogin& login, const QUrl& calendar, const QString& calendarName)
{
    auto later = ForThisShowing();
    // The password is saved before the account, so a keyring refusal leaves the stored account as
    // it was.
    FActions.SavePassword(login.User, login.Server, login.Password,
                          [this, later, login, calendar, calendarName](const TKeyringResult& result) {
                              later([this, login, calendar, calendarName, result] {
                                  ShowKeyringAnswer(result, true);
                                  // Done and NoKeyring both go on, because with NoKeyring the
                                  // actions keep the password in the session's memory; NotFound
                                  // and Failed stop here.
                                  if (result.Status != EKeyringStatus::Done &&
                                      result.Status != EKeyringStatus::NoKeyring) {
                                      // The keyring refused: nothing is stored, the window stays open.
                                      SetBusy(false);
                                      Platform().ShowMessage(result.Message);
                                      return;
                                  }
                                  // The setup holds no password; the category is stored trimmed,
                                  // matching the check in btnSaveClick.
                                  TSyncSetup setup{login.Server,
                                                   login.User,
                                                   calendar,
                                                   calendarName,
                                                   ui->edtCategory->text().trimmed(),
                                                   login.TrustedCertificate};
                                  try {
                                      FActions.StoreSetup(setup);
                                  } catch (...) {
                                      // The buttons come back before the failure is rethrown, and
                                      // FStored and the window stay as they were.
                                      SetBusy(false);
                                      throw;
                                  }
                                  FStored = setup;
                                  // With NoKeyring the store's message is shown before closing, so
                                  // the user learns where the password went.
                                  if (result.Status == EKeyringStatus::NoKeyring)
                                      Platform().ShowMessage(result.Message);
                                  Close(mrOk);
                              });
                          });
}

void TfrmSyncSettings::ShowKeyringAnswer(const TKeyringResult& result, bool afterSaving)
{
    switch (result.Status) {
    case EKeyringStatus::Done:
        ui->lblKeyring->setText(afterSaving ? QStringLiteral("パスワードをキーリングに保存しました。")
                                            : QStringLiteral("パスワードはキーリングに保存されています。"));
        break;
    case EKeyringStatus::NotFound:
        ui->lblKeyring->setText(QStringLiteral("キーリングにはまだパスワードがありません。"));
        break;
    case EKeyringStatus::NoKeyring:
    // For these two statuses the store's own message is the only explanation there is.
    case EKeyringStatus::Failed: ui->lblKeyring->setText(result.Message); break;
    }
}

void TfrmSyncSettings::SetBusy(bool busy)
{
    // Only check and save are switched; the calendar combo and the fields stay editable while a
    // request runs.
    ui->btnCheck->setEnabled(!busy);
    ui->btnSave->setEnabled(!busy);
}
