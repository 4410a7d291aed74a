/*
 * Turns a day count into the list's relative wording, or a year count into "N年", which is empty
 * below one year.
 */
#include "common/UOccasionText.h"

QString DaysUntilText(qint64 days, bool firstIsToday)
{
    if (days == 0) return firstIsToday ? QStringLiteral("今日") : QStringLiteral("当日");
    if (days == 1) return firstIsToday ? QStringLiteral("明日") : QStringLiteral("翌日");
    // A negative count is shown by its size: -3 gives "3日前".
    if (days < 0) return QStringLiteral("%1日前").arg(-days);
    return QStringLiteral("%1日後").arg(days);
}

QString DaysUntilText(const QDate& first, const QDate& day, const QDate& today)
{
    return DaysUntilText(first.daysTo(day), first == today);
}

QString YearsSinceText(int years) { return years >= 1 ? QStringLiteral("%1年").arg(years) : QString(); }
