/*
 * Resolves the conflicts TSync keeps, each holding the server's item as it was read. List pairs
 * each stored conflict with the local event's fields and the fields read from the stored body,
 * under one read transaction. KeepLocal, KeepServer and KeepBoth each open a unit of work, find
 * the conflict (throwing ERecordNotFoundException if it is gone), write the journal record, remove
 * the conflict, and commit only after that. KeepServer and KeepBoth share TakeServerSide, which
 * writes the server's fields into the local event or into a new one.
 */
#include "sync/USyncConflicts.h"

#include "storage/MCategory.h"
#include "storage/MOccasion.h"
#include "storage/MSync.h"

#include <stdexcept>

namespace {

TSyncConflict Find(const QString& uid)
{
    std::optional<TSyncConflict> conflict = TSync::FindConflict(uid);
    if (!conflict) throw ERecordNotFoundException(QStringLiteral("Conflict not found. [%1]").arg(uid));
    return std::move(*conflict);
}

TCalDavFields ServerSide(const TSyncConflict& conflict, const QString& defaultCategory)
{
    // Anything but an event, such as an unreadable body, throws before any change is made.
    const TCalDavReading reading = ReadCalDavItem(conflict.Body, defaultCategory);
    if (reading.Kind != TCalDavReading::EKind::Event)
        throw std::runtime_error(QStringLiteral("サーバー側の予定を読めません: %1").arg(reading.Reason).toStdString());
    return reading.Fields;
}

std::unique_ptr<TEvent> LocalEvent(int eventId)
{
    // A locally deleted event gives null instead of an exception, so the server's side can make it
    // anew.
    try {
        return TEvent::FindById(eventId);
    } catch (const ERecordNotFoundException&) {
        return nullptr;
    }
}

int CategoryIdOf(const QString& name)
{
    // The first category with exactly this name in sort order is used; an unknown name creates and
    // saves a new category.
    for (const auto& category : TCategory::AllOrderBySortOrder())
        if (category->Name() == name) return category->Id();
    TCategory category;
    category.SetName(name);
    category.Save();
    return category.Id();
}

void SetFields(TEvent& event, const TCalDavFields& fields)
{
    event.SetTitle(fields.Title);
    event.SetContent(fields.Content);
    event.SetDate(fields.Date);
    event.SetNonLeapYearProc(fields.Rule);
    event.SetNoticeDays(fields.NoticeDays);
    event.SetCategoryId(CategoryIdOf(fields.Category));
}

// The local event takes the server's side, and the journal says both sides hold it.
void TakeServerSide(const TSyncConflict& conflict, const TCalDavFields& server)
{
    std::unique_ptr<TEvent> event = LocalEvent(conflict.EventId);
    int eventId = conflict.EventId;
    // An existing event is updated in place; a deleted one is made anew, and its new id goes into
    // the journal record.
    if (event) {
        SetFields(*event, server);
        event->Update();
    } else {
        TEvent made;
        SetFields(made, server);
        made.Save();
        eventId = made.Id();
    }
    TOccasion::SetKind(eventId, OccasionKindOfKey(server.KindKey));
    // The hash of the server's fields, together with the conflict's ETag, records that both sides
    // now hold the same content.
    TSync::PutRecord({conflict.Uid, eventId, conflict.Href, conflict.ETag, CalDavContentHash(server), server.Title});
    TSync::RemoveConflict(conflict.Uid);
}

} // namespace

std::vector<TSyncConflictSides> TSyncConflicts::List(const QString& defaultCategory)
{
    std::vector<TSyncConflictSides> list;
    const TReadTransaction read;
    for (const TSyncConflict& conflict : TSync::Conflicts()) {
        TSyncConflictSides& sides = list.emplace_back();
        sides.Uid = conflict.Uid;
        sides.EventId = conflict.EventId;
        if (const std::unique_ptr<TEvent> event = LocalEvent(conflict.EventId)) {
            sides.LocalExists = true;
            sides.Local = CalDavFieldsOf(*event, TOccasion::StoredKey(event->Id()));
        }
        // Unlike the actions below, List does not check the reading's Kind; the server's side
        // shows whatever fields the reading carries.
        const TCalDavReading reading = ReadCalDavItem(conflict.Body, defaultCategory);
        sides.Server = reading.Fields;
    }
    return list;
}

void TSyncConflicts::KeepLocal(const QString& uid)
{
    TUnitOfWork work;
    const TSyncConflict conflict = Find(uid);
    // The journal takes the server's side as last synced: the local event then counts as
    // changed and goes up over exactly that ETag; a newer server change makes a new conflict.
    const TCalDavFields server = ServerSide(conflict, QString());
    // The title is the local event's while it exists, else the server's.
    const QString title = LocalEvent(conflict.EventId) ? LocalEvent(conflict.EventId)->Title() : server.Title;
    TSync::PutRecord({conflict.Uid, conflict.EventId, conflict.Href, conflict.ETag, {}, title});
    TSync::RemoveConflict(uid);
    work.Commit();
}

void TSyncConflicts::KeepServer(const QString& uid, const QString& defaultCategory)
{
    TUnitOfWork work;
    const TSyncConflict conflict = Find(uid);
    TakeServerSide(conflict, ServerSide(conflict, defaultCategory));
    work.Commit();
}

void TSyncConflicts::KeepBoth(const QString& uid, const QString& defaultCategory)
{
    TUnitOfWork work;
    const TSyncConflict conflict = Find(uid);
    const TCalDavFields server = ServerSide(conflict, defaultCategory);
    // The copy takes the local fields and the stored occasion kind under a new id and gets no
    // journal record; without a local event only the server's side is taken.
    if (const std::unique_ptr<TEvent> local = LocalEvent(conflict.EventId)) {
        TEvent copy;
        copy.SetTitle(local->Title());
        copy.SetContent(local->Content());
        copy.SetDate(local->Date());
        copy.SetNonLeapYearProc(local->NonLeapYearProc());
        copy.SetNoticeDays(local->NoticeDays());
        copy.SetCategoryId(local->CategoryId());
        copy.Save();
        const QString kind = TOccasion::StoredKey(local->Id());
        if (!kind.isEmpty()) TOccasion::SetKind(copy.Id(), OccasionKindOfKey(kind));
    }
    TakeServerSide(conflict, server);
    work.Commit();
}
