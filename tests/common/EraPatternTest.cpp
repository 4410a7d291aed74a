/*
 * Checks the Japanese era tokens of FormatDatePattern: g gives the era, e gives the year within
 * it. A single g prints the era's initial letter; two or more print the full name. The first test
 * walks the first and last day of each era, and the second mixes era tokens with ordinary tokens
 * and quoting.
 */
#include "common/UDatePattern.h"

#include <gtest/gtest.h>

TEST(DatePattern, EraTokensAtTheFirstAndLastDayOfEachEra)
{
    const QLocale ja(QLocale::Japanese, QLocale::Japan);
    const struct {
        QDate date;
        // initials is the output of "gee": the era's initial letter followed by the era year
        // padded to two digits.
        const char16_t* expected; // by "gge年m月d日" and by "gee"
        const char16_t* initials;
    } cases[] = {
        // Dates before the Gregorian calendar came to Japan keep their Western year.
        {QDate(1, 1, 1), u"1年1月1日", u"01"},
        {QDate(5, 3, 1), u"5年3月1日", u"05"},
        {QDate(1868, 10, 23), u"1868年10月23日", u"1868"},
        {QDate(1872, 12, 31), u"1872年12月31日", u"1872"},
        {QDate(1873, 1, 1), u"明治6年1月1日", u"M06"},
        {QDate(1912, 7, 29), u"明治45年7月29日", u"M45"},
        {QDate(1912, 7, 30), u"大正元年7月30日", u"T01"},
        {QDate(1926, 12, 24), u"大正15年12月24日", u"T15"},
        {QDate(1926, 12, 25), u"昭和元年12月25日", u"S01"},
        {QDate(1927, 1, 1), u"昭和2年1月1日", u"S02"},
        {QDate(1989, 1, 7), u"昭和64年1月7日", u"S64"},
        {QDate(1989, 1, 8), u"平成元年1月8日", u"H01"},
        {QDate(2019, 4, 30), u"平成31年4月30日", u"H31"},
        {QDate(2019, 5, 1), u"令和元年5月1日", u"R01"},
        {QDate(2025, 3, 1), u"令和7年3月1日", u"R07"},
        {QDate(9999, 12, 31), u"令和7981年12月31日", u"R7981"},
    };
    // Dates before 1873 have no era, so gg prints nothing and e prints the Western year (ee pads 1
    // to "01"; 1868 stays "1868"). Era years have no upper cap: 9999 gives 7981 (9999 - 2019 + 1).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(FormatDatePattern(EraColumnPattern(), c.date, ja), QString::fromUtf16(c.expected));
        EXPECT_EQ(FormatDatePattern(QStringLiteral("gee"), c.date, ja), QString::fromUtf16(c.initials));
    }
}

TEST(DatePattern, EraTokensCombineWithTheOtherTokens)
{
    const QLocale ja(QLocale::Japanese, QLocale::Japan);
    const struct {
        const char16_t* pattern;
        QDate date;
        const char16_t* expected;
    } cases[] = {
        {u"gge年m月d日(ddd)", QDate(2025, 3, 1), u"令和7年3月1日(土)"},
        {u"gge年m月d日(ddd)", QDate(2019, 5, 1), u"令和元年5月1日(水)"},
        {u"yyyy年(gge年)", QDate(2019, 5, 1), u"2019年(令和元年)"},
        {u"gee.mm.dd", QDate(2019, 5, 1), u"R01.05.01"},
        {u"ge/m/d", QDate(1989, 1, 8), u"H1/1/8"},
        // 元 only where e is followed by 年; two digits stay digits.
        {u"gge 年", QDate(2019, 5, 1), u"令和1 年"},
        {u"ggee年", QDate(2019, 5, 1), u"令和01年"},
        {u"gge年度", QDate(1926, 12, 25), u"昭和元年度"},
        // Upper case and longer runs.
        {u"GGE年", QDate(2025, 3, 1), u"令和7年"},
        {u"gggeee", QDate(2025, 3, 1), u"令和07"},
        // Quoted letters stay text.
        {u"'gge' gge", QDate(2025, 3, 1), u"gge 令和7"},
        {u"\"era\" g", QDate(1950, 6, 1), u"era S"},
    };
    // 元 replaces the digit only for a single e followed directly by 年 in an era's first year. A
    // space before 年, or ee, keeps the digits, and three letters act like two.
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDatePattern(QString::fromUtf16(c.pattern), c.date, ja), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.pattern).toStdString();
    }
    // EraLabelPattern is fixed to this exact string, weekday included.
    EXPECT_EQ(EraLabelPattern(), QStringLiteral("gge年m月d日(ddd)"));
}
