// What a listed day says for each kind of event, and the one-off days after a death.
#include "common/UOccasionKind.h"

#include <gtest/gtest.h>

namespace {

// One expected text: OccasionText for this kind and count of whole years must return text.
struct TTextCase {
    TOccasionKind kind;
    int years;
    const char16_t* text;
};

// On a mismatch, the failure message names the kind by its key and gives the count, so the failing
// row can be found.
void ExpectTexts(std::initializer_list<TTextCase> cases)
{
    for (const auto& c : cases)
        EXPECT_EQ(OccasionText(c.kind, c.years), QString::fromUtf16(c.text))
            << OccasionKindKey(c.kind).toStdString() << " " << c.years;
}

} // namespace

// Other prints "N年" from one year on and nothing for 0 or a negative count.
TEST(OccasionKind, OtherCountsWholeYearsAndSaysNothingBeforeTheFirst)
{
    ExpectTexts({{TOccasionKind::Other, 1, u"1年"},
                 {TOccasionKind::Other, 60, u"60年"},
                 {TOccasionKind::Other, 0, u""},
                 {TOccasionKind::Other, -3, u""}});
}

// A count of 0 means the day of birth itself, and a negative count is empty. Every other age
// prints "満N歳" and adds a name only at the listed milestone ages. Neighbouring ages such as 61 and
// 121 get no name.
TEST(OccasionKind, BirthdayTellsTheAgeAndNamesTheLongevityYears)
{
    ExpectTexts({{TOccasionKind::Birthday, 0, u"生まれた日"},
                 {TOccasionKind::Birthday, -1, u""},
                 {TOccasionKind::Birthday, 1, u"満1歳"},
                 {TOccasionKind::Birthday, 59, u"満59歳"},
                 {TOccasionKind::Birthday, 60, u"満60歳 還暦"},
                 {TOccasionKind::Birthday, 61, u"満61歳"},
                 {TOccasionKind::Birthday, 70, u"満70歳 古希"},
                 {TOccasionKind::Birthday, 77, u"満77歳 喜寿"},
                 {TOccasionKind::Birthday, 80, u"満80歳 傘寿"},
                 {TOccasionKind::Birthday, 88, u"満88歳 米寿"},
                 {TOccasionKind::Birthday, 90, u"満90歳 卒寿"},
                 {TOccasionKind::Birthday, 99, u"満99歳 白寿"},
                 {TOccasionKind::Birthday, 100, u"満100歳 百寿"},
                 {TOccasionKind::Birthday, 108, u"満108歳 茶寿"},
                 {TOccasionKind::Birthday, 111, u"満111歳 皇寿"},
                 {TOccasionKind::Birthday, 120, u"満120歳 大還暦"},
                 {TOccasionKind::Birthday, 121, u"満121歳"}});
}

// Anniversary counts like Other but with 周年, and never adds a name.
TEST(OccasionKind, AnniversaryCountsYearsWithoutNames)
{
    ExpectTexts({{TOccasionKind::Anniversary, 0, u""},
                 {TOccasionKind::Anniversary, 1, u"1周年"},
                 {TOccasionKind::Anniversary, 25, u"25周年"},
                 {TOccasionKind::Anniversary, 60, u"60周年"}});
}

// Wedding adds a name only at the listed years; years such as 2 and 65 print the count alone.
TEST(OccasionKind, WeddingNamesItsYears)
{
    ExpectTexts({{TOccasionKind::Wedding, 0, u""},
                 {TOccasionKind::Wedding, 1, u"1周年 紙婚式"},
                 {TOccasionKind::Wedding, 2, u"2周年"},
                 {TOccasionKind::Wedding, 5, u"5周年 木婚式"},
                 {TOccasionKind::Wedding, 10, u"10周年 錫婚式"},
                 {TOccasionKind::Wedding, 15, u"15周年 水晶婚式"},
                 {TOccasionKind::Wedding, 20, u"20周年 磁器婚式"},
                 {TOccasionKind::Wedding, 25, u"25周年 銀婚式"},
                 {TOccasionKind::Wedding, 30, u"30周年 真珠婚式"},
                 {TOccasionKind::Wedding, 35, u"35周年 珊瑚婚式"},
                 {TOccasionKind::Wedding, 40, u"40周年 ルビー婚式"},
                 {TOccasionKind::Wedding, 45, u"45周年 サファイア婚式"},
                 {TOccasionKind::Wedding, 50, u"50周年 金婚式"},
                 {TOccasionKind::Wedding, 55, u"55周年 エメラルド婚式"},
                 {TOccasionKind::Wedding, 60, u"60周年 ダイヤモンド婚式"},
                 {TOccasionKind::Wedding, 65, u"65周年"}});
}

// Year 1 is 一周忌. A named year n of 2 or more is written as the (n + 1)th observance in kanji: 2
// gives 三回忌, 12 gives 十三回忌 and 49 gives 五十回忌. Years without a name, such as 3, 7 and 50, fall back
// to "N年".
TEST(OccasionKind, MemorialNamesItsNenkiAndCountsYearsBetween)
{
    ExpectTexts({{TOccasionKind::Memorial, 0, u""},
                 {TOccasionKind::Memorial, 1, u"一周忌"},
                 {TOccasionKind::Memorial, 2, u"三回忌"},
                 {TOccasionKind::Memorial, 3, u"3年"},
                 {TOccasionKind::Memorial, 6, u"七回忌"},
                 {TOccasionKind::Memorial, 7, u"7年"},
                 {TOccasionKind::Memorial, 12, u"十三回忌"},
                 {TOccasionKind::Memorial, 16, u"十七回忌"},
                 {TOccasionKind::Memorial, 22, u"二十三回忌"},
                 {TOccasionKind::Memorial, 26, u"二十七回忌"},
                 {TOccasionKind::Memorial, 32, u"三十三回忌"},
                 {TOccasionKind::Memorial, 36, u"三十七回忌"},
                 {TOccasionKind::Memorial, 49, u"五十回忌"},
                 {TOccasionKind::Memorial, 50, u"50年"}});
}

// The count is the listed day's year minus the recorded year; month and day do not enter it. A
// 2020 birthday listed on 2021-02-28 is already 1, and a 2023 memorial listed on 2024-03-01 gives
// 1 (一周忌). A negative count or an invalid day gives an empty text.
TEST(OccasionKind, YearsAreCountedFromTheListedDaysYear)
{
    const struct {
        TOccasionKind kind;
        int recordedYear;
        // The day the text is asked for; the record itself supplies only its year.
        QDate day;
        const char16_t* text;
    } cases[] = {
        // The first year: the recorded day itself.
        {TOccasionKind::Birthday, 2024, QDate(2024, 2, 29), u"生まれた日"},
        {TOccasionKind::Wedding, 2024, QDate(2024, 6, 1), u""},
        // A 29 February birthday listed on 28 February or 1 March of a common year turns a
        // year older there, as on its own day in a leap year.
        {TOccasionKind::Birthday, 2020, QDate(2021, 2, 28), u"満1歳"},
        {TOccasionKind::Birthday, 2020, QDate(2023, 3, 1), u"満3歳"},
        {TOccasionKind::Birthday, 2020, QDate(2024, 2, 29), u"満4歳"},
        {TOccasionKind::Birthday, 1964, QDate(2024, 2, 29), u"満60歳 還暦"},
        {TOccasionKind::Birthday, 1964, QDate(2025, 3, 1), u"満61歳"},
        // 28 February of a common year and 1 March of a leap year.
        {TOccasionKind::Memorial, 2023, QDate(2024, 3, 1), u"一周忌"},
        {TOccasionKind::Memorial, 2023, QDate(2025, 2, 28), u"三回忌"},
        {TOccasionKind::Wedding, 1999, QDate(2024, 12, 31), u"25周年 銀婚式"},
        // A listed day before the recorded year says nothing.
        {TOccasionKind::Anniversary, 2030, QDate(2024, 1, 1), u""},
        {TOccasionKind::Birthday, 2030, QDate(2024, 1, 1), u""},
        {TOccasionKind::Other, 2020, QDate(), u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OccasionOn(c.kind, c.recordedYear, c.day), QString::fromUtf16(c.text))
            << c.recordedYear << " " << c.day.toString(Qt::ISODate).toStdString();
}

// 四十九日 is the 49th day when the day of death counts as day 1, so it falls 48 days later. 百か日 is
// the 100th day, 99 days later. From 2025-01-01 these are 2025-02-18 and 2025-04-10. The day
// itself and the days either side give nothing.
TEST(OccasionKind, OneOffDaysCountTheDayOfDeathAsTheFirst)
{
    const struct {
        QDate recorded;
        QDate day;
        const char16_t* text;
    } cases[] = {
        {QDate(2025, 1, 1), QDate(2025, 2, 18), u"四十九日"},
        {QDate(2025, 1, 1), QDate(2025, 4, 10), u"百か日"},
        {QDate(2025, 1, 1), QDate(2025, 2, 19), u""},
        {QDate(2025, 1, 1), QDate(2025, 2, 17), u""},
        {QDate(2025, 1, 1), QDate(2025, 1, 1), u""},
        // Across the year end.
        {QDate(2026, 11, 20), QDate(2027, 1, 7), u"四十九日"},
        {QDate(2026, 11, 20), QDate(2027, 2, 27), u"百か日"},
        {QDate(2026, 12, 31), QDate(2027, 2, 17), u"四十九日"},
        // Only in the year they fall: the same month-day a year later is nothing.
        {QDate(2026, 11, 20), QDate(2028, 1, 7), u""},
        // Over 29 February of a leap year, and over a common year's February.
        {QDate(2024, 1, 15), QDate(2024, 3, 3), u"四十九日"},
        {QDate(2023, 1, 15), QDate(2023, 3, 4), u"四十九日"},
        {QDate(2023, 12, 1), QDate(2024, 3, 9), u"百か日"},
        {QDate(), QDate(2024, 3, 9), u""},
    };
    // The offset is counted in days, so a leap day moves the result. From 2024-01-15 the 49th day
    // is 2024-03-03, across 29 February; from 2023-01-15 it is 2023-03-04. An invalid recorded day
    // gives nothing.
    for (const auto& c : cases)
        EXPECT_EQ(OneOffDayText(c.recorded, c.day), QString::fromUtf16(c.text))
            << c.recorded.toString(Qt::ISODate).toStdString() << " " << c.day.toString(Qt::ISODate).toStdString();
}

// Every kind in OccasionKindsInOrder must survive the trip to its key and back.
TEST(OccasionKind, KeysRoundTripAndUnknownKeysReadAsOther)
{
    for (const TOccasionKind kind : OccasionKindsInOrder) EXPECT_EQ(OccasionKindOfKey(OccasionKindKey(kind)), kind);
    const struct {
        const char* key;
        TOccasionKind kind;
    } cases[] = {{"birthday", TOccasionKind::Birthday},
                 {"memorial", TOccasionKind::Memorial},
                 {"graduation", TOccasionKind::Other},
                 {"Birthday", TOccasionKind::Other},
                 {"", TOccasionKind::Other},
                 {"other", TOccasionKind::Other}};
    // Keys match exactly, so a key in the wrong case, an empty key or an unknown word reads as
    // Other.
    for (const auto& c : cases) EXPECT_EQ(OccasionKindOfKey(QString::fromLatin1(c.key)), c.kind) << c.key;
}
