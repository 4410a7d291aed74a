#include "cli/UUpcomingList.h"

#include "common/UCalendar.h"
#include "common/UDisplayWidth.h"
#include "common/UHolidays.h"
#include "common/UOccasionKind.h"
#include "common/UOccasionText.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>
#include <vector>

namespace {

// Writes the number at least that many characters wide (at most 12), zeros after a minus
// sign, from to on; gives the end of what it wrote.
char16_t* WriteDigits(char16_t* to, int value, int width)
{
    char16_t digits[12];
    int count = 0;
    const bool negative = value < 0;
    unsigned rest = negative ? 0u - unsigned(value) : unsigned(value);
    do {
        digits[count++] = char16_t(u'0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (negative) *to++ = u'-';
    for (int i = count + int(negative); i < width; ++i) *to++ = u'0';
    while (count > 0) *to++ = digits[--count];
    return to;
}

// Appends the number at least that many characters wide, zeros after a minus sign.
void AppendDigits(QString& out, int value, int width)
{
    char16_t text[24];
    out.append(reinterpret_cast<const QChar*>(text), WriteDigits(text, value, width) - text);
}

QString WeekdayText(const QDate& day)
{
    // The locale's short names, read once: 月 to 日.
    static const std::array<QString, 7> names = [] {
        const QLocale japanese(QLocale::Japanese, QLocale::Japan);
        std::array<QString, 7> read;
        for (int weekday = 1; weekday <= 7; ++weekday)
            read[size_t(weekday - 1)] = japanese.dayName(weekday, QLocale::ShortFormat);
        return read;
    }();
    return names[size_t(day.dayOfWeek() - 1)];
}

// yyyy-mm-dd, appended.
void AppendIsoText(QString& out, const QDate& day)
{
    AppendDigits(out, day.year(), 4);
    out += u'-';
    AppendDigits(out, day.month(), 2);
    out += u'-';
    AppendDigits(out, day.day(), 2);
}

QString IsoText(const QDate& day)
{
    QString text;
    text.reserve(10);
    AppendIsoText(text, day);
    return text;
}

// The recorded date's digits as yyyy-mm-dd, whether or not they make a calendar date.
QString RecordedText(int year, int month, int day)
{
    // Written whole before it becomes a text: one allocation for the row.
    char16_t text[40];
    char16_t* end = WriteDigits(text, year, 4);
    *end++ = u'-';
    end = WriteDigits(end, month, 2);
    *end++ = u'-';
    end = WriteDigits(end, day, 2);
    return QString(reinterpret_cast<const QChar*>(text), end - text);
}

QString RecordedText(const TEvent& event) { return RecordedText(event.Year(), event.Month(), event.Day()); }

QString UntilText(const TUpcomingItem& item) { return DaysUntilText(item.DaysUntil, item.FirstIsToday); }

// The days-until texts of the rows with their display widths, made once for each number of
// days: a list's rows share a few hundred of them at most.
class TUntilTexts {
public:
    struct TText {
        QString Text;
        int Width = 0;
    };
    const TText& Of(const TUpcomingItem& item)
    {
        const std::pair key{item.DaysUntil, item.FirstIsToday};
        auto known = FTexts.find(key);
        if (known == FTexts.end()) {
            QString text = UntilText(item);
            const int width = DisplayWidth(text);
            known = FTexts.emplace(key, TText{std::move(text), width}).first;
        }
        return known->second;
    }

private:
    std::map<std::pair<int, bool>, TText> FTexts;
};

// What the rows of one day share, worked out once for the day rather than for each row:
// the rows come in the order of their days.
class TDayTexts {
public:
    void Move(const QDate& day)
    {
        if (day == FDay && FKnown) return;
        FDay = day;
        FKnown = true;
        FIso = IsoText(day);
        FWeekday = WeekdayText(day);
        FHoliday = HolidayName(day);
        FDayText.clear();
    }
    const QString& Iso() const { return FIso; }
    const QString& Weekday() const { return FWeekday; }
    const QString& Holiday() const { return FHoliday; }
    // As UpcomingDayText gives it.
    const QString& DayText()
    {
        if (FDayText.isEmpty())
            FDayText = FIso + u'(' + FWeekday + (FHoliday.isEmpty() ? QString() : u'・' + FHoliday) + u')';
        return FDayText;
    }

private:
    QDate FDay;
    bool FKnown = false;
    QString FIso, FWeekday, FHoliday, FDayText;
};

// Makes the characters from begin to end what OneLineText gives, where they are.
void MakeOneLine(QChar* begin, QChar* end)
{
    for (QChar* c = begin; c != end; ++c) {
        const char16_t u = c->unicode();
        if (u == u'\t' || u == u'\n' || u == u'\r')
            *c = u' ';
        else if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029)
            *c = QChar::ReplacementCharacter;
    }
}

// Appends the text as OneLineText gives it.
void AppendOneLine(QString& out, const QString& text)
{
    const qsizetype start = out.size();
    out += text;
    MakeOneLine(out.data() + start, out.data() + out.size());
}

// Writes the pieces of a line one after another into the room made for the whole line.
class TLinePieces {
public:
    explicit TLinePieces(QChar* at) : FAt(at) { }
    void Put(const QString& text) { FAt = std::copy_n(text.constData(), text.size(), FAt); }
    void Put(char16_t c) { *FAt++ = QChar(c); }
    void Blanks(qsizetype count) { FAt = std::fill_n(FAt, count, QChar(u' ')); }
    QChar* At() const { return FAt; }

private:
    QChar* FAt;
};

// The columns filled with blanks: day, days until, the occasion, the recorded date in
// brackets and the category; the title after them is not filled.
constexpr int FilledColumns = 5;
using TWidths = std::array<int, FilledColumns>;

// The display widths of a row's filled columns. Texts shared by many rows (a day's, a
// category's) are measured once.
class TTextWidths {
public:
    // A category's name as OneLineText gives it, and its display width.
    struct TCategoryText {
        QString Line;
        int Width = 0;
    };

    TWidths Of(const TUpcomingItem& item, TDayTexts& days, TUntilTexts& untils)
    {
        days.Move(item.Day);
        if (item.Day != FDay || FDayWidth < 0) {
            FDay = item.Day;
            FDayWidth = DisplayWidth(days.DayText());
        }
        return {FDayWidth, untils.Of(item).Width, DisplayWidth(item.Occasion), DisplayWidth(item.RecordedDate) + 2,
                CategoryOf(item).Width};
    }
    const TCategoryText& CategoryOf(const TUpcomingItem& item)
    {
        auto category = FCategories.find(item.Category.constData());
        if (category == FCategories.end()) {
            QString line = OneLineText(item.Category);
            const int width = DisplayWidth(line);
            category = FCategories.emplace(item.Category.constData(), TCategoryText{std::move(line), width}).first;
        }
        return category->second;
    }

private:
    QDate FDay;
    int FDayWidth = -1;
    // By the text's characters: the rows of one category share its name.
    std::unordered_map<const QChar*, TCategoryText> FCategories;
};

// Gives each text line of the rows to line, their columns lined up by display width; the
// last column (the title) is not filled.
template <class TLine> void ForEachTextLine(const TUpcomingList& items, TLine line)
{
    std::vector<TWidths> rowWidths;
    rowWidths.reserve(items.size());
    TWidths widths{};
    TDayTexts days;
    TUntilTexts untils;
    TTextWidths measure;
    for (const TUpcomingItem& item : items) {
        const TWidths& own = rowWidths.emplace_back(measure.Of(item, days, untils));
        for (size_t column = 0; column < FilledColumns; ++column)
            widths[column] = std::max(widths[column], own[column]);
    }
    QString text;
    for (size_t row = 0; row < items.size(); ++row) {
        const TUpcomingItem& item = items[row];
        const TWidths& own = rowWidths[row];
        days.Move(item.Day);
        const QString& day = days.DayText();
        const QString& until = untils.Of(item).Text;
        const QString& category = measure.CategoryOf(item).Line;
        // Each filled column is followed by the blanks to its width and two more.
        std::array<qsizetype, FilledColumns> blanks;
        for (size_t column = 0; column < FilledColumns; ++column) blanks[column] = widths[column] - own[column] + 2;
        // The whole line's room made at once; the text keeps its buffer from row to row.
        text.resize(day.size() + until.size() + item.Occasion.size() + item.RecordedDate.size() + 2 + category.size() +
                    item.Title.size() + blanks[0] + blanks[1] + blanks[2] + blanks[3] + blanks[4]);
        TLinePieces pieces(text.data());
        pieces.Put(day);
        pieces.Blanks(blanks[0]);
        pieces.Put(until);
        pieces.Blanks(blanks[1]);
        pieces.Put(item.Occasion);
        pieces.Blanks(blanks[2]);
        pieces.Put(u'(');
        pieces.Put(item.RecordedDate);
        pieces.Put(u')');
        pieces.Blanks(blanks[3]);
        pieces.Put(category);
        pieces.Blanks(blanks[4]);
        QChar* const title = pieces.At();
        pieces.Put(item.Title);
        MakeOneLine(title, pieces.At());
        Q_ASSERT(pieces.At() == text.constData() + text.size());
        line(text);
    }
}

// The text lines of the rows, as ForEachTextLine makes them.
QStringList TextLines(const TUpcomingList& items)
{
    QStringList lines;
    ForEachTextLine(items, [&lines](const QString& line) { lines << line; });
    return lines;
}

// Appends a JSON string: the text in quotes, with a quote, a backslash and every control
// character below U+0020 escaped, and a surrogate without its pair as \uXXXX; everything
// else as it is.
void AppendJsonString(QString& out, const QString& text)
{
    static constexpr char16_t Hex[] = u"0123456789abcdef";
    out += u'"';
    const QChar* const begin = text.constData();
    const qsizetype size = text.size();
    qsizetype run = 0; // the first unit not appended yet
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = begin[i].unicode();
        if (u >= 0x20 && u != u'"' && u != u'\\' && (u < 0xD800 || u > 0xDFFF)) continue;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < size && begin[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        out.append(begin + run, i - run);
        run = i + 1;
        out += u'\\';
        switch (u) {
        case u'"': out += u'"'; break;
        case u'\\': out += u'\\'; break;
        case u'\b': out += u'b'; break;
        case u'\f': out += u'f'; break;
        case u'\n': out += u'n'; break;
        case u'\r': out += u'r'; break;
        case u'\t': out += u't'; break;
        default:
            out += u'u';
            for (int shift = 12; shift >= 0; shift -= 4) out += QChar(Hex[(u >> shift) & 0xF]);
            break;
        }
    }
    out.append(begin + run, size - run);
    out += u'"';
}

void AppendJsonNumber(QString& out, int value) { AppendDigits(out, value, 1); }

} // namespace

namespace {

// The warning naming the rows whose stored date breaks the table's meaning, each id once in
// the order of the rows; nothing when there is none.
void WarnUnsound(const TUpcomingList& items, QTextStream& warnings)
{
    QStringList unsound;
    QSet<int> named;
    for (const TUpcomingItem& item : items) {
        if (item.RowFaults != NoRowFault && !named.contains(item.Id)) {
            named.insert(item.Id);
            unsound << QString::number(item.Id);
        }
    }
    if (!unsound.isEmpty()) {
        warnings << QStringLiteral("marlune-upcoming: 警告: 日付の記録が正しくないイベントがあります。"
                                   "Marlune で開いて日付を直してください (ID %1)\n")
                        .arg(unsound.join(QStringLiteral(", ")));
    }
}

// The texts many rows share, made once: what a day is for a kind and a number of years,
// and the digits of a recorded date.
class TSharedTexts {
public:
    const QString& Occasion(TOccasionKind kind, int years, int recordedYear, const QDate& day)
    {
        const auto key = std::pair{int(kind), years};
        auto known = FOccasions.find(key);
        if (known == FOccasions.end()) known = FOccasions.emplace(key, OccasionOn(kind, recordedYear, day)).first;
        return known->second;
    }

    // A recorded date's digits, and the faults of a row holding it with the month-day it makes.
    struct TRecorded {
        QString Text;
        unsigned Faults = NoRowFault;
    };
    // Shared by the rows of one recorded date.
    const TRecorded& Recorded(int date)
    {
        auto known = FRecorded.constFind(date);
        if (known == FRecorded.cend()) {
            known = FRecorded.insert(date,
                                     TRecorded{RecordedText(YearOf(date), MonthOf(date), DayOf(date)),
                                               RowFaultsOf(false, date, date % 10000)});
        }
        return *known;
    }

private:
    std::map<std::pair<int, int>, QString> FOccasions;
    QHash<int, TRecorded> FRecorded;
};

} // namespace

TUpcomingList MakeUpcomingList(TDueEventList dueEvents, const QDate& first, const QDate& today, QTextStream& warnings)
{
    TUpcomingList items;
    items.reserve(dueEvents.size());
    TSharedTexts texts;
    const bool firstIsToday = first == today;
    // The rows come by their days: the year of the last day serves the rows after it.
    QDate day;
    int year = 0;
    // The rows take the events' texts over.
    for (TDueEvent& event : dueEvents) {
        if (event.Day != day) {
            day = event.Day;
            year = day.year();
        }
        const TSharedTexts::TRecorded& recorded = texts.Recorded(event.Date);
        TUpcomingItem& item = items.emplace_back();
        item.Id = event.Id;
        item.Day = event.Day;
        item.DaysUntil = int(first.daysTo(event.Day));
        item.FirstIsToday = firstIsToday;
        item.YearsSince = year - YearOf(event.Date);
        item.RecordedDate = recorded.Text;
        item.Category = std::move(event.CategoryName);
        item.Title = std::move(event.Title);
        item.Detail = std::move(event.Content);
        item.RowFaults = event.StoredDateInd == event.Date % 10000 ? recorded.Faults : event.RowFaults();
        item.NoticeDays = event.NoticeDays;
        // Each row was read as due on first, on the day it falls on from there.
        item.Due = true;
        item.Kind = event.Kind;
        item.Occasion = texts.Occasion(event.Kind, item.YearsSince, YearOf(event.Date), event.Day);
    }
    WarnUnsound(items, warnings);
    return items;
}

TUpcomingList MakeUpcomingList(const TEventOccurrenceList& occurrences, const QDate& first, const QDate& today,
                               QTextStream& warnings)
{
    TUpcomingList items;
    items.reserve(occurrences.size());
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
    }
    WarnUnsound(items, warnings);
    return items;
}

QString UpcomingDayText(const QDate& day)
{
    const QString holiday = HolidayName(day);
    return IsoText(day) + u'(' + WeekdayText(day) + (holiday.isEmpty() ? QString() : u'・' + holiday) + u')';
}

QString OneLineText(QString text)
{
    // Read first: a text that needs no change is given back shared, without a copy.
    const auto changes = [](char16_t u) { return u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029; };
    const QString& read = text;
    if (std::none_of(read.cbegin(), read.cend(), [&](QChar c) { return changes(c.unicode()); })) return text;
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u == u'\t' || u == u'\n' || u == u'\r')
            c = u' ';
        else if (changes(u))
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
    // The lines gathered and given to the stream some thousands of characters at a time.
    QString lines;
    ForEachTextLine(items, [&out, &lines](const QString& line) {
        lines += line;
        lines += u'\n';
        if (lines.size() >= 16384) {
            out << lines;
            lines.resize(0);
        }
    });
    out << lines;
}

void WriteUpcomingTsv(const TUpcomingList& items, QTextStream& out)
{
    out << QStringLiteral("日付\t曜日\tあと\t経過\t記録日\tカテゴリー\tタイトル\n");
    TDayTexts days;
    TUntilTexts untils;
    QString line;
    for (const TUpcomingItem& item : items) {
        days.Move(item.Day);
        line.resize(0); // keeps its room for the next row
        line += days.Iso();
        line += u'\t';
        line += days.Weekday();
        line += u'\t';
        line += untils.Of(item).Text;
        line += u'\t';
        line += item.Occasion;
        line += u'\t';
        line += item.RecordedDate;
        line += u'\t';
        AppendOneLine(line, item.Category);
        line += u'\t';
        AppendOneLine(line, item.Title);
        line += u'\n';
        out << line;
    }
}

// Each row is written as the compact text of a JSON object, its keys in the order a
// JSON object sorts them.
void WriteUpcomingJson(const TUpcomingList& items, QTextStream& out)
{
    out << '[';
    TDayTexts days;
    QString line;
    bool first = true;
    for (const TUpcomingItem& item : items) {
        days.Move(item.Day);
        line.resize(0); // keeps its room for the next row
        line += first ? QLatin1String("\n{\"category\":") : QLatin1String(",\n{\"category\":");
        AppendJsonString(line, item.Category);
        line += QLatin1String(",\"date\":");
        AppendJsonString(line, days.Iso());
        line += QLatin1String(",\"daysUntil\":");
        AppendJsonNumber(line, item.DaysUntil);
        line += QLatin1String(",\"detail\":");
        AppendJsonString(line, item.Detail);
        line += item.Due ? QLatin1String(",\"due\":true,\"holiday\":") : QLatin1String(",\"due\":false,\"holiday\":");
        AppendJsonString(line, days.Holiday());
        line += QLatin1String(",\"id\":");
        AppendJsonNumber(line, item.Id);
        line += QLatin1String(",\"kind\":");
        AppendJsonString(line, OccasionKindKey(item.Kind));
        line += QLatin1String(",\"noticeDays\":");
        AppendJsonNumber(line, item.NoticeDays);
        line += QLatin1String(",\"occasion\":");
        AppendJsonString(line, item.Occasion);
        line += QLatin1String(",\"recordedDate\":");
        AppendJsonString(line, item.RecordedDate);
        line += QLatin1String(",\"title\":");
        AppendJsonString(line, item.Title);
        line += QLatin1String(",\"weekday\":");
        AppendJsonString(line, days.Weekday());
        line += QLatin1String(",\"yearsSince\":");
        if (item.YearsSince >= 1)
            AppendJsonNumber(line, item.YearsSince);
        else
            line += QLatin1String("null");
        line += u'}';
        out << line;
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
