/*
 * Runs one sync as a chain of asynchronous steps. Start takes the file lock and begins a round; a
 * round lists the server (changes since the stored token, or everything), fetches new or changed
 * items in parallel batches, plans with MakeSyncPlan, commits the local actions in batches and
 * then sends the server writes and removals a few at a time. Each answer callback guards against a
 * destroyed engine with a QPointer and decrements FInFlight before its step, so WriteDone can tell
 * when the last request has answered. Finished server writes collect in FDoneWrites and
 * FDoneRemovals until FlushJournal commits their journal rows. The first failure is kept and later
 * ones are dropped; every path ends in Finish, which releases the lock and emits Finished.
 */
#include "sync/USyncEngine.h"

#include "formats/UCalDavEvent.h"
#include "formats/UExportFile.h"
#include "formats/UIcsExport.h"
#include "storage/MCategory.h"
#include "storage/MOccasion.h"
#include "storage/UBackupFolder.h"
#include "sync/USyncLock.h"

#include <QDateTime>
#include <QPointer>

namespace {

// Local changes written per unit of work.
constexpr int LocalBatch = 500;
// Rounds of one sync: a second one re-plans the items the server refused as changed
// meanwhile (412) and writes again the items whose rule another client changed.
constexpr int MostRounds = 2;

// Prefers the server's own message; otherwise maps the failure kind to a fixed text, and any kind
// not listed gets the general sync failure text.
QString FailureText(const TDavStatus& status)
{
    if (!status.Message.isEmpty()) return status.Message;
    switch (status.Failure) {
    case EDavFailure::HostNotFound: return QStringLiteral("サーバーのアドレスが見つかりません。");
    case EDavFailure::ConnectionFailed: return QStringLiteral("サーバーに接続できません。");
    case EDavFailure::Timeout: return QStringLiteral("サーバーから時間内に応答がありません。");
    case EDavFailure::CertificateNotTrusted: return QStringLiteral("サーバーの証明書が信頼されていません。");
    case EDavFailure::Unauthorized: return QStringLiteral("ユーザー名またはパスワードが違います。");
    case EDavFailure::InsufficientStorage: return QStringLiteral("サーバーの容量が足りません。");
    default: break;
    }
    return QStringLiteral("サーバーとの同期に失敗しました。");
}

// Copies the fields a server item carries onto an event; the occasion kind is no event field and
// is set afterwards with TOccasion::SetKind, once the event has an id.
void SetFields(TEvent& event, const TCalDavFields& fields, int categoryId)
{
    event.SetTitle(fields.Title);
    event.SetContent(fields.Content);
    event.SetDate(fields.Date);
    event.SetNonLeapYearProc(fields.Rule);
    event.SetNoticeDays(fields.NoticeDays);
    event.SetCategoryId(categoryId);
}

// The category of a name, made when the data file has none of that name.
class TCategoryNames {
public:
    // Where several categories share a name, the first in sort order keeps it, since later ones
    // are skipped.
    TCategoryNames()
    {
        for (const auto& category : TCategory::AllOrderBySortOrder())
            if (!FIds.contains(category->Name())) FIds.insert(category->Name(), category->Id());
    }
    // Looks the name up, else saves a new category inside the caller's unit of work and remembers
    // its id, so later items of the same name reuse it.
    int IdOf(const QString& name)
    {
        if (const auto it = FIds.constFind(name); it != FIds.cend()) return it.value();
        TCategory category;
        category.SetName(name);
        category.Save();
        FIds.insert(name, category.Id());
        return category.Id();
    }
    // Forgets the categories made in a unit of work that was undone.
    void Reload() { *this = TCategoryNames(); }

private:
    // Name to category id; it matches the data file only while the unit of work that made new rows
    // commits.
    QHash<QString, int> FIds;
};

} // namespace

TSyncEngine::TSyncEngine(TCalendarServer& server, TSyncAccount account, QObject* parent)
    : QObject(parent), FServer(server), FAccount(std::move(account))
{
}

TSyncEngine::~TSyncEngine()
{
    // What the server holds already is recorded; a failure here only leaves items that the
    // next sync settles by their content.
    try {
        FlushJournal();
    } catch (...) {
    }
}

// Writes all pending journal rows in one unit of work; the lists are cleared only after Commit
// returns, so a failed commit keeps them for a later flush, including the destructor's.
void TSyncEngine::FlushJournal()
{
    if (FDoneWrites.empty() && FDoneRemovals.isEmpty()) return;
    TUnitOfWork work;
    for (const TSyncRecord& record : FDoneWrites) TSync::PutRecord(record);
    for (const QString& uid : FDoneRemovals) TSync::RemoveRecord(uid);
    work.Commit();
    FDoneWrites.clear();
    FDoneRemovals.clear();
}

// Only std::exception is caught; since Fail keeps the first message, a data file failure after an
// earlier server failure does not replace its text.
template <class Step> void TSyncEngine::Guarded(Step step)
{
    try {
        step();
    } catch (const std::exception& failure) {
        Fail(QString::fromUtf8(failure.what()));
        // A failure while requests are in flight ends the sync when the last one answers.
        if (FInFlight == 0 && FRunning) WriteDone();
    }
}

// A second Start while running is ignored. The outcome and failure state are reset before the lock
// is taken, so nothing of an earlier sync leaks into this one.
void TSyncEngine::Start(bool confirmed)
{
    if (FRunning) return;
    FRunning = true;
    FConfirmed = confirmed;
    FRound = 0;
    FOutcome = {};
    FFailed = false;
    FFailure = {};
    FFailureMessage.clear();
    Guarded([&] {
        // The lock file is named after the connection's DataBase parameter, so syncs of the same
        // data file from different programs exclude each other.
        FLock = std::make_unique<TSyncLock>(DbConnection()->Param(QStringLiteral("DataBase")));
        // Waits at most FLockWaitMs; the outcome built here keeps the default Result, Failed, and
        // no round starts.
        if (!FLock->TryLock(FLockWaitMs)) {
            FLock.reset();
            TSyncOutcome outcome;
            outcome.Message =
                QStringLiteral("このデータファイルの同期がほかで実行中です。終わってからもう一度同期してください。");
            Finish(std::move(outcome));
            return;
        }
        BeginRound();
    });
}

void TSyncEngine::BeginRound()
{
    // Each round reloads the journal and the foreign items, since the previous round's ActLocally
    // and FlushJournal changed them.
    FRecords = TSync::Records();
    FForeign = TSync::ForeignItems();
    FListed.clear();
    FFetched.clear();
    FWrites.clear();
    FInFlight = 0;
    FPostponed = 0;
    FAnotherRound = false;
    const QString token = TSync::SyncToken();
    // With no stored token, every server item is listed instead of asking for changes.
    if (token.isEmpty()) return ListAll();
    // The callback may run after the engine is destroyed; the QPointer makes it a no-op then.
    QPointer<TSyncEngine> self(this);
    FServer.Changes(token, [self](const TDavStatus& status, TDavChanges changes) {
        if (!self) return;
        self->Guarded([&] {
            // A failed request ends the sync here: nothing is in flight, so WriteDone finishes it
            // as Failed.
            if (!status.Ok()) return self->Fail(status), self->WriteDone();
            // A token the server no longer knows: everything is listed and compared.
            if (changes.TokenExpired) return self->ListAll();
            // The server as it was at the token, which the journal holds, with the changes since.
            for (const TSyncRecord& record : self->FRecords) self->FListed.insert(record.Href, record.ETag);
            // Foreign items go in after journal rows, so for one href the foreign ETag is kept;
            // the changes then override both, and removals drop the href whatever its source.
            for (const TSyncForeignItem& item : self->FForeign) self->FListed.insert(item.Href, item.ETag);
            for (const TDavItemRef& ref : changes.Changed) self->FListed.insert(ref.Href, ref.ETag);
            for (const QString& href : changes.Removed) self->FListed.remove(href);
            // The new token is stored only when the whole sync succeeds, in WriteDone.
            self->StartFetching(changes.SyncToken);
        });
    });
}

// Replaces FListed with the full listing; used with no token and when the server reports the token
// expired.
void TSyncEngine::ListAll()
{
    QPointer<TSyncEngine> self(this);
    FServer.List([self](const TDavStatus& status, std::vector<TDavItemRef> items, QString token) {
        if (!self) return;
        self->Guarded([&] {
            if (!status.Ok()) return self->Fail(status), self->WriteDone();
            self->FListed.clear();
            for (const TDavItemRef& ref : items) self->FListed.insert(ref.Href, ref.ETag);
            self->StartFetching(token);
        });
    });
}

// Example: 250 hrefs with a fetch batch of 100 and 4 parallel requests start three requests of
// 100, 100 and 50, emptying the queue; with nothing to fetch the plan is made at once.
void TSyncEngine::StartFetching(QString newToken)
{
    FNewToken = std::move(newToken);
    FToFetch = HrefsToFetch(FListed, FRecords, FForeign);
    if (FToFetch.isEmpty()) return PlanAndAct();
    while (FInFlight < FParallel && !FToFetch.isEmpty()) FetchNext();
}

// FInFlight is counted before the request is sent and decremented first in the answer, so the
// check for the last answer sees the right count.
void TSyncEngine::FetchNext()
{
    const QStringList batch = FToFetch.mid(0, FFetchBatch);
    FToFetch.remove(0, batch.size());
    ++FInFlight;
    QPointer<TSyncEngine> self(this);
    FServer.Fetch(batch, [self](const TDavStatus& status, std::vector<TDavItem> items) {
        if (!self) return;
        --self->FInFlight;
        self->Guarded([&] {
            // After a failure, answers still arriving are discarded; the last one to come back
            // ends the sync through WriteDone.
            if (!status.Ok()) self->Fail(status);
            if (self->FFailed) {
                if (self->FInFlight == 0) self->WriteDone();
                return;
            }
            for (TDavItem& item : items) {
                TPlanFetched fetched;
                fetched.Href = item.Href;
                fetched.ETag = item.ETag;
                // The account's category is the default for items that name none.
                fetched.Reading = ReadCalDavItem(item.Body, self->FAccount.Category);
                if (fetched.Reading.Kind == TCalDavReading::EKind::Event) {
                    fetched.Hash = CalDavContentHash(fetched.Reading.Fields);
                    // The item says another rule than its RRULE: it is written again as read.
                    if (fetched.Reading.RuleRewritten) fetched.Hash.clear();
                }
                // The raw body is kept so that a conflict can store the server's side as it was
                // read.
                fetched.Body = std::move(item.Body);
                // Keyed by href; a later answer for the same href replaces the earlier one.
                self->FFetched.insert(fetched.Href, std::move(fetched));
            }
            // Each answer starts at most one more request, so parallelism stays at what
            // StartFetching launched; planning waits for the last answer.
            if (!self->FToFetch.isEmpty())
                self->FetchNext();
            else if (self->FInFlight == 0)
                self->PlanAndAct();
        });
    });
}

void TSyncEngine::PlanAndAct()
{
    // Kept in a member because plan actions point into its Local and Fetched copies; ActLocally
    // dereferences action.Fetched, so it must outlive the plan.
    FInput = std::make_unique<TPlanInput>();
    TPlanInput& input = *FInput;
    {
        // Events, kinds, conflicts and the first-sync flag are read in one read transaction so
        // that they agree with each other.
        const TReadTransaction read;
        FEvents = TEvent::Search(TEventCondition{});
        FKinds = TOccasion::AllStoredKeys();
        for (const TSyncConflict& conflict : TSync::Conflicts()) {
            input.ConflictUids.insert(conflict.Uid);
            input.ConflictEventIds.insert(conflict.EventId);
        }
        input.FirstSync = !TSync::SyncedOnce();
    }
    FEventById.clear();
    input.Local.reserve(FEvents.size());
    for (const auto& event : FEvents) {
        // FEventById points into FEvents, which WriteNext reads while writes are in flight; Finish
        // clears both together.
        FEventById.insert(event->Id(), event.get());
        TPlanLocal& local = input.Local.emplace_back();
        local.EventId = event->Id();
        local.OwnUid = IcsEventUid(*event);
        local.Fields = CalDavFieldsOf(*event, FKinds.value(event->Id()));
        local.Hash = CalDavContentHash(local.Fields);
        local.CanSend = CanExport(*event);
    }
    input.Records = FRecords;
    input.Listed = FListed;
    input.Fetched = FFetched;
    const TSyncPlan plan = MakeSyncPlan(input, [this](const QString& uid) { return FServer.HrefFor(uid); });

    TSyncOutcome& outcome = FOutcome;
    // The counts are reset field by field, so in a second round they describe only the last plan.
    outcome.Planned = {};
    outcome.WouldSend.clear();
    outcome.WouldDeleteLocal.clear();
    outcome.WouldDeleteOnServer.clear();
    outcome.Skipped = 0;
    for (const TSyncAction& action : plan.Actions) {
        switch (action.Kind) {
        case ESyncAction::UploadNew:
            ++outcome.Planned.UploadNew;
            outcome.WouldSend << action.Title;
            break;
        case ESyncAction::UploadChanged:
            ++outcome.Planned.UploadChanged;
            outcome.WouldSend << action.Title;
            break;
        case ESyncAction::DownloadNew: ++outcome.Planned.DownloadNew; break;
        case ESyncAction::DownloadChanged: ++outcome.Planned.DownloadChanged; break;
        case ESyncAction::DeleteLocal:
            ++outcome.Planned.DeleteLocal;
            outcome.WouldDeleteLocal << action.Title;
            break;
        case ESyncAction::DeleteOnServer:
            ++outcome.Planned.DeleteOnServer;
            outcome.WouldDeleteOnServer << action.Title;
            break;
        case ESyncAction::Conflict: ++outcome.Planned.Conflicts; break;
        case ESyncAction::Foreign: ++outcome.Skipped; break;
        case ESyncAction::Settle:
        case ESyncAction::Forget: break;
        }
        if (action.Adopted) ++outcome.Planned.Adopted;
    }
    // Foreign items listed but not fetched, because their ETag did not move, still count as
    // skipped; fetched ones count through their Foreign action.
    for (const TSyncForeignItem& item : FForeign)
        if (FListed.contains(item.Href) && !FFetched.contains(item.Href)) ++outcome.Skipped;

    const bool restored = TSync::RestoredSinceSync();
    outcome.AfterRestore = restored && plan.ChangesAnything();
    // Local deletions are weighed against all local events, server deletions against all listed
    // items.
    outcome.OverDeletionLimit = OverDeletionLimit(outcome.Planned.DeleteLocal, int(FEvents.size()),
                                                  outcome.Planned.DeleteOnServer, int(FListed.size()));
    // Nothing has been changed yet, so the user can be asked and Start(true) makes the plan again;
    // the check is made in a second round too.
    if (!FConfirmed && (outcome.AfterRestore || outcome.OverDeletionLimit)) {
        TSyncOutcome asked = outcome;
        asked.Result = TSyncOutcome::EResult::NeedsConfirmation;
        asked.Message = outcome.AfterRestore
            ? QStringLiteral("バックアップから戻した後の最初の同期です。送る予定と削除する予定を確かめてください。")
            : QStringLiteral("この同期で削除される予定が多すぎます。削除してよいか確かめてください。");
        return Finish(std::move(asked));
    }
    // A copy of the data file before the first sync of the account and the first after a
    // restore: the copy stays whatever the sync does.
    if (FRound == 0 && (input.FirstSync || restored)) {
        try {
            TBackupFolder::OfDbConnection().Make(QDateTime::currentDateTime());
        } catch (const std::exception& failure) {
            Fail(BackupFailureText(failure) + QStringLiteral("\n同期はしていません。"));
            // A failed backup ends the sync before any local or server change.
            return WriteDone();
        }
    }

    // Local actions are committed before any server write is sent.
    ActLocally(plan);
    for (const TSyncAction& action : plan.Actions)
        if (action.Kind == ESyncAction::UploadNew || action.Kind == ESyncAction::UploadChanged ||
            action.Kind == ESyncAction::DeleteOnServer)
            FWrites.push_back(action);
    // With no writes, WriteDone ends the round at once; otherwise up to FParallel writes start and
    // each answer starts the next.
    if (FWrites.empty()) return WriteDone();
    while (FInFlight < FParallel && !FWrites.empty()) WriteNext();
}

// Applies the actions that touch only the data file in units of LocalBatch actions: 1200 of them
// make units of 500, 500 and 200. A failed unit is undone and rethrown to Guarded, while earlier
// units stay committed.
void TSyncEngine::ActLocally(const TSyncPlan& plan)
{
    std::vector<const TSyncAction*> local;
    for (const TSyncAction& action : plan.Actions)
        if (action.Kind != ESyncAction::UploadNew && action.Kind != ESyncAction::UploadChanged &&
            action.Kind != ESyncAction::DeleteOnServer)
            local.push_back(&action);
    // One name cache serves all units, so a category made in one unit is reused in the next.
    TCategoryNames categories;
    for (size_t first = 0; first < local.size(); first += LocalBatch) {
        TUnitOfWork work;
        try {
            for (size_t i = first; i < std::min(local.size(), first + LocalBatch); ++i) {
                const TSyncAction& action = *local[i];
                switch (action.Kind) {
                case ESyncAction::DownloadNew:
                case ESyncAction::DownloadChanged: {
                    const TCalDavFields& fields = action.Fetched->Reading.Fields;
                    int eventId = action.EventId;
                    // A new event gets its id only on Save, and that id goes into the journal row.
                    if (action.Kind == ESyncAction::DownloadNew) {
                        TEvent event;
                        SetFields(event, fields, categories.IdOf(fields.Category));
                        event.Save();
                        eventId = event.Id();
                    } else {
                        std::unique_ptr<TEvent> event = TEvent::FindById(eventId);
                        SetFields(*event, fields, categories.IdOf(fields.Category));
                        event->Update();
                    }
                    TOccasion::SetKind(eventId, OccasionKindOfKey(fields.KindKey));
                    // The journal row is written in the same unit of work as the event, so a kill
                    // leaves neither without the other.
                    TSync::PutRecord({action.Uid, eventId, action.Href, action.ETag, action.Hash, fields.Title});
                    // A server item whose rule was rewritten gets another round, which sends the
                    // local form back up.
                    if (action.Fetched->Reading.RuleRewritten) FAnotherRound = true;
                    break;
                }
                case ESyncAction::DeleteLocal:
                    TEvent::DeleteById(action.EventId);
                    TSync::RemoveRecord(action.Uid);
                    break;
                case ESyncAction::Settle:
                    TSync::PutRecord({action.Uid, action.EventId, action.Href, action.ETag, action.Hash, action.Title});
                    break;
                case ESyncAction::Forget: TSync::RemoveRecord(action.Uid); break;
                case ESyncAction::Conflict:
                    // The server body is stored with the conflict so the user can pick a side
                    // later without a new fetch.
                    TSync::PutConflict({action.Uid, action.EventId, action.Href, action.ETag, action.Fetched->Body});
                    break;
                case ESyncAction::Foreign: TSync::PutForeignItem({action.Href, action.ETag}); break;
                default: break;
                }
            }
            // Done in the first unit only, so it runs once per round.
            if (first == 0) {
                // Items that are no events and are gone from the server are forgotten.
                for (const TSyncForeignItem& item : FForeign)
                    if (!FListed.contains(item.Href)) TSync::RemoveForeignItem(item.Href);
            }
            work.Commit();
        } catch (...) {
            // Categories made in the undone unit were rolled back too, so the cache is rebuilt
            // from the data file.
            categories.Reload();
            throw;
        }
    }
}

// Takes the next queued write; removals and changed items carry the ETag from the plan, so the
// server can refuse them if the item changed meanwhile.
void TSyncEngine::WriteNext()
{
    TSyncAction action = std::move(FWrites.front());
    FWrites.pop_front();
    QPointer<TSyncEngine> self(this);
    if (action.Kind == ESyncAction::DeleteOnServer) {
        ++FInFlight;
        // The action is copied into the callback because it was moved out of the queue and this
        // frame ends before the answer.
        FServer.Remove(action.Href, action.ETag, [self, action](const TDavStatus& status) {
            if (!self) return;
            --self->FInFlight;
            self->Guarded([&] {
                // Gone already is as good as removed.
                if (status.Ok() || status.Failure == EDavFailure::NotFound)
                    self->FDoneRemovals << action.Uid;
                else if (status.Failure == EDavFailure::PreconditionFailed)
                    ++self->FPostponed;
                else
                    self->Fail(status);
                self->WriteDone();
            });
        });
        return;
    }
    const TEvent* event = FEventById.value(action.EventId);
    const QByteArray body = CalDavItemOf(*event, action.Uid, FKinds.value(action.EventId));
    const bool isNew = action.Kind == ESyncAction::UploadNew;
    ++FInFlight;
    // A new item is sent with no ETag; a changed one with the ETag it was read with.
    FServer.Put(action.Href, body, isNew ? QString() : action.ETag,
                [self, action](const TDavStatus& status, QString etag) {
                    if (!self) return;
                    --self->FInFlight;
                    self->Guarded([&] {
                        // The journal row takes the ETag the server returned for this write.
                        if (status.Ok())
                            self->FDoneWrites.push_back(
                                {action.Uid, action.EventId, action.Href, etag, action.Hash, action.Title});
                        else if (status.Failure == EDavFailure::PreconditionFailed)
                            // Changed on the server since it was read: read again and planned anew,
                            // never forced.
                            ++self->FPostponed;
                        else
                            self->Fail(status);
                        // Every answer, success or not, goes through WriteDone, which flushes,
                        // starts the next write or ends the sync.
                        self->WriteDone();
                    });
                });
}

// Order matters: journal rows are flushed first, more writes start unless the sync failed, and
// only when nothing is in flight is the outcome decided.
void TSyncEngine::WriteDone()
{
    if (!FRunning) return;
    // With the default group of 1 each finished write is flushed at once; with 20, rows wait until
    // 20 are pending or the last request has answered.
    if (int(FDoneWrites.size()) + int(FDoneRemovals.size()) >= FJournalGroup || FInFlight == 0) {
        try {
            FlushJournal();
        } catch (const std::exception& failure) {
            Fail(QString::fromUtf8(failure.what()));
        }
    }
    // After a failure no new write starts; those in flight are still awaited.
    if (!FFailed && !FWrites.empty()) {
        while (FInFlight < FParallel && !FWrites.empty()) WriteNext();
        return;
    }
    if (FInFlight > 0) return;
    if (FFailed) {
        TSyncOutcome outcome = FOutcome;
        outcome.Result = TSyncOutcome::EResult::Failed;
        outcome.Failure = FFailure.Failure;
        outcome.Message = FFailureMessage;
        return Finish(std::move(outcome));
    }
    // MostRounds is 2, so round 0 may begin one more round; in round 1 postponed writes end the
    // sync as Failed, while a rewritten rule alone lets it finish.
    if (FPostponed > 0 || FAnotherRound) {
        if (FRound + 1 < MostRounds) {
            ++FRound;
            return BeginRound();
        }
        if (FPostponed > 0) {
            TSyncOutcome outcome = FOutcome;
            outcome.Result = TSyncOutcome::EResult::Failed;
            outcome.Failure = EDavFailure::PreconditionFailed;
            outcome.Message = QStringLiteral("同期中にサーバーで変更された予定があります。もう一度同期してください。");
            return Finish(std::move(outcome));
        }
    }
    {
        // The new token and flags are stored only here, after all writes succeeded, so a failed
        // sync lists the same changes again next time.
        TUnitOfWork work;
        TSync::SetSyncToken(FNewToken);
        TSync::SetSyncedOnce();
        TSync::SetRestoredSinceSync(false);
        work.Commit();
    }
    TSyncOutcome outcome = FOutcome;
    // Counted from the data file, so conflicts left by earlier syncs count as well.
    outcome.ConflictsLeft = int(TSync::Conflicts().size());
    outcome.Result = outcome.ConflictsLeft > 0 ? TSyncOutcome::EResult::ConflictsLeft : TSyncOutcome::EResult::Agreed;
    Finish(std::move(outcome));
}

// Only the first failure's status and message are kept.
void TSyncEngine::Fail(const TDavStatus& status)
{
    if (FFailed) return;
    FFailure = status;
    Fail(FailureText(status));
}

void TSyncEngine::Fail(const QString& message)
{
    if (FFailed) return;
    FFailed = true;
    FFailureMessage = message;
}

// Running is cleared and the lock released before Finished is emitted, so a slot may start a new
// sync at once.
void TSyncEngine::Finish(TSyncOutcome outcome)
{
    FRunning = false;
    FLock.reset();
    FInput.reset();
    FEvents.clear();
    FEventById.clear();
    FFetched.clear();
    FWrites.clear();
    FOutcome = std::move(outcome);
    Q_EMIT Finished(FOutcome);
}
