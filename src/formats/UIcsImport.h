#pragma once
// Reading the yearly events of an iCalendar file (RFC 5545) as import rows, with
// libical. Each event recurring every year on its start date becomes a row:
//   date         DTSTART's date: an all-day date as written, a time with TZID the date
//                it has in that zone (as written), a UTC time the date in the user's zone;
//                X-EVOLUTION-SINCE-YEAR (a birthday calendar's birth year) gives the year
//   title        SUMMARY; detail DESCRIPTION
//   29 February  FREQ=YEARLY alone: スキップ; BYMONTH=2;BYMONTHDAY=-1 or BYMONTHDAY=-1
//                alone: 2月28日; BYYEARDAY=60: 3月1日
//   kind         X-MARLUNE-KIND (the kind's key, as Marlune writes it, or its name)
//   notice days  the first VALARM's TRIGGER before the start, in whole days rounded up;
//                0 (当日) for a trigger on the day; 通知しない without an alarm
// A BYMONTH or BYMONTHDAY naming the start's own month or day changes nothing (Google
// writes BYMONTHDAY alone). An override (RECURRENCE-ID) makes no row; EXDATE is ignored.
// Events that do not recur every year on one date are left out and counted by reason.
#include "formats/UImportReading.h"

#include <QByteArray>

// The file is read as a whole or not at all: a fault of the file raises EImportFileError.
TImportReading ReadImportIcs(const QByteArray& bytes);
