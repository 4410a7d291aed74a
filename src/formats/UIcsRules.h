#pragma once
// How an iCalendar event's yearly rule and its alarm read as Marlune's 29 February rule and
// notice days, shared by the file import and the calendar server's items. Only the formats
// library includes it: libical stays its private dependency.
#include "storage/MEvent.h"

#include <QDate>

#include <libical/ical.h>

#include <optional>

// The 29 February rule of a yearly event starting on month/day, or nothing when the rule
// does not give one date every year:
//   FREQ=YEARLY alone: not listed; BYMONTH=2;BYMONTHDAY=-1 or BYMONTHDAY=-1 alone: 28
//   February; BYYEARDAY=60: 1 March. A BYMONTH or BYMONTHDAY naming the start's own month
//   or day changes nothing.
std::optional<TNonLeapYearProc> IcsYearlyRule(const icalrecurrencetype& rule, int month, int day);

// The notice days of the event's first alarm: a trigger before the start in whole days
// rounded up, 0 for one on the day or after; nothing without an alarm.
std::optional<int> IcsAlarmNoticeDays(icalcomponent* event, const QDate& start);
