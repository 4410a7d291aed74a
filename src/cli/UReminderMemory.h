#pragma once
// What the reminders have shown on this machine, so that a reminder run at login and
// once a day shows each occurrence of an event once ahead and once more on its day, and
// catches up a day missed while the computer was off. Kept in a small text file in the
// state folder, never in the data file.
#include "storage/MEvent.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QTextStream>
#include <vector>

// How far back a missed day is still shown.
constexpr int ReminderCatchUpDays = 7;

class TReminderMemory {
public:
    // Reads the file. A missing file is an empty memory; a file that cannot be read or
    // is not in the memory's form is an empty memory too, with one line to warnings: the
    // occurrences it held are shown at most once more, none is missed.
    static TReminderMemory Load(const QString& path, QTextStream& warnings);

    // Which of the occurrences a run on today shows: those due (today on or before their
    // day, within their notice days) that were not shown yet, and those on today not yet
    // shown on their day; and of the occurrences of the last ReminderCatchUpDays days,
    // those not shown on their day. Indexes into due, then into missed (offset by
    // due.size()), in that order.
    std::vector<size_t> ToShow(const TEventOccurrenceList& due, const TEventOccurrenceList& missed,
                               const QDate& today) const;
    // Remembers the occurrence as shown on today.
    void MarkShown(int eventId, const QDate& day, const QDate& today);

    // Writes the file whole or not at all (the state folder made when missing), keeping
    // only what a later run can still ask about. Raises ECommandError when it cannot.
    void Save(const QString& path, const QDate& today) const;

private:
    struct TShown {
        bool Ahead = false; // shown before or on its day
        bool OnDay = false; // shown on its day, or after it as a missed day
    };
    static QString Key(int eventId, const QDate& day);
    TShown Shown(int eventId, const QDate& day) const;

    QHash<QString, TShown> FShown;
};
