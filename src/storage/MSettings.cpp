/*
 * Reads and writes the application's settings as text rows of the settings table, keyed by name,
 * with a default text returned for a key without a row. Integer settings go through ReadInteger
 * and WriteInteger, which convert the text both ways and fall back to the default when the stored
 * text is not a number. Writes go through WriteSetting, which skips the statement when the stored
 * text already equals the new one. A few setters also compare against the default, so a default
 * value adds no row. The upcoming-list measures share one getter and one setter through a map from
 * each measure to its key and default.
 */
#include "storage/MSettings.h"

#include "common/UDatePattern.h"
#include "common/UWholeNumber.h"
#include "storage/MDataBaseQuery.h"

namespace {

// Stored text that does not parse falls back to the default text: a stored "abc" under
// ContentHeight yields 64.
int ReadInteger(const QString& key, const QString& defaultText)
{
    if (const auto value = TryStrToInt(TSettings::ReadSetting(key, defaultText))) return *value;
    return StrToInt(defaultText);
}

void WriteInteger(const QString& key, int value) { TSettings::WriteSetting(key, QString::number(value)); }

struct TMeasureKey {
    const char* Key;
    const char* Default;
};

// The return after the switch only serves a value outside the listed cases, which then reads and
// writes the form width.
TMeasureKey KeyOf(TUpcomingMeasure measure)
{
    switch (measure) {
    case TUpcomingMeasure::FormWidth: return {"FormUpcomingWidth", "740"};
    case TUpcomingMeasure::FormHeight: return {"FormUpcomingHeight", "400"};
    case TUpcomingMeasure::DayWidth: return {"UpcomingDayWidth", "130"};
    case TUpcomingMeasure::UntilWidth: return {"UpcomingUntilWidth", "60"};
    case TUpcomingMeasure::YearsWidth: return {"UpcomingYearsWidth", "50"};
    case TUpcomingMeasure::RecordedWidth: return {"UpcomingRecordedWidth", "80"};
    case TUpcomingMeasure::CategoryWidth: return {"UpcomingCategoryWidth", "80"};
    case TUpcomingMeasure::TitleWidth: return {"UpcomingTitleWidth", "200"};
    }
    return {"FormUpcomingWidth", "740"};
}

} // namespace

// A stored empty text is returned as it is, not replaced by defaultValue; only a missing row gives
// the default.
QString TSettings::ReadSetting(const QString& key, const QString& defaultValue)
{
    auto q = query::New("SELECT value FROM settings WHERE key = :Key;");
    query::BindText(q, ":Key", key);
    if (q.executeStep()) return query::Text(q, q.getColumnIndex("value"));
    return defaultValue;
}

// Compared with an empty default, so an unchanged value costs no write and keeps its updated_at,
// and an empty text for a missing key adds no row.
void TSettings::WriteSetting(const QString& key, const QString& value)
{
    if (ReadSetting(key, QString()) == value) return;
    // An existing key keeps its row, and only value and updated_at change.
    auto q = query::New("INSERT INTO settings (key, value) values (:Key, :Value) ON CONFLICT(key) DO UPDATE SET "
                        "value = :Value, updated_at = CURRENT_TIMESTAMP");
    query::BindText(q, ":Value", value);
    query::BindText(q, ":Key", key);
    q.exec();
}

namespace {

const QString JapaneseEraDatesKey = QStringLiteral("JapaneseEraDates");

} // namespace

// True only for the exact text "1"; any other stored text, or no row, reads as off.
bool TSettings::GetJapaneseEraDates() { return ReadSetting(JapaneseEraDatesKey, QString()) == u'1'; }

void TSettings::SetJapaneseEraDates(bool on)
{
    if (on) {
        WriteSetting(JapaneseEraDatesKey, QStringLiteral("1"));
        return;
    }
    // Off deletes the row instead of storing a 0, so off and never set look the same.
    auto q = query::New("DELETE FROM settings WHERE key = :Key;");
    query::BindText(q, ":Key", JapaneseEraDatesKey);
    q.exec();
}

// With era dates on, the era patterns stand in for the stored formats, which stay stored for when
// the setting is turned off.
QString TSettings::ShownEventDateFormat() { return GetJapaneseEraDates() ? EraColumnPattern() : GetEventDateFormat(); }

QString TSettings::ShownTargetDateFormat() { return GetJapaneseEraDates() ? EraLabelPattern() : GetTargetDateFormat(); }

int TSettings::GetContentHeight() { return ReadInteger(QStringLiteral("ContentHeight"), QStringLiteral("64")); }
int TSettings::GetEventCategoryWidth()
{
    return ReadInteger(QStringLiteral("EventCategoryWidth"), QStringLiteral("80"));
}
int TSettings::GetEventDateWidth() { return ReadInteger(QStringLiteral("EventDateWidth"), QStringLiteral("80")); }
int TSettings::GetEventTitleWidth() { return ReadInteger(QStringLiteral("EventTitleWidth"), QStringLiteral("200")); }
int TSettings::GetFormMainHeight() { return ReadInteger(QStringLiteral("FormMainHeight"), QStringLiteral("480")); }
int TSettings::GetFormMainWidth() { return ReadInteger(QStringLiteral("FormMainWidth"), QStringLiteral("640")); }

QString TSettings::GetEventDateFormat()
{
    return ReadSetting(QStringLiteral("EventDateFormat"), QStringLiteral("yyyy-mm-dd"));
}

QString TSettings::GetTargetDateFormat()
{
    return ReadSetting(QStringLiteral("TargetDateFormat"), QStringLiteral("yyyy年m月d日(ddd)"));
}

TSortOrder TSettings::GetEventSortOrder()
{
    // Only a stored 1 gives descending; 0, any other number or text that is not a number gives
    // ascending.
    const auto value = TryStrToInt(ReadSetting(QStringLiteral("EventSortOrder"), QStringLiteral("0")));
    return value == 1 ? TSortOrder::Desc : TSortOrder::Asc;
}

void TSettings::SetContentHeight(int value) { WriteInteger(QStringLiteral("ContentHeight"), value); }
void TSettings::SetEventCategoryWidth(int value) { WriteInteger(QStringLiteral("EventCategoryWidth"), value); }
void TSettings::SetEventDateWidth(int value) { WriteInteger(QStringLiteral("EventDateWidth"), value); }
void TSettings::SetEventTitleWidth(int value) { WriteInteger(QStringLiteral("EventTitleWidth"), value); }
void TSettings::SetFormMainHeight(int value) { WriteInteger(QStringLiteral("FormMainHeight"), value); }
void TSettings::SetFormMainWidth(int value) { WriteInteger(QStringLiteral("FormMainWidth"), value); }

void TSettings::SetEventSortOrder(TSortOrder value)
{
    WriteInteger(QStringLiteral("EventSortOrder"), static_cast<int>(value));
}

void TSettings::SetApplicationVersion(const QString& value)
{
    WriteSetting(QStringLiteral("ApplicationVersion"), value);
}

int TSettings::GetEventOccasionWidth()
{
    return ReadInteger(QStringLiteral("EventOccasionWidth"), QStringLiteral("120"));
}

void TSettings::SetEventOccasionWidth(int value)
{
    const QString text = QString::number(value);
    // Compared against the stored text or the default of 120, so setting 120 when no row exists
    // adds none.
    if (ReadSetting(QStringLiteral("EventOccasionWidth"), QStringLiteral("120")) != text)
        WriteSetting(QStringLiteral("EventOccasionWidth"), text);
}

int TSettings::GetUpcomingMeasure(TUpcomingMeasure measure)
{
    const auto key = KeyOf(measure);
    return ReadInteger(QLatin1String(key.Key), QLatin1String(key.Default));
}

void TSettings::SetUpcomingMeasure(TUpcomingMeasure measure, int value)
{
    const auto key = KeyOf(measure);
    // Against the stored text or the default: no row is added for a default value.
    const QString text = QString::number(value);
    if (ReadSetting(QLatin1String(key.Key), QLatin1String(key.Default)) != text)
        WriteSetting(QLatin1String(key.Key), text);
}

QTime TSettings::GetNotifyTime()
{
    const QTime time =
        QTime::fromString(ReadSetting(QStringLiteral("NotifyTime"), QStringLiteral("09:00")), QStringLiteral("HH:mm"));
    // A stored text that is not a valid HH:mm time, such as 25:00, falls back to 9:00.
    return time.isValid() ? time : QTime(9, 0);
}

void TSettings::SetNotifyTime(const QTime& value)
{
    WriteSetting(QStringLiteral("NotifyTime"), value.toString(QStringLiteral("HH:mm")));
}
