// The day view under keyboard and mouse: one row rules the pane and the commands,
// typed and paged calendar dates, Tab, and the sizes that keep every command and
// several rows in view.
#include "MainWindowFixture.h"

#include "common/UDatePattern.h"
#include "dialogs/FCategory.h"
#include "dialogs/FEvent.h"
#include "storage/MCategory.h"
#include "storage/MEvent.h"
#include "support/TestDatabase.h"
#include "support/UserInput.h"

#include <QAction>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// Adds count events on 6 April of the years 2001, 2002 and on, all under one category, so all fall
// on the day the window opens with; in ascending order row i then holds event{i+1} with
// detail{i+1}, which ExpectRowRules relies on.
void SeedEventsOnToday(int count)
{
    const int category = AddTestCategory(QStringLiteral("家族"));
    for (int i = 1; i <= count; ++i)
        AddTestEvent(2000 + i, 4, 6, QStringLiteral("event%1").arg(i), category, 0, QStringLiteral("detail%1").arg(i));
}

} // namespace

// Adds checks that tie the selected row to the detail pane, the enabled commands and the delete
// question, and finds the calendar's inner parts by their object names.
class DayViewKeyboardTest : public MainWindowTest {
protected:
    // The pane shows row's detail, edit and delete are enabled, and delete asks
    // about that row's event.
    void ExpectRowRules(int row)
    {
        SCOPED_TRACE(row);
        // Rows count from 0 while the seeded titles and details count from 1, hence row + 1.
        const QString title = QStringLiteral("event%1").arg(row + 1);
        EXPECT_EQ(window->SelectedRow(), row);
        EXPECT_EQ(Detail().toPlainText(), QStringLiteral("detail%1").arg(row + 1));
        EXPECT_TRUE(Action("actEditEvent").isEnabled());
        EXPECT_TRUE(Action("actDeleteEvent").isEnabled());
        // Answering No stops the delete at the question, so the rows stay for later checks;
        // VerifyAllUsed fails if the expected question, with this row's title, was never asked.
        platform.ExpectConfirm(title + QStringLiteral(" を削除しますか？"), false);
        Action("actDeleteEvent").trigger();
        platform.VerifyAllUsed();
    }
    void ExpectDayShown(const QDate& day)
    {
        EXPECT_EQ(Calendar().selectedDate(), day);
        // This is the label pattern the window uses when none is stored, e.g. 2024年4月6日(土) for the
        // opening day.
        EXPECT_EQ(DateLabel().text(), FormatDatePattern(QStringLiteral("yyyy年m月d日(ddd)"), day));
    }
    QWidget& CalendarPart(const char* name) { return Child(Calendar(), name); }
    static QWidget& Child(const QWidget& parent, const char* name)
    {
        // Throwing instead of returning null makes a missing part fail the test with its name
        // rather than through a null reference.
        auto* child = parent.findChild<QWidget*>(QLatin1String(name));
        if (!child) throw std::logic_error(std::string("no ") + name);
        return *child;
    }
};

TEST_F(DayViewKeyboardTest, TheRowThePaneShowsIsTheRowEditAndDeleteActOn)
{
    Seed([] { SeedEventsOnToday(3); });
    Open();
    // Tab into the list makes a row current; Ctrl with an arrow moves it.
    Grid().setFocus(Qt::TabFocusReason);
    // Focus by Tab alone makes the first row current and selected.
    ExpectRowRules(0);
    QTest::keyClick(&Grid(), Qt::Key_Down, Qt::ControlModifier);
    ExpectRowRules(1);
    // Ctrl+click on the row and a click on the empty area below the rows.
    const QRect row1 = Grid().visualRect(Grid().model()->index(1, 2));
    // Column 2 is the title column; with Ctrl held a click could toggle the row off, yet the row
    // must stay the one selected.
    QTest::mouseClick(Grid().viewport(), Qt::LeftButton, Qt::ControlModifier, row1.center());
    ExpectRowRules(1);
    // Four pixels above the viewport's bottom lies below the three rows at the window's size, so
    // this click hits no row, and the selection must survive it.
    QTest::mouseClick(Grid().viewport(), Qt::LeftButton, {}, QPoint(10, Grid().viewport()->height() - 4));
    ExpectRowRules(1);
    // A day change still leaves nothing selected and both commands disabled.
    Action("actGoNextDay").trigger();
    EXPECT_EQ(window->SelectedRow(), -1);
    EXPECT_FALSE(Action("actDeleteEvent").isEnabled());
}

TEST_F(DayViewKeyboardTest, TabLeavesTheListAndArrowsMoveBetweenItsRows)
{
    Seed([] { SeedEventsOnToday(3); });
    Open();
    Grid().setFocus(Qt::TabFocusReason);
    // A plain Down moves the current row too, from 0 to 1.
    QTest::keyClick(&Grid(), Qt::Key_Down);
    EXPECT_EQ(window->SelectedRow(), 1);
    // Tab takes the focus out of the list instead of moving between cells, and the chosen row
    // stays selected.
    QTest::keyClick(&Grid(), Qt::Key_Tab);
    EXPECT_FALSE(Grid().hasFocus());
    EXPECT_EQ(window->SelectedRow(), 1);
}

TEST_F(DayViewKeyboardTest, ATypedDateGivesThatDayOrLeavesTheDay)
{
    Open();
    auto& view = CalendarPart("qt_calendar_calendarview");
    view.setFocus();
    // The digits and Return go to the calendar's inner view; whether a typed date is taken depends
    // on Qt's calendar, so either that day or the opening day 2024-04-06 passes, but the label
    // must match whichever is shown.
    QTest::keyClicks(&view, QStringLiteral("20230228"));
    QTest::keyClick(&view, Qt::Key_Return);
    QApplication::processEvents();
    const QDate shown = Calendar().selectedDate();
    EXPECT_TRUE(shown == QDate(2023, 2, 28) || shown == QDate(2024, 4, 6)) << shown.toString().toStdString();
    ExpectDayShown(shown);
    // The selectable range runs from year 1 to the end of year 9999, the same bounds Go to date
    // and the command line accept.
    EXPECT_EQ(Calendar().minimumDate(), QDate(1, 1, 1));
    EXPECT_EQ(Calendar().maximumDate(), QDate(9999, 12, 31));
}

TEST_F(DayViewKeyboardTest, PagingTheMonthMovesTheDayAndTheListFollows)
{
    Seed([] {
        const int category = AddTestCategory(QStringLiteral("家族"));
        AddTestEvent(1999, 5, 6, QStringLiteral("may6"), category);
        AddTestEvent(1999, 2, 28, QStringLiteral("feb28"), category);
    });
    Open();
    // From 6 April 2024 the next-month arrow keeps the day number, giving 6 May, and the list
    // reloads to the 1999-05-06 event alone.
    Click(CalendarPart("qt_calendar_nextmonth"));
    ExpectDayShown(QDate(2024, 5, 6));
    EXPECT_EQ(Rows(), QStringList{"1999-05-06|家族|may6"});

    Calendar().setSelectedDate(QDate(2023, 3, 31));
    Click(CalendarPart("qt_calendar_prevmonth"));
    ExpectDayShown(QDate(2023, 2, 28)); // the shorter month's last day
    EXPECT_EQ(Rows(), QStringList{"1999-02-28|家族|feb28"});
    // The page on show follows the selection to February 2023, not only the selected date.
    EXPECT_EQ(Calendar().yearShown(), 2023);
    EXPECT_EQ(Calendar().monthShown(), 2);
}

TEST_F(DayViewKeyboardTest, SizesOfTheToolbarTheCalendarAndItsPanel)
{
    Open();
    EXPECT_EQ(window->findChild<QToolBar*>(QStringLiteral("tlbMain"))->height(), 32);
    // 180 x 160, or the smallest size that shows the whole month in the font used.
    const QSize calendar = Calendar().minimumSizeHint().expandedTo(QSize(180, 160));
    EXPECT_EQ(Calendar().size(), calendar);
    EXPECT_EQ(Calendar().pos(), QPoint(8, 8));
    // The panel is the calendar's height plus 17 but never below 177; at the calendar's smallest
    // height of 160 both give 177.
    EXPECT_EQ(Child(*window, "Panel1").height(), std::max(177, calendar.height() + 17));
    // Only these three buttons are sampled; each must be 32 pixels square, like the toolbar's
    // height.
    for (const char* name : {"btnAddEvent", "btnReload", "btnSortDesc"})
        EXPECT_EQ(Child(*window, name).size(), QSize(32, 32)) << name;
}

TEST_F(DayViewKeyboardTest, At640By480TheListShowsMoreThanFiveRows)
{
    Seed([] { SeedEventsOnToday(10); });
    Open();
    // ASSERT, because the count below only means something at the default 640 x 480 size.
    ASSERT_EQ(window->size(), QSize(640, 480));
    QTableView& grid = Grid();
    int whole = 0;
    // A row counts only if its first cell lies wholly within the viewport; a row cut off at the
    // bottom does not.
    for (int row = 0; row < grid.model()->rowCount(); ++row) {
        if (grid.viewport()->rect().contains(grid.visualRect(grid.model()->index(row, 0)))) ++whole;
    }
    EXPECT_GT(whole, 5);
}

TEST_F(DayViewKeyboardTest, AtTheNarrowestWidthEveryCommandAndTheDateStayOnTheToolbar)
{
    Open();
    Calendar().setSelectedDate(QDate(2024, 12, 25)); // a long label: two-digit month and day
    // Asking for 1 pixel lets the window shrink only to its own minimum width, which must still
    // hold the toolbar's whole size hint.
    window->resize(1, window->height());
    QApplication::processEvents();
    auto* toolbar = window->findChild<QToolBar*>(QStringLiteral("tlbMain"));
    EXPECT_GE(window->width(), toolbar->sizeHint().width());
    for (const char* name :
         {"btnAddEvent", "btnEditEvent", "btnDeleteEvent", "btnSearchEvent", "btnImport", "btnGroup", "btnPreviousDay",
          "btnToday", "btnNextDay", "lblDate", "btnReload", "btnSortAsc", "btnSortDesc"}) {
        QWidget& item = Child(*toolbar, name);
        EXPECT_TRUE(item.isVisible()) << name;
        // Being visible is not enough: each item's geometry must lie inside the toolbar, not run
        // past its right edge.
        EXPECT_TRUE(toolbar->rect().contains(item.geometry())) << name;
    }
    auto& label = *static_cast<QLabel*>(&Child(*toolbar, "lblDate"));
    // The date label's content must be at least as wide as its text, so the long December label is
    // not cut.
    EXPECT_GE(label.contentsRect().width(), label.fontMetrics().horizontalAdvance(label.text()));
    // A visible extension button would mean some items had overflowed into its menu.
    for (auto* extension : toolbar->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        EXPECT_FALSE(extension->isVisible());
}

TEST_F(DayViewKeyboardTest, F6MovesTheFocusToTheDetailAndBackWithoutPuttingItInTheTabChain)
{
    Seed([] { SeedEventsOnToday(3); });
    Open();
    Grid().setFocus(Qt::TabFocusReason);
    QTest::keyClick(&Grid(), Qt::Key_Down);
    ASSERT_EQ(window->SelectedRow(), 1);
    // F6 from the list puts the focus in the detail pane.
    QTest::keyClick(&Grid(), Qt::Key_F6);
    ASSERT_TRUE(Detail().hasFocus());
    // The text can be selected by keyboard, to be copied.
    QTest::keyClick(&Detail(), Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A selects the whole detail of the selected row 1, which is detail2.
    EXPECT_EQ(Detail().textCursor().selectedText(), QStringLiteral("detail2"));
    // Back to where the focus was, with the row still selected.
    QTest::keyClick(&Detail(), Qt::Key_F6);
    EXPECT_TRUE(Grid().hasFocus());
    EXPECT_EQ(window->SelectedRow(), 1);
    // From the calendar and back to the calendar.
    Calendar().setFocus(Qt::TabFocusReason);
    // The focus lands on the calendar's inner view rather than on the calendar itself, so the key
    // goes to whatever widget holds the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_TRUE(Detail().hasFocus());
    QTest::keyClick(&Detail(), Qt::Key_F6);
    // F6 returns the focus to where it came from, here a child of the calendar, hence
    // isAncestorOf.
    EXPECT_TRUE(Calendar().isAncestorOf(QApplication::focusWidget()));
    // Tab still passes the detail by.
    EXPECT_FALSE(Detail().focusPolicy() & Qt::TabFocus);
    // The key is the shortcut of the actSwitchToContent action.
    EXPECT_EQ(Action("actSwitchToContent").shortcut(), QKeySequence(Qt::Key_F6));
}

TEST_F(DayViewKeyboardTest, EnterOnARowEditsItAndDeleteDeletesItAfterTheQuestion)
{
    Seed([] { SeedEventsOnToday(3); });
    Open();
    // Real event and category dialogs, driven through platform so ExpectModal can see frmEvent;
    // only the first two of the five dialog slots are filled.
    TfrmCategory manager(platform);
    TfrmEvent editor(platform, manager);
    window->SetDialogs({&manager, &editor, nullptr, nullptr, nullptr});
    // No row selected: the keys do nothing.
    Grid().setFocus(Qt::OtherFocusReason);
    Grid().selectionModel()->clear();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Delete}) QTest::keyClick(&Grid(), key);
    // An empty Shown list means neither key opened a dialog or asked anything.
    EXPECT_TRUE(platform.Shown().empty());

    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } enterKeys[] = {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};
    // Both the main Return key and the keypad Enter, which Qt reports with KeypadModifier, must
    // open the editor.
    for (const auto& enter : enterKeys) {
        SCOPED_TRACE(enter.key);
        ClickRow(1);
        // The editor must open on the selected row's event; reject closes it as Cancel would,
        // leaving the data as it was.
        platform.ExpectModal(QStringLiteral("frmEvent"), [](TForm& form) {
            EXPECT_EQ(Find<QLineEdit>(form, QStringLiteral("edtTitle")).text(), QStringLiteral("event2"));
            form.reject();
        });
        QTest::keyClick(&Grid(), enter.key, enter.modifiers);
        platform.VerifyAllUsed();
        // The editor was opened to edit the event, not to add a new one.
        EXPECT_EQ(editor.FormMode(), TFormMode::Edit);
    }

    // Delete asks as the delete command does; No keeps the row, Yes deletes it.
    ClickRow(1);
    platform.ExpectConfirm(QStringLiteral("event2 を削除しますか？"), false);
    QTest::keyClick(&Grid(), Qt::Key_Delete);
    EXPECT_EQ(Rows().size(), 3);
    platform.ExpectConfirm(QStringLiteral("event2 を削除しますか？"), true)
        .ExpectMessage(QStringLiteral("削除しました。"));
    QTest::keyClick(&Grid(), Qt::Key_Delete);
    platform.VerifyAllUsed();
    EXPECT_EQ(Rows(), (QStringList{"2001-04-06|家族|event1", "2003-04-06|家族|event3"}));
    // After event2 is deleted the selection stays at row 1, which now holds event3.
    EXPECT_EQ(window->SelectedRow(), 1);
}

TEST_F(DayViewKeyboardTest, GoToDateMovesToATypedDateAndExplainsOneThatIsNoDate)
{
    Seed([] {
        const int category = AddTestCategory(QStringLiteral("家族"));
        AddTestEvent(1990, 2, 28, QStringLiteral("feb28"), category);
    });
    Open();
    const QString caption = QStringLiteral("日付を指定");
    const QString refusal = QStringLiteral("は正しい日付ではありません。");
    struct TCase {
        std::optional<QString> typed; // nothing for Cancel
        QDate shown;                  // the day on show afterwards
        bool refused;
    };
    // The opening day; each case starts from it after actGoToday, so a refused or cancelled date
    // must leave it on show.
    const QDate today(2024, 4, 6);
    // Year 1, full-width digits and dash, slashes, and spaces around the text, a full-width space
    // included, are accepted; 2023-02-29, year 10000, a word and an empty answer are refused with
    // a message, while only Cancel (nullopt) leaves with none.
    const TCase cases[] = {
        {QStringLiteral("1995-02-28"), QDate(1995, 2, 28), false},
        {QStringLiteral(" 2023/3/1 "), QDate(2023, 3, 1), false},
        {QStringLiteral("0001-01-01"), QDate(1, 1, 1), false},
        // Typed with the input method on.
        {QStringLiteral("１９９５－０２－２８"), QDate(1995, 2, 28), false},
        {QStringLiteral("２０２３/３/１　"), QDate(2023, 3, 1), false},
        {QStringLiteral("2023-02-29"), today, true},
        {QStringLiteral("10000-01-01"), today, true},
        {QStringLiteral("明日"), today, true},
        {QStringLiteral(""), today, true},
        {std::nullopt, today, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.typed.value_or(QStringLiteral("(cancel)")).toStdString());
        Action("actGoToday").trigger();
        // Clearing Shown makes front() below the prompt of this case alone.
        platform.ClearShown();
        platform.ExpectPrompt(caption, c.typed);
        if (c.refused) platform.ExpectMessage(QString()); // its text is looked at below
        // Ctrl+G opens the prompt through the window's shortcut.
        QTest::keyClick(window.get(), Qt::Key_G, Qt::ControlModifier);
        platform.VerifyAllUsed();
        // The prompt starts with the day on show.
        ASSERT_FALSE(platform.Shown().empty());
        // The prompt's Detail ends with its preset text, the day on show, after a | separator.
        EXPECT_TRUE(platform.Shown().front().Detail.endsWith(QStringLiteral("|2024-04-06")));
        ExpectDayShown(c.shown);
        const std::vector<QString> boxes = platform.BoxTexts();
        EXPECT_EQ(boxes.size(), c.refused ? 1u : 0u);
        if (c.refused && !boxes.empty()) {
            // The message starts with the typed text in single quotes, a space and then the
            // refusal; for the empty answer that is '' followed by it.
            EXPECT_TRUE(boxes.front().startsWith(u'\'' + c.typed.value_or(QString()) + u'\'' + u' ' + refusal))
                << boxes.front().toStdString();
        }
    }
    // The menu action does what Ctrl+G does, and the list follows the new day.
    platform.ExpectPrompt(caption, QStringLiteral("1990-02-28"));
    Action("actGoToDate").trigger();
    EXPECT_EQ(Rows(), QStringList{"1990-02-28|家族|feb28"});
}

TEST_F(DayViewKeyboardTest, PageKeysTurnTheMonthAndWithCtrlTheYear)
{
    Seed([] {
        const int category = AddTestCategory(QStringLiteral("家族"));
        AddTestEvent(1999, 2, 28, QStringLiteral("feb28"), category);
    });
    Open();
    // Starting on 31 January makes each step cross months of different lengths.
    Calendar().setSelectedDate(QDate(2024, 1, 31));
    QWidget& days = CalendarPart("qt_calendar_calendarview");
    days.setFocus(Qt::TabFocusReason);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QDate shown;
    } steps[] = {
        {Qt::Key_PageDown, Qt::NoModifier, QDate(2024, 2, 29)},
        {Qt::Key_PageUp, Qt::NoModifier, QDate(2024, 1, 29)},
        {Qt::Key_PageDown, Qt::ControlModifier, QDate(2025, 1, 29)},
        {Qt::Key_PageDown, Qt::NoModifier, QDate(2025, 2, 28)},
        {Qt::Key_PageUp, Qt::ControlModifier, QDate(2024, 2, 28)},
        {Qt::Key_PageUp, Qt::ControlModifier, QDate(2023, 2, 28)},
    };
    // Traced: from 31 Jan 2024, PageDown gives 29 Feb (a leap year, clamped), PageUp gives 29 Jan
    // because the clamped day is kept, Ctrl+PageDown 29 Jan 2025, PageDown 28 Feb 2025, then
    // Ctrl+PageUp twice 28 Feb 2024 and 28 Feb 2023.
    for (const auto& step : steps) {
        QTest::keyClick(&days, step.key, step.modifiers);
        SCOPED_TRACE(step.shown.toString(Qt::ISODate).toStdString());
        ExpectDayShown(step.shown);
        EXPECT_EQ(Calendar().yearShown(), step.shown.year());
        EXPECT_EQ(Calendar().monthShown(), step.shown.month());
    }
    EXPECT_EQ(Rows(), QStringList{"1999-02-28|家族|feb28"});
    // At the calendar's ends the year stays.
    Calendar().setSelectedDate(QDate(9999, 6, 1));
    // A year forward from June 9999 would pass the maximum date, so the day must not move.
    QTest::keyClick(&days, Qt::Key_PageDown, Qt::ControlModifier);
    ExpectDayShown(QDate(9999, 6, 1));
}

TEST_F(DayViewKeyboardTest, TheSelectedDayShowsInTheHighlightColourOnlyWhileTheCalendarHasTheFocus)
{
    Open();
    auto& days = static_cast<QAbstractItemView&>(CalendarPart("qt_calendar_calendarview"));
    const QColor highlight = Calendar().palette().color(QPalette::Highlight);
    // The ground of the selected day's cell as painted.
    const auto selectedGround = [&] {
        QApplication::processEvents();
        const QModelIndexList selected = days.selectionModel()->selectedIndexes();
        if (selected.size() != 1) return QColor();
        const QRect cell = days.visualRect(selected.front());
        return days.viewport()->grab().toImage().pixelColor(cell.topLeft() + QPoint(2, 2));
    };
    // The style shades the selection a little.
    const auto nearHighlight = [&](const QColor& colour) {
        return std::abs(colour.red() - highlight.red()) + std::abs(colour.green() - highlight.green()) +
            std::abs(colour.blue() - highlight.blue()) <
            24;
    };
    Grid().setFocus(Qt::TabFocusReason);
    // Taken with the list focused, this is the colour the last check compares against.
    const QColor unfocused = selectedGround();
    EXPECT_TRUE(unfocused.isValid());
    EXPECT_FALSE(nearHighlight(unfocused)) << unfocused.name().toStdString();
    const QSize size = days.size();
    days.setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(nearHighlight(selectedGround())) << selectedGround().name().toStdString();
    EXPECT_EQ(days.size(), size); // nothing moves
    Grid().setFocus(Qt::TabFocusReason);
    // Leaving the calendar must bring back exactly the colour seen before.
    EXPECT_EQ(selectedGround(), unfocused);
}

TEST_F(DayViewKeyboardTest, TheCalendarHeaderReadsYearThenMonthAndNothingCoversIt)
{
    Open();
    auto& year = static_cast<QToolButton&>(CalendarPart("qt_calendar_yearbutton"));
    auto& month = static_cast<QToolButton&>(CalendarPart("qt_calendar_monthbutton"));
    const struct {
        QDate day;
        const char* header;
    } pages[] = {{QDate(2026, 12, 31), "2026年12月"}, {QDate(1, 1, 1), "1年1月"}, {QDate(2024, 4, 6), "2024年4月"}};
    // December gives a two-digit month, year 1 the shortest year text, and the last page returns
    // to the opening day.
    for (const auto& page : pages) {
        SCOPED_TRACE(page.header);
        Calendar().setSelectedDate(page.day);
        // Grabbing forces layout and painting, so the texts and widths read below are current.
        window->grab(); // the header as painted, and laid out for its texts
        QApplication::processEvents();
        EXPECT_EQ(year.text() + month.text(), QString::fromUtf8(page.header));
        EXPECT_LT(year.geometry().right(), month.geometry().left());
        // The arrows beside the header leave the text whole.
        EXPECT_LT(CalendarPart("qt_calendar_prevmonth").geometry().right(), year.geometry().left());
        EXPECT_LT(month.geometry().right(), CalendarPart("qt_calendar_nextmonth").geometry().left());
        const int yearText = year.fontMetrics().horizontalAdvance(year.text());
        const int monthText = month.fontMetrics().horizontalAdvance(month.text());
        EXPECT_GE(year.width(), yearText);
        EXPECT_GE(month.width(), monthText);
        // The year's text and the month's read as one: no wider gap between them
        // than a narrow blank.
        const int yearEnd = year.x() + (year.width() + yearText) / 2;
        const int monthStart = month.x() + (month.width() - monthText) / 2;
        EXPECT_LE(monthStart - yearEnd, month.fontMetrics().horizontalAdvance(u' ') * 2) << monthStart - yearEnd;
        // No menu arrow is painted over the month: beside its centred text the button
        // shows only its ground.
        const QImage painted = month.grab().toImage();
        // The pixel at (1,1) is taken as the button's ground.
        const QColor ground = painted.pixelColor(1, 1);
        // Scans from one pixel right of the centred month text to one short of the right edge,
        // skipping the outermost row and column.
        for (int x = (month.width() + monthText) / 2 + 1; x < painted.width() - 1; ++x)
            for (int y = 1; y < painted.height() - 1; ++y) ASSERT_EQ(painted.pixelColor(x, y), ground) << x << "," << y;
    }
}
