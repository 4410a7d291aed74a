// The two date encodings of an event and the 29 February rule's conversion.
#include "common/UCalendar.h"
#include "common/UWholeNumber.h"
#include "storage/MEvent.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::StrEq;
using ::testing::ThrowsMessage;

// SetYmd stores the full date as year * 10000 + month * 100 + day and the month-day as month * 100
// + day. The readers split that integer back by its digits, not by the calendar: 2021-01-150 gives
// 20210000 + 100 + 150 = 20210250, so Month reads 2 and Day reads 50.
TEST(EventDate, SetYmdEncodesTheFullDateAndTheMonthDay)
{
    struct {
        int year, month, day;
        int date, dateInd, readYear, readMonth, readDay;
    } cases[] = {
        {2020, 2, 29, 20200229, 229, 2020, 2, 29},
        {1999, 12, 31, 19991231, 1231, 1999, 12, 31},
        {2000, 1, 1, 20000101, 101, 2000, 1, 1},
        {1, 1, 1, 10101, 101, 1, 1, 1},
        {9999, 12, 31, 99991231, 1231, 9999, 12, 31},
        // Out-of-range parts are not refused: they carry into the next part.
        {2021, 1, 150, 20210250, 250, 2021, 2, 50},
        {2021, 13, 1, 20211301, 1301, 2021, 13, 1},
    };
    for (const auto& c : cases) {
        // The expected full date labels a failure, because every row runs inside this one test.
        SCOPED_TRACE(c.date);
        TEvent event;
        event.SetYmd(c.year, c.month, c.day);
        EXPECT_EQ(event.Date(), c.date);
        EXPECT_EQ(event.DateInd(), c.dateInd);
        EXPECT_EQ(event.Year(), c.readYear);
        EXPECT_EQ(event.Month(), c.readMonth);
        EXPECT_EQ(event.Day(), c.readDay);
    }
}

TEST(EventDate, SettingTheFullDateSetsTheMonthDayToo)
{
    TEvent event;
    EXPECT_EQ(event.Date(), 0);
    EXPECT_EQ(event.DateInd(), 0);
    EXPECT_EQ(event.Year(), 0);
    EXPECT_EQ(event.Month(), 0);
    EXPECT_EQ(event.Day(), 0);

    // SetDate fills the month-day from the last four digits: 20300714 % 10000 = 714.
    event.SetDate(20300714);
    EXPECT_EQ(event.DateInd(), 714);
    event.SetDate(20240229);
    EXPECT_EQ(event.DateInd(), 229);
    // The remainder truncates toward zero, as the stored integers are read.
    event.SetDate(-20200101);
    EXPECT_EQ(event.DateInd(), -101);
    // The year keeps the sign as well: -20200101 / 10000 is -2020.
    EXPECT_EQ(event.Year(), -2020);
}

// DateTime builds a QDate from the stored parts. It throws EConvertError with one fixed message
// whenever they name no calendar day.
TEST(EventDate, DateTimeIsTheRecordedDayOrFails)
{
    TEvent event;
    event.SetYmd(2020, 2, 29);
    EXPECT_EQ(event.DateTime(), QDate(2020, 2, 29));
    event.SetYmd(1, 1, 1);
    EXPECT_EQ(event.DateTime(), QDate(1, 1, 1));

    struct {
        int year, month, day;
    } noDates[] = {
        {2023, 2, 29}, {1900, 2, 29}, {0, 0, 0}, {2021, 1, 150}, {2021, 13, 1}, {2021, 4, 31}, {10000, 1, 1}, {0, 1, 1},
    };
    // The rows are 29 February in common years (including the century year 1900), zero parts, a
    // carried day, month 13, 31 April, and the years 10000 and 0.
    for (const auto& d : noDates) {
        SCOPED_TRACE(testing::Message() << d.year << "-" << d.month << "-" << d.day);
        event.SetYmd(d.year, d.month, d.day);
        // The lambda discards the QDate, because only the exception type and its exact message are
        // checked.
        EXPECT_THAT([&] { (void)event.DateTime(); },
                    ThrowsMessage<EConvertError>(StrEq("日付に変換できない値が渡されました")));
    }
    // A new event, whose date was never set, has no day either.
    EXPECT_THROW((void)TEvent().DateTime(), EConvertError);
}

TEST(EventDate, OnlyZeroOneAndTwoNameARuleOtherIntegersSkip)
{
    struct {
        int value;
        TNonLeapYearProc proc;
    } cases[] = {
        {0, TNonLeapYearProc::Skip},       {1, TNonLeapYearProc::Dispaly228}, {2, TNonLeapYearProc::Display301},
        {3, TNonLeapYearProc::Skip},       {-1, TNonLeapYearProc::Skip},      {100, TNonLeapYearProc::Skip},
        {256 + 1, TNonLeapYearProc::Skip},
    };
    // 257 has the same low byte as 1 and still maps to Skip, so the whole integer is compared.
    for (const auto& c : cases) EXPECT_EQ(TEvent::IntToNonLeapYearProc(c.value), c.proc) << c.value;
}

TEST(LeapDayRule, TheDayAnEventFallsOnAndTheLeapDayEventsADayAlsoHolds)
{
    using P = TNonLeapYearProc;
    struct {
        int year, dateInd;
        P proc;
        QDate falls;
    } falls[] = {
        {2024, 229, P::Skip, QDate(2024, 2, 29)},
        {2024, 229, P::Dispaly228, QDate(2024, 2, 29)},
        {2023, 229, P::Skip, QDate()},
        {2023, 229, P::Dispaly228, QDate(2023, 2, 28)},
        {2023, 229, P::Display301, QDate(2023, 3, 1)},
        {1900, 229, P::Display301, QDate(1900, 3, 1)},
        {2000, 229, P::Skip, QDate(2000, 2, 29)},
        {2023, 714, P::Display301, QDate(2023, 7, 14)},
        {2023, 228, P::Skip, QDate(2023, 2, 28)},
        {2023, 230, P::Dispaly228, QDate()},
        {2023, 1301, P::Skip, QDate()},
        {2023, 100, P::Skip, QDate()},
        {0, 101, P::Skip, QDate()},
        {10000, 101, P::Skip, QDate()},
    };
    for (const auto& c : falls) {
        SCOPED_TRACE(testing::Message() << c.year << " " << c.dateInd << " rule " << int(c.proc));
        // In a leap year, 29 February falls on itself under any rule. In 2023 it falls on 28
        // February or 1 March, or nowhere under Skip. 1900 counts as common and 2000 as leap. The
        // month-days 230, 1301 and 100, and the years 0 and 10000, give an invalid QDate.
        EXPECT_EQ(TLeapDayRule::FallingDay(c.year, c.dateInd, c.proc), c.falls);
    }

    struct {
        QDate day;
        std::optional<P> alsoHolds;
    } days[] = {
        {QDate(2023, 2, 28), P::Dispaly228}, {QDate(2023, 3, 1), P::Display301}, {QDate(1900, 3, 1), P::Display301},
        {QDate(2024, 2, 28), std::nullopt},  {QDate(2024, 3, 1), std::nullopt},  {QDate(2000, 3, 1), std::nullopt},
        {QDate(2024, 2, 29), std::nullopt},  {QDate(2023, 3, 2), std::nullopt},  {QDate(), std::nullopt},
    };
    for (const auto& c : days) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        // AlsoHolds gives the rule whose 29 February events also fall on this day. That is only
        // possible for 28 February or 1 March of a common year; every other day, and every day of
        // a leap year, gives nullopt.
        EXPECT_EQ(TLeapDayRule::AlsoHolds(c.day), c.alsoHolds);
        // Only valid days go to the month-day and leap-flag overload, which must agree with the
        // QDate form.
        if (c.day.isValid()) EXPECT_EQ(TLeapDayRule::AlsoHolds(MonthDay(c.day), IsLeapYear(c.day.year())), c.alsoHolds);
    }
}
