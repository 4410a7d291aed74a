#pragma once
// The CalDAV client: one calendar collection on a server, reached through the program's
// one QNetworkAccessManager. Every request is a job that owns its reply, ends within the
// client's time limit, follows only redirects that keep the connection as safe as it was,
// and sends the user's credentials with its first request, so that a call costs one
// request on the wire (no round trip through 401). A certificate the system does not trust
// is refused unless it is the one the account trusts by its SHA-256.
#include "caldav/UDavServer.h"

#include <QObject>
#include <QUrl>

#include <chrono>
#include <memory>

class QNetworkAccessManager;
class TDavJob;
struct TDavAnswer;
struct TDavRequest;

struct TDavAccount {
    QUrl CalendarUrl; // the collection (empty before discovery)
    QUrl ServerUrl;   // what the user typed, for discovery
    QString User;
    QString Password;
    // The SHA-256 of a certificate the user chose to trust, in hex (colons and case do
    // not matter) or as its 32 bytes; empty: only the system's trust.
    QByteArray TrustedCertificate;
};

struct TDavCalendar {
    QUrl Url;
    QString DisplayName;
};

// A call still running when the client is destroyed ends with it, without its answer: the
// client lives as long as the sync or the dialog that uses it.
class TDavClient : public QObject, public TCalendarServer {
    Q_OBJECT

public:
    // network: the program's one access manager, which outlives the client.
    TDavClient(QNetworkAccessManager& network, TDavAccount account, QObject* parent = nullptr);
    ~TDavClient() override;
    Q_DISABLE_COPY_MOVE(TDavClient)

    void List(std::function<void(const TDavStatus&, std::vector<TDavItemRef>, QString syncToken)> done) override;
    void Changes(const QString& syncToken, std::function<void(const TDavStatus&, TDavChanges)> done) override;
    void Fetch(const QStringList& hrefs, std::function<void(const TDavStatus&, std::vector<TDavItem>)> done) override;
    void Put(const QString& href, const QByteArray& body, const QString& ifMatch,
             std::function<void(const TDavStatus&, QString etag)> done) override;
    void Remove(const QString& href, const QString& ifMatch, std::function<void(const TDavStatus&)> done) override;
    QString HrefFor(const QString& uid) const override;
    int RequestsSent() const override { return FRequestsSent; }

    // From the address the user typed: the well-known address, the user's principal, its
    // calendar home, and the calendars there that hold events, with their names.
    void Discover(std::function<void(const TDavStatus&, QUrl homeSet, std::vector<TDavCalendar>)> done);
    // Makes a calendar for events named displayName in the home set; gives its address.
    void MakeCalendar(const QUrl& homeSet, const QString& displayName,
                      std::function<void(const TDavStatus&, QUrl calendar)> done);

    // After a CertificateNotTrusted failure: the certificate's SHA-256 in hex (what
    // TDavAccount::TrustedCertificate takes) and a text that shows it to the user.
    QByteArray UntrustedCertificate() const { return FUntrustedCertificate; }
    QString UntrustedCertificateText() const { return FUntrustedCertificateText; }

    const TDavAccount& Account() const { return FAccount; }
    // The longest a request may take from its start to its answer (60 seconds unless set).
    void SetTimeout(std::chrono::milliseconds timeout) { FTimeout = timeout; }
    // The largest answer the client reads (64 MiB unless set); a larger one is refused as
    // unreadable rather than held in memory.
    void SetAnswerLimit(qint64 bytes) { FAnswerLimit = bytes; }
    // The most hrefs one calendar-multiget asks for.
    static constexpr int FetchBatchSize = 100;

private:
    friend class TDavJob;

    // Sends a request as a job; done runs once from the event loop.
    void Send(TDavRequest request, std::function<void(const TDavAnswer&)> done);
    void FetchBatches(std::shared_ptr<QStringList> hrefs, qsizetype from, std::shared_ptr<std::vector<TDavItem>> items,
                      std::function<void(const TDavStatus&, std::vector<TDavItem>)> done);
    // Runs done from the event loop (for an answer known before anything is sent).
    void Later(std::function<void()> done);
    QUrl ItemUrl(const QString& href) const;

    QNetworkAccessManager& FNetwork;
    TDavAccount FAccount;
    QByteArray FTrustedDigest; // the trusted certificate's 32 bytes
    std::chrono::milliseconds FTimeout{60'000};
    qint64 FAnswerLimit = qint64(64) << 20;
    int FRequestsSent = 0;
    QByteArray FUntrustedCertificate;
    QString FUntrustedCertificateText;
};
