// The checkable command 和暦で表示: the date label and the day list's dates in era
// years, kept in a settings key of its own while on.
#include "MainWindowFixture.h"

#include "storage/MCategory.h"
#include "storage/MEvent.h"
#include "storage/MSettings.h"
#include "support/TestDatabase.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>

TEST_F(MainWindowTest, EraDatesSwitchTheLabelAndTheListAndAreKeptWhileOn)
{
    Seed([] {
        TSettings::WriteSetting(QStringLiteral("EventDateFormat"), QStringLiteral("yyyy/mm/dd"));
        const int c = AddTestCategory(QStringLiteral("家族"));
        AddTestEvent(1989, 4, 6, QStringLiteral("平成の"), c);
        AddTestEvent(1872, 4, 6, QStringLiteral("明治より前"), c);
    });
    Open();
    QAction& era = Action("actJapaneseEraDates");
    EXPECT_TRUE(era.isCheckable());
    EXPECT_FALSE(era.isChecked());
    EXPECT_EQ(era.text(), QStringLiteral("和暦で表示(&W)"));
    // In a menu of its own, 表示.
    QStringList menus;
    for (QAction* menu : window->menuBar()->actions()) menus << menu->text();
    EXPECT_EQ(menus, QStringList({"ファイル(&F)", "イベント(&E)", "表示(&V)"}));
    EXPECT_TRUE(window->menuBar()->actions().last()->menu()->actions().contains(&era));

    EXPECT_EQ(DateLabel().text(), QStringLiteral("2024年4月6日(土)"));
    EXPECT_EQ(Rows(), QStringList({"1872/04/06|家族|明治より前", "1989/04/06|家族|平成の"}));

    era.trigger();
    EXPECT_TRUE(era.isChecked());
    EXPECT_EQ(DateLabel().text(), QStringLiteral("令和6年4月6日(土)"));
    EXPECT_EQ(Rows(), QStringList({"1872年4月6日|家族|明治より前", "平成元年4月6日|家族|平成の"}));
    // The date column grows to show a long era date whole.
    const QString longest = QStringLiteral("昭和63年12月28日");
    EXPECT_GT(Grid().columnWidth(0), Grid().fontMetrics().horizontalAdvance(longest));
    Close();
    EXPECT_EQ(QueryText("SELECT value FROM settings WHERE key = 'JapaneseEraDates';"), QStringLiteral("1"));
    // The stored pattern stays.
    EXPECT_EQ(QueryText("SELECT value FROM settings WHERE key = 'EventDateFormat';"), QStringLiteral("yyyy/mm/dd"));

    // The next start shows era years; switched off, the stored patterns come back and
    // the key goes.
    Open();
    EXPECT_TRUE(Action("actJapaneseEraDates").isChecked());
    EXPECT_EQ(DateLabel().text(), QStringLiteral("令和6年4月6日(土)"));
    Action("actJapaneseEraDates").trigger();
    EXPECT_FALSE(Action("actJapaneseEraDates").isChecked());
    EXPECT_EQ(DateLabel().text(), QStringLiteral("2024年4月6日(土)"));
    EXPECT_EQ(Rows(), QStringList({"1872/04/06|家族|明治より前", "1989/04/06|家族|平成の"}));
    Close();
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM settings WHERE key = 'JapaneseEraDates';"), 0);
}

TEST_F(MainWindowTest, AFirstCloseWithEraDatesNeverSwitchedOnWritesNoEraKey)
{
    Open();
    Close();
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM settings WHERE key = 'JapaneseEraDates';"), 0);
}

TEST_F(MainWindowTest, ARefusedEraSwitchIsReportedAndChangesNothing)
{
    Seed([] {
        DbConnection()->ExecSQL("CREATE TRIGGER refuse BEFORE INSERT ON settings WHEN NEW.key = 'JapaneseEraDates' "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    });
    Open();
    platform.ExpectError(QStringLiteral("refused"));
    Action("actJapaneseEraDates").trigger();
    platform.VerifyAllUsed();
    EXPECT_FALSE(Action("actJapaneseEraDates").isChecked());
    EXPECT_EQ(DateLabel().text(), QStringLiteral("2024年4月6日(土)"));
}
