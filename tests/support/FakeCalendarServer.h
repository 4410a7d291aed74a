#pragma once
// A calendar collection in memory that answers as a CalDAV server would, through the event
// loop (every answer comes later, exactly once). A test plays another device by changing
// its items directly, and makes it fail: the N-th request, a 412 for one href, a token
// that expired, a rewrite of every stored item (as Radicale re-serialises what it stores).
#include "caldav/UDavServer.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

class TFakeCalendarServer : public TCalendarServer {
public:
    struct TItem {
        QString ETag;
        QByteArray Body;
    };

    void List(std::function<void(const TDavStatus&, std::vector<TDavItemRef>, QString)> done) override;
    void Changes(const QString& syncToken, std::function<void(const TDavStatus&, TDavChanges)> done) override;
    void Fetch(const QStringList& hrefs, std::function<void(const TDavStatus&, std::vector<TDavItem>)> done) override;
    void Put(const QString& href, const QByteArray& body, const QString& ifMatch,
             std::function<void(const TDavStatus&, QString)> done) override;
    void Remove(const QString& href, const QString& ifMatch, std::function<void(const TDavStatus&)> done) override;
    QString HrefFor(const QString& uid) const override;
    int RequestsSent() const override { return FRequests; }

    // The other device's side: writes without a request, each a change of the collection.
    QString Store(const QString& href, const QByteArray& body);
    void Erase(const QString& href);
    const QMap<QString, TItem>& Items() const { return FItems; }

    // The request numbered n (1 for the first from now on) fails with the failure given; the
    // failure is not written (a PUT or DELETE that fails changes nothing) unless
    // afterWrite, which loses the answer of a write that was done.
    void FailRequest(int n, EDavFailure failure = EDavFailure::ConnectionFailed, bool afterWrite = false);
    // Forgets the failures not reached yet.
    void ClearFailures() { FFailures.clear(); }
    // The next write to href answers 412, as when another client changed it just before.
    void RefuseWriteOnce(const QString& href) { FRefuse.insert(href); }
    // The server forgets every token it gave.
    void ExpireTokens() { FTokenFloor = FVersion + 1; }
    // The server gives no sync token: the sync lists everything every time.
    void SetTokens(bool given) { FTokens = given; }
    // The server stores what it is sent re-serialised: lines in another order, its own
    // PRODID and DTSTAMP, so the body differs while the event does not.
    void SetRewriting(bool rewriting) { FRewriting = rewriting; }
    // Runs before the next write is carried out: another client's change that comes just
    // before it.
    void BeforeNextWrite(std::function<void()> change) { FBeforeWrite = std::move(change); }
    // Whether a write answers with the item's new ETag (some servers send none).
    void SetWriteETags(bool given) { FWriteETags = given; }
    // Requests counted per kind since the start.
    int Count(const QString& kind) const { return FCounts.value(kind); }

private:
    // Whether this request fails; gives the failure.
    std::optional<EDavFailure> Fails();
    QString Token() const { return QStringLiteral("token-%1").arg(FVersion); }
    QString NewETag() { return QStringLiteral("etag-%1").arg(++FETags); }
    QByteArray Rewritten(const QByteArray& body) const;
    void Changed(const QString& href) { FChanged[href] = ++FVersion; }

    QMap<QString, TItem> FItems;
    QMap<QString, int> FChanged; // href -> version of its last change (removal included)
    int FVersion = 0;
    int FTokenFloor = 0;
    int FETags = 0;
    int FRequests = 0;
    bool FTokens = true;
    bool FRewriting = false;
    bool FWriteETags = true;
    std::function<void()> FBeforeWrite;
    QMap<int, std::pair<EDavFailure, bool>> FFailures; // request number -> failure, after the write
    QSet<QString> FRefuse;
    QMap<QString, int> FCounts;
};
