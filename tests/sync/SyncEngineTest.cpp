// Syncs of a data file with an in-memory calendar server, another device played by writing
// to the server directly.
#include "storage/MBackup.h"
#include "storage/MCategory.h"
#include "storage/MEvent.h"
#include "storage/MOccasion.h"
#include "storage/MSync.h"
#include "storage/UBackupFolder.h"
#include "support/FakeCalendarServer.h"
#include "support/TestDatabase.h"
#include "sync/SyncDriver.h"
#include "sync/USyncConflicts.h"
#include "sync/USyncLock.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

using EResult = TSyncOutcome::EResult;

// Plays the other device by reading and writing the fake server's items directly, so the engine
// sees these changes only through its next listing.
class TFakeOther : public TOtherClient {
public:
    explicit TFakeOther(TFakeCalendarServer& server) : FServer(server) { }
    QMap<QString, QByteArray> Items() override
    {
        QMap<QString, QByteArray> items;
        // Only each stored item's Body is copied, keyed by href.
        for (auto it = FServer.Items().cbegin(); it != FServer.Items().cend(); ++it) items.insert(it.key(), it->Body);
        return items;
    }
    void Store(const QString& href, const QByteArray& body) override { FServer.Store(href, body); }
    void Erase(const QString& href) override { FServer.Erase(href); }

private:
    TFakeCalendarServer& FServer;
};

// A data file, a server and the other device on it.
struct TWorld {
    // Members are built in declaration order: other needs server and family needs db, so this
    // order must stay.
    TTestDatabase db;
    TFakeCalendarServer server;
    TFakeOther other{server};
    TSyncAccount account;
    int family = db.AddCategory(QStringLiteral("家族"));

    // Passed to every RunSync by Sync; a test sets it before syncing to group the journal commits.
    int journalGroup = 1;

    TSyncOutcome Sync(bool confirmed = false) { return RunSync(server, account, confirmed, journalGroup); }
    // Changes an item's title as another device does.
    void RenameOnServer(const QString& title, const QString& newTitle)
    {
        const QString href = HrefOfTitle(other, title);
        // An ASSERT here only leaves this helper; the calling test carries on.
        ASSERT_FALSE(href.isEmpty()) << title.toStdString();
        // The whole item is stored again at its href with only SUMMARY changed, as an edit made on
        // another device.
        other.Store(href, WithTitle(other.Items()[href], newTitle));
    }
    void EraseOnServer(const QString& title)
    {
        const QString href = HrefOfTitle(other, title);
        ASSERT_FALSE(href.isEmpty()) << title.toStdString();
        other.Erase(href);
    }
    int IdOf(const QString& title)
    {
        // Finds the event by title, so the titles within one world are kept distinct for this to
        // reach the intended event.
        return db.ScalarInt("SELECT id FROM events WHERE title = '" + title.toStdString() + "';");
    }
    void ExpectSidesEqual(int events)
    {
        const QStringList local = LocalSide();
        // Equal sorted lists mean each event has one matching server item. The count check guards
        // against the sides being equal only by being wrong together, such as both empty.
        EXPECT_EQ(local, ServerSide(other));
        EXPECT_EQ(local.size(), events) << local.join(u'\n').toStdString();
    }
};

QStringList Titles(const QStringList& side)
{
    QStringList titles;
    // Takes the second space-separated word of a line: "19700101 new here / ..." gives "new", so a
    // title with spaces shrinks to its first word.
    for (const QString& line : side) titles << line.section(u' ', 1, 1);
    titles.sort();
    return titles;
}

} // namespace

TEST(SyncEngine, TheFirstSyncSendsAndBringsEverythingAfterABackupAndTheNextSendsOneRequest)
{
    TWorld w;
    // A 29 February date with a non-leap-year rule and 3 days' notice, checking that these fields
    // cross to the server intact.
    AddSyncEvent(20000229, QStringLiteral("閏年生まれ"), w.family, TNonLeapYearProc::Dispaly228, 3);
    // A kind and a notice of -1 stored with the event; each line compares them through the kind
    // key and the notice.
    TOccasion::SetKind(AddSyncEvent(19800515, QStringLiteral("結婚"), w.family, TNonLeapYearProc::Skip, -1),
                       TOccasionKind::Wedding);
    AddSyncEvent(19500101, QStringLiteral("祖父"), w.family);
    w.other.Store(QStringLiteral("/cal/p1.ics"), PhoneItem(QStringLiteral("p1"), 19900704, QStringLiteral("母")));
    // A CATEGORIES value the data file lacks, which the sync must create as a category.
    w.other.Store(QStringLiteral("/cal/p2.ics"),
                  PhoneItem(QStringLiteral("p2"), 19880229, QStringLiteral("友"), "CATEGORIES:友人\r\n"));
    QByteArray monthly = PhoneItem(QStringLiteral("m"), 20240110, QStringLiteral("会議"));
    // A monthly rule is not a yearly event: the sync leaves the item on the server as it is and
    // counts it as skipped.
    monthly.replace("FREQ=YEARLY", "FREQ=MONTHLY");
    w.other.Store(QStringLiteral("/cal/m.ics"), monthly);

    const TSyncOutcome first = w.Sync();
    ASSERT_EQ(first.Result, EResult::Agreed) << first.Message.toStdString();
    // The three local events go up and the two yearly phone items come down, with the monthly one
    // skipped: five events on each side.
    EXPECT_EQ(first.Planned.UploadNew, 3);
    EXPECT_EQ(first.Planned.DownloadNew, 2);
    EXPECT_EQ(first.Skipped, 1);
    w.ExpectSidesEqual(5);
    // The monthly item stays as it was and is not shown; an unknown category is made; a
    // phone's item without one goes to the account's category.
    EXPECT_EQ(w.other.Items()[QStringLiteral("/cal/m.ics")], monthly);
    EXPECT_EQ(w.db.ScalarInt("SELECT COUNT(*) FROM events WHERE title = '会議';"), 0);
    EXPECT_EQ(
        w.db.ScalarText("SELECT c.name FROM events e JOIN categories c ON c.id = e.category_id WHERE e.title = '友';"),
        QStringLiteral("友人"));
    EXPECT_EQ(
        w.db.ScalarText("SELECT c.name FROM events e JOIN categories c ON c.id = e.category_id WHERE e.title = '母';"),
        QStringLiteral("同期"));
    // The phone's item keeps its UID and href.
    EXPECT_EQ(w.db.ScalarText("SELECT href FROM sync_records WHERE uid = 'p1';"), QStringLiteral("/cal/p1.ics"));
    // The first sync leaves exactly one backup of the data file.
    EXPECT_EQ(TBackupFolder::OfDbConnection().Files().size(), 1u);

    const int before = w.server.RequestsSent();
    const TSyncOutcome again = w.Sync();
    ASSERT_EQ(again.Result, EResult::Agreed) << again.Message.toStdString();
    // With nothing changed, the repeat sync stays within two requests and plans no transfer.
    EXPECT_LE(w.server.RequestsSent() - before, 2);
    EXPECT_EQ(again.Planned.UploadNew + again.Planned.UploadChanged + again.Planned.DownloadNew +
                  again.Planned.DownloadChanged,
              0);
    w.ExpectSidesEqual(5);

    // One changed event: at most three requests.
    RenameEvent(w.IdOf(QStringLiteral("祖父")), QStringLiteral("祖父の誕生日"));
    const int beforeOne = w.server.RequestsSent();
    EXPECT_EQ(w.Sync().Result, EResult::Agreed);
    // One local rename costs at most three requests in all.
    EXPECT_LE(w.server.RequestsSent() - beforeOne, 3);
    w.ExpectSidesEqual(5);
}

TEST(SyncEngine, EditsAndDeletionsOnEachSideReachTheOther)
{
    TWorld w;
    // Nine synced events, so each change below touches a different one.
    for (const char* title : {"a", "b", "c", "d", "e", "f", "g", "h", "i"})
        AddSyncEvent(19700101, QString::fromUtf8(title), w.family);
    ASSERT_EQ(w.Sync().Result, EResult::Agreed);

    // A local rename, delete and add, then the same three done on the server.
    RenameEvent(w.IdOf(QStringLiteral("a")), QStringLiteral("a2"));
    TEvent::DeleteById(w.IdOf(QStringLiteral("b")));
    AddSyncEvent(19700101, QStringLiteral("new here"), w.family);
    w.RenameOnServer(QStringLiteral("c"), QStringLiteral("c2"));
    w.EraseOnServer(QStringLiteral("d"));
    w.other.Store(QStringLiteral("/cal/new.ics"),
                  PhoneItem(QStringLiteral("n"), 19700101, QStringLiteral("new there")));
    // An edit wins over a deletion, each way.
    RenameEvent(w.IdOf(QStringLiteral("e")), QStringLiteral("e2"));
    w.EraseOnServer(QStringLiteral("e"));
    w.RenameOnServer(QStringLiteral("f"), QStringLiteral("f2"));
    // f is renamed on the server and deleted here, so f2 must come back locally.
    TEvent::DeleteById(w.IdOf(QStringLiteral("f")));

    const TSyncOutcome outcome = w.Sync();
    ASSERT_EQ(outcome.Result, EResult::Agreed) << outcome.Message.toStdString();
    // Nine remain: the nine originals without b and d, plus the two new events, which both show as
    // "new" in Titles.
    w.ExpectSidesEqual(9);
    EXPECT_EQ(Titles(LocalSide()), (QStringList{"a2", "c2", "e2", "f2", "g", "h", "i", "new", "new"}));
    // One sync record per synced event, with none left behind for b or d.
    EXPECT_EQ(w.db.ScalarInt("SELECT COUNT(*) FROM sync_records;"), 9);
}

TEST(SyncEngine, AConflictWaitsForTheUserAndEachChoiceSyncs)
{
    enum EChoice { KeepLocal, KeepServer, KeepBoth };
    struct TCase {
        EChoice Choice;
        QStringList Expected;
    };
    // Each choice with the titles both sides should hold once it is synced; keeping both yields a
    // third event.
    const TCase cases[] = {
        {KeepLocal, {"other", "この端末の版"}},
        {KeepServer, {"other", "サーバーの版"}},
        {KeepBoth, {"other", "この端末の版", "サーバーの版"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Choice));
        TWorld w;
        AddSyncEvent(19700101, QStringLiteral("誕生日"), w.family);
        ASSERT_EQ(w.Sync().Result, EResult::Agreed);
        RenameEvent(w.IdOf(QStringLiteral("誕生日")), QStringLiteral("この端末の版"));
        w.RenameOnServer(QStringLiteral("誕生日"), QStringLiteral("サーバーの版"));
        // Added after the conflicting edits, so the next sync has other work besides the conflict.
        AddSyncEvent(19700101, QStringLiteral("other"), w.family);

        const TSyncOutcome outcome = w.Sync();
        ASSERT_EQ(outcome.Result, EResult::ConflictsLeft) << outcome.Message.toStdString();
        EXPECT_EQ(outcome.ConflictsLeft, 1);
        // Neither side is overwritten; the rest syncs.
        EXPECT_EQ(Titles(LocalSide()), (QStringList{"other", "この端末の版"}));
        EXPECT_EQ(Titles(ServerSide(w.other)), (QStringList{"other", "サーバーの版"}));
        // The conflict stays while further syncs run.
        EXPECT_EQ(w.Sync().Result, EResult::ConflictsLeft);

        // The listed conflict holds both versions; its server side reports the category carried in
        // the item.
        const std::vector<TSyncConflictSides> conflicts = TSyncConflicts::List(w.account.Category);
        ASSERT_EQ(conflicts.size(), 1u);
        EXPECT_TRUE(conflicts[0].LocalExists);
        EXPECT_EQ(conflicts[0].Local.Title, QStringLiteral("この端末の版"));
        EXPECT_EQ(conflicts[0].Server.Title, QStringLiteral("サーバーの版"));
        EXPECT_EQ(conflicts[0].Server.Category, QStringLiteral("家族"));

        switch (c.Choice) {
        case KeepLocal: TSyncConflicts::KeepLocal(conflicts[0].Uid); break;
        // KeepServer and KeepBoth take the account's category; KeepLocal does not.
        case KeepServer: TSyncConflicts::KeepServer(conflicts[0].Uid, w.account.Category); break;
        case KeepBoth: TSyncConflicts::KeepBoth(conflicts[0].Uid, w.account.Category); break;
        }
        // The choice removes the conflict at once, before any sync runs.
        EXPECT_TRUE(TSyncConflicts::List(w.account.Category).empty());
        const TSyncOutcome resolved = w.Sync();
        ASSERT_EQ(resolved.Result, EResult::Agreed) << resolved.Message.toStdString();
        w.ExpectSidesEqual(int(c.Expected.size()));
        EXPECT_EQ(Titles(LocalSide()), c.Expected);
        // A further sync plans nothing, so the choice left no pending work on either side.
        const TSyncOutcome settled = w.Sync();
        EXPECT_EQ(settled.Planned.UploadNew + settled.Planned.UploadChanged + settled.Planned.DownloadNew +
                      settled.Planned.DownloadChanged + settled.Planned.Conflicts,
                  0);
    }
}

TEST(SyncEngine, AConflictWithAnUnknownUidFailsAndChangesNothing)
{
    TWorld w;
    // Both choices throw for a uid with no conflict, and no sync record is left behind.
    EXPECT_THROW(TSyncConflicts::KeepServer(QStringLiteral("none"), w.account.Category), ERecordNotFoundException);
    EXPECT_THROW(TSyncConflicts::KeepLocal(QStringLiteral("none")), ERecordNotFoundException);
    EXPECT_EQ(w.db.ScalarInt("SELECT COUNT(*) FROM sync_records;"), 0);
}

TEST(SyncEngine, TheFirstSyncTakesAnEqualServerItemAsTheLocalEvent)
{
    TWorld w;
    AddSyncEvent(19600303, QStringLiteral("母"), w.family);
    // This event has no server match and is uploaded.
    AddSyncEvent(19600303, QStringLiteral("父"), w.family);
    // Same date and title as the first local event, so the first sync adopts this item instead of
    // uploading a copy.
    w.other.Store(QStringLiteral("/cal/p.ics"),
                  PhoneItem(QStringLiteral("phone-mother"), 19600303, QStringLiteral("母")));

    const TSyncOutcome outcome = w.Sync();
    ASSERT_EQ(outcome.Result, EResult::Agreed) << outcome.Message.toStdString();
    // Only the matching pair is adopted, which gives two events per side rather than a duplicate.
    EXPECT_EQ(outcome.Planned.Adopted, 1);
    w.ExpectSidesEqual(2);
    // The phone's item is the event: its UID and href kept, the local category sent.
    EXPECT_EQ(w.db.ScalarText("SELECT uid FROM sync_records WHERE href = '/cal/p.ics';"),
              QStringLiteral("phone-mother"));
    // The adopted item plus the one uploaded event; the adopted item now carries the local
    // category.
    EXPECT_EQ(w.server.Items().size(), 2);
    EXPECT_TRUE(w.server.Items()[QStringLiteral("/cal/p.ics")].Body.contains("CATEGORIES:家族"));
}

TEST(SyncEngine, AWriteRefusedAsChangedMeanwhileIsPlannedAgainNeverForced)
{
    TWorld w;
    AddSyncEvent(19700101, QStringLiteral("誕生日"), w.family);
    ASSERT_EQ(w.Sync().Result, EResult::Agreed);
    RenameEvent(w.IdOf(QStringLiteral("誕生日")), QStringLiteral("ここで"));
    const QString href = HrefOfTitle(w.other, QStringLiteral("誕生日"));
    // Another device changes the item between the listing and the write.
    w.server.BeforeNextWrite(
        [&] { w.other.Store(href, WithTitle(w.other.Items()[href], QStringLiteral("向こうで"))); });

    // BeforeNextWrite runs its callback just ahead of the engine's next write, so the item has
    // changed since the listing by the time the write arrives.
    const TSyncOutcome outcome = w.Sync();
    // The refused write becomes a conflict: the local rename stays here and the other device's
    // edit stays on the server.
    EXPECT_EQ(outcome.Result, EResult::ConflictsLeft) << outcome.Message.toStdString();
    EXPECT_EQ(Titles(LocalSide()), QStringList{"ここで"});
    EXPECT_EQ(Titles(ServerSide(w.other)), QStringList{"向こうで"});

    // Refused once without a change on the server: the next round writes it.
    TWorld v;
    AddSyncEvent(19700101, QStringLiteral("誕生日"), v.family);
    ASSERT_EQ(v.Sync().Result, EResult::Agreed);
    RenameEvent(v.IdOf(QStringLiteral("誕生日")), QStringLiteral("ここで"));
    // RefuseWriteOnce refuses one write to this href although the item did not change; the same
    // sync still ends agreed, with the rename on the server.
    v.server.RefuseWriteOnce(HrefOfTitle(v.other, QStringLiteral("誕生日")));
    EXPECT_EQ(v.Sync().Result, EResult::Agreed);
    v.ExpectSidesEqual(1);
}

namespace {

// Both sides after a first sync, then changed on each: the sync that follows has every
// kind of request to make.
void ChangedWorld(TWorld& w)
{
    // Seven events and one phone item are synced, then every kind of change follows: a local edit,
    // a delete and two adds, and a server edit, an erase and an add.
    for (const char* title : {"a", "b", "c", "d", "e", "f", "g"})
        AddSyncEvent(19700101, QString::fromUtf8(title), w.family);
    w.other.Store(QStringLiteral("/cal/p.ics"), PhoneItem(QStringLiteral("p"), 19900704, QStringLiteral("p")));
    ASSERT_EQ(w.Sync().Result, EResult::Agreed);
    RenameEvent(w.IdOf(QStringLiteral("a")), QStringLiteral("a2"));
    TEvent::DeleteById(w.IdOf(QStringLiteral("b")));
    AddSyncEvent(19700101, QStringLiteral("x"), w.family);
    AddSyncEvent(19700102, QStringLiteral("y"), w.family);
    w.RenameOnServer(QStringLiteral("c"), QStringLiteral("c2"));
    w.EraseOnServer(QStringLiteral("d"));
    w.other.Store(QStringLiteral("/cal/q.ics"), PhoneItem(QStringLiteral("q"), 19900705, QStringLiteral("q")));
}

} // namespace

TEST(SyncEngine, AFailureAtAnyRequestThenANewSyncEndsEqualWithoutDuplicateOrLoss)
{
    // The result of an undisturbed run is what every disturbed run must reach once it is synced
    // again.
    QStringList expected;
    {
        TWorld w;
        ChangedWorld(w);
        ASSERT_EQ(w.Sync().Result, EResult::Agreed);
        expected = LocalSide();
        ASSERT_EQ(expected, ServerSide(w.other));
    }
    // Each request fails in turn: refused, or carried out with its answer lost (as when the
    // program is killed right after the server wrote), also with the journal rows of several
    // writes committed together.
    const std::pair<bool, int> variants[] = {{false, 1}, {true, 1}, {true, 4}};
    for (const auto& [answerLost, journalGroup] : variants) {
        // n counts up one request at a time until a sync sends fewer than n requests, so every
        // request of the sync has failed once.
        for (int n = 1;; ++n) {
            SCOPED_TRACE(QStringLiteral("request %1%2, %3 per journal commit")
                             .arg(n)
                             .arg(answerLost ? " answer lost" : "")
                             .arg(journalGroup)
                             .toStdString());
            TWorld w;
            ChangedWorld(w);
            w.journalGroup = journalGroup;
            // Requests are counted from here, so the first sync made inside ChangedWorld is
            // excluded.
            const int before = w.server.RequestsSent();
            w.server.FailRequest(n, EDavFailure::ConnectionFailed, answerLost);
            const TSyncOutcome failing = w.Sync();
            const bool reached = w.server.RequestsSent() - before >= n;
            w.server.ClearFailures();
            // Only a refused request that was actually sent must make the sync fail; when its
            // answer is lost, the result is left open.
            if (reached && !answerLost) {
                EXPECT_EQ(failing.Result, EResult::Failed);
            }
            if (failing.Result == EResult::Failed) {
                EXPECT_FALSE(failing.Message.isEmpty());
            }
            // A plain sync after any failure must reach the undisturbed result on both sides, with
            // no duplicate and no loss.
            const TSyncOutcome next = w.Sync();
            EXPECT_EQ(next.Result, EResult::Agreed) << next.Message.toStdString();
            EXPECT_EQ(LocalSide(), expected);
            EXPECT_EQ(ServerSide(w.other), expected);
            if (!reached) break;
            // A bound, so an engine that keeps sending requests cannot loop the test forever.
            ASSERT_LT(n, 100);
        }
    }
}

TEST(SyncEngine, DeletingOverTheLimitAsksFirstAndChangesNothingUntilConfirmed)
{
    TWorld w;
    // Thirty events dated 19700101 to 19700128: i % 28 puts e28 and e29 on the first two days
    // again.
    for (int i = 0; i < 30; ++i) AddSyncEvent(19700101 + i % 28, QStringLiteral("e%1").arg(i), w.family);
    ASSERT_EQ(w.Sync().Result, EResult::Agreed);
    // A server emptied of eleven events by mistake: more than a third.
    for (int i = 0; i < 11; ++i) w.EraseOnServer(QStringLiteral("e%1").arg(i));

    // Asking twice shows that a refused run leaves events and sync records untouched and asks
    // again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const TSyncOutcome asked = w.Sync();
        ASSERT_EQ(asked.Result, EResult::NeedsConfirmation);
        EXPECT_TRUE(asked.OverDeletionLimit);
        EXPECT_FALSE(asked.AfterRestore);
        // All eleven erasures are reported as planned local deletions, listed by title.
        EXPECT_EQ(asked.Planned.DeleteLocal, 11);
        EXPECT_EQ(asked.WouldDeleteLocal.size(), 11);
        EXPECT_TRUE(asked.WouldDeleteLocal.contains(QStringLiteral("e0")));
        EXPECT_EQ(w.db.ScalarInt("SELECT COUNT(*) FROM events;"), 30);
        EXPECT_EQ(w.db.ScalarInt("SELECT COUNT(*) FROM sync_records;"), 30);
    }
    const TSyncOutcome confirmed = w.Sync(true);
    ASSERT_EQ(confirmed.Result, EResult::Agreed) << confirmed.Message.toStdString();
    // Once confirmed, the eleven are deleted here: 30 minus 11 leaves 19.
    w.ExpectSidesEqual(19);
}

TEST(SyncEngine, TheFirstSyncAfterARestoreAsksFirstAndBacksUp)
{
    TWorld w;
    for (const char* title : {"a", "b", "c"}) AddSyncEvent(19700101, QString::fromUtf8(title), w.family);
    ASSERT_EQ(w.Sync().Result, EResult::Agreed);
    // The copy holds a, b and c as synced; d is added and synced after it.
    const QString copy = w.db.Folder() + QStringLiteral("/copy.db");
    TBackup::CopyTo(copy);
    AddSyncEvent(19700101, QStringLiteral("d"), w.family);
    ASSERT_EQ(w.Sync().Result, EResult::Agreed);

    // Restoring brings back three events and marks the file as restored since its last sync.
    TBackup::RestoreFrom(copy);
    EXPECT_TRUE(TSync::RestoredSinceSync());
    const TSyncOutcome asked = w.Sync();
    ASSERT_EQ(asked.Result, EResult::NeedsConfirmation) << asked.Message.toStdString();
    EXPECT_TRUE(asked.AfterRestore);
    // Asking changes nothing: the three restored events are still all there.
    EXPECT_EQ(w.db.ScalarInt("SELECT COUNT(*) FROM events;"), 3);

    const TSyncOutcome confirmed = w.Sync(true);
    ASSERT_EQ(confirmed.Result, EResult::Agreed) << confirmed.Message.toStdString();
    EXPECT_FALSE(TSync::RestoredSinceSync());
    // The newest backup holds the data as restored, before the sync changed it.
    const std::vector<TBackupFile> files = TBackupFolder::OfDbConnection().Files();
    ASSERT_FALSE(files.empty());
    // Read from the backup file itself: three events and the restored flag set to 1.
    EXPECT_EQ(FileScalarInt(files.back().Path, "SELECT COUNT(*) FROM events;"), 3);
    EXPECT_EQ(FileScalarText(files.back().Path, "SELECT value FROM sync_state WHERE key = 'restored';"),
              QStringLiteral("1"));
    // The event made after the copy comes back from the server.
    w.ExpectSidesEqual(4);
}

TEST(SyncEngine, AnExpiredTokenFallsBackToTheFullListing)
{
    TWorld w;
    AddSyncEvent(19700101, QStringLiteral("a"), w.family);
    ASSERT_EQ(w.Sync().Result, EResult::Agreed);
    w.RenameOnServer(QStringLiteral("a"), QStringLiteral("a2"));
    // With tokens expired the incremental listing cannot be used, yet the sync must still bring
    // the renamed item down.
    w.server.ExpireTokens();
    const int lists = w.server.Count(QStringLiteral("List"));
    ASSERT_EQ(w.Sync().Result, EResult::Agreed);
    // Exactly one more List request, for the full listing.
    EXPECT_EQ(w.server.Count(QStringLiteral("List")), lists + 1);
    EXPECT_EQ(Titles(LocalSide()), QStringList{"a2"});
}

TEST(SyncEngine, AServerThatRewritesItemsOrSendsNoETagCausesNoFurtherWrites)
{
    for (const bool withETags : {true, false}) {
        SCOPED_TRACE(withETags);
        TWorld w;
        // The server rewrites stored items, and in the second round it answers writes without an
        // ETag, so what the engine reads back differs from what it sent.
        w.server.SetRewriting(true);
        w.server.SetWriteETags(withETags);
        AddSyncEvent(20000229, QStringLiteral("a"), w.family, TNonLeapYearProc::Display301, 7);
        ASSERT_EQ(w.Sync().Result, EResult::Agreed);
        for (int i = 0; i < 2; ++i) {
            const TSyncOutcome again = w.Sync();
            ASSERT_EQ(again.Result, EResult::Agreed);
            // The repeat syncs see no change on either side and no conflict.
            EXPECT_EQ(again.Planned.UploadChanged + again.Planned.DownloadChanged + again.Planned.Conflicts, 0);
        }
        // Only the first upload ever wrote: one Put in total.
        EXPECT_EQ(w.server.Count(QStringLiteral("Put")), 1);
        w.ExpectSidesEqual(1);
    }
}

TEST(SyncEngine, ARuleChangedByAnotherClientComesDownAndIsWrittenBackWhole)
{
    TWorld w;
    AddSyncEvent(20000229, QStringLiteral("閏"), w.family, TNonLeapYearProc::Dispaly228);
    ASSERT_EQ(w.Sync().Result, EResult::Agreed);
    const QString href = HrefOfTitle(w.other, QStringLiteral("閏"));
    QByteArray body = w.other.Items()[href];
    // Another client replaces the rule line; the engine must still read it as a rule it knows.
    body.replace("RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1", "RRULE:FREQ=YEARLY;BYYEARDAY=60");
    w.other.Store(href, body);

    ASSERT_EQ(w.Sync().Result, EResult::Agreed);
    // The changed rule comes down as Display301, and the item is written back whole with the
    // property for that rule.
    EXPECT_EQ(w.db.ScalarInt("SELECT non_leap_year_proc FROM events;"), int(TNonLeapYearProc::Display301));
    EXPECT_TRUE(w.other.Items()[href].contains("X-MARLUNE-RULE:mar1"));
    w.ExpectSidesEqual(1);
}

TEST(SyncEngine, TwoSyncsOfOneFileNeverRunTogether)
{
    TWorld w;
    AddSyncEvent(19700101, QStringLiteral("a"), w.family);
    // A second lock on the same data file path, held while the sync starts.
    TSyncLock other(w.db.Path());
    ASSERT_TRUE(other.TryLock());
    const TSyncOutcome refused = w.Sync();
    EXPECT_EQ(refused.Result, EResult::Failed);
    EXPECT_FALSE(refused.Message.isEmpty());
    // The sync is refused before any request is sent.
    EXPECT_EQ(w.server.RequestsSent(), 0);
    other.Unlock();
    // Once the lock is released, the same world syncs normally.
    EXPECT_EQ(w.Sync().Result, EResult::Agreed);
}

TEST(SyncEngine, AFailedListingChangesNothing)
{
    // For each failure kind, the first request, the listing, fails.
    for (const EDavFailure failure : {EDavFailure::Unauthorized, EDavFailure::ServerError, EDavFailure::Timeout}) {
        TWorld w;
        AddSyncEvent(19700101, QStringLiteral("a"), w.family);
        w.server.FailRequest(1, failure);
        const TSyncOutcome outcome = w.Sync();
        EXPECT_EQ(outcome.Result, EResult::Failed);
        EXPECT_EQ(outcome.Failure, failure);
        EXPECT_FALSE(outcome.Message.isEmpty());
        // No records, no synced-once mark and nothing on the server: the failed sync left no
        // trace.
        EXPECT_EQ(w.db.ScalarInt("SELECT COUNT(*) FROM sync_records;"), 0);
        EXPECT_FALSE(TSync::SyncedOnce());
        EXPECT_TRUE(w.server.Items().isEmpty());
    }
}

TEST(SyncEngine, AnEventWhoseDateIsNoDateIsNotSentAndHoldsNothingBack)
{
    TWorld w;
    const int synced = AddSyncEvent(19700101, QStringLiteral("a"), w.family);
    ASSERT_EQ(w.Sync().Result, EResult::Agreed);
    // Another tool writes dates that are no calendar dates: to a synced event, and to a new one.
    w.db.Connection().ExecSQL(
        ("UPDATE events SET date = 20230230, title = 'a2' WHERE id = " + std::to_string(synced) + ";").c_str());
    // The synced event got an impossible day and a new title above, and that edit must not reach
    // the server, which keeps a. This new event then gets a thirteenth month and is never
    // uploaded.
    const int broken = AddSyncEvent(19700101, QStringLiteral("b"), w.family);
    w.db.Connection().ExecSQL(("UPDATE events SET date = 20231345 WHERE id = " + std::to_string(broken) + ";").c_str());
    AddSyncEvent(19700102, QStringLiteral("c"), w.family);

    const TSyncOutcome outcome = w.Sync();
    ASSERT_EQ(outcome.Result, EResult::Agreed) << outcome.Message.toStdString();
    // Only the valid events are on the server, and none of the three local events is removed.
    EXPECT_EQ(Titles(ServerSide(w.other)), (QStringList{"a", "c"}));
    EXPECT_EQ(w.db.ScalarInt("SELECT COUNT(*) FROM events;"), 3);
}

TEST(SyncEngine, ALocalBatchThatCannotBeWrittenLeavesNothingOfItAndTheNextSyncCompletesIt)
{
    TWorld w;
    AddSyncEvent(19700101, QStringLiteral("here"), w.family);
    for (int i = 0; i < 5; ++i)
        w.other.Store(QStringLiteral("/cal/%1.ics").arg(i),
                      PhoneItem(QStringLiteral("p%1").arg(i), 19800101 + i, QStringLiteral("p%1").arg(i)));
    // The data file refuses one of the events the batch writes.
    w.db.Connection().ExecSQL("CREATE TEMP TRIGGER refuse BEFORE INSERT ON events WHEN NEW.title = 'p3' BEGIN "
                              "SELECT RAISE(ABORT, 'refused'); END;");
    // The TEMP trigger exists only on this connection and aborts the insert of p3 within the
    // download batch.
    const TSyncOutcome failed = w.Sync();
    ASSERT_EQ(failed.Result, EResult::Failed);
    EXPECT_TRUE(failed.Message.contains(QStringLiteral("refused"))) << failed.Message.toStdString();
    // The whole batch is rolled back: no downloaded event, no sync record, and not even the
    // account's category that downloads would make.
    EXPECT_EQ(w.db.ScalarInt("SELECT COUNT(*) FROM events;"), 1);
    EXPECT_EQ(w.db.ScalarInt("SELECT COUNT(*) FROM sync_records;"), 0);
    EXPECT_EQ(w.db.ScalarInt("SELECT COUNT(*) FROM categories WHERE name = '同期';"), 0);

    // Without the trigger the next sync completes: one local event and five phone events.
    w.db.Connection().ExecSQL("DROP TRIGGER refuse;");
    ASSERT_EQ(w.Sync().Result, EResult::Agreed);
    w.ExpectSidesEqual(6);
}

TEST(SyncEngine, AnEngineDestroyedWhileItsRequestsAreOutIsNotCalledBack)
{
    TWorld w;
    AddSyncEvent(19700101, QStringLiteral("a"), w.family);
    {
        // An engine outside RunSync, destroyed while its first requests are still out.
        TSyncEngine engine(w.server, w.account);
        engine.Start();
        EXPECT_TRUE(engine.Running());
    }
    // The answers arrive after the engine is gone; the lock went with it.
    QCoreApplication::processEvents();
    // Pending events run, so the late answers are delivered while no engine exists.
    QCoreApplication::processEvents();
    // A new sync can take the lock the destroyed engine held.
    EXPECT_EQ(w.Sync().Result, EResult::Agreed);
    w.ExpectSidesEqual(1);
}
