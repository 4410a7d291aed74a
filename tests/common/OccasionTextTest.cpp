// The texts beside a listed day: days from the list's first day to it and whole years since the recorded year.
#include "common/UOccasionText.h"

#include <gtest/gtest.h>

TEST(OccasionText, DaysUntilCountsFromTheFirstListedDayAndNamesItTodayOnlyWhenItIsToday)
{
    const struct {
        qint64 days;
        const char16_t* fromToday;
        const char16_t* fromOtherDay;
    } cases[] = {{0, u"今日", u"当日"},
                 {1, u"明日", u"翌日"},
                 {2, u"2日後", u"2日後"},
                 {365, u"365日後", u"365日後"},
                 {-1, u"1日前", u"1日前"},
                 {-30, u"30日前", u"30日前"},
                 {3652058, u"3652058日後", u"3652058日後"}};
    for (const auto& c : cases) {
        EXPECT_EQ(DaysUntilText(c.days, true), QString::fromUtf16(c.fromToday)) << c.days;
        EXPECT_EQ(DaysUntilText(c.days, false), QString::fromUtf16(c.fromOtherDay)) << c.days;
    }
}

TEST(OccasionText, DaysUntilOfADayIsCountedFromTheListsFirstDayNotFromToday)
{
    const QDate today(2027, 2, 27);
    const struct {
        QDate first;
        QDate day;
        const char16_t* text;
    } cases[] = {
        {today, QDate(2027, 2, 27), u"今日"},
        {today, QDate(2027, 2, 28), u"明日"},
        {today, QDate(2027, 3, 1), u"2日後"},
        // A list of a past day: its days are not "N日前" from today.
        {QDate(2025, 5, 15), QDate(2025, 5, 15), u"当日"},
        {QDate(2025, 5, 15), QDate(2025, 5, 16), u"翌日"},
        {QDate(2025, 5, 15), QDate(2025, 5, 20), u"5日後"},
        // A list of a later day: its first day is not "77日後".
        {QDate(2027, 5, 15), QDate(2027, 5, 15), u"当日"},
        {QDate(2027, 5, 15), QDate(2027, 5, 16), u"翌日"},
        // Across the new year.
        {QDate(2026, 12, 31), QDate(2027, 1, 1), u"翌日"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DaysUntilText(c.first, c.day, today), QString::fromUtf16(c.text))
            << c.first.toString(Qt::ISODate).toStdString() << " " << c.day.toString(Qt::ISODate).toStdString();
    }
}

TEST(OccasionText, YearsSinceIsEmptyBelowOneWholeYear)
{
    const struct {
        int years;
        const char16_t* text;
    } cases[] = {{1, u"1年"}, {25, u"25年"}, {9998, u"9998年"}, {0, u""}, {-1, u""}, {-5, u""}};
    for (const auto& c : cases) EXPECT_EQ(YearsSinceText(c.years), QString::fromUtf16(c.text)) << c.years;
}
