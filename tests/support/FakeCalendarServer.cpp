/*
 * Implements the fake calendar server's requests over an in-memory map of items. Each request
 * counts itself by kind and goes through Fails, which numbers it and looks up a failure planned by
 * FailRequest. The answer is computed at once but delivered by Later on a later event-loop turn.
 * Every item change goes through Store or Erase, which raise FVersion and note it per href in
 * FChanged, so a "token-N" is answered by comparing versions. Put and Remove may first run a
 * queued BeforeWrite change, then check If-Match; a failure planned afterWrite keeps the write and
 * loses only the answer.
 */
#include "support/FakeCalendarServer.h"

#include <QTimer>

#include <utility>

namespace {

// The message is the same for every failure, so tests tell failures apart only by Failure and
// HttpStatus.
TDavStatus Failed(EDavFailure failure, int http)
{
    TDavStatus status;
    status.Failure = failure;
    status.HttpStatus = http;
    status.Message = QStringLiteral("テストのサーバーが失敗を返しました。");
    return status;
}

// A zero-delay single shot queues the call on the event loop, so no answer arrives before the
// request method has returned.
template <class Call> void Later(Call call) { QTimer::singleShot(0, std::move(call)); }

} // namespace

std::optional<EDavFailure> TFakeCalendarServer::Fails()
{
    // Every request is numbered, failed or not. A plan marked afterWrite gives nullopt here,
    // because Put and Remove apply it only after writing.
    ++FRequests;
    const auto it = FFailures.constFind(FRequests);
    if (it == FFailures.cend() || it->second) return std::nullopt;
    return it->first;
}

void TFakeCalendarServer::FailRequest(int n, EDavFailure failure, bool afterWrite)
{
    // n counts from the current request number: with 3 requests sent, n = 1 plans the fourth; a
    // second plan for the same number replaces the first.
    FFailures.insert(FRequests + n, {failure, afterWrite});
}

void TFakeCalendarServer::List(std::function<void(const TDavStatus&, std::vector<TDavItemRef>, QString)> done)
{
    FCounts["List"]++;
    const auto failure = Fails();
    std::vector<TDavItemRef> refs;
    for (auto it = FItems.cbegin(); it != FItems.cend(); ++it) refs.push_back({it.key(), it->ETag});
    // With tokens off the listing carries an empty token.
    const QString token = FTokens ? Token() : QString();
    Later([=] {
        if (failure) return done(Failed(*failure, 500), {}, {});
        done({}, refs, token);
    });
}

void TFakeCalendarServer::Changes(const QString& syncToken, std::function<void(const TDavStatus&, TDavChanges)> done)
{
    FCounts["Changes"]++;
    const auto failure = Fails();
    TDavChanges changes;
    bool ok = false;
    // Only "token-<int>" is accepted. "token-7" gives since 7 when 7 lies between FTokenFloor and
    // FVersion; any other text, a number below the floor after ExpireTokens, or one above FVersion
    // marks the token expired.
    const int since = syncToken.startsWith(QStringLiteral("token-")) ? syncToken.mid(6).toInt(&ok) : -1;
    if (!ok || since < FTokenFloor || since > FVersion) {
        changes.TokenExpired = true;
    } else {
        for (auto it = FChanged.cbegin(); it != FChanged.cend(); ++it) {
            // Changes at or before the token's version are skipped; FChanged keeps one version per
            // href, so an href missing from FItems was erased after the token and is reported once
            // as removed.
            if (it.value() <= since) continue;
            if (FItems.contains(it.key()))
                changes.Changed.push_back({it.key(), FItems[it.key()].ETag});
            else
                changes.Removed << it.key();
        }
        changes.SyncToken = Token();
    }
    Later([=] {
        if (failure) return done(Failed(*failure, 500), {});
        done({}, changes);
    });
}

void TFakeCalendarServer::Fetch(const QStringList& hrefs,
                                std::function<void(const TDavStatus&, std::vector<TDavItem>)> done)
{
    FCounts["Fetch"]++;
    const auto failure = Fails();
    std::vector<TDavItem> items;
    // Hrefs with no item are left out of the answer without an error.
    for (const QString& href : hrefs)
        if (FItems.contains(href)) items.push_back({href, FItems[href].ETag, FItems[href].Body});
    Later([=] {
        if (failure) return done(Failed(*failure, 500), {});
        done({}, items);
    });
}

void TFakeCalendarServer::Put(const QString& href, const QByteArray& body, const QString& ifMatch,
                              std::function<void(const TDavStatus&, QString)> done)
{
    FCounts["Put"]++;
    const auto failure = Fails();
    // A failing write returns before the BeforeWrite hook and before any change, so the collection
    // stays as it was.
    if (failure) return Later([=] { done(Failed(*failure, 503), {}); });
    // std::exchange empties the hook before it runs, so it fires at most once.
    if (const auto change = std::exchange(FBeforeWrite, nullptr)) change();
    const bool exists = FItems.contains(href);
    // An empty ifMatch allows creation only, so an existing item is refused; otherwise the item
    // must exist with that exact ETag. A RefuseWriteOnce entry is consumed by remove and
    // short-circuits the rest.
    if (FRefuse.remove(href) || (ifMatch.isEmpty() ? exists : (!exists || FItems[href].ETag != ifMatch)))
        return Later([=] { done(Failed(EDavFailure::PreconditionFailed, 412), {}); });
    const QString stored = Store(href, FRewriting ? Rewritten(body) : body);
    // With write ETags off, the item still gets a new ETag but the answer carries an empty one.
    const QString etag = FWriteETags ? stored : QString();
    // Looks up this request's plan again; an afterWrite plan shows here as lost, so the write
    // stays while the answer fails with HTTP status 0.
    const auto [lostFailure, lost] = FFailures.value(FRequests, {EDavFailure::None, false});
    Later([=] {
        if (lost) return done(Failed(lostFailure, 0), {});
        done({}, etag);
    });
}

void TFakeCalendarServer::Remove(const QString& href, const QString& ifMatch,
                                 std::function<void(const TDavStatus&)> done)
{
    FCounts["Remove"]++;
    const auto failure = Fails();
    if (failure) return Later([=] { done(Failed(*failure, 503)); });
    if (const auto change = std::exchange(FBeforeWrite, nullptr)) change();
    // An unknown href answers 404 before any ETag check; removal always needs the exact current
    // ETag.
    if (!FItems.contains(href)) return Later([=] { done(Failed(EDavFailure::NotFound, 404)); });
    if (FRefuse.remove(href) || FItems[href].ETag != ifMatch)
        return Later([=] { done(Failed(EDavFailure::PreconditionFailed, 412)); });
    Erase(href);
    const auto [lostFailure, lost] = FFailures.value(FRequests, {EDavFailure::None, false});
    Later([=] {
        if (lost) return done(Failed(lostFailure, 0));
        done({});
    });
}

QString TFakeCalendarServer::HrefFor(const QString& uid) const
{
    QString safe;
    // Every character other than a letter, digit, '-' or '.' becomes '_': the uid "a b/c" gives
    // "/cal/a_b_c.ics".
    for (const QChar c : uid) safe += c.isLetterOrNumber() || c == u'-' || c == u'.' ? c : QChar(u'_');
    return QStringLiteral("/cal/") + safe + QStringLiteral(".ics");
}

QString TFakeCalendarServer::Store(const QString& href, const QByteArray& body)
{
    // Each store takes a fresh ETag from the counter, even for an unchanged body.
    FItems[href] = {NewETag(), body};
    Changed(href);
    return FItems[href].ETag;
}

void TFakeCalendarServer::Erase(const QString& href)
{
    FItems.remove(href);
    Changed(href);
}

QByteArray TFakeCalendarServer::Rewritten(const QByteArray& body) const
{
    // Unfolded, its own PRODID and DTSTAMP, and the event's lines in reverse order.
    QByteArray text = body;
    // Unfolds continuation lines by dropping each CRLF that is followed by a space.
    text.replace("\r\n ", "");
    QList<QByteArray> lines = text.split('\n');
    QList<QByteArray> out;
    QList<QByteArray> event;
    bool inEvent = false;
    for (QByteArray line : lines) {
        // Trimming also drops the CR left over from splitting on LF alone.
        line = line.trimmed();
        if (line.isEmpty()) continue;
        // Both lines are replaced by fixed values, so the stored body differs from the one sent.
        if (line.startsWith("PRODID:")) line = "PRODID:-//Radicale//NONSGML Radicale Server//EN";
        if (line.startsWith("DTSTAMP:")) line = "DTSTAMP:20300101T000000Z";
        if (line == "BEGIN:VEVENT") {
            inEvent = true;
            out << line;
            continue;
        }
        if (line == "END:VEVENT") {
            inEvent = false;
            // The alarm stays one block, at the end.
            QList<QByteArray> plain, alarm;
            bool inAlarm = false;
            // Lines from BEGIN:VALARM to END:VALARM go to the alarm block in their own order; only
            // the other event lines are reversed.
            for (const QByteArray& l : event) {
                if (l == "BEGIN:VALARM") inAlarm = true;
                (inAlarm ? alarm : plain) << l;
                if (l == "END:VALARM") inAlarm = false;
            }
            std::reverse(plain.begin(), plain.end());
            out << plain << alarm << line;
            event.clear();
            continue;
        }
        if (inEvent)
            event << line;
        else
            out << line;
    }
    // Lines are joined again with CRLF and a final CRLF, without folding long lines.
    return out.join("\r\n") + "\r\n";
}
