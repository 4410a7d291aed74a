#pragma once
// One sync of the data file with a calendar collection: the listing (the changes since the
// stored sync token, else every item), the reading of what is new or changed, the plan
// (USyncPlan), and then its execution: the local changes of a batch in one unit of work
// with their journal rows, each server write followed at once by its journal row. A kill at
// any moment leaves at most one item to settle, and the next sync settles it.
#include "caldav/UDavServer.h"
#include "storage/MEvent.h"
#include "storage/MOccasion.h"
#include "storage/MSync.h"
#include "sync/USyncPlan.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>

class TSyncLock;

// How many actions of each kind a plan holds.
struct TSyncCounts {
    int UploadNew = 0;
    int UploadChanged = 0;
    int DownloadNew = 0;
    int DownloadChanged = 0;
    int DeleteLocal = 0;
    int DeleteOnServer = 0;
    int Conflicts = 0;
    int Adopted = 0; // server items taken as never-synced events at the first sync
};

struct TSyncOutcome {
    enum class EResult {
        Agreed,            // both sides hold the same events
        ConflictsLeft,     // the rest is synced; conflicts wait for the user (USyncConflicts)
        NeedsConfirmation, // nothing was changed: the plan deletes over the limit, or it is the
                           // first sync after a restore; Start(true) carries it out
        Failed,            // Message says why, in Japanese
    };
    EResult Result = EResult::Failed;
    QString Message;
    EDavFailure Failure = EDavFailure::None; // of a failed request
    TSyncCounts Planned;                     // of the last plan made
    // For NeedsConfirmation: why, and the titles of what would be sent and deleted.
    bool AfterRestore = false;
    bool OverDeletionLimit = false;
    QStringList WouldSend;
    QStringList WouldDeleteLocal;
    QStringList WouldDeleteOnServer;
    int ConflictsLeft = 0;
    int Skipped = 0; // server items left alone: not yearly events, or unreadable
};

class TSyncEngine : public QObject {
    Q_OBJECT

public:
    // The data file is DbConnection's; the account names the category of items made by
    // other clients. The server must outlive the engine.
    TSyncEngine(TCalendarServer& server, TSyncAccount account, QObject* parent = nullptr);
    ~TSyncEngine() override;
    TSyncEngine(const TSyncEngine&) = delete;
    TSyncEngine& operator=(const TSyncEngine&) = delete;

    // Starts a sync and returns at once; Finished tells its outcome. confirmed carries out a
    // plan that needs the user's word (the deletion limit, the first sync after a restore).
    // Does nothing while a sync runs.
    void Start(bool confirmed = false);
    bool Running() const { return FRunning; }
    const TSyncOutcome& Outcome() const { return FOutcome; }

    // Requests to the server in flight at once.
    void SetParallelRequests(int count) { FParallel = std::max(1, count); }
    // How long Start waits for another sync of the same data file to end before it says so
    // (Failed); it blocks the thread meanwhile, so a window keeps 0.
    void SetLockWait(int milliseconds) { FLockWaitMs = std::max(0, milliseconds); }
    // How many finished server writes share one commit of their journal rows. 1 (the
    // default) writes each row at once, so that a kill leaves at most one item to settle;
    // more spares the data file a commit per item on a first sync of many events, and a
    // kill then leaves up to that many items, which the next sync settles by their equal
    // content.
    void SetJournalGroup(int count) { FJournalGroup = std::max(1, count); }
    // Items read per request.
    void SetFetchBatch(int count) { FFetchBatch = std::max(1, count); }

Q_SIGNALS:
    void Finished(const TSyncOutcome& outcome);

private:
    void BeginRound();
    void ListAll();
    void StartFetching(QString newToken);
    void FetchNext();
    void PlanAndAct();
    void ActLocally(const TSyncPlan& plan);
    void WriteNext();
    void WriteDone();
    // Writes the journal rows of the server writes finished so far.
    void FlushJournal();
    void Fail(const TDavStatus& status);
    void Fail(const QString& message);
    void Finish(TSyncOutcome outcome);
    // Runs a step, turning a failure of the data file into the outcome.
    template <class Step> void Guarded(Step step);

    TCalendarServer& FServer;
    TSyncAccount FAccount;
    std::unique_ptr<TSyncLock> FLock;
    bool FRunning = false;
    bool FConfirmed = false;
    int FRound = 0;
    int FParallel = 4;
    int FFetchBatch = 100;
    int FLockWaitMs = 0;
    int FJournalGroup = 1;
    TSyncOutcome FOutcome;

    // The state of one round.
    std::vector<TSyncRecord> FRecords;
    std::vector<TSyncForeignItem> FForeign;
    QHash<QString, QString> FListed;
    QString FNewToken;
    QStringList FToFetch;
    QHash<QString, TPlanFetched> FFetched;
    TEventList FEvents;
    QHash<int, const TEvent*> FEventById;
    TOccasionKeys FKinds;
    std::unique_ptr<TPlanInput> FInput;
    std::deque<TSyncAction> FWrites;
    int FInFlight = 0;
    bool FFailed = false;
    TDavStatus FFailure;
    QString FFailureMessage;
    std::vector<TSyncRecord> FDoneWrites;
    QStringList FDoneRemovals; // UIDs
    int FPostponed = 0;
    bool FAnotherRound = false;
};
