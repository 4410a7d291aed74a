#pragma once
// The kind of an event (誕生日, 命日, …) in the table event_occasions, and the lists that
// read events together with the text of their day: the day list's rows and the
// occurrences of a span of days, with a memorial's one-off days (四十九日, 百か日) among them.
#include "common/UOccasionKind.h"
#include "storage/MEvent.h"

#include <QHash>
#include <QString>
#include <optional>
#include <string>
#include <vector>

// The table of kinds, created beside the five schema statements. An event without a row is
// その他; deleting the event takes its row along.
extern const char* const OccasionSchemaStatement;

// The condition on events.id that chooses the events of a kind, for a search statement. For a
// named kind the statement binds its key to :Kind; その他 takes no value.
std::string OccasionKindClause(TOccasionKind kind);

// The kinds of a set of events by their id; an event not in the set is その他.
class TOccasionKinds {
public:
    TOccasionKind Kind(int eventId) const { return FKinds.value(eventId, TOccasionKind::Other); }
    void Set(int eventId, TOccasionKind kind) { FKinds.insert(eventId, kind); }

private:
    QHash<int, TOccasionKind> FKinds;
};

// The stored kind keys by event id, as the rows hold them (keys this version does not know
// among them); an event without a row is not in it.
using TOccasionKeys = QHash<int, QString>;

// The day list: the events listed on a day, in the list's order, and beside each the text
// of its day (empty when it has none).
struct TOccasionDay {
    TEventList Events;
    std::vector<QString> Occasions;
};

class TOccasion {
public:
    TOccasion() = delete; // class-level operations only

    // The key stored for the event as the row holds it, also one this version does not know;
    // empty when the event has no row (その他). A file without the table has no rows.
    static QString StoredKey(int eventId);
    // Every stored kind key, for writing events out with their kinds.
    static TOccasionKeys AllStoredKeys();
    // Stores the kind of the event: その他 removes its row.
    static void SetKind(int eventId, TOccasionKind kind);

    // Inserts the event (TEvent::Save) and stores its kind, in one unit of work.
    static void SaveWithKind(TEvent& event, TOccasionKind kind);
    // Inserts every event as TEvent::ImportAll does and stores kinds[i] as the kind of
    // events[i], all in one unit of work: every event with its kind, or nothing.
    static void ImportAllWithKinds(const TEventList& events, const std::vector<TOccasionKind>& kinds);
    // Updates the event (TEvent::Update) and, when kind is given, stores it, in one unit of
    // work. Without a kind the stored row stays as it is, a key unknown to this version too.
    static void UpdateWithKind(TEvent& event, std::optional<TOccasionKind> kind);

    // The kinds of the events whose stored month-day is within from..to.
    static TOccasionKinds KindsByMonthDays(int from, int to);

    // The memorials recorded on a full date within fromDate..toDate (both yyyymmdd), joined
    // with their category as the lists choose events, by recorded date, then category position.
    // Runs on the index of the recorded date.
    static TEventList SelectMemorialsRecordedBetween(int fromDate, int toDate);

    // The day list of a day: TEvent::SelectByMmdd's events with the text of their day, and the
    // memorials whose one-off day it is, placed among them by recorded date in the list's
    // order; read in one read transaction.
    static TOccasionDay SelectDay(const QDate& day, TSortOrder sortOrder);

    // TEvent::SelectByDayRange's occurrences, each with its kind and the text of its day, and
    // the one-off days of memorials falling within the span among them (by day, then recorded
    // date); read in one read transaction.
    static TEventOccurrenceList SelectByDayRange(const QDate& first, const QDate& last, int categoryId = -1);
    // TEvent::SelectDue's occurrences, each with its kind and the text of its day; read in one
    // read transaction. A memorial's one-off days are no reminders and are not among them.
    static TEventOccurrenceList SelectDue(const QDate& day);
    // The same reminders held compactly (TEvent::SelectDueEvents), each with its kind, for a
    // list that writes many rows; the detail text only with withContent.
    static TDueEventList SelectDueEvents(const QDate& day, bool withContent);

    // TEvent::SelectDaysWithEvents's days and the days in the same span on which a memorial's
    // one-off day falls, in order, each once: a day is marked exactly when its list shows
    // something.
    static std::vector<QDate> SelectDaysWithEvents(const QDate& first, const QDate& last);

    // Whether the file has the table of kinds: a reader that may not create it (marlune-upcoming
    // on a file of an older version) reads every event as その他 without it.
    static bool HasOccasionTable();

private:
    static void ReadKinds(int from, int to, TOccasionKinds& kinds);
    // The one-off days within first..last of memorials of the category (-1 for every one).
    static TEventOccurrenceList SelectOneOffDays(const QDate& first, const QDate& last, int categoryId);
};
