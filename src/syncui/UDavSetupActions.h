#pragma once
// The sync settings window's actions on the real pieces: the check of the connection and
// the making of a calendar through the CalDAV client on the program's one access manager,
// the password in the desktop's keyring with this session's memory where no keyring
// answers, and the account stored in the data file.
#include "caldav/UDavServer.h"
#include "syncui/USyncSetupActions.h"

#include <QObject>

class QNetworkAccessManager;
class TDavClient;
class TPasswordStore;
class TSessionPasswords;
struct TSyncAccount;

// The outcome of a failed request as the settings window tells it: a timeout is a
// connection that failed, 401 a wrong password, every other failure its own text.
TSyncCheckResult CheckResultOf(const TDavStatus& status);

// The account as stored and as the window shows it.
TSyncSetup SetupOfAccount(const TSyncAccount& account);
TSyncAccount AccountOfSetup(const TSyncSetup& setup);

class TDavSetupActions : public QObject, public TSyncSetupActions {
    Q_OBJECT
public:
    // The access manager, the keyring and the session's passwords outlive the actions.
    TDavSetupActions(QNetworkAccessManager& network, TPasswordStore& keyring, TSessionPasswords& session,
                     QObject* parent = nullptr);
    ~TDavSetupActions() override;
    TDavSetupActions(const TDavSetupActions&) = delete;
    TDavSetupActions& operator=(const TDavSetupActions&) = delete;

    TSyncSetup StoredSetup() override;
    void StoreSetup(const TSyncSetup& setup) override;
    void CheckConnection(const TSyncLogin& login, std::function<void(const TSyncCheckResult&)> done) override;
    void MakeCalendar(const TSyncLogin& login, const QUrl& homeSet, const QString& name,
                      std::function<void(const TSyncCheckResult&, const QUrl& calendar)> done) override;
    void ReadPassword(const QString& user, const QUrl& server, TPasswordStore::TDone done) override;
    void SavePassword(const QString& user, const QUrl& server, const QString& password,
                      TPasswordStore::TDone done) override;

private:
    // A client of its own for one call, owned by the actions and deleted once it answered.
    TDavClient* ClientFor(const TSyncLogin& login);

    QNetworkAccessManager& FNetwork;
    TPasswordStore& FKeyring;
    TSessionPasswords& FSession;
};
