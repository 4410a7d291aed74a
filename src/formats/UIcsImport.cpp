/*
 * Turns the VEVENTs of an iCalendar file into import rows. ReadImportIcs cuts the bytes into one
 * span per VEVENT with ScanComponents and parses each span alone with libical. TIcsReader::Read
 * then either appends a TImportRecord or counts the event under the reason it is left out.
 * IcsYearlyRule decides whether a yearly rule falls on one date every year and which 29 February
 * rule it means, and IcsAlarmNoticeDays turns the first alarm's trigger into notice days. Finish
 * must come last: it builds the note from the counts and moves the reading out.
 */
#include "formats/UIcsImport.h"
#include "formats/UIcsRules.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

#include <libical/ical.h>

#include <array>
#include <memory>
#include <string>

namespace {

// The values of one BY part of a rule, up to its end mark.
template <size_t N> std::vector<int> Values(const short (&by)[N])
{
    std::vector<int> values;
    // libical ends a BY part that uses fewer than N slots with ICAL_RECURRENCE_ARRAY_MAX; a full
    // array stops at N.
    for (size_t i = 0; i < N && by[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) values.push_back(by[i]);
    return values;
}

// True for no values or exactly one equal to only: {2} with only 2 is true, {2,3} is false.
bool NoneOrOnly(const std::vector<int>& values, int only)
{
    return values.empty() || (values.size() == 1 && values[0] == only);
}

} // namespace

std::optional<TNonLeapYearProc> IcsYearlyRule(const icalrecurrencetype& rule, int month, int day)
{
    // Each of these parts gives dates other than one fixed month and day. An unused part starts
    // with the end mark, so its first slot is enough to check.
    if (rule.by_second[0] != ICAL_RECURRENCE_ARRAY_MAX || rule.by_minute[0] != ICAL_RECURRENCE_ARRAY_MAX ||
        rule.by_hour[0] != ICAL_RECURRENCE_ARRAY_MAX || rule.by_day[0] != ICAL_RECURRENCE_ARRAY_MAX ||
        rule.by_week_no[0] != ICAL_RECURRENCE_ARRAY_MAX || rule.by_set_pos[0] != ICAL_RECURRENCE_ARRAY_MAX)
        return std::nullopt;
    const std::vector<int> months = Values(rule.by_month);
    const std::vector<int> monthDays = Values(rule.by_month_day);
    const std::vector<int> yearDays = Values(rule.by_year_day);
    // Only a start of 29 February takes the -1 or 60 forms. For another start, BYMONTHDAY=-1 fails
    // the test below: a start of 28 February gives {-1} against 28, so nothing.
    if (month == 2 && day == 29) {
        // The last day of February (Evolution leaves BYMONTH out), or the 60th day of the year.
        if (NoneOrOnly(months, 2) && monthDays == std::vector{-1} && yearDays.empty())
            return TNonLeapYearProc::Dispaly228;
        if (months.empty() && monthDays.empty() && yearDays == std::vector{60}) return TNonLeapYearProc::Display301;
    }
    if (NoneOrOnly(months, month) && NoneOrOnly(monthDays, day) && yearDays.empty()) return TNonLeapYearProc::Skip;
    return std::nullopt;
}

std::optional<int> IcsAlarmNoticeDays(icalcomponent* event, const QDate& start)
{
    icalcomponent* alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT);
    if (!alarm) return std::nullopt;
    icalproperty* trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
    if (!trigger) return std::nullopt;
    const icaltriggertype value = icalproperty_get_trigger(trigger);
    if (!icaltime_is_null_time(value.time)) {
        const QDate at(value.time.year, value.time.month, value.time.day);
        if (!at.isValid() || !start.isValid()) return std::nullopt;
        return int(std::max<qint64>(0, at.daysTo(start)));
    }
    // A relative trigger in seconds: on or after the start gives 0, one before it rounds up to
    // whole days. -PT15H is -54000, giving 1; -P9DT15H is -831600, giving 10, as the export writes
    // them.
    const long long seconds = icaldurationtype_as_int(value.duration);
    if (seconds >= 0) return 0;
    return int((-seconds + 86399) / 86400);
}

namespace {

// Why an event makes no row.
enum TLeftOut { loSingle, loNotYearly, loNotOneDate, loNoDate, LeftOutCount };

struct TComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using TComponent = std::unique_ptr<icalcomponent, TComponentFree>;

QString Text(const char* utf8) { return utf8 ? QString::fromUtf8(utf8) : QString(); }

class TIcsReader {
public:
    void Read(const char* text)
    {
        TComponent event(icalparser_parse_string(text));
        if (!event || icalcomponent_isa(event.get()) != ICAL_VEVENT_COMPONENT) return;
        icalcomponent* e = event.get();
        // An override of one occurrence belongs to an event read on its own.
        if (icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY)) return;

        icalproperty* start = icalcomponent_get_first_property(e, ICAL_DTSTART_PROPERTY);
        const icaltimetype t = start ? icalproperty_get_dtstart(start) : icaltime_null_time();
        // Only a UTC time moves to the user's zone, so 2024-04-06T20:00Z reads as 7 April at
        // UTC+9. A date such as month 13 fails isValid and is counted as having no date.
        if (icaltime_is_null_time(t)) return LeaveOut(loNoDate);
        QDate date(t.year, t.month, t.day);
        if (!t.is_date && icaltime_is_utc(t))
            date = QDateTime(date, QTime(t.hour, t.minute, t.second), QTimeZone::utc()).toLocalTime().date();
        if (!date.isValid()) return LeaveOut(loNoDate);

        icalproperty* rrule = icalcomponent_get_first_property(e, ICAL_RRULE_PROPERTY);
        if (!rrule) return LeaveOut(loSingle);
        const icalrecurrencetype rule = icalproperty_get_rrule(rrule);
        // An interval of 0 or 1 both mean every year; every other year, or a second RRULE, is not
        // yearly.
        if (rule.freq != ICAL_YEARLY_RECURRENCE || rule.interval > 1 ||
            icalcomponent_get_next_property(e, ICAL_RRULE_PROPERTY))
            return LeaveOut(loNotYearly);
        const std::optional<TNonLeapYearProc> proc = IcsYearlyRule(rule, date.month(), date.day());
        if (!proc) return LeaveOut(loNotOneDate);

        // The row is added only after every check has passed. Among repeated X properties, the
        // last one read wins.
        TImportRecord& record = FReading.Records.emplace_back();
        int year = date.year();
        for (icalproperty* x = icalcomponent_get_first_property(e, ICAL_X_PROPERTY); x;
             x = icalcomponent_get_next_property(e, ICAL_X_PROPERTY)) {
            const char* name = icalproperty_get_x_name(x);
            if (!name) continue;
            if (qstricmp(name, "X-EVOLUTION-SINCE-YEAR") == 0) {
                bool ok = false;
                const int since = QByteArray(icalproperty_get_x(x)).trimmed().toInt(&ok);
                // Only a year from 1 to 9999 replaces DTSTART's year; anything else keeps it.
                if (ok && since >= 1 && since <= 9999) year = since;
            } else if (qstricmp(name, "X-MARLUNE-KIND") == 0) {
                // Marlune writes the kind's key; a key this version does not know is その他.
                const QString key = Text(icalproperty_get_x(x)).trimmed();
                record.Kind = OccasionKindFromText(key) ? key : OccasionKindName(OccasionKindOfKey(key));
            }
        }
        record.Date = FormatDate(year, date.month(), date.day());
        record.Title = Text(icalcomponent_get_summary(e));
        record.Content = Text(icalcomponent_get_description(e));
        record.LeapRule = LeapRuleText(*proc);
        // An event without an alarm reminds never, as Marlune writes such an event.
        record.Notice = NoticeDaysText(IcsAlarmNoticeDays(e, date).value_or(NoticeNever));
    }

    TImportReading Finish()
    {
        // The texts follow the order of TLeftOut, which indexes them.
        static const std::array<const char*, LeftOutCount> reasons = {
            "繰り返しのない予定", "毎年ではない繰り返しの予定（毎日・毎週・毎月・隔年など）",
            "毎年同じ日にならない予定（第2日曜日など）", "開始日のない予定"};
        QStringList lines;
        // Only reasons with a count appear, in enum order, joined into one note.
        for (int reason = 0; reason < LeftOutCount; ++reason)
            if (FLeftOut[size_t(reason)] > 0)
                lines << QStringLiteral("%1 %2件")
                             .arg(QString::fromUtf8(reasons[size_t(reason)]))
                             .arg(FLeftOut[size_t(reason)]);
        if (!lines.isEmpty())
            FReading.Note =
                QStringLiteral("毎年の予定ではないため、次の予定を取り込みませんでした：") + lines.join(u"、");
        // FReading is moved out, so the reader holds nothing useful afterwards.
        return std::move(FReading);
    }

    static QString FormatDate(int year, int month, int day)
    {
        return QStringLiteral("%1-%2-%3")
            .arg(year, 4, 10, QLatin1Char('0'))
            .arg(month, 2, 10, QLatin1Char('0'))
            .arg(day, 2, 10, QLatin1Char('0'));
    }

private:
    // It returns void, so Read can count the reason and stop in one return statement.
    void LeaveOut(TLeftOut reason) { ++FLeftOut[size_t(reason)]; }

    TImportReading FReading;
    std::array<int, LeftOutCount> FLeftOut{};
};

} // namespace

TImportReading ReadImportIcs(const QByteArray& bytes)
{
    // libical reports a fault by a property it adds, never by ending the program.
    icalerror_set_errors_are_fatal(0);
    const std::vector<TComponentSpan> events = ScanComponents(bytes, "VEVENT", 1, true);
    TIcsReader reader;
    std::string text;
    // Each event is parsed by itself: memory stays that of one event, whatever the file.
    for (const TComponentSpan& span : events) {
        // The copy ends in a NUL, as the C string parser needs; the string's storage is reused
        // from event to event.
        text.assign(bytes.constData() + span.Begin, size_t(span.End - span.Begin));
        reader.Read(text.c_str());
    }
    return reader.Finish();
}
