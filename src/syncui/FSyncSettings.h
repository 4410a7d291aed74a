#pragma once
// The sync settings: the server's address, the user name and the password, a check of the
// connection that says in Japanese what worked or what failed and finds the calendars,
// the calendar to use (or a new one named Marlune), the category of the events made by
// other programs, and where the password is kept. Storing puts the password into the
// keyring first and the account into the data file after it.
#include "platform/UForm.h"
#include "syncui/USyncSetupActions.h"

#include <QStringList>
#include <memory>
#include <optional>

namespace Ui {
class TfrmSyncSettings;
}

// The text of a check's outcome, as the window shows it.
QString CheckResultText(const TSyncCheckResult& result);
// The text of a failed making of the new calendar.
QString MakeFailureText(const TSyncCheckResult& result);

class TfrmSyncSettings : public TForm {
    Q_OBJECT
public:
    TfrmSyncSettings(TPlatform& platform, TSyncSetupActions& actions, QWidget* parent = nullptr);
    ~TfrmSyncSettings() override;
    TfrmSyncSettings(const TfrmSyncSettings&) = delete;
    TfrmSyncSettings& operator=(const TfrmSyncSettings&) = delete;

    // The name of the calendar the window offers to make.
    static const QString NewCalendarName;

protected:
    void FormShow() override;
    void FormClose() override;
    QString DiscardQuestion() const override;

private:
    void btnCheckClick();
    void btnSaveClick();
    void LoginEdited();

    // The login as typed, after checking that the address and the user name are there;
    // nothing when a check failed (its message was shown and the focus moved).
    std::optional<TSyncLogin> ValidLogin(bool withPassword);
    void CheckConnection();
    void ShowCalendars(const std::vector<TSyncCalendar>& calendars);
    void MakeCalendarAndStore(const TSyncLogin& login);
    void StorePassword(const TSyncLogin& login, const QUrl& calendar, const QString& calendarName);
    void ShowKeyringAnswer(const TKeyringResult& result, bool afterSaving);
    void SetBusy(bool busy);
    // What the user typed: address, user name, password, category.
    QStringList InputState() const;
    // Runs an answer that comes later, only while the showing that asked is still on.
    std::function<void(std::function<void()>)> ForThisShowing();

    const std::unique_ptr<Ui::TfrmSyncSettings> ui;
    TSyncSetupActions& FActions;
    TSyncSetup FStored;
    QUrl FHomeSet; // found by the last check; empty before one succeeded
    QByteArray FTrustedCertificate;
    QStringList FOpenedState; // the input as the showing filled it
    int FShowing = 0;         // counts the showings, so that a late answer finds its own
};
