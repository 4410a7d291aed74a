#pragma once
// What a recurring day is for an event of each kind: the age a birthday turns, the
// anniversary's year and the wedding's name, the memorial's 年忌, and the two one-off
// days after a death (四十九日, 百か日).
#include <QDate>
#include <QString>

#include <array>
#include <cstdint>

// The kind of an event. An event stored without a kind is Other.
enum class TOccasionKind : std::uint8_t {
    Other,
    Birthday,
    Anniversary,
    Wedding,
    Memorial,
};

// The kinds in the order the editor and the search offer them: the named ones first,
// その他 last.
inline constexpr std::array<TOccasionKind, 5> OccasionKindsInOrder = {
    TOccasionKind::Birthday, TOccasionKind::Anniversary, TOccasionKind::Wedding, TOccasionKind::Memorial,
    TOccasionKind::Other};

// The kind's name for the user: その他, 誕生日, 記念日, 結婚記念日, 命日.
QString OccasionKindName(TOccasionKind kind);
// The kind's key, as stored and as marlune-upcoming writes it: other, birthday,
// anniversary, wedding, memorial. Other is never stored: an event without a kind row is Other.
QString OccasionKindKey(TOccasionKind kind);
// The kind of a stored key. A key this version does not know (written by a later version
// or another tool) reads as Other; the row keeps it until the user picks another kind.
TOccasionKind OccasionKindOfKey(const QString& key);

// What the day of an event of that kind says, years whole years after the recorded year
// (the listed day's year minus the recorded year): "満N歳 還暦", "25周年 銀婚式", "三回忌",
// "N年"; empty below one year, except a birthday's "生まれた日" in the recorded year.
QString OccasionText(TOccasionKind kind, int years);
// The same for the day an event recorded on recordedYear is listed on: the years are
// counted from the listed day's year, also when a 29 February event is listed on
// 28 February or 1 March.
QString OccasionOn(TOccasionKind kind, int recordedYear, const QDate& day);

// A one-off day after a death: the days after the recorded date and its name.
struct TOneOffDay {
    int DaysAfter;
    const char16_t* Name;
};
// 四十九日 is the 49th day counting the day of death as the first, so 48 days later;
// 百か日 the 100th, 99 days later.
inline constexpr std::array<TOneOffDay, 2> MemorialOneOffDays = {{{48, u"四十九日"}, {99, u"百か日"}}};
inline constexpr int FirstOneOffDaysAfter = 48;
inline constexpr int LastOneOffDaysAfter = 99;

// The name of the one-off day that day is for a memorial recorded on recorded; empty when
// day is none of them.
QString OneOffDayText(const QDate& recorded, const QDate& day);
