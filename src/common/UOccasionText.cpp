#include "common/UOccasionText.h"

QString DaysUntilText(qint64 days)
{
    if (days == 0) return QStringLiteral("今日");
    if (days == 1) return QStringLiteral("明日");
    if (days < 0) return QStringLiteral("%1日前").arg(-days);
    return QStringLiteral("%1日後").arg(days);
}

QString YearsSinceText(int years) { return years >= 1 ? QStringLiteral("%1年").arg(years) : QString(); }
