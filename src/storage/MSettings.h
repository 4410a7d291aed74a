#pragma once
// The user's settings in the key/value table settings. Nothing is cached: every
// read asks the table, every write first reads and stores only a changed value.
#include "storage/MDataBaseCommon.h"
#include "storage/UTypes.h"

#include <QString>
#include <QTime>
#include <cstdint>

// The measurements of the upcoming-events window: its size and the widths of its six columns.
enum class TUpcomingMeasure : std::uint8_t {
    FormWidth,
    FormHeight,
    DayWidth,
    UntilWidth,
    YearsWidth,
    RecordedWidth,
    CategoryWidth,
    TitleWidth,
};

class TSettings : public TDataBaseCommon {
public:
    TSettings() = delete; // class-level operations only

    // The stored value, or Default when the key has no row.
    static QString ReadSetting(const QString& key, const QString& defaultValue);
    // Stores Value unless exactly that text is stored already.
    static void WriteSetting(const QString& key, const QString& value);

    static int GetContentHeight();
    static int GetEventCategoryWidth();
    static int GetEventDateWidth();
    static int GetEventTitleWidth();
    static int GetFormMainHeight();
    static int GetFormMainWidth();
    static QString GetEventDateFormat();
    static QString GetTargetDateFormat();
    static TSortOrder GetEventSortOrder();

    static void SetContentHeight(int value);
    static void SetEventCategoryWidth(int value);
    static void SetEventDateWidth(int value);
    static void SetEventTitleWidth(int value);
    static void SetFormMainHeight(int value);
    static void SetFormMainWidth(int value);
    static void SetEventSortOrder(TSortOrder value);
    static void SetApplicationVersion(const QString& value);

    // Dates in era years (和暦): the key JapaneseEraDates holds "1" while the user has
    // them on and has no row while they are off, so that a user who never turns them on
    // keeps the table as it was.
    static bool GetJapaneseEraDates();
    static void SetJapaneseEraDates(bool on);
    // The patterns the windows show dates with: the stored ones, or while era dates are
    // on the era patterns (gge年m月d日(ddd) for the date label and the days, gge年m月d日
    // for the date columns).
    static QString ShownEventDateFormat();
    static QString ShownTargetDateFormat();
    // The width of the day list's column 節目. Stored only when it differs from the stored
    // one or, with no row, from its default, so that only a drag of the column adds the key.
    static int GetEventOccasionWidth();
    static void SetEventOccasionWidth(int value);

    // The upcoming-events window's measurements, each under a key of its own. A value is
    // stored only when it differs from the stored one or, with no row, from its default: a
    // user who never changes the window keeps the table as it was.
    static int GetUpcomingMeasure(TUpcomingMeasure measure);
    // The time of day of the daily reminders ("NotifyTime", "HH:mm"; 9:00 when unset or
    // unreadable). Written only when the user chooses a time.
    static QTime GetNotifyTime();
    static void SetNotifyTime(const QTime& value);
    static void SetUpcomingMeasure(TUpcomingMeasure measure, int value);
};
