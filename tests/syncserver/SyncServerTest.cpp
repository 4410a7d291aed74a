// The sync against a real Radicale server on 127.0.0.1, mostly through the marlune-sync
// program run as a process on a data file of the test. Another device is played by the
// test writing to the server (by CalDAV, or into the server's storage folder). One server
// serves every test of the binary, each test with a calendar of its own.
#include "caldav/UDavClient.h"
#include "formats/UCalDavEvent.h"
#include "storage/MEvent.h"
#include "storage/MSync.h"
#include "support/RadicaleServer.h"
#include "support/TestDatabase.h"
#include "sync/SyncDriver.h"
#include "sync/USyncLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// A server that fails to start records a test failure, but is still returned. The test then goes
// on and fails at its first request.
TRadicaleServer& StartedServer(TRadicaleServer& server)
{
    QString error;
    if (!server.IsRunning() && !server.Start(&error)) ADD_FAILURE() << "radicale: " << error.toStdString();
    return server;
}

// A function-local static, so one server serves every test of the binary and is started on the
// first call.
TRadicaleServer& Server()
{
    static TRadicaleServer server;
    return StartedServer(server);
}

// A second static server built with the option set. Only the certificate cases use it.
TRadicaleServer& TlsServer()
{
    static TRadicaleServer server(TRadicaleServer::TOptions{true});
    return StartedServer(server);
}

// Runs an asynchronous call to its end on a loop of its own, waiting for the server as long
// as its client does.
template <class Call> void Await(Call call, int limitMs = 600000)
{
    QEventLoop loop;
    bool done = false;
    call([&] {
        done = true;
        loop.quit();
    });
    if (!done) {
        QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ASSERT_TRUE(done) << "the server did not answer";
}

// Another device that reaches the calendar by CalDAV.
class TDavOther : public TOtherClient {
public:
    // FNetwork is declared before FClient and so is built first; FClient is handed that reference.
    explicit TDavOther(const QUrl& calendar)
        : FClient(FNetwork, TDavAccount{calendar, {}, Server().User(), Server().Password(), {}})
    {
    }
    // Lists every href of the calendar with its current ETag.
    QHash<QString, QString> ETags()
    {
        QHash<QString, QString> etags;
        Await([&](auto done) {
            FClient.List([&, done](const TDavStatus& status, std::vector<TDavItemRef> items, QString) {
                EXPECT_TRUE(status.Ok()) << status.Message.toStdString();
                for (const TDavItemRef& item : items) etags.insert(item.Href, item.ETag);
                done();
            });
        });
        return etags;
    }
    // An empty calendar is not fetched at all. The result is a QMap ordered by href, so two
    // readings of the same server compare equal.
    QMap<QString, QByteArray> Items() override
    {
        QMap<QString, QByteArray> bodies;
        const QStringList hrefs = ETags().keys();
        if (hrefs.isEmpty()) return bodies;
        Await([&](auto done) {
            FClient.Fetch(hrefs, [&, done](const TDavStatus& status, std::vector<TDavItem> items) {
                EXPECT_TRUE(status.Ok()) << status.Message.toStdString();
                for (const TDavItem& item : items) bodies.insert(item.Href, item.Body);
                done();
            });
        });
        return bodies;
    }
    // Writes over the ETag the server holds now. An href not yet listed gives an empty string.
    void Store(const QString& href, const QByteArray& body) override
    {
        const QString etag = ETags().value(href);
        Await([&](auto done) {
            FClient.Put(href, body, etag, [&, done](const TDavStatus& status, QString) {
                EXPECT_TRUE(status.Ok()) << status.Message.toStdString();
                done();
            });
        });
    }
    // Deletes over the ETag the server holds now; a failing status fails the test.
    void Erase(const QString& href) override
    {
        const QString etag = ETags().value(href);
        Await([&](auto done) {
            FClient.Remove(href, etag, [&, done](const TDavStatus& status) {
                EXPECT_TRUE(status.Ok()) << status.Message.toStdString();
                done();
            });
        });
    }
    TDavClient& Client() { return FClient; }

private:
    QNetworkAccessManager FNetwork;
    TDavClient FClient;
};

// Code stays -1 for a run that was killed.
struct TProgramRun {
    int Code = -1;
    QString Out;
    QString Err;
};

// marlune-sync run to its end (or killed after killAfterMs).
TProgramRun RunProgram(const QStringList& arguments, int killAfterMs = -1,
                       const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(MARLUNE_SYNC_PROGRAM), arguments);
    EXPECT_TRUE(process.waitForStarted());
    // Without a kill time the program gets 180000 ms, three minutes, before the test reports that
    // it did not end.
    const bool ended = process.waitForFinished(killAfterMs >= 0 ? killAfterMs : 180000);
    // A killed run returns the default TProgramRun, Code -1 with no output; the caller ignores it.
    if (!ended && killAfterMs >= 0) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    EXPECT_TRUE(ended) << "marlune-sync did not end";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "marlune-sync crashed";
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Every row of the data file's event and sync tables, to tell that a run changed nothing.
// The server may hand out a new sync token for an unchanged calendar: withToken false leaves
// it out.
QByteArray StoredState(bool withToken = true)
{
    QByteArray state;
    // The local events as LocalSide prints them, then each journal row's UID, href, ETag and
    // content hash.
    for (const QString& line : LocalSide()) state += line.toUtf8() + '\n';
    for (const TSyncRecord& r : TSync::Records())
        state += r.Uid.toUtf8() + ' ' + r.Href.toUtf8() + ' ' + r.ETag.toUtf8() + ' ' + r.Hash.toHex() + '\n';
    // The stored account's calendar URL and user are part of the state, so a run that rewrote the
    // account counts as a change.
    if (const auto account = TSync::LoadAccount()) state += account->CalendarUrl.toUtf8() + account->User.toUtf8();
    if (withToken) state += TSync::SyncToken().toUtf8();
    return state;
}

class SyncServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Counts across the tests of the binary, giving calendar-1, calendar-2 and so on. Each
        // test gets its own calendar on the shared server.
        static int number = 0;
        calendarName = QStringLiteral("calendar-%1").arg(++number);
        calendar = Server().MakeCalendar(calendarName);
        other = std::make_unique<TDavOther>(calendar);
        account.ServerUrl = Server().BaseUrl().toString();
        account.User = Server().User();
        account.CalendarUrl = calendar.toString();
        TSync::SaveAccount(account);
        // The password file is in the test database's folder, with a trailing newline.
        passwordFile = db.Folder() + QStringLiteral("/password");
        WritePassword(Server().Password() + u'\n');
        family = db.AddCategory(QStringLiteral("家族"));
    }
    void WritePassword(const QString& text)
    {
        // Truncates, so a later call replaces the password rather than appending to it.
        QFile file(passwordFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    QStringList Arguments() const
    {
        return {QStringLiteral("--db"), db.Path(), QStringLiteral("--password-file"), passwordFile};
    }
    TProgramRun Sync(int killAfterMs = -1) { return RunProgram(Arguments(), killAfterMs); }
    // Syncs and expects both sides to agree.
    void SyncAgreed()
    {
        // Exit code 0 means the run succeeded; the error output is printed otherwise.
        const TProgramRun run = Sync();
        ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
        ASSERT_EQ(LocalSide(), ServerSide(*other));
    }
    // A phone's item written into the server's storage, as another device leaves it.
    void WriteOnServer(const QString& uid, int date, const QString& title)
    {
        // Written straight into the server's storage as <uid>.ics, bypassing CalDAV.
        Server().WriteItem(calendarName, uid + QStringLiteral(".ics"), PhoneItem(uid, date, title));
    }
    int EventCount() { return int(TEvent::Search(TEventCondition{}).size()); }

    TTestDatabase db;
    QString calendarName;
    QUrl calendar;
    std::unique_ptr<TDavOther> other;
    TSyncAccount account;
    QString passwordFile;
    int family = 0;
};

TEST_F(SyncServerTest, FirstSyncSendsAndReceivesThenAgreesWithoutChange)
{
    AddSyncEvent(19800229, QStringLiteral("母の誕生日"), family, TNonLeapYearProc::Display301);
    AddSyncEvent(20100512, QStringLiteral("結婚記念日"), family);
    WriteOnServer(QStringLiteral("phone-1"), 19950704, QStringLiteral("友人の誕生日"));

    // Two local events go up and one phone item comes down, so each side ends with three.
    SyncAgreed();
    EXPECT_EQ(EventCount(), 3);
    EXPECT_EQ(other->Items().size(), 3);
    // The phone's item appears among the local lines with the category 同期, not the family
    // category.
    EXPECT_TRUE(LocalSide().join(u'\n').contains(QStringLiteral("友人の誕生日 /  / 同期")));

    // Nothing changed since: a second run agrees and changes nothing on either side.
    const QByteArray before = StoredState(false);
    const QMap<QString, QByteArray> server = other->Items();
    SyncAgreed();
    EXPECT_EQ(StoredState(false), before);
    EXPECT_EQ(other->Items(), server);
}

TEST_F(SyncServerTest, EditsAndDeletionsOnEachSideReachTheOther)
{
    // Four events: one renamed and one deleted here, one edited and one erased on the server.
    const int kept = AddSyncEvent(20000101, QStringLiteral("残す"), family);
    const int gone = AddSyncEvent(20000202, QStringLiteral("消す"), family);
    AddSyncEvent(20000303, QStringLiteral("電話で直す"), family);
    AddSyncEvent(20000404, QStringLiteral("電話で消す"), family);
    SyncAgreed();

    RenameEvent(kept, QStringLiteral("残す (直した)"));
    TEvent::DeleteById(gone);
    // HrefOfTitle finds the server href of the item with that title.
    const QString phoneEdit = HrefOfTitle(*other, QStringLiteral("電話で直す"));
    other->Store(phoneEdit, WithTitle(other->Items().value(phoneEdit), QStringLiteral("電話で直した")));
    other->Erase(HrefOfTitle(*other, QStringLiteral("電話で消す")));

    SyncAgreed();
    // Sorted, so the order of events in the search does not matter.
    const QStringList titles = [&] {
        QStringList all;
        for (const auto& event : TEvent::Search(TEventCondition{})) all << event->Title();
        all.sort();
        return all;
    }();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("残す (直した)"), QStringLiteral("電話で直した")}));
}

TEST_F(SyncServerTest, EventChangedOnBothSidesIsMarkedAndTheRestSyncs)
{
    struct TCase {
        const char* Name;
        // The phone's edit of the item.
        std::function<QByteArray(const QByteArray&)> PhoneEdit;
    };
    const std::vector<TCase> cases = {
        {"title", [](const QByteArray& body) { return WithTitle(body, QStringLiteral("電話の題名")); }},
        {"rule",
         [](QByteArray body) {
             // Changes the item's recurrence rule rather than its title, so the conflict comes
             // from a field other than the title.
             return body.replace("RRULE:FREQ=YEARLY", "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1");
         }},
    };
    // Each case adds events of its own beside those of the cases before.
    for (size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.Name);
        const QString name = QString::fromLatin1(c.Name);
        const int both = AddSyncEvent(19840229, QStringLiteral("両方で直す ") + name, family);
        const int mine = AddSyncEvent(19900101, QStringLiteral("こちらだけ ") + name, family);
        const TProgramRun first = Sync();
        // The first case starts clean and gets 0. Later cases still have the earlier case's
        // conflict waiting, so they exit with 3.
        ASSERT_EQ(first.Code, i == 0 ? 0 : 3) << first.Err.toStdString();

        RenameEvent(both, QStringLiteral("この端末の題名 ") + name);
        RenameEvent(mine, QStringLiteral("こちらだけ (直した) ") + name);
        const QString href = HrefOfTitle(*other, QStringLiteral("両方で直す ") + name);
        const QByteArray phoneBody = c.PhoneEdit(other->Items().value(href));
        // The phone's edit is stored over the current ETag, after the local rename of the same
        // event.
        other->Store(href, phoneBody);
        WriteOnServer(QStringLiteral("phone-new-") + name, 20200606, QStringLiteral("電話の新規 ") + name);

        const TProgramRun run = Sync();
        // Exit 3 means the run synced with a conflict left to the user. The error output names it.
        EXPECT_EQ(run.Code, 3) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(QStringLiteral("両方で変更"))) << run.Err.toStdString();
        // Neither side of the conflict is overwritten; it is marked; the rest is synced.
        EXPECT_EQ(TEvent::FindById(both)->Title(), QStringLiteral("この端末の題名 ") + name);
        // Both bodies are read into fields and compared, so a re-serialised but equal item still
        // passes.
        EXPECT_EQ(ReadCalDavItem(other->Items().value(href), QStringLiteral("同期")).Fields,
                  ReadCalDavItem(phoneBody, QStringLiteral("同期")).Fields);
        ASSERT_EQ(TSync::Conflicts().size(), i + 1);
        const std::vector<TSyncConflict> conflicts = TSync::Conflicts();
        EXPECT_TRUE(std::any_of(conflicts.cbegin(), conflicts.cend(),
                                [&](const TSyncConflict& conflict) { return conflict.EventId == both; }));
        EXPECT_FALSE(HrefOfTitle(*other, QStringLiteral("こちらだけ (直した) ") + name).isEmpty());
        EXPECT_TRUE(LocalSide().join(u'\n').contains(QStringLiteral("電話の新規 ") + name));
        // Still there for the user at the next run.
        EXPECT_EQ(Sync().Code, 3);
        EXPECT_EQ(TSync::Conflicts().size(), i + 1);
    }
}

// The server as another device changes it between the sync's reading and its first
// write over an ETag: the client's write is answered 412 by Radicale itself.
class TRacingServer : public TCalendarServer {
public:
    // Forwards every call to inner. Only Put is changed.
    TRacingServer(TCalendarServer& inner, std::function<void(const QString& href)> race)
        : FInner(inner), FRace(std::move(race))
    {
    }
    void List(std::function<void(const TDavStatus&, std::vector<TDavItemRef>, QString)> done) override
    {
        FInner.List(std::move(done));
    }
    void Changes(const QString& token, std::function<void(const TDavStatus&, TDavChanges)> done) override
    {
        FInner.Changes(token, std::move(done));
    }
    void Fetch(const QStringList& hrefs, std::function<void(const TDavStatus&, std::vector<TDavItem>)> done) override
    {
        FInner.Fetch(hrefs, std::move(done));
    }
    void Put(const QString& href, const QByteArray& body, const QString& ifMatch,
             std::function<void(const TDavStatus&, QString)> done) override
    {
        // Only the first conditional Put fires the race. Later writes, and writes with no
        // If-Match, go through untouched.
        if (!ifMatch.isEmpty() && !FRaced) {
            FRaced = true;
            FRace(href);
        }
        // Captures this, so the racing server must outlive the sync's callbacks; the test keeps it
        // alive for the whole RunSync call.
        FInner.Put(href, body, ifMatch, [this, done](const TDavStatus& status, QString etag) {
            if (status.HttpStatus == 412) ++Refused;
            done(status, std::move(etag));
        });
    }
    void Remove(const QString& href, const QString& ifMatch, std::function<void(const TDavStatus&)> done) override
    {
        FInner.Remove(href, ifMatch, std::move(done));
    }
    QString HrefFor(const QString& uid) const override { return FInner.HrefFor(uid); }
    int RequestsSent() const override { return FInner.RequestsSent(); }
    int Refused = 0;

private:
    TCalendarServer& FInner;
    std::function<void(const QString&)> FRace;
    bool FRaced = false;
};

TEST_F(SyncServerTest, WriteRefusedAsChangedMeanwhileIsSettledWithoutLoss)
{
    struct TCase {
        const char* Name;
        bool SameContent; // the other device rewrote the item without changing an event's field
        int ExpectedExit;
    };
    // Each case is copied out of a braced list of temporaries.
    for (const TCase c : {TCase{"rewritten", true, 0}, TCase{"edited", false, 3}}) {
        SCOPED_TRACE(c.Name);
        // Each case adds an event of its own beside that of the case before.
        const int id = AddSyncEvent(20010911, QStringLiteral("競争 ") + QString::fromLatin1(c.Name), family);
        SyncAgreed();
        RenameEvent(id, QStringLiteral("この端末で直した"));
        const QString href = HrefOfTitle(*other, QStringLiteral("競争 ") + QString::fromLatin1(c.Name));
        QByteArray raced = other->Items().value(href);
        // Inserting a line before DTSTAMP changes the body, and so the ETag, but no event field.
        // The other case changes the title.
        raced = c.SameContent ? raced.replace("DTSTAMP:", "X-OTHER:1\r\nDTSTAMP:")
                              : WithTitle(raced, QStringLiteral("電話で直した"));
        // The storage file name is the href's last segment with percent-encoding undone.
        const QString fileName = QUrl::fromPercentEncoding(href.section(u'/', -1).toUtf8());

        QNetworkAccessManager network;
        TDavClient client(network, TDavAccount{calendar, {}, Server().User(), Server().Password(), {}});
        // The race writes into storage directly, so the server's ETag moves and the client's
        // If-Match write is refused.
        TRacingServer racing(client, [&](const QString&) { Server().WriteItem(calendarName, fileName, raced); });
        // Runs the sync in-process against the racing server, not through the program.
        const TSyncOutcome outcome = RunSync(racing, *TSync::LoadAccount());
        // Only one write is raced, so exactly one refusal is expected.
        EXPECT_EQ(racing.Refused, 1);
        EXPECT_NE(outcome.Result, TSyncOutcome::EResult::Failed) << outcome.Message.toStdString();

        // The next run settles it: the same events on both sides, or the conflict kept.
        const TProgramRun run = Sync();
        EXPECT_EQ(run.Code, c.ExpectedExit) << run.Err.toStdString();
        EXPECT_EQ(TEvent::FindById(id)->Title(), QStringLiteral("この端末で直した"));
        const QString serverTitle = ReadCalDavItem(other->Items().value(href), QStringLiteral("同期")).Fields.Title;
        EXPECT_EQ(serverTitle, c.SameContent ? QStringLiteral("この端末で直した") : QStringLiteral("電話で直した"));
    }
    // One item per case; the race added none.
    EXPECT_EQ(other->Items().size(), 2);
}

TEST_F(SyncServerTest, FailureTellsWhyAndChangesNothing)
{
    AddSyncEvent(20000101, QStringLiteral("元日の記念"), family);
    // Read before the loop, so the same certificate is trusted after the failing cases.
    const QByteArray certificate = TlsServer().CertificateSha256();
    struct TCase {
        const char* Name;
        QString CalendarUrl;
        QString Password;
        QString Expected; // a piece of the reason on the error output
    };
    const std::vector<TCase> cases = {
        {"down", QStringLiteral("http://127.0.0.1:9/anna/calendar/"), Server().Password(),
         QStringLiteral("に接続できません")},
        {"wrong password", calendar.toString(), QStringLiteral("wrong"), QStringLiteral("パスワードが違います")},
        {"wrong calendar", Server().CalendarUrl(QStringLiteral("no-such-calendar")).toString(), Server().Password(),
         QStringLiteral("カレンダーがサーバー「127.0.0.1」に見つかりません")},
        {"self-signed certificate", TlsServer().MakeCalendar(QStringLiteral("tls")).toString(), TlsServer().Password(),
         QStringLiteral("証明書は信頼されていない")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSyncAccount failing = account;
        failing.CalendarUrl = c.CalendarUrl;
        TSync::SaveAccount(failing);
        WritePassword(c.Password + u'\n');
        // The token is included here, because a failing run must not store a new one either.
        const QByteArray before = StoredState();
        const TProgramRun run = Sync();
        EXPECT_EQ(run.Code, 1);
        EXPECT_TRUE(run.Err.contains(c.Expected)) << run.Err.toStdString();
        EXPECT_EQ(StoredState(), before);
    }

    // Trusted in the stored account, the same certificate is accepted.
    TSyncAccount trusting = account;
    // The last case's calendar on the TLS server.
    trusting.CalendarUrl = cases.back().CalendarUrl;
    trusting.TrustedCertificate = certificate;
    TSync::SaveAccount(trusting);
    const TProgramRun run = Sync();
    EXPECT_EQ(run.Code, 0) << run.Err.toStdString();
    // The one local event is synced and journalled.
    EXPECT_EQ(TSync::Records().size(), 1u);
}

TEST_F(SyncServerTest, KilledSyncsEndWithTheSameEventsOnBothSides)
{
    constexpr int LocalEvents = 200;
    constexpr int PhoneEvents = 100;
    QStringList expected;
    for (int i = 0; i < LocalEvents; ++i)
        AddSyncEvent(19500101 + (i % 12) * 100 + i % 28, QStringLiteral("端末の予定 %1").arg(i), family);
    for (int i = 0; i < PhoneEvents; ++i)
        WriteOnServer(QStringLiteral("phone-%1").arg(i), 19600101 + (i % 12) * 100 + i % 28,
                      QStringLiteral("電話の予定 %1").arg(i));

    // Each run is killed after the given milliseconds, wherever it is, and its result is ignored.
    for (const int delay : {150, 400, 800, 1500, 2500}) Sync(delay);
    SyncAgreed();
    EXPECT_EQ(EventCount(), LocalEvents + PhoneEvents);
    EXPECT_EQ(other->Items().size(), LocalEvents + PhoneEvents);
    // Every line once on each side: no duplicate, nothing lost.
    const QStringList local = LocalSide();
    // A set of the lines has the same size as the list only when no line is repeated.
    EXPECT_EQ(QSet<QString>(local.cbegin(), local.cend()).size(), local.size());
}

TEST_F(SyncServerTest, WhatNeedsTheUsersWordIsNotCarriedOut)
{
    // Thirty events, enough that erasing all of them on the server passes the deletion limit.
    for (int i = 0; i < 30; ++i) AddSyncEvent(19700101 + i, QStringLiteral("予定 %1").arg(i), family);
    SyncAgreed();

    // A restore since the last sync: nothing is sent.
    TSync::SetRestoredSinceSync(true);
    RenameEvent(TEvent::Search(TEventCondition{}).front()->Id(), QStringLiteral("戻した後に直した"));
    QByteArray before = StoredState();
    TProgramRun run = Sync();
    EXPECT_EQ(run.Code, 1);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("バックアップから戻した"))) << run.Err.toStdString();
    EXPECT_EQ(StoredState(), before);
    EXPECT_TRUE(HrefOfTitle(*other, QStringLiteral("戻した後に直した")).isEmpty());
    TSync::SetRestoredSinceSync(false);
    SyncAgreed();

    // The server emptied by another device: nothing is deleted here.
    for (const QString& href : other->Items().keys()) other->Erase(href);
    before = StoredState();
    run = Sync();
    EXPECT_EQ(run.Code, 1);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("多くの予定が削除されます"))) << run.Err.toStdString();
    EXPECT_EQ(StoredState(), before);
    EXPECT_EQ(EventCount(), 30);
}

TEST_F(SyncServerTest, WindowsSyncOfTheSameFileIsWaitedForThenTold)
{
    // The test holds the lock on the same data file, so the program must find the sync running
    // elsewhere.
    TSyncLock window(db.Path());
    ASSERT_TRUE(window.TryLock());
    const TProgramRun run = Sync();
    EXPECT_EQ(run.Code, 1);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("同期がほかで実行中"))) << run.Err.toStdString();
}

TEST_F(SyncServerTest, CommandLineItCannotReadIsRefusedWithTheUsage)
{
    const QString missing = db.Folder() + QStringLiteral("/none.db");
    struct TCase {
        QStringList Arguments;
        int Code;
        QString Expected;
    };
    // Arguments that cannot be read exit 2 with the usage text. A missing data file exits 1
    // without the usage text.
    const std::vector<TCase> cases = {
        {{QStringLiteral("--verbose")}, 2, QStringLiteral("知らない引数です")},
        {{QStringLiteral("--db")}, 2, QStringLiteral("--db の後に値がありません")},
        {{QStringLiteral("--url"), QStringLiteral("ftp://example.jp/cal/")}, 2, QStringLiteral("--url には")},
        {{QStringLiteral("--user=anna"), QStringLiteral("--user=bob")}, 2, QStringLiteral("二度指定")},
        {{QStringLiteral("--db"), missing}, 1, QStringLiteral("データファイルがありません")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Arguments.join(u' ').toStdString());
        const TProgramRun run = RunProgram(c.Arguments);
        EXPECT_EQ(run.Code, c.Code);
        EXPECT_TRUE(run.Err.contains(c.Expected)) << run.Err.toStdString();
        // The usage text appears exactly when the exit code is 2.
        EXPECT_EQ(run.Err.contains(QStringLiteral("使い方:")), c.Code == 2);
    }
    // The program's own data file is never made by the sync.
    EXPECT_FALSE(QFile::exists(missing));
    // Without --db the program looks for its default data file and must report it missing.
    const TProgramRun run = RunProgram({QStringLiteral("--password-file"), passwordFile});
    EXPECT_EQ(run.Code, 1);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("データファイルがありません"))) << run.Err.toStdString();
    // The default data folder under XDG_DATA_HOME must not have been created by the run.
    EXPECT_FALSE(QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Ovenna")).exists());
}

TEST_F(SyncServerTest, CalendarGivenOnTheCommandLine)
{
    AddSyncEvent(20000101, QStringLiteral("元日の記念"), family);
    // An account set up without a calendar yet.
    TSync::ForgetAccount();
    TSyncAccount unfinished;
    unfinished.ServerUrl = Server().BaseUrl().toString();
    unfinished.Category = QStringLiteral("電話から");
    TSync::SaveAccount(unfinished);
    const QStringList withUrl = Arguments() + QStringList{QStringLiteral("--url"), calendar.toString()};

    // Without a calendar stored the user is needed, and nothing is stored.
    TProgramRun run = RunProgram(withUrl);
    EXPECT_EQ(run.Code, 2);
    EXPECT_TRUE(TSync::LoadAccount()->CalendarUrl.isEmpty());

    // A failed first run leaves the account as it was.
    WritePassword(QStringLiteral("wrong\n"));
    run = RunProgram(withUrl + QStringList{QStringLiteral("--user"), Server().User()});
    EXPECT_EQ(run.Code, 1);
    EXPECT_TRUE(TSync::LoadAccount()->CalendarUrl.isEmpty());
    EXPECT_EQ(TSync::LoadAccount()->Category, QStringLiteral("電話から"));

    // A run that synced stores the calendar as the account its journal belongs to.
    WritePassword(Server().Password());
    run = RunProgram(withUrl + QStringList{QStringLiteral("--user"), Server().User()});
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    EXPECT_EQ(TSync::LoadAccount()->CalendarUrl, calendar.toString());
    EXPECT_EQ(TSync::LoadAccount()->Category, QStringLiteral("電話から"));
    EXPECT_EQ(LocalSide(), ServerSide(*other));

    // Another calendar than the stored one is refused: its journal belongs to the stored one.
    const QByteArray before = StoredState();
    // A calendar made on the same server but different from the stored one.
    run = RunProgram(
        Arguments() +
        QStringList{QStringLiteral("--url"), Server().MakeCalendar(calendarName + QStringLiteral("-b")).toString()});
    EXPECT_EQ(run.Code, 1);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("別のカレンダー"))) << run.Err.toStdString();
    EXPECT_EQ(StoredState(), before);
}

TEST_F(SyncServerTest, WithoutKeyringOrPasswordFileTheReasonIsGiven)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points the session bus at a path that does not exist, so no keyring can be reached. The run
    // below also has no --password-file.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    const QByteArray before = StoredState();
    const TProgramRun run = RunProgram({QStringLiteral("--db"), db.Path()}, -1, environment);
    EXPECT_EQ(run.Code, 1);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("--password-file"))) << run.Err.toStdString();
    EXPECT_EQ(StoredState(), before);
}

TEST_F(SyncServerTest, TenThousandEventsComeDownAndASecondSyncSendsAtMostTwoRequests)
{
    constexpr int Count = 10'000;
    for (int i = 0; i < Count; ++i)
        WriteOnServer(QStringLiteral("many-%1").arg(i), 19000101 + (i % 100) * 10000 + (i % 12) * 100 + i % 28,
                      QStringLiteral("電話の予定 %1").arg(i));
    // Radicale reads the 10,000 files once before its first answer about them, which may
    // outlast the program's time limit on a busy machine: a listing of the test's own
    // waits for that first.
    other->Client().SetTimeout(std::chrono::minutes(10));
    EXPECT_EQ(other->ETags().size(), Count);
    const TProgramRun run = Sync();
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    EXPECT_EQ(EventCount(), Count);

    const QByteArray before = StoredState();
    QNetworkAccessManager network;
    TDavClient client(network, TDavAccount{calendar, {}, Server().User(), Server().Password(), {}});
    // The second run is in-process, so the client's request count can be read afterwards.
    const TSyncOutcome again = RunSync(client, *TSync::LoadAccount());
    EXPECT_EQ(again.Result, TSyncOutcome::EResult::Agreed) << again.Message.toStdString();
    // Nothing changed since the first sync, so the run needs at most two requests and stores
    // nothing new.
    EXPECT_LE(client.RequestsSent(), 2);
    EXPECT_EQ(StoredState(), before);
}

} // namespace
