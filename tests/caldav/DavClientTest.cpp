// The CalDAV client against a real Radicale server on 127.0.0.1 (one server per suite,
// a calendar of its own per test), and against a small stand-in server for the answers
// Radicale never gives. Every call is awaited in the event loop, as the program gets it.
#include "caldav/UDavClient.h"
#include "support/RadicaleServer.h"

#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Runs the event loop until the answer of start's call is given, at most 30 seconds.
template <class TAnswer, class TStart> TAnswer Await(TStart start)
{
    // The answer is held in an optional so a missing answer can be told apart from a default one,
    // and so a second call of the callback can be caught.
    std::optional<TAnswer> answer;
    QEventLoop loop;
    // The callback captures the optional and the loop by reference, and quits the loop the moment
    // the client answers; any later answer for the same call is reported as a failure.
    start([&](TAnswer given) {
        EXPECT_FALSE(answer.has_value()) << "an answer came twice";
        answer = std::move(given);
        loop.quit();
    });
    // A call may answer while start is still running; the loop is only run when no answer came
    // yet, since nothing would quit it otherwise before the 30-second timer.
    if (!answer) {
        // The timer takes the loop as its context object, so it is dropped together with the loop
        // when the answer comes first.
        QTimer::singleShot(30'000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!answer) ADD_FAILURE() << "no answer";
    // When the time ran out, a default answer is returned after the failure is recorded, so each
    // TAnswer must be default-constructible.
    return answer.value_or(TAnswer{});
}

// Gathers the three arguments of a listing callback into one value that Await can return.
struct TListed {
    TDavStatus Status;
    std::vector<TDavItemRef> Items;
    QString Token;
};
// Gathers the status and the new ETag that a write hands to its callback.
struct TPut {
    TDavStatus Status;
    QString ETag;
};

// Waits for a listing of the client's calendar and returns its status, item references and sync
// token together.
TListed List(TDavClient& client)
{
    return Await<TListed>([&](auto done) {
        client.List([done](const TDavStatus& s, std::vector<TDavItemRef> items, QString token) {
            done(TListed{s, std::move(items), token});
        });
    });
}

// An empty token asks for every item. The status is always expected to be OK; callers that need to
// look at it pass a pointer to receive a copy.
TDavChanges Changes(TDavClient& client, const QString& token, TDavStatus* status = nullptr)
{
    auto [s, changes] = Await<std::pair<TDavStatus, TDavChanges>>([&](auto done) {
        client.Changes(token, [done](const TDavStatus& s, TDavChanges c) { done(std::pair(s, std::move(c))); });
    });
    EXPECT_TRUE(s.Ok()) << s.Message.toStdString();
    if (status) *status = s;
    return changes;
}

// An empty ifMatch writes the item as new, which the client sends as If-None-Match: *; a given
// ETag makes the write conditional on it.
TPut Put(TDavClient& client, const QString& href, const QByteArray& body, const QString& ifMatch = {})
{
    return Await<TPut>([&](auto done) {
        client.Put(href, body, ifMatch, [done](const TDavStatus& s, QString etag) { done(TPut{s, etag}); });
    });
}

// The remove callback already takes just a status, so done is passed to the client directly.
TDavStatus Remove(TDavClient& client, const QString& href, const QString& ifMatch)
{
    return Await<TDavStatus>([&](auto done) { client.Remove(href, ifMatch, done); });
}

// Builds a minimal iCalendar event with the given UID and summary that repeats yearly on the last
// day of February. The title is joined as text and encoded as UTF-8, so non-ASCII summaries reach
// the server as UTF-8 bytes.
QByteArray Event(const QString& uid, const QString& title)
{
    return ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Ovenna//Marlune//JA\r\nBEGIN:VEVENT\r\nUID:" + uid +
            "\r\nDTSTAMP:20240101T000000Z\r\nDTSTART;VALUE=DATE:20000229\r\nSUMMARY:" + title +
            "\r\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
        .toUtf8();
}

// The hrefs are sorted so that a comparison does not depend on the order in which the server lists
// the items.
QStringList HrefsOf(const std::vector<TDavItemRef>& items)
{
    QStringList hrefs;
    for (const auto& item : items) hrefs.append(item.Href);
    hrefs.sort();
    return hrefs;
}

class DavClientRadicale : public ::testing::Test {
protected:
    // One Radicale process serves the whole suite; it is started once before the first test, and a
    // start failure stops the suite with the server's error.
    static void SetUpTestSuite()
    {
        Server = std::make_unique<TRadicaleServer>();
        QString error;
        ASSERT_TRUE(Server->Start(&error)) << error.toStdString();
    }
    // Resetting the pointer ends the server after the last test of the suite.
    static void TearDownTestSuite() { Server.reset(); }

    // A client of a calendar of this test's own.
    std::unique_ptr<TDavClient> ClientOfNewCalendar(const QString& name)
    {
        // MakeCalendar gives the new calendar's URL, which becomes the account's calendar; the
        // account also carries the base URL and the credentials, and no trusted certificate hash.
        return std::make_unique<TDavClient>(
            Network,
            TDavAccount{Server->MakeCalendar(name), Server->BaseUrl(), Server->User(), Server->Password(), {}});
    }

    // Shared by every test of the suite, while each test gets its own network manager and
    // calendars.
    static std::unique_ptr<TRadicaleServer> Server;
    QNetworkAccessManager Network;
};
// The static member needs this one definition outside the class.
std::unique_ptr<TRadicaleServer> DavClientRadicale::Server;

TEST_F(DavClientRadicale, DiscoveryFindsTheEventCalendarsAndMakesOne)
{
    // Besides a calendar with a display name, one without a display name and one that holds only
    // tasks are made, so that discovery must tell these apart.
    Server->MakeCalendar(QStringLiteral("work"), QStringLiteral("仕事"));
    Server->MakeCalendar(QStringLiteral("plain")); // no display name: its name in the address
    Server->MakeCalendar(QStringLiteral("tasks"), QStringLiteral("やること"), QStringLiteral("VTODO"));
    // The account names no calendar, only the base URL, so the client has to find the user's home
    // and its calendars itself.
    TDavClient client(Network, TDavAccount{{}, Server->BaseUrl(), Server->User(), Server->Password(), {}});

    using TFound = std::tuple<TDavStatus, QUrl, std::vector<TDavCalendar>>;
    // Kept as a lambda so discovery can be run again after a calendar is made.
    const auto discover = [&] {
        return Await<TFound>([&](auto done) {
            client.Discover([done](const TDavStatus& s, QUrl home, std::vector<TDavCalendar> calendars) {
                done(TFound{s, home, std::move(calendars)});
            });
        });
    };
    // Maps display names to URLs; if two calendars shared a name, the one listed later would win.
    const auto names = [](const std::vector<TDavCalendar>& calendars) {
        std::map<QString, QUrl> byName;
        for (const auto& calendar : calendars) byName[calendar.DisplayName] = calendar.Url;
        return byName;
    };
    // The status, the home URL and the calendars are bound by name here and rebound with std::tie
    // further down.
    auto [status, home, calendars] = discover();
    ASSERT_TRUE(status.Ok()) << status.Message.toStdString();
    // The home found must be the one the server gives for the user.
    EXPECT_EQ(home, Server->UserUrl());
    auto found = names(calendars);
    // If the display name was not found, operator[] yields an empty QUrl, so the comparison fails
    // and shows that empty URL.
    EXPECT_EQ(found[u"仕事"_qs], Server->CalendarUrl(u"work"_qs));
    // Radicale names a calendar without a display name by its path.
    EXPECT_TRUE(std::any_of(calendars.begin(), calendars.end(),
                            [&](const TDavCalendar& c) { return c.Url == Server->CalendarUrl(u"plain"_qs); }));
    // The tasks-only calendar must be left out, even though it has a display name.
    EXPECT_FALSE(found.contains(u"やること"_qs)) << "a calendar without events is not offered";

    // The calendar is made under the home that discovery returned, and its URL comes back with the
    // status.
    const auto [made, url] = Await<std::pair<TDavStatus, QUrl>>([&](auto done) {
        client.MakeCalendar(home, QStringLiteral("Marlune"),
                            [done](const TDavStatus& s, QUrl u) { done(std::pair(s, u)); });
    });
    ASSERT_TRUE(made.Ok()) << made.Message.toStdString();
    // Discovery is repeated so the new calendar must appear under its display name at the very URL
    // MakeCalendar gave.
    std::tie(status, home, calendars) = discover();
    ASSERT_TRUE(status.Ok());
    found = names(calendars);
    ASSERT_TRUE(found.contains(u"Marlune"_qs));
    EXPECT_EQ(found[u"Marlune"_qs], url);

    // The new calendar takes items.
    TDavClient inNew(Network, TDavAccount{url, {}, Server->User(), Server->Password(), {}});
    // This account names only the new calendar's URL and no base URL, and the write is made with
    // the client's own href for the UID.
    EXPECT_TRUE(Put(inNew, inNew.HrefFor(u"new@x"_qs), Event(u"new@x"_qs, u"誕生日"_qs)).Status.Ok());
}

TEST_F(DavClientRadicale, WritesOnlyOverTheETagItRead)
{
    // Each test makes its own calendar on the shared server, so one test's items never show up in
    // another's listing.
    auto client = ClientOfNewCalendar(QStringLiteral("conditional"));
    const QString href = client->HrefFor(QStringLiteral("uid-1@marlune"));
    // The href is a path, not a full URL: the calendar's path followed by the UID and ".ics", with
    // the "@" left unescaped.
    EXPECT_EQ(href, u"/anna/conditional/uid-1@marlune.ics");

    const TPut created = Put(*client, href, Event(u"uid-1@marlune"_qs, u"結婚記念日"_qs));
    ASSERT_TRUE(created.Status.Ok()) << created.Status.Message.toStdString();
    // The ETag is handed over without its quotes, so it can be passed back straight as ifMatch.
    EXPECT_FALSE(created.ETag.isEmpty());
    EXPECT_FALSE(created.ETag.contains(u'"'));

    // A second "new" item at the same href is refused: another device made it meanwhile.
    const TPut again = Put(*client, href, Event(u"uid-1@marlune"_qs, u"別の端末"_qs));
    // The write carries no ETag, so it is sent as a new item; the item already exists, so the
    // server refuses with 412 and the client maps it to PreconditionFailed with a message.
    EXPECT_EQ(again.Status.Failure, EDavFailure::PreconditionFailed);
    EXPECT_EQ(again.Status.HttpStatus, 412);
    EXPECT_FALSE(again.Status.Message.isEmpty());

    // Passing the ETag from the creation makes this a conditional overwrite, which succeeds and
    // yields a different ETag.
    const TPut changed = Put(*client, href, Event(u"uid-1@marlune"_qs, u"結婚記念日（銀婚式）"_qs), created.ETag);
    ASSERT_TRUE(changed.Status.Ok()) << changed.Status.Message.toStdString();
    EXPECT_NE(changed.ETag, created.ETag);

    // The ETag read before the change is stale now, for a write and for a removal.
    EXPECT_EQ(Put(*client, href, Event(u"uid-1@marlune"_qs, u"古い"_qs), created.ETag).Status.Failure,
              EDavFailure::PreconditionFailed);
    // A removal over the stale ETag fails in the same way as a write over it.
    EXPECT_EQ(Remove(*client, href, created.ETag).Failure, EDavFailure::PreconditionFailed);
    // The listing shows whether either refused request touched the item.
    const TListed kept = List(*client);
    ASSERT_EQ(kept.Items.size(), 1u);
    EXPECT_EQ(kept.Items[0].ETag, changed.ETag) << "a refused write changed the item";
    // The listing and the changes name the item as it was written, though Radicale spells
    // the "@" of its name as %40.
    EXPECT_EQ(kept.Items[0].Href, href);
    // An empty token asks for the calendar's full content, which still names the item by the same
    // href.
    const TDavChanges changes = Changes(*client, QString());
    ASSERT_EQ(changes.Changed.size(), 1u);
    EXPECT_EQ(changes.Changed[0].Href, href);

    // Removal over the current ETag succeeds, the calendar is then empty, and a second removal of
    // the gone item reports NotFound rather than a precondition failure.
    EXPECT_TRUE(Remove(*client, href, changed.ETag).Ok());
    EXPECT_TRUE(List(*client).Items.empty());
    EXPECT_EQ(Remove(*client, href, changed.ETag).Failure, EDavFailure::NotFound);
}

TEST_F(DavClientRadicale, ListsAndGivesChangesSinceAToken)
{
    auto client = ClientOfNewCalendar(QStringLiteral("changes"));
    // Maps each href the client made to the ETag its write returned, so the listing can be checked
    // item by item.
    std::map<QString, QString> etags;
    // Radicale sends "@" as "%40": the hrefs of a listing still equal the ones the client makes.
    for (const char* uid : {"a@marlune", "b", "c"}) {
        // "a@marlune" is the UID whose "@" the server escapes in its listing; "b" and "c" are
        // plain.
        const QString href = client->HrefFor(QString::fromLatin1(uid));
        const TPut put = Put(*client, href, Event(QString::fromLatin1(uid), u"記念日"_qs));
        ASSERT_TRUE(put.Status.Ok());
        etags[href] = put.ETag;
    }
    const TListed listed = List(*client);
    ASSERT_TRUE(listed.Status.Ok()) << listed.Status.Message.toStdString();
    ASSERT_EQ(listed.Items.size(), 3u);
    // If the listing spelled an href differently, etags[] would give an empty string and the check
    // would fail for that item.
    for (const auto& item : listed.Items) EXPECT_EQ(item.ETag, etags[item.Href]) << item.Href.toStdString();
    ASSERT_FALSE(listed.Token.isEmpty());

    // Nothing changed: nothing reported, the same token.
    const TDavChanges none = Changes(*client, listed.Token);
    // Asking with the listing's own token must report no changes and must not flag the token as
    // expired.
    EXPECT_TRUE(none.Changed.empty());
    EXPECT_TRUE(none.Removed.isEmpty());
    EXPECT_FALSE(none.TokenExpired);

    // Item a is changed over its ETag and item b removed over its ETag, while item c stays
    // untouched.
    const QString hrefA = client->HrefFor(u"a@marlune"_qs), hrefB = client->HrefFor(u"b"_qs);
    const TPut changedA = Put(*client, hrefA, Event(u"a@marlune"_qs, u"変更"_qs), etags[hrefA]);
    ASSERT_TRUE(changedA.Status.Ok());
    ASSERT_TRUE(Remove(*client, hrefB, etags[hrefB]).Ok());
    const TDavChanges since = Changes(*client, listed.Token);
    // Only a is changed and only b removed; c must not appear, and a's reported ETag must be the
    // one its write returned.
    ASSERT_EQ(since.Changed.size(), 1u);
    EXPECT_EQ(since.Changed[0].Href, hrefA);
    EXPECT_EQ(since.Changed[0].ETag, changedA.ETag);
    EXPECT_EQ(since.Removed, QStringList{hrefB});
    // A new token is handed out, different from the one the listing gave, for the next round of
    // changes.
    EXPECT_FALSE(since.SyncToken.isEmpty());
    EXPECT_NE(since.SyncToken, listed.Token);

    // Without a token: every item there is.
    EXPECT_EQ(HrefsOf(Changes(*client, QString()).Changed), (QStringList{hrefA, client->HrefFor(u"c"_qs)}));

    // A token the server does not know (an old one it dropped, or another server's).
    for (const QString& unknown :
         {u"http://radicale.org/ns/sync/0000000000000000000000000000000000000000"_qs, u"not a token"_qs}) {
        // The status is taken out so that it can be checked for each token separately.
        TDavStatus status;
        const TDavChanges expired = Changes(*client, unknown, &status);
        // A token the server rejects is reported through TokenExpired, with an OK status rather
        // than a failure.
        EXPECT_TRUE(status.Ok()) << unknown.toStdString();
        EXPECT_TRUE(expired.TokenExpired) << unknown.toStdString();
    }
}

TEST_F(DavClientRadicale, FetchesManyItemsInBatchesAndLeavesOutTheMissing)
{
    // Items are written straight into the server's storage, so no client request is made before
    // the fetch.
    auto client = ClientOfNewCalendar(QStringLiteral("many"));
    // Seven items more than one batch, plus the missing href added below, still fit in two
    // batches.
    constexpr int Count = TDavClient::FetchBatchSize + 7; // two batches
    QStringList hrefs;
    for (int i = 0; i < Count; ++i) {
        const QString uid = QStringLiteral("item-%1").arg(i);
        Server->WriteItem(u"many"_qs, uid + u".ics", Event(uid, QStringLiteral("題名 %1").arg(i)));
        hrefs.append(client->HrefFor(uid));
    }
    // A href for an item that was never written is mixed in among the others; the fetch must skip
    // it instead of failing.
    hrefs.insert(5, client->HrefFor(u"never-there"_qs));

    // Requests are counted from here on, so only the ones the fetch sends are measured.
    const int before = client->RequestsSent();
    const auto [status, items] = Await<std::pair<TDavStatus, std::vector<TDavItem>>>([&](auto done) {
        client->Fetch(hrefs,
                      [done](const TDavStatus& s, std::vector<TDavItem> i) { done(std::pair(s, std::move(i))); });
    });
    ASSERT_TRUE(status.Ok()) << status.Message.toStdString();
    EXPECT_EQ(client->RequestsSent() - before, 2);
    // One item per written UID: the missing href contributes nothing.
    ASSERT_EQ(int(items.size()), Count);
    std::map<QString, const TDavItem*> byHref;
    for (const auto& item : items) byHref[item.Href] = &item;
    EXPECT_FALSE(byHref.contains(client->HrefFor(u"never-there"_qs)));
    // at() throws when the item is absent, which needs Count to be above 103 so that item-103 was
    // written.
    const TDavItem& item = *byHref.at(client->HrefFor(u"item-103"_qs));
    EXPECT_TRUE(item.Body.contains("UID:item-103")) << item.Body.toStdString();
    EXPECT_TRUE(item.Body.contains("SUMMARY:題名 103")) << item.Body.toStdString();
    EXPECT_FALSE(item.ETag.isEmpty());

    // Nothing asked: the answer still comes from the event loop, with no request.
    const auto [emptyStatus, emptyItems] = Await<std::pair<TDavStatus, std::vector<TDavItem>>>([&](auto done) {
        // An empty list of hrefs still answers through the callback, and the request count must
        // not grow.
        client->Fetch({}, [done](const TDavStatus& s, std::vector<TDavItem> i) { done(std::pair(s, std::move(i))); });
    });
    EXPECT_TRUE(emptyStatus.Ok());
    EXPECT_TRUE(emptyItems.empty());
    EXPECT_EQ(client->RequestsSent() - before, 2);
}

TEST_F(DavClientRadicale, NamesWhatFailedInJapanese)
{
    // The calendar exists, so the wrong-password case is refused for its credentials and not for a
    // missing path.
    Server->MakeCalendar(QStringLiteral("failures"));
    // A port the system just gave a listener that is closed again: nobody listens there.
    QTcpServer probe;
    // Port 0 lets the system choose a free port; after close nothing listens there, so a
    // connection is refused.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QUrl nobody(QStringLiteral("http://127.0.0.1:%1/anna/failures/").arg(probe.serverPort()));
    probe.close();

    // Each case gives an account, the failure kind and HTTP status the listing must report, and a
    // phrase its message must contain.
    const struct {
        const char* name;
        QUrl calendar;
        QString password;
        EDavFailure failure;
        int http;
        const char* inMessage;
    } cases[] = {
        {"wrong password", Server->CalendarUrl(u"failures"_qs), u"wrong"_qs, EDavFailure::Unauthorized, 401,
         "パスワードが違います"},
        {"wrong calendar", Server->CalendarUrl(u"no-such-calendar"_qs), Server->Password(), EDavFailure::NotFound, 404,
         "見つかりません"},
        {"server down", nobody, Server->Password(), EDavFailure::ConnectionFailed, 0, "接続を拒否されました"},
        {"unknown host", QUrl(u"http://marlune-no-such-host.invalid/cal/"_qs), Server->Password(),
         EDavFailure::HostNotFound, 0, "marlune-no-such-host.invalid"},
    };
    for (const auto& c : cases) {
        // Each case has its own client, so its request count begins at zero.
        TDavClient client(Network, TDavAccount{c.calendar, {}, Server->User(), c.password, {}});
        // The listing is the call that goes to the network and fails in each case.
        const TListed listed = List(client);
        EXPECT_EQ(listed.Status.Failure, c.failure) << c.name;
        EXPECT_EQ(listed.Status.HttpStatus, c.http) << c.name;
        // For the unknown host the expected phrase is the host name itself, so the message must
        // name it.
        EXPECT_TRUE(listed.Status.Message.contains(QString::fromUtf8(c.inMessage)))
            << c.name << ": " << listed.Status.Message.toStdString();
        // One request per call: the credentials went with it, and a 401 is not retried.
        EXPECT_EQ(client.RequestsSent(), 1) << c.name;
    }
}

TEST(DavClientTls, RefusesASelfSignedCertificateUnlessItsHashIsTrusted)
{
    // A separate server with TLS options, made for this test only; its certificate's hash is what
    // CertificateSha256 gives.
    TRadicaleServer server(TRadicaleServer::TOptions{true});
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    server.MakeCalendar(QStringLiteral("secure"));
    QNetworkAccessManager network;
    // Builds an account for the secure calendar that trusts the given certificate hash; an empty
    // hash trusts none.
    const auto account = [&](const QByteArray& trusted) {
        return TDavAccount{server.CalendarUrl(u"secure"_qs), server.BaseUrl(), server.User(), server.Password(),
                           trusted};
    };

    // With no trusted hash, the self-signed certificate is refused, and the client keeps its hash
    // and a readable description naming the server's address.
    TDavClient untrusted(network, account({}));
    const TListed refused = List(untrusted);
    EXPECT_EQ(refused.Status.Failure, EDavFailure::CertificateNotTrusted);
    EXPECT_TRUE(refused.Status.Message.contains(u"証明書は信頼されていない"_qs))
        << refused.Status.Message.toStdString();
    EXPECT_EQ(untrusted.UntrustedCertificate(), server.CertificateSha256());
    EXPECT_TRUE(untrusted.UntrustedCertificateText().contains(u"127.0.0.1"_qs));

    // Another certificate's hash trusts nothing.
    TDavClient otherTrusted(network, account(QByteArray(64, 'a')));
    EXPECT_EQ(List(otherTrusted).Status.Failure, EDavFailure::CertificateNotTrusted);

    // The hash as the client gave it, and as a fingerprint with colons in capitals.
    for (const QByteArray& trusted : {server.CertificateSha256(), server.CertificateSha256().toUpper()}) {
        TDavClient client(network, account(trusted));
        const TListed listed = List(client);
        EXPECT_TRUE(listed.Status.Ok()) << listed.Status.Message.toStdString();
    }
    // Decoding from hex and encoding again with ':' between bytes turns "ab12" into "AB:12", the
    // usual fingerprint form.
    TDavClient fingerprint(network, account(QByteArray::fromHex(server.CertificateSha256()).toHex(':').toUpper()));
    EXPECT_TRUE(List(fingerprint).Status.Ok());
}

// A stand-in server on 127.0.0.1: it keeps every request it reads and answers each with
// the next canned answer (the last one again when they run out); an empty answer is
// never sent, so the client waits.
class TStandInServer : public QObject {
public:
    // tls: the certificate and key to serve HTTPS with; none: plain HTTP.
    explicit TStandInServer(QList<QByteArray> answers, const TRadicaleServer* tls = nullptr)
        : FAnswers(std::move(answers)), FTls(tls != nullptr)
    {
        // Without a certificate source a plain TCP server is used; with one, the same interface
        // serves TLS.
        if (!tls) {
            FServer = std::make_unique<QTcpServer>();
        } else {
            auto server = std::make_unique<QSslServer>();
            // The certificate and key files come from the server object that made them; the key is
            // read as an elliptic-curve key in the default PEM format.
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setLocalCertificate(QSslCertificate::fromPath(tls->CertificatePath()).value(0));
            QFile key(tls->KeyPath());
            key.open(QIODevice::ReadOnly);
            configuration.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
            server->setSslConfiguration(configuration);
            FServer = std::move(server);
        }
        // Port 0 lets the system choose a free port on the loopback address.
        FServer->listen(QHostAddress::LocalHost, 0);
        // Every connection that becomes available is taken, and each socket's data is fed to Read.
        connect(FServer.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = FServer->nextPendingConnection()) {
                // Parenting the socket to the server object means it is deleted together with it.
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(*socket); });
            }
        });
    }
    // The scheme follows whether TLS is served, and the port is the one the system gave at listen.
    QUrl Url(const QString& path = QStringLiteral("/cal/")) const
    {
        return QUrl(
            QStringLiteral("%1://127.0.0.1:%2%3").arg(FTls ? u"https" : u"http").arg(FServer->serverPort()).arg(path));
    }
    // Each complete request as received: the request line, the headers and any body.
    QList<QByteArray> Requests;

private:
    // Collects the data of one socket until a whole request has arrived, then records it and
    // writes the next answer on that socket.
    void Read(QTcpSocket& socket)
    {
        QByteArray& buffer = FBuffers[&socket];
        buffer += socket.readAll();
        // The headers end at the first blank line; until it has arrived nothing is done.
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) return;
        qsizetype length = 0;
        // Header names are matched in lower case, and mid(15) skips the 15 characters of
        // "content-length:"; without such a header the body counts as empty.
        for (const QByteArray& line : buffer.left(headEnd).split('\n'))
            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
        // For instance, with the blank line at offset 100 and a length of 20, 124 bytes are needed
        // before the request counts as complete.
        if (buffer.size() < headEnd + 4 + length) return;
        Requests.append(buffer.left(headEnd + 4 + length));
        // Only the request just recorded is removed from the buffer, so bytes of a following
        // request stay for the next read.
        buffer.remove(0, headEnd + 4 + length);
        // With two answers, request 1 gets answer 0, request 2 gets answer 1 and every later
        // request gets answer 1 again; with no answers, value(-1) gives an empty array and nothing
        // is sent.
        const QByteArray answer = FAnswers.value(std::min(Requests.size(), FAnswers.size()) - 1);
        if (!answer.isEmpty()) socket.write(answer);
    }

    std::unique_ptr<QTcpServer> FServer;
    QList<QByteArray> FAnswers;
    bool FTls;
    // Unread parts of requests, one buffer per socket.
    std::map<QTcpSocket*, QByteArray> FBuffers;
};

// Content-Length is worked out from the body, so each header in headers must end with its own
// CRLF.
QByteArray Answer(const char* statusLine, const QByteArray& headers, const QByteArray& body)
{
    return "HTTP/1.1 " + QByteArray(statusLine) + "\r\n" + headers +
        "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

TEST(DavClientStandIn, NamesTheFailuresOfAnswersRadicaleNeverGives)
{
    // Headers of a CalDAV server with an XML body, so the XML cases get past the check for CalDAV
    // and fail in parsing.
    const QByteArray dav = "DAV: 1, 2, calendar-access\r\nContent-Type: application/xml\r\n";
    const struct {
        const char* name;
        QByteArray answer;
        EDavFailure failure;
        int http;
        const char* inMessage;
    } cases[] = {
        {"server error", Answer("500 Internal Server Error", {}, "boom"), EDavFailure::ServerError, 500, "（500）"},
        {"bad gateway", Answer("502 Bad Gateway", {}, {}), EDavFailure::ServerError, 502, "障害"},
        {"storage full", Answer("507 Insufficient Storage", {}, {}), EDavFailure::InsufficientStorage, 507, "容量"},
        {"forbidden", Answer("403 Forbidden", {}, {}), EDavFailure::Forbidden, 403, "許可"},
        {"a web page, no CalDAV", Answer("200 OK", "Content-Type: text/html\r\n", "<html><body>Hello</body></html>"),
         EDavFailure::NotCalDav, 200, "CalDAV"},
        {"unreadable XML", Answer("207 Multi-Status", dav, "<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>"),
         EDavFailure::MalformedResponse, 207, "読み取れません"},
        {"XML of another kind", Answer("207 Multi-Status", dav, "<D:prop xmlns:D=\"DAV:\"/>"),
         EDavFailure::MalformedResponse, 207, "読み取れません"},
        {"no answer in time", QByteArray(), EDavFailure::Timeout, 0, "時間内に応答がありません"},
        {"an answer too large to hold",
         Answer("207 Multi-Status", dav,
                "<D:multistatus xmlns:D=\"DAV:\">" + QByteArray(200'000, ' ') + "</D:multistatus>"),
         EDavFailure::MalformedResponse, 207, "大きすぎます"},
    };
    // Each case has a fresh server that gives its one answer to every request, and a fresh client
    // and network manager.
    for (const auto& c : cases) {
        TStandInServer server({c.answer});
        QNetworkAccessManager network;
        TDavClient client(network, TDavAccount{server.Url(), {}, u"anna"_qs, u"pw"_qs, {}});
        // A 500 ms timeout keeps the case without an answer short, and the 100,000-byte limit is
        // below the 200,000 spaces of the oversized answer.
        client.SetTimeout(std::chrono::milliseconds(500));
        client.SetAnswerLimit(100'000);
        const TListed listed = List(client);
        EXPECT_EQ(listed.Status.Failure, c.failure) << c.name;
        EXPECT_EQ(listed.Status.HttpStatus, c.http) << c.name;
        EXPECT_TRUE(listed.Status.Message.contains(QString::fromUtf8(c.inMessage)))
            << c.name << ": " << listed.Status.Message.toStdString();
        // No failure may hand out partial items.
        EXPECT_TRUE(listed.Items.empty()) << c.name;
    }
}

TEST(DavClientStandIn, SendsTheCredentialsWithTheFirstRequestAndNeverRetriesA401)
{
    // The first request gets 401 and any later one the empty multistatus, so a retry by the client
    // would succeed and show up in the request count.
    TStandInServer server(
        {Answer("401 Unauthorized", "WWW-Authenticate: Basic realm=\"cal\"\r\n", "no"),
         Answer("207 Multi-Status", "Content-Type: application/xml\r\n", R"(<D:multistatus xmlns:D="DAV:"/>)")});
    QNetworkAccessManager network;
    // The password has a non-ASCII letter, so the Basic credentials are the base64 of the bytes of
    // "user:password" as the literal holds them.
    TDavClient client(network, TDavAccount{server.Url(), {}, u"anna"_qs, u"pässword"_qs, {}});
    EXPECT_EQ(List(client).Status.Failure, EDavFailure::Unauthorized);
    ASSERT_EQ(server.Requests.size(), 1);
    EXPECT_EQ(client.RequestsSent(), 1);
    const QByteArray credentials = "Authorization: Basic " + QByteArray("anna:pässword").toBase64() + "\r\n";
    // A listing is a PROPFIND on the calendar's path with depth 1, carrying the credentials at
    // once instead of waiting for a challenge.
    EXPECT_TRUE(server.Requests[0].startsWith("PROPFIND /cal/ HTTP/1.1\r\n")) << server.Requests[0].toStdString();
    EXPECT_TRUE(server.Requests[0].contains(credentials)) << server.Requests[0].toStdString();
    EXPECT_TRUE(server.Requests[0].contains("Depth: 1\r\n"));

    // The next call: again one request, credentials included.
    EXPECT_TRUE(List(client).Status.Ok());
    ASSERT_EQ(server.Requests.size(), 2);
    EXPECT_TRUE(server.Requests[1].contains(credentials));
}

TEST(DavClientStandIn, ConditionalWritesCarryTheETagAndGiveTheNewOne)
{
    // The first answer gives a weak ETag; the second answers the removal with no content.
    TStandInServer server({Answer("201 Created", "ETag: W/\"new-1\"\r\n", {}), Answer("204 No Content", {}, {})});
    QNetworkAccessManager network;
    TDavClient client(network, TDavAccount{server.Url(), {}, u"anna"_qs, u"pw"_qs, {}});
    // The UID holds a space, a slash and a non-ASCII letter, so its href cannot be built from it
    // as it is.
    const TPut put = Put(client, client.HrefFor(u"a b/ü"_qs), "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    EXPECT_TRUE(put.Status.Ok());
    // The W/ prefix and the quotes are taken off the ETag the server gave.
    EXPECT_EQ(put.ETag, u"new-1");
    ASSERT_EQ(server.Requests.size(), 1);
    // A UID that is no safe file name goes by its hash.
    const QByteArray line =
        "PUT /cal/" + QCryptographicHash::hash("a b/ü", QCryptographicHash::Sha256).toHex() + ".ics HTTP/1.1";
    EXPECT_TRUE(server.Requests[0].startsWith(line)) << server.Requests[0].toStdString();
    // A write without an ETag asks the server to refuse it if the item already exists.
    EXPECT_TRUE(server.Requests[0].contains("If-None-Match: *\r\n"));

    EXPECT_TRUE(Remove(client, u"/cal/x.ics"_qs, u"e-7"_qs).Ok());
    ASSERT_EQ(server.Requests.size(), 2);
    EXPECT_TRUE(server.Requests[1].startsWith("DELETE /cal/x.ics HTTP/1.1"));
    // The ETag given without quotes is sent in quotes in If-Match.
    EXPECT_TRUE(server.Requests[1].contains("If-Match: \"e-7\"\r\n"));
}

TEST(DavClientStandIn, FollowsARedirectOnTheServerButNeverFromHttpsToHttp)
{
    const QByteArray multistatus =
        Answer("207 Multi-Status", "Content-Type: application/xml\r\n", R"(<D:multistatus xmlns:D="DAV:"/>)");
    QNetworkAccessManager network;
    {
        // The redirect names a relative path, which is resolved against the same server.
        TStandInServer server({Answer("301 Moved Permanently", "Location: /moved/\r\n", {}), multistatus});
        TDavClient client(network, TDavAccount{server.Url(), {}, u"anna"_qs, u"pw"_qs, {}});
        const TListed listed = List(client);
        EXPECT_TRUE(listed.Status.Ok()) << listed.Status.Message.toStdString();
        // The redirected request goes out with the credentials as well and counts as a second
        // request sent.
        ASSERT_EQ(server.Requests.size(), 2);
        EXPECT_TRUE(server.Requests[1].startsWith("PROPFIND /moved/ HTTP/1.1\r\n"));
        EXPECT_TRUE(server.Requests[1].contains("Authorization: Basic "));
        EXPECT_EQ(client.RequestsSent(), 2);
    }
    // An HTTPS server (trusted by its hash) that sends the client to plain HTTP: the
    // password would travel in clear, so the client stops before it asks there.
    TRadicaleServer certificate;
    QString error;
    ASSERT_TRUE(certificate.MakeCertificate(&error)) << error.toStdString();
    // The plain server is made first, because the secure one's redirect must name its URL and
    // port.
    TStandInServer plain({multistatus});
    TStandInServer secure({Answer("302 Found", "Location: " + plain.Url().toEncoded() + "\r\n", {})}, &certificate);
    // The secure server is trusted by the hash of its certificate, so TLS passes and only the
    // redirect is left to refuse.
    TDavClient client(network, TDavAccount{secure.Url(), {}, u"anna"_qs, u"pw"_qs, certificate.CertificateSha256()});
    const TListed listed = List(client);
    // The refused redirect is reported as Other, with a message naming the unsafe destination.
    EXPECT_EQ(listed.Status.Failure, EDavFailure::Other);
    EXPECT_TRUE(listed.Status.Message.contains(u"安全でない転送先"_qs)) << listed.Status.Message.toStdString();
    // The secure server got just the first request, and the plain one got nothing.
    EXPECT_EQ(secure.Requests.size(), 1);
    EXPECT_TRUE(plain.Requests.isEmpty());
}

} // namespace
