/*
 * Decides what one sync does from a plan input. Items with a journal row are judged by comparing
 * each side's content hash with the recorded one; server items without a row are matched to
 * never-synced local events by UID or, on the first sync, by date, title and content; the local
 * events left are sent as new. TPlanner walks these in that order and appends TSyncAction entries
 * whose Local and Fetched pointers point into the input, so the input must outlive the plan.
 * Helpers pick the hrefs worth fetching and judge whether a plan deletes too much.
 */
#include "sync/USyncPlan.h"

#include <algorithm>

int TSyncPlan::Count(ESyncAction kind) const
{
    return int(std::count_if(Actions.begin(), Actions.end(), [&](const TSyncAction& a) { return a.Kind == kind; }));
}

// Settle, Forget and Foreign touch only the journal, so a plan of just those changes no event on
// either side.
bool TSyncPlan::ChangesAnything() const
{
    return std::any_of(Actions.begin(), Actions.end(), [](const TSyncAction& a) {
        return a.Kind != ESyncAction::Settle && a.Kind != ESyncAction::Forget && a.Kind != ESyncAction::Foreign;
    });
}

// An href is fetched when neither the journal nor the foreign items know it, when its listed ETag
// differs from the known one, or when the listed ETag is empty. The result is sorted so fetch
// batches come in a stable order.
QStringList HrefsToFetch(const QHash<QString, QString>& listed, const std::vector<TSyncRecord>& records,
                         const std::vector<TSyncForeignItem>& foreign)
{
    QHash<QString, QString> known;
    for (const TSyncRecord& r : records) known.insert(r.Href, r.ETag);
    // For an href known both ways, the foreign item's ETag wins, being inserted last.
    for (const TSyncForeignItem& f : foreign) known.insert(f.Href, f.ETag);
    QStringList hrefs;
    for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
        const auto k = known.constFind(it.key());
        if (k == known.cend() || k.value() != it.value() || it.value().isEmpty()) hrefs << it.key();
    }
    hrefs.sort();
    return hrefs;
}

// True when either side loses more than DeletionLimit items or more than a third of its items:
// with 100 local events, 34 deletions give 102 > 100, while 33 give 99 and pass.
bool OverDeletionLimit(int deleteLocal, int localCount, int deleteOnServer, int serverCount)
{
    return deleteLocal > DeletionLimit || deleteOnServer > DeletionLimit || deleteLocal * 3 > localCount ||
        deleteOnServer * 3 > serverCount;
}

namespace {

// The match that adopts server items on the first sync; rule, notice days, category and kind are
// not compared, so an adopted pair may still differ in those.
bool SameDateTitleDetail(const TCalDavFields& a, const TCalDavFields& b)
{
    return a.Date == b.Date && a.Title == b.Title && a.Content == b.Content;
}

class TPlanner {
public:
    // FIn and FHrefFor are held by reference; MakeSyncPlan keeps both alive for the planner's
    // life.
    TPlanner(const TPlanInput& input, const std::function<QString(const QString&)>& hrefFor)
        : FIn(input), FHrefFor(hrefFor)
    {
        for (const TPlanLocal& local : FIn.Local) FLocal.insert(local.EventId, &local);
    }

    TSyncPlan Make()
    {
        QSet<QString> journalHrefs;
        QSet<QString> journalUids;
        // Records of UIDs in conflict are not decided, but their events still count as synced, so
        // they are neither matched nor sent as new.
        for (const TSyncRecord& record : FIn.Records) {
            journalHrefs.insert(record.Href);
            journalUids.insert(record.Uid);
            FSynced.insert(record.EventId);
            if (!FIn.ConflictUids.contains(record.Uid)) Decide(record);
        }
        // Events never synced, for the UID and the first sync's matches below.
        QHash<QString, const TPlanLocal*> byOwnUid;
        std::vector<const TPlanLocal*> unsynced;
        for (const TPlanLocal& local : FIn.Local) {
            // Events with no journal row and no conflict are the candidates for the UID and
            // first-sync matches and for UploadNew.
            if (FSynced.contains(local.EventId) || FIn.ConflictEventIds.contains(local.EventId)) continue;
            // For a repeated own UID the later event is the one found by UID.
            byOwnUid.insert(local.OwnUid, &local);
            unsynced.push_back(&local);
        }
        QSet<int> matched;
        // Server items without a journal row, in href order so that a plan is the same each time.
        QStringList hrefs = FIn.Fetched.keys();
        hrefs.sort();
        for (const QString& href : hrefs) {
            // Items with a journal row were judged by Decide already.
            if (journalHrefs.contains(href)) continue;
            const TPlanFetched& item = *FIn.Fetched.constFind(href);
            if (item.Reading.Kind != TCalDavReading::EKind::Event) {
                Add(ESyncAction::Foreign, {}, -1, href, item.ETag, {}, {}, nullptr, &item);
                continue;
            }
            const QString& uid = item.Reading.Uid;
            // The same UID in the journal under another href, or an unresolved conflict: left alone.
            if (journalUids.contains(uid) || FIn.ConflictUids.contains(uid)) continue;
            // An event sent by a sync that ended before its journal row was written.
            if (const TPlanLocal* own = byOwnUid.value(uid); own && !matched.contains(own->EventId)) {
                // Matched events are skipped by the first-sync search and by UploadNew below.
                matched.insert(own->EventId);
                // Equal hashes mean the earlier send arrived intact, so only the journal row is
                // written; otherwise both sides go to the user.
                if (own->Hash == item.Hash)
                    Add(ESyncAction::Settle, uid, own->EventId, href, item.ETag, item.Hash, own->Fields.Title, own,
                        &item);
                else
                    Add(ESyncAction::Conflict, uid, own->EventId, href, item.ETag, {}, own->Fields.Title, own, &item);
                continue;
            }
            // Only on the first sync; later, a server item not matched by UID is downloaded as
            // new.
            if (FIn.FirstSync) {
                const auto same = std::find_if(unsynced.begin(), unsynced.end(), [&](const TPlanLocal* local) {
                    return !matched.contains(local->EventId) && SameDateTitleDetail(local->Fields, item.Reading.Fields);
                });
                if (same != unsynced.end()) {
                    const TPlanLocal* local = *same;
                    matched.insert(local->EventId);
                    // Taken as that event; what else differs goes up from this one.
                    const bool equal = local->Hash == item.Hash;
                    // Add's reference is used before the next Add, since emplace_back may move the
                    // actions.
                    TSyncAction& action =
                        Add(equal ? ESyncAction::Settle : ESyncAction::UploadChanged, uid, local->EventId, href,
                            item.ETag, equal ? item.Hash : local->Hash, local->Fields.Title, local, &item);
                    action.Adopted = true;
                    continue;
                }
            }
            // EventId -1 tells ActLocally to make a new event.
            Add(ESyncAction::DownloadNew, uid, -1, href, item.ETag, item.Hash, item.Reading.Fields.Title, nullptr,
                &item);
        }
        // Events that cannot be sent stay unsynced and are tried again in a later plan.
        for (const TPlanLocal* local : unsynced) {
            if (matched.contains(local->EventId) || !local->CanSend) continue;
            Add(ESyncAction::UploadNew, local->OwnUid, local->EventId, FHrefFor(local->OwnUid), {}, local->Hash,
                local->Fields.Title, local, nullptr);
        }
        return std::move(FPlan);
    }

private:
    // The decision table for an item with a journal row.
    void Decide(const TSyncRecord& record)
    {
        // A missing local event was deleted here since the last sync.
        const TPlanLocal* local = FLocal.value(record.EventId);
        const bool localChanged = local && local->Hash != record.Hash;
        const auto listed = FIn.Listed.constFind(record.Href);
        const TPlanFetched* fetched = nullptr;
        bool onServer = listed != FIn.Listed.cend();
        bool serverChanged = false;
        QString etag = onServer ? listed.value() : QString();
        // An unchanged ETag means the server holds the recorded content, so no fetched copy is
        // needed; only a moved ETag is looked up in Fetched.
        if (onServer && etag != record.ETag) {
            const auto f = FIn.Fetched.constFind(record.Href);
            if (f == FIn.Fetched.cend()) {
                // Listed, but gone when it was read: gone.
                onServer = false;
                etag.clear();
            } else if (f->Reading.Kind != TCalDavReading::EKind::Event) {
                // Made into something that is no yearly event by another client: no longer
                // shown here, and never written over or deleted on the server.
                if (local && !localChanged) {
                    // Only an unchanged local event is removed; a locally edited one keeps its
                    // journal row as it was.
                    Add(ESyncAction::DeleteLocal, record.Uid, record.EventId, record.Href, etag, {}, record.Title,
                        local, nullptr);
                    Add(ESyncAction::Foreign, {}, -1, record.Href, etag, {}, {}, nullptr, &*f);
                }
                return;
            } else {
                fetched = &*f;
                etag = f->ETag;
                serverChanged = f->Hash != record.Hash;
            }
        }
        // A deleted local event is named by its title in the journal.
        const QString title = local ? local->Fields.Title : record.Title;

        // Example with recorded hash h1: local h2 and server h1 give UploadChanged; local h1 and
        // server h3 give DownloadChanged; local h2 and server h2 give Settle; local h2 and server
        // h3 give Conflict.
        if (local && onServer) {
            if (!localChanged && !serverChanged) {
                // Only the ETag moved (the server rewrote the item): the journal follows it.
                if (etag != record.ETag)
                    Add(ESyncAction::Settle, record.Uid, record.EventId, record.Href, etag, record.Hash, title, local,
                        fetched);
            } else if (localChanged && !serverChanged) {
                // An event whose date is no calendar date (written by another tool) waits
                // until it is repaired.
                if (!local->CanSend) return;
                Add(ESyncAction::UploadChanged, record.Uid, record.EventId, record.Href, etag, local->Hash, title,
                    local, fetched);
            } else if (!localChanged && serverChanged) {
                Add(ESyncAction::DownloadChanged, record.Uid, record.EventId, record.Href, etag, fetched->Hash, title,
                    local, fetched);
            } else if (local->Hash == fetched->Hash) {
                // The same edit on both sides is no conflict.
                Add(ESyncAction::Settle, record.Uid, record.EventId, record.Href, etag, local->Hash, title, local,
                    fetched);
            } else {
                // A conflict carries no hash and leaves the journal row as it was, so the item
                // stays out of later plans until resolved.
                Add(ESyncAction::Conflict, record.Uid, record.EventId, record.Href, etag, {}, title, local, fetched);
            }
        } else if (!local && onServer) {
            // An edit on the server wins over the local deletion.
            if (serverChanged)
                Add(ESyncAction::DownloadNew, record.Uid, -1, record.Href, etag, fetched->Hash,
                    fetched->Reading.Fields.Title, nullptr, fetched);
            else
                Add(ESyncAction::DeleteOnServer, record.Uid, record.EventId, record.Href, etag, {}, title, nullptr,
                    nullptr);
        } else if (local && !onServer) {
            // A local edit wins over the deletion on the server: it goes up again.
            if (localChanged && local->CanSend)
                Add(ESyncAction::UploadNew, record.Uid, record.EventId, record.Href, {}, local->Hash, title, local,
                    nullptr);
            else
                Add(ESyncAction::DeleteLocal, record.Uid, record.EventId, record.Href, {}, {}, title, local, nullptr);
        } else {
            // Gone on both sides: only the journal row is dropped.
            Add(ESyncAction::Forget, record.Uid, record.EventId, record.Href, {}, {}, title, nullptr, nullptr);
        }
    }

    // Appends an action and returns a reference to it, valid only until the next Add.
    TSyncAction& Add(ESyncAction kind, const QString& uid, int eventId, const QString& href, const QString& etag,
                     const QByteArray& hash, const QString& title, const TPlanLocal* local, const TPlanFetched* fetched)
    {
        TSyncAction& action = FPlan.Actions.emplace_back();
        action.Kind = kind;
        action.Uid = uid;
        action.EventId = eventId;
        action.Href = href;
        action.ETag = etag;
        action.Hash = hash;
        action.Title = title;
        action.Local = local;
        action.Fetched = fetched;
        return action;
    }

    const TPlanInput& FIn;
    const std::function<QString(const QString&)>& FHrefFor;
    QHash<int, const TPlanLocal*> FLocal;
    QSet<int> FSynced;
    TSyncPlan FPlan;
};

} // namespace

// The planner is a temporary; the plan's pointers point into input, not into the planner.
TSyncPlan MakeSyncPlan(const TPlanInput& input, const std::function<QString(const QString& uid)>& hrefFor)
{
    return TPlanner(input, hrefFor).Make();
}
