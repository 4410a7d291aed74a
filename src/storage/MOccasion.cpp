#include "storage/MOccasion.h"

#include "storage/MBatchInsert.h"
#include "storage/MDataBaseQuery.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>

const char* const OccasionSchemaStatement =
    "CREATE TABLE IF NOT EXISTS event_occasions (event_id INTEGER PRIMARY KEY REFERENCES events(id) ON DELETE "
    "CASCADE, kind TEXT NOT NULL);";

namespace {

// Whether a recorded date comes first in the list's order.
bool Before(const TEvent& a, const TEvent& b, TSortOrder order)
{
    return order == TSortOrder::Asc ? a.Date() < b.Date() : a.Date() > b.Date();
}

} // namespace

std::string OccasionKindClause(TOccasionKind kind)
{
    if (kind != TOccasionKind::Other) return "events.id IN (SELECT event_id FROM event_occasions WHERE kind = :Kind)";
    // Every event without a row of a kind this version names: no row, or a key it does not know.
    std::string named;
    for (const TOccasionKind k : OccasionKindsInOrder) {
        if (k == TOccasionKind::Other) continue;
        named += (named.empty() ? "'" : ", '") + OccasionKindKey(k).toStdString() + "'";
    }
    return "events.id NOT IN (SELECT event_id FROM event_occasions WHERE kind IN (" + named + "))";
}

bool TOccasion::HasOccasionTable()
{
    auto q = query::New("SELECT COUNT(1) FROM sqlite_master WHERE type = 'table' AND name = 'event_occasions';");
    q.executeStep();
    return query::Int(q, 0) == 1;
}

QString TOccasion::StoredKey(int eventId)
{
    if (!HasOccasionTable()) return {};
    auto q = query::New("SELECT kind FROM event_occasions WHERE event_id = :EventId;");
    query::BindInt(q, ":EventId", eventId);
    return q.executeStep() ? query::Text(q, 0) : QString();
}

TOccasionKeys TOccasion::AllStoredKeys()
{
    TOccasionKeys keys;
    if (!HasOccasionTable()) return keys;
    auto q = query::New("SELECT event_id, kind FROM event_occasions;");
    while (q.executeStep()) keys.insert(query::Int(q, 0), query::Text(q, 1));
    return keys;
}

void TOccasion::SetKind(int eventId, TOccasionKind kind)
{
    if (kind == TOccasionKind::Other) {
        auto q = query::New("DELETE FROM event_occasions WHERE event_id = :EventId;");
        query::BindInt(q, ":EventId", eventId);
        q.exec();
        return;
    }
    auto q = query::New("INSERT INTO event_occasions (event_id, kind) VALUES (:EventId, :Kind) ON CONFLICT "
                        "(event_id) DO UPDATE SET kind = excluded.kind;");
    query::BindInt(q, ":EventId", eventId);
    query::BindText(q, ":Kind", OccasionKindKey(kind));
    q.exec();
}

void TOccasion::SaveWithKind(TEvent& event, TOccasionKind kind)
{
    TUnitOfWork work;
    TEvent stored = event;
    stored.Save();
    SetKind(stored.Id(), kind);
    work.Commit();
    event = std::move(stored);
}

void TOccasion::ImportAllWithKinds(const TEventList& events, const std::vector<TOccasionKind>& kinds)
{
    if (kinds.size() != events.size()) throw std::logic_error("ImportAllWithKinds: one kind per event");
    TUnitOfWork work;
    // AUTOINCREMENT gives every new row an id above all ids ever used, and the unit of work
    // keeps other writers out: the new events are the rows above the largest id before,
    // in the order they were inserted.
    auto last = query::New("SELECT COALESCE(MAX(id), 0) FROM events;");
    last.executeStep();
    const int before = query::Int(last, 0);
    TEvent::InsertAll(events);
    std::vector<int> ids;
    ids.reserve(events.size());
    auto q = query::New("SELECT id FROM events WHERE id > :Before ORDER BY id;");
    query::BindInt(q, ":Before", before);
    while (q.executeStep()) ids.push_back(query::Int(q, 0));
    if (ids.size() != events.size()) throw std::logic_error("ImportAllWithKinds: the new events were not found");

    std::vector<std::size_t> named;
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i] != TOccasionKind::Other) named.push_back(i);
    if (!named.empty()) {
        TBatchInsert insert("INSERT INTO event_occasions (event_id, kind) VALUES (:EventId, :Kind);");
        const int eventId = insert.getIndex(":EventId"), kind = insert.getIndex(":Kind");
        insert.Execute(named.size(), [&](std::size_t i) {
            insert.bind(eventId, ids[named[i]]);
            insert.bind(kind, OccasionKindKey(kinds[named[i]]));
        });
    }
    work.Commit();
}

void TOccasion::UpdateWithKind(TEvent& event, std::optional<TOccasionKind> kind)
{
    TUnitOfWork work;
    event.Update();
    if (kind) SetKind(event.Id(), *kind);
    work.Commit();
}

TOccasionKinds TOccasion::KindsByMonthDays(int from, int to)
{
    TOccasionKinds kinds;
    ReadKinds(from, to, kinds);
    return kinds;
}

void TOccasion::ReadKinds(int from, int to, TOccasionKinds& kinds)
{
    if (!HasOccasionTable()) return;
    // CROSS JOIN keeps events outermost: the month-day index picks the few events of the
    // range, and each finds its kind by its key, however many kinds the file holds.
    auto q = query::New("SELECT event_occasions.event_id, event_occasions.kind FROM events CROSS JOIN "
                        "event_occasions ON event_occasions.event_id = events.id WHERE events.date_ind BETWEEN "
                        ":From AND :To;");
    query::BindInt(q, ":From", from);
    query::BindInt(q, ":To", to);
    while (q.executeStep()) kinds.Set(query::Int(q, 0), OccasionKindOfKey(query::Text(q, 1)));
}

TEventList TOccasion::SelectMemorialsRecordedBetween(int fromDate, int toDate)
{
    if (!HasOccasionTable()) return {};
    // The events as the lists choose them, with their category; CROSS JOIN keeps the order:
    // the index of the recorded date gives the ids, each finds its kind by its key, and only
    // a memorial's own row is read (for its category), not the row of every event recorded
    // in the span.
    auto q = query::New("SELECT events.*, categories.name, categories.sort_order FROM events CROSS JOIN "
                        "event_occasions ON event_occasions.event_id = events.id CROSS JOIN categories ON "
                        "events.category_id = categories.id WHERE events.date BETWEEN :FromDate AND :ToDate AND "
                        "event_occasions.kind = 'memorial' ORDER BY date ASC, sort_order ASC, events.id ASC;");
    query::BindInt(q, ":FromDate", fromDate);
    query::BindInt(q, ":ToDate", toDate);
    return TEvent::ReadList(q);
}

TEventOccurrenceList TOccasion::SelectOneOffDays(const QDate& first, const QDate& last, int categoryId)
{
    TEventOccurrenceList days;
    if (!first.isValid() || !last.isValid() || last < first) return days;
    const auto fullDate = [](const QDate& day) { return FullDate(day.year(), day.month(), day.day()); };
    // The memorials recorded where a one-off day of the span can fall. For a span shorter
    // than the days between the first and the last one-off day (a day list's one day, a
    // month of marks) these are two spans of recorded dates, read apart, so that the
    // memorials recorded between them are not read at all; the earlier one first, which
    // keeps the order of recorded dates.
    static_assert(MemorialOneOffDays.size() == 2 && MemorialOneOffDays[0].DaysAfter == FirstOneOffDaysAfter &&
                  MemorialOneOffDays[1].DaysAfter == LastOneOffDaysAfter);
    TEventList memorials;
    if (last.addDays(-LastOneOffDaysAfter) < first.addDays(-FirstOneOffDaysAfter)) {
        memorials = SelectMemorialsRecordedBetween(fullDate(first.addDays(-LastOneOffDaysAfter)),
                                                   fullDate(last.addDays(-LastOneOffDaysAfter)));
        for (auto& event : SelectMemorialsRecordedBetween(fullDate(first.addDays(-FirstOneOffDaysAfter)),
                                                          fullDate(last.addDays(-FirstOneOffDaysAfter))))
            memorials.push_back(std::move(event));
    } else {
        memorials = SelectMemorialsRecordedBetween(fullDate(first.addDays(-LastOneOffDaysAfter)),
                                                   fullDate(last.addDays(-FirstOneOffDaysAfter)));
    }
    for (auto& event : memorials) {
        if (categoryId != -1 && event->CategoryId() != categoryId) continue;
        const QDate recorded = DateOfFullDate(event->Date());
        if (!recorded.isValid()) continue;
        for (const TOneOffDay& oneOff : MemorialOneOffDays) {
            const QDate day = recorded.addDays(oneOff.DaysAfter);
            if (day < first || last < day) continue;
            auto copy = std::make_unique<TEvent>(*event);
            days.push_back({day, std::move(copy), TOccasionKind::Memorial, oneOff.Name});
        }
    }
    std::stable_sort(days.begin(), days.end(),
                     [](const TEventOccurrence& a, const TEventOccurrence& b) { return a.Day < b.Day; });
    return days;
}

TOccasionDay TOccasion::SelectDay(const QDate& day, TSortOrder sortOrder)
{
    TOccasionDay listed;
    if (!day.isValid()) return listed;
    TEventList events;
    TOccasionKinds kinds;
    TEventOccurrenceList oneOffs;
    {
        const TReadTransaction reading;
        const int mmdd = MonthDay(day);
        events = TEvent::SelectByMmdd(mmdd, sortOrder, IsLeapYear(day.year()));
        // The day's own month-day, and 29 February whose events the rule may list here.
        const bool withLeapDay = TLeapDayRule::AlsoHolds(day).has_value();
        kinds = KindsByMonthDays(withLeapDay ? std::min(mmdd, 229) : mmdd, withLeapDay ? std::max(mmdd, 229) : mmdd);
        oneOffs = SelectOneOffDays(day, day, -1);
    }
    // The one-off days take their place by recorded date in the list's order, after the
    // events of the same recorded date; one date's by category position either way, as
    // the list orders its own events.
    if (sortOrder == TSortOrder::Desc)
        std::stable_sort(oneOffs.begin(), oneOffs.end(), [](const TEventOccurrence& a, const TEventOccurrence& b) {
            return a.Event->Date() > b.Event->Date();
        });
    listed.Events.reserve(events.size() + oneOffs.size());
    listed.Occasions.reserve(events.size() + oneOffs.size());
    auto oneOff = oneOffs.begin();
    const auto takeOneOff = [&] {
        listed.Occasions.push_back(oneOff->Occasion());
        listed.Events.push_back(std::move(oneOff->Event));
        ++oneOff;
    };
    for (auto& event : events) {
        while (oneOff != oneOffs.end() && Before(*oneOff->Event, *event, sortOrder)) takeOneOff();
        listed.Occasions.push_back(OccasionOn(kinds.Kind(event->Id()), event->Year(), day));
        listed.Events.push_back(std::move(event));
    }
    while (oneOff != oneOffs.end()) takeOneOff();
    return listed;
}

TEventOccurrenceList TOccasion::SelectByDayRange(const QDate& first, const QDate& last, int categoryId)
{
    TEventOccurrenceList occurrences, oneOffs;
    if (!first.isValid() || !last.isValid()) return occurrences;
    // The days TEvent::SelectByDayRange covers: at most 366, within the years 1 to 9999.
    const QDate start = std::max(first, QDate(1, 1, 1));
    const QDate end = std::min({last, first.addDays(365), QDate(9999, 12, 31)});
    if (end < start) return occurrences;
    TOccasionKinds kinds;
    {
        const TReadTransaction reading;
        occurrences = TEvent::SelectByDayRange(start, end, categoryId);
        // The kinds of the month-days of each year the span touches, with 29 February
        // wherever its events may fall in a year without it.
        for (QDate from = start; from <= end; from = QDate(from.year() + 1, 1, 1)) {
            const QDate to = std::min(end, QDate(from.year(), 12, 31));
            int lowest = MonthDay(from), highest = MonthDay(to);
            if (lowest <= 301 && highest >= 228) {
                lowest = std::min(lowest, 229);
                highest = std::max(highest, 229);
            }
            ReadKinds(lowest, highest, kinds);
        }
        oneOffs = SelectOneOffDays(start, end, categoryId);
    }
    for (auto& occurrence : occurrences) {
        occurrence.Kind = kinds.Kind(occurrence.Event->Id());
    }
    if (oneOffs.empty()) return occurrences;
    TEventOccurrenceList merged;
    merged.reserve(occurrences.size() + oneOffs.size());
    // By day; on one day by recorded date, the day's own occurrences first for one date.
    std::merge(std::make_move_iterator(occurrences.begin()), std::make_move_iterator(occurrences.end()),
               std::make_move_iterator(oneOffs.begin()), std::make_move_iterator(oneOffs.end()),
               std::back_inserter(merged), [](const TEventOccurrence& a, const TEventOccurrence& b) {
                   return a.Day != b.Day ? a.Day < b.Day : a.Event->Date() < b.Event->Date();
               });
    return merged;
}

TEventOccurrenceList TOccasion::SelectDue(const QDate& day)
{
    // The kinds are joined into the due statements by the event's key: the due events of a
    // day are spread over as many month-days as the notice days reach, so each finds its
    // kind in the pass that reads it, never among the events between.
    const TReadTransaction reading;
    return TEvent::SelectDue(day, HasOccasionTable());
}

TDueEventList TOccasion::SelectDueEvents(const QDate& day, bool withContent)
{
    const TReadTransaction reading;
    return TEvent::SelectDueEvents(day, withContent, HasOccasionTable());
}

std::vector<QDate> TOccasion::SelectDaysWithEvents(const QDate& first, const QDate& last)
{
    std::vector<QDate> days;
    TEventOccurrenceList oneOffs;
    {
        const TReadTransaction reading;
        days = TEvent::SelectDaysWithEvents(first, last);
        if (!first.isValid() || !last.isValid()) return days;
        // The span the events' days cover: at most 366 days, within the years 1 to 9999.
        const QDate start = std::max(first, QDate(1, 1, 1));
        const QDate end = std::min({last, first.addDays(365), QDate(9999, 12, 31)});
        if (end < start) return days;
        oneOffs = SelectOneOffDays(start, end, -1);
    }
    if (oneOffs.empty()) return days;
    for (const auto& oneOff : oneOffs) days.push_back(oneOff.Day);
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}
