#pragma once
// An event as an item of a calendar server: one VEVENT in its own VCALENDAR, written as
// the iCalendar file writes it, and read back with libical. Both sides of a sync are
// compared by the hash of the fields they share, normalised, so that a server that
// rewrites an item (its DTSTAMP, PRODID, folding, order of lines) changes nothing.
#include "storage/MEvent.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The fields an event and a server item share.
struct TCalDavFields {
    int Date = 0; // year * 10000 + month * 100 + day
    QString Title;
    QString Content;
    QString Category;
    TNonLeapYearProc Rule = TNonLeapYearProc::Skip;
    QString KindKey = QStringLiteral("other"); // a kind this version names
    int NoticeDays = -1;                       // -1: reminds never; at most 365

    friend bool operator==(const TCalDavFields&, const TCalDavFields&) = default;
};

// The fields of a stored event with its stored kind key (empty for none); the kind and the
// notice days are normalised as the item writes them.
TCalDavFields CalDavFieldsOf(const TEvent& event, const QString& storedKindKey);

// The hash of the fields, as hex text: equal fields, equal hash.
QByteArray CalDavContentHash(const TCalDavFields& fields);

// The item of an event: its calendar with the given UID (IcsCalendarOfEvent). The event's
// date must be a calendar date (CanExport).
QByteArray CalDavItemOf(const TEvent& event, const QString& uid, const QString& storedKindKey,
                        const QDateTime& stamp = QDateTime::currentDateTimeUtc());

// What a server item reads as.
struct TCalDavReading {
    enum class EKind {
        Event,     // a yearly all-day event: Fields hold it
        NotYearly, // something else (a meeting, a monthly event, a task): left on the server
        Malformed, // no calendar that can be read, or without UID: Reason says what
    };
    EKind Kind = EKind::Malformed;
    QString Uid;
    TCalDavFields Fields;
    // The item's X-MARLUNE-RULE disagrees with its RRULE (another client changed the rule):
    // the RRULE won, and the item should be written again with the rule it gives.
    bool RuleRewritten = false;
    QString Reason;
};

// Reads a server item. An item without CATEGORIES (made by another client) gets
// defaultCategory; the 29 February rule is read from the RRULE form, X-MARLUNE-RULE gives
// it for a day other than 29 February. Never fails: any input gives a reading.
TCalDavReading ReadCalDavItem(const QByteArray& body, const QString& defaultCategory);
