/*
 * Keeps the sync's bookkeeping in five tables of the data file, all through static queries: one
 * account row pinned to id 1, a key/value state table, the journal of synced records keyed by UID,
 * the server's foreign items keyed by href, and the conflicts keyed by UID. Most writes are
 * upserts with ON CONFLICT, so putting an existing key again replaces its row, and removals delete
 * by key. Byte fields pass as std::string through BindBytes and Bytes, and the trusted certificate
 * is stored as hex text. SaveAccount and ForgetAccount call ForgetSynced inside their own unit of
 * work, so the account change and the forgetting are committed together.
 */
#include "storage/MSync.h"

#include "storage/MDataBaseQuery.h"

#include <string>

// The journal refers to its event by id without a foreign key: deleting the event must
// leave the record, which tells the next sync to delete the item on the server. Ids are
// never reused (the events table counts them with AUTOINCREMENT).
const char* const SyncSchemaStatements =
    "CREATE TABLE IF NOT EXISTS sync_account (id INTEGER PRIMARY KEY CHECK (id = 1), server_url TEXT NOT NULL, "
    "user_name TEXT NOT NULL, calendar_url TEXT NOT NULL, category TEXT NOT NULL, trusted_certificate TEXT NOT "
    "NULL);"
    "CREATE TABLE IF NOT EXISTS sync_state (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS sync_records (uid TEXT PRIMARY KEY, event_id INTEGER NOT NULL, href TEXT NOT NULL "
    "UNIQUE, etag TEXT NOT NULL, hash TEXT NOT NULL, title TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS sync_foreign_items (href TEXT PRIMARY KEY, etag TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS sync_conflicts (uid TEXT PRIMARY KEY, event_id INTEGER NOT NULL, href TEXT NOT "
    "NULL, etag TEXT NOT NULL, body BLOB NOT NULL);";

// The upsert makes the mark repeatable: running it on a copy that already carries 'restored' sets
// the value to '1' again instead of failing on the primary key.
const char* const TSync::MarkRestoredStatement =
    "INSERT INTO sync_state (key, value) VALUES ('restored', '1') ON CONFLICT (key) DO UPDATE SET value = "
    "excluded.value;";

namespace {

// The std::string is built with an explicit length, so zero bytes inside the array are kept rather
// than ending the value.
void BindBytes(TQuery& q, const char* name, const QByteArray& value)
{
    q.bind(name, std::string(value.constData(), size_t(value.size())));
}

// The inverse of BindBytes: the QByteArray takes the string's full size, so its length comes from
// the column and not from a terminating zero.
QByteArray Bytes(const TQuery& q, int column)
{
    const std::string value = q.getColumn(column).getString();
    return QByteArray(value.data(), qsizetype(value.size()));
}

} // namespace

// The CHECK (id = 1) keeps at most one row; with no row the result is nullopt. The certificate
// column holds hex text and is decoded with fromHex, so an empty column gives an empty array.
std::optional<TSyncAccount> TSync::LoadAccount()
{
    auto q = query::New("SELECT server_url, user_name, calendar_url, category, trusted_certificate FROM "
                        "sync_account WHERE id = 1;");
    if (!q.executeStep()) return std::nullopt;
    TSyncAccount account;
    account.ServerUrl = query::Text(q, 0);
    account.User = query::Text(q, 1);
    account.CalendarUrl = query::Text(q, 2);
    account.Category = query::Text(q, 3);
    account.TrustedCertificate = QByteArray::fromHex(Bytes(q, 4));
    return account;
}

void TSync::SaveAccount(const TSyncAccount& account)
{
    TUnitOfWork work;
    // The earlier account is read inside the same unit of work as the write. Example: switching
    // from calendar A to calendar B drops the journal, token, foreign items and conflicts;
    // changing only the user name or the category keeps them; with no earlier account there is
    // nothing to forget.
    const std::optional<TSyncAccount> before = LoadAccount();
    if (before && before->CalendarUrl != account.CalendarUrl) ForgetSynced();
    auto q = query::New("INSERT INTO sync_account (id, server_url, user_name, calendar_url, category, "
                        "trusted_certificate) VALUES (1, :ServerUrl, :User, :CalendarUrl, :Category, :Certificate) "
                        "ON CONFLICT (id) DO UPDATE SET server_url = excluded.server_url, user_name = "
                        "excluded.user_name, calendar_url = excluded.calendar_url, category = excluded.category, "
                        "trusted_certificate = excluded.trusted_certificate;");
    query::BindText(q, ":ServerUrl", account.ServerUrl);
    query::BindText(q, ":User", account.User);
    query::BindText(q, ":CalendarUrl", account.CalendarUrl);
    query::BindText(q, ":Category", account.Category);
    // Stored as hex text, the form LoadAccount decodes with fromHex.
    BindBytes(q, ":Certificate", account.TrustedCertificate.toHex());
    q.exec();
    work.Commit();
}

void TSync::ForgetAccount()
{
    TUnitOfWork work;
    // The synced data goes first, then the account row, both in one unit of work; the restore mark
    // survives because ForgetSynced spares it.
    ForgetSynced();
    query::New("DELETE FROM sync_account;").exec();
    work.Commit();
}

// Opens no unit of work of its own; both of its callers, SaveAccount and ForgetAccount, run it
// inside theirs.
void TSync::ForgetSynced()
{
    // The restore mark stays: it belongs to the data, not to the account.
    query::New("DELETE FROM sync_state WHERE key <> 'restored';").exec();
    query::New("DELETE FROM sync_records;").exec();
    query::New("DELETE FROM sync_foreign_items;").exec();
    query::New("DELETE FROM sync_conflicts;").exec();
}

// A missing key reads as an empty string, which is why SetState deletes rather than stores an
// empty value: empty and absent mean the same.
QString TSync::State(const char* key)
{
    auto q = query::New("SELECT value FROM sync_state WHERE key = :Key;");
    query::BindText(q, ":Key", QString::fromLatin1(key));
    return q.executeStep() ? query::Text(q, 0) : QString();
}

void TSync::SetState(const char* key, const QString& value)
{
    // An empty value removes the key, so the table never holds empty rows and State reads both
    // cases back as empty. Example: SetRestoredSinceSync(false) deletes the 'restored' row.
    if (value.isEmpty()) {
        auto q = query::New("DELETE FROM sync_state WHERE key = :Key;");
        query::BindText(q, ":Key", QString::fromLatin1(key));
        q.exec();
        return;
    }
    auto q = query::New("INSERT INTO sync_state (key, value) VALUES (:Key, :Value) ON CONFLICT (key) DO UPDATE SET "
                        "value = excluded.value;");
    query::BindText(q, ":Key", QString::fromLatin1(key));
    query::BindText(q, ":Value", value);
    q.exec();
}

QString TSync::SyncToken() { return State("token"); }
void TSync::SetSyncToken(const QString& token) { SetState("token", token); }
// A flag is set by any non-empty value. SetSyncedOnce has no clearing form, so only ForgetSynced
// removes 'synced'.
bool TSync::SyncedOnce() { return !State("synced").isEmpty(); }
void TSync::SetSyncedOnce() { SetState("synced", QStringLiteral("1")); }
bool TSync::RestoredSinceSync() { return !State("restored").isEmpty(); }
void TSync::SetRestoredSinceSync(bool restored) { SetState("restored", restored ? QStringLiteral("1") : QString()); }

std::vector<TSyncRecord> TSync::Records()
{
    std::vector<TSyncRecord> records;
    // Ordering by uid gives the same order on every read of unchanged data.
    auto q = query::New("SELECT uid, event_id, href, etag, hash, title FROM sync_records ORDER BY uid;");
    while (q.executeStep())
        records.push_back({query::Text(q, 0), query::Int(q, 1), query::Text(q, 2), query::Text(q, 3), Bytes(q, 4),
                           query::Text(q, 5)});
    return records;
}

void TSync::PutRecord(const TSyncRecord& record)
{
    // The delete and the upsert share one unit of work. The href column is UNIQUE, so without the
    // delete an insert of a new UID with an href another UID holds would fail. Example: record 'a'
    // at /x.ics exists; putting 'b' at /x.ics deletes 'a', then inserts 'b'.
    TUnitOfWork work;
    // Another record with the same href is an earlier name of the same item.
    auto same = query::New("DELETE FROM sync_records WHERE href = :Href AND uid <> :Uid;");
    query::BindText(same, ":Href", record.Href);
    query::BindText(same, ":Uid", record.Uid);
    same.exec();
    // An existing UID gets every other column replaced, its href included.
    auto q = query::New("INSERT INTO sync_records (uid, event_id, href, etag, hash, title) VALUES (:Uid, :EventId, "
                        ":Href, :ETag, :Hash, :Title) ON CONFLICT (uid) DO UPDATE SET event_id = excluded.event_id, "
                        "href = excluded.href, etag = excluded.etag, hash = excluded.hash, title = excluded.title;");
    query::BindText(q, ":Uid", record.Uid);
    query::BindInt(q, ":EventId", record.EventId);
    query::BindText(q, ":Href", record.Href);
    query::BindText(q, ":ETag", record.ETag);
    BindBytes(q, ":Hash", record.Hash);
    query::BindText(q, ":Title", record.Title);
    q.exec();
    work.Commit();
}

void TSync::RemoveRecord(const QString& uid)
{
    // Removing a UID that has no row changes nothing.
    auto q = query::New("DELETE FROM sync_records WHERE uid = :Uid;");
    query::BindText(q, ":Uid", uid);
    q.exec();
}

std::vector<TSyncForeignItem> TSync::ForeignItems()
{
    std::vector<TSyncForeignItem> items;
    auto q = query::New("SELECT href, etag FROM sync_foreign_items ORDER BY href;");
    while (q.executeStep()) items.push_back({query::Text(q, 0), query::Text(q, 1)});
    return items;
}

void TSync::PutForeignItem(const TSyncForeignItem& item)
{
    // Keyed by href: putting the same href with a new ETag replaces the stored ETag.
    auto q = query::New("INSERT INTO sync_foreign_items (href, etag) VALUES (:Href, :ETag) ON CONFLICT (href) DO "
                        "UPDATE SET etag = excluded.etag;");
    query::BindText(q, ":Href", item.Href);
    query::BindText(q, ":ETag", item.ETag);
    q.exec();
}

void TSync::RemoveForeignItem(const QString& href)
{
    auto q = query::New("DELETE FROM sync_foreign_items WHERE href = :Href;");
    query::BindText(q, ":Href", href);
    q.exec();
}

namespace {

// The column order must match the SELECTs of Conflicts and FindConflict: uid, event_id, href,
// etag, body.
TSyncConflict ReadConflict(const TQuery& q)
{
    return {query::Text(q, 0), query::Int(q, 1), query::Text(q, 2), query::Text(q, 3), Bytes(q, 4)};
}

} // namespace

std::vector<TSyncConflict> TSync::Conflicts()
{
    std::vector<TSyncConflict> conflicts;
    auto q = query::New("SELECT uid, event_id, href, etag, body FROM sync_conflicts ORDER BY uid;");
    while (q.executeStep()) conflicts.push_back(ReadConflict(q));
    return conflicts;
}

std::optional<TSyncConflict> TSync::FindConflict(const QString& uid)
{
    auto q = query::New("SELECT uid, event_id, href, etag, body FROM sync_conflicts WHERE uid = :Uid;");
    query::BindText(q, ":Uid", uid);
    if (!q.executeStep()) return std::nullopt;
    return ReadConflict(q);
}

void TSync::PutConflict(const TSyncConflict& conflict)
{
    // A conflict with a UID already stored replaces it, so one body per UID is kept, the latest
    // one put. Unlike PutRecord it opens no unit of work of its own.
    auto q = query::New("INSERT INTO sync_conflicts (uid, event_id, href, etag, body) VALUES (:Uid, :EventId, "
                        ":Href, :ETag, :Body) ON CONFLICT (uid) DO UPDATE SET event_id = excluded.event_id, href = "
                        "excluded.href, etag = excluded.etag, body = excluded.body;");
    query::BindText(q, ":Uid", conflict.Uid);
    query::BindInt(q, ":EventId", conflict.EventId);
    query::BindText(q, ":Href", conflict.Href);
    query::BindText(q, ":ETag", conflict.ETag);
    BindBytes(q, ":Body", conflict.Body);
    q.exec();
}

void TSync::RemoveConflict(const QString& uid)
{
    auto q = query::New("DELETE FROM sync_conflicts WHERE uid = :Uid;");
    query::BindText(q, ":Uid", uid);
    q.exec();
}
