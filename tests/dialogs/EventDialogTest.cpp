// The event editor: opening in Add and Edit mode, the leap-year rule's
// enabling, the input checks in their order, storing, and the way to the
// category manager.
#include "DialogDriver.h"
#include "storage/MEvent.h"
#include "storage/MOccasion.h"

#include <climits>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Message expected when the editor opens with no categories, before the manager comes up.
const QString CreateCategoryFirst = QStringLiteral("先にカテゴリーを作成してください。");
// Caption of the manager's Add prompt, used when the tests create categories through the editor.
const QString AddCaption = QStringLiteral("追加するカテゴリー名を入力してください。");
// Question asked when closing with typed changes; Discard answers it Yes.
const QString DiscardQuestion = QStringLiteral("入力した内容を破棄して閉じますか？");

// The controls of the event editor.
struct TEditor {
    // Looks each control up once by its objectName on the form that is shown, so a script reaches
    // every field through one TEditor.
    explicit TEditor(TForm& form)
        : Form(form), Year(Find<QLineEdit>(form, QStringLiteral("edtYear"))),
          Month(Find<QLineEdit>(form, QStringLiteral("edtMonth"))),
          Day(Find<QLineEdit>(form, QStringLiteral("edtDay"))),
          Rule(Find<QComboBox>(form, QStringLiteral("cmbNonLeapYearProc"))),
          Title(Find<QLineEdit>(form, QStringLiteral("edtTitle"))),
          Category(Find<QComboBox>(form, QStringLiteral("cmbCategory"))),
          Notice(Find<QComboBox>(form, QStringLiteral("cmbNotice"))),
          Kind(Find<QComboBox>(form, QStringLiteral("cmbKind"))),
          Content(Find<QPlainTextEdit>(form, QStringLiteral("memContent"))),
          Add(Find<QPushButton>(form, QStringLiteral("btnAdd"))),
          Update(Find<QPushButton>(form, QStringLiteral("btnUpdate"))),
          Close(Find<QPushButton>(form, QStringLiteral("btnClose"))),
          CategoryButton(Find<QToolButton>(form, QStringLiteral("btnCategory")))
    {
    }
    // Types the year, then the month, then the day; the leap-year rule's state follows each field
    // as it is typed.
    void TypeDate(const QString& year, const QString& month, const QString& day)
    {
        TypeInto(Year, year);
        TypeInto(Month, month);
        TypeInto(Day, day);
    }
    // The three texts as shown, joined with '/': 2024, 4 and 6 give "2024/4/6".
    QString Date() const { return Year.text() + u'/' + Month.text() + u'/' + Day.text(); }
    QWidget* Focus() const { return Form.focusWidget(); }

    TForm& Form;
    QLineEdit& Year;
    QLineEdit& Month;
    QLineEdit& Day;
    QComboBox& Rule;
    QLineEdit& Title;
    QComboBox& Category;
    QComboBox& Notice;
    QComboBox& Kind;
    QPlainTextEdit& Content;
    QPushButton& Add;
    QPushButton& Update;
    QPushButton& Close;
    QToolButton& CategoryButton;
};

// Every test starts with the two categories added in SetUp, then drives the editor through RunAdd
// or RunEdit.
class EventDialogTest : public DialogTest {
protected:
    void SetUp() override
    {
        // Added first, so it is entry 0 of the category combo; Choose(Category, 0) means 仕事 and
        // index 1 means 家族.
        work = db.AddCategory(QStringLiteral("仕事"));
        family = db.AddCategory(QStringLiteral("家族"));
    }
    // Opens the editor in that mode; whileShowing queues what the showing itself
    // shows.
    int RunAdd(const std::function<void(TEditor&)>& script, const std::function<void()>& whileShowing = {})
    {
        // The mode is set before showing, since the opening state depends on it.
        frmEvent.SetFormMode(TFormMode::Add);
        return Run(script, whileShowing);
    }
    int RunEdit(int id, const std::function<void(TEditor&)>& script, const std::function<void()>& whileShowing = {})
    {
        frmEvent.SetFormMode(TFormMode::Edit);
        // The id of the event the editor loads when it opens in Edit mode.
        frmEvent.SetEventId(id);
        return Run(script, whileShowing);
    }
    int Run(const std::function<void(TEditor&)>& script, const std::function<void()>& whileShowing)
    {
        // Wraps the script so it gets the editor's controls found on the form that is shown.
        return RunEventEditor(
            [&](TForm& form) {
                TEditor editor(form);
                script(editor);
            },
            whileShowing);
    }
    // The stored row of the one event as
    // "date|rule|notice|category|title|content".
    QString StoredEvent()
    {
        // Every event, read with an empty condition; any count other than one comes back as text,
        // so a mismatch shows how many were stored.
        const auto events = TEvent::Select(TEventCondition());
        if (events.size() != 1) return QStringLiteral("%1 events").arg(events.size());
        const TEvent& e = *events.front();
        // For a stored event this gives text such as "20240229|2|0|仕事|  |"; the last three fields
        // go through one multi-argument arg call, so a % in the title cannot be taken as a place
        // for the content.
        return QStringLiteral("%1|%2|%3|%4|%5|%6")
            .arg(e.Date())
            .arg(static_cast<int>(e.NonLeapYearProc()))
            .arg(e.NoticeDays())
            .arg(e.CategoryName(), e.Title(), e.Content());
    }

    // Closes the editor with typed changes, agreeing to lose them.
    void Discard(TEditor& editor)
    {
        // Queued before the click, since the question comes up during it.
        platform.ExpectConfirm(DiscardQuestion, true);
        Click(editor.Close);
    }

    int work = 0;
    int family = 0;
};

} // namespace

TEST_F(EventDialogTest, AddModeOpensOnTodayWithAnEmptyFormEveryTime)
{
    // The date the scripted platform reports as today, which Add mode opens on.
    platform.SetToday(QDate(2024, 4, 6));
    // The first showing leaves typed text and a chosen category behind; the second must open
    // without them.
    RunAdd([&](TEditor& editor) {
        TypeInto(editor.Title, QStringLiteral("残り物"));
        TypeInto(editor.Content, QStringLiteral("前回の入力"));
        Choose(editor.Category, 1);
        Discard(editor);
    });
    const int result = RunAdd([&](TEditor& editor) {
        // Today shown with no leading zeros in month and day.
        EXPECT_EQ(editor.Date(), QStringLiteral("2024/4/6"));
        EXPECT_EQ(editor.Rule.currentText(), QStringLiteral("スキップする"));
        // The rule starts at Skip and is off, since 6 April is not 29 February.
        EXPECT_FALSE(editor.Rule.isEnabled());
        // Two categories exist, yet none is chosen on opening.
        EXPECT_EQ(editor.Category.currentIndex(), -1);
        EXPECT_EQ(editor.Category.count(), 2);
        EXPECT_TRUE(editor.Title.text().isEmpty());
        EXPECT_TRUE(editor.Content.toPlainText().isEmpty());
        EXPECT_TRUE(editor.Add.isVisible());
        EXPECT_FALSE(editor.Update.isVisible());
        EXPECT_TRUE(editor.Close.isVisible());
        // The year field has the focus on opening.
        EXPECT_EQ(editor.Focus(), &editor.Year);
        editor.Form.reject(); // the title bar's close box
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(EventCount(), 0);
}

TEST_F(EventDialogTest, TheLeapYearRuleIsEnabledExactlyWhileMonthAndDayRead2And29)
{
    struct TCase {
        const char* month;
        const char* day;
        bool enabled;
    };
    // Month and day are read by the whole-number rule, so " +2" reads as 2 and "0x1D" as 29 and
    // both enable the rule; empty, non-numeric or trailing text such as "29x" leaves it off, as
    // does any other date.
    const TCase cases[] = {
        {"2", "29", true},  {"02", "29", true}, {" +2", "0x1D", true}, {"2", "28", false},  {"3", "29", false},
        {"x", "29", false}, {"2", "", false},   {"", "29", false},     {"2", "29x", false},
    };
    RunAdd([&](TEditor& editor) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.month) + "/" + c.day);
            TypeInto(editor.Month, QString::fromLatin1(c.month));
            TypeInto(editor.Day, QString::fromLatin1(c.day));
            EXPECT_EQ(editor.Rule.isEnabled(), c.enabled);
        }
        // Each keystroke counts: the rule follows while the day is being typed.
        TypeInto(editor.Month, QStringLiteral("2"));
        // Day "2" alone leaves the rule off.
        TypeInto(editor.Day, QStringLiteral("2"));
        EXPECT_FALSE(editor.Rule.isEnabled());
        // One more key makes the day read 29, and the rule comes on without leaving the field.
        QTest::keyClicks(&editor.Day, QStringLiteral("9"));
        EXPECT_TRUE(editor.Rule.isEnabled());
        // A disabled rule keeps its choice.
        Choose(editor.Rule, 2);
        TypeInto(editor.Day, QStringLiteral("28"));
        EXPECT_FALSE(editor.Rule.isEnabled());
        // Turning off does not reset the rule's choice.
        EXPECT_EQ(editor.Rule.currentIndex(), 2);
        Discard(editor);
    });
    // No message while typing: the only box shown is the discard question.
    EXPECT_EQ(platform.BoxTexts(), std::vector<QString>{DiscardQuestion}); // no message while typing
}

TEST_F(EventDialogTest, AFailedCheckShowsOnlyTheFirstMessageMovesTheFocusAndKeepsTheInput)
{
    struct TCase {
        const char* year;
        const char* month;
        const char* day;
        const char* title;
        int category;
        QString message;
        const char* focus;
    };
    // The checks run in a fixed order and only the first failure is shown: the year below 1 comes
    // first even with no title or category; then the date (29 February 2023, years 10000 and
    // 65537, month 13, 31 April and day 0), with the focus on the year; then the title; then the
    // category.
    const TCase cases[] = {
        {"0", "1", "1", "", -1, QStringLiteral("年は1以上にしてください。"), "edtYear"},
        {"-5", "1", "1", "t", 0, QStringLiteral("年は1以上にしてください。"), "edtYear"},
        {"2023", "2", "29", "", -1, QStringLiteral("日付が正しくありません。"), "edtYear"},
        {"10000", "1", "1", "t", 0, QStringLiteral("日付が正しくありません。"), "edtYear"},
        {"65537", "1", "1", "t", 0, QStringLiteral("日付が正しくありません。"), "edtYear"},
        {"2024", "13", "1", "t", 0, QStringLiteral("日付が正しくありません。"), "edtYear"},
        {"2024", "4", "31", "t", 0, QStringLiteral("日付が正しくありません。"), "edtYear"},
        {"2024", "4", "0", "t", 0, QStringLiteral("日付が正しくありません。"), "edtYear"},
        {"2024", "2", "29", "", -1, QStringLiteral("タイトルを入力してください。"), "edtTitle"},
        {"2024", "4", "6", "t", -1, QStringLiteral("カテゴリーを選択してください。"), "cmbCategory"},
    };
    RunAdd([&](TEditor& editor) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.year) + "/" + c.month + "/" + c.day + " " + c.title);
            // Clears the category left from the previous case so the last case can have none.
            editor.Category.setCurrentIndex(-1);
            editor.TypeDate(QString::fromLatin1(c.year), QString::fromLatin1(c.month), QString::fromLatin1(c.day));
            TypeInto(editor.Title, QString::fromLatin1(c.title));
            if (c.category >= 0) Choose(editor.Category, c.category);
            // Detail typed each time, so the kept input can be checked after the failure.
            TypeInto(editor.Content, QStringLiteral("詳細"));
            platform.ExpectMessage(c.message);
            Click(editor.Add);
            // Checks the queued message was actually shown before the focus and fields are
            // checked.
            platform.VerifyAllUsed();
            EXPECT_EQ(editor.Focus()->objectName(), QString::fromLatin1(c.focus));
            EXPECT_TRUE(editor.Form.isVisible());
            // The failed check leaves the date as typed.
            EXPECT_EQ(editor.Date(),
                      QString::fromLatin1(c.year) + u'/' + QString::fromLatin1(c.month) + u'/' +
                          QString::fromLatin1(c.day));
            EXPECT_EQ(editor.Title.text(), QString::fromLatin1(c.title));
            EXPECT_EQ(editor.Category.currentIndex(), c.category);
            EXPECT_EQ(editor.Content.toPlainText(), QStringLiteral("詳細"));
        }
        Discard(editor);
    });
    EXPECT_EQ(EventCount(), 0);
}

TEST_F(EventDialogTest, ADateTextThatIsNoWholeNumberGoesToTheErrorBoxWithTheFocusOnItsEdit)
{
    struct TCase {
        const char* year;
        const char* month;
        const char* day;
        QString error;
        const char* focus;
    };
    // Each case has one field that is no whole number: an empty year, a month x, a day with a
    // trailing blank, and eleven digits beyond the int range; the error quotes the text as typed
    // and the focus goes to that field.
    const TCase cases[] = {
        {"", "4", "6", QStringLiteral("'' は整数ではありません"), "edtYear"},
        {"2024", "x", "6", QStringLiteral("'x' は整数ではありません"), "edtMonth"},
        {"2024", "4", "6 ", QStringLiteral("'6 ' は整数ではありません"), "edtDay"},
        {"99999999999", "4", "6", QStringLiteral("'99999999999' は整数ではありません"), "edtYear"},
    };
    RunAdd([&](TEditor& editor) {
        TypeInto(editor.Title, QStringLiteral("t"));
        // Title and category are set once; the loop changes only the date.
        Choose(editor.Category, 0);
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.focus);
            editor.TypeDate(QString::fromLatin1(c.year), QString::fromLatin1(c.month), QString::fromLatin1(c.day));
            platform.ExpectError(c.error);
            Click(editor.Add);
            platform.VerifyAllUsed();
            EXPECT_EQ(editor.Focus()->objectName(), QString::fromLatin1(c.focus));
            EXPECT_TRUE(editor.Form.isVisible());
            // The year as typed stays in its field after the error.
            EXPECT_EQ(editor.Year.text(), QString::fromLatin1(c.year));
        }
        Discard(editor);
    });
    EXPECT_EQ(EventCount(), 0);
}

TEST_F(EventDialogTest, AddStoresTheEventAsTypedWithTheChosenRuleOnlyFor29February)
{
    struct TCase {
        const char* day;
        int rule;
        QString stored;
    };
    const TCase cases[] = {
        // Blanks are a title; the detail may be empty.
        {"29", 2, QStringLiteral("20240229|2|0|仕事|  |")},
        // The rule was chosen for 29 February, then the day changed: a new event
        // keeps Skip.
        {"28", 2, QStringLiteral("20240228|0|0|仕事|  |")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.day);
        db.Connection().ExecSQL("DELETE FROM events;");
        const int result = RunAdd([&](TEditor& editor) {
            platform.ExpectMessage(QStringLiteral("追加しました。"));
            editor.TypeDate(QStringLiteral("2024"), QStringLiteral("2"), QStringLiteral("29"));
            // Chosen while the date is still 29 February and the rule is on.
            Choose(editor.Rule, c.rule);
            // The day is typed only after the rule has been chosen; for 28 the rule turns off, and
            // the stored rule follows the state the rule ends in.
            TypeInto(editor.Day, QString::fromLatin1(c.day));
            // Two blanks pass the title check and are stored as they are.
            TypeInto(editor.Title, QStringLiteral("  "));
            Choose(editor.Category, 0);
            Click(editor.Add);
            // A successful add shows its message and closes the editor, which returns mrOk.
            EXPECT_FALSE(editor.Form.isVisible());
        });
        EXPECT_EQ(result, mrOk);
        EXPECT_EQ(StoredEvent(), c.stored);
    }
}

TEST_F(EventDialogTest, TheNoticeChosenOrTypedIsStoredAndAnyOtherTextIsRefusedAtTheNoticeField)
{
    // The single message for any notice text the field refuses.
    const QString refused =
        QStringLiteral("通知は「通知しない」「当日」か、1 から 365 までの「N日前」にしてください。");
    struct TCase {
        const char16_t* typed; // nullptr: the choice at index choice
        int choice;
        int stored; // INT_MIN: refused
    };
    // Choices by index: 0 stores -1, 1 stores 0 and 5 stores 10, the sixth entry, 10日前. Typed
    // text: 5 and 5日前 store 5, full-width １２日前 stores 12, blanks round 365 are dropped, and 0 and
    // 当日 store 0. Refused: 366, -1, $A, an empty field, and any other word.
    const TCase cases[] = {
        {nullptr, 0, -1},     {nullptr, 1, 0},     {nullptr, 5, 10},  {u"5", 0, 5},          {u"5日前", 0, 5},
        {u"１２日前", 0, 12}, {u" 365 ", 0, 365},  {u"0", 0, 0},      {u"当日", 0, 0},       {u"366", 0, INT_MIN},
        {u"-1", 0, INT_MIN},  {u"$A", 0, INT_MIN}, {u"", 0, INT_MIN}, {u"明日", 0, INT_MIN},
    };
    for (const TCase& c : cases) {
        // A null text in the cases that choose an entry instead of typing.
        const QString typed = c.typed ? QString::fromUtf16(c.typed) : QString();
        SCOPED_TRACE(c.typed ? typed.toStdString() : std::to_string(c.choice));
        db.Connection().ExecSQL("DELETE FROM events;");
        RunAdd([&](TEditor& editor) {
            editor.TypeDate(QStringLiteral("2024"), QStringLiteral("5"), QStringLiteral("10"));
            TypeInto(editor.Title, QStringLiteral("母の誕生日"));
            Choose(editor.Category, 1);
            if (c.typed) {
                // Typed into the combo's own line edit, as the user types into an editable combo.
                TypeInto(*editor.Notice.lineEdit(), typed);
            } else {
                Choose(editor.Notice, c.choice);
            }
            if (c.stored == INT_MIN) {
                platform.ExpectMessage(refused);
                Click(editor.Add);
                EXPECT_TRUE(editor.Form.isVisible());
                // A refused notice moves the focus to the notice field and keeps the editor open.
                EXPECT_EQ(editor.Focus(), &editor.Notice);
                // The refused text stays as typed.
                EXPECT_EQ(editor.Notice.currentText(), typed);
                Discard(editor);
            } else {
                platform.ExpectMessage(QStringLiteral("追加しました。"));
                Click(editor.Add);
            }
        });
        // Refused cases store nothing; all the others store the same event with only the notice
        // changing.
        if (c.stored == INT_MIN)
            EXPECT_EQ(EventCount(), 0);
        else
            EXPECT_EQ(StoredEvent(), QStringLiteral("20240510|0|%1|家族|母の誕生日|").arg(c.stored));
    }
}

TEST_F(EventDialogTest, EditModeShowsTheStoredNoticeAndKeepsOneTheFieldCannotOfferWhileLeftAsShown)
{
    // A stored notice is shown as text: -1 as 通知しない, 0 as 当日, others as N日前. 400 lies past the
    // typed limit of 365 and is kept when left as shown, but typing 30 stores 30 and typing 通知しない
    // stores -1.
    const struct {
        int stored;
        const char16_t* shown;
        const char16_t* typed; // nullptr: left as shown
        int expected;
    } cases[] = {
        {-1, u"通知しない", nullptr, -1}, {0, u"当日", nullptr, 0},     {45, u"45日前", nullptr, 45},
        {400, u"400日前", nullptr, 400},  {400, u"400日前", u"30", 30}, {5, u"5日前", u"通知しない", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        db.Connection().ExecSQL("DELETE FROM events;");
        const int id = db.AddEvent(2001, 5, 3, QStringLiteral("記念日"), family);
        // Written straight into the table so a value the field would refuse, 400, can be stored.
        db.Connection().ExecSQL(("UPDATE events SET notice_days = " + std::to_string(c.stored) + ";").c_str());
        RunEdit(id, [&](TEditor& editor) {
            EXPECT_EQ(editor.Notice.currentText(), QString::fromUtf16(c.shown));
            if (c.typed) TypeInto(*editor.Notice.lineEdit(), QString::fromUtf16(c.typed));
            // The title changes in every case, so each Update has a change to store besides the
            // notice.
            TypeInto(editor.Title, QStringLiteral("記念日2"));
            platform.ExpectMessage(QStringLiteral("更新しました。"));
            Click(editor.Update);
        });
        EXPECT_EQ(StoredEvent(), QStringLiteral("20010503|0|%1|家族|記念日2|").arg(c.expected));
    }
}

TEST_F(EventDialogTest, DigitsTypedWithTheInputMethodOnAreReadAsTheirAsciiForms)
{
    struct TCase {
        QString year, month, day;
        bool ruleEnabled;
        QString stored;
    };
    // Case two: a leading ideographic space and full-width 02 and 29 read as 2 and 29 and turn the
    // rule on, as ASCII text does; case three mixes ASCII and full-width digits within one field
    // and adds a full-width plus sign.
    const TCase cases[] = {
        {QStringLiteral("１９９５"), QStringLiteral("４"), QStringLiteral("６"), false,
         QStringLiteral("19950406|0|0|仕事|t|")},
        // Full-width month and day of 29 February enable the rule as ASCII ones do.
        {QStringLiteral("\u3000２０２４"), QStringLiteral("０２"), QStringLiteral("２９"), true,
         QStringLiteral("20240229|1|0|仕事|t|")},
        {QStringLiteral("＋１９９５"), QStringLiteral("1２"), QStringLiteral("３1"), false,
         QStringLiteral("19951231|0|0|仕事|t|")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.year.toStdString());
        db.Connection().ExecSQL("DELETE FROM events;");
        RunAdd([&](TEditor& editor) {
            platform.ExpectMessage(QStringLiteral("追加しました。"));
            // Each full-width key narrows before the rule's state is worked out.
            editor.TypeDate(c.year, c.month, c.day);
            EXPECT_EQ(editor.Rule.isEnabled(), c.ruleEnabled);
            // Entry 1 is chosen only where the rule is on; it is stored as rule 1.
            if (c.ruleEnabled) Choose(editor.Rule, 1);
            TypeInto(editor.Title, QStringLiteral("t"));
            Choose(editor.Category, 0);
            Click(editor.Add);
            EXPECT_FALSE(editor.Form.isVisible());
        });
        EXPECT_EQ(StoredEvent(), c.stored);
    }

    // A full-width text that is still no whole number is refused, quoted as typed.
    RunAdd([&](TEditor& editor) {
        // The trailing 年 is not a digit, sign or blank, so it is not narrowed and the year is no
        // whole number.
        editor.TypeDate(QStringLiteral("１９９５年"), QStringLiteral("4"), QStringLiteral("6"));
        TypeInto(editor.Title, QStringLiteral("t"));
        Choose(editor.Category, 0);
        // The error quotes the year as it was typed, full-width characters included.
        platform.ExpectError(QStringLiteral("'１９９５年' は整数ではありません"));
        Click(editor.Add);
        platform.VerifyAllUsed();
        EXPECT_EQ(editor.Focus(), &editor.Year);
        // The year field shows four full-width digits whole.
        QStyleOptionFrame frame;
        frame.initFrom(&editor.Year);
        // The width a line edit needs for four full-width 8s plus four pixels, so four full-width
        // digits show whole.
        const QSize room = editor.Year.style()->sizeFromContents(
            QStyle::CT_LineEdit, &frame,
            QSize(editor.Year.fontMetrics().horizontalAdvance(QStringLiteral("８８８８")) + 4, 1), &editor.Year);
        EXPECT_GE(editor.Year.width(), room.width());
        Discard(editor);
    });
    // Only the last case's event remains, since each case emptied the table first and the refused
    // text stored nothing.
    EXPECT_EQ(EventCount(), 1);
}

TEST_F(EventDialogTest, EditModeShowsTheStoredEventAndUpdatesIt)
{
    // Stored with rule 1 and a two-line detail.
    const int id = db.AddEvent(2020, 2, 29, QStringLiteral("結婚記念日"), family, 1, QStringLiteral("一行目\n二行目"));
    // Notice changed straight in the table to 5.
    db.Connection().ExecSQL("UPDATE events SET notice_days = 5;");
    const int result = RunEdit(id, [&](TEditor& editor) {
        platform.ExpectMessage(QStringLiteral("更新しました。"));
        // 29 February 2020 on opening, with the rule on and its stored choice.
        EXPECT_EQ(editor.Date(), QStringLiteral("2020/2/29"));
        EXPECT_TRUE(editor.Rule.isEnabled());
        EXPECT_EQ(editor.Rule.currentIndex(), 1);
        EXPECT_EQ(editor.Title.text(), QStringLiteral("結婚記念日"));
        EXPECT_EQ(editor.Content.toPlainText(), QStringLiteral("一行目\n二行目"));
        EXPECT_EQ(editor.Category.currentText(), QStringLiteral("家族"));
        EXPECT_EQ(editor.Notice.currentText(), QStringLiteral("5日前"));
        EXPECT_FALSE(editor.Add.isVisible());
        EXPECT_TRUE(editor.Update.isVisible());
        EXPECT_EQ(editor.Focus(), &editor.Year);

        // Moved to 1 March: the rule is disabled, and the stored rule is kept.
        TypeInto(editor.Month, QStringLiteral("3"));
        TypeInto(editor.Day, QStringLiteral("1"));
        EXPECT_FALSE(editor.Rule.isEnabled());
        Choose(editor.Category, 0);
        Click(editor.Update);
    });
    EXPECT_EQ(result, mrOk);
    // In Edit mode the stored rule 1 is kept while the rule is off, unlike Add, where an event
    // whose day moved off 29 February stores Skip.
    EXPECT_EQ(StoredEvent(), QStringLiteral("20200301|1|5|仕事|結婚記念日|一行目\n二行目"));
    // For 1 March the date_ind column holds 301.
    EXPECT_EQ(db.ScalarInt("SELECT date_ind FROM events;"), 301);
}

TEST_F(EventDialogTest, EnterRunsTheModesButtonExceptInTheDetailWhereItStartsALine)
{
    // A title far beyond a one-line edit's usual cap is stored whole.
    const QString longTitle(100000, QChar(u'長'));
    const int added = RunAdd([&](TEditor& editor) {
        TypeInto(editor.Title, longTitle);
        Choose(editor.Category, 1);
        TypeInto(editor.Content, QStringLiteral("一行目"));
        // Return in the detail starts a new line and does not submit.
        QTest::keyClick(&editor.Content, Qt::Key_Return);
        EXPECT_TRUE(editor.Form.isVisible());
        EXPECT_EQ(editor.Content.toPlainText(), QStringLiteral("一行目\n"));
        platform.ExpectMessage(QStringLiteral("追加しました。"));
        // Return in the category combo runs Add, the button of this mode.
        QTest::keyClick(&editor.Category, Qt::Key_Return);
        EXPECT_FALSE(editor.Form.isVisible());
    });
    EXPECT_EQ(added, mrOk);
    // The untouched date is today's as the platform reports it, and the 100000-character title
    // comes back whole.
    EXPECT_EQ(StoredEvent(), QStringLiteral("20240406|0|0|家族|%1|一行目\n").arg(longTitle));

    const int id = db.ScalarInt("SELECT id FROM events;");
    const int updated = RunEdit(id, [&](TEditor& editor) {
        EXPECT_EQ(editor.Title.text(), longTitle);
        TypeInto(editor.Title, QStringLiteral("短い"));
        platform.ExpectMessage(QStringLiteral("更新しました。"));
        // The keypad Enter in the title runs Update in Edit mode.
        QTest::keyClick(&editor.Title, Qt::Key_Enter);
        EXPECT_FALSE(editor.Form.isVisible());
    });
    EXPECT_EQ(updated, mrOk);
    EXPECT_EQ(StoredEvent(), QStringLiteral("20240406|0|0|家族|短い|一行目\n"));

    // Enter on the focused close button closes: it does not add.
    const int closed = RunAdd([&](TEditor& editor) {
        TypeInto(editor.Title, QStringLiteral("x"));
        // The close button takes the focus, so Return presses it instead of Add.
        editor.Close.setFocus();
        platform.ExpectConfirm(DiscardQuestion, true);
        QTest::keyClick(&editor.Close, Qt::Key_Return);
        EXPECT_FALSE(editor.Form.isVisible());
    });
    EXPECT_EQ(closed, mrCancel);
    // The title typed before the discard was not stored.
    EXPECT_EQ(EventCount(), 1);
}

TEST_F(EventDialogTest, UpdateKeepsTheLineBreaksOfADetailTextLeftAsShown)
{
    struct TCase {
        const char* what;
        QString typed; // nothing: the memo is left alone
        QString stored;
    };
    // The stored detail mixes \r\n and a lone \r.
    const QString stored = QStringLiteral("一行目\r\n二行目\r三行目");
    const TCase cases[] = {
        {"left alone", QString(), stored},
        {"retyped", QStringLiteral("新しい詳細"), QStringLiteral("新しい詳細")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        db.Connection().ExecSQL("DELETE FROM events;");
        const int id = db.AddEvent(2021, 7, 14, QStringLiteral("t"), work, 0, stored);
        RunEdit(id, [&](TEditor& editor) {
            platform.ExpectMessage(QStringLiteral("更新しました。"));
            // The memo shows every break as \n.
            EXPECT_EQ(editor.Content.toPlainText(), QStringLiteral("一行目\n二行目\n三行目"));
            TypeInto(editor.Title, QStringLiteral("t2"));
            // A null text means the memo is left alone.
            if (!c.typed.isNull()) TypeInto(editor.Content, c.typed);
            Click(editor.Update);
        });
        // Left alone, the stored breaks come back unchanged even though the memo showed them as
        // \n; retyped, the new text is stored.
        EXPECT_EQ(TEvent::FindById(id)->Content(), c.stored);
        EXPECT_EQ(TEvent::FindById(id)->Title(), QStringLiteral("t2"));
    }
}

TEST_F(EventDialogTest, EditModeForAMissingEventReportsItAndClosesAtOnce)
{
    // The error comes while the editor opens, before the script, so it is queued in whileShowing;
    // the script must never run.
    const int result = RunEdit(
        999, [&](TEditor&) { ADD_FAILURE() << "the editor stayed open"; },
        [&] { platform.ExpectError(QStringLiteral("Event not found. [999]")); });
    EXPECT_EQ(result, mrCancel);
    // The editor is not left visible after the failed load.
    EXPECT_FALSE(frmEvent.isVisible());
}

TEST_F(EventDialogTest, UpdatingAnEventDeletedMeanwhileStoresNothingAndStaysOpen)
{
    const int id = db.AddEvent(2021, 7, 14, QStringLiteral("t"), work);
    const int result = RunEdit(id, [&](TEditor& editor) {
        // Queued before the event is deleted behind the editor.
        platform.ExpectError(QStringLiteral("Event not found. [%1]").arg(id));
        TEvent::DeleteById(id);
        Click(editor.Update);
        EXPECT_TRUE(editor.Form.isVisible());
        // The failed update keeps the typed state.
        EXPECT_EQ(editor.Title.text(), QStringLiteral("t"));
        // Nothing was typed, so Close asks nothing.
        Click(editor.Close);
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(EventCount(), 0);
}

TEST_F(EventDialogTest, AFailedSaveReachesTheErrorBoxAndKeepsTheDialogOpen)
{
    // Every insert into events fails with 'disk full'.
    db.Connection().ExecSQL("CREATE TRIGGER no_insert BEFORE INSERT ON events "
                            "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    const int result = RunAdd([&](TEditor& editor) {
        platform.ExpectError(QStringLiteral("disk full"));
        TypeInto(editor.Title, QStringLiteral("t"));
        // Today's date and title t pass the checks, so the failure comes from the save.
        Choose(editor.Category, 1);
        Click(editor.Add);
        EXPECT_TRUE(editor.Form.isVisible());
        Discard(editor);
    });
    EXPECT_EQ(result, mrCancel);
}

TEST_F(EventDialogTest, WithNoCategoriesTheManagerOpensAndTheFirstCategoryMadeArrivesChosen)
{
    struct TCase {
        const char* what;
        QStringList created;
        bool firstMovedDown; // the first one made moved below the second
        QStringList entries;
        int chosen;
    };
    // After one made, it is chosen at index 0. With two made, the second is selected and Up moves
    // it above the first, so the first made, 仕事, is chosen at index 1. With none made, the combo
    // is empty and nothing is chosen.
    const TCase cases[] = {
        {"one made", {QStringLiteral("仕事")}, false, {QStringLiteral("仕事")}, 0},
        {"two made, the first moved down",
         {QStringLiteral("仕事"), QStringLiteral("趣味")},
         true,
         {QStringLiteral("趣味"), QStringLiteral("仕事")},
         1},
        {"none made", {}, false, {}, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        db.Connection().ExecSQL("DELETE FROM categories;");
        // The message and the manager come up while the editor opens, so they are queued before it
        // shows.
        const auto whileShowing = [&] {
            platform.ExpectMessage(CreateCategoryFirst);
            ExpectCategoryManager([&](TForm& manager) {
                for (const QString& name : c.created) {
                    platform.ExpectPrompt(AddCaption, name);
                    Click(Find<QPushButton>(manager, QStringLiteral("btnAdd")));
                }
                // After the two adds the second row is selected, so Up moves it above the first.
                if (c.firstMovedDown) Click(Find<QPushButton>(manager, QStringLiteral("btnUp")));
                Click(Find<QPushButton>(manager, QStringLiteral("btnClose")));
            });
        };
        RunAdd(
            [&](TEditor& editor) {
                QStringList entries;
                for (int i = 0; i < editor.Category.count(); ++i) entries << editor.Category.itemText(i);
                EXPECT_EQ(entries, c.entries);
                EXPECT_EQ(editor.Category.currentIndex(), c.chosen);
                EXPECT_EQ(editor.Date(), QStringLiteral("2024/4/6"));
                // The choice made for the user is no typed change: closing asks nothing.
                Click(editor.Close);
            },
            whileShowing);
    }
}

TEST_F(EventDialogTest, TheCategoryButtonChoosesTheFirstCategoryMadeWhenThereWasNone)
{
    db.Connection().ExecSQL("DELETE FROM categories;");
    RunAdd(
        [&](TEditor& editor) {
            // Queued within the script, since this manager opens only when the button is clicked.
            ExpectCategoryManager([&](TForm& manager) {
                for (const QString& name : {QStringLiteral("仕事"), QStringLiteral("趣味")}) {
                    platform.ExpectPrompt(AddCaption, name);
                    Click(Find<QPushButton>(manager, QStringLiteral("btnAdd")));
                }
                Click(Find<QPushButton>(manager, QStringLiteral("btnUp"))); // 趣味, 仕事
                Click(Find<QPushButton>(manager, QStringLiteral("btnClose")));
            });
            Click(editor.CategoryButton);
            // The first category made is chosen even though it now sits second.
            EXPECT_EQ(editor.Category.currentText(), QStringLiteral("仕事"));
            Discard(editor);
        },
        [&] {
            // With no categories, opening brings up the manager, which is closed with none made.
            platform.ExpectMessage(CreateCategoryFirst);
            ExpectCategoryManager(
                [](TForm& manager) { Click(Find<QPushButton>(manager, QStringLiteral("btnClose"))); });
        });
}

TEST_F(EventDialogTest, ClosingWithTypedChangesAsksFirstAndNothingElseDoes)
{
    // An event the Edit cases open; its stored state must survive every way of closing.
    const int stored = db.AddEvent(2001, 5, 3, QStringLiteral("記念日"), family, 0, QStringLiteral("詳細"));
    const QString discard = DiscardQuestion;
    using TClose = std::function<void(TEditor&)>;
    // Three ways to close: the close button, Escape on the focused widget, and the close box.
    const struct {
        const char* way;
        TClose close;
    } ways[] = {
        {"close button", [](TEditor& e) { Click(e.Close); }},
        {"Escape", [](TEditor& e) { QTest::keyClick(e.Focus(), Qt::Key_Escape); }},
        {"close box", [](TEditor& e) { e.Form.close(); }},
    };
    // Changes that count compared with the state the editor opened with: text typed, the day, a
    // chosen category and the detail; none made, or a title typed back to its first text, count as
    // no change.
    const struct {
        const char* what;
        bool edit;
        std::function<void(TEditor&)> change;
        bool asks;
    } changes[] = {
        {"nothing typed", false, [](TEditor&) {}, false},
        {"a title typed", false, [](TEditor& e) { TypeInto(e.Title, QStringLiteral("新しい予定")); }, true},
        {"the day changed", false, [](TEditor& e) { TypeInto(e.Day, QStringLiteral("7")); }, true},
        {"a category chosen", false, [](TEditor& e) { Choose(e.Category, 0); }, true},
        {"the detail changed", true, [](TEditor& e) { TypeInto(e.Content, QStringLiteral("別の詳細")); }, true},
        {"the title typed back as it was", true,
         [](TEditor& e) {
             // Typed away and then typed back, so a change counts against the opening state, not
             // the keystrokes.
             TypeInto(e.Title, QStringLiteral("別"));
             TypeInto(e.Title, QStringLiteral("記念日"));
         },
         false},
    };
    for (const auto& way : ways) {
        for (const auto& change : changes) {
            SCOPED_TRACE(std::string(way.way) + ", " + change.what);
            const auto script = [&](TEditor& editor) {
                change.change(editor);
                if (change.asks) {
                    // No keeps the dialog open with the input as typed; Yes closes it.
                    platform.ExpectConfirm(discard, false);
                    // Snapshot of the typed fields, compared after No.
                    const QString typed = editor.Title.text() + editor.Day.text() + editor.Content.toPlainText();
                    way.close(editor);
                    platform.VerifyAllUsed();
                    EXPECT_TRUE(editor.Form.isVisible());
                    EXPECT_EQ(editor.Title.text() + editor.Day.text() + editor.Content.toPlainText(), typed);
                    platform.ExpectConfirm(discard, true);
                }
                // With no change this first close closes at once; after a change it is the second
                // close, which is answered Yes.
                way.close(editor);
                EXPECT_FALSE(editor.Form.isVisible());
            };
            const int result = change.edit ? RunEdit(stored, script) : RunAdd(script);
            EXPECT_EQ(result, mrCancel);
            platform.VerifyAllUsed();
            // The stored event is untouched after every pair of way and change.
            EXPECT_EQ(StoredEvent(), QStringLiteral("20010503|0|0|家族|記念日|詳細"));
        }
    }
}

TEST_F(EventDialogTest, TheCategoryButtonKeepsTheChosenCategoryElseChoosesTheFirst)
{
    // A third category, so the combo reads 仕事, 家族, 趣味.
    const int hobby = db.AddCategory(QStringLiteral("趣味")); // 仕事, 家族, 趣味
    const QString renameCaption = QStringLiteral("変更後のカテゴリー名を入力してください。");
    struct TCase {
        const char* what;
        int chosen;                         // index chosen before, -1 for none
        std::function<void(TForm&)> manage; // what the user does in the manager
        QStringList entries;                // the combo afterwards
        int selected;
    };
    const auto click = [](TForm& form, const char* name) { Click(Find<QPushButton>(form, QString::fromLatin1(name))); };
    const auto clickRow = [](TForm& form, int row) { ClickCategoryObject(form, row, TCategoryItemObject::Name); };
    // Renamed and moved up: the chosen 家族 becomes 家庭 in row 0 and stays chosen there. Nothing
    // chosen: the first entry is chosen. The chosen 趣味 deleted: the first entry is chosen. Both
    // categories deleted: the combo is empty and nothing is chosen.
    const TCase cases[] = {
        {"renamed and moved up",
         1,
         [&](TForm& m) {
             clickRow(m, 1);
             platform.ExpectPrompt(renameCaption, QStringLiteral("家庭"));
             click(m, "btnEdit");
             click(m, "btnUp");
         },
         {QStringLiteral("家庭"), QStringLiteral("仕事"), QStringLiteral("趣味")},
         0},
        {"nothing chosen",
         -1,
         [&](TForm& m) { clickRow(m, 2); },
         {QStringLiteral("家庭"), QStringLiteral("仕事"), QStringLiteral("趣味")},
         0},
        {"the chosen one deleted",
         2,
         [&](TForm& m) {
             clickRow(m, 2);
             click(m, "btnDelete");
         },
         {QStringLiteral("家庭"), QStringLiteral("仕事")},
         0},
        {"all deleted",
         0,
         [&](TForm& m) {
             click(m, "btnDelete");
             click(m, "btnDelete");
         },
         {},
         -1},
    };
    Q_UNUSED(hobby);
    RunAdd([&](TEditor& editor) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.what);
            // Clears the choice left by the previous case.
            editor.Category.setCurrentIndex(-1);
            if (c.chosen >= 0) Choose(editor.Category, c.chosen);
            ExpectCategoryManager([&](TForm& manager) {
                c.manage(manager);
                click(manager, "btnClose");
            });
            // The button opens the manager and then rebuilds the combo from what is stored.
            Click(editor.CategoryButton);
            QStringList entries;
            for (int i = 0; i < editor.Category.count(); ++i) entries << editor.Category.itemText(i);
            EXPECT_EQ(entries, c.entries);
            EXPECT_EQ(editor.Category.currentIndex(), c.selected);
        }
        Click(editor.Close); // the last case leaves no category chosen, as the editor opened
    });
}

TEST_F(EventDialogTest, LayoutTextsAndTabOrder)
{
    RunAdd([&](TEditor& editor) {
        EXPECT_EQ(editor.Form.windowTitle(), QStringLiteral("イベント"));
        // The editor opens at 640 by 480.
        EXPECT_EQ(editor.Form.size(), QSize(640, 480));
        EXPECT_EQ(editor.Month.width(), 24);
        EXPECT_EQ(editor.Day.width(), 24);
        EXPECT_EQ(editor.CategoryButton.size(), QSize(24, 24));
        EXPECT_EQ(editor.CategoryButton.toolTip(), QStringLiteral("カテゴリーの編集をします"));
        QStringList rules;
        for (int i = 0; i < editor.Rule.count(); ++i) rules << editor.Rule.itemText(i);
        EXPECT_EQ(rules,
                  (QStringList{QStringLiteral("スキップする"), QStringLiteral("2月28日に表示する"),
                               QStringLiteral("3月1日に表示する")}));
        struct TButton {
            QPushButton& button;
            QString text;
            QString hint;
        };
        for (const TButton& b :
             {TButton{editor.Add, QStringLiteral("追加(&A)"), QStringLiteral("イベントを追加します")},
              TButton{editor.Update, QStringLiteral("更新(&U)"), QStringLiteral("イベントを更新します")},
              TButton{editor.Close, QStringLiteral("閉じる(&C)"), QStringLiteral("ダイアログを閉じます")}}) {
            EXPECT_EQ(b.button.text(), b.text);
            EXPECT_EQ(b.button.toolTip(), b.hint);
            EXPECT_EQ(b.button.height(), 32);
            EXPECT_GE(b.button.width(), 80); // wider only where the caption needs it
            EXPECT_GE(b.button.width(), b.button.sizeHint().width());
            EXPECT_FALSE(b.button.icon().isNull());
        }
        // The visible buttons sit at the right: btnClose 16 from the right and the
        // bottom.
        const QRect close = editor.Close.geometry();
        // right() and bottom() are inclusive, hence the -1, which gives the 16-pixel margins.
        EXPECT_EQ(editor.Form.width() - close.right() - 1, 16);
        EXPECT_EQ(editor.Form.height() - close.bottom() - 1, 16);
        EXPECT_LT(editor.Add.geometry().right(), close.left());

        // With 29 February typed, the rule is on and takes its place in the Tab chain.
        editor.TypeDate(QStringLiteral("2024"), QStringLiteral("2"), QStringLiteral("29"));
        EXPECT_EQ(TabChain(editor.Year),
                  (QStringList{"edtYear", "edtMonth", "edtDay", "cmbNonLeapYearProc", "edtTitle", "cmbCategory",
                               "btnCategory", "cmbKind", "cmbNotice", "memContent", "btnAdd", "btnClose"}));
        // The notice row: its label's access key reaches the combo, which offers the common
        // choices and takes a number typed in.
        QStringList notices;
        for (int i = 0; i < editor.Notice.count(); ++i) notices << editor.Notice.itemText(i);
        EXPECT_EQ(notices,
                  (QStringList{"通知しない", "当日", "1日前", "3日前", "7日前", "10日前", "14日前", "30日前"}));
        // A new event's notice shows 当日.
        EXPECT_EQ(editor.Notice.currentText(), QStringLiteral("当日"));
        EXPECT_TRUE(editor.Notice.isEditable());
        editor.Form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editor.Form));
        // Alt+N on the focused widget is expected to move the focus to the notice combo.
        QTest::keyClick(editor.Form.focusWidget(), Qt::Key_N, Qt::AltModifier);
        EXPECT_TRUE(editor.Notice.hasFocus()) << editor.Focus()->metaObject()->className();
        // Resizing: the memo follows the width and the height.
        const QSize before = editor.Content.size();
        editor.Form.resize(800, 600);
        QApplication::processEvents();
        // The memo grows by the whole change in size, 160 wide and 120 high.
        EXPECT_EQ(editor.Content.size(), before + QSize(160, 120));
        Discard(editor);
    });
}

TEST_F(EventDialogTest, OnA1280By900ScreenAtScale2TheDialogsFitWithEveryButtonWhole)
{
    // 1280 x 900 at scale 2 leaves 640 x 450, less the title bar.
    const QSize room(640, 420);
    const auto expectWhole = [&](QWidget& dialog) {
        SCOPED_TRACE(dialog.objectName().toStdString());
        EXPECT_LE(dialog.minimumSizeHint().width(), room.width());
        EXPECT_LE(dialog.minimumSizeHint().height(), room.height());
        dialog.resize(room);
        QApplication::processEvents();
        for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
            // Skips hidden buttons, such as Update in Add mode, and Qt's own buttons named with
            // qt_.
            if (!button->isVisibleTo(&dialog) || button->objectName().startsWith(QLatin1String("qt_"))) continue;
            SCOPED_TRACE(button->objectName().toStdString());
            // Each button lies wholly inside the dialog at its reduced size.
            EXPECT_TRUE(dialog.rect().contains(QRect(button->mapTo(&dialog, QPoint()), button->size())));
            EXPECT_GE(button->width(), button->minimumWidth());
            EXPECT_GE(button->height(), button->minimumHeight());
        }
    };
    RunAdd([&](TEditor& editor) {
        expectWhole(editor.Form);
        ExpectCategoryManager([&](TForm& manager) {
            expectWhole(manager);
            Click(Find<QPushButton>(manager, QStringLiteral("btnClose")));
        });
        // The button opens the manager queued above and then chooses the first category.
        Click(editor.CategoryButton);
        Discard(editor); // the button chose the first category
    });
}

TEST_F(EventDialogTest, TheKindRowOffersEachKindBelowTheCategoryWithItsAccessKey)
{
    RunAdd([&](TEditor& editor) {
        QStringList kinds;
        for (int i = 0; i < editor.Kind.count(); ++i) kinds << editor.Kind.itemText(i);
        EXPECT_EQ(kinds,
                  (QStringList{QStringLiteral("誕生日"), QStringLiteral("記念日"), QStringLiteral("結婚記念日"),
                               QStringLiteral("命日"), QStringLiteral("その他")}));
        // A new event starts on その他.
        EXPECT_EQ(editor.Kind.currentText(), QStringLiteral("その他"));
        // The row sits between the category and the detail.
        EXPECT_GT(editor.Kind.mapTo(&editor.Form, QPoint()).y(), editor.Category.mapTo(&editor.Form, QPoint()).y());
        EXPECT_LT(editor.Kind.mapTo(&editor.Form, QPoint()).y(), editor.Content.mapTo(&editor.Form, QPoint()).y());
        // Alt+K reaches it.
        editor.Form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editor.Form));
        editor.Title.setFocus();
        QTest::keyClick(&editor.Title, Qt::Key_K, Qt::AltModifier);
        // Waits up to two seconds, since the access key reaches the combo through the event queue.
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor.Focus() == &editor.Kind; }, 2000));
        Click(editor.Close);
    });
}

TEST_F(EventDialogTest, TheChosenKindIsStoredWithTheEventAndShownWhenItIsEdited)
{
    int result = RunAdd([&](TEditor& editor) {
        platform.ExpectMessage(QStringLiteral("追加しました。"));
        editor.TypeDate(QStringLiteral("1964"), QStringLiteral("4"), QStringLiteral("6"));
        TypeInto(editor.Title, QStringLiteral("父"));
        Choose(editor.Category, 1);
        Choose(editor.Kind, editor.Kind.findText(QStringLiteral("誕生日")));
        Click(editor.Add);
    });
    EXPECT_EQ(result, mrOk);
    const int id = db.ScalarInt("SELECT id FROM events;");
    // The chosen kind is stored in event_occasions as birthday.
    EXPECT_EQ(db.ScalarText("SELECT kind FROM event_occasions;"), QStringLiteral("birthday"));

    // Edited: the kind shows; changing only the kind is a change to store (and to ask about).
    result = RunEdit(id, [&](TEditor& editor) {
        EXPECT_EQ(editor.Kind.currentText(), QStringLiteral("誕生日"));
        Choose(editor.Kind, editor.Kind.findText(QStringLiteral("命日")));
        // No keeps the editor open with the changed kind, which Update then stores.
        platform.ExpectConfirm(DiscardQuestion, false);
        Click(editor.Close);
        platform.ExpectMessage(QStringLiteral("更新しました。"));
        Click(editor.Update);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(db.ScalarText("SELECT kind FROM event_occasions;"), QStringLiteral("memorial"));

    // その他 takes the row away.
    RunEdit(id, [&](TEditor& editor) {
        Choose(editor.Kind, editor.Kind.findText(QStringLiteral("その他")));
        platform.ExpectMessage(QStringLiteral("更新しました。"));
        Click(editor.Update);
    });
    // その他 removes the event's row from event_occasions.
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM event_occasions;"), 0);
}

TEST_F(EventDialogTest, AKindOfALaterVersionShowsAsOtherAndIsKeptUnlessAnotherIsChosen)
{
    const int id = db.AddEvent(2010, 4, 1, QStringLiteral("入学"), family);
    // A kind the combo does not list, written straight into the table.
    db.Connection().ExecSQL("INSERT INTO event_occasions (event_id, kind) SELECT id, 'graduation' FROM events;");
    RunEdit(id, [&](TEditor& editor) {
        // The unlisted kind shows as その他.
        EXPECT_EQ(editor.Kind.currentText(), QStringLiteral("その他"));
        TypeInto(editor.Title, QStringLiteral("入学式"));
        platform.ExpectMessage(QStringLiteral("更新しました。"));
        Click(editor.Update);
    });
    // Updating with only the title changed keeps the unlisted kind.
    EXPECT_EQ(db.ScalarText("SELECT kind FROM event_occasions;"), QStringLiteral("graduation"));
    EXPECT_EQ(db.ScalarText("SELECT title FROM events;"), QStringLiteral("入学式"));

    RunEdit(id, [&](TEditor& editor) {
        Choose(editor.Kind, editor.Kind.findText(QStringLiteral("記念日")));
        platform.ExpectMessage(QStringLiteral("更新しました。"));
        Click(editor.Update);
    });
    // Choosing a listed kind replaces it.
    EXPECT_EQ(db.ScalarText("SELECT kind FROM event_occasions;"), QStringLiteral("anniversary"));
}
