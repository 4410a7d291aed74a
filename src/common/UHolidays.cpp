#include "common/UHolidays.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// The act came into force on 20 July 1948; no day before it is a national holiday.
const QDate LawStart(1948, 7, 20);
// A holiday on a Sunday moves to the next day from 12 April 1973, and from 2007 to the
// nearest day after it that is no national holiday.
const QDate SubstituteStart(1973, 4, 12);
constexpr int NearestFreeDayFrom = 2007;
// A day between two national holidays is a holiday itself from 27 December 1985.
const QDate BetweenStart(1985, 12, 27);

const QString Rest = QStringLiteral("休日");
constexpr const char16_t* VernalName = u"春分の日";
constexpr const char16_t* AutumnalName = u"秋分の日";

// A national holiday on a fixed day (Day > 0) or on the n-th Monday of its month
// (Day = -n), in the years From to To.
struct TRule {
    int From;
    int To;
    int Month;
    int Day;
    const char16_t* Name;
};

constexpr int Always = 9999;

// clang-format off
constexpr TRule Rules[] = {
    {1948, Always, 1, 1, u"元日"},
    {1948, 1999, 1, 15, u"成人の日"},
    {2000, Always, 1, -2, u"成人の日"},
    {1967, Always, 2, 11, u"建国記念の日"},
    {1948, 1988, 4, 29, u"天皇誕生日"},
    {1989, 2018, 12, 23, u"天皇誕生日"},
    {2020, Always, 2, 23, u"天皇誕生日"},
    {1989, 2006, 4, 29, u"みどりの日"},
    {2007, Always, 4, 29, u"昭和の日"},
    {1948, Always, 5, 3, u"憲法記念日"},
    {2007, Always, 5, 4, u"みどりの日"},
    {1948, Always, 5, 5, u"こどもの日"},
    {1996, 2002, 7, 20, u"海の日"},
    {2003, 2019, 7, -3, u"海の日"},
    {2022, Always, 7, -3, u"海の日"},
    {2016, 2019, 8, 11, u"山の日"},
    {2022, Always, 8, 11, u"山の日"},
    {1966, 2002, 9, 15, u"敬老の日"},
    {2003, Always, 9, -3, u"敬老の日"},
    {1966, 1999, 10, 10, u"体育の日"},
    {2000, 2019, 10, -2, u"体育の日"},
    {2022, Always, 10, -2, u"スポーツの日"},
    {1948, Always, 11, 3, u"文化の日"},
    {1948, Always, 11, 23, u"勤労感謝の日"},
    // The Olympic Games of Tokyo moved three holidays in 2020 and again in 2021.
    {2020, 2020, 7, 23, u"海の日"},
    {2020, 2020, 7, 24, u"スポーツの日"},
    {2020, 2020, 8, 10, u"山の日"},
    {2021, 2021, 7, 22, u"海の日"},
    {2021, 2021, 7, 23, u"スポーツの日"},
    {2021, 2021, 8, 8, u"山の日"},
    // Days made holidays once, each by a law of its own.
    {1959, 1959, 4, 10, u"皇太子明仁親王の結婚の儀"},
    {1989, 1989, 2, 24, u"昭和天皇の大喪の礼"},
    {1990, 1990, 11, 12, u"即位礼正殿の儀"},
    {1993, 1993, 6, 9, u"皇太子徳仁親王の結婚の儀"},
    {2019, 2019, 5, 1, u"天皇の即位の日"},
    {2019, 2019, 10, 22, u"即位礼正殿の儀"},
};
// clang-format on

struct TDay {
    int Month;
    int Day;
    QString Name;
    bool Predicted;
};
using TYearDays = std::vector<TDay>;

bool Before(const TDay& a, const TDay& b) { return a.Month != b.Month ? a.Month < b.Month : a.Day < b.Day; }

int NthMonday(int year, int month, int n)
{
    const int firstWeekday = QDate(year, month, 1).dayOfWeek(); // Monday is 1
    return 1 + (8 - firstWeekday) % 7 + 7 * (n - 1);
}

// Leap years after 1980 up to and including year, by the Gregorian rule.
int LeapYearsAfter1980(int year)
{
    const auto upTo = [](int y) { return y / 4 - y / 100 + y / 400; };
    return upTo(year) - upTo(1980);
}

// The equinox formulas of the Japanese almanac (新こよみ便利帳), one form for each span
// of years, each matching every equinox day announced in its span:
//   day = int(C + 0.242194 (Y - 1980) - int((Y - B) / 4))
// with B = 1983 for 1900-1979 and B = 1980 after. The 2100-2150 form counts a leap day
// every four years and makes up for 2100 having none by a constant one day larger.
// After 2150 that form goes on with the leap days the Gregorian calendar really has
// (2200, 2300 and 2500 have none).
int EquinoxDay(int year, double c1900, double c1980, double c2100)
{
    const double drift = 0.242194 * (year - 1980);
    if (year <= 1979) return int(c1900 + drift - (year - 1983) / 4);
    if (year <= 2099) return int(c1980 + drift - (year - 1980) / 4);
    if (year <= 2150) return int(c2100 + drift - (year - 1980) / 4);
    return int(c2100 + drift - (LeapYearsAfter1980(year) + 1));
}

bool HasDay(const TYearDays& days, int month, int day)
{
    return std::binary_search(days.begin(), days.end(), TDay{month, day, QString(), false}, Before);
}

TYearDays ComputeYear(int year)
{
    // The national holidays themselves and the days set once by law, which count as
    // national holidays for the day between two of them.
    TYearDays holidays;
    const auto add = [&](int month, int day, const char16_t* name, bool predicted) {
        if (QDate(year, month, day) >= LawStart) holidays.push_back({month, day, QString::fromUtf16(name), predicted});
    };
    for (const TRule& rule : Rules) {
        if (year < rule.From || year > rule.To) continue;
        add(rule.Month, rule.Day > 0 ? rule.Day : NthMonday(year, rule.Month, -rule.Day), rule.Name, false);
    }
    add(3, VernalEquinoxDay(year), VernalName, year > 2150);
    add(9, AutumnalEquinoxDay(year), AutumnalName, year > 2150);
    std::stable_sort(holidays.begin(), holidays.end(), Before);
    // Centuries ahead the computed 秋分の日 can fall on the third Monday of September,
    // 敬老の日: the day carries both names.
    for (size_t i = 1; i < holidays.size(); ++i) {
        TDay& kept = holidays[i - 1];
        if (Before(kept, holidays[i])) continue;
        kept.Name += u'・' + holidays[i].Name;
        kept.Predicted = kept.Predicted || holidays[i].Predicted;
        holidays.erase(holidays.begin() + qsizetype(i));
        --i;
    }

    TYearDays rests;
    // 振替休日: the day after a holiday on a Sunday; from 2007 the first day after it
    // that is no national holiday.
    for (const TDay& holiday : holidays) {
        const QDate date(year, holiday.Month, holiday.Day);
        if (date.dayOfWeek() != Qt::Sunday || date < SubstituteStart) continue;
        QDate next = date.addDays(1);
        if (year >= NearestFreeDayFrom) {
            while (next.year() == year && HasDay(holidays, next.month(), next.day())) next = next.addDays(1);
        } else if (HasDay(holidays, next.month(), next.day())) {
            continue;
        }
        if (next.year() == year) rests.push_back({next.month(), next.day(), Rest, holiday.Predicted});
    }
    std::sort(rests.begin(), rests.end(), Before);
    // 国民の休日: a day that is neither a Sunday nor a holiday already, with a national
    // holiday on the day before and on the day after.
    TYearDays between;
    for (size_t i = 0; i + 1 < holidays.size(); ++i) {
        const QDate before(year, holidays[i].Month, holidays[i].Day);
        const QDate after(year, holidays[i + 1].Month, holidays[i + 1].Day);
        if (before.daysTo(after) != 2) continue;
        const QDate day = before.addDays(1);
        if (day < BetweenStart || day.dayOfWeek() == Qt::Sunday || HasDay(rests, day.month(), day.day())) continue;
        between.push_back({day.month(), day.day(), Rest, holidays[i].Predicted || holidays[i + 1].Predicted});
    }

    holidays.insert(holidays.end(), rests.begin(), rests.end());
    holidays.insert(holidays.end(), between.begin(), between.end());
    std::sort(holidays.begin(), holidays.end(), Before);
    return holidays;
}

// The holidays of a year, computed on its first use. Each thread keeps its own years.
const TYearDays& YearDays(int year)
{
    thread_local std::unordered_map<int, TYearDays> years;
    if (const auto found = years.find(year); found != years.end()) return found->second;
    if (years.size() >= 64) years.clear();
    return years.emplace(year, ComputeYear(year)).first->second;
}

} // namespace

int VernalEquinoxDay(int year) { return EquinoxDay(year, 20.8357, 20.8431, 21.8510); }

int AutumnalEquinoxDay(int year) { return EquinoxDay(year, 23.2588, 23.2488, 24.2488); }

THoliday HolidayOf(const QDate& date)
{
    if (!date.isValid() || date < LawStart || date.year() > 9999) return {};
    for (const TDay& day : YearDays(date.year())) {
        if (day.Month == date.month() && day.Day == date.day()) return {day.Name, day.Predicted};
    }
    return {};
}

QString HolidayName(const QDate& date) { return HolidayOf(date).Name; }

QString HolidayToolTip(const QDate& date)
{
    const THoliday holiday = HolidayOf(date);
    if (!holiday.Predicted) return holiday.Name;
    return holiday.Name +
        QStringLiteral("\n（予測: 2151年以降の春分の日・秋分の日は計算による予測で、"
                       "正式には前年に官報で公表されます）");
}
