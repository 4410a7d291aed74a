#include "cli/UUpcomingList.h"

#include "common/UCalendar.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace {

// Tabs and line breaks in a title or a category name would break a line-per-row
// output; each becomes a blank.
QString OneLine(QString text)
{
    for (QChar& c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r') c = u' ';
    }
    return text;
}

QString WeekdayText(const QDate& day)
{
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    return japanese.dayName(day.dayOfWeek(), QLocale::ShortFormat);
}

QString IsoText(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

QString TextLine(const TUpcomingItem& item)
{
    QStringList fields{UpcomingDayText(item.Day), DaysUntilText(item.DaysUntil)};
    if (const QString years = YearsSinceText(item.YearsSince); !years.isEmpty()) fields << years;
    fields << OneLine(item.Category) << OneLine(item.Title);
    return fields.join(QStringLiteral("  "));
}

} // namespace

TUpcomingList MakeUpcomingList(const TEventOccurrenceList& occurrences, const QDate& first, QTextStream& warnings)
{
    TUpcomingList items;
    items.reserve(occurrences.size());
    for (const TEventOccurrence& occurrence : occurrences) {
        const TEvent& event = *occurrence.Event;
        if (!IsValidDate(event.Year(), event.Month(), event.Day())) {
            warnings << QStringLiteral(
                            "marlune-upcoming: 警告: 日付が正しくないイベントを飛ばしました (ID %1, 日付 %2)\n")
                            .arg(event.Id())
                            .arg(event.Date());
            continue;
        }
        items.push_back({event.Id(), occurrence.Day, int(first.daysTo(occurrence.Day)),
                         occurrence.Day.year() - event.Year(), event.DateTime(), event.CategoryName(), event.Title(),
                         event.Content()});
    }
    return items;
}

QString UpcomingDayText(const QDate& day) { return IsoText(day) + u'(' + WeekdayText(day) + u')'; }

QString DaysUntilText(int days)
{
    if (days == 0) return QStringLiteral("今日");
    if (days == 1) return QStringLiteral("明日");
    return QStringLiteral("%1日後").arg(days);
}

QString YearsSinceText(int years) { return years >= 1 ? QStringLiteral("%1年").arg(years) : QString(); }

void WriteUpcomingText(const TUpcomingList& items, QTextStream& out)
{
    for (const TUpcomingItem& item : items) out << TextLine(item) << '\n';
}

void WriteUpcomingTsv(const TUpcomingList& items, QTextStream& out)
{
    out << QStringLiteral("日付\t曜日\tあと\t経過\tカテゴリー\tタイトル\n");
    for (const TUpcomingItem& item : items) {
        out << QStringList{IsoText(item.Day),
                           WeekdayText(item.Day),
                           DaysUntilText(item.DaysUntil),
                           YearsSinceText(item.YearsSince),
                           OneLine(item.Category),
                           OneLine(item.Title)}
                   .join(u'\t')
            << '\n';
    }
}

void WriteUpcomingJson(const TUpcomingList& items, QTextStream& out)
{
    out << '[';
    bool first = true;
    for (const TUpcomingItem& item : items) {
        const QJsonObject object{
            {QStringLiteral("id"), item.Id},
            {QStringLiteral("date"), IsoText(item.Day)},
            {QStringLiteral("daysUntil"), item.DaysUntil},
            {QStringLiteral("yearsSince"), item.YearsSince},
            {QStringLiteral("recordedDate"), IsoText(item.Recorded)},
            {QStringLiteral("category"), item.Category},
            {QStringLiteral("title"), item.Title},
            {QStringLiteral("detail"), item.Detail},
        };
        out << (first ? "\n" : ",\n") << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
        first = false;
    }
    out << "\n]\n";
}

TNotification UpcomingNotification(const TUpcomingList& items)
{
    QStringList lines;
    const qsizetype shown = std::min<qsizetype>(qsizetype(items.size()), NotificationMaxRows);
    for (qsizetype i = 0; i < shown; ++i) lines << TextLine(items[std::size_t(i)]);
    if (qsizetype(items.size()) > shown) lines << QStringLiteral("ほか%1件").arg(qsizetype(items.size()) - shown);
    return {QStringLiteral("今後の記念日"), lines.join(u'\n')};
}
