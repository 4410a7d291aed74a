// The plan of a sync decided from the journal, the local events and the server's items.
#include "sync/USyncPlan.h"

#include <gtest/gtest.h>

namespace {

// Each value is one side of the synced event compared with its journal row: Unchanged keeps the
// journal's content and ETag, Changed has other content (or, on the server, a new ETag), Gone
// drops the event or the listing. The values 0, 1 and 2 also build the trace number in
// TheDecisionTable.
enum class ESide { Unchanged, Changed, Gone };

// Two calls with the same title and date give equal fields and so an equal content hash. The tests
// rely on that to make a side count as unchanged, and on a differing title to make it count as
// changed.
TCalDavFields Fields(const QString& title, int date = 20000101)
{
    TCalDavFields fields;
    fields.Date = date;
    fields.Title = title;
    fields.Category = QStringLiteral("家族");
    return fields;
}

// The own UID is "own-" plus the id, so event 1 gets "own-1", the UID ItemsWithoutJournalRow
// places on the server. The hash is taken from the same fields, so the plan compares content by
// hash.
TPlanLocal Local(int id, const TCalDavFields& fields)
{
    TPlanLocal local;
    local.EventId = id;
    local.OwnUid = QStringLiteral("own-%1").arg(id);
    local.Fields = fields;
    local.Hash = CalDavContentHash(fields);
    return local;
}

// The stored hash is taken from the given fields once. A test that edits Reading.Fields afterwards
// must recompute Hash itself, as ItemsWithoutJournalRow does.
TPlanFetched Fetched(const QString& href, const QString& etag, const QString& uid, const TCalDavFields& fields)
{
    TPlanFetched item;
    item.Href = href;
    item.ETag = etag;
    item.Reading.Kind = TCalDavReading::EKind::Event;
    item.Reading.Uid = uid;
    item.Reading.Fields = fields;
    item.Hash = CalDavContentHash(fields);
    return item;
}

// The href rule the plan uses for items it creates: "own-1" gives "/cal/own-1.ics".
QString HrefFor(const QString& uid) { return QStringLiteral("/cal/") + uid + QStringLiteral(".ics"); }

// One synced event (id 1, "a.ics", ETag e1, content "old") with each side as given.
TPlanInput OneSynced(ESide local, ESide server, const QString& localTitle = QStringLiteral("local edit"),
                     const QString& serverTitle = QStringLiteral("server edit"))
{
    // The journal row ties uid-a to event 1 at /cal/a.ics with ETag e1 and the hash of the "old"
    // fields. An unchanged local side pushes those same fields, so its hash equals the row's.
    TPlanInput input;
    const TCalDavFields old = Fields(QStringLiteral("old"));
    input.Records.push_back({QStringLiteral("uid-a"), 1, QStringLiteral("/cal/a.ics"), QStringLiteral("e1"),
                             CalDavContentHash(old), QStringLiteral("old")});
    // A Gone local side is simply absent from input.Local.
    if (local != ESide::Gone) input.Local.push_back(Local(1, local == ESide::Changed ? Fields(localTitle) : old));
    if (server != ESide::Gone) {
        // The server side is judged by its ETag. e2 differs from the journal's e1; e1 matches it,
        // so an unchanged item needs no body.
        const QString etag = server == ESide::Changed ? QStringLiteral("e2") : QStringLiteral("e1");
        input.Listed.insert(QStringLiteral("/cal/a.ics"), etag);
        // Only a changed item is fetched; an unchanged one is only listed. This is the same split
        // HrefsToFetch makes in WhatIsReadAndTheDeletionLimit.
        if (server == ESide::Changed)
            input.Fetched.insert(
                QStringLiteral("/cal/a.ics"),
                Fetched(QStringLiteral("/cal/a.ics"), etag, QStringLiteral("uid-a"), Fields(serverTitle)));
    }
    return input;
}

// Reduces a plan to its action kinds in order, so a whole expectation compares as one vector.
std::vector<ESyncAction> Kinds(const TSyncPlan& plan)
{
    std::vector<ESyncAction> kinds;
    for (const TSyncAction& action : plan.Actions) kinds.push_back(action.Kind);
    return kinds;
}

} // namespace

TEST(SyncPlan, TheDecisionTable)
{
    using A = ESyncAction;
    struct TCase {
        ESide Local;
        ESide Server;
        std::vector<ESyncAction> Expected;
    };
    // One row for each pair of sides. Gone on both sides leaves only the journal row to drop
    // (Forget).
    const TCase cases[] = {
        {ESide::Unchanged, ESide::Unchanged, {}},
        {ESide::Changed, ESide::Unchanged, {A::UploadChanged}},
        {ESide::Unchanged, ESide::Changed, {A::DownloadChanged}},
        {ESide::Changed, ESide::Changed, {A::Conflict}},
        {ESide::Gone, ESide::Unchanged, {A::DeleteOnServer}},
        {ESide::Unchanged, ESide::Gone, {A::DeleteLocal}},
        // The edit wins over the delete.
        {ESide::Gone, ESide::Changed, {A::DownloadNew}},
        {ESide::Changed, ESide::Gone, {A::UploadNew}},
        {ESide::Gone, ESide::Gone, {A::Forget}},
    };
    for (const TCase& c : cases) {
        // Identifies the failing row: Changed local (1) with Gone server (2) traces as 12.
        SCOPED_TRACE(int(c.Local) * 10 + int(c.Server));
        const TPlanInput input = OneSynced(c.Local, c.Server);
        const TSyncPlan plan = MakeSyncPlan(input, HrefFor);
        EXPECT_EQ(Kinds(plan), c.Expected);
        for (const TSyncAction& action : plan.Actions) {
            EXPECT_EQ(action.Uid, QStringLiteral("uid-a"));
            EXPECT_EQ(action.Href, QStringLiteral("/cal/a.ics"));
            // A write goes over the ETag the server holds now; a new item over none.
            if (action.Kind == A::UploadChanged || action.Kind == A::DeleteOnServer) {
                // The server is unchanged in these rows, so the expected ETag is the listed e1.
                EXPECT_EQ(action.ETag, input.Listed.value(action.Href));
            }
            if (action.Kind == A::UploadNew) {
                EXPECT_TRUE(action.ETag.isEmpty());
            }
        }
    }
}

TEST(SyncPlan, EqualContentIsNeverAConflictAndARewrittenItemOnlyMovesItsETag)
{
    // The same edit on both sides.
    TPlanInput same = OneSynced(ESide::Changed, ESide::Changed, QStringLiteral("x"), QStringLiteral("x"));
    // Both sides have the same content and so equal hashes. Only the journal moves to the server's
    // new ETag, and the plan reports no change to either side.
    TSyncPlan plan = MakeSyncPlan(same, HrefFor);
    ASSERT_EQ(Kinds(plan), std::vector{ESyncAction::Settle});
    EXPECT_EQ(plan.Actions[0].ETag, QStringLiteral("e2"));
    EXPECT_FALSE(plan.ChangesAnything());

    // The server rewrote the item without changing the event: a new ETag, the same content.
    TPlanInput rewritten = OneSynced(ESide::Unchanged, ESide::Changed, {}, QStringLiteral("old"));
    plan = MakeSyncPlan(rewritten, HrefFor);
    ASSERT_EQ(Kinds(plan), std::vector{ESyncAction::Settle});
    EXPECT_EQ(plan.Actions[0].ETag, QStringLiteral("e2"));
}

TEST(SyncPlan, ItemsWithoutJournalRow)
{
    using A = ESyncAction;
    TPlanInput input;
    // Event 1 was sent by a sync that was killed before its journal row: its own UID is on the server.
    input.Local.push_back(Local(1, Fields(QStringLiteral("sent"))));
    // HrefFor places own-1 at /cal/own-1.ics, where the plan would have put event 1 itself.
    input.Fetched.insert(HrefFor(QStringLiteral("own-1")),
                         Fetched(HrefFor(QStringLiteral("own-1")), QStringLiteral("e1"), QStringLiteral("own-1"),
                                 Fields(QStringLiteral("sent"))));
    // Event 2 equals a phone's item in date, title and detail, not in category.
    TCalDavFields phone = Fields(QStringLiteral("母"), 19600303);
    // Same date and title as event 2, but this category differs from the one Fields sets, so the
    // hashes differ.
    phone.Category = QStringLiteral("同期");
    input.Local.push_back(Local(2, Fields(QStringLiteral("母"), 19600303)));
    input.Fetched.insert(QStringLiteral("/cal/p.ics"),
                         Fetched(QStringLiteral("/cal/p.ics"), QStringLiteral("e2"), QStringLiteral("phone"), phone));
    // Event 3 is new; the server has a new item of its own and an item that is no event.
    input.Local.push_back(Local(3, Fields(QStringLiteral("new here"))));
    input.Fetched.insert(QStringLiteral("/cal/q.ics"),
                         Fetched(QStringLiteral("/cal/q.ics"), QStringLiteral("e3"), QStringLiteral("q"),
                                 Fields(QStringLiteral("new there"))));
    // An item read as NotYearly has no fields or hash set; it is expected as the single Foreign
    // action.
    TPlanFetched meeting;
    meeting.Href = QStringLiteral("/cal/m.ics");
    meeting.ETag = QStringLiteral("e4");
    meeting.Reading.Kind = TCalDavReading::EKind::NotYearly;
    input.Fetched.insert(meeting.Href, meeting);
    // Every fetched item is also listed with its ETag, as a server listing would show it.
    for (const auto& item : input.Fetched) input.Listed.insert(item.Href, item.ETag);

    input.FirstSync = true;
    TSyncPlan plan = MakeSyncPlan(input, HrefFor);
    std::map<QString, A> byTitle;
    // The titles of the local events and fetched events here are all distinct, so each maps to one
    // action.
    for (const TSyncAction& action : plan.Actions) byTitle[action.Title] = action.Kind;
    EXPECT_EQ(byTitle[QStringLiteral("sent")], A::Settle);
    // Taken as that event, and its category goes up.
    EXPECT_EQ(byTitle[QStringLiteral("母")], A::UploadChanged);
    EXPECT_EQ(plan.Count(A::Foreign), 1);
    EXPECT_EQ(byTitle[QStringLiteral("new there")], A::DownloadNew);
    EXPECT_EQ(byTitle[QStringLiteral("new here")], A::UploadNew);
    // Five actions: sent, 母, the foreign item, new there and new here.
    EXPECT_EQ(plan.Actions.size(), 5u);
    for (const TSyncAction& action : plan.Actions)
        if (action.Title == QStringLiteral("母")) {
            EXPECT_TRUE(action.Adopted);
            EXPECT_EQ(action.Uid, QStringLiteral("phone"));
            EXPECT_EQ(action.ETag, QStringLiteral("e2"));
        }

    // After the first sync, an equal item is a new event of its own; a differing item under
    // the event's own UID is a conflict, never overwritten.
    input.FirstSync = false;
    // Gives the item under own-1 a title that differs from event 1, and recomputes its hash by
    // hand.
    input.Fetched[HrefFor(QStringLiteral("own-1"))].Reading.Fields.Title = QStringLiteral("changed there");
    input.Fetched[HrefFor(QStringLiteral("own-1"))].Hash =
        CalDavContentHash(input.Fetched[HrefFor(QStringLiteral("own-1"))].Reading.Fields);
    plan = MakeSyncPlan(input, HrefFor);
    // Conflict 1 is event 1 against the own-1 item. The two DownloadNew are the phone's item and
    // q. The two UploadNew are events 2 and 3.
    EXPECT_EQ(plan.Count(A::Conflict), 1);
    EXPECT_EQ(plan.Count(A::DownloadNew), 2);
    EXPECT_EQ(plan.Count(A::UploadNew), 2);
}

TEST(SyncPlan, ConflictsWaitingForTheUserAreLeftAlone)
{
    // Without the two sets below, this input plans a Conflict.
    TPlanInput input = OneSynced(ESide::Changed, ESide::Changed);
    // Both the UID and the event id of the waiting conflict are filled in.
    input.ConflictUids.insert(QStringLiteral("uid-a"));
    input.ConflictEventIds.insert(1);
    EXPECT_TRUE(MakeSyncPlan(input, HrefFor).Actions.empty());
}

TEST(SyncPlan, WhatIsReadAndTheDeletionLimit)
{
    QHash<QString, QString> listed = {{QStringLiteral("/a"), QStringLiteral("1")},
                                      {QStringLiteral("/b"), QStringLiteral("2")},
                                      {QStringLiteral("/c"), QStringLiteral("3")},
                                      {QStringLiteral("/d"), QStringLiteral("4")}};
    const std::vector<TSyncRecord> records = {
        {QStringLiteral("a"), 1, QStringLiteral("/a"), QStringLiteral("1"), {}, {}},
        {QStringLiteral("b"), 2, QStringLiteral("/b"), QStringLiteral("old"), {}, {}}};
    const std::vector<TSyncForeignItem> foreign = {{QStringLiteral("/c"), QStringLiteral("3")}};
    // /a is listed with the ETag its record holds, so it is not read. /b's record holds "old", not
    // 2. /c is a known foreign item with the same ETag. /d is unknown. That leaves /b and /d.
    EXPECT_EQ(HrefsToFetch(listed, records, foreign), (QStringList{QStringLiteral("/b"), QStringLiteral("/d")}));

    struct TCase {
        int DeleteLocal, Local, DeleteOnServer, Server;
        bool Over;
    };
    // Each row gives deletions and the number of events on the local side, then deletions and
    // events on the server side, and whether the limit is passed. For example, 20 of 100 passes
    // but 21 of 100 does not; 10 of 30 passes but 11 of 30 does not; 1 of 3 passes but 1 of 2 does
    // not. The server side is checked with the same numbers, and 0 of 0 is never over.
    const TCase cases[] = {
        {0, 0, 0, 0, false},     {20, 100, 0, 100, false}, {21, 100, 0, 100, true},
        {0, 100, 21, 100, true}, {10, 30, 0, 30, false},   {11, 30, 0, 30, true},
        {0, 30, 11, 30, true},   {1, 3, 0, 3, false},      {1, 2, 0, 2, true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(OverDeletionLimit(c.DeleteLocal, c.Local, c.DeleteOnServer, c.Server), c.Over)
            << c.DeleteLocal << "/" << c.Local << " " << c.DeleteOnServer << "/" << c.Server;
}
