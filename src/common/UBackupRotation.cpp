/*
 * Names backups by their local time and serial, reads such names back, and chooses which of a list
 * of backup times to keep. BackupFileName and ParseBackupFileName round-trip for serials 1 to
 * 9999: serial 1 gets no suffix, and a name without one parses back as serial 1. KeptBackups sets
 * flags in one vector that its day, week and month passes share, so a backup chosen by several
 * passes is kept once.
 */
#include "common/UBackupRotation.h"

#include <QRegularExpression>

QString BackupFileName(const QDateTime& time, int serial)
{
    const QString stamp = time.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (serial <= 1) return QStringLiteral("Marlune-%1.db").arg(stamp);
    return QStringLiteral("Marlune-%1-%2.db").arg(stamp).arg(serial);
}

std::optional<TBackupName> ParseBackupFileName(const QString& fileName)
{
    // The suffix allows 2 to 9, or 10 to 9999 with no leading zero, so "-1", "-0" and "-01" are
    // not backups' names.
    static const QRegularExpression pattern(
        QStringLiteral("^Marlune-(\\d{8})-(\\d{6})(?:-([2-9]|[1-9]\\d{1,3}))?\\.db$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch()) return std::nullopt;
    const QDate date = QDate::fromString(match.captured(1), QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(match.captured(2), QStringLiteral("HHmmss"));
    // The digits alone pass the pattern, so a date like 20240230 or a time like 250000 is refused
    // here.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    TBackupName name;
    name.Time = QDateTime(date, time);
    if (match.hasCaptured(3)) name.Serial = match.captured(3).toInt();
    return name;
}

std::vector<bool> KeptBackups(const std::vector<QDateTime>& oldestFirst, const QDate& today)
{
    std::vector<bool> keep(oldestFirst.size(), false);
    // The newest backup made on a day from first up to (not including) end.
    const auto keepNewestIn = [&](const QDate& first, const QDate& end) {
        // Scanning from the end finds the newest match first, which holds only while the input is
        // oldest first.
        for (std::size_t i = oldestFirst.size(); i-- > 0;) {
            const QDate day = oldestFirst[i].date();
            if (day >= first && day < end) {
                keep[i] = true;
                return;
            }
        }
    };
    for (int back = 0; back < 7; ++back) {
        const QDate day = today.addDays(-back);
        keepNewestIn(day, day.addDays(1));
    }
    // dayOfWeek is 1 for Monday, so on a Wednesday (3) this steps back 2 days.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    for (int back = 0; back < 4; ++back) {
        const QDate first = monday.addDays(-7 * back);
        keepNewestIn(first, first.addDays(7));
    }
    const QDate firstOfMonth(today.year(), today.month(), 1);
    for (int back = 0; back < 12; ++back) {
        const QDate first = firstOfMonth.addMonths(-back);
        keepNewestIn(first, first.addMonths(1));
    }
    for (std::size_t i = 0; i < oldestFirst.size(); ++i) {
        if (oldestFirst[i].date() > today) keep[i] = true;
    }
    return keep;
}
