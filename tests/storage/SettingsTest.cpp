// The settings store: defaults, stored texts that do not read as their kind, and
// writes that happen only when the value changes.
#include "StorageCheck.h"
#include "storage/MSettings.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Writes a row through SQL, bypassing TSettings, so a test can plant texts the setters never
// produce; INSERT OR REPLACE overwrites a row whose key conflicts.
void Store(TTestDatabase& db, const QString& key, const QString& value)
{
    SQLite::Statement q(db.Connection().Database(), "INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?);");
    q.bind(1, key.toStdString());
    q.bind(2, value.toStdString());
    q.exec();
}

// Gives "created_at|updated_at" for the key. The key is pasted into the SQL text, so only plain
// keys from these tests may be passed.
QString Stamps(TTestDatabase& db, const char* key)
{
    return db.ScalarText(std::string("SELECT created_at || '|' || updated_at FROM settings WHERE key = '") + key +
                         "';");
}

// What a row shows right after SetOldStamps; an equal result proves no statement touched the row.
const QString OldStamps = QString::fromLatin1(OldStamp) + QLatin1Char('|') + QString::fromLatin1(OldStamp);

// One integer setting as key, getter, setter and default, so the loops below check every key
// alike.
struct TIntegerKey {
    const char* key;
    std::function<int()> get;
    std::function<void(int)> set;
    int defaultValue;
};

// The default of each key is what a missing row must read as.
const TIntegerKey IntegerKeys[] = {
    {"ContentHeight", TSettings::GetContentHeight, TSettings::SetContentHeight, 64},
    {"EventCategoryWidth", TSettings::GetEventCategoryWidth, TSettings::SetEventCategoryWidth, 80},
    {"EventDateWidth", TSettings::GetEventDateWidth, TSettings::SetEventDateWidth, 80},
    {"EventTitleWidth", TSettings::GetEventTitleWidth, TSettings::SetEventTitleWidth, 200},
    {"FormMainHeight", TSettings::GetFormMainHeight, TSettings::SetFormMainHeight, 480},
    {"FormMainWidth", TSettings::GetFormMainWidth, TSettings::SetFormMainWidth, 640},
};

} // namespace

TEST_F(DatabaseTest, EveryMissingKeyReadsAsItsDefault)
{
    for (const auto& k : IntegerKeys) EXPECT_EQ(k.get(), k.defaultValue) << k.key;
    EXPECT_EQ(TSettings::GetEventDateFormat(), QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(TSettings::GetTargetDateFormat(), QStringLiteral("yyyy年m月d日(ddd)"));
    EXPECT_EQ(TSettings::GetEventSortOrder(), TSortOrder::Asc);
    EXPECT_EQ(TSettings::ReadSetting(QStringLiteral("Nothing"), QStringLiteral("既定")), QStringLiteral("既定"));
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM settings;"), 0); // reading writes nothing
}

TEST_F(DatabaseTest, EveryIntegerKeyWritesAndReadsItsOwnRow)
{
    int value = 1;
    // Writes 100, 200 up to 600 in table order; the values differ per key, so a key writing
    // another key's row would show.
    for (const auto& k : IntegerKeys) k.set(value++ * 100);
    value = 1;
    for (const auto& k : IntegerKeys) {
        EXPECT_EQ(k.get(), value * 100) << k.key;
        // The stored text is the plain decimal form of the number.
        EXPECT_EQ(TSettings::ReadSetting(QString::fromLatin1(k.key), QString()), QString::number(value++ * 100));
    }
    TSettings::SetEventSortOrder(TSortOrder::Desc);
    // Desc is stored as "1"; the cases below show that any other whole number reads as Asc.
    EXPECT_EQ(TSettings::ReadSetting(QStringLiteral("EventSortOrder"), QString()), QStringLiteral("1"));
    EXPECT_EQ(TSettings::GetEventSortOrder(), TSortOrder::Desc);
    TSettings::SetApplicationVersion(QStringLiteral("1.1.1"));
    EXPECT_EQ(TSettings::ReadSetting(QStringLiteral("ApplicationVersion"), QString()), QStringLiteral("1.1.1"));
    // A negative width is stored and read back unchanged, with no range check.
    TSettings::SetFormMainWidth(-5);
    EXPECT_EQ(TSettings::ReadSetting(QStringLiteral("FormMainWidth"), QString()), QStringLiteral("-5"));
    EXPECT_EQ(TSettings::GetFormMainWidth(), -5);
    // Eight rows: six integer keys, EventSortOrder and ApplicationVersion; the width set again to
    // -5 reuses its row.
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM settings;"), 8);
}

TEST_F(DatabaseTest, StoredTextsThatDoNotReadAsTheirKindGiveTheDefault)
{
    struct {
        const char* stored;
        int width;       // FormMainWidth
        TSortOrder sort; // EventSortOrder
    } cases[] = {
        {"700", 700, TSortOrder::Asc},
        {"1", 1, TSortOrder::Desc},
        {"0", 0, TSortOrder::Asc},
        {"2", 2, TSortOrder::Asc},
        {"-1", -1, TSortOrder::Asc},
        {"  0x1", 1, TSortOrder::Desc}, // the one whole-number rule: blanks, then hexadecimal
        {"abc", 640, TSortOrder::Asc},
        {"", 640, TSortOrder::Asc},
        {"7 ", 640, TSortOrder::Asc},
        {"2147483648", 640, TSortOrder::Asc},
        {"1.0", 640, TSortOrder::Asc},
    };
    // Both keys get the same text, so one table checks the whole-number parse and the sort order
    // together. For example "  0x1" reads as 1 and so as Desc. "7 " with a trailing blank and
    // "2147483648", one past the int range, read as the default 640.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Store(db, QStringLiteral("FormMainWidth"), QString::fromLatin1(c.stored));
        Store(db, QStringLiteral("EventSortOrder"), QString::fromLatin1(c.stored));
        EXPECT_EQ(TSettings::GetFormMainWidth(), c.width);
        EXPECT_EQ(TSettings::GetEventSortOrder(), c.sort);
    }

    // Keys are compared exactly.
    Store(db, QStringLiteral("FormMainWidth"), QStringLiteral("800"));
    // A lower-case key is a row of its own, so FormMainHeight keeps its default 480.
    Store(db, QStringLiteral("formmainheight"), QStringLiteral("900"));
    EXPECT_EQ(TSettings::GetFormMainWidth(), 800);
    EXPECT_EQ(TSettings::GetFormMainHeight(), 480);
}

TEST_F(DatabaseTest, StoredTextsAreReturnedAsTheyAreEvenWhenEmpty)
{
    // "0" is a real value and not the missing row's default 64.
    Store(db, QStringLiteral("ContentHeight"), QStringLiteral("0"));
    EXPECT_EQ(TSettings::GetContentHeight(), 0);
    // An empty stored text is returned as it is, not replaced by the default pattern; ReadSetting
    // likewise ignores its default argument once a row exists.
    Store(db, QStringLiteral("EventDateFormat"), QString());
    EXPECT_EQ(TSettings::GetEventDateFormat(), QString());
    Store(db, QStringLiteral("TargetDateFormat"), QStringLiteral("m/d"));
    EXPECT_EQ(TSettings::GetTargetDateFormat(), QStringLiteral("m/d"));
    EXPECT_EQ(TSettings::ReadSetting(QStringLiteral("EventDateFormat"), QStringLiteral("既定")), QString());
}

TEST_F(DatabaseTest, AWriteStoresOnlyAChangedValue)
{
    TSettings::SetFormMainWidth(640);
    SetOldStamps(db, "settings");

    // Writing the same 640 again leaves both stamps at OldStamp, so no UPDATE ran.
    TSettings::SetFormMainWidth(640);
    EXPECT_EQ(Stamps(db, "FormMainWidth"), OldStamps);

    TSettings::SetFormMainWidth(700);
    EXPECT_EQ(TSettings::ReadSetting(QStringLiteral("FormMainWidth"), QString()), QStringLiteral("700"));
    const QString stamps = Stamps(db, "FormMainWidth");
    // created_at keeps the old stamp and only updated_at moves.
    EXPECT_TRUE(stamps.startsWith(QString::fromLatin1(OldStamp) + QLatin1Char('|'))) << stamps.toStdString();
    EXPECT_NE(stamps, OldStamps);

    // The value is compared exactly: another spelling of the same number is a change.
    SetOldStamps(db, "settings");
    // "0700" differs as text from "700", so the row is rewritten, yet it still parses as 700.
    TSettings::WriteSetting(QStringLiteral("FormMainWidth"), QStringLiteral("0700"));
    EXPECT_NE(Stamps(db, "FormMainWidth"), OldStamps);
    EXPECT_EQ(TSettings::GetFormMainWidth(), 700);
}

TEST_F(DatabaseTest, ANewKeyIsInsertedWithBothStampsEqual)
{
    // A first write inserts the row with equal, non-empty created_at and updated_at.
    TSettings::SetEventSortOrder(TSortOrder::Desc);
    const QString stamps = Stamps(db, "EventSortOrder");
    const QStringList parts = stamps.split(QLatin1Char('|'));
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0], parts[1]);
    EXPECT_FALSE(parts[0].isEmpty());

    // The empty text to a missing key equals the read's empty default: nothing is written.
    TSettings::WriteSetting(QStringLiteral("Empty"), QString());
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM settings WHERE key = 'Empty';"), 0);
}

TEST_F(DatabaseTest, UpcomingMeasuresAreStoredOnlyWhenTheyDifferFromTheDefault)
{
    const struct {
        TUpcomingMeasure measure;
        const char* key;
        int defaultValue;
    } measures[] = {
        {TUpcomingMeasure::FormWidth, "FormUpcomingWidth", 740},
        {TUpcomingMeasure::FormHeight, "FormUpcomingHeight", 400},
        {TUpcomingMeasure::DayWidth, "UpcomingDayWidth", 130},
        {TUpcomingMeasure::UntilWidth, "UpcomingUntilWidth", 60},
        {TUpcomingMeasure::YearsWidth, "UpcomingYearsWidth", 50},
        {TUpcomingMeasure::RecordedWidth, "UpcomingRecordedWidth", 80},
        {TUpcomingMeasure::CategoryWidth, "UpcomingCategoryWidth", 80},
        {TUpcomingMeasure::TitleWidth, "UpcomingTitleWidth", 200},
    };
    // Defaults read and written back add no row.
    for (const auto& m : measures) {
        // Each getter falls back to the default listed here while no row exists.
        EXPECT_EQ(TSettings::GetUpcomingMeasure(m.measure), m.defaultValue) << m.key;
        // Writing the default to a missing key compares equal to the read and adds no row.
        TSettings::SetUpcomingMeasure(m.measure, m.defaultValue);
    }
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM settings;"), 0);

    // A changed value is stored under its own key, and a value set back to its default is stored too.
    int value = 1;
    // Stores 1 to 8, distinct per measure, so each key is seen to hold its own row.
    for (const auto& m : measures) TSettings::SetUpcomingMeasure(m.measure, value++);
    value = 1;
    for (const auto& m : measures) {
        EXPECT_EQ(TSettings::GetUpcomingMeasure(m.measure), value) << m.key;
        EXPECT_EQ(db.ScalarText(std::string("SELECT value FROM settings WHERE key = '") + m.key + "';"),
                  QString::number(value++));
    }
    // TitleWidth held 8 from the loop; setting it back to 200 must replace that value.
    TSettings::SetUpcomingMeasure(TUpcomingMeasure::TitleWidth, 200);
    EXPECT_EQ(TSettings::GetUpcomingMeasure(TUpcomingMeasure::TitleWidth), 200);

    // A stored text that is no whole number reads as the default.
    Store(db, QStringLiteral("UpcomingUntilWidth"), QStringLiteral("広い"));
    // UntilWidth held 4 from the loop; the planted text reads as the default 60, not as the last
    // good value.
    EXPECT_EQ(TSettings::GetUpcomingMeasure(TUpcomingMeasure::UntilWidth), 60);
}

TEST_F(DatabaseTest, EraDatesAreAKeyOfTheirOwnPresentOnlyWhileOn)
{
    Store(db, QStringLiteral("EventDateFormat"), QStringLiteral("yyyy/mm/dd"));
    Store(db, QStringLiteral("TargetDateFormat"), QStringLiteral("m月d日"));
    EXPECT_FALSE(TSettings::GetJapaneseEraDates());
    EXPECT_EQ(TSettings::ShownEventDateFormat(), QStringLiteral("yyyy/mm/dd"));
    EXPECT_EQ(TSettings::ShownTargetDateFormat(), QStringLiteral("m月d日"));
    // Two rows are planted directly; writing off while the key is absent leaves the count at 2.
    TSettings::SetJapaneseEraDates(false); // off while off: nothing written
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM settings;"), 2);

    TSettings::SetJapaneseEraDates(true);
    EXPECT_TRUE(TSettings::GetJapaneseEraDates());
    EXPECT_EQ(db.ScalarText("SELECT value FROM settings WHERE key = 'JapaneseEraDates';"), QStringLiteral("1"));
    // While on, the shown formats are fixed era patterns, and the target pattern keeps its weekday
    // suffix.
    EXPECT_EQ(TSettings::ShownEventDateFormat(), QStringLiteral("gge年m月d日"));
    EXPECT_EQ(TSettings::ShownTargetDateFormat(), QStringLiteral("gge年m月d日(ddd)"));
    // The stored patterns stay as they are.
    EXPECT_EQ(TSettings::GetEventDateFormat(), QStringLiteral("yyyy/mm/dd"));
    EXPECT_EQ(TSettings::GetTargetDateFormat(), QStringLiteral("m月d日"));

    TSettings::SetJapaneseEraDates(false);
    EXPECT_FALSE(TSettings::GetJapaneseEraDates());
    // Turning off deletes the row instead of storing another value.
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM settings WHERE key = 'JapaneseEraDates';"), 0);
    EXPECT_EQ(TSettings::ShownEventDateFormat(), QStringLiteral("yyyy/mm/dd"));

    // Another stored text (a hand edit) reads as off.
    Store(db, QStringLiteral("JapaneseEraDates"), QStringLiteral("yes"));
    // The setter writes "1"; the text "yes" is not taken as on.
    EXPECT_FALSE(TSettings::GetJapaneseEraDates());
}
