// The main window's commands that open the dialogs: add, edit (also by double
// click) and the category manager, each followed by the list's refresh, and the
// road of one event from its category to its deletion.
#include "MainWindowFixture.h"
#include "app/UApplicationWindows.h"
#include "support/TestDatabase.h"
#include "support/UserInput.h"
#include "upcoming/FUpcoming.h"

#include "storage/MCategory.h"
#include "storage/MEvent.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// Builds the windows through TApplicationWindows, as the program does, so the main window is wired
// to the others, such as the upcoming-days window, instead of standing alone.
class MainDialogsTest : public MainWindowTest {
protected:
    // The program's windows, as the program makes them.
    void OpenAll()
    {
        windows = std::make_unique<TApplicationWindows>(platform);
        // The main form's ownership moves from windows to the fixture's window pointer. The other
        // forms, such as frmUpcoming, stay owned by windows.
        window.reset(windows->frmMain.release());
        window->show();
        window->activateWindow();
        // Waits until the window is active, because keyboard shortcuts sent to it are only
        // delivered once it has focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Holds the program's other windows. Tests reset it after Close, so that its forms are
    // destroyed and their settings stored before the database is queried.
    std::unique_ptr<TApplicationWindows> windows;
};

// Two events on 6 April, in 2001 and 2002, in one category.
void SeedTwoEventsOnToday()
{
    const int category = AddTestCategory(QStringLiteral("家族"));
    for (int year : {2001, 2002}) AddTestEvent(year, 4, 6, QStringLiteral("event%1").arg(year), category);
}

} // namespace

TEST_F(MainDialogsTest, AddRefreshesOnlyAfterTheEditorStored)
{
    Seed(SeedTwoEventsOnToday);
    OpenAll();
    ClickRow(1);

    // Closed without storing: the list is not rebuilt; the selection stays.
    platform.ExpectModal(QStringLiteral("frmEvent"), [](TForm& editor) {
        // The visible add button shows that the editor opened to add a new event, not to update
        // one.
        EXPECT_TRUE(Find<QPushButton>(editor, QStringLiteral("btnAdd")).isVisible());
        Click(Find<QPushButton>(editor, QStringLiteral("btnClose")));
    });
    Action("actAddEvent").trigger();
    EXPECT_EQ(window->SelectedRow(), 1);

    // Stored for another day: the list is rebuilt and the position is selected again.
    platform.ExpectModal(QStringLiteral("frmEvent"), [&](TForm& editor) {
        platform.ExpectMessage(QStringLiteral("追加しました。"));
        TypeInto(Find<QLineEdit>(editor, QStringLiteral("edtDay")), QStringLiteral("7"));
        TypeInto(Find<QLineEdit>(editor, QStringLiteral("edtTitle")), QStringLiteral("tomorrow"));
        Choose(Find<QComboBox>(editor, QStringLiteral("cmbCategory")), 0);
        Click(Find<QPushButton>(editor, QStringLiteral("btnAdd")));
    });
    // One of today's two events is deleted straight from the database. Only a re-read of the list
    // after the add will show the drop from two rows to one.
    TEvent::DeleteById(TEvent::Select(TEventCondition()).front()->Id()); // the list must be re-read
    Action("actAddEvent").trigger();
    EXPECT_EQ(Rows().size(), 1);
    EXPECT_EQ(window->SelectedRow(), 0);
    // The month and day are packed as month times 100 plus day, so 7 April is 407. Exactly one
    // event must be stored there.
    EXPECT_EQ(TEvent::SelectByMmdd(407, TSortOrder::Asc, true).size(), 1u);
}

TEST_F(MainDialogsTest, EditByDoubleClickMovesTheEventAwayAndKeepsThePosition)
{
    Seed(SeedTwoEventsOnToday);
    OpenAll();
    // Row 1, column 2 is event2002's title cell. The single click selects the row before the
    // double click opens the editor on it.
    const QRect cell = Grid().visualRect(Grid().model()->index(1, 2));
    platform.ExpectModal(QStringLiteral("frmEvent"), [&](TForm& editor) {
        EXPECT_EQ(Find<QLineEdit>(editor, QStringLiteral("edtTitle")).text(), QStringLiteral("event2002"));
        EXPECT_TRUE(Find<QPushButton>(editor, QStringLiteral("btnUpdate")).isVisible());
        platform.ExpectMessage(QStringLiteral("更新しました。"));
        TypeInto(Find<QLineEdit>(editor, QStringLiteral("edtMonth")), QStringLiteral("5"));
        Click(Find<QPushButton>(editor, QStringLiteral("btnUpdate")));
    });
    QTest::mouseClick(Grid().viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(Grid().viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    // With its month changed to 5, event2002 leaves today's list, so one row remains and it is
    // selected at index 0.
    EXPECT_EQ(Rows().size(), 1);
    EXPECT_EQ(window->SelectedRow(), 0);
    EXPECT_FALSE(platform.Shown().empty());

    // The editor closed without OK: nothing is re-read.
    platform.ExpectModal(QStringLiteral("frmEvent"),
                         [](TForm& editor) { Click(Find<QPushButton>(editor, QStringLiteral("btnClose"))); });
    // Closing without updating leaves the selection where it was.
    Action("actEditEvent").trigger();
    EXPECT_EQ(window->SelectedRow(), 0);
}

TEST_F(MainDialogsTest, TheCategoryManagerAlwaysRefreshesTheList)
{
    Seed(SeedTwoEventsOnToday);
    OpenAll();
    platform.ExpectModal(QStringLiteral("frmCategory"), [&](TForm& manager) {
        // The category to delete has two events, so the manager asks first and names that count.
        // Accepting deletes the events too, and the main list is empty even though the manager was
        // left through its close button.
        platform.ExpectConfirm(
            QStringLiteral(
                "カテゴリーに関連するイベントが2件あります。\r\nイベントも同時に削除しますがよろしいですか？"),
            true);
        Click(Find<QPushButton>(manager, QStringLiteral("btnDelete")));
        Click(Find<QPushButton>(manager, QStringLiteral("btnClose")));
    });
    Action("actCategory").trigger();
    EXPECT_TRUE(Rows().isEmpty());
}

TEST_F(MainDialogsTest, TheRoadOfOneEvent)
{
    // Today is set to the leap day, 29 February 2024, so that the new event's date is 29 February.
    platform.SetToday(QDate(2024, 2, 29));
    OpenAll();

    // A category first.
    platform.ExpectModal(QStringLiteral("frmCategory"), [&](TForm& manager) {
        platform.ExpectPrompt(QStringLiteral("追加するカテゴリー名を入力してください。"), QStringLiteral("記念日"));
        Click(Find<QPushButton>(manager, QStringLiteral("btnAdd")));
        Click(Find<QPushButton>(manager, QStringLiteral("btnClose")));
    });
    Action("actCategory").trigger();

    // The event, for 29 February 2024, listed on 1 March in other years.
    platform.ExpectModal(QStringLiteral("frmEvent"), [&](TForm& editor) {
        platform.ExpectMessage(QStringLiteral("追加しました。"));
        // The option at index 2 makes the event show on 1 March in years without 29 February, as
        // the checks that follow on 2023 and 2025 prove.
        Choose(Find<QComboBox>(editor, QStringLiteral("cmbNonLeapYearProc")), 2);
        TypeInto(Find<QLineEdit>(editor, QStringLiteral("edtTitle")), QStringLiteral("うるう日の記念日"));
        Choose(Find<QComboBox>(editor, QStringLiteral("cmbCategory")), 0);
        Click(Find<QPushButton>(editor, QStringLiteral("btnAdd")));
    });
    Action("actAddEvent").trigger();
    const QString row = QStringLiteral("2024-02-29|記念日|うるう日の記念日");
    EXPECT_EQ(Rows(), QStringList{row});

    Calendar().setSelectedDate(QDate(2023, 3, 1));
    EXPECT_EQ(Rows(), QStringList{row});
    Calendar().setSelectedDate(QDate(2023, 2, 28));
    // 28 February 2023 does not list the event; it belongs to 1 March in that year.
    EXPECT_TRUE(Rows().isEmpty());
    Calendar().setSelectedDate(QDate(2025, 3, 1));
    ASSERT_EQ(Rows(), QStringList{row});

    // Its title changed.
    ClickRow(0);
    platform.ExpectModal(QStringLiteral("frmEvent"), [&](TForm& editor) {
        platform.ExpectMessage(QStringLiteral("更新しました。"));
        TypeInto(Find<QLineEdit>(editor, QStringLiteral("edtTitle")), QStringLiteral("記念日"));
        Click(Find<QPushButton>(editor, QStringLiteral("btnUpdate")));
    });
    Action("actEditEvent").trigger();
    // Only the title changes. The row keeps the event's own date, 2024-02-29, even though the list
    // is shown on 1 March 2025.
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("2024-02-29|記念日|記念日")});
    EXPECT_EQ(window->SelectedRow(), 0);

    // And deleted.
    platform.ExpectConfirm(QStringLiteral("記念日 を削除しますか？"), true)
        .ExpectMessage(QStringLiteral("削除しました。"));
    Action("actDeleteEvent").trigger();
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_EQ(TEvent::Select(TEventCondition()).size(), 0u);
}

namespace {

// One event today (6 April), one two days later (8 April) and one in the next month (10 May), so
// the tests can tell which days the upcoming list and the calendar marks cover.
void SeedTheComingDays()
{
    const int category = AddTestCategory(QStringLiteral("家族"));
    AddTestEvent(2001, 4, 6, QStringLiteral("today"), category);
    AddTestEvent(1990, 4, 8, QStringLiteral("in two days"), category);
    AddTestEvent(1990, 5, 10, QStringLiteral("next month"), category);
}

// Reads the titles from column 5 of the upcoming-days grid, in the order of its rows.
QStringList UpcomingTitles(const TfrmUpcoming& upcoming)
{
    QStringList titles;
    const QAbstractItemModel& model = *Find<QTableView>(upcoming, QStringLiteral("grdUpcoming")).model();
    for (int row = 0; row < model.rowCount(); ++row) titles << model.index(row, 5).data().toString();
    return titles;
}

// A day counts as marked when its date text format on the calendar is bold.
bool IsMarked(const QCalendarWidget& calendar, const QDate& day)
{
    return calendar.dateTextFormat(day).fontWeight() == QFont::Bold;
}

} // namespace

TEST_F(MainDialogsTest, CtrlUShowsWhatIsComingFromTheDayOnShowAndFollowsIt)
{
    Seed(SeedTheComingDays);
    OpenAll();
    Action("actGoNextDay").trigger(); // 7 April
    platform.ExpectModeless(QStringLiteral("frmUpcoming"));
    // Ctrl+U opens the upcoming-days window without blocking. Its list starts at 7 April, so
    // "today" (6 April) is not included and only "in two days" shows.
    QTest::keyClick(window.get(), Qt::Key_U, Qt::ControlModifier);
    platform.VerifyAllUsed();
    TfrmUpcoming& upcoming = *windows->frmUpcoming;
    ASSERT_TRUE(upcoming.isVisible());
    EXPECT_EQ(UpcomingTitles(upcoming), QStringList({"in two days"}));

    // The main calendar's day is the first day of the list.
    Action("actGoPreviousday").trigger();
    // Moving back to 6 April brings that day's event into the upcoming list, before the 8 April
    // one.
    EXPECT_EQ(UpcomingTitles(upcoming), QStringList({"today", "in two days"}));
    Calendar().setSelectedDate(QDate(2024, 5, 1));
    EXPECT_EQ(UpcomingTitles(upcoming), QStringList({"next month"}));
}

TEST_F(MainDialogsTest, EditingFromTheComingDaysRebuildsTheDayListAndTheMarks)
{
    Seed(SeedTheComingDays);
    OpenAll();
    // 8 April has an event, so it is bold; 9 April has none.
    EXPECT_TRUE(IsMarked(Calendar(), QDate(2024, 4, 8)));
    EXPECT_FALSE(IsMarked(Calendar(), QDate(2024, 4, 9)));
    platform.ExpectModeless(QStringLiteral("frmUpcoming"));
    Action("actUpcoming").trigger();
    TfrmUpcoming& upcoming = *windows->frmUpcoming;

    // "in two days" moves to today.
    auto& list = Find<QTableView>(upcoming, QStringLiteral("grdUpcoming"));
    // Row 1 of the list from 6 April is "in two days". This click selects it, and Return then
    // opens the editor on it.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(1, 5)).center());
    platform.ExpectModal(QStringLiteral("frmEvent"), [&](TForm& editor) {
        platform.ExpectMessage(QStringLiteral("更新しました。"));
        TypeInto(Find<QLineEdit>(editor, QStringLiteral("edtDay")), QStringLiteral("6"));
        Click(Find<QPushButton>(editor, QStringLiteral("btnUpdate")));
    });
    QTest::keyClick(&list, Qt::Key_Return);
    platform.VerifyAllUsed();
    // Both events now fall on 6 April. They are listed in order of year, 1990 before 2001.
    EXPECT_EQ(Rows(), QStringList({"1990-04-06|家族|in two days", "2001-04-06|家族|today"}));
    EXPECT_EQ(UpcomingTitles(upcoming), QStringList({"in two days", "today"}));
    // The marks are rebuilt after the edit, so 8 April is no longer bold.
    EXPECT_FALSE(IsMarked(Calendar(), QDate(2024, 4, 8)));
    EXPECT_TRUE(IsMarked(Calendar(), QDate(2024, 4, 6)));
}

TEST_F(MainDialogsTest, DeletingInTheMainWindowRebuildsTheComingDaysAndTheMarks)
{
    Seed(SeedTheComingDays);
    OpenAll();
    platform.ExpectModeless(QStringLiteral("frmUpcoming"));
    Action("actUpcoming").trigger();
    TfrmUpcoming& upcoming = *windows->frmUpcoming;
    EXPECT_TRUE(IsMarked(Calendar(), QDate(2024, 4, 6)));

    // Row 0 is the only event on 6 April, "today".
    ClickRow(0);
    platform.ExpectConfirm(QStringLiteral("today を削除しますか？"), true)
        .ExpectMessage(QStringLiteral("削除しました。"));
    Action("actDeleteEvent").trigger();
    // The delete in the main window also rebuilds the open upcoming list.
    EXPECT_EQ(UpcomingTitles(upcoming), QStringList({"in two days"}));
    EXPECT_FALSE(IsMarked(Calendar(), QDate(2024, 4, 6)));

    // Turning the page marks the days of the month shown.
    Calendar().setCurrentPage(2024, 5);
    // Turning to May marks 10 May, the day of the "next month" event.
    EXPECT_TRUE(IsMarked(Calendar(), QDate(2024, 5, 10)));
}

TEST_F(MainDialogsTest, ClosingTheProgramStoresTheComingDaysWindowOnlyWhenChanged)
{
    OpenAll();
    platform.ExpectModeless(QStringLiteral("frmUpcoming"));
    Action("actUpcoming").trigger();
    Close();
    windows.reset();
    // The window was opened but not changed, so no key containing Upcoming is written.
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM settings WHERE key LIKE '%Upcoming%';"), 0);

    OpenAll();
    platform.ExpectModeless(QStringLiteral("frmUpcoming"));
    Action("actUpcoming").trigger();
    // Resizing to 720 by 300 counts as a change, so the window's width and height are stored when
    // the program closes.
    windows->frmUpcoming->resize(720, 300);
    Close();
    windows.reset();
    // The keys are joined in key order, so Height comes before Width.
    EXPECT_EQ(QueryText("SELECT group_concat(key || '=' || value, ' ') FROM (SELECT * FROM settings WHERE key LIKE "
                        "'%Upcoming%' ORDER BY key);"),
              QStringLiteral("FormUpcomingHeight=300 FormUpcomingWidth=720"));
}
