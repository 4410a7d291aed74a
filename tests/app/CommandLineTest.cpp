// Marlune's command line: the day to open with, and the arguments it refuses with a
// message that names them; the main window opened on the day given.
#include "MainWindowFixture.h"
#include "app/UCommandLine.h"
#include "support/TestDatabase.h"

#include <QCalendarWidget>
#include <QLabel>
#include <gtest/gtest.h>

// No arguments give no date rather than an error; both the spaced and the joined form of --date
// are accepted, and so is the upper bound 9999-12-31.
TEST(MarluneCommandLine, TheDayToOpenWithOrAMessageNamingWhatIsWrong)
{
    EXPECT_EQ(ParseMarluneArguments({}), std::nullopt);
    EXPECT_EQ(ParseMarluneArguments({"--date", "2025-03-10"}), QDate(2025, 3, 10));
    EXPECT_EQ(ParseMarluneArguments({"--date=2024-02-29"}), QDate(2024, 2, 29));
    EXPECT_EQ(ParseMarluneArguments({"--date", "9999-12-31"}), QDate(9999, 12, 31));

    const struct {
        QStringList arguments;
        const char* named;
    } refused[] = {
        {{"--date"}, "--date"},
        {{"--date", "2023-02-29"}, "2023-02-29"},
        {{"--date", "2025-3-10"}, "2025-3-10"},
        {{"--date="}, "--date"},
        {{"--date", "0000-01-01"}, "0000-01-01"},
        {{"--date", "2025-03-10", "--date", "2025-03-11"}, "--date"},
        {{"2025-03-10"}, "2025-03-10"},
        {{"--day", "2025-03-10"}, "--day"},
    };
    // Every refused case must throw ECommandLineError with the named text in its message: the
    // value itself when the date is malformed, impossible or out of range, or given without an
    // option, and the option when it has no value, is repeated or is unknown.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        try {
            ParseMarluneArguments(c.arguments);
            ADD_FAILURE() << "no error";
        } catch (const ECommandLineError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.named))) << e.what();
        }
    }
}

TEST_F(MainWindowTest, ShowDayPutsTheDayOnTheCalendarAndListsItsEvents)
{
    // The 2000-03-10 event is listed on 10 March 2025 because the list matches month and day
    // across years, and the row keeps its recorded date.
    Seed([] {
        const int family = AddTestCategory(QStringLiteral("家族"));
        AddTestEvent(2000, 3, 10, QStringLiteral("母の誕生日"), family);
    });
    Open().ShowDay(QDate(2025, 3, 10));
    EXPECT_EQ(Calendar().selectedDate(), QDate(2025, 3, 10));
    EXPECT_EQ(Rows(), QStringList({"2000-03-10|家族|母の誕生日"}));
}
