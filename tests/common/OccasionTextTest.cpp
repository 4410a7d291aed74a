// The texts beside a listed day: days until it and whole years since the recorded year.
#include "common/UOccasionText.h"

#include <gtest/gtest.h>

TEST(OccasionText, DaysUntilNamesTodayAndTomorrowAndCountsTheOthers)
{
    const struct {
        qint64 days;
        const char16_t* text;
    } cases[] = {{0, u"今日"},
                 {1, u"明日"},
                 {2, u"2日後"},
                 {365, u"365日後"},
                 {-1, u"1日前"},
                 {-30, u"30日前"},
                 {3652058, u"3652058日後"}};
    for (const auto& c : cases) EXPECT_EQ(DaysUntilText(c.days), QString::fromUtf16(c.text)) << c.days;
}

TEST(OccasionText, YearsSinceIsEmptyBelowOneWholeYear)
{
    const struct {
        int years;
        const char16_t* text;
    } cases[] = {{1, u"1年"}, {25, u"25年"}, {9998, u"9998年"}, {0, u""}, {-1, u""}, {-5, u""}};
    for (const auto& c : cases) EXPECT_EQ(YearsSinceText(c.years), QString::fromUtf16(c.text)) << c.years;
}
