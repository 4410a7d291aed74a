// The day view: what the list shows for a day, its order, the selection and the
// measures stored at close.
#include "MainWindowFixture.h"

#include "common/UVersion.h"
#include "storage/MCategory.h"
#include "storage/MEvent.h"
#include "storage/MOccasion.h"
#include "storage/MSettings.h"
#include "support/TestDatabase.h"
#include "support/UserInput.h"
#include "views/UEventListModel.h"

#include <QAction>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QTableView>

namespace {

// Rows read date|category|title; section(u'|', 2) keeps field 2 to the end, the title.
QStringList Titles(const QStringList& rows)
{
    QStringList titles;
    for (const QString& row : rows) titles << row.section(u'|', 2);
    return titles;
}

} // namespace

TEST_F(MainWindowTest, StartsOnTodayWithAnEmptyDay)
{
    Open();
    // The fixture opens on 6 April 2024, a Saturday, with no events and ascending order.
    EXPECT_EQ(Calendar().selectedDate(), QDate(2024, 4, 6));
    EXPECT_EQ(DateLabel().text(), QStringLiteral("2024年4月6日(土)"));
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_TRUE(Detail().toPlainText().isEmpty());
    EXPECT_FALSE(Action("actEditEvent").isEnabled());
    EXPECT_FALSE(Action("actDeleteEvent").isEnabled());
    EXPECT_TRUE(Action("actSortAsc").isChecked());
    EXPECT_EQ(window->width(), 640);
    EXPECT_EQ(window->height(), 480);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Marlune"));
}

TEST_F(MainWindowTest, ListsTheDaysEventsOfEveryYearAndLeapDaysByTheirRule)
{
    Seed([] {
        const int c = AddTestCategory(QStringLiteral("家族"));
        AddTestEvent(2020, 2, 28, QStringLiteral("A0228"), c);
        AddTestEvent(2020, 2, 29, QStringLiteral("B0229skip"), c, 0);
        AddTestEvent(2016, 2, 29, QStringLiteral("C0229to228"), c, 1);
        AddTestEvent(2012, 2, 29, QStringLiteral("D0229to301"), c, 2);
        AddTestEvent(2019, 3, 1, QStringLiteral("E0301"), c);
    });
    Open();
    const struct {
        QDate day;
        QStringList titles;
    } cases[] = {
        {QDate(2023, 2, 28), {"C0229to228", "A0228"}},
        {QDate(2023, 3, 1), {"D0229to301", "E0301"}},
        {QDate(2024, 2, 29), {"D0229to301", "C0229to228", "B0229skip"}},
        {QDate(2024, 2, 28), {"A0228"}},
        {QDate(2024, 3, 1), {"E0301"}},
        {QDate(1900, 3, 1), {"D0229to301", "E0301"}},
        {QDate(2000, 3, 1), {"E0301"}},
    };
    // In 2023, not a leap year, the 29 February events move by their rules: C to 28 February, D to
    // 1 March, and B is not shown; in 2024 all three show on the 29th, in year order. 1900 is not
    // a leap year, so D shows on 1 March, but 2000 is, so it does not.
    for (const auto& c : cases) {
        Calendar().setSelectedDate(c.day);
        EXPECT_EQ(Titles(Rows()), c.titles) << c.day.toString(Qt::ISODate).toStdString();
    }
    // A 29 February event listed on 28 February shows its own date.
    Calendar().setSelectedDate(QDate(2023, 2, 28));
    // The listed date is the recorded 2016-02-29, not the day on show.
    EXPECT_EQ(Rows().first(), QStringLiteral("2016-02-29|家族|C0229to228"));
    EXPECT_EQ(DateLabel().text(), QStringLiteral("2023年2月28日(火)"));
}

TEST_F(MainWindowTest, OrdersByRecordedDateThenCategoryPositionInEitherDirection)
{
    Seed([] {
        const int work = AddTestCategory(QStringLiteral("仕事"));
        const int family = AddTestCategory(QStringLiteral("家族"));
        AddTestEvent(1990, 3, 1, QStringLiteral("y1990"), family);
        AddTestEvent(2005, 3, 1, QStringLiteral("family2005"), family);
        AddTestEvent(2030, 3, 1, QStringLiteral("y2030"), work);
        AddTestEvent(2005, 3, 1, QStringLiteral("work2005"), work);
        AddTestEvent(5, 3, 1, QStringLiteral("y5"), work);
    });
    Open();
    Calendar().setSelectedDate(QDate(2024, 3, 1));
    // Year 5 sorts first and prints as 0005; on the equal date 2005-03-01, 仕事 was added first, so
    // it comes before 家族.
    EXPECT_EQ(Rows(),
              (QStringList{"0005-03-01|仕事|y5", "1990-03-01|家族|y1990", "2005-03-01|仕事|work2005",
                           "2005-03-01|家族|family2005", "2030-03-01|仕事|y2030"}));
    Action("actSortDesc").trigger();
    EXPECT_TRUE(Action("actSortDesc").isChecked());
    EXPECT_FALSE(Action("actSortAsc").isChecked());
    // Descending reverses the dates but not the tie: work2005 still comes before family2005.
    EXPECT_EQ(Titles(Rows()), (QStringList{"y2030", "work2005", "family2005", "y1990", "y5"}));
    // The date column is right-aligned.
    EXPECT_EQ(Grid().model()->index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
              Qt::AlignRight);
}

TEST_F(MainWindowTest, SelectingARowShowsItsDetailAndADayChangeClearsIt)
{
    Seed([] {
        const int c = AddTestCategory(QStringLiteral("家族"));
        AddTestEvent(2001, 4, 6, QStringLiteral("one"), c, 0, QStringLiteral("detail one"));
        AddTestEvent(2002, 4, 6, QStringLiteral("two"), c, 0, QStringLiteral("detail two"));
        AddTestEvent(2003, 4, 6, QStringLiteral("three"), c, 0, QStringLiteral("detail three"));
    });
    Open();
    ASSERT_EQ(Rows().size(), 3);
    ClickRow(1);
    EXPECT_EQ(window->SelectedRow(), 1);
    EXPECT_EQ(Detail().toPlainText(), QStringLiteral("detail two"));
    EXPECT_TRUE(Action("actEditEvent").isEnabled());
    EXPECT_TRUE(Action("actDeleteEvent").isEnabled());

    // The day on show, chosen again, and today while today is shown reload nothing.
    Calendar().setSelectedDate(QDate(2024, 4, 6));
    Action("actGoToday").trigger();
    EXPECT_EQ(window->SelectedRow(), 1);
    EXPECT_EQ(Detail().toPlainText(), QStringLiteral("detail two"));

    // Moving off the day empties the selection, the pane and both commands.
    Action("actGoPreviousday").trigger();
    EXPECT_EQ(Calendar().selectedDate(), QDate(2024, 4, 5));
    EXPECT_EQ(window->SelectedRow(), -1);
    EXPECT_TRUE(Detail().toPlainText().isEmpty());
    EXPECT_FALSE(Action("actEditEvent").isEnabled());
    EXPECT_FALSE(Action("actDeleteEvent").isEnabled());
}

TEST_F(MainWindowTest, RefreshKeepsThePositionClampedToTheLastRow)
{
    int lastId = 0;
    Seed([&] {
        const int c = AddTestCategory(QStringLiteral("家族"));
        AddTestEvent(2001, 4, 6, QStringLiteral("one"), c, 0, QStringLiteral("d1"));
        AddTestEvent(2002, 4, 6, QStringLiteral("two"), c, 0, QStringLiteral("d2"));
        lastId = AddTestEvent(2003, 4, 6, QStringLiteral("three"), c, 0, QStringLiteral("d3"));
    });
    Open();
    ClickRow(2); // the title column of the last row
    // The event is deleted in storage, not through the window; RefreshEvents reloads, and since
    // the old row 2 no longer exists the position clamps to row 1, the new last row.
    TEvent::DeleteById(lastId);
    window->RefreshEvents();
    EXPECT_EQ(window->SelectedRow(), 1);
    EXPECT_EQ(Grid().currentIndex().column(), 2); // the selected column stays
    EXPECT_EQ(Detail().toPlainText(), QStringLiteral("d2"));
    EXPECT_TRUE(Action("actDeleteEvent").isEnabled());
}

TEST_F(MainWindowTest, FirstCloseStoresTheEightKeysWithTheirDefaults)
{
    Open();
    Close();
    // group_concat over the key-ordered rows, split on |, gives the stored key=value pairs in
    // alphabetical order.
    const QStringList stored =
        QueryText("SELECT group_concat(key || '=' || value, '|') FROM (SELECT key, value FROM settings ORDER BY key);")
            .split(u'|');
    EXPECT_EQ(stored,
              (QStringList{"ApplicationVersion=" MARLUNE_VERSION, "ContentHeight=64", "EventCategoryWidth=80",
                           "EventDateWidth=80", "EventSortOrder=0", "EventTitleWidth=200", "FormMainHeight=480",
                           "FormMainWidth=640"}));
}

TEST_F(MainWindowTest, ACloseWithoutChangesWritesNothing)
{
    Open();
    Close();
    // Every row is stamped with an old time; had the second close written any key, its stamp would
    // differ.
    Seed([] { DbConnection()->ExecSQL("UPDATE settings SET updated_at = '2000-01-01 00:00:00';"); });
    Open();
    Close();
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM settings WHERE updated_at <> '2000-01-01 00:00:00';"), 0);
    // No key is added or removed either.
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM settings;"), 8);
}

TEST_F(MainWindowTest, StoresWhatTheUserLeftAndRestoresItAtTheNextStart)
{
    Seed([] {
        const int c = AddTestCategory(QStringLiteral("家族"));
        AddTestEvent(2001, 4, 6, QStringLiteral("old"), c);
        AddTestEvent(2020, 4, 6, QStringLiteral("new"), c);
    });
    Open();
    Action("actSortDesc").trigger();
    Grid().setColumnWidth(0, 111);
    Grid().setColumnWidth(1, 95);
    Grid().setColumnWidth(2, 321);
    window->resize(760, 540); // with its frame within the 800 x 600 screen
    auto* splitter = window->findChild<QSplitter*>(QStringLiteral("splContent"));
    // The detail's height is read after the splitter has resized the panes, since that height is
    // what gets stored.
    splitter->setSizes({300, 100});
    const int detailHeight = Detail().height();
    Close();
    EXPECT_EQ(QueryText("SELECT value FROM settings WHERE key = 'EventSortOrder';"), QStringLiteral("1"));
    EXPECT_EQ(QueryText("SELECT value FROM settings WHERE key = 'EventDateWidth';"), QStringLiteral("111"));
    EXPECT_EQ(QueryText("SELECT value FROM settings WHERE key = 'EventCategoryWidth';"), QStringLiteral("95"));
    EXPECT_EQ(QueryText("SELECT value FROM settings WHERE key = 'EventTitleWidth';"), QStringLiteral("321"));
    EXPECT_EQ(QueryText("SELECT value FROM settings WHERE key = 'FormMainWidth';"), QStringLiteral("760"));
    EXPECT_EQ(QueryText("SELECT value FROM settings WHERE key = 'FormMainHeight';"), QStringLiteral("540"));
    // ContentHeight holds the detail pane's height.
    EXPECT_EQ(QueryText("SELECT value FROM settings WHERE key = 'ContentHeight';"), QString::number(detailHeight));

    Open();
    EXPECT_TRUE(Action("actSortDesc").isChecked());
    EXPECT_EQ(Titles(Rows()), (QStringList{"new", "old"}));
    EXPECT_EQ(Grid().columnWidth(0), 111);
    // The title shows at least as wide as stored, and fills the room beside the others: the
    // column 節目 after it ends at the list's edge.
    EXPECT_GE(Grid().columnWidth(2), 321);
    EXPECT_TRUE(FillsTheList(Grid(), TEventListModel::colOccasion));
    EXPECT_EQ(window->width(), 760);
    EXPECT_EQ(window->height(), 540);
    EXPECT_EQ(Detail().height(), detailHeight);
}

TEST_F(MainWindowTest, TheTitleTakesTheRoomTheWindowGainsAndOnlyADragChangesTheStoredWidths)
{
    // A long title, to see whether the title column widens to fit it.
    const QString longTitle = QString(100, u'i');
    Seed([&] { AddTestEvent(2001, 4, 6, longTitle, AddTestCategory(QStringLiteral("家族"))); });
    const auto widths = [this] {
        return QueryText("SELECT group_concat(key || '=' || value, ' ') FROM (SELECT key, value FROM settings "
                         "WHERE key LIKE 'Event%Width' OR key = 'FormMainWidth' ORDER BY key);");
    };
    Open();
    window->resize(760, 540);
    EXPECT_TRUE(FillsTheList(Grid(), TEventListModel::colOccasion));
    // The title column is at least the text's width plus 8.
    EXPECT_GE(Grid().columnWidth(2), Grid().fontMetrics().horizontalAdvance(longTitle) + 8);
    // The first close writes the widths the columns were given, not the room shown.
    Close();
    // The stored widths are the defaults given, not the wider title column shown; only the window
    // width changed, to 760.
    EXPECT_EQ(widths(),
              QStringLiteral("EventCategoryWidth=80 EventDateWidth=80 EventTitleWidth=200 FormMainWidth=760"));

    // Dragged by the user: the date column's new width is stored, the title's stays.
    Open();
    EXPECT_TRUE(FillsTheList(Grid(), TEventListModel::colOccasion));
    DragColumnEdge(*Grid().horizontalHeader(), 0, 30);
    // Dragging the date column's edge 30 pixels widens it from 80 to 110.
    EXPECT_EQ(Grid().columnWidth(0), 110);
    EXPECT_TRUE(FillsTheList(Grid(), TEventListModel::colOccasion));
    window->resize(700, 500);
    Close();
    // Only the dragged width and the new window width change; the title column stays at its stored
    // 200.
    EXPECT_EQ(widths(),
              QStringLiteral("EventCategoryWidth=80 EventDateWidth=110 EventTitleWidth=200 FormMainWidth=700"));
}

TEST_F(MainWindowTest, UsesTheStoredDatePatterns)
{
    Seed([] {
        TSettings::WriteSetting(QStringLiteral("EventDateFormat"), QStringLiteral("yyyy/mm/dd"));
        TSettings::WriteSetting(QStringLiteral("TargetDateFormat"), QStringLiteral("m月d日 dddd"));
        const int c = AddTestCategory(QStringLiteral("家族"));
        AddTestEvent(1999, 4, 6, QStringLiteral("t"), c);
    });
    Open();
    // m and d print without padding and dddd gives the full weekday; mm and dd pad to two digits,
    // giving 1999/04/06.
    EXPECT_EQ(DateLabel().text(), QStringLiteral("4月6日 土曜日"));
    EXPECT_EQ(Rows(), QStringList{"1999/04/06|家族|t"});
}

TEST_F(MainWindowTest, TheDateCellTellsTheYearsSinceInItsTooltip)
{
    Seed([] {
        const int c = AddTestCategory(QStringLiteral("家族"));
        AddTestEvent(2001, 4, 6, QStringLiteral("old"), c);
        AddTestEvent(2024, 4, 6, QStringLiteral("this year"), c);
        AddTestEvent(2030, 4, 6, QStringLiteral("later"), c);
    });
    Open();
    const QAbstractItemModel& model = *Grid().model();
    const auto tooltip = [&](int row, int column) { return model.index(row, column).data(Qt::ToolTipRole).toString(); };
    // Counted from the year on show: 2024 - 2001 = 23.
    EXPECT_EQ(tooltip(0, 0), QStringLiteral("23年前"));
    // Recorded in the year on show: 今年; recorded in a later year the cell's text
    // stays its tooltip; the other columns keep theirs.
    EXPECT_EQ(tooltip(1, 0), QStringLiteral("今年"));
    EXPECT_EQ(tooltip(2, 0), QStringLiteral("2030-04-06"));
    EXPECT_EQ(tooltip(0, 2), QStringLiteral("old"));
    EXPECT_EQ(Rows().size(), 3);
    EXPECT_EQ(model.columnCount(), 4);

    // Counted from the year on show.
    Calendar().setSelectedDate(QDate(2031, 4, 6));
    // 2031 - 2001 = 30 and 2031 - 2030 = 1.
    EXPECT_EQ(tooltip(0, 0), QStringLiteral("30年前"));
    EXPECT_EQ(tooltip(2, 0), QStringLiteral("1年前"));
    Calendar().setSelectedDate(QDate(2030, 4, 6));
    EXPECT_EQ(tooltip(2, 0), QStringLiteral("今年"));
    // 2030 - 2024 = 6.
    EXPECT_EQ(tooltip(1, 0), QStringLiteral("6年前"));
}

TEST_F(MainWindowTest, ASizeStoredForALargerScreenIsFittedAndStaysStoredUntilTheUserResizes)
{
    Seed([] {
        TSettings::SetFormMainWidth(2560);
        TSettings::SetFormMainHeight(1800);
    });
    Open();
    // The stored 2560 x 1800 cannot fit the screen, so the window, frame included, is shrunk to
    // the available area.
    const QRect available = window->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window->frameGeometry()))
        << window->frameGeometry().width() << "x" << window->frameGeometry().height();
    // The detail pane shows within the window.
    const QRect detail(Detail().mapTo(window.get(), QPoint()), Detail().size());
    EXPECT_TRUE(window->rect().contains(detail));
    EXPECT_GE(Detail().height(), 20);
    Close();
    const auto stored = [this]() -> QString {
        return QueryText("SELECT value FROM settings WHERE key = 'FormMainWidth';") + u'x' +
            QueryText("SELECT value FROM settings WHERE key = 'FormMainHeight';");
    };
    // Fitting the window is not a resize by the user, so the stored size stays.
    EXPECT_EQ(stored(), QStringLiteral("2560x1800"));

    // Resized by the user: that size is stored.
    Open();
    window->resize(700, 500);
    Close();
    // After a resize by the user the shown size replaces the stored one.
    EXPECT_EQ(stored(), QStringLiteral("700x500"));
}

TEST_F(MainWindowTest, TheColumnOccasionSaysWhatTheDayIsAndListsAMemorialsOneOffDays)
{
    Seed([] {
        const int c = AddTestCategory(QStringLiteral("家族"));
        TOccasion::SetKind(AddTestEvent(1964, 4, 6, QStringLiteral("父"), c), TOccasionKind::Birthday);
        TOccasion::SetKind(AddTestEvent(1999, 4, 6, QStringLiteral("結婚"), c), TOccasionKind::Wedding);
        AddTestEvent(2001, 4, 6, QStringLiteral("入社"), c);
        // 四十九日 of a death recorded 48 days before 6 April 2024.
        TOccasion::SetKind(AddTestEvent(2024, 2, 18, QStringLiteral("祖母"), c, 0, QStringLiteral("法要")),
                           TOccasionKind::Memorial);
    });
    Open();
    EXPECT_EQ(Grid().model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("節目"));
    EXPECT_EQ(
        Rows(),
        (QStringList{"1964-04-06|家族|父", "1999-04-06|家族|結婚", "2001-04-06|家族|入社", "2024-02-18|家族|祖母"}));
    // In 2024 the birthday is the 60th, 2024 - 1964, and the wedding the 25th, 2024 - 1999; the
    // event with no kind shows only its 23 years; 2024-02-18 plus 48 days is 6 April, the day the
    // memorial shows.
    EXPECT_EQ(Occasions(), (QStringList{"満60歳 還暦", "25周年 銀婚式", "23年", "四十九日"}));
    // The date's tooltip still counts the years.
    EXPECT_EQ(Grid().model()->index(0, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("60年前"));
    // The one-off day's row is the event: its detail shows, and edit opens it.
    ClickRow(3);
    EXPECT_EQ(Detail().toPlainText(), QStringLiteral("法要"));

    Calendar().setSelectedDate(QDate(2025, 4, 6));
    // A year on, the counts are 61, 26 and 24, and the memorial is no longer listed on 6 April.
    EXPECT_EQ(Occasions(), (QStringList{"満61歳", "26周年", "24年"}));
    Calendar().setSelectedDate(QDate(2025, 2, 18));
    EXPECT_EQ(Rows(), QStringList{"2024-02-18|家族|祖母"});
    // On 18 February 2025 the memorial shows under its own date a year on.
    EXPECT_EQ(Occasions(), QStringList{"一周忌"});
}

TEST_F(MainWindowTest, TheWidthOfTheColumnOccasionIsStoredOnlyOnceTheUserDragsIt)
{
    const auto stored = [this] {
        return QueryText("SELECT COALESCE((SELECT value FROM settings WHERE key = 'EventOccasionWidth'), 'none');");
    };
    Open();
    // The occasion column starts at 120.
    EXPECT_EQ(Grid().columnWidth(3), 120);
    window->resize(760, 540);
    Close();
    // A window resize without a drag stores nothing, so COALESCE yields none.
    EXPECT_EQ(stored(), QStringLiteral("none"));

    Open();
    DragColumnEdge(*Grid().horizontalHeader(), 3, 25);
    // A 25-pixel drag from 120 gives 145, which is then stored.
    EXPECT_EQ(Grid().columnWidth(3), 145);
    Close();
    EXPECT_EQ(stored(), QStringLiteral("145"));

    Open();
    EXPECT_EQ(Grid().columnWidth(3), 145);
    // The stored width is restored, and the list still fills its width.
    EXPECT_TRUE(FillsTheList(Grid(), TEventListModel::colOccasion));
    Close();
    EXPECT_EQ(stored(), QStringLiteral("145"));
}
