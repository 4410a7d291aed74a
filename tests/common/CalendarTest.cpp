/*
 * Checks the calendar helpers against fixed cases: the Gregorian leap-year rule and month lengths,
 * which year, month and day triples are valid, and a packed integer date (year * 10000 + month *
 * 100 + day) with its round trip through QDate. It also checks how FormatDatePattern expands date
 * tokens for a locale. The tests share no state; each only compares returned values with expected
 * ones.
 */
#include "common/UCalendar.h"
#include "common/UDatePattern.h"

#include <gtest/gtest.h>

TEST(Calendar, LeapYearsAndValidDates)
{
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(2023));
    EXPECT_TRUE(IsLeapYear(2024));

    EXPECT_FALSE(IsValidDate(1900, 2, 29));
    EXPECT_TRUE(IsValidDate(2000, 2, 29));
    EXPECT_FALSE(IsValidDate(2023, 2, 29));
    EXPECT_TRUE(IsValidDate(2024, 2, 29));

    // Valid years run from 1 to 9999. 65537 is rejected as well, although its low 16 bits would
    // give year 1.
    EXPECT_FALSE(IsValidDate(0, 1, 1));
    EXPECT_TRUE(IsValidDate(1, 1, 1));
    EXPECT_TRUE(IsValidDate(9999, 12, 31));
    EXPECT_FALSE(IsValidDate(10000, 1, 1));
    EXPECT_FALSE(IsValidDate(65537, 1, 1));
    EXPECT_FALSE(IsValidDate(2024, 0, 1));
    EXPECT_FALSE(IsValidDate(2024, 13, 1));
    EXPECT_FALSE(IsValidDate(2024, 4, 31));
    EXPECT_FALSE(IsValidDate(2024, 4, 0));
}

// The rule must hold far outside the valid range too. Year 0 and negative years use the same
// divisibility: -4 and -400 are leap, -1 and -100 are not. The int minimum is divisible by 4 but
// not by 100, so it is leap.
TEST(Calendar, TheLeapYearRuleAndMonthLengthsHoldForEveryYear)
{
    const struct {
        int year;
        bool leap;
    } years[] = {{1, false},
                 {4, true},
                 {100, false},
                 {400, true},
                 {1900, false},
                 {2000, true},
                 {9999, false},
                 {10000, true},
                 {10100, false},
                 {65536, true},
                 {0, true},
                 {-4, true},
                 {-1, false},
                 {-100, false},
                 {-400, true},
                 {2147483647, false},
                 {-2147483647 - 1, true}};
    for (const auto& c : years) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(IsLeapYear(c.year), c.leap);
        EXPECT_EQ(DaysInMonth(c.year, 2), c.leap ? 29 : 28);
        EXPECT_EQ(DaysInMonth(c.year, 1), 31);
        EXPECT_EQ(DaysInMonth(c.year, 4), 30);
        EXPECT_EQ(DaysInMonth(c.year, 12), 31);
        // A month outside 1..12 gives 0 days rather than an error, whatever the year.
        EXPECT_EQ(DaysInMonth(c.year, 0), 0);
        EXPECT_EQ(DaysInMonth(c.year, 13), 0);
    }
}

namespace {

struct TFullDateCase {
    int year, month, day;
    int fullDate;
    int monthDay;
    bool valid; // the parts read back as a calendar day
};

class FullDateEncoding : public ::testing::TestWithParam<TFullDateCase> { };

TEST_P(FullDateEncoding, ReadsBackItsPartsAndItsDay)
{
    const TFullDateCase c = GetParam();
    const int date = FullDate(c.year, c.month, c.day);
    EXPECT_EQ(date, c.fullDate);
    EXPECT_EQ(MonthDayOf(date), c.monthDay);
    // Splitting the packed value and packing it again must give the same number even after parts
    // have carried. For example, 2021-1-150 packs to 20210000 + 100 + 150 = 20210250, which reads
    // back as month 2, day 50.
    EXPECT_EQ(FullDate(YearOf(date), MonthOf(date), DayOf(date)), date);
    const QDate day = DateOfFullDate(date);
    // Only a real day converts to a valid QDate. For such days, the QDate overloads of FullDate
    // and MonthDay must agree with the integer forms.
    EXPECT_EQ(day.isValid(), c.valid);
    if (c.valid) {
        EXPECT_EQ(day, QDate(c.year, c.month, c.day));
        EXPECT_EQ(FullDate(day), date);
        EXPECT_EQ(MonthDay(day), c.monthDay);
    }
}

// The last case computes 2147483647 * 10000 in unsigned arithmetic, which wraps modulo 2^32. Its
// expected month-day is the wrapped int's remainder by 10000, which takes the sign of the wrapped
// value as C++ remainders do.
INSTANTIATE_TEST_SUITE_P(
    Cases, FullDateEncoding,
    ::testing::Values(
        TFullDateCase{1, 1, 1, 10101, 101, true}, TFullDateCase{2020, 2, 29, 20200229, 229, true},
        TFullDateCase{1999, 12, 31, 19991231, 1231, true}, TFullDateCase{9999, 12, 31, 99991231, 1231, true},
        TFullDateCase{2023, 2, 29, 20230229, 229, false}, TFullDateCase{0, 0, 0, 0, 0, false},
        // Parts out of range carry into their neighbours.
        TFullDateCase{2021, 1, 150, 20210250, 250, false}, TFullDateCase{10000, 1, 1, 100000101, 101, false},
        // Beyond 32 bits the arithmetic wraps instead of overflowing.
        TFullDateCase{2147483647, 0, 0, int(2147483647u * 10000u), int(2147483647u * 10000u) % 10000, false}));

} // namespace

// yyyy pads the year to four digits (5 becomes 0005), while yy keeps the last two. mm and dd pad
// to two digits; m and d do not. ddd/dddd and mmm/mmmm take the short and long names from the
// locale, and upper-case letters act as lower-case ones. Text inside double or single quotes is
// copied without its quotes.
TEST(DatePattern, DefaultPatternsAndFurtherTokens)
{
    const QLocale ja(QLocale::Japanese, QLocale::Japan);
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    struct {
        const char16_t* pattern;
        QDate date;
        QLocale locale;
        const char16_t* expected;
    } cases[] = {
        {u"yyyy-mm-dd", QDate(2020, 2, 29), ja, u"2020-02-29"},
        {u"yyyy-mm-dd", QDate(5, 3, 1), ja, u"0005-03-01"},
        {u"yyyy年m月d日(ddd)", QDate(2024, 4, 6), ja, u"2024年4月6日(土)"},
        {u"yyyy年m月d日(ddd)", QDate(2024, 4, 7), ja, u"2024年4月7日(日)"},
        {u"ddd dddd", QDate(2024, 4, 6), en, u"Sat Saturday"},
        {u"mmm mmmm", QDate(2024, 4, 6), en, u"Apr April"},
        {u"yy/mm/dd", QDate(2024, 4, 6), ja, u"24/04/06"},
        {u"YYYY-MM-DD", QDate(2024, 4, 6), ja, u"2024-04-06"},
        {u"\"day\" d 'of' m", QDate(2024, 4, 6), en, u"day 6 of 4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDatePattern(QString::fromUtf16(c.pattern), c.date, c.locale), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.pattern).toStdString();
    }
    // An empty pattern falls back to the locale's short date format.
    EXPECT_EQ(FormatDatePattern(QString(), QDate(2024, 4, 6), ja),
              ja.toString(QDate(2024, 4, 6), QLocale::ShortFormat));
}
