#pragma once
// The names of the automatic backups and which of them are kept.
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// The name of a backup made at a local time: "Marlune-20240406-153000.db", with
// "-2", "-3", ... before the extension for a second backup within the same second.
QString BackupFileName(const QDateTime& time, int serial = 1);

// When a backup was made, read from its name, and its serial; nothing for a name
// that is not a backup's (such files are never touched).
struct TBackupName {
    QDateTime Time;
    int Serial = 1;
};
std::optional<TBackupName> ParseBackupFileName(const QString& fileName);

// Which backups stay, given the times they were made, oldest first, and today: the
// newest backup of each of the last 7 days, of each of the last 4 weeks (a week
// starts on Monday) and of each of the last 12 months, today's day, week and month
// counting as the first. A backup dated after today (the clock was set back) is
// kept: nothing tells how old it is. Gives one flag per backup, true to keep it.
std::vector<bool> KeptBackups(const std::vector<QDateTime>& oldestFirst, const QDate& today);
