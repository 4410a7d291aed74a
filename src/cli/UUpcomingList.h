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
    QDate Day;          // the day the event falls on
    int DaysUntil = 0;  // from the first day of the span
    int YearsSince = 0; // the falling day's year minus the recorded year
    QDate Recorded;     // the event's own date
    QString Category;
    QString Title;
    QString Detail;
};
using TUpcomingList = std::vector<TUpcomingItem>;

// The rows of the occurrences, counted from the span's first day, in their order.
// An event whose stored date is no calendar date is left out with a warning.
TUpcomingList MakeUpcomingList(const TEventOccurrenceList& occurrences, const QDate& first, QTextStream& warnings);

// "2025-03-01(土)"
QString UpcomingDayText(const QDate& day);
// "今日", "明日", "N日後"
QString DaysUntilText(int days);
// "N年", or empty below one year.
QString YearsSinceText(int years);

// The rows are written to the stream as each is made; the stream encodes UTF-8.
// One line per row: day, days until, years since (left out when empty), category,
// title, separated by two blanks.
void WriteUpcomingText(const TUpcomingList& items, QTextStream& out);
// A header line and one line per row: day, weekday, days until, years since,
// category, title, separated by tabs.
void WriteUpcomingTsv(const TUpcomingList& items, QTextStream& out);
// An array of objects (id, date, daysUntil, yearsSince, recordedDate, category,
// title, detail), one a line.
void WriteUpcomingJson(const TUpcomingList& items, QTextStream& out);

// A desktop notification: its title and its plain-text body.
struct TNotification {
    QString Summary;
    QString Body;
};
// The most rows a notification lists; the rest are counted in its last line.
constexpr int NotificationMaxRows = 10;
TNotification UpcomingNotification(const TUpcomingList& items);
