// The window of what is coming, driven through its controls: the columns of each
// row, the number of days and the category, opening the editor on a row, a row
// whose event was deleted meanwhile, the edges of the span, and its measurements.
#include "CommitBetweenReads.h"
#include "dialogs/FCategory.h"
#include "dialogs/FEvent.h"
#include "storage/MEvent.h"
#include "storage/MOccasion.h"
#include "storage/MSettings.h"
#include "support/ScriptedPlatform.h"
#include "support/TestDatabase.h"
#include "support/UserInput.h"
#include "upcoming/FUpcoming.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test drives one real list window, built with the event and category forms it opens, on a
// scripted platform that checks which windows and messages are shown. Members are built in
// declaration order. The two categories therefore exist before any form is built. frmCategory
// comes before frmEvent, and frmEvent before frmUpcoming, which refers to it. The control
// references are bound last.
class UpcomingWindowTest : public DatabaseTest {
protected:
    // Today is fixed at Monday 2023-02-20, so 今日, 明日, the day counts and the years since come out
    // the same on every run.
    UpcomingWindowTest() { platform.SetToday(QDate(2023, 2, 20)); }

    // Shows the window with the list starting on first.
    void Open(const QDate& first = QDate(2023, 2, 20))
    {
        frmUpcoming.SetFirstDay(first);
        // The show is expected before it happens, and VerifyAllUsed then checks that the
        // expectation was used.
        platform.ExpectModeless(QStringLiteral("frmUpcoming"));
        platform.ShowModeless(frmUpcoming);
        platform.VerifyAllUsed();
    }
    QStringList Column(int column) const
    {
        QStringList texts;
        const QAbstractItemModel& model = *List.model();
        // Reads the display text of every row of one column, as the user sees it.
        for (int row = 0; row < model.rowCount(); ++row) texts << model.index(row, column).data().toString();
        return texts;
    }
    // The row's texts up to the title.
    QStringList Row(int row) const
    {
        QStringList texts;
        const QAbstractItemModel& model = *List.model();
        // Columns 0 to 5 are 日付, あと, 経過, 記録日, カテゴリー and タイトル; the notice column 6 is read through
        // Column instead.
        for (int column = 0; column <= 5; ++column) texts << model.index(row, column).data().toString();
        return texts;
    }
    QStringList Titles() const { return Column(5); }
    void ClickRow(int row)
    {
        // Clicking the middle of the title cell, in viewport coordinates, selects the row the way
        // a mouse user does.
        QTest::mouseClick(List.viewport(), Qt::LeftButton, {}, List.visualRect(List.model()->index(row, 5)).center());
    }
    QStringList CategoryItems() const
    {
        QStringList items;
        for (int i = 0; i < Category.count(); ++i)
            items << Category.itemText(i) + QLatin1Char('=') + Category.itemData(i).toString();
        return items;
    }
    int EventCount() { return db.ScalarInt("SELECT COUNT(*) FROM events;"); }

    // Added in this order, 仕事 comes before 家庭 in the category list unless a test reorders them.
    int work = db.AddCategory(QStringLiteral("仕事"));
    int home = db.AddCategory(QStringLiteral("家庭"));
    TScriptedPlatform platform;
    // Each form is handed the one it opens: the list opens the event editor, which is given the
    // category form.
    TfrmCategory frmCategory{platform};
    TfrmEvent frmEvent{platform, frmCategory};
    TfrmUpcoming frmUpcoming{platform, frmEvent};
    // These bind by objectName once frmUpcoming is built, which is why they are declared after it.
    QSpinBox& Days = Find<QSpinBox>(frmUpcoming, "spnDays");
    QCheckBox& DueOnly = Find<QCheckBox>(frmUpcoming, "chkDueOnly");
    QComboBox& Category = Find<QComboBox>(frmUpcoming, "cmbCategory");
    QTableView& List = Find<QTableView>(frmUpcoming, "grdUpcoming");
    QPlainTextEdit& Detail = Find<QPlainTextEdit>(frmUpcoming, "memContent");
};

} // namespace

TEST_F(UpcomingWindowTest, ListsTheComingDaysWithHowFarOffAndTheYearsSince)
{
    // 2022-03-22 falls on 2023-03-22, 30 days from today and one past the span, whose last day is
    // 2023-03-21, listed as 29日後.
    db.AddEvent(2022, 3, 22, QStringLiteral("31日目"), home);
    db.AddEvent(2021, 3, 21, QStringLiteral("30日目"), home);
    // Recorded in a later year, yet listed on its day, with nothing in 経過.
    db.AddEvent(2030, 2, 25, QStringLiteral("未来の記録"), home);
    // Rule 2 moves a 29 February event to 1 March in a common year; the rule 0 event below is left
    // out of 2023.
    db.AddEvent(2000, 2, 29, QStringLiteral("閏日"), work, 2, QStringLiteral("三月一日に"));
    db.AddEvent(2000, 2, 29, QStringLiteral("閏日なし"), work, 0);
    db.AddEvent(1990, 2, 21, QStringLiteral("明日の"), work);
    db.AddEvent(1990, 2, 21, QStringLiteral("明日の家庭"), home);
    db.AddEvent(1985, 2, 21, QStringLiteral("明日の古い"), home);
    db.AddEvent(2023, 2, 20, QStringLiteral("今日の"), home);
    // It fell yesterday, before the list's first day, so it is not listed.
    db.AddEvent(2021, 2, 19, QStringLiteral("昨日の"), home);
    Open();

    EXPECT_EQ(frmUpcoming.windowTitle(), QStringLiteral("今後の記念日"));
    QStringList headers;
    for (int column = 0; column < 6; ++column) headers << List.model()->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(headers, QStringList({"日付", "あと", "経過", "記録日", "カテゴリー", "タイトル"}));
    EXPECT_EQ(Days.value(), 30);
    EXPECT_EQ(Days.minimum(), 1);
    EXPECT_EQ(Days.maximum(), 366);

    // By falling day, then recorded date, then category position.
    const QStringList rows[] = {
        {"2023年2月20日(月)", "今日", "", "2023-02-20", "家庭", "今日の"},
        {"2023年2月21日(火)", "明日", "38年", "1985-02-21", "家庭", "明日の古い"},
        {"2023年2月21日(火)", "明日", "33年", "1990-02-21", "仕事", "明日の"},
        {"2023年2月21日(火)", "明日", "33年", "1990-02-21", "家庭", "明日の家庭"},
        {"2023年2月25日(土)", "5日後", "", "2030-02-25", "家庭", "未来の記録"},
        {"2023年3月1日(水)", "9日後", "23年", "2000-02-29", "仕事", "閏日"},
        {"2023年3月21日(火)", "29日後", "2年", "2021-03-21", "家庭", "30日目"},
    };
    // On 21 February the 1985 row comes first by its recorded date, and of the two 1990 rows 仕事
    // comes before 家庭 by category position.
    ASSERT_EQ(List.model()->rowCount(), int(std::size(rows)));
    for (int row = 0; row < int(std::size(rows)); ++row) EXPECT_EQ(Row(row), rows[row]) << row;

    // Nothing is selected at first; a row shows its detail read-only.
    EXPECT_EQ(frmUpcoming.SelectedRow(), -1);
    EXPECT_TRUE(Detail.isReadOnly());
    // Row 5 is 閏日, the only event given a detail text.
    ClickRow(5);
    EXPECT_EQ(Detail.toPlainText(), QStringLiteral("三月一日に"));

    // In a leap year every 29 February event falls on its own day, whatever its rule.
    Days.setValue(3);
    // Three days from 2024-02-28 are 28 February, 29 February and 1 March, so both leap-day events
    // land on the 29th; 24年 is 2024 less 2000.
    frmUpcoming.SetFirstDay(QDate(2024, 2, 28));
    EXPECT_EQ(Titles(), QStringList({"閏日", "閏日なし"}));
    EXPECT_EQ(Row(1), QStringList({"2024年2月29日(木)", "翌日", "24年", "2000-02-29", "仕事", "閏日なし"}));
    // The list read for the new first day has no row selected, so the detail is blank.
    EXPECT_EQ(Detail.toPlainText(), QString());
}

TEST_F(UpcomingWindowTest, EraDatesShowTheDaysAndTheRecordedDatesInEraYears)
{
    // 2019-02-21 lies before the era changed in May 2019, so the recorded date reads 平成31 while
    // the falling day reads 令和5.
    db.AddEvent(2019, 2, 21, QStringLiteral("令和の前"), home);
    TSettings::SetJapaneseEraDates(true);
    Open();
    EXPECT_EQ(Row(0), QStringList({"令和5年2月21日(火)", "明日", "4年", "平成31年2月21日", "家庭", "令和の前"}));
    // The date columns grow to show long era dates whole.
    EXPECT_GT(List.columnWidth(0), List.fontMetrics().horizontalAdvance(QStringLiteral("昭和63年12月28日(水)")));
    EXPECT_GT(List.columnWidth(3), List.fontMetrics().horizontalAdvance(QStringLiteral("昭和63年12月28日")));

    // Switched off while the window is open: the next reading shows the stored patterns.
    TSettings::SetJapaneseEraDates(false);
    // RefreshEvents reads the setting again; nothing else changes between the two rows compared.
    frmUpcoming.RefreshEvents();
    EXPECT_EQ(Row(0), QStringList({"2023年2月21日(火)", "明日", "4年", "2019-02-21", "家庭", "令和の前"}));
}

TEST_F(UpcomingWindowTest, TheDaysAreCountedFromTheFirstListedDayWhichTheWindowNames)
{
    db.AddEvent(2021, 2, 19, QStringLiteral("昨日の"), home);
    db.AddEvent(2021, 2, 20, QStringLiteral("今日の"), home);
    db.AddEvent(2021, 2, 21, QStringLiteral("明日の"), home);
    db.AddEvent(2021, 5, 16, QStringLiteral("五月の"), home);
    db.AddEvent(2021, 5, 17, QStringLiteral("五月の翌日"), home);
    QLabel& span = Find<QLabel>(frmUpcoming, "lblSpan");
    // With events on 19, 20 and 21 February, a first day of 2023-02-19 with 3 days covers exactly
    // those three days, read as 当日, 翌日 and 2日後.
    const struct {
        QDate first;
        int days;
        const char* span;
        QStringList until; // of every row, in order
    } cases[] = {
        // Today: counted as from today.
        {QDate(2023, 2, 20), 3, "2023年2月20日(月)から3日間", {"今日", "明日"}},
        // A past day: its own day and the one after, not "1日前".
        {QDate(2023, 2, 19), 3, "2023年2月19日(日)から3日間", {"当日", "翌日", "2日後"}},
        // A later day: not "85日後" from today.
        {QDate(2023, 5, 16), 2, "2023年5月16日(火)から2日間", {"当日", "翌日"}},
        {QDate(2023, 5, 15), 7, "2023年5月15日(月)から7日間", {"翌日", "2日後"}},
        // The list stops at the last day there is, and so does the count of days.
        {QDate(9999, 12, 30), 5, "9999年12月30日(木)から2日間", {}},
    };
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.span);
        // Days is set before the first day, so each case's label and list reflect both of its
        // values while the window stays open across cases.
        Days.setValue(c.days);
        frmUpcoming.SetFirstDay(c.first);
        EXPECT_EQ(span.text(), QString::fromUtf8(c.span));
        EXPECT_EQ(Column(1), c.until);
    }
    // The header still reads あと.
    EXPECT_EQ(List.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("あと"));
}

TEST_F(UpcomingWindowTest, AListOverTheNewYearShowsOneStateOfTheFile)
{
    db.AddEvent(1990, 12, 31, QStringLiteral("大晦日"), home);
    // Four days from 2023-12-30 run to 2024-01-02, so the list is read for 2023 and then for 2024;
    // the other program acts before the second read.
    Days.setValue(4);
    // Another program moves the event to 1 January between the two years' reads.
    const TCommitBetweenReads other(db.Path(), 2,
                                    "UPDATE events SET date = 19900101, date_ind = 101 WHERE date_ind = 1231;");
    Open(QDate(2023, 12, 30));
    EXPECT_TRUE(other.Tried());
    // The reader keeps the file across both reads, so the move to 1 January does not commit and
    // only 31 December is listed.
    EXPECT_FALSE(other.Committed());
    EXPECT_EQ(Column(0), QStringList({"2023年12月31日(日)"}));

    // The read holds nothing once the list is shown.
    db.Connection().ExecSQL("UPDATE events SET date = 19900101, date_ind = 101;");
    // date_ind pairs with date as month and day, 1231 before and 101 after; this shows the update
    // was committed once the list stood shown.
    EXPECT_EQ(FileScalarInt(db.Path(), "SELECT date_ind FROM events;"), 101);
    frmUpcoming.RefreshEvents();
    EXPECT_EQ(Column(0), QStringList({"2024年1月1日(月)"}));
}

TEST_F(UpcomingWindowTest, TheNumberOfDaysAndTheCategoryChooseTheRows)
{
    // 3 - sort_order swaps orders 1 and 2, which also puts 今日の家庭 above 今日の仕事, since both share a
    // day and a recorded date.
    db.Connection().ExecSQL("UPDATE categories SET sort_order = 3 - sort_order;"); // 家庭 before 仕事
    const int empty = db.AddCategory(QStringLiteral("空"));
    db.AddEvent(1990, 2, 20, QStringLiteral("今日の仕事"), work);
    db.AddEvent(1990, 2, 20, QStringLiteral("今日の家庭"), home);
    db.AddEvent(1990, 2, 22, QStringLiteral("三日目"), home);
    // 19 February next falls on 2024-02-19, the 365th day counting today as the first, so only
    // spans of 365 days or more list it.
    db.AddEvent(1990, 2, 19, QStringLiteral("来年の"), work);
    Open();

    EXPECT_EQ(CategoryItems(),
              QStringList({QStringLiteral("すべて=-1"), QStringLiteral("家庭=%1").arg(home),
                           QStringLiteral("仕事=%1").arg(work), QStringLiteral("空=%1").arg(empty)}));
    EXPECT_EQ(Titles(), QStringList({"今日の家庭", "今日の仕事", "三日目"}));

    // With 366 days the span ends on 2024-02-20, so the two events of 20 February appear again at
    // its end; category index 3 is 空, which has no events.
    struct {
        int days, categoryIndex;
        QStringList titles;
    } cases[] = {
        {1, 0, {"今日の家庭", "今日の仕事"}},
        {2, 0, {"今日の家庭", "今日の仕事"}},
        {3, 0, {"今日の家庭", "今日の仕事", "三日目"}},
        {3, 1, {"今日の家庭", "三日目"}},
        {3, 2, {"今日の仕事"}},
        {3, 3, {}},
        {365, 2, {"今日の仕事", "来年の"}},
        {366, 0, {"今日の家庭", "今日の仕事", "三日目", "来年の", "今日の家庭", "今日の仕事"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.days << " days, category " << c.categoryIndex);
        // Category first, then days: each case sets both, so none leans on the case before it.
        Choose(Category, c.categoryIndex);
        Days.setValue(c.days);
        EXPECT_EQ(Titles(), c.titles);
    }

    // Typed days take effect when the typing is done, not at every digit.
    Choose(Category, 0);
    Days.selectAll();
    // The value would be 2 after this digit alone, yet the list still holds the six rows of 366
    // days.
    QTest::keyClicks(&Days, QStringLiteral("2"));
    EXPECT_EQ(Titles().size(), 6);
    QTest::keyClicks(&Days, QStringLiteral("0"));
    // Return ends the typing; 20 days lists the three rows up to 22 February.
    QTest::keyClick(&Days, Qt::Key_Return);
    EXPECT_EQ(Titles(), QStringList({"今日の家庭", "今日の仕事", "三日目"}));

    // Digits typed with the input method on read as their ASCII forms.
    TypeInto(*Days.findChild<QLineEdit*>(), QStringLiteral("１"));
    QTest::keyClick(&Days, Qt::Key_Return);
    EXPECT_EQ(Days.value(), 1);
    EXPECT_EQ(Titles(), QStringList({"今日の家庭", "今日の仕事"}));
}

TEST_F(UpcomingWindowTest, TheNoticeColumnMarksTheDueRowsAndTheDueOnlyListReachesAsFarAsEachNotice)
{
    // notice_days is set straight in the table after each event is added; -1 is stored for no
    // notice and shown as 通知しない.
    const auto add = [this](int month, int day, const char16_t* title, int category, int notice, int rule = 0) {
        const int id = db.AddEvent(1990, month, day, QString::fromUtf16(title), category, rule);
        db.Connection().ExecSQL(
            ("UPDATE events SET notice_days = " + std::to_string(notice) + " WHERE id = " + std::to_string(id) + ";")
                .c_str());
    };
    add(2, 20, u"今日", home, 0);
    // Two days ahead with three days' notice, so it is due and marked ●.
    add(2, 22, u"二日後", work, 3);
    // Five days ahead with two days' notice, so it is not yet due and is left unmarked.
    add(2, 25, u"五日後", home, 2);
    add(2, 26, u"通知なし", home, -1);
    add(2, 29, u"閏日", work, 10, 2); // 1 March 2023, nine days ahead
    add(4, 1, u"四月", home, 45);     // 40 days ahead: beyond the 30 listed days
    Open();

    EXPECT_EQ(List.model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("通知"));
    EXPECT_EQ(Titles(), QStringList({"今日", "二日後", "五日後", "通知なし", "閏日"}));
    // ● marks a row whose days ahead are within its notice days; a notice of 0 days reads 当日.
    EXPECT_EQ(Column(6), QStringList({"● 当日", "● 3日前", "2日前", "通知しない", "● 10日前"}));
    // The column must fit the widest mark, the one for 365 days.
    EXPECT_GE(List.columnWidth(6), List.fontMetrics().horizontalAdvance(QStringLiteral("● 365日前")));

    // Only the due ones, as far ahead as their notice days; in one category; and from
    // another first day.
    Click(DueOnly);
    // 四月 joins though it is 40 days ahead, because its 45 days' notice reaches it; 五日後 and 通知なし
    // drop out, and Days no longer applies.
    EXPECT_EQ(Titles(), QStringList({"今日", "二日後", "閏日", "四月"}));
    EXPECT_EQ(Find<QLabel>(frmUpcoming, "lblSpan").text(), QStringLiteral("2023年2月20日(月)に通知するもの"));
    EXPECT_FALSE(Days.isEnabled());
    Choose(Category, 2);
    // Index 2 is 家庭 in the default order, leaving 今日 and 四月.
    EXPECT_EQ(Titles(), QStringList({"今日", "四月"}));
    Choose(Category, 0);
    frmUpcoming.SetFirstDay(QDate(2023, 2, 23));
    // From 2023-02-23, 五日後 is two days ahead with two days' notice, 閏日 six days ahead with ten,
    // and 四月 37 days ahead with 45; the earlier events lie behind the first day.
    EXPECT_EQ(Titles(), QStringList({"五日後", "閏日", "四月"}));
    EXPECT_EQ(Column(6), QStringList({"● 2日前", "● 10日前", "● 45日前"}));

    Click(DueOnly);
    EXPECT_TRUE(Days.isEnabled());
    // The plain 30-day list from 23 February reaches 2023-03-24, so 四月 drops out and 通知なし returns.
    EXPECT_EQ(Titles(), QStringList({"五日後", "通知なし", "閏日"}));
}

TEST_F(UpcomingWindowTest, AnEmptyDatabaseAndTheLastDayThereIs)
{
    Open();
    EXPECT_EQ(List.model()->rowCount(), 0);
    // Without reordering, the categories follow their creation order after すべて.
    EXPECT_EQ(CategoryItems(),
              QStringList({QStringLiteral("すべて=-1"), QStringLiteral("仕事=%1").arg(work),
                           QStringLiteral("家庭=%1").arg(home)}));

    // A span past the year 9999 stops at its last day.
    db.AddEvent(1990, 12, 31, QStringLiteral("大晦日"), home);
    db.AddEvent(1990, 1, 1, QStringLiteral("元日"), home);
    frmUpcoming.SetFirstDay(QDate(9999, 12, 30));
    EXPECT_EQ(Column(0), QStringList({"9999年12月31日(金)"}));
    // 元日 would fall on 1 January of year 10000, past the last day, so only 大晦日 is listed.
    EXPECT_EQ(Titles(), QStringList({"大晦日"}));
}

TEST_F(UpcomingWindowTest, DoubleClickOrEnterEditsTheRowsEventAndTheListIsReadAgain)
{
    db.AddEvent(1990, 2, 21, QStringLiteral("誕生日"), home);
    const int anniversary = db.AddEvent(2010, 2, 22, QStringLiteral("記念日"), work);
    Open();
    // Counts each closing of an editor the list opened, whether it saved or not.
    QSignalSpy closed(&frmUpcoming, &TfrmUpcoming::EventEditorClosed);

    // Row 1 is 記念日, the later of the two events.
    ClickRow(1);
    // Set before the key press that shows the editor; the callback runs while the editor is open
    // and saves the change.
    platform.ExpectModal(QStringLiteral("frmEvent"), [&](TForm& editor) {
        EXPECT_EQ(frmEvent.FormMode(), TFormMode::Edit);
        EXPECT_EQ(frmEvent.EventId(), anniversary);
        TypeInto(Find<QLineEdit>(editor, "edtTitle"), QStringLiteral("結婚記念日"));
        // Day 20 moves the event to 2010-02-20, which falls today, so it sorts above 誕生日.
        TypeInto(Find<QLineEdit>(editor, "edtDay"), QStringLiteral("20"));
        platform.ExpectMessage(QStringLiteral("更新しました。"));
        Click(Find<QPushButton>(editor, "btnUpdate"));
    });
    QTest::keyClick(&List, Qt::Key_Return);
    platform.VerifyAllUsed();
    // The event moved to today: the list is read again; the row position stays.
    EXPECT_EQ(Titles(), QStringList({"結婚記念日", "誕生日"}));
    // The row index is kept, though row 1 now holds 誕生日.
    EXPECT_EQ(frmUpcoming.SelectedRow(), 1);
    EXPECT_EQ(closed.count(), 1);

    platform.ExpectModal(QStringLiteral("frmEvent"), [](TForm& editor) {
        EXPECT_EQ(Find<QLineEdit>(editor, "edtTitle").text(), QStringLiteral("結婚記念日"));
        editor.reject();
    });
    ClickRow(0);
    // A double-click opens the same editor as Return; this time it is cancelled.
    QTest::mouseDClick(List.viewport(), Qt::LeftButton, {}, List.visualRect(List.model()->index(0, 5)).center());
    platform.VerifyAllUsed();
    // Cancelling emits the signal as well.
    EXPECT_EQ(closed.count(), 2);
    EXPECT_TRUE(frmUpcoming.isVisible());
}

TEST_F(UpcomingWindowTest, ARowWhoseEventWasDeletedSaysSoAndChangesNothing)
{
    db.AddEvent(1990, 2, 20, QStringLiteral("残る"), home);
    const int gone = db.AddEvent(1990, 2, 21, QStringLiteral("消える"), home);
    Open();
    // Selects 消える, row 1, before another window deletes it.
    ClickRow(1);
    TEvent::DeleteById(gone); // by another window while this one is open
    // Every row's id, title and date joined, to show below that nothing was written.
    const QString before = db.ScalarText("SELECT group_concat(id || title || date) FROM events;");
    QSignalSpy closed(&frmUpcoming, &TfrmUpcoming::EventEditorClosed);

    platform.ExpectMessage(QStringLiteral("このイベントは既に削除されています。"));
    // Enter on the keypad acts on a row as Return does.
    QTest::keyClick(&List, Qt::Key_Enter);
    platform.VerifyAllUsed(); // no editor was shown
    EXPECT_EQ(Titles(), QStringList({"残る"}));
    // The list is read again without the deleted event, leaving one row.
    EXPECT_EQ(frmUpcoming.SelectedRow(), 0);
    EXPECT_EQ(db.ScalarText("SELECT group_concat(id || title || date) FROM events;"), before);
    EXPECT_EQ(closed.count(), 0);

    // The owner's refresh after a delete reads the list again the same way.
    TEvent::DeleteById(db.ScalarInt("SELECT id FROM events;"));
    // With the table empty, the rows, the selection and the detail all clear.
    frmUpcoming.RefreshEvents();
    EXPECT_EQ(Titles(), QStringList());
    EXPECT_EQ(frmUpcoming.SelectedRow(), -1);
    EXPECT_EQ(Detail.toPlainText(), QString());
}

TEST_F(UpcomingWindowTest, ACategoryDeletedMeanwhileFallsBackToAll)
{
    const int gone = db.AddCategory(QStringLiteral("消える"));
    db.AddEvent(1990, 2, 20, QStringLiteral("今日の"), home);
    Open();
    // Index 3 is 消える, after すべて, 仕事 and 家庭; it has no events.
    Choose(Category, 3);
    EXPECT_EQ(Titles(), QStringList());
    db.Connection().ExecSQL(("DELETE FROM categories WHERE id = " + std::to_string(gone) + ";").c_str());
    frmUpcoming.RefreshEvents();
    // The combo box returns to すべて, whose data is -1.
    EXPECT_EQ(Category.currentData().toInt(), -1);
    EXPECT_EQ(Titles(), QStringList({"今日の"}));
}

TEST_F(UpcomingWindowTest, MeasurementsAreKeptOnlyWhenChanged)
{
    Open();
    // Closing without changing anything writes no row to settings.
    frmUpcoming.Close(mrCancel);
    EXPECT_FALSE(frmUpcoming.isVisible());
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM settings;"), 0);

    Open();
    // The title column starts at least 200 wide.
    EXPECT_GE(List.horizontalHeader()->sectionSize(5), 200);
    // The title fills the room up to the notice column, the last one.
    EXPECT_TRUE(FillsTheList(List, 6));
    frmUpcoming.resize(700, 450);
    List.horizontalHeader()->resizeSection(5, 260);
    // Closing by the button stores the window size and the title width that were changed, each
    // under its own key.
    Click(Find<QPushButton>(frmUpcoming, "btnClose"));
    EXPECT_EQ(
        db.ScalarText("SELECT group_concat(key || '=' || value, ' ') FROM (SELECT * FROM settings ORDER BY key);"),
        QStringLiteral("FormUpcomingHeight=450 FormUpcomingWidth=700 UpcomingTitleWidth=260"));

    Open();
    // The stored size is applied when the window opens again.
    EXPECT_EQ(frmUpcoming.size(), QSize(700, 450));
    EXPECT_EQ(List.horizontalHeader()->sectionSize(0), 130);
    // Where the window leaves less room than that, the title shows its stored width.
    frmUpcoming.resize(500, 450);
    EXPECT_EQ(List.horizontalHeader()->sectionSize(5), 260);
}

TEST_F(UpcomingWindowTest, TheTitleTakesTheRoomTheWindowGainsAndOnlyADragChangesTheStoredWidths)
{
    // A title of 100 characters, wider than the title column at first.
    db.AddEvent(2001, 2, 21, QString(100, u'i'), work);
    const auto stored = [this] {
        return db.ScalarText(
            "SELECT group_concat(key || '=' || value, ' ') FROM (SELECT * FROM settings ORDER BY key);");
    };
    Open();
    frmUpcoming.resize(880, 500);
    // The title fills the room up to the notice column, the last one.
    EXPECT_TRUE(FillsTheList(List, 6));
    // Growing the window widens the title column to its whole text plus a margin of 8.
    EXPECT_GE(List.columnWidth(5), List.fontMetrics().horizontalAdvance(Titles().value(0)) + 8);
    // The columns were not dragged: none of their widths is stored.
    frmUpcoming.Close(mrCancel);
    // Only the form size is stored, since the title's width came from the resize and not from a
    // drag.
    EXPECT_EQ(stored(), QStringLiteral("FormUpcomingHeight=500 FormUpcomingWidth=880"));

    Open();
    // Dragging the edge of the category column, section 4, by 20 pixels stores that column's width
    // and no other.
    DragColumnEdge(*List.horizontalHeader(), 4, 20);
    EXPECT_TRUE(FillsTheList(List, 6));
    frmUpcoming.Close(mrCancel);
    EXPECT_EQ(stored(), QStringLiteral("FormUpcomingHeight=500 FormUpcomingWidth=880 UpcomingCategoryWidth=100"));
}

TEST_F(UpcomingWindowTest, ASizeStoredForALargerScreenIsFittedAndStaysStoredUntilTheUserResizes)
{
    TSettings::SetUpcomingMeasure(TUpcomingMeasure::FormWidth, 3000);
    TSettings::SetUpcomingMeasure(TUpcomingMeasure::FormHeight, 2000);
    const auto stored = [this] {
        return db.ScalarText("SELECT group_concat(key || '=' || value, ' ') FROM (SELECT * FROM settings WHERE key "
                             "LIKE 'FormUpcoming%' ORDER BY key);");
    };
    // A stored size of 3000 by 2000 is fitted to the screen when the window opens.
    Open();
    const QRect available = frmUpcoming.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(frmUpcoming.frameGeometry()));
    const QWidget& close = Find<QPushButton>(frmUpcoming, "btnClose");
    // The frame lies within the screen's available area, and the close button lies within the
    // window.
    EXPECT_TRUE(frmUpcoming.rect().contains(QRect(close.mapTo(&frmUpcoming, QPoint()), close.size())));
    frmUpcoming.Close(mrCancel);
    // Fitting the window to the screen leaves the stored size as it was.
    EXPECT_EQ(stored(), QStringLiteral("FormUpcomingHeight=2000 FormUpcomingWidth=3000"));

    Open();
    frmUpcoming.resize(600, 400);
    frmUpcoming.Close(mrCancel);
    // A resize by the user replaces the stored size.
    EXPECT_EQ(stored(), QStringLiteral("FormUpcomingHeight=400 FormUpcomingWidth=600"));
}

TEST_F(UpcomingWindowTest, TheColumnOfYearsSaysWhatTheDayIsAndListsAMemorialsOneOffDays)
{
    // Born 1963-02-21, so on 2023-02-21 that is 60 years, read as 満60歳 還暦.
    TOccasion::SetKind(db.AddEvent(1963, 2, 21, QStringLiteral("父"), home), TOccasionKind::Birthday);
    // Died 2021-02-22, so the anniversary in 2023 is the second, read as 三回忌.
    TOccasion::SetKind(db.AddEvent(2021, 2, 22, QStringLiteral("祖父"), home), TOccasionKind::Memorial);
    // Died on 2022-12-25: 四十九日 on 2023-02-11 (before the span), 百か日 on 2023-04-03.
    TOccasion::SetKind(db.AddEvent(2022, 12, 25, QStringLiteral("祖母"), work, 0, QStringLiteral("法要")),
                       TOccasionKind::Memorial);
    // Died on 2023-01-04: 四十九日 on 2023-02-21, 百か日 on 2023-04-13.
    TOccasion::SetKind(db.AddEvent(2023, 1, 4, QStringLiteral("叔父"), work), TOccasionKind::Memorial);
    Open();
    // Sixty days from 2023-02-20 run to 2023-04-20 and reach both 百か日. The day of death counts as
    // day one, so 2023-01-04 plus 48 days is 2023-02-21, and plus 99 days is 2023-04-13.
    Days.setValue(60);
    const QStringList rows[] = {
        {"2023年2月21日(火)", "明日", "満60歳 還暦", "1963-02-21", "家庭", "父"},
        {"2023年2月21日(火)", "明日", "四十九日", "2023-01-04", "仕事", "叔父"},
        {"2023年2月22日(水)", "2日後", "三回忌", "2021-02-22", "家庭", "祖父"},
        {"2023年4月3日(月)", "42日後", "百か日", "2022-12-25", "仕事", "祖母"},
        {"2023年4月13日(木)", "52日後", "百か日", "2023-01-04", "仕事", "叔父"},
    };
    ASSERT_EQ(List.model()->rowCount(), int(std::size(rows)));
    // On 21 February 父 comes before 叔父 by recorded date, 1963 before 2023.
    for (int row = 0; row < int(std::size(rows)); ++row) EXPECT_EQ(Row(row), rows[row]) << row;
    ClickRow(3);
    // A one-off day's row shows the detail of its event.
    EXPECT_EQ(Detail.toPlainText(), QStringLiteral("法要"));

    // The category chosen applies to the one-off days too.
    Choose(Category, Category.findData(home));
    // The 仕事 events' one-off days drop out with the events themselves, leaving the two 家庭 events.
    EXPECT_EQ(Titles(), QStringList({"父", "祖父"}));
}
