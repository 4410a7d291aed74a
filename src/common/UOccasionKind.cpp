#include "common/UOccasionKind.h"

namespace {

struct TNamedYear {
    int Years;
    const char16_t* Name;
};

// 長寿祝い by the age turned (満年齢). The ages from 60 to 100 are the ones named in most
// Japanese almanacs and greeting-card guides; 茶寿 (108), 皇寿 (111) and 大還暦 (120) are the
// rarer names that the fuller lists of those guides go on with. Guides that count 数え年
// name the same words a year earlier; this list counts the completed years, as the
// birthday text does.
constexpr TNamedYear LongevityNames[] = {
    {60, u"還暦"}, {70, u"古希"},  {77, u"喜寿"},  {80, u"傘寿"},  {88, u"米寿"},    {90, u"卒寿"},
    {99, u"白寿"}, {100, u"百寿"}, {108, u"茶寿"}, {111, u"皇寿"}, {120, u"大還暦"},
};

// 結婚記念日 names by the years married: the names the Japanese jewellery and greeting
// trade uses for the five-year steps, with 紙婚式 for the first year. Lists differ in the
// years between these (and a few name 錫婚式 or 水晶婚式 differently); only the common
// steps are named.
constexpr TNamedYear WeddingNames[] = {
    {1, u"紙婚式"},  {5, u"木婚式"},          {10, u"錫婚式"},           {15, u"水晶婚式"},   {20, u"磁器婚式"},
    {25, u"銀婚式"}, {30, u"真珠婚式"},       {35, u"珊瑚婚式"},         {40, u"ルビー婚式"}, {45, u"サファイア婚式"},
    {50, u"金婚式"}, {55, u"エメラルド婚式"}, {60, u"ダイヤモンド婚式"},
};

// 年忌法要 by the years since the death. N回忌 falls N−1 years after it, since the day of
// death counts as the first 回忌; 一周忌, one year after, is the exception to that naming.
// These are the observances most temples of the main schools hold; a few also keep
// 二十五回忌 or 百回忌, which are left out.
constexpr TNamedYear MemorialNames[] = {
    {1, u"一周忌"},      {2, u"三回忌"},      {6, u"七回忌"},      {12, u"十三回忌"},   {16, u"十七回忌"},
    {22, u"二十三回忌"}, {26, u"二十七回忌"}, {32, u"三十三回忌"}, {36, u"三十七回忌"}, {49, u"五十回忌"},
};

template <std::size_t N> const char16_t* NameOf(const TNamedYear (&names)[N], int years)
{
    for (const TNamedYear& named : names)
        if (named.Years == years) return named.Name;
    return nullptr;
}

QString WithName(const QString& text, const char16_t* name)
{
    return name ? text + QLatin1Char(' ') + QString::fromUtf16(name) : text;
}

} // namespace

QString OccasionKindName(TOccasionKind kind)
{
    switch (kind) {
    case TOccasionKind::Birthday: return QStringLiteral("誕生日");
    case TOccasionKind::Anniversary: return QStringLiteral("記念日");
    case TOccasionKind::Wedding: return QStringLiteral("結婚記念日");
    case TOccasionKind::Memorial: return QStringLiteral("命日");
    case TOccasionKind::Other: break;
    }
    return QStringLiteral("その他");
}

QString OccasionKindKey(TOccasionKind kind)
{
    switch (kind) {
    case TOccasionKind::Birthday: return QStringLiteral("birthday");
    case TOccasionKind::Anniversary: return QStringLiteral("anniversary");
    case TOccasionKind::Wedding: return QStringLiteral("wedding");
    case TOccasionKind::Memorial: return QStringLiteral("memorial");
    case TOccasionKind::Other: break;
    }
    return QStringLiteral("other");
}

TOccasionKind OccasionKindOfKey(const QString& key)
{
    for (const TOccasionKind kind : OccasionKindsInOrder)
        if (kind != TOccasionKind::Other && OccasionKindKey(kind) == key) return kind;
    return TOccasionKind::Other;
}

QString OccasionText(TOccasionKind kind, int years)
{
    if (kind == TOccasionKind::Birthday && years == 0) return QStringLiteral("生まれた日");
    if (years < 1) return {};
    switch (kind) {
    case TOccasionKind::Birthday: return WithName(QStringLiteral("満%1歳").arg(years), NameOf(LongevityNames, years));
    case TOccasionKind::Anniversary: return QStringLiteral("%1周年").arg(years);
    case TOccasionKind::Wedding: return WithName(QStringLiteral("%1周年").arg(years), NameOf(WeddingNames, years));
    case TOccasionKind::Memorial:
        if (const char16_t* name = NameOf(MemorialNames, years)) return QString::fromUtf16(name);
        break;
    case TOccasionKind::Other: break;
    }
    return QStringLiteral("%1年").arg(years);
}

QString OccasionOn(TOccasionKind kind, int recordedYear, const QDate& day)
{
    return day.isValid() ? OccasionText(kind, day.year() - recordedYear) : QString();
}

QString OneOffDayText(const QDate& recorded, const QDate& day)
{
    if (!recorded.isValid() || !day.isValid()) return {};
    const qint64 days = recorded.daysTo(day);
    for (const TOneOffDay& oneOff : MemorialOneOffDays)
        if (oneOff.DaysAfter == days) return QString::fromUtf16(oneOff.Name);
    return {};
}
