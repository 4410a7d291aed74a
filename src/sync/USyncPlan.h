#pragma once
// The plan of a sync: what the server holds, what the data file holds and what the journal
// says both held at the last sync, compared into a list of actions. Making the plan changes
// nothing; the engine carries it out afterwards, and it can be checked as a whole first
// (the deletion limit, the first sync after a restore).
#include "formats/UCalDavEvent.h"
#include "storage/MSync.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

// An event of the data file as the plan compares it.
struct TPlanLocal {
    int EventId = -1;
    QString OwnUid; // the UID it gets when it is first sent
    TCalDavFields Fields;
    QByteArray Hash;
    bool CanSend = true; // its date is a calendar date
};

// A server item read in this sync.
struct TPlanFetched {
    QString Href;
    QString ETag;
    QByteArray Body;
    TCalDavReading Reading;
    QByteArray Hash; // of Reading.Fields, for an event
};

struct TPlanInput {
    std::vector<TSyncRecord> Records;
    std::vector<TPlanLocal> Local;
    // Every item the server holds now, href to ETag.
    QHash<QString, QString> Listed;
    // The items read in this sync, by href.
    QHash<QString, TPlanFetched> Fetched;
    // The UIDs and events with a conflict the user has not resolved yet: left alone.
    QSet<QString> ConflictUids;
    QSet<int> ConflictEventIds;
    // The first sync of the account: a server item equal in date, title and detail to an
    // event never synced is taken as that event.
    bool FirstSync = false;
};

enum class ESyncAction {
    UploadNew,       // PUT If-None-Match: * of a local event
    UploadChanged,   // PUT If-Match of a local event
    DownloadNew,     // a server item becomes a new local event
    DownloadChanged, // a server item replaces its local event
    DeleteLocal,     // the item is gone from the server: the local event goes
    DeleteOnServer,  // the event is gone locally: DELETE If-Match
    Conflict,        // changed on both sides: the server's side is kept for the user
    Settle,          // both sides hold the same: only the journal row is written
    Forget,          // gone from both sides: the journal row goes
    Foreign,         // a server item that is no event: remembered to be left alone
};

struct TSyncAction {
    ESyncAction Kind = ESyncAction::Settle;
    QString Uid;
    int EventId = -1;
    QString Href;
    QString ETag;    // the server's ETag now (the If-Match of a write; empty for a new item)
    QByteArray Hash; // the hash both sides hold after the action
    QString Title;   // what the user sees named
    const TPlanLocal* Local = nullptr;
    const TPlanFetched* Fetched = nullptr;
    bool Adopted = false; // a server item taken as a never-synced event
};

struct TSyncPlan {
    std::vector<TSyncAction> Actions;
    int Count(ESyncAction kind) const;
    // Whether carrying it out changes anything on either side.
    bool ChangesAnything() const;
};

// The hrefs to read: listed items that are new or whose ETag differs from the journal's
// (and from what is remembered of items that are no events).
QStringList HrefsToFetch(const QHash<QString, QString>& listed, const std::vector<TSyncRecord>& records,
                         const std::vector<TSyncForeignItem>& foreign);

// The plan. hrefFor gives the href of a new item with a UID.
TSyncPlan MakeSyncPlan(const TPlanInput& input, const std::function<QString(const QString& uid)>& hrefFor);

// The deletion limit: more than 20 events, or more than a third of the events of either
// side, deleted by one sync needs the user's word first.
constexpr int DeletionLimit = 20;
bool OverDeletionLimit(int deleteLocal, int localCount, int deleteOnServer, int serverCount);
