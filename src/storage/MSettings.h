#pragma once
// The user's settings in the key/value table settings. Nothing is cached: every
// read asks the table, every write first reads and stores only a changed value.
#include "storage/MDataBaseCommon.h"
#include "storage/UTypes.h"

#include <QString>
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

    // The width of the day list's column 節目. Stored only when it differs from the stored
    // one or, with no row, from its default, so that only a drag of the column adds the key.
    static int GetEventOccasionWidth();
    static void SetEventOccasionWidth(int value);

    // The upcoming-events window's measurements, each under a key of its own. A value is
    // stored only when it differs from the stored one or, with no row, from its default: a
    // user who never changes the window keeps the table as it was.
    static int GetUpcomingMeasure(TUpcomingMeasure measure);
    static void SetUpcomingMeasure(TUpcomingMeasure measure, int value);
};
