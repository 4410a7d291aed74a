// The main window's commands that need no dialog: moving between days, reloading,
// the order, deleting an event, and the menu and toolbar that carry them.
#include "MainWindowFixture.h"

#include "storage/MCategory.h"
#include "storage/MEvent.h"
#include "support/TestDatabase.h"

#include <QAction>
#include <QCalendarWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// Puts three events on 6 April, in the years 2001, 2002 and 2003, in one category, each with its
// own title and detail text, so that a row and the detail pane can be told apart by year.
void SeedThreeEventsOnToday()
{
    const int category = AddTestCategory(QStringLiteral("家族"));
    for (int year : {2001, 2002, 2003})
        AddTestEvent(year, 4, 6, QStringLiteral("event%1").arg(year), category, 0,
                     QStringLiteral("detail%1").arg(year));
}

// Turns a menu's or toolbar's actions into their object names, with "-" for each separator, so
// that the expected lists also pin where the separators fall.
QStringList ActionNames(const QList<QAction*>& actions)
{
    QStringList names;
    for (QAction* action : actions) names << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    return names;
}

} // namespace

// Starting from 6 April 2024, one Ctrl+B gives 5 April, two Ctrl+F give 7 April, and Ctrl+T comes
// back to 6 April, where the three seeded rows show.
TEST_F(MainWindowTest, ShortcutsMoveBetweenDaysAndReload)
{
    Seed(SeedThreeEventsOnToday);
    Open();
    QTest::keyClick(window.get(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(Calendar().selectedDate(), QDate(2024, 4, 5));
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(Calendar().selectedDate(), QDate(2024, 4, 7));
    QTest::keyClick(window.get(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(Calendar().selectedDate(), QDate(2024, 4, 6));
    EXPECT_EQ(Rows().size(), 3);

    // Reload leaves no row selected; a new event of the day appears.
    ClickRow(0);
    EXPECT_EQ(window->SelectedRow(), 0);
    // The extra event is written straight to the database after the window has opened, so only a
    // reload can bring it into the list. Its category is the first by sort order, which is the
    // only one seeded.
    AddTestEvent(1980, 4, 6, QStringLiteral("extra"), TCategory::AllOrderBySortOrder().front()->Id());
    QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
    // With the selection cleared by the reload, editing has no event to act on, so its action is
    // disabled.
    EXPECT_EQ(window->SelectedRow(), -1);
    EXPECT_EQ(Rows().size(), 4);
    EXPECT_FALSE(Action("actEditEvent").isEnabled());
}

TEST_F(MainWindowTest, DeleteAsksWithTheTitleAndKeepsThePosition)
{
    Seed(SeedThreeEventsOnToday);
    Open();
    ClickRow(1);

    // Declining the confirmation must leave the rows and the selected index as they were.
    platform.ExpectConfirm(QStringLiteral("event2002 を削除しますか？"), false);
    Action("actDeleteEvent").trigger();
    EXPECT_EQ(Rows().size(), 3);
    EXPECT_EQ(window->SelectedRow(), 1);

    platform.ExpectConfirm(QStringLiteral("event2002 を削除しますか？"), true)
        .ExpectMessage(QStringLiteral("削除しました。"));
    Action("actDeleteEvent").trigger();
    // After row 1 of three is deleted, the selection stays at index 1, which now holds event2003,
    // and the detail pane follows it.
    ASSERT_EQ(Rows().size(), 2);
    EXPECT_EQ(window->SelectedRow(), 1);
    EXPECT_EQ(Detail().toPlainText(), QStringLiteral("detail2003"));
    // An empty condition reads every stored event, so this shows that the deletion reached the
    // database and not only the view.
    EXPECT_EQ(TEvent::Select(TEventCondition()).size(), 2u);

    // Deleting the last row selects the new last row; deleting the only row, none.
    platform.ExpectConfirm(QStringLiteral("event2003 を削除しますか？"), true)
        .ExpectMessage(QStringLiteral("削除しました。"));
    Action("actDeleteEvent").trigger();
    // Rows are now event2001 and event2003 with index 1 selected; deleting the last row leaves one
    // row, selected at index 0.
    EXPECT_EQ(window->SelectedRow(), 0);
    platform.ExpectConfirm(QStringLiteral("event2001 を削除しますか？"), true)
        .ExpectMessage(QStringLiteral("削除しました。"));
    Action("actDeleteEvent").trigger();
    EXPECT_EQ(window->SelectedRow(), -1);
    EXPECT_FALSE(Action("actDeleteEvent").isEnabled());
    EXPECT_TRUE(Detail().toPlainText().isEmpty());

    // With no row selected the command does nothing and shows nothing.
    window->findChild<QAction*>(QStringLiteral("actDeleteEvent"))->setEnabled(true);
    // The action is enabled by hand so that the trigger reaches the handler. AllUsed then shows
    // that no confirmation, message or error was asked for.
    Action("actDeleteEvent").trigger();
    EXPECT_TRUE(platform.AllUsed());
}

TEST_F(MainWindowTest, AFailedDeleteIsReportedAndTheListStays)
{
    Seed([] {
        SeedThreeEventsOnToday();
        // The trigger aborts every delete on events with the text "refused", which the window must
        // pass on as its error message.
        DbConnection()->ExecSQL(
            "CREATE TRIGGER refuse BEFORE DELETE ON events BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    });
    Open();
    ClickRow(0);
    platform.ExpectConfirm(QStringLiteral("event2001 を削除しますか？"), true).ExpectError(QStringLiteral("refused"));
    Action("actDeleteEvent").trigger();
    EXPECT_EQ(Rows().size(), 3);
    // After the failed delete, both the rows and the selected row stay as they were before the
    // command.
    EXPECT_EQ(window->SelectedRow(), 0);
}

TEST_F(MainWindowTest, MenuAndToolbarCarryTheActionsInTheirPlaces)
{
    Open();
    auto* menuBar = window->findChild<QMenuBar*>(QStringLiteral("mnuMain"));
    ASSERT_NE(menuBar, nullptr);
    const QList<QAction*> menus = menuBar->actions();
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("ファイル(&F)"));
    EXPECT_EQ(menus[1]->text(), QStringLiteral("イベント(&E)"));
    EXPECT_EQ(menus[2]->text(), QStringLiteral("表示(&V)"));
    EXPECT_EQ(ActionNames(menus[2]->menu()->actions()), QStringList{"actJapaneseEraDates"});
    EXPECT_EQ(ActionNames(menus[0]->menu()->actions()),
              (QStringList{"actSaveBackup", "actRestoreBackup", "-", "actSyncSettings", "actSync", "-",
                           "actNotifyAtLogin", "actNotifyTime", "-", "actExit"}));
    EXPECT_EQ(ActionNames(menus[1]->menu()->actions()),
              (QStringList{"actAddEvent", "actEditEvent", "actDeleteEvent", "actSearch", "actUpcoming",
                           "actImportEvent", "actCategory", "-", "actGoPreviousday", "actGoToday", "actGoNextDay",
                           "actGoToDate", "-", "actReload", "actSwitchToContent", "-", "actSortAsc", "actSortDesc"}));
    // Each access key of a menu is its own.
    for (QAction* menu : menus) {
        // For each menu, the letter after the first '&' of each item's text is taken, uppercased.
        // The set is smaller than the list only if two items share an access key. Items without
        // '&' add nothing.
        QStringList keys;
        for (QAction* item : menu->menu()->actions()) {
            const qsizetype amp = item->text().indexOf(u'&');
            if (amp >= 0) keys << item->text().mid(amp + 1, 1).toUpper();
        }
        EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size()) << keys.join(u' ').toStdString();
    }

    auto* toolbar = window->findChild<QToolBar*>(QStringLiteral("tlbMain"));
    QStringList buttons;
    for (QAction* action : toolbar->actions()) {
        // Actions with no widget, such as separators, give a null widget. Their empty names are
        // dropped next, so the list holds only the buttons and the date label.
        QWidget* widget = toolbar->widgetForAction(action);
        buttons << (widget ? widget->objectName() : QString());
    }
    buttons.removeAll(QString());
    EXPECT_EQ(buttons,
              (QStringList{"btnAddEvent", "btnEditEvent", "btnDeleteEvent", "btnSearchEvent", "btnImport", "btnGroup",
                           "btnSync", "btnPreviousDay", "btnToday", "btnNextDay", "lblDate", "btnReload", "btnSortAsc",
                           "btnSortDesc"}));

    EXPECT_EQ(Action("actGoNextDay").shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    EXPECT_EQ(Action("actSync").shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    EXPECT_EQ(Action("actSync").text(), QStringLiteral("同期(&S)"));
    EXPECT_EQ(Action("actSyncSettings").text(), QStringLiteral("同期の設定(&Y)..."));
    EXPECT_TRUE(Action("actSearch").shortcut().isEmpty());
    EXPECT_EQ(Action("actUpcoming").shortcut(), QKeySequence(QStringLiteral("Ctrl+U")));
    EXPECT_EQ(Action("actUpcoming").text(), QStringLiteral("今後の記念日(&U)..."));
    EXPECT_EQ(Action("actGoToDate").shortcut(), QKeySequence(QStringLiteral("Ctrl+G")));
    EXPECT_EQ(Action("actGoToDate").text(), QStringLiteral("日付を指定(&G)..."));
    EXPECT_EQ(Action("actImportEvent").toolTip(), QStringLiteral("イベントをインポート(取り込み)します"));

    // The sort buttons show their actions' state as pressed or released.
    auto* asc = window->findChild<QToolButton*>(QStringLiteral("btnSortAsc"));
    auto* desc = window->findChild<QToolButton*>(QStringLiteral("btnSortDesc"));
    // Ascending is pressed at start. One click on the descending button releases ascending and
    // checks its action, so the two buttons work as one exclusive pair tied to the sort actions.
    EXPECT_TRUE(asc->isChecked());
    EXPECT_FALSE(desc->isChecked());
    QTest::mouseClick(desc, Qt::LeftButton);
    EXPECT_FALSE(asc->isChecked());
    EXPECT_TRUE(desc->isChecked());
    EXPECT_TRUE(Action("actSortDesc").isChecked());
}

TEST_F(MainWindowTest, ExitClosesAndStores)
{
    Open();
    Action("actExit").trigger();
    EXPECT_FALSE(window->isVisible());
    // Destroying the window runs its storing of settings. After this exit the settings table holds
    // eight rows.
    window.reset();
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM settings;"), 8);
}
