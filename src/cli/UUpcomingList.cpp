#include "cli/UUpcomingList.h"

#include "common/UCalendar.h"
#include "common/UDisplayWidth.h"
#include "common/UHolidays.h"
#include "common/UOccasionKind.h"
#include "common/UOccasionText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>

namespace {

QString WeekdayText(const QDate& day)
{
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    return japanese.dayName(day.dayOfWeek(), QLocale::ShortFormat);
}

QString IsoText(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

// The recorded date's digits as yyyy-mm-dd, whether or not they make a calendar date.
QString RecordedText(const TEvent& event)
{
    return QStringLiteral("%1-%2-%3")
        .arg(event.Year(), 4, 10, QLatin1Char('0'))
        .arg(event.Month(), 2, 10, QLatin1Char('0'))
        .arg(event.Day(), 2, 10, QLatin1Char('0'));
}

QString UntilText(const TUpcomingItem& item) { return DaysUntilText(item.DaysUntil, item.FirstIsToday); }

// The fields of a text line, in their order.
QStringList TextFields(const TUpcomingItem& item)
{
    return {UpcomingDayText(item.Day),  UntilText(item),        item.Occasion, u'(' + item.RecordedDate + u')',
            OneLineText(item.Category), OneLineText(item.Title)};
}

// The text lines of the rows, their columns lined up by display width; the last
// column (the title) is not filled.
QStringList TextLines(const TUpcomingList& items)
{
    std::vector<QStringList> rows;
    rows.reserve(items.size());
    QList<int> widths;
    for (const TUpcomingItem& item : items) {
        rows.push_back(TextFields(item));
        widths.resize(rows.back().size());
        for (qsizetype column = 0; column < rows.back().size(); ++column)
            widths[column] = std::max(widths[column], DisplayWidth(rows.back()[column]));
    }
    QStringList lines;
    for (QStringList& fields : rows) {
        for (qsizetype column = 0; column + 1 < fields.size(); ++column)
            fields[column] = PadToWidth(fields[column], widths[column]);
        lines << fields.join(QStringLiteral("  "));
    }
    return lines;
}

} // namespace

TUpcomingList MakeUpcomingList(const TEventOccurrenceList& occurrences, const QDate& first, const QDate& today,
                               QTextStream& warnings)
{
    TUpcomingList items;
    items.reserve(occurrences.size());
    QStringList unsound;
    for (const TEventOccurrence& occurrence : occurrences) {
        const TEvent& event = *occurrence.Event;
        // A one-off day after a death falls within a year of it, whatever the calendar year.
        const bool oneOff = occurrence.OneOffDay != nullptr;
        items.push_back({event.Id(), occurrence.Day, int(first.daysTo(occurrence.Day)), first == today,
                         oneOff ? 0 : occurrence.Day.year() - event.Year(), RecordedText(event), event.CategoryName(),
                         event.Title(), event.Content(), event.RowFaults(), event.NoticeDays(),
                         !oneOff &&
                             TNoticeRule::DueDay(first, event.StoredDateInd(), event.NonLeapYearProc(),
                                                 event.NoticeDays()) == occurrence.Day,
                         occurrence.Kind, occurrence.Occasion()});
        if (event.RowFaults() != NoRowFault && !unsound.contains(QString::number(event.Id())))
            unsound << QString::number(event.Id());
    }
    if (!unsound.isEmpty()) {
        warnings << QStringLiteral("marlune-upcoming: 警告: 日付の記録が正しくないイベントがあります。"
                                   "Marlune で開いて日付を直してください (ID %1)\n")
                        .arg(unsound.join(QStringLiteral(", ")));
    }
    return items;
}

QString UpcomingDayText(const QDate& day)
{
    const QString holiday = HolidayName(day);
    return IsoText(day) + u'(' + WeekdayText(day) + (holiday.isEmpty() ? QString() : u'・' + holiday) + u')';
}

QString OneLineText(QString text)
{
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u == u'\t' || u == u'\n' || u == u'\r')
            c = u' ';
        else if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029)
            c = QChar::ReplacementCharacter;
    }
    return text;
}

void WriteUpcomingText(const TUpcomingList& items, const TUpcomingSpan& span, QTextStream& out)
{
    if (items.empty() && span.Due) {
        out << QStringLiteral("%1 に通知する記念日はありません\n").arg(IsoText(span.First));
        return;
    }
    if (items.empty()) {
        out << QStringLiteral("該当する記念日はありません (%1 から %2 日間)\n").arg(IsoText(span.First)).arg(span.Days);
        return;
    }
    for (const QString& line : TextLines(items)) out << line << '\n';
}

void WriteUpcomingTsv(const TUpcomingList& items, QTextStream& out)
{
    out << QStringLiteral("日付\t曜日\tあと\t経過\t記録日\tカテゴリー\tタイトル\n");
    for (const TUpcomingItem& item : items) {
        out << QStringList{IsoText(item.Day), WeekdayText(item.Day),      UntilText(item),        item.Occasion,
                           item.RecordedDate, OneLineText(item.Category), OneLineText(item.Title)}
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
            {QStringLiteral("weekday"), WeekdayText(item.Day)},
            {QStringLiteral("daysUntil"), item.DaysUntil},
            {QStringLiteral("yearsSince"), item.YearsSince >= 1 ? QJsonValue(item.YearsSince) : QJsonValue()},
            {QStringLiteral("recordedDate"), item.RecordedDate},
            {QStringLiteral("category"), item.Category},
            {QStringLiteral("title"), item.Title},
            {QStringLiteral("detail"), item.Detail},
            {QStringLiteral("holiday"), HolidayName(item.Day)},
            {QStringLiteral("noticeDays"), item.NoticeDays},
            {QStringLiteral("due"), item.Due},
            {QStringLiteral("kind"), OccasionKindKey(item.Kind)},
            {QStringLiteral("occasion"), item.Occasion},
        };
        out << (first ? "\n" : ",\n") << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
        first = false;
    }
    out << "\n]\n";
}

TNotification UpcomingNotification(const TUpcomingList& items)
{
    const qsizetype shown = std::min<qsizetype>(qsizetype(items.size()), NotificationMaxRows);
    QStringList lines = TextLines(TUpcomingList(items.begin(), items.begin() + shown));
    if (qsizetype(items.size()) > shown) lines << QStringLiteral("ほか%1件").arg(qsizetype(items.size()) - shown);
    return {QStringLiteral("今後の記念日"), lines.join(u'\n'), items.empty() ? QDate() : items.front().Day};
}

TNotification ReminderNotification(const TUpcomingList& items)
{
    TNotification notification = UpcomingNotification(items);
    notification.Summary = QStringLiteral("記念日のお知らせ");
    return notification;
}
