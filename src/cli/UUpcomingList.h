#pragma once
// What is coming, as rows: built from the events falling on a span of days, and
// written as text, tab-separated values, JSON or a desktop notification.
#include "storage/MEvent.h"

#include <QDate>
#include <QString>
#include <QTextStream>
#include <vector>

struct TUpcomingItem {
    int Id = -1;
    QDate Day;                // the day the event falls on
    int DaysUntil = 0;        // from the first day of the span
    bool FirstIsToday = true; // the span starts today: its days read 今日, 明日 rather than 当日, 翌日
    int YearsSince = 0;       // the falling day's year minus the recorded year
    QString RecordedDate;     // the event's own date as yyyy-mm-dd, its stored digits when no calendar date
    QString Category;
    QString Title;
    QString Detail;
    unsigned RowFaults = NoRowFault; // TRowFault bits of the stored row
    int NoticeDays = 0;              // as stored: -1 never, 0 on the day, N from N days before
    bool Due = false;                // this day is within the event's notice days from the first day
    TOccasionKind Kind = TOccasionKind::Other;
    QString Occasion; // what the day is for the event: "満3歳", "三回忌", "四十九日", "N年"; empty for nothing
};
using TUpcomingList = std::vector<TUpcomingItem>;

// The days listed: the first one and how many.
struct TUpcomingSpan {
    QDate First;
    int Days = 0;
    bool Due = false; // the events due on First rather than a span of days
};

// The rows of the occurrences, counted from the span's first day, in their order.
// Every occurrence is a row, also one read from a stored row that breaks the table's
// meaning (its date no calendar date, its month-day not its date's); when there are
// such rows, one warning line naming their ids goes to warnings.
TUpcomingList MakeUpcomingList(const TEventOccurrenceList& occurrences, const QDate& first, const QDate& today,
                               QTextStream& warnings);

// "2025-03-01(土)"; a holiday's name follows the weekday: "2025-03-20(木・春分の日)".
QString UpcomingDayText(const QDate& day);

// The same rows of the events due on first, each on its due day (due, as they were read).
TUpcomingList MakeUpcomingList(TDueEventList dueEvents, const QDate& first, const QDate& today, QTextStream& warnings);

// A stored text made safe for one line of a terminal or a notification: a tab or a
// line break becomes a blank, and every other control character (C0, DEL, C1) and
// the line and paragraph separators U+2028 and U+2029 become U+FFFD, so that no
// stored text can move the cursor, retitle the terminal or break the line.
QString OneLineText(QString text);

// The stream encodes UTF-8.
// One line per row: day, days until, the occasion, recorded date in brackets, category,
// title, separated by two blanks; every column but the title is filled with blanks to
// the display width of its widest value (a full-width character takes two columns),
// so that the columns line up in a terminal, and an absent value (no whole year) leaves
// its column blank. Category and title pass through OneLineText. When no row falls in
// the span, one line says so and names the span.
void WriteUpcomingText(const TUpcomingList& items, const TUpcomingSpan& span, QTextStream& out);
// A header line and one line per row: day, weekday, days until, the occasion (under 経過),
// recorded date, category, title, separated by tabs. Category and title pass through OneLineText.
void WriteUpcomingTsv(const TUpcomingList& items, QTextStream& out);
// An array of objects (id, date, weekday, daysUntil, yearsSince, recordedDate,
// category, title, detail, holiday: the name of the date's holiday, empty when none,
// noticeDays, due, kind, occasion), one a line. Texts are kept exactly as stored
// (JSON escapes what needs it); yearsSince is null below one whole year (and on a
// memorial's one-off days, which fall within a year of the death); kind is the kind's key
// ("other" for an event without one) and occasion its text, empty when there is none.
void WriteUpcomingJson(const TUpcomingList& items, QTextStream& out);

// A desktop notification: its title and its plain-text body.
struct TNotification {
    QString Summary;
    QString Body;
    QDate OpenDay; // the day 開く shows in Marlune: the first listed row's
};
// The most rows a notification lists; the rest are counted in its last line.
constexpr int NotificationMaxRows = 10;
// The body's lines are the text output's lines of the rows it lists.
TNotification UpcomingNotification(const TUpcomingList& items);
// The same for the reminders of a day: the rows due and the missed days caught up.
TNotification ReminderNotification(const TUpcomingList& items);
