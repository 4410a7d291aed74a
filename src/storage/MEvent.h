#pragma once
// One event, its two date encodings, the 29 February rule, and every statement run
// on the table events.
#include "common/UCalendar.h"
#include "common/UOccasionKind.h"
#include "storage/MDataBaseCommon.h"
#include "storage/UTypes.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

// What an event of 29 February does in a year without 29 February.
enum class TNonLeapYearProc : std::uint8_t {
    Skip = 0,       // not listed
    Dispaly228 = 1, // listed on 28 February
    Display301 = 2, // listed on 1 March
};

// The 29 February rule, the one place that states it: an event is listed on its month-day
// in every year; in a year without 29 February an event of 29 February is listed on
// 28 February (Dispaly228), on 1 March (Display301) or not at all (Skip).
class TLeapDayRule {
public:
    // The day of that year on which an event of the month-day dateInd falls under its rule;
    // a null date when it falls on no day of that year (skipped, or a month-day that is no
    // day of that year, or a year outside 1 to 9999).
    static QDate FallingDay(int year, int dateInd, TNonLeapYearProc proc);
    // Whose 29 February events the day of month-day mmdd also holds besides its own: the
    // rule listing them there (28 February and 1 March of a year without 29 February),
    // or none.
    static std::optional<TNonLeapYearProc> AlsoHolds(int mmdd, bool isLeapYear);
    static std::optional<TNonLeapYearProc> AlsoHolds(const QDate& day);
};

// When an event reminds: it is due on day T when one of its days (by its 29 February
// rule) falls in T .. T + its notice days. -1 (and any other negative value) reminds
// never; more than 365 days reads as 365, which already makes every day a due day.
class TNoticeRule {
public:
    // The first day in today .. today + noticeDays on which an event of the month-day
    // dateInd falls; a null date when it is not due on today.
    static QDate DueDay(const QDate& today, int dateInd, TNonLeapYearProc proc, int noticeDays);
};

// Search criteria; a criterion holding its "not set" value (-1, empty) is ignored.
struct TEventCondition {
    int FromDate = -1; // inclusive lower bound of the full date
    int ToDate = -1;   // inclusive upper bound of the full date
    QString Title;     // part of the title
    int CategoryId = -1;
    QString Content; // part of the detail text
    // The kind; その他 also finds the events whose stored kind this version does not know.
    std::optional<TOccasionKind> Kind;
};

// What makes a stored row break the meaning of the events table. Only another tool or
// an old version writes such a row; the program never does.
enum TRowFault : unsigned {
    NoRowFault = 0,
    RowFaultNoCategory = 1,        // its category row is missing
    RowFaultNoDate = 2,            // its full date is no calendar date
    RowFaultMonthDayDisagrees = 4, // its stored month-day is not its full date's
};

class TEvent;
using TEventList = TObjectList<TEvent>;

// The faults of a stored row (TRowFault bits) from what the row holds.
unsigned RowFaultsOf(bool categoryMissing, int date, int storedDateInd);

// What a search found, held compactly so that a list of a million events stays small: for
// each event its id, dates, category and title, the titles in one shared text and each
// category's name once. The detail text and the rest of a row are read by id when needed.
class TFoundEvents {
public:
    int Count() const { return int(FRows.size()); }
    int Id(int row) const { return FRows[size_t(row)].Id; }
    // The full date as stored.
    int Date(int row) const { return FRows[size_t(row)].Date; }
    QString Title(int row) const;
    // Empty for an event whose category row is missing.
    QString CategoryName(int row) const;
    // The faults of the row as read (TRowFault bits).
    unsigned RowFaults(int row) const;
    // The ids of every row, in list order.
    std::vector<int> Ids() const;
    // Puts what event holds in place of row (the row read again after an edit).
    void Replace(int row, const TEvent& event);

private:
    friend class TEvent;
    struct TRow {
        int Id;
        int Date;
        int StoredDateInd;
        int TitleLength;
        qsizetype TitleStart;
        int NameIndex; // into FNames; -1 when the category row is missing
    };

    std::vector<TRow> FRows;
    QString FTitles;
    std::vector<QString> FNames;
};

// Reads the events of a list of ids, in that order, a batch at a time, each with its
// category's name; a row deleted since the ids were read is skipped.
class TEventsById {
public:
    explicit TEventsById(std::vector<int> ids) : FIds(std::move(ids)) { }
    // The next batch; empty after the last.
    TEventList Next();

private:
    std::vector<int> FIds;
    std::size_t FNext = 0;
};

// One event falling on one day of a span (the day it falls on by the 29 February rule, or
// one of a memorial's one-off days), with its kind and what that day is for it ("満3歳",
// "四十九日"; empty when nothing).
struct TEventOccurrence {
    QDate Day;
    std::unique_ptr<TEvent> Event;
    TOccasionKind Kind = TOccasionKind::Other;
    // The name of the memorial's one-off day this is (四十九日, 百か日); null for the event's own day.
    const char16_t* OneOffDay = nullptr;
    // What the day is for the event, made when asked, so that a long list costs no text
    // for the rows never shown.
    QString Occasion() const;
};
using TEventOccurrenceList = std::vector<TEventOccurrence>;

// One event due on a day, held compactly for a list of many reminders: what the lists write
// of it, its category's name shared by the rows of that category, and its detail text only
// when it was asked for.
struct TDueEvent {
    QDate Day; // the first day it falls on from the due day
    int Id = -1;
    int Date = 0;          // the full date as stored
    int StoredDateInd = 0; // the month-day as the row holds it
    TNonLeapYearProc NonLeapYearProc = TNonLeapYearProc::Skip;
    int NoticeDays = 0;
    int CategoryId = -1;
    QString CategoryName;
    QString Title;
    QString Content; // empty unless read with the detail text
    TOccasionKind Kind = TOccasionKind::Other;

    // The faults of the stored row (TRowFault bits); its category row is there, as the due
    // events are read with it.
    unsigned RowFaults() const { return RowFaultsOf(false, Date, StoredDateInd); }
};
// Grown without moving the rows read before, as their number is not known ahead.
using TDueEventList = std::deque<TDueEvent>;

class TEvent : public TDataBaseCommon {
public:
    TEvent() = default;

    int Id() const { return FId; }
    const QString& Title() const { return FTitle; }
    void SetTitle(const QString& title) { FTitle = title; }
    const QString& Content() const { return FContent; }
    void SetContent(const QString& content) { FContent = content; }

    // The full date, year * 10000 + month * 100 + day. Setting it sets DateInd too.
    int Date() const { return FDate; }
    void SetDate(int date);
    // The month-day, month * 100 + day (the full date modulo 10000).
    int DateInd() const { return FDateInd; }
    // The month-day as the row holds it, by which the lists choose the event. It equals
    // DateInd except in a row written by another tool; setting the date sets it too.
    int StoredDateInd() const { return FStoredDateInd; }
    int Year() const { return YearOf(FDate); }
    int Month() const { return MonthOf(FDate); }
    int Day() const { return DayOf(FDate); }
    // The recorded date; raises EConvertError "日付に変換できない値が渡されました"
    // when Year, Month and Day are no calendar date.
    QDate DateTime() const;
    // Date := year * 10000 + month * 100 + day, unchecked.
    void SetYmd(int year, int month, int day);

    TNonLeapYearProc NonLeapYearProc() const { return FNonLeapYearProc; }
    void SetNonLeapYearProc(TNonLeapYearProc proc) { FNonLeapYearProc = proc; }
    int NoticeDays() const { return FNoticeDays; }
    void SetNoticeDays(int days) { FNoticeDays = days; }

    int CategoryId() const { return FCategoryId; }
    // Also forgets the held category name.
    void SetCategoryId(int categoryId);
    // The category's name: the held copy, else looked up (and then held). Empty for an
    // event read by a query that found its category row missing (RowFaultNoCategory):
    // there is nothing to look up.
    QString CategoryName() const;
    // Forgets the held category name.
    void InitRelationalField() { FCategoryName.clear(); }

    // The faults of the row this event was read from (TRowFault bits); NoRowFault for a
    // sound row and for an event not read from a row.
    unsigned RowFaults() const;

    // When the row was inserted (UTC, to the second), as read from the row; invalid for
    // an event not read from a row, or a row whose created_at is not the engine's
    // "YYYY-MM-DD HH:MM:SS" timestamp.
    const QDateTime& CreatedAt() const { return FCreatedAt; }

    // 0, 1 and 2 give their rule; every other value gives Skip.
    static TNonLeapYearProc IntToNonLeapYearProc(int value);

    static int CountByCategoryId(int categoryId);
    static void DeleteByCategoryId(int categoryId);
    static void DeleteById(int id);
    // Raises ERecordNotFoundException "Event not found. [id]" when there is no row.
    static std::unique_ptr<TEvent> FindById(int id);
    // Inserts every event in list order with one prepared statement; reads nothing
    // back. Outside a unit of work each insert takes effect by itself.
    static void InsertAll(const TEventList& events);
    // Inserts every event as InsertAll does, in one unit of work: all or none.
    static void ImportAll(const TEventList& events);
    // The events meeting every set criterion, by full date, then category position.
    static TEventList Select(const TEventCondition& condition);
    // The events meeting every set criterion whose category row is missing (rows only
    // another tool writes), by full date, then id. A category criterion matches none.
    static TEventList SelectWithoutCategory(const TEventCondition& condition);
    // What a search finds: Select's events and SelectWithoutCategory's, merged by full date
    // (for one date the events of a category first), read in one read transaction.
    static TEventList Search(const TEventCondition& condition);
    // The same events held compactly, read in one read transaction.
    static TFoundEvents SearchFound(const TEventCondition& condition);
    // The events of the rows with these ids (each once, at most a few hundred), in the order given, each
    // read as FindListedById reads it; an id without a row is skipped.
    static TEventList FindListedByIds(const std::vector<int>& ids);
    // The detail text of the row with that id; none when there is no row.
    static std::optional<QString> FindContentById(int id);
    // The event of the row with that id, its category's name read with it; a row whose
    // category row is missing is read as such (RowFaultNoCategory). Raises
    // ERecordNotFoundException "Event not found. [id]" when there is no row.
    static std::unique_ptr<TEvent> FindListedById(int id);
    // The events listed on a day: its month-day, and 29 February events by their rule.
    static TEventList SelectByMmdd(int mmdd, TSortOrder sortOrder, bool isLeapYear);
    // The events falling on the days first..last (inclusive, at most 366 days, clamped to 9999-12-31),
    // with the 29 February rule applied per year; categoryId -1 for every category. Sorted by the
    // day it falls on, then the recorded date ascending, then the category's position.
    static TEventOccurrenceList SelectByDayRange(const QDate& first, const QDate& last, int categoryId = -1);
    // The days of first..last (the same span as SelectByDayRange) on which at least one event
    // falls, in order. Reads no event: one look-up of the month-day index for each day.
    static std::vector<QDate> SelectDaysWithEvents(const QDate& first, const QDate& last);
    // The events due on the day (TNoticeRule), each with the first day it falls on from
    // there; sorted as SelectByDayRange. Reads only the rows whose notice days reach their
    // month-day, through the index on notice days and month-day. With withKinds each
    // occurrence takes its kind from event_occasions, joined by the event's key in the
    // same statements (the table must exist then).
    static TEventOccurrenceList SelectDue(const QDate& day, bool withKinds = false);
    // The same events held compactly, in the same order: the columns the lists write, the
    // detail text only with withContent, the kind as SelectDue gives it.
    static TDueEventList SelectDueEvents(const QDate& day, bool withContent, bool withKinds);

    // Inserts this event as a new row and reads the row back, both in one unit of work
    // (nested in the caller's, when one is open): a failure stores nothing and leaves
    // this object as it was.
    void Save() override;
    // Writes this event to its row when it differs from the stored row.
    void Update() override;

    // Reads the statement's rows into events (columns found by name).
    static TEventList ReadList(TQuery& q);

private:
    struct TColumns;
    static void ReadFound(TQuery& q, TFoundEvents& found);
    void ReadRow(const TQuery& q, const TColumns& columns);
    void BindValues(TQuery& q) const;
    bool SameStoredFields(const TEvent& other) const;

    int FId = -1;
    QString FTitle;
    QString FContent;
    int FDate = 0;
    int FDateInd = 0;
    int FStoredDateInd = 0;
    bool FCategoryMissing = false;
    TNonLeapYearProc FNonLeapYearProc = TNonLeapYearProc::Skip;
    int FNoticeDays = 0;
    int FCategoryId = -1;
    mutable QString FCategoryName;
    QDateTime FCreatedAt;
};

// The text "\" "_" "%" escaped for LIKE ... ESCAPE '\', so that it matches literally.
QString EscapeLikeText(const QString& text);
