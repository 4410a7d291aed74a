/*
 * Talks CalDAV over HTTP with the account's server. Each operation builds an XML body, sends it
 * through a TDavJob, and turns the answer into items, changes, calendar data, calendars or a
 * TDavStatus; most answers are 207 multistatus bodies read by ReadMultiStatus. A job attaches
 * Basic credentials, follows checked redirects, accepts a certificate with errors only when its
 * SHA-256 matches the trusted digest, and aborts on the time or size limit. Every callback runs
 * after the calling method has returned. Item hrefs are respelled by ItemHref and compared by
 * HrefKey, so one item keeps one href however the server encodes it.
 */
#include "caldav/UDavClient.h"

#include "caldav/UDavResponse.h"
#include "caldav/UDavStatus.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>
#include <QUuid>

#include <memory>

// One request as the client sends it.
struct TDavRequest {
    QByteArray Method;
    QUrl Url;
    QByteArray Body;
    // These headers are set after the defaults in TDavJob::Start, so a Content-Type given here is
    // used instead of the XML one.
    QList<std::pair<QByteArray, QByteArray>> Headers;
};

// What came back: a failure before any HTTP answer (Status), or the answer.
struct TDavAnswer {
    TDavStatus Status; // a failure of the connection; Ok when an HTTP answer came
    // 0 when no HTTP answer came.
    int HttpStatus = 0;
    QByteArray Body;
    QByteArray ETag; // the ETag header
    QUrl Url;        // where the answer came from, after redirects
};

namespace {

// A sixth redirect within one request fails it.
constexpr int MaxRedirects = 5;

// Every XML body starts with the UTF-8 declaration.
QByteArray Xml(const char* body) { return QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n") + body; }

// Depth 1 asks for the collection and its members, each with its type and ETag. The collection's
// own entry carries the sync-token.
const QByteArray ListBody = Xml("<D:propfind xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:prop>"
                                "<D:resourcetype/><D:getetag/><D:sync-token/></D:prop></D:propfind>");
const QByteArray PrincipalBody = Xml("<D:propfind xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:prop>"
                                     "<D:current-user-principal/><C:calendar-home-set/><D:resourcetype/>"
                                     "</D:prop></D:propfind>");
const QByteArray CalendarsBody = Xml("<D:propfind xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:prop>"
                                     "<D:resourcetype/><D:displayname/><C:supported-calendar-component-set/>"
                                     "</D:prop></D:propfind>");

// Escapes <, >, & and quotes in text placed inside the XML bodies.
QString Escaped(const QString& text) { return text.toHtmlEscaped(); }

QByteArray SyncCollectionBody(const QString& token)
{
    return Xml("<D:sync-collection xmlns:D=\"DAV:\"><D:sync-token>") + Escaped(token).toUtf8() +
        "</D:sync-token><D:sync-level>1</D:sync-level><D:prop><D:getetag/></D:prop></D:sync-collection>";
}

QByteArray MultigetBody(const QStringList& hrefs)
{
    QByteArray body = Xml("<C:calendar-multiget xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
                          "<D:prop><D:getetag/><C:calendar-data/></D:prop>");
    for (const QString& href : hrefs) body += "<D:href>" + Escaped(href).toUtf8() + "</D:href>";
    return body + "</C:calendar-multiget>";
}

QByteArray MakeCalendarBody(const QString& displayName)
{
    return Xml("<C:mkcalendar xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:set><D:prop>"
               "<D:displayname>") +
        Escaped(displayName).toUtf8() +
        "</D:displayname><C:supported-calendar-component-set><C:comp name=\"VEVENT\"/>"
        "</C:supported-calendar-component-set></D:prop></D:set></C:mkcalendar>";
}

// The path of an href, percent-encoded: an absolute URL gives its path.
QString HrefPath(const QString& href)
{
    // A value that is already a path is kept as given, with its encoding.
    if (href.startsWith(u'/')) return href;
    const QUrl url(href);
    if (url.isValid() && !url.scheme().isEmpty()) return url.path(QUrl::FullyEncoded);
    return href;
}

// An href's path for comparing two hrefs: decoded, without a trailing slash.
QString HrefKey(const QString& href)
{
    QString path = QUrl::fromPercentEncoding(HrefPath(href).toUtf8());
    while (path.endsWith(u'/')) path.chop(1);
    return path;
}

// An item's href as the client gives it, one spelling whatever the server's: the decoded
// path encoded again with the characters HrefFor leaves as they are (letters, digits,
// - _ . ~ @ and the slashes). Radicale spells "@" as %40 in its listings while HrefFor
// leaves it, so an item written by the client and listed by the server is one href.
QString ItemHref(const QString& href)
{
    const QString path = QUrl::fromPercentEncoding(HrefPath(href).toUtf8());
    return QString::fromLatin1(QUrl::toPercentEncoding(path, "/@"));
}

// A URL without a host is named by its whole display form, so a failure still names something.
QString Host(const QUrl& url) { return url.host().isEmpty() ? url.toDisplayString() : url.host(); }

QUrl WithoutUserInfo(QUrl url)
{
    url.setUserInfo({});
    return url;
}

// The failure of a reply that brought no HTTP answer, with a Japanese word on what broke.
TDavStatus TransportFailure(QNetworkReply::NetworkError error, bool timedOut, bool certificateRefused,
                            const QString& host, const QString& errorText)
{
    // The flags are checked before the error code. The timer and a refused certificate both end
    // the reply with an error whose code alone would hide the cause.
    if (timedOut) return DavFailure(EDavFailure::Timeout, 0, host);
    if (certificateRefused) return DavFailure(EDavFailure::CertificateNotTrusted, 0, host);
    switch (error) {
    case QNetworkReply::HostNotFoundError: return DavFailure(EDavFailure::HostNotFound, 0, host);
    case QNetworkReply::TimeoutError: return DavFailure(EDavFailure::Timeout, 0, host);
    case QNetworkReply::ConnectionRefusedError:
        return DavFailure(EDavFailure::ConnectionFailed, 0, host,
                          QStringLiteral("接続を拒否されました。そのポートで待っているサーバーがありません。"));
    case QNetworkReply::RemoteHostClosedError:
        return DavFailure(EDavFailure::ConnectionFailed, 0, host,
                          QStringLiteral("応答の途中でサーバーが接続を切りました。"));
    case QNetworkReply::SslHandshakeFailedError:
        return DavFailure(EDavFailure::ConnectionFailed, 0, host,
                          QStringLiteral("暗号化された接続を確立できませんでした（%1）。").arg(errorText));
    default: break;
    }
    // Any other error is a connection failure that carries the library's own text.
    return DavFailure(EDavFailure::ConnectionFailed, 0, host, errorText);
}

// A multistatus answer read, or the failure it stands for: an answer other than 207 fails
// by its code, and a 2xx other than 207 to a WebDAV request means no CalDAV there.
std::optional<TDavMultiStatus> MultiStatusOf(const TDavAnswer& answer, TDavStatus& status)
{
    const QString host = Host(answer.Url);
    // A transport failure passes through unchanged.
    if (!answer.Status.Ok()) {
        status = answer.Status;
        return std::nullopt;
    }
    if (answer.HttpStatus != 207) {
        const EDavFailure failure = FailureOfHttpStatus(answer.HttpStatus);
        // A code that FailureOfHttpStatus maps to no failure, such as a plain 2xx, becomes
        // NotCalDav, and so does 405 (method not allowed). Any other code keeps the failure it
        // maps to.
        status = DavFailure(failure == EDavFailure::None || answer.HttpStatus == 405 ? EDavFailure::NotCalDav : failure,
                            answer.HttpStatus, host);
        return std::nullopt;
    }
    QString error;
    auto read = ReadMultiStatus(answer.Body, &error);
    // A 207 that ReadMultiStatus cannot read counts as malformed.
    if (!read) status = DavFailure(EDavFailure::MalformedResponse, answer.HttpStatus, host);
    return read;
}

// The failure of an answer to a PUT, DELETE or MKCALENDAR by its code.
TDavStatus StatusOf(const TDavAnswer& answer)
{
    if (!answer.Status.Ok()) return answer.Status;
    // Any HTTP answer is judged by its code alone, and the body is not read.
    return DavFailure(FailureOfHttpStatus(answer.HttpStatus), answer.HttpStatus, Host(answer.Url));
}

QByteArray DigestOf(const QByteArray& trusted)
{
    // A 32-byte value is taken as the raw SHA-256 digest, and anything else as hex. Colons and
    // blanks, as CertificateText prints them, are dropped first. An empty setting gives an empty
    // digest, which SslErrors does not accept.
    if (trusted.size() == 32) return trusted;
    QByteArray hex = trusted;
    hex.replace(':', "").replace(' ', "");
    return QByteArray::fromHex(hex);
}

QString CertificateText(const QSslCertificate& certificate, const QList<QSslError>& errors)
{
    const auto name = [](const QStringList& parts) {
        return parts.isEmpty() ? QStringLiteral("（なし）") : parts.join(u", ");
    };
    // The fingerprint is printed as upper-case hex with colons, a form DigestOf reads back.
    QByteArray digest = certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper();
    QString text = QStringLiteral("発行先: %1\n発行者: %2\n有効期間: %3 から %4 まで\nSHA-256: %5")
                       .arg(name(certificate.subjectInfo(QSslCertificate::CommonName)),
                            name(certificate.issuerInfo(QSslCertificate::CommonName)),
                            certificate.effectiveDate().toString(Qt::ISODate),
                            certificate.expiryDate().toString(Qt::ISODate), QString::fromLatin1(digest));
    for (const QSslError& error : errors) text += u'\n' + error.errorString();
    return text;
}

// The If-Match header needs the ETag in quotes, which this adds.
QByteArray Quoted(const QString& etag) { return QByteArray("\"") + etag.toUtf8() + QByteArray("\""); }

bool IsRedirect(int status)
{
    // 304 and any other 3xx code are not followed.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

// One request and its redirects: owns its reply, ends within the client's time limit, and
// calls its done exactly once. It leaves the client's children before done runs, so that
// done may delete the client.
class TDavJob : public QObject {
public:
    // The job is parented to the client, so it is deleted with the client. The timer starts here
    // and keeps running across every redirect, so the limit covers the whole request.
    TDavJob(TDavClient& client, TDavRequest request, std::function<void(const TDavAnswer&)> done)
        : QObject(&client), FClient(client), FRequest(std::move(request)), FDone(std::move(done)), FOrigin(FRequest.Url)
    {
        FTimer.setSingleShot(true);
        connect(&FTimer, &QTimer::timeout, this, [this] {
            FTimedOut = true;
            // Aborting makes the reply finish, and FTimedOut lets Finished report a timeout
            // instead of the abort's error.
            if (FReply) FReply->abort();
        });
        FTimer.start(FClient.FTimeout);
    }
    // Disconnects and aborts a reply that is still running.
    ~TDavJob() override { DropReply(); }

    void Start()
    {
        // User info is stripped from the URL, and credentials go only in the Authorization header
        // built below.
        QNetworkRequest request(WithoutUserInfo(FRequest.Url));
        // Redirects are followed by hand in Finished, where each target is checked. Caching and
        // cookies are off, so each request reaches the server exactly as built.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setRawHeader("User-Agent", "Marlune");
        // Credentials go with the request itself, so that the server need not ask for
        // them with a 401 first; they stay behind when a redirect leaves the host for a
        // connection without TLS.
        const QUrl& url = FRequest.Url;
        // For example, from an http origin a redirect to another host over http goes without
        // credentials, while one to that host over https carries them.
        const bool sameHost =
            url.host() == FOrigin.host() && url.port() == FOrigin.port() && url.scheme() == FOrigin.scheme();
        if (!FClient.FAccount.User.isEmpty() && (sameHost || url.scheme() == u"https"))
            request.setRawHeader("Authorization",
                                 "Basic " +
                                     (FClient.FAccount.User + u':' + FClient.FAccount.Password).toUtf8().toBase64());
        for (const auto& [name, value] : FRequest.Headers) request.setRawHeader(name, value);
        if (!FRequest.Body.isEmpty() && !request.hasRawHeader("Content-Type"))
            request.setRawHeader("Content-Type", "application/xml; charset=utf-8");

        // Counted per attempt, so each redirect counts as well.
        ++FClient.FRequestsSent;
        FReply.reset(FClient.FNetwork.sendCustomRequest(request, FRequest.Method, FRequest.Body));
        // The flag is reset because each redirect makes a new connection whose certificate is
        // judged again.
        FReply->setParent(this);
        FCertificateRefused = false;
        connect(FReply.get(), &QNetworkReply::sslErrors, this, &TDavJob::SslErrors);
        connect(FReply.get(), &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
            // total is -1 when the size is not announced. Either the bytes received so far or the
            // announced size going over FAnswerLimit aborts the reply, and Finished reports it as
            // too large.
            if (received <= FClient.FAnswerLimit && total <= FClient.FAnswerLimit) return;
            FTooLarge = true;
            FReply->abort();
        });
        connect(FReply.get(), &QNetworkReply::finished, this, &TDavJob::Finished);
    }

private:
    struct TLaterDelete {
        // deleteLater rather than delete, because DropReply runs inside the reply's own finished
        // signal.
        void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
    };

    void DropReply()
    {
        if (!FReply) return;
        // Disconnecting first keeps the abort from reaching Finished or the other slots again.
        FReply->disconnect(this);
        FReply->abort();
        FReply.reset();
    }

    void SslErrors(const QList<QSslError>& errors)
    {
        // The peer certificate may be missing after a failed handshake; the first error's
        // certificate is used then.
        QSslCertificate certificate = FReply->sslConfiguration().peerCertificate();
        if (certificate.isNull() && !errors.isEmpty()) certificate = errors.first().certificate();
        const QByteArray digest = certificate.digest(QCryptographicHash::Sha256);
        // The errors are ignored only for a certificate whose SHA-256 digest equals the account's
        // trusted one.
        if (!certificate.isNull() && !FClient.FTrustedDigest.isEmpty() && digest == FClient.FTrustedDigest) {
            FReply->ignoreSslErrors(errors);
            return;
        }
        FCertificateRefused = true;
        // The refused certificate's hex digest, a form DigestOf accepts, and its description are
        // left on the client for the caller.
        FClient.FUntrustedCertificate = digest.toHex();
        FClient.FUntrustedCertificateText = CertificateText(certificate, errors);
    }

    void Finished()
    {
        QNetworkReply& reply = *FReply;
        TDavAnswer answer;
        answer.Url = FRequest.Url;
        // 0 when no HTTP answer came; otherwise the status of this hop, which may itself be a
        // redirect.
        answer.HttpStatus = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QString host = Host(FRequest.Url);
        // This is checked first, because the size abort leaves a partial reply.
        if (FTooLarge) {
            answer.Status = DavFailure(EDavFailure::MalformedResponse, answer.HttpStatus, host,
                                       QStringLiteral("応答が大きすぎます。"));
            Complete(answer);
            return;
        }
        if (answer.HttpStatus == 0) {
            answer.Status = TransportFailure(reply.error(), FTimedOut, FCertificateRefused, host, reply.errorString());
            Complete(answer);
            return;
        }
        if (IsRedirect(answer.HttpStatus) && reply.hasRawHeader("Location")) {
            // Location may be relative, so it is resolved against the URL just asked.
            const QUrl target = FRequest.Url.resolved(QUrl::fromEncoded(reply.rawHeader("Location")));
            const QString scheme = target.scheme();
            if (++FRedirects > MaxRedirects || (scheme != u"https" && scheme != u"http") ||
                (FRequest.Url.scheme() == u"https" && scheme != u"https")) {
                answer.Status =
                    DavFailure(EDavFailure::Other, answer.HttpStatus, host,
                               QStringLiteral("サーバーが安全でない転送先、または転送の繰り返しを返しました。"));
                Complete(answer);
                return;
            }
            // The old reply goes before Start replaces it; the job, its timer and done carry over
            // to the new request.
            DropReply();
            FRequest.Url = target;
            Start();
            return;
        }
        answer.Body = reply.readAll();
        answer.ETag = reply.rawHeader("ETag");
        Complete(answer);
    }

    void Complete(const TDavAnswer& answer)
    {
        FTimer.stop();
        DropReply();
        // done is moved into a local first, so it stays alive through the call even after the job
        // is scheduled for deletion, and FDone is left empty.
        auto done = std::move(FDone);
        setParent(nullptr);
        deleteLater();
        done(answer);
    }

    TDavClient& FClient;
    TDavRequest FRequest;
    std::function<void(const TDavAnswer&)> FDone;
    const QUrl FOrigin;
    std::unique_ptr<QNetworkReply, TLaterDelete> FReply;
    QTimer FTimer{this};
    int FRedirects = 0;
    bool FTimedOut = false;
    bool FCertificateRefused = false;
    bool FTooLarge = false;
};

// The trusted digest is decoded once, from the account's stored form.
TDavClient::TDavClient(QNetworkAccessManager& network, TDavAccount account, QObject* parent)
    : QObject(parent), FNetwork(network), FAccount(std::move(account)),
      FTrustedDigest(DigestOf(FAccount.TrustedCertificate))
{
}

TDavClient::~TDavClient() = default;

void TDavClient::Send(TDavRequest request, std::function<void(const TDavAnswer&)> done)
{
    // A URL that is not a valid HTTP or HTTPS URL with a host fails without any request being
    // sent.
    if (!request.Url.isValid() || (request.Url.scheme() != u"https" && request.Url.scheme() != u"http") ||
        request.Url.host().isEmpty()) {
        TDavAnswer answer;
        answer.Url = request.Url;
        answer.Status = DavFailure(EDavFailure::HostNotFound, 0, request.Url.toDisplayString());
        // The failure is delivered through Later, so done runs after Send has returned, just as it
        // does for a real request.
        Later([done = std::move(done), answer] { done(answer); });
        return;
    }
    // The job deletes itself after done; until then the client owns it.
    auto* job = new TDavJob(*this, std::move(request), std::move(done)); // owned by this client
    job->Start();
}

// With the client as the context object, a pending call is dropped if the client is deleted first.
void TDavClient::Later(std::function<void()> done) { QTimer::singleShot(0, this, std::move(done)); }

// Only the href's path is used, resolved against the calendar URL, so an absolute href resolves
// onto the account's server.
QUrl TDavClient::ItemUrl(const QString& href) const { return FAccount.CalendarUrl.resolved(QUrl(HrefPath(href))); }

void TDavClient::List(std::function<void(const TDavStatus&, std::vector<TDavItemRef>, QString)> done)
{
    // The collection's own entry is recognised by comparing HrefKeys, so trailing slashes and
    // encodings do not matter.
    const QString collection = HrefKey(FAccount.CalendarUrl.path(QUrl::FullyEncoded));
    Send({"PROPFIND", FAccount.CalendarUrl, ListBody, {{"Depth", "1"}}},
         [done = std::move(done), collection](const TDavAnswer& answer) {
             TDavStatus status;
             const auto read = MultiStatusOf(answer, status);
             if (!read) return done(status, {}, {});
             std::vector<TDavItemRef> items;
             QString token;
             for (const TDavResponse& response : read->Responses) {
                 if (HrefKey(response.Href) == collection) {
                     // The URL answers but is no calendar, so the result is NotCalDav with no
                     // items.
                     if (!response.IsCalendar)
                         return done(DavFailure(EDavFailure::NotCalDav, answer.HttpStatus, Host(answer.Url)), {}, {});
                     token = response.SyncToken;
                     continue;
                 }
                 // Sub-collections, entries without an ETag and empty hrefs are not items.
                 if (response.IsCollection || !response.HasETag || response.Href.isEmpty()) continue;
                 items.push_back({ItemHref(response.Href), response.ETag});
             }
             done(status, std::move(items), token);
         });
}

void TDavClient::Changes(const QString& syncToken, std::function<void(const TDavStatus&, TDavChanges)> done)
{
    const QString collection = HrefKey(FAccount.CalendarUrl.path(QUrl::FullyEncoded));
    Send({"REPORT", FAccount.CalendarUrl, SyncCollectionBody(syncToken), {{"Depth", "0"}}},
         [done = std::move(done), collection](const TDavAnswer& answer) {
             // A token the server no longer knows: the caller lists everything instead.
             if (answer.Status.Ok() &&
                 (answer.HttpStatus == 403 || answer.HttpStatus == 409 || answer.HttpStatus == 400) &&
                 ReadDavErrorConditions(answer.Body).contains(u"valid-sync-token")) {
                 TDavChanges changes;
                 changes.TokenExpired = true;
                 return done(TDavStatus(), std::move(changes));
             }
             TDavStatus status;
             const auto read = MultiStatusOf(answer, status);
             if (!read) return done(status, {});
             TDavChanges changes;
             // The new token comes from the multistatus itself, not from any single entry.
             changes.SyncToken = read->SyncToken;
             for (const TDavResponse& response : read->Responses) {
                 // 404 and 410 are the statuses that mark a member as removed; any other entry
                 // with an ETag is a change.
                 if (response.Href.isEmpty() || HrefKey(response.Href) == collection) continue;
                 if (response.Status == 404 || response.Status == 410)
                     changes.Removed.append(ItemHref(response.Href));
                 else if (response.HasETag && !response.IsCollection)
                     changes.Changed.push_back({ItemHref(response.Href), response.ETag});
             }
             done(status, std::move(changes));
         });
}

void TDavClient::Fetch(const QStringList& hrefs, std::function<void(const TDavStatus&, std::vector<TDavItem>)> done)
{
    // The list and the results are shared, so each batch's callback carries them on to the next
    // batch.
    FetchBatches(std::make_shared<QStringList>(hrefs), 0, std::make_shared<std::vector<TDavItem>>(), std::move(done));
}

// One calendar-multiget per batch, one after the other; the first failure ends the fetch.
void TDavClient::FetchBatches(std::shared_ptr<QStringList> hrefs, qsizetype from,
                              std::shared_ptr<std::vector<TDavItem>> items,
                              std::function<void(const TDavStatus&, std::vector<TDavItem>)> done)
{
    // This is the end, also for an empty list: done gets everything gathered, still
    // asynchronously.
    if (from >= hrefs->size()) {
        Later([items, done = std::move(done)] { done(TDavStatus(), std::move(*items)); });
        return;
    }
    // mid clips the last batch. For example, 120 hrefs in batches of 50 start at 0, 50 and 100,
    // and the last batch holds 20.
    const QStringList batch = hrefs->mid(from, FetchBatchSize);
    // The hrefs as asked, by their decoded path, so that an answer naming an item in
    // another spelling (another percent-encoding, an absolute URL) gives it as asked.
    auto asked = std::make_shared<QHash<QString, QString>>();
    for (const QString& href : batch) asked->insert(HrefKey(href), href);
    Send({"REPORT", FAccount.CalendarUrl, MultigetBody(batch), {{"Depth", "1"}}},
         [this, hrefs, from, items, asked, done = std::move(done)](const TDavAnswer& answer) mutable {
             TDavStatus status;
             const auto read = MultiStatusOf(answer, status);
             if (!read) return done(status, {});
             for (const TDavResponse& response : read->Responses) {
                 // Status 0 means the entry gave no status of its own. An entry with another
                 // status is skipped rather than failing the batch.
                 if (!response.HasCalendarData || (response.Status != 0 && response.Status != 200)) continue;
                 const auto found = asked->constFind(HrefKey(response.Href));
                 // Entries for hrefs that were not asked for are ignored.
                 if (found == asked->constEnd()) continue;
                 items->push_back({*found, response.ETag, response.CalendarData});
             }
             // The next batch is sent only after this answer, by the same client.
             FetchBatches(hrefs, from + FetchBatchSize, items, std::move(done));
         });
}

void TDavClient::Put(const QString& href, const QByteArray& body, const QString& ifMatch,
                     std::function<void(const TDavStatus&, QString)> done)
{
    TDavRequest request{"PUT", ItemUrl(href), body, {{"Content-Type", "text/calendar; charset=utf-8"}}};
    // No known ETag means a new item: If-None-Match * makes the server refuse to overwrite one
    // already there. With an ETag, If-Match makes it refuse when the item has changed since.
    if (ifMatch.isEmpty())
        request.Headers.append(std::pair<QByteArray, QByteArray>("If-None-Match", "*"));
    else
        request.Headers.append(std::pair<QByteArray, QByteArray>("If-Match", Quoted(ifMatch)));
    Send(std::move(request), [done = std::move(done)](const TDavAnswer& answer) {
        const TDavStatus status = StatusOf(answer);
        // The new ETag comes from the response header, normalized. It is empty on failure, and
        // also when the server sends none.
        done(status, status.Ok() ? NormalizeETag(QString::fromUtf8(answer.ETag)) : QString());
    });
}

void TDavClient::Remove(const QString& href, const QString& ifMatch, std::function<void(const TDavStatus&)> done)
{
    // If-Match carries the quoted ETag, so the server refuses the delete when the item has changed
    // since it was read.
    Send({"DELETE", ItemUrl(href), {}, {{"If-Match", Quoted(ifMatch)}}},
         [done = std::move(done)](const TDavAnswer& answer) { done(StatusOf(answer)); });
}

QString TDavClient::HrefFor(const QString& uid) const
{
    QString path = FAccount.CalendarUrl.path(QUrl::FullyEncoded);
    if (!path.endsWith(u'/')) path += u'/';
    // A UID of plain letters, digits and - _ . @ stands as it is; any other UID (a slash,
    // a blank, non-ASCII, a leading dot, a very long one) by its hash, which no two UIDs
    // share and every server takes as a name.
    const bool plain = !uid.isEmpty() && uid.size() <= 200 && !uid.startsWith(u'.') &&
        std::all_of(uid.begin(), uid.end(), [](QChar c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
                c == u'_' || c == u'.' || c == u'@';
        });
    // Spelt as the listings give it.
    if (plain) return ItemHref(path + uid + u".ics");
    return ItemHref(path +
                    QString::fromLatin1(QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Sha256).toHex()) +
                    u".ics");
}

namespace {

// The steps of a discovery, kept while its requests run.
struct TDiscovery {
    std::vector<QUrl> Candidates;
    size_t Next = 0;
    std::function<void(const TDavStatus&, QUrl, std::vector<TDavCalendar>)> Done;
};

QUrl ServerBase(const QUrl& typed)
{
    QUrl url = typed;
    // "example.com" or "example.com/dav" without a scheme: HTTPS.
    if (url.scheme().isEmpty() || url.host().isEmpty()) url = QUrl(u"https://" + typed.toString());
    // Any user info typed into the address is dropped.
    return WithoutUserInfo(url);
}

QUrl WithPath(QUrl url, const QString& path)
{
    // Query and fragment are dropped, so a candidate is just the server and the path.
    url.setPath(path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

} // namespace

void TDavClient::Discover(std::function<void(const TDavStatus&, QUrl, std::vector<TDavCalendar>)> done)
{
    // The state is shared by every callback of the discovery, which outlives this call.
    auto state = std::make_shared<TDiscovery>();
    state->Done = std::move(done);
    const QUrl base = ServerBase(FAccount.ServerUrl);
    // The address as typed when it names a path, then the well-known address, then the
    // server's root.
    if (base.path().size() > 1) state->Candidates.push_back(base);
    state->Candidates.push_back(WithPath(base, QStringLiteral("/.well-known/caldav")));
    state->Candidates.push_back(WithPath(base, QStringLiteral("/")));

    // The calendars of the home set that hold events.
    auto listCalendars = [this, state](const QUrl& homeSet) {
        Send({"PROPFIND", homeSet, CalendarsBody, {{"Depth", "1"}}}, [state, homeSet](const TDavAnswer& answer) {
            TDavStatus status;
            const auto read = MultiStatusOf(answer, status);
            if (!read) return state->Done(status, {}, {});
            std::vector<TDavCalendar> calendars;
            for (const TDavResponse& response : read->Responses) {
                if (!response.IsCalendar || response.Href.isEmpty()) continue;
                // When the server lists components, calendars without VEVENT are dropped; a
                // calendar with no listed components is kept.
                if (response.HasComponentSet && !response.Components.contains(u"VEVENT")) continue;
                // Resolved against the URL that answered, which may differ from homeSet after
                // redirects.
                const QUrl url = answer.Url.resolved(QUrl(HrefPath(response.Href)));
                QString name = response.DisplayName;
                // Without a display name, the last segment of the path names the calendar, so
                // /cal/work/ gives work.
                if (name.isEmpty()) name = QUrl::fromPercentEncoding(HrefKey(response.Href).section(u'/', -1).toUtf8());
                calendars.push_back({url, name});
            }
            // homeSet goes to done along with the list.
            state->Done(status, homeSet, std::move(calendars));
        });
    };
    // The home set named by the principal.
    auto askPrincipal = [this, state, listCalendars](const QUrl& principal) {
        Send({"PROPFIND", principal, PrincipalBody, {{"Depth", "0"}}},
             [state, listCalendars](const TDavAnswer& answer) {
                 TDavStatus status;
                 const auto read = MultiStatusOf(answer, status);
                 if (!read) return state->Done(status, {}, {});
                 for (const TDavResponse& response : read->Responses)
                     if (!response.CalendarHomeSet.isEmpty())
                         return listCalendars(answer.Url.resolved(QUrl(HrefPath(response.CalendarHomeSet.first()))));
                 // A principal without a home set gives NotCalDav.
                 state->Done(DavFailure(EDavFailure::NotCalDav, answer.HttpStatus, Host(answer.Url)), {}, {});
             });
    };
    // Each candidate in turn until one names the user's principal or home set; a failure
    // that no other address would mend (the host, the connection, the certificate, the
    // password) ends the search at once.
    auto tryNext = std::make_shared<std::function<void()>>();
    *tryNext = [this, state, askPrincipal, listCalendars, weakNext = std::weak_ptr(tryNext)] {
        if (state->Next >= state->Candidates.size()) {
            // Candidates always holds the well-known address and the root, so back() exists, and
            // its host names the failure.
            const QUrl base = state->Candidates.back();
            return state->Done(DavFailure(EDavFailure::NotCalDav, 0, Host(base)), {}, {});
        }
        const QUrl url = state->Candidates[state->Next++];
        Send({"PROPFIND", url, PrincipalBody, {{"Depth", "0"}}},
             [state, askPrincipal, listCalendars, next = weakNext.lock()](const TDavAnswer& answer) {
                 switch (answer.Status.Failure) {
                 case EDavFailure::None: break;
                 // A refused redirect reports Other, and another address may still work.
                 case EDavFailure::Other: return (*next)();
                 // Any other failure, such as the host, the connection, the certificate or the
                 // size, ends the search.
                 default: return state->Done(answer.Status, {}, {});
                 }
                 // A refused password or a failing server: no other address would do better.
                 if (answer.HttpStatus == 401 || answer.HttpStatus >= 500) return state->Done(StatusOf(answer), {}, {});
                 TDavStatus status;
                 const auto read = MultiStatusOf(answer, status);
                 // Any other answer, such as a 404, a 2xx that is not a multistatus, or an
                 // unreadable body, moves on to the next candidate.
                 if (read) {
                     for (const TDavResponse& response : read->Responses) {
                         // A home set is used before a principal, which saves one request.
                         if (!response.CalendarHomeSet.isEmpty())
                             return listCalendars(
                                 answer.Url.resolved(QUrl(HrefPath(response.CalendarHomeSet.first()))));
                         if (!response.CurrentUserPrincipal.isEmpty())
                             return askPrincipal(answer.Url.resolved(QUrl(HrefPath(response.CurrentUserPrincipal))));
                     }
                 }
                 (*next)();
             });
    };
    (*tryNext)();
}

void TDavClient::MakeCalendar(const QUrl& homeSet, const QString& displayName,
                              std::function<void(const TDavStatus&, QUrl)> done)
{
    QUrl url = homeSet;
    QString path = url.path();
    if (!path.endsWith(u'/')) path += u'/';
    // For example, home set /cal/user gives /cal/user/ followed by a new UUID and a slash. The
    // fresh UUID keeps the new calendar from clashing with an existing one.
    url.setPath(path + QUuid::createUuid().toString(QUuid::WithoutBraces) + u'/');
    Send({"MKCALENDAR", url, MakeCalendarBody(displayName), {}},
         [done = std::move(done), url](const TDavAnswer& answer) {
             const TDavStatus status = StatusOf(answer);
             // The URL is reported only when the server accepted the MKCALENDAR.
             done(status, status.Ok() ? url : QUrl());
         });
}
