#include "common/UNoticeText.h"

#include "common/UWidthText.h"

namespace {

const QString Never = QStringLiteral("通知しない");
const QString OnTheDay = QStringLiteral("当日");
const QString DaysBefore = QStringLiteral("日前");

} // namespace

QString NoticeDaysText(int days)
{
    if (days < 0) return Never;
    if (days == 0) return OnTheDay;
    return QString::number(days) + DaysBefore;
}

QStringList NoticeChoices()
{
    QStringList choices{Never, OnTheDay};
    for (int days : {1, 3, 7, 10, 14, 30}) choices << NoticeDaysText(days);
    return choices;
}

std::optional<int> ParseNoticeDays(const QString& text)
{
    QString t = NarrowDigits(text).trimmed();
    if (t == Never) return NoticeNever;
    if (t == OnTheDay) return NoticeOnTheDay;
    if (t.endsWith(DaysBefore)) t = t.chopped(DaysBefore.size()).trimmed();
    // Digits only: no sign, no hexadecimal prefix, nothing the whole-number rule would
    // also read but nobody means as a number of days.
    if (t.isEmpty() || t.size() > 3) return std::nullopt;
    for (QChar c : t)
        if (c < u'0' || c > u'9') return std::nullopt;
    const int days = t.toInt();
    if (days > NoticeMaxDays) return std::nullopt;
    return days;
}
