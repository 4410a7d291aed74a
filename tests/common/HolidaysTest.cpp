#include "common/UHolidays.h"

#include <QFile>
#include <QMap>
#include <QStringList>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

// The Cabinet Office's list of holidays (see data/README.md): day -> name.
QMap<QDate, QString> PublishedHolidays()
{
    QFile file(QStringLiteral(MARLUNE_HOLIDAY_LIST));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    in.readLine(); // 国民の祝日・休日月日,国民の祝日・休日名称
    QMap<QDate, QString> days;
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().trimmed().split(u',');
        if (fields.size() != 2) continue;
        days.insert(QDate::fromString(fields[0], QStringLiteral("yyyy/M/d")), fields[1]);
    }
    return days;
}

// Where the list writes a day's kind rather than what the day was, the program names
// the day; 2019-10-14 was still 体育の日 by law (the new name held from 2020).
const QMap<QDate, QString> NamedOtherwise = {
    {QDate(1959, 4, 10), QStringLiteral("皇太子明仁親王の結婚の儀")}, // 結婚の儀
    {QDate(1989, 2, 24), QStringLiteral("昭和天皇の大喪の礼")},       // 大喪の礼
    {QDate(1993, 6, 9), QStringLiteral("皇太子徳仁親王の結婚の儀")},  // 結婚の儀
    {QDate(2019, 5, 1), QStringLiteral("天皇の即位の日")},            // 休日（祝日扱い）
    {QDate(2019, 10, 14), QStringLiteral("体育の日")},                // 体育の日（スポーツの日）
    {QDate(2019, 10, 22), QStringLiteral("即位礼正殿の儀")},          // 休日（祝日扱い）
};

} // namespace

TEST(Holidays, EveryDayAgreesWithTheCabinetOfficeList)
{
    const QMap<QDate, QString> published = PublishedHolidays();
    ASSERT_GT(published.size(), 1000) << "the list of holidays could not be read";
    const QDate first(published.firstKey().year(), 1, 1);
    const QDate last(published.lastKey().year(), 12, 31);
    ASSERT_EQ(first, QDate(1955, 1, 1));

    int mismatches = 0;
    for (QDate day = first; day <= last && mismatches < 20; day = day.addDays(1)) {
        const QString expected = NamedOtherwise.value(day, published.value(day));
        const QString computed = HolidayName(day);
        if (computed != expected) {
            ++mismatches;
            ADD_FAILURE() << day.toString(Qt::ISODate).toStdString() << ": computed \"" << computed.toStdString()
                          << "\", listed \"" << expected.toStdString() << '"';
        }
        // Every announced equinox lies within the formulas' years: none is a prediction.
        EXPECT_FALSE(HolidayOf(day).Predicted) << day.toString(Qt::ISODate).toStdString();
    }
}

TEST(Holidays, TheYearsBeforeTheListFollowTheActFromItsStart)
{
    const struct {
        QDate day;
        const char16_t* name;
    } cases[] = {
        {QDate(1948, 1, 1), u""}, // before the act
        {QDate(1948, 4, 29), u""},
        {QDate(1948, 5, 5), u""},
        {QDate(1948, 7, 20), u""},
        {QDate(1948, 9, 23), u"秋分の日"},
        {QDate(1948, 11, 3), u"文化の日"},
        {QDate(1948, 11, 23), u"勤労感謝の日"},
        {QDate(1949, 1, 1), u"元日"},
        {QDate(1949, 1, 15), u"成人の日"},
        {QDate(1949, 3, 21), u"春分の日"},
        {QDate(1949, 4, 29), u"天皇誕生日"},
        {QDate(1951, 9, 24), u"秋分の日"},
        {QDate(1951, 9, 23), u""},
        // Before 1973-04-12 a holiday on a Sunday stays there.
        {QDate(1950, 1, 15), u"成人の日"},
        {QDate(1950, 1, 16), u""},
        {QDate(1954, 5, 3), u"憲法記念日"},
        {QDate(1954, 5, 4), u""}, // between two holidays, long before 1985
        {QDate(1947, 11, 3), u""},
        {QDate(), u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(HolidayName(c.day), QString::fromUtf16(c.name));
    }
}

TEST(Holidays, EquinoxFormulasAtTheEdgesOfTheirYears)
{
    const struct {
        int year;
        int vernal;
        int autumnal;
    } cases[] = {
        {1900, 21, 23}, {1951, 21, 24}, {1979, 21, 24},                 // 1900-1979 form
        {1980, 20, 23}, {2099, 20, 23},                                 // 1980-2099 form
        {2100, 20, 23}, {2101, 21, 23}, {2103, 21, 24}, {2150, 21, 23}, // 2100-2150 form
        {2200, 21, 23}, {9999, 19, 21},                                 // after 2150, Gregorian leap days
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(VernalEquinoxDay(c.year), c.vernal);
        EXPECT_EQ(AutumnalEquinoxDay(c.year), c.autumnal);
    }
    // The equinoxes stay where the seasons put them for every year the calendar shows.
    for (int year = 1900; year <= 9999; ++year) {
        ASSERT_GE(VernalEquinoxDay(year), 17) << year;
        ASSERT_LE(VernalEquinoxDay(year), 22) << year;
        ASSERT_GE(AutumnalEquinoxDay(year), 20) << year;
        ASSERT_LE(AutumnalEquinoxDay(year), 24) << year;
    }
}

TEST(Holidays, FutureYearsFollowTheRulesInForce)
{
    const struct {
        QDate day;
        const char16_t* name;
        bool predicted;
    } cases[] = {
        // A holiday on a Sunday moves past the holidays after it.
        {QDate(2037, 5, 3), u"憲法記念日", false},
        {QDate(2037, 5, 6), u"休日", false},
        // 国民の休日 between 敬老の日 and 秋分の日.
        {QDate(2032, 9, 20), u"敬老の日", false},
        {QDate(2032, 9, 21), u"休日", false},
        {QDate(2032, 9, 22), u"秋分の日", false},
        {QDate(2150, 3, 21), u"春分の日", false},
        // After 2150 the equinoxes, and the days that rest on them, are predictions.
        {QDate(2151, 3, 21), u"春分の日", true},
        {QDate(2151, 3, 22), u"休日", true}, // 春分の日 on a Sunday
        {QDate(2151, 5, 3), u"憲法記念日", false},
        {QDate(9999, 1, 1), u"元日", false},
        {QDate(9999, 1, 11), u"成人の日", false},
        {QDate(9999, 3, 19), u"春分の日", true},
        {QDate(9999, 12, 31), u"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        const THoliday holiday = HolidayOf(c.day);
        EXPECT_EQ(holiday.Name, QString::fromUtf16(c.name));
        EXPECT_EQ(holiday.Predicted, c.predicted);
    }

    // A 休日 that exists only because of a computed equinox is a prediction too.
    int predictedRests = 0;
    for (int year = 2151; year <= 2300; ++year) {
        for (QDate day(year, 9, 1); day.month() == 9; day = day.addDays(1)) {
            const THoliday holiday = HolidayOf(day);
            if (holiday.Name == QStringLiteral("休日") && holiday.Predicted) ++predictedRests;
        }
    }
    EXPECT_GT(predictedRests, 0);
}

TEST(Holidays, TheToolTipSaysWhenADayIsPredicted)
{
    EXPECT_EQ(HolidayToolTip(QDate(2025, 3, 20)), QStringLiteral("春分の日"));
    EXPECT_EQ(HolidayToolTip(QDate(2025, 3, 21)), QString());
    const QString predicted = HolidayToolTip(QDate(2151, 3, 21));
    EXPECT_TRUE(predicted.startsWith(QStringLiteral("春分の日\n"))) << predicted.toStdString();
    EXPECT_TRUE(predicted.contains(QStringLiteral("予測"))) << predicted.toStdString();
}

TEST(Holidays, EveryYearHasItsHolidaysInOrderOfTheAct)
{
    // Every year from 2022 on holds the sixteen national holidays, each once; when two
    // fall on one day, the day carries both names.
    for (int year = 2022; year <= 9999; year += 7) {
        int holidays = 0;
        for (QDate day(year, 1, 1); day.year() == year; day = day.addDays(1)) {
            const QString name = HolidayName(day);
            if (!name.isEmpty() && name != QStringLiteral("休日")) holidays += int(name.count(u'・')) + 1;
        }
        ASSERT_EQ(holidays, 16) << year;
    }
    EXPECT_EQ(HolidayName(QDate(4493, 9, 21)), QStringLiteral("敬老の日・秋分の日"));
}
