/*
 * Implements the settings window's actions over the CalDAV client, the keyring and the stored
 * account. Each network call gets a fresh client from ClientFor. CheckResultOf translates that
 * client's status into the window's failure kinds, the untrusted certificate's hash and text are
 * added, and the client is scheduled for deletion before the window's callback runs. The password
 * calls go to the keyring and fall back to the session's memory, under the key from KeyringKey,
 * only when the keyring answers NoKeyring. SetupOfAccount and AccountOfSetup convert between the
 * stored account's string URLs and the window's QUrls.
 */
#include "syncui/UDavSetupActions.h"

#include "caldav/UDavClient.h"
#include "keyring/USessionPasswords.h"
#include "storage/MSync.h"

TSyncCheckResult CheckResultOf(const TDavStatus& status)
{
    // Starts as None, so a successful status returns an empty result.
    TSyncCheckResult result;
    switch (status.Failure) {
    case EDavFailure::None: break;
    case EDavFailure::HostNotFound: result.Failure = ESyncCheckFailure::HostNotFound; break;
    case EDavFailure::ConnectionFailed:
    // The window makes no distinction between a timeout and a refused connection.
    case EDavFailure::Timeout: result.Failure = ESyncCheckFailure::ConnectionFailed; break;
    case EDavFailure::CertificateNotTrusted: result.Failure = ESyncCheckFailure::CertificateNotTrusted; break;
    case EDavFailure::Unauthorized: result.Failure = ESyncCheckFailure::WrongPassword; break;
    case EDavFailure::NotCalDav: result.Failure = ESyncCheckFailure::NotCalDav; break;
    case EDavFailure::Forbidden:
    case EDavFailure::NotFound:
    case EDavFailure::PreconditionFailed:
    case EDavFailure::InsufficientStorage:
    case EDavFailure::ServerError:
    case EDavFailure::MalformedResponse:
    case EDavFailure::Other:
        result.Failure = ESyncCheckFailure::Other;
        // Only these failures copy the client's message; the kinds above get their text from the
        // window instead.
        result.Detail = status.Message;
        break;
    }
    return result;
}

TSyncSetup SetupOfAccount(const TSyncAccount& account)
{
    // CalendarName is left empty, so the settings window captions the stored calendar by its URL.
    TSyncSetup setup;
    setup.Server = QUrl(account.ServerUrl);
    setup.User = account.User;
    setup.CalendarUrl = QUrl(account.CalendarUrl);
    setup.Category = account.Category;
    setup.TrustedCertificate = account.TrustedCertificate;
    return setup;
}

TSyncAccount AccountOfSetup(const TSyncSetup& setup)
{
    TSyncAccount account;
    account.ServerUrl = setup.Server.toString();
    account.User = setup.User;
    // CalendarName is not copied into the account.
    account.CalendarUrl = setup.CalendarUrl.toString();
    account.Category = setup.Category;
    account.TrustedCertificate = setup.TrustedCertificate;
    return account;
}

TDavSetupActions::TDavSetupActions(QNetworkAccessManager& network, TPasswordStore& keyring, TSessionPasswords& session,
                                   QObject* parent)
    : QObject(parent), FNetwork(network), FKeyring(keyring), FSession(session)
{
}

TDavSetupActions::~TDavSetupActions() = default;

TSyncSetup TDavSetupActions::StoredSetup()
{
    const std::optional<TSyncAccount> account = TSync::LoadAccount();
    // With nothing stored, a default account yields an empty setup; the window then puts in its
    // default category itself.
    return SetupOfAccount(account ? *account : TSyncAccount{});
}

void TDavSetupActions::StoreSetup(const TSyncSetup& setup) { TSync::SaveAccount(AccountOfSetup(setup)); }

TDavClient* TDavSetupActions::ClientFor(const TSyncLogin& login)
{
    TDavAccount account;
    account.ServerUrl = login.Server;
    account.User = login.User;
    account.Password = login.Password;
    account.TrustedCertificate = login.TrustedCertificate;
    // The actions own the client through Qt's parent; it goes once its call answered.
    return new TDavClient(FNetwork, account, this);
}

void TDavSetupActions::CheckConnection(const TSyncLogin& login, std::function<void(const TSyncCheckResult&)> done)
{
    TDavClient* client = ClientFor(login);
    // The callback captures the client pointer and reads the untrusted certificate from it before
    // scheduling its deletion.
    client->Discover(
        [client, done = std::move(done)](const TDavStatus& status, QUrl homeSet, std::vector<TDavCalendar> calendars) {
            TSyncCheckResult result = CheckResultOf(status);
            if (status.Failure == EDavFailure::CertificateNotTrusted) {
                result.Certificate = client->UntrustedCertificate();
                result.Detail = client->UntrustedCertificateText();
            }
            // The home set and calendars are copied even on failure; the window uses them only
            // when the result is Ok.
            result.HomeSet = homeSet;
            for (const TDavCalendar& calendar : calendars)
                result.Calendars.push_back({calendar.Url, calendar.DisplayName});
            // deleteLater rather than delete, because this runs inside the client's own callback.
            client->deleteLater();
            done(result);
        });
}

void TDavSetupActions::MakeCalendar(const TSyncLogin& login, const QUrl& homeSet, const QString& name,
                                    std::function<void(const TSyncCheckResult&, const QUrl& calendar)> done)
{
    TDavClient* client = ClientFor(login);
    // Same pattern as CheckConnection: translate the status, add the certificate on a trust
    // failure, then schedule the client's deletion before answering.
    client->MakeCalendar(homeSet, name, [client, done = std::move(done)](const TDavStatus& status, QUrl calendar) {
        TSyncCheckResult result = CheckResultOf(status);
        if (status.Failure == EDavFailure::CertificateNotTrusted) {
            result.Certificate = client->UntrustedCertificate();
            result.Detail = client->UntrustedCertificateText();
        }
        client->deleteLater();
        done(result, calendar);
    });
}

void TDavSetupActions::ReadPassword(const QString& user, const QUrl& server, TPasswordStore::TDone done)
{
    // Built once and captured, so the session lookup uses the same key that SavePassword remembers
    // under.
    const QString key = KeyringKey(user, server);
    FKeyring.Read(user, server, [this, key, done = std::move(done)](const TKeyringResult& answer) {
        TKeyringResult result = answer;
        // Only NoKeyring consults the session; NotFound and Failed pass through unchanged, with no
        // password.
        if (result.Status == EKeyringStatus::NoKeyring)
            if (const std::optional<QString> kept = FSession.Find(key)) result.Password = *kept;
        done(result);
    });
}

void TDavSetupActions::SavePassword(const QString& user, const QUrl& server, const QString& password,
                                    TPasswordStore::TDone done)
{
    const QString key = KeyringKey(user, server);
    // The password is captured by value so that it can still be remembered when the write answers
    // later.
    FKeyring.Write(user, server, password, [this, key, password, done = std::move(done)](const TKeyringResult& result) {
        // Without a keyring the password lives in this session's memory only.
        if (result.Status == EKeyringStatus::NoKeyring) FSession.Remember(key, password);
        done(result);
    });
}
