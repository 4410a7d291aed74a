#include "keyring/UPasswordStore.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTimer>
#include <qt6keychain/keychain.h>

const QString TPasswordStore::ServiceName = QStringLiteral("Marlune");

namespace {

// The bus names a keyring answers on: the Secret Service (GNOME Keyring, KeePassXC,
// KWallet's newer versions) and KWallet.
const QString KeyringNames[] = {
    QStringLiteral("org.freedesktop.secrets"),
    QStringLiteral("org.kde.kwalletd5"),
    QStringLiteral("org.kde.kwalletd6"),
};

// The bus daemon answers at once; a bus that does not is taken as no keyring.
constexpr int BusTimeoutMs = 1000;

QDBusMessage AskBus(const QDBusConnection& bus, const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), method);
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, BusTimeoutMs);
}

// Whether any keyring is running on the session bus or can be started by it. A failure
// that QtKeychain reports only as an error text (the Secret Service's name is unknown to
// the bus) is told apart from a keyring that refused this way.
bool KeyringOnBus()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    for (const QString& name : KeyringNames) {
        const QDBusMessage reply = AskBus(bus, QStringLiteral("NameHasOwner"), {name});
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool()) return true;
    }
    const QDBusMessage activatable = AskBus(bus, QStringLiteral("ListActivatableNames"));
    if (activatable.type() != QDBusMessage::ReplyMessage) return false;
    const QStringList names = activatable.arguments().value(0).toStringList();
    for (const QString& name : KeyringNames)
        if (names.contains(name)) return true;
    return false;
}

TKeyringResult Failure(EKeyringStatus status, const QString& message) { return {status, {}, message}; }

} // namespace

QString NoKeyringText()
{
    return QStringLiteral("キーリングが使えません。パスワードはセッションごとに一度だけ尋ねます。");
}

QString KeyringKey(const QString& user, const QUrl& server)
{
    QUrl key = server.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment |
                               QUrl::StripTrailingSlash | QUrl::NormalizePathSegments);
    key.setUserName(user, QUrl::DecodedMode);
    return key.toString(QUrl::FullyEncoded);
}

TPasswordStore::TPasswordStore(QObject* parent) : QObject(parent) { }

void TPasswordStore::Read(const QString& user, const QUrl& server, TDone done)
{
    Start({EJob::Read, KeyringKey(user, server), {}, std::move(done)});
}

void TPasswordStore::Write(const QString& user, const QUrl& server, const QString& password, TDone done)
{
    Start({EJob::Write, KeyringKey(user, server), password, std::move(done)});
}

void TPasswordStore::Remove(const QString& user, const QUrl& server, TDone done)
{
    Start({EJob::Remove, KeyringKey(user, server), {}, std::move(done)});
}

void TPasswordStore::Start(TRequest request)
{
    // Each job deletes itself once it has sent its answer (QtKeychain's auto-delete); it has
    // no parent, so that a store deleted first does not pull it from under the keyring's
    // pending callback. The answer reaches this store only while it exists.
    QKeychain::Job* job = nullptr;
    switch (request.Job) {
    case EJob::Read: job = new QKeychain::ReadPasswordJob(ServiceName); break;
    case EJob::Write: {
        auto* write = new QKeychain::WritePasswordJob(ServiceName);
        write->setTextData(request.Password);
        job = write;
        break;
    }
    case EJob::Remove: job = new QKeychain::DeletePasswordJob(ServiceName); break;
    }
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(request.Key);
    connect(job, &QKeychain::Job::finished, this, [this, request](QKeychain::Job* finished) mutable {
        TKeyringResult result;
        switch (finished->error()) {
        case QKeychain::NoError:
            result.Status = EKeyringStatus::Done;
            if (request.Job == EJob::Read)
                result.Password = static_cast<QKeychain::ReadPasswordJob*>(finished)->textData();
            break;
        case QKeychain::EntryNotFound:
            // Removing what is not there leaves the keyring as asked.
            result.Status = request.Job == EJob::Remove ? EKeyringStatus::Done : EKeyringStatus::NotFound;
            break;
        case QKeychain::NoBackendAvailable: result = Failure(EKeyringStatus::NoKeyring, NoKeyringText()); break;
        case QKeychain::AccessDeniedByUser:
            result = Failure(EKeyringStatus::Failed, QStringLiteral("キーリングへのアクセスが拒否されました。"));
            break;
        case QKeychain::AccessDenied:
            result =
                Failure(EKeyringStatus::Failed, QStringLiteral("キーリングがロックされているか、アクセスできません。"));
            break;
        default:
            if (!KeyringOnBus())
                result = Failure(EKeyringStatus::NoKeyring, NoKeyringText());
            else
                result = Failure(
                    EKeyringStatus::Failed,
                    QStringLiteral("キーリングでパスワードを扱えませんでした（%1）。").arg(finished->errorString()));
            break;
        }
        Finish(std::move(request), std::move(result));
    });
    job->start();
}

void TPasswordStore::Finish(TRequest request, TKeyringResult result)
{
    if (result.Status == EKeyringStatus::NoKeyring && !request.Retried && !FKeyringAnswered) {
        request.Retried = true;
        Q_EMIT WaitingForKeyring();
        QTimer::singleShot(FLateKeyringDelay, this, [this, request]() mutable { Start(std::move(request)); });
        return;
    }
    FKeyringAnswered = true;
    if (request.Done) request.Done(result);
}
