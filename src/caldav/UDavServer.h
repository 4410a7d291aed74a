#pragma once
// A calendar collection on a CalDAV server, as the sync sees it: items by href, each with
// its ETag and its iCalendar text. Every call returns at once; its answer comes later,
// from the event loop of the thread that made the call, exactly once.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Why a request failed, so that callers decide without reading HTTP codes.
enum class EDavFailure {
    None,
    HostNotFound,          // the address does not resolve
    ConnectionFailed,      // nothing listens there, or the connection broke
    Timeout,               // no answer in time
    CertificateNotTrusted, // TLS certificate not trusted (never accepted silently)
    Unauthorized,          // 401: wrong user name or password
    Forbidden,             // 403
    NotFound,              // 404
    PreconditionFailed,    // 412: the item changed on the server since it was read
    InsufficientStorage,   // 507
    ServerError,           // other 5xx
    MalformedResponse,     // XML or iCalendar that cannot be read
    NotCalDav,             // no CalDAV at the address
    Other,
};

struct TDavStatus {
    EDavFailure Failure = EDavFailure::None;
    int HttpStatus = 0; // 0 when no HTTP answer came
    QString Message;    // what failed, in Japanese, for the user; empty on success
    bool Ok() const { return Failure == EDavFailure::None; }
};

// An item as a listing gives it. Href is the path the server gives (percent-encoded, as
// sent back in requests); ETag without W/ and without quotes.
struct TDavItemRef {
    QString Href;
    QString ETag;
};

struct TDavItem {
    QString Href;
    QString ETag;
    QByteArray Body; // the VCALENDAR text as the server holds it
};

// What changed since a sync token (RFC 6578). TokenExpired: the server no longer knows the
// token (403 valid-sync-token); the caller lists everything instead.
struct TDavChanges {
    std::vector<TDavItemRef> Changed; // new or changed items
    QStringList Removed;              // hrefs of removed items
    QString SyncToken;                // the collection's new token
    bool TokenExpired = false;
};

class TCalendarServer {
public:
    virtual ~TCalendarServer() = default;

    // Every item of the collection with its ETag, and the collection's sync token (empty
    // when the server has none).
    virtual void List(std::function<void(const TDavStatus&, std::vector<TDavItemRef>, QString syncToken)> done) = 0;
    // What changed since syncToken.
    virtual void Changes(const QString& syncToken, std::function<void(const TDavStatus&, TDavChanges)> done) = 0;
    // The items of hrefs with their texts (calendar-multiget); an href the server no
    // longer has is left out of the answer.
    virtual void Fetch(const QStringList& hrefs,
                       std::function<void(const TDavStatus&, std::vector<TDavItem>)> done) = 0;
    // Stores body at href: with an empty ifMatch only as a new item (If-None-Match: *),
    // else only over that ETag (If-Match). Gives the item's new ETag, empty when the
    // server sent none (the caller then reads it by List or Fetch).
    virtual void Put(const QString& href, const QByteArray& body, const QString& ifMatch,
                     std::function<void(const TDavStatus&, QString etag)> done) = 0;
    // Removes the item at href only over that ETag (If-Match).
    virtual void Remove(const QString& href, const QString& ifMatch, std::function<void(const TDavStatus&)> done) = 0;
    // The href a new item with this UID gets in the collection (the collection's path, the
    // UID made safe for a path, ".ics").
    virtual QString HrefFor(const QString& uid) const = 0;
    // Requests sent so far, for the benchmarks' counts on the wire.
    virtual int RequestsSent() const = 0;
};
