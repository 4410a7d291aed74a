#pragma once
// Writing events as an iCalendar file, for phone and desktop calendars: one calendar
// named Marlune with one all-day event per event, recurring every year from its
// recorded date. An event of 29 February keeps its rule for the years without one:
//   not listed   RRULE:FREQ=YEARLY                        (only the leap years have the day)
//   28 February  RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1 (the last day of February)
//   1 March      RRULE:FREQ=YEARLY;BYYEARDAY=60            (the 60th day of the year)
// Each event says its kind in X-MARLUNE-KIND (birthday, anniversary, wedding, memorial,
// other; a key of a later version as stored), so that Marlune can read it back; the
// SUMMARY stays the title. UTF-8 without byte-order mark, CRLF line ends, lines folded
// at 75 octets between whole characters.
#include "formats/UExportFile.h"
#include "storage/MEvent.h"
#include "storage/MOccasion.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <string_view>

// The event's UID, the same in every export: its id and the time its row was inserted
// (UTC), then a fixed domain part, e.g. 42-20240406T123456Z@marlune.ovenna.invalid.
QString IcsEventUid(const TEvent& event);

// Writes the events, in their order, through a temporary file in the same folder,
// which replaces the target only when complete: a failure leaves the old file (or
// none) as it was. stamp is every event's DTSTAMP, the time of the export. An event
// whose stored date is no calendar date is left out (see CanExport); a file that
// cannot be created or written raises std::runtime_error with the reason. Gives the
// events left out. A calendar must hold an event: the caller writes none without one.
// kindKeys are the stored kind keys by event id; an event without one is "other".
TLeftOutEvents ExportIcsFile(const QString& fileName, const TEventList& events,
                             const QDateTime& stamp = QDateTime::currentDateTimeUtc(),
                             const TOccasionKeys& kindKeys = {});
// The same for the events that batches give; an event that cannot be written is left out
// as there, the caller telling which by the rows it asked for.
void ExportIcsFile(const QString& fileName, const TEventBatches& batches, const QDateTime& stamp,
                   const TOccasionKeys& kindKeys);

// The calendar of one event, as a calendar server holds it: the event written as the file
// writes it, with the given UID, its kind's key (as stored; "other" for none) and its 29
// February rule in X-MARLUNE-RULE as well (IcsLeapDayRuleKey), which keeps the rule of an
// event on another day than 29 February. The event's date must be a calendar date
// (CanExport); else EConvertError.
QByteArray IcsCalendarOfEvent(const TEvent& event, const QString& uid, const QString& kindKey, const QDateTime& stamp);
// The rule's word in X-MARLUNE-RULE: skip, feb28, mar1.
std::string_view IcsLeapDayRuleKey(TNonLeapYearProc proc);
