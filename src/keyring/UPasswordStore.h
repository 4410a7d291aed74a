#pragma once
// The sync password in the desktop's keyring (the Secret Service or KWallet, through
// QtKeychain). Every call returns at once; its answer comes later, exactly once, from the
// event loop of the thread that made the call. The password is never written anywhere
// else: there is no plain-file fallback.
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>

// What the keyring answered.
enum class EKeyringStatus {
    Done,      // read: the password was found; write: stored; remove: no longer kept
    NotFound,  // read: the keyring holds no password for this account
    NoKeyring, // no keyring answers on this desktop
    Failed,    // the keyring answered with another failure (locked, refused, ...)
};

struct TKeyringResult {
    EKeyringStatus Status = EKeyringStatus::Failed;
    QString Password; // the password read; empty otherwise
    QString Message;  // for the user, in Japanese; empty for Done and NotFound
    bool Ok() const { return Status == EKeyringStatus::Done; }
};

// The text shown when no keyring answers.
QString NoKeyringText();

// The keyring entry's key of one account: the server's address with the user name in
// it, as "https://alice%40example.com@dav.example.com/cal" (the user name
// percent-encoded, the address without any password, query or fragment), so that two
// users of one server, or one user of two servers, have entries of their own. The entry's
// service name is always "Marlune".
QString KeyringKey(const QString& user, const QUrl& server);

class TPasswordStore : public QObject {
    Q_OBJECT
public:
    using TDone = std::function<void(const TKeyringResult&)>;

    explicit TPasswordStore(QObject* parent = nullptr);
    TPasswordStore(const TPasswordStore&) = delete;
    TPasswordStore& operator=(const TPasswordStore&) = delete;

    // The service name of every entry.
    static const QString ServiceName;

    // The keyring of a desktop session may come up after the program started: a request
    // that finds no keyring before any request had an answer asks once more after this
    // delay (3 seconds unless set).
    void SetLateKeyringDelay(std::chrono::milliseconds delay) { FLateKeyringDelay = delay; }

    // done is not called once the store is gone.
    void Read(const QString& user, const QUrl& server, TDone done);
    void Write(const QString& user, const QUrl& server, const QString& password, TDone done);
    void Remove(const QString& user, const QUrl& server, TDone done);

Q_SIGNALS:
    // No keyring answered a request; it is asked once more after the delay.
    void WaitingForKeyring();

private:
    enum class EJob { Read, Write, Remove };
    struct TRequest {
        EJob Job;
        QString Key;
        QString Password;
        TDone Done;
        bool Retried = false;
    };
    void Start(TRequest request);
    void Finish(TRequest request, TKeyringResult result);

    std::chrono::milliseconds FLateKeyringDelay{3000};
    bool FKeyringAnswered = false; // once a request had a final answer, no more late retries
};
