#pragma once
// What the sync with a calendar server keeps in the data file: the one account, the
// collection's sync token, the journal of what each event was when it was last synced,
// the items of the server that are no events (not yearly, unreadable), the conflicts with
// the server's side kept until the user chooses, and the mark of a restore since the last
// sync. The password is never stored here.
#include "storage/MDataBaseCommon.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// The tables of the sync, created beside the five schema statements.
extern const char* const SyncSchemaStatements;

// The account of the calendar server.
struct TSyncAccount {
    QString ServerUrl;   // what the user typed, for discovery
    QString User;        // the user name; the password is in the desktop's keyring
    QString CalendarUrl; // the collection the events sync with
    // The category of the events made from items of other clients.
    QString Category = QStringLiteral("同期");
    // SHA-256 of a certificate the user chose to trust; empty: only the system's trust.
    QByteArray TrustedCertificate;
};

// What one event was when it was last synced: the server's UID, href and ETag and the
// hash of the content both sides held then. It outlives its event: a record whose
// event is gone is a local deletion still to be sent to the server.
struct TSyncRecord {
    QString Uid;
    int EventId = -1;
    QString Href;
    QString ETag;
    QByteArray Hash;
    QString Title; // the event's title then, to name it when the record is all that is left
};

// An item of the server that is no event (not yearly, or unreadable), left untouched; its
// ETag tells whether it changed since.
struct TSyncForeignItem {
    QString Href;
    QString ETag;
};

// An event changed on both sides: the server's side as it was read, kept until the user
// chooses one side or both.
struct TSyncConflict {
    QString Uid;
    int EventId = -1;
    QString Href;
    QString ETag;
    QByteArray Body; // the server's item as it was read
};

class TSync {
public:
    TSync() = delete; // class-level operations only

    // The account; none before the user set one up.
    static std::optional<TSyncAccount> LoadAccount();
    // Stores the account. An account of another calendar forgets what was synced with the
    // one before (journal, token, foreign items, conflicts), in the same unit of work.
    static void SaveAccount(const TSyncAccount& account);
    // Forgets the account with everything synced with it.
    static void ForgetAccount();

    // The collection's sync token of the last complete sync; empty when none.
    static QString SyncToken();
    static void SetSyncToken(const QString& token);
    // Whether a sync of this account has completed once.
    static bool SyncedOnce();
    static void SetSyncedOnce();

    // Set by the restore of a backup, cleared by the next complete sync: that sync asks
    // the user first.
    static bool RestoredSinceSync();
    static void SetRestoredSinceSync(bool restored);
    // The statement that sets the mark, for the restore to run on the copy it restores.
    static const char* const MarkRestoredStatement;

    static std::vector<TSyncRecord> Records();
    // Inserts the record, or replaces the one with its UID.
    static void PutRecord(const TSyncRecord& record);
    static void RemoveRecord(const QString& uid);

    static std::vector<TSyncForeignItem> ForeignItems();
    static void PutForeignItem(const TSyncForeignItem& item);
    static void RemoveForeignItem(const QString& href);

    static std::vector<TSyncConflict> Conflicts();
    static std::optional<TSyncConflict> FindConflict(const QString& uid);
    static void PutConflict(const TSyncConflict& conflict);
    static void RemoveConflict(const QString& uid);

private:
    static QString State(const char* key);
    static void SetState(const char* key, const QString& value);
    static void ForgetSynced();
};
