// The search dialog driven through its controls: the criteria and their checks, the
// selection, editing and deleting a listed event, and the export to a real file.
#include "dialogs/FCategory.h"
#include "dialogs/FEvent.h"
#include "search/FSearch.h"
#include "storage/MOccasion.h"
#include "storage/MSettings.h"
#include "support/ScriptedPlatform.h"
#include "support/TestDatabase.h"
#include "support/UserInput.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The controls of the search dialog.
struct TSearch {
    explicit TSearch(TForm& form) : Form(form) { }

    void TypeDates(const QStringList& from, const QStringList& to)
    {
        QLineEdit* const boxes[] = {&FromYear, &FromMonth, &FromDay, &ToYear, &ToMonth, &ToDay};
        for (int i = 0; i < 3; ++i) TypeInto(*boxes[i], from.value(i));
        for (int i = 0; i < 3; ++i) TypeInto(*boxes[i + 3], to.value(i));
    }
    QStringList Column(int column) const
    {
        QStringList texts;
        const QAbstractItemModel& model = *List.model();
        for (int row = 0; row < model.rowCount(); ++row) texts << model.index(row, column).data().toString();
        return texts;
    }
    QStringList Titles() const { return Column(2); }
    void ClickRow(int row)
    {
        const QRect cell = List.visualRect(List.model()->index(row, 2));
        QTest::mouseClick(List.viewport(), Qt::LeftButton, {}, cell.center());
    }
    int SelectedRow() const
    {
        const auto selected = List.selectionModel()->selectedRows();
        return selected.isEmpty() ? -1 : selected.first().row();
    }
    // "edit delete" for the enabled ones of btnEdit and btnDelete.
    QString EnabledButtons() const
    {
        QStringList enabled;
        if (Edit.isEnabled()) enabled << QStringLiteral("edit");
        if (Delete.isEnabled()) enabled << QStringLiteral("delete");
        return enabled.join(u' ');
    }
    QString Focus() const { return Form.focusWidget() ? Form.focusWidget()->objectName() : QString(); }

    TForm& Form;
    QLineEdit& FromYear = Find<QLineEdit>(Form, "edtFromYear");
    QLineEdit& FromMonth = Find<QLineEdit>(Form, "edtFromMonth");
    QLineEdit& FromDay = Find<QLineEdit>(Form, "edtFromDay");
    QLineEdit& ToYear = Find<QLineEdit>(Form, "edtToYear");
    QLineEdit& ToMonth = Find<QLineEdit>(Form, "edtToMonth");
    QLineEdit& ToDay = Find<QLineEdit>(Form, "edtToDay");
    QLineEdit& Title = Find<QLineEdit>(Form, "edtTitle");
    QComboBox& Category = Find<QComboBox>(Form, "cmbCategory");
    QLineEdit& Content = Find<QLineEdit>(Form, "edtContent");
    QPushButton& Search = Find<QPushButton>(Form, "btnSearch");
    QPushButton& Clear = Find<QPushButton>(Form, "btnClear");
    QTableView& List = Find<QTableView>(Form, "grdEvent");
    QPlainTextEdit& Detail = Find<QPlainTextEdit>(Form, "memContent");
    QPushButton& Export = Find<QPushButton>(Form, "btnExport");
    QPushButton& Edit = Find<QPushButton>(Form, "btnEdit");
    QPushButton& Delete = Find<QPushButton>(Form, "btnDelete");
    QPushButton& Close = Find<QPushButton>(Form, "btnClose");
};

class SearchDialogTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        work = db.AddCategory(QStringLiteral("仕事"));
        home = db.AddCategory(QStringLiteral("家庭"));
        db.AddEvent(2020, 2, 29, QStringLiteral("閏日 50%"), work, 0, QStringLiteral("詳細あり"));
        db.AddEvent(2021, 5, 5, QStringLiteral("5000円"), work, 0, QStringLiteral("a_b"));
        db.AddEvent(2019, 12, 31, QStringLiteral("大晦日"), home);
        db.AddEvent(2020, 2, 29, QStringLiteral("閏日2"), home, 0, QStringLiteral("家"));
        db.AddEvent(2020, 1, 1, QStringLiteral("元日"), home, 0, QStringLiteral("初詣"));
    }

    // Shows the dialog modally and runs script in it; the dialog is closed afterwards.
    void Run(const std::function<void(TSearch&)>& script)
    {
        platform.ExpectModal(QStringLiteral("frmSearch"), [&](TForm& form) {
            TSearch search(form);
            script(search);
            Click(search.Close);
        });
        EXPECT_EQ(platform.ShowModal(frmSearch), mrCancel);
        platform.VerifyAllUsed();
    }

    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

    int work = 0;
    int home = 0;
    TScriptedPlatform platform;
    TfrmCategory frmCategory{platform};
    TfrmEvent frmEvent{platform, frmCategory};
    TfrmSearch frmSearch{platform, frmEvent};
};

const QStringList All = {u"大晦日"_qs, u"元日"_qs, u"閏日 50%"_qs, u"閏日2"_qs, u"5000円"_qs};
// The detail texts of All, in the same order.
const QStringList AllDetails = {QString(), u"初詣"_qs, u"詳細あり"_qs, u"家"_qs, u"a_b"_qs};

// The row that the pane shows is the row that edit and delete act on: the current row
// is the selected row, the pane shows its detail, and the commands are enabled exactly
// when there is one.
void ExpectOneActingRow(TSearch& s, const QStringList& details)
{
    const QModelIndex current = s.List.currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    EXPECT_EQ(s.SelectedRow(), row);
    EXPECT_EQ(s.Detail.toPlainText(), row >= 0 ? details.at(row) : QString());
    EXPECT_EQ(s.EnabledButtons(), row >= 0 ? u"edit delete"_qs : QString());
}

TEST_F(SearchDialogTest, ListsWhatMeetsEveryGivenCriterion)
{
    const struct {
        const char* name;
        QStringList from, to;
        QString title;
        int category; // combo entry; -1 for none chosen
        QString content;
        QStringList titles;
    } cases[] = {
        {"nothing given", {}, {}, {}, -1, {}, All},
        {"the empty entry", {}, {}, {}, 0, {}, All},
        {"start only", {"2020", "1", "1"}, {}, {}, -1, {}, {u"元日"_qs, u"閏日 50%"_qs, u"閏日2"_qs, u"5000円"_qs}},
        {"end only", {}, {"2019", "12", "31"}, {}, -1, {}, {u"大晦日"_qs}},
        {"one day", {"2020", "2", "29"}, {"2020", "02", "029"}, {}, -1, {}, {u"閏日 50%"_qs, u"閏日2"_qs}},
        {"title literal percent", {}, {}, u"50%"_qs, -1, {}, {u"閏日 50%"_qs}},
        {"title of one blank", {}, {}, u" "_qs, -1, {}, {u"閏日 50%"_qs}},
        {"category", {}, {}, {}, 2, {}, {u"大晦日"_qs, u"元日"_qs, u"閏日2"_qs}},
        {"detail literal underscore", {}, {}, {}, -1, u"a_b"_qs, {u"5000円"_qs}},
        {"start and category", {"2020", "1", "1"}, {}, {}, 1, {}, {u"閏日 50%"_qs, u"5000円"_qs}},
        {"title and detail", {}, {}, u"閏日"_qs, -1, u"家"_qs, {u"閏日2"_qs}},
        // Digits, signs and blanks typed with the input method on read as their ASCII forms.
        {"full-width dates",
         {u"２０２０"_qs, u"＋１"_qs, u"\u3000１"_qs},
         {u"２０２０"_qs, u"０２"_qs, u"２９"_qs},
         {},
         -1,
         {},
         {u"元日"_qs, u"閏日 50%"_qs, u"閏日2"_qs}},
    };
    Run([&](TSearch& s) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            s.TypeDates(c.from, c.to);
            TypeInto(s.Title, c.title);
            if (c.category >= 0)
                Choose(s.Category, c.category);
            else
                s.Category.setCurrentIndex(-1);
            TypeInto(s.Content, c.content);
            Click(s.Search);
            EXPECT_EQ(s.Titles(), c.titles);
            EXPECT_EQ(s.SelectedRow(), -1);
            EXPECT_EQ(s.EnabledButtons(), QString());
            EXPECT_EQ(s.Focus(), u"btnSearch"_qs);
        }
        // The list shows each event's own date, its category and its title.
        Click(s.Clear);
        Click(s.Search);
        EXPECT_EQ(
            s.Column(0),
            (QStringList{u"2019-12-31"_qs, u"2020-01-01"_qs, u"2020-02-29"_qs, u"2020-02-29"_qs, u"2021-05-05"_qs}));
        EXPECT_EQ(s.Column(1), (QStringList{u"家庭"_qs, u"家庭"_qs, u"仕事"_qs, u"家庭"_qs, u"仕事"_qs}));
    });
}

TEST_F(SearchDialogTest, EraDatesShowTheFoundDatesInEraYears)
{
    TSettings::SetJapaneseEraDates(true);
    Run([&](TSearch& s) {
        Click(s.Search);
        EXPECT_EQ(s.Column(0),
                  (QStringList{u"令和元年12月31日"_qs, u"令和2年1月1日"_qs, u"令和2年2月29日"_qs, u"令和2年2月29日"_qs,
                               u"令和3年5月5日"_qs}));
        // The date column grows to show a long era date whole.
        EXPECT_GT(s.List.columnWidth(0), s.List.fontMetrics().horizontalAdvance(u"昭和63年12月28日"_qs));
    });
}

TEST_F(SearchDialogTest, ADateEndThatIsIncompleteOrImpossibleStopsTheSearch)
{
    const struct {
        QStringList from, to;
        bool conversion; // the error box of a failed conversion, else a message
        QString text;
        const char16_t* focus;
    } cases[] = {
        {{"2021", "1", "1"}, {"2020", "12", "31"}, false, u"日付の範囲が正しくありません。"_qs, u"edtFromYear"},
        {{"2020", "2", ""}, {}, true, u"'' は整数ではありません"_qs, u"edtFromDay"},
        {{"", "", "5"}, {}, true, u"'' は整数ではありません"_qs, u"edtFromYear"},
        {{"2023", "2", "29"}, {}, false, u"日付が正しくありません。"_qs, u"edtFromYear"},
        {{"65537", "1", "1"}, {}, false, u"日付が正しくありません。"_qs, u"edtFromYear"},
        {{"2020", "1", "1"}, {"2020", "13", "1"}, false, u"日付が正しくありません。"_qs, u"edtToYear"},
        {{}, {"2020", "1x", "1"}, true, u"'1x' は整数ではありません"_qs, u"edtToMonth"},
        {{"0", "1", "1"}, {}, false, u"日付が正しくありません。"_qs, u"edtFromYear"},
    };
    Run([&](TSearch& s) {
        TypeInto(s.Title, u"閏日"_qs);
        Click(s.Search);
        s.ClickRow(1);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text.toStdString() + " " + c.from.join(u'/').toStdString());
            s.TypeDates(c.from, c.to);
            TypeInto(s.Title, QString());
            if (c.conversion)
                platform.ExpectError(c.text);
            else
                platform.ExpectMessage(c.text);
            Click(s.Search);
            EXPECT_EQ(s.Focus(), QString::fromUtf16(c.focus));
            // Nothing was searched: the list and its selection stay.
            EXPECT_EQ(s.Titles(), (QStringList{u"閏日 50%"_qs, u"閏日2"_qs}));
            EXPECT_EQ(s.SelectedRow(), 1);
        }
    });
}

TEST_F(SearchDialogTest, SelectingARowShowsItsDetailAndEnablesEditAndDelete)
{
    Run([&](TSearch& s) {
        EXPECT_EQ(s.Focus(), u"edtFromYear"_qs);
        EXPECT_EQ(s.EnabledButtons(), QString());
        Click(s.Search);
        s.ClickRow(1);
        EXPECT_EQ(s.Detail.toPlainText(), u"初詣"_qs);
        EXPECT_EQ(s.EnabledButtons(), u"edit delete"_qs);
        // A new search selects nothing, so the pane shows no event until a row is selected.
        Click(s.Search);
        EXPECT_EQ(s.SelectedRow(), -1);
        EXPECT_EQ(s.EnabledButtons(), QString());
        EXPECT_EQ(s.Detail.toPlainText(), QString());
        s.ClickRow(2);
        EXPECT_EQ(s.Detail.toPlainText(), u"詳細あり"_qs);
        // Clearing empties the criteria, the list and the pane.
        TypeInto(s.Title, u"x"_qs);
        Click(s.Clear);
        EXPECT_EQ(s.Titles(), QStringList());
        EXPECT_EQ(s.Detail.toPlainText(), QString());
        EXPECT_EQ(s.Title.text(), QString());
        EXPECT_EQ(s.Category.currentIndex(), -1);
        EXPECT_EQ(s.Category.count(), 3);
        EXPECT_EQ(s.Focus(), u"edtFromYear"_qs);
        s.TypeDates({u"1999"_qs, u"1"_qs, u"1"_qs}, {});
        TypeInto(s.Content, u"初"_qs);
        Click(s.Search);
        s.ClickRow(0);
    });
    // A new showing starts empty.
    Run([&](TSearch& s) {
        for (QLineEdit* edit : {&s.FromYear, &s.Content, &s.Title}) EXPECT_EQ(edit->text(), QString());
        EXPECT_EQ(s.Titles(), QStringList());
        EXPECT_EQ(s.Detail.toPlainText(), QString());
        EXPECT_EQ(s.EnabledButtons(), QString());
    });
}

TEST_F(SearchDialogTest, EachAccessKeyRunsItsOneButton)
{
    const QString path = db.Folder() + u"/keys.csv"_qs;
    Run([&](TSearch& s) {
        Click(s.Search);
        s.ClickRow(1);
        // A key pressed runs its button after showing the button pressed.
        const auto press = [&](Qt::Key key, const std::function<bool()>& done) {
            SCOPED_TRACE(QKeySequence(key).toString().toStdString());
            // The window manager hands the focus back when a dialog or box closes.
            s.Form.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&s.Form));
            QTest::keyClick(s.Form.focusWidget(), key, Qt::AltModifier);
            EXPECT_TRUE(QTest::qWaitFor(done, 2000));
        };
        bool edited = false;
        platform.ExpectModal(u"frmEvent"_qs, [&](TForm& editor) {
            edited = true;
            Click(Find<QPushButton>(editor, "btnClose"));
        });
        press(Qt::Key_E, [&] { return edited; });
        platform.ExpectSaveFile(path).ExpectMessage(u"5件のデータをエクスポートしました。"_qs);
        press(Qt::Key_X, [&] { return QFile::exists(path); });
        press(Qt::Key_L, [&] { return s.Titles().isEmpty(); });
        platform.VerifyAllUsed();
    });
}

TEST_F(SearchDialogTest, EditingARowShowsTheStoredValuesInPlace)
{
    TSettings::WriteSetting(u"EventDateFormat"_qs, u"yyyy年m月d日"_qs);
    Run([&](TSearch& s) {
        Click(s.Search);
        s.ClickRow(1);
        // Closing the editor without storing changes nothing.
        platform.ExpectModal(u"frmEvent"_qs, [](TForm& editor) {
            EXPECT_EQ(Find<QLineEdit>(editor, "edtTitle").text(), u"元日"_qs);
            Click(Find<QPushButton>(editor, "btnClose"));
        });
        Click(s.Edit);
        EXPECT_EQ(s.Titles(), All);

        platform.ExpectModal(u"frmEvent"_qs, [&](TForm& editor) {
            TypeInto(Find<QLineEdit>(editor, "edtYear"), u"2030"_qs);
            TypeInto(Find<QLineEdit>(editor, "edtTitle"), u"新年"_qs);
            editor.findChild<QPlainTextEdit*>(u"memContent"_qs)->setPlainText(u"新しい詳細"_qs);
            platform.ExpectMessage(u"更新しました。"_qs);
            Click(Find<QPushButton>(editor, "btnUpdate"));
        });
        Click(s.Edit);
        // The row keeps its place although its new date orders it last.
        EXPECT_EQ(s.Titles(), (QStringList{u"大晦日"_qs, u"新年"_qs, u"閏日 50%"_qs, u"閏日2"_qs, u"5000円"_qs}));
        EXPECT_EQ(s.Column(0).at(1), u"2030年1月1日"_qs);
        EXPECT_EQ(s.Detail.toPlainText(), u"新しい詳細"_qs);
        EXPECT_EQ(s.SelectedRow(), 1);

        // A double click opens the editor on that row too.
        s.ClickRow(3);
        const QRect cell = s.List.visualRect(s.List.model()->index(3, 2));
        platform.ExpectModal(u"frmEvent"_qs, [](TForm& editor) {
            EXPECT_EQ(Find<QLineEdit>(editor, "edtTitle").text(), u"閏日2"_qs);
            editor.reject();
        });
        QTest::mouseDClick(s.List.viewport(), Qt::LeftButton, {}, cell.center());
    });
}

TEST_F(SearchDialogTest, DeletingRereadsTheResultAndKeepsThePosition)
{
    Run([&](TSearch& s) {
        TypeInto(s.FromYear, u"2020"_qs);
        TypeInto(s.FromMonth, u"1"_qs);
        TypeInto(s.FromDay, u"1"_qs);
        Click(s.Search);
        // Another change since the search shows after the re-read; criteria of the search apply.
        db.AddEvent(2022, 1, 1, QStringLiteral("後から"), work);
        db.AddEvent(2000, 1, 1, QStringLiteral("範囲外"), work);
        TypeInto(s.FromYear, u"1900"_qs);

        s.ClickRow(3);
        platform.ExpectConfirm(u"5000円 を削除しますか？"_qs, false);
        Click(s.Delete);
        EXPECT_EQ(s.Titles().size(), 4);
        EXPECT_EQ(s.SelectedRow(), 3);

        platform.ExpectConfirm(u"5000円 を削除しますか？"_qs, true).ExpectMessage(u"削除しました。"_qs);
        Click(s.Delete);
        EXPECT_EQ(s.Titles(), (QStringList{u"元日"_qs, u"閏日 50%"_qs, u"閏日2"_qs, u"後から"_qs}));
        EXPECT_EQ(s.SelectedRow(), 3);
        EXPECT_EQ(s.EnabledButtons(), u"edit delete"_qs);

        // Deleting the last row selects the new last row.
        platform.ExpectConfirm(u"後から を削除しますか？"_qs, true).ExpectMessage(u"削除しました。"_qs);
        Click(s.Delete);
        EXPECT_EQ(s.SelectedRow(), 2);
        EXPECT_EQ(s.Detail.toPlainText(), u"家"_qs);

        // Deleting the only row leaves an empty list with both buttons disabled.
        TypeInto(s.Title, u"元日"_qs);
        s.TypeDates({}, {});
        Click(s.Search);
        s.ClickRow(0);
        EXPECT_EQ(s.Detail.toPlainText(), u"初詣"_qs);
        platform.ExpectConfirm(u"元日 を削除しますか？"_qs, true).ExpectMessage(u"削除しました。"_qs);
        Click(s.Delete);
        EXPECT_EQ(s.Titles(), QStringList());
        EXPECT_EQ(s.EnabledButtons(), QString());
        EXPECT_EQ(s.Detail.toPlainText(), QString()) << "the deleted event's detail stays no longer";
    });
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events;"), 4);
}

TEST_F(SearchDialogTest, ExportWritesTheListedResultAfterAskingAboutAnExistingFile)
{
    TSettings::WriteSetting(u"EventDateFormat"_qs, u"yyyy/m/d"_qs);
    const QString path = db.Folder() + u"/result.csv"_qs;
    const QByteArray header = "\xEF\xBB\xBF日付,タイトル,詳細,カテゴリー\r\n";
    const QByteArray leapDays = header +
        "2020-02-29,\"閏日 50%\",詳細あり,仕事\r\n"
        "2020-02-29,閏日2,家,家庭\r\n";
    Run([&](TSearch& s) {
        // Before any search the file holds the header line only.
        platform.ExpectSaveFile(path).ExpectMessage(u"0件のデータをエクスポートしました。"_qs);
        Click(s.Export);
        EXPECT_EQ(ReadFile(path), header);
        EXPECT_EQ(platform.Shown().at(1).Detail, u"CSV|*.csv|iCalendar ファイル (*.ics)|*.ics|ALL|*.*"_qs);

        TypeInto(s.Title, u"閏日"_qs);
        Click(s.Search);
        EXPECT_EQ(s.Column(0).first(), u"2020/2/29"_qs);
        // Cancelling the file dialog, or answering No, writes nothing.
        platform.ExpectSaveFile(std::nullopt);
        Click(s.Export);
        platform.ExpectSaveFile(path).ExpectConfirm(u"ファイルが存在します。上書きしても良いですか？"_qs, false);
        Click(s.Export);
        EXPECT_EQ(ReadFile(path), header);
        platform.ExpectSaveFile(path)
            .ExpectConfirm(u"ファイルが存在します。上書きしても良いですか？"_qs, true)
            .ExpectMessage(u"2件のデータをエクスポートしました。"_qs);
        Click(s.Export);
        EXPECT_EQ(ReadFile(path), leapDays);

        // A file that cannot be created: the platform's error naming the file, no count
        // message, nothing written.
        const QString unwritable = db.Folder() + u"/missing/result.csv"_qs;
        platform.ExpectSaveFile(unwritable).ExpectError(QString());
        Click(s.Export);
        EXPECT_FALSE(QFile::exists(unwritable));
        EXPECT_TRUE(platform.BoxTexts().back().contains(QDir::toNativeSeparators(unwritable)))
            << platform.BoxTexts().back().toStdString();

        // After clearing, the export writes what the list shows: nothing.
        Click(s.Clear);
        platform.ExpectSaveFile(path)
            .ExpectConfirm(u"ファイルが存在します。上書きしても良いですか？"_qs, true)
            .ExpectMessage(u"0件のデータをエクスポートしました。"_qs);
        Click(s.Export);
        EXPECT_EQ(ReadFile(path), header);
    });
}

TEST_F(SearchDialogTest, ExportFormatIsTheNamesExtensionElseTheChosenFilters)
{
    const struct {
        const char* typed;
        int filter; // 0 CSV, 1 iCalendar, 2 all files
        const char* written;
        bool ics;
    } cases[] = {
        {"a.ics", 0, "a.ics", true},     {"b.csv", 1, "b.csv", false},     {"c.ICS", 2, "c.ICS", true},
        {"d", 1, "d.ics", true},         {"e", 0, "e.csv", false},         {"f", 2, "f", false},
        {"g.txt", 1, "g.txt.ics", true}, {"h.txt", 0, "h.txt.csv", false},
    };
    Run([&](TSearch& s) {
        TypeInto(s.Title, u"閏日"_qs);
        Click(s.Search);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            platform.ExpectSaveFile(db.Folder() + u'/' + QString::fromUtf8(c.typed), c.filter)
                .ExpectMessage(u"2件のデータをエクスポートしました。"_qs);
            Click(s.Export);
            const QByteArray bytes = ReadFile(db.Folder() + u'/' + QString::fromUtf8(c.written));
            if (c.ics) {
                EXPECT_TRUE(bytes.startsWith("BEGIN:VCALENDAR\r\n")) << bytes.left(20).toStdString();
                EXPECT_EQ(bytes.count("\r\nBEGIN:VEVENT\r\n"), 2);
            } else {
                EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF日付,タイトル,詳細,カテゴリー\r\n"))
                    << bytes.left(20).toStdString();
            }
        }
    });
    QStringList written;
    for (const auto& c : cases) written << QString::fromUtf8(c.written);
    written << u"Marlune.db"_qs;
    written.sort();
    EXPECT_EQ(QDir(db.Folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name), written);
}

TEST_F(SearchDialogTest, IcsExportAsksBeforeReplacingAFileAndLeavesItWhenNotWritten)
{
    const QString path = db.Folder() + u"/calendar.ics"_qs;
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    const QString overwrite = u"ファイルが存在します。上書きしても良いですか？"_qs;
    Run([&](TSearch& s) {
        Click(s.Search);
        // The name completed with the filter's extension is the one asked about.
        platform.ExpectSaveFile(db.Folder() + u"/calendar"_qs, 1).ExpectConfirm(overwrite, false);
        Click(s.Export);
        platform.ExpectSaveFile(std::nullopt, 1);
        Click(s.Export);
        EXPECT_EQ(ReadFile(path), "old");

        // A place that cannot be written: the error names the file, and nothing is made.
        const QString unwritable = db.Folder() + u"/missing/calendar.ics"_qs;
        platform.ExpectSaveFile(unwritable, 1).ExpectError(QString());
        Click(s.Export);
        EXPECT_TRUE(platform.BoxTexts().back().startsWith(u"ファイル "_qs + QDir::toNativeSeparators(unwritable)))
            << platform.BoxTexts().back().toStdString();
        EXPECT_FALSE(QDir(db.Folder() + u"/missing"_qs).exists());

        platform.ExpectSaveFile(path, 0)
            .ExpectConfirm(overwrite, true)
            .ExpectMessage(u"5件のデータをエクスポートしました。"_qs);
        Click(s.Export);
    });
    const QByteArray bytes = ReadFile(path);
    EXPECT_TRUE(bytes.startsWith("BEGIN:VCALENDAR\r\n"));
    EXPECT_EQ(bytes.count("\r\nEND:VEVENT\r\n"), 5);
}

TEST_F(SearchDialogTest, AnEmptyCalendarIsNotWrittenAndTheUserIsTold)
{
    const QString path = db.Folder() + u"/calendar.ics"_qs;
    const QString noEvent = u"書き出すイベントがありません。iCalendar ファイルは作成しませんでした。"_qs;
    Run([&](TSearch& s) {
        // Before any search, and for a search that finds nothing: no file, and no question
        // about replacing one.
        platform.ExpectSaveFile(path, 1).ExpectMessage(noEvent);
        Click(s.Export);
        EXPECT_FALSE(QFile::exists(path));
        TypeInto(s.Title, u"見つからない"_qs);
        Click(s.Search);
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        platform.ExpectSaveFile(path, 1).ExpectMessage(noEvent);
        Click(s.Export);
        EXPECT_EQ(ReadFile(path), "old");
        EXPECT_TRUE(s.Export.isEnabled());
        // The CSV file of the same result is its header line.
        platform.ExpectSaveFile(db.Folder() + u"/empty.csv"_qs, 0)
            .ExpectMessage(u"0件のデータをエクスポートしました。"_qs);
        Click(s.Export);
        EXPECT_EQ(ReadFile(db.Folder() + u"/empty.csv"_qs), "\xEF\xBB\xBF日付,タイトル,詳細,カテゴリー\r\n");
    });
}

TEST_F(SearchDialogTest, AnExportLeavesOutTheEventsWithoutADateAndNamesThem)
{
    const int noDate = db.AddEvent(2023, 2, 29, QStringLiteral("無い日 %1"), work);
    // The title's "%1" stays as it is.
    const QString leftOut = u"\n次の1件は日付が正しくないため書き出していません。\nID "_qs + QString::number(noDate) +
        u"「無い日 %1」（記録されている日付: 20230229）"_qs;
    const struct {
        const char* name;
        int filter;
    } formats[] = {{"all.csv", 0}, {"all.ics", 1}};
    for (const auto& format : formats) {
        SCOPED_TRACE(format.name);
        const QString path = db.Folder() + u'/' + QString::fromUtf8(format.name);
        Run([&](TSearch& s) {
            Click(s.Search);
            platform.ExpectSaveFile(path, format.filter)
                .ExpectMessage(u"5件のデータをエクスポートしました。"_qs + leftOut);
            Click(s.Export);
        });
        const QByteArray bytes = ReadFile(path);
        if (format.filter == 1) {
            EXPECT_EQ(bytes.count("\r\nEND:VEVENT\r\n"), 5);
        } else {
            EXPECT_EQ(bytes.count("\r\n"), 6);
        }
        EXPECT_FALSE(bytes.contains("無い日"));
    }
    // When no event of the result has a date, no calendar is written.
    const QString path = db.Folder() + u"/none.ics"_qs;
    Run([&](TSearch& s) {
        TypeInto(s.Title, u"無い日"_qs);
        Click(s.Search);
        platform.ExpectSaveFile(path, 1).ExpectMessage(
            u"書き出すイベントがありません。iCalendar ファイルは作成しませんでした。"_qs + leftOut);
        Click(s.Export);
    });
    EXPECT_FALSE(QFile::exists(path));

    // Many of them: the first twenty are named, the rest counted.
    for (int i = 0; i < 21; ++i) db.AddEvent(2023, 2, 29, QStringLiteral("無い日 %1"), work);
    Run([&](TSearch& s) {
        Click(s.Search);
        platform.ExpectSaveFile(db.Folder() + u"/many.csv"_qs, 0).ExpectMessage(QString());
        Click(s.Export);
        const QStringList lines = platform.BoxTexts().back().split(u'\n');
        ASSERT_EQ(lines.size(), 23);
        EXPECT_EQ(lines.at(0), u"5件のデータをエクスポートしました。"_qs);
        EXPECT_EQ(lines.at(1), u"次の22件は日付が正しくないため書き出していません。"_qs);
        EXPECT_EQ(lines.at(22), u"ほか2件"_qs);
    });
}

TEST_F(SearchDialogTest, UnsoundRowsAreFoundWithAMarkAndCanBeRepairedOrDeleted)
{
    // Rows another tool left: a category row gone, a date that is no date, a month-day that
    // is not its date's.
    const int gone = db.AddCategory(QStringLiteral("消えた"));
    const int orphan = db.AddEvent(2020, 6, 1, QStringLiteral("孤児"), gone);
    db.AddEvent(2023, 2, 29, QStringLiteral("無い日"), home);
    const int moved = db.AddEvent(2020, 7, 14, QStringLiteral("ずれ"), home);
    db.Connection().ExecSQL("PRAGMA foreign_keys = OFF;");
    db.Connection().ExecSQL(("DELETE FROM categories WHERE id = " + std::to_string(gone) + ";").c_str());
    db.Connection().ExecSQL("PRAGMA foreign_keys = ON;");
    db.Connection().ExecSQL(("UPDATE events SET date_ind = 1225 WHERE id = " + std::to_string(moved) + ";").c_str());

    Run([&](TSearch& s) {
        Click(s.Search);
        EXPECT_EQ(s.Titles(),
                  (QStringList{u"大晦日"_qs, u"元日"_qs, u"閏日 50%"_qs, u"閏日2"_qs, u"⚠ 孤児"_qs, u"⚠ ずれ"_qs,
                               u"5000円"_qs, u"⚠ 無い日"_qs}));
        // The dates stay whole.
        EXPECT_EQ(s.Column(0),
                  (QStringList{u"2019-12-31"_qs, u"2020-01-01"_qs, u"2020-02-29"_qs, u"2020-02-29"_qs, u"2020-06-01"_qs,
                               u"2020-07-14"_qs, u"2021-05-05"_qs, u"2023-02-29"_qs}));
        EXPECT_EQ(s.Column(1).at(4), QString());
        const auto tip = [&](int row, int column) {
            return s.List.model()->index(row, column).data(Qt::ToolTipRole).toString();
        };
        for (int column = 0; column < 3; ++column) {
            EXPECT_EQ(tip(4, column), u"カテゴリーがありません"_qs);
            EXPECT_EQ(tip(5, column), u"月日が日付と合いません"_qs);
            EXPECT_EQ(tip(7, column), u"日付が正しくありません"_qs);
        }
        // A title or detail criterion finds them too; a category criterion cannot.
        TypeInto(s.Title, u"孤児"_qs);
        Click(s.Search);
        EXPECT_EQ(s.Titles(), QStringList{u"⚠ 孤児"_qs});

        // It is exported with the others, without a category.
        const QString csv = db.Folder() + u"/orphan.csv"_qs, ics = db.Folder() + u"/orphan.ics"_qs;
        platform.ExpectSaveFile(csv, 0).ExpectMessage(u"1件のデータをエクスポートしました。"_qs);
        Click(s.Export);
        EXPECT_EQ(ReadFile(csv), "\xEF\xBB\xBF日付,タイトル,詳細,カテゴリー\r\n2020-06-01,孤児,,\r\n");
        platform.ExpectSaveFile(ics, 1).ExpectMessage(u"1件のデータをエクスポートしました。"_qs);
        Click(s.Export);
        EXPECT_TRUE(ReadFile(ics).contains("\r\nSUMMARY:孤児\r\n"));
        EXPECT_FALSE(ReadFile(ics).contains("CATEGORIES"));

        // The event without a category opens in the editor, gets one and is stored: the row
        // shows it, unmarked.
        s.ClickRow(0);
        platform.ExpectModal(u"frmEvent"_qs, [&](TForm& editor) {
            auto& category = Find<QComboBox>(editor, "cmbCategory");
            EXPECT_EQ(category.currentIndex(), -1);
            category.setCurrentIndex(category.findText(u"仕事"_qs));
            platform.ExpectMessage(u"更新しました。"_qs);
            Click(Find<QPushButton>(editor, "btnUpdate"));
        });
        Click(s.Edit);
        EXPECT_EQ(s.Titles(), QStringList{u"孤児"_qs});
        EXPECT_EQ(s.Column(1), QStringList{u"仕事"_qs});

        // Storing the moved event unchanged puts its month-day right.
        TypeInto(s.Title, u"ずれ"_qs);
        Click(s.Search);
        s.ClickRow(0);
        platform.ExpectModal(u"frmEvent"_qs, [&](TForm& editor) {
            platform.ExpectMessage(u"更新しました。"_qs);
            Click(Find<QPushButton>(editor, "btnUpdate"));
        });
        Click(s.Edit);
        EXPECT_EQ(s.Titles(), QStringList{u"ずれ"_qs});

        // The event without a date is deleted from the list.
        TypeInto(s.Title, u"無い日"_qs);
        Click(s.Search);
        s.ClickRow(0);
        platform.ExpectConfirm(u"無い日 を削除しますか？"_qs, true).ExpectMessage(u"削除しました。"_qs);
        Click(s.Delete);
        EXPECT_EQ(s.Titles(), QStringList());
    });
    EXPECT_EQ(db.ScalarInt("SELECT category_id FROM events WHERE id = " + std::to_string(orphan) + ";"), work);
    EXPECT_EQ(db.ScalarInt("SELECT date_ind FROM events WHERE id = " + std::to_string(moved) + ";"), 714);
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events WHERE title = '無い日';"), 0);
}

TEST_F(SearchDialogTest, ThePaneAndTheCommandsFollowTheOneCurrentRow)
{
    Run([&](TSearch& s) {
        Click(s.Search);
        ExpectOneActingRow(s, AllDetails);
        s.ClickRow(1);
        ExpectOneActingRow(s, AllDetails);

        // Moving the current cell without selecting (as Ctrl with the arrows does) takes
        // the selection, the pane and the commands along.
        s.List.selectionModel()->setCurrentIndex(s.List.model()->index(3, 0), QItemSelectionModel::NoUpdate);
        EXPECT_EQ(s.SelectedRow(), 3);
        ExpectOneActingRow(s, AllDetails);
        QTest::keyClick(&s.List, Qt::Key_Down, Qt::ControlModifier);
        ExpectOneActingRow(s, AllDetails);
        QTest::keyClick(&s.List, Qt::Key_Up);
        ExpectOneActingRow(s, AllDetails);

        // Taking the selection away leaves no row to act on.
        const QRect cell = s.List.visualRect(s.List.model()->index(s.SelectedRow(), 2));
        QTest::mouseClick(s.List.viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
        EXPECT_EQ(s.SelectedRow(), -1);
        ExpectOneActingRow(s, AllDetails);
        s.ClickRow(4);
        QTest::mouseClick(s.List.viewport(), Qt::LeftButton, {}, QPoint(10, s.List.viewport()->height() - 2));
        ExpectOneActingRow(s, AllDetails);

        // The command acts on the row the pane shows.
        s.List.selectionModel()->setCurrentIndex(s.List.model()->index(2, 0), QItemSelectionModel::NoUpdate);
        platform.ExpectConfirm(u"閏日 50% を削除しますか？"_qs, false);
        Click(s.Delete);
    });
}

TEST_F(SearchDialogTest, TextCriteriaKeepTheirWholeText)
{
    const QString longText = QStringLiteral("長").repeated(40000);
    Run([&](TSearch& s) {
        for (QLineEdit* edit : {&s.Title, &s.Content}) {
            TypeInto(*edit, longText);
            EXPECT_EQ(edit->text().size(), longText.size()) << edit->objectName().toStdString();
        }
    });
}

TEST_F(SearchDialogTest, EnterRunsTheSearch)
{
    Run([&](TSearch& s) {
        for (QLineEdit* edit : {&s.FromYear, &s.Title, &s.Content}) {
            SCOPED_TRACE(edit->objectName().toStdString());
            Click(s.Clear);
            TypeInto(s.Title, u"閏日"_qs);
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Return);
            EXPECT_EQ(s.Titles(), (QStringList{u"閏日 50%"_qs, u"閏日2"_qs}));
        }
    });
}

TEST_F(SearchDialogTest, TabLeavesTheResultListBothWays)
{
    Run([&](TSearch& s) {
        s.Form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&s.Form));
        Click(s.Search);
        s.List.setFocus();
        s.List.setCurrentIndex(s.List.model()->index(0, 0));
        // The arrows move between cells.
        QTest::keyClick(&s.List, Qt::Key_Right);
        EXPECT_EQ(s.List.currentIndex(), s.List.model()->index(0, 1));
        QTest::keyClick(&s.List, Qt::Key_Tab);
        EXPECT_EQ(s.Focus(), u"memContent"_qs);
        s.List.setFocus();
        QTest::keyClick(&s.List, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(s.Focus(), u"btnClear"_qs);
    });
}

TEST_F(SearchDialogTest, ShowsTheBusyCursorWhileSearching)
{
    Run([&](TSearch& s) {
        std::vector<Qt::CursorShape> shapes;
        const QMetaObject::Connection watch =
            QObject::connect(s.List.model(), &QAbstractItemModel::modelReset, &s.List, [&] {
                const QCursor* cursor = QApplication::overrideCursor();
                shapes.push_back(cursor ? cursor->shape() : Qt::ArrowCursor);
            });
        Click(s.Search);
        ASSERT_FALSE(shapes.empty());
        for (const Qt::CursorShape shape : shapes) EXPECT_EQ(shape, Qt::WaitCursor);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "restored after the search";
        QObject::disconnect(watch);
    });
}

} // namespace

TEST_F(SearchDialogTest, TheTitleTakesTheRoomTheDialogGains)
{
    db.AddEvent(2022, 6, 1, QString(100, u'i'), work);
    Run([](TSearch& s) {
        s.Form.resize(780, 560);
        Click(s.Search);
        EXPECT_TRUE(FillsTheList(s.List, 2));
        const QString longTitle = s.Titles().filter(QString(100, u'i')).value(0);
        EXPECT_GE(s.List.columnWidth(2), s.List.fontMetrics().horizontalAdvance(longTitle) + 8);
        // A column dragged wider leaves the title less room, still filled.
        DragColumnEdge(*s.List.horizontalHeader(), 1, 40);
        EXPECT_EQ(s.List.columnWidth(1), 140);
        EXPECT_TRUE(FillsTheList(s.List, 2));
    });
}

TEST_F(SearchDialogTest, TheKindIsACriterionBesideTheOthersAndAllIsTheDefault)
{
    const auto kindOf = [&](const char* title, TOccasionKind kind) {
        TOccasion::SetKind(db.ScalarInt("SELECT id FROM events WHERE title = '" + std::string(title) + "';"), kind);
    };
    kindOf("元日", TOccasionKind::Anniversary);
    kindOf("閏日2", TOccasionKind::Birthday);
    kindOf("5000円", TOccasionKind::Birthday);
    Run([&](TSearch& s) {
        QComboBox& kind = Find<QComboBox>(s.Form, "cmbKind");
        QStringList items;
        for (int i = 0; i < kind.count(); ++i) items << kind.itemText(i);
        EXPECT_EQ(items,
                  (QStringList{u"すべて"_qs, u"誕生日"_qs, u"記念日"_qs, u"結婚記念日"_qs, u"命日"_qs, u"その他"_qs}));
        EXPECT_EQ(kind.currentText(), u"すべて"_qs);
        Click(s.Search);
        EXPECT_EQ(s.Titles(), All);

        const struct {
            const char16_t* kind;
            int category; // combo entry, 0 for any
            QStringList titles;
        } cases[] = {
            {u"誕生日", 0, {u"閏日2"_qs, u"5000円"_qs}},
            {u"誕生日", 1, {u"5000円"_qs}},
            {u"記念日", 0, {u"元日"_qs}},
            {u"命日", 0, {}},
            {u"その他", 0, {u"大晦日"_qs, u"閏日 50%"_qs}},
            {u"すべて", 2, {u"大晦日"_qs, u"元日"_qs, u"閏日2"_qs}},
        };
        for (const auto& c : cases) {
            Choose(kind, kind.findText(QString::fromUtf16(c.kind)));
            Choose(s.Category, c.category);
            Click(s.Search);
            EXPECT_EQ(s.Titles(), c.titles) << QString::fromUtf16(c.kind).toStdString() << " " << c.category;
        }
        // Clearing sets すべて again; the kind follows the category in the tab order.
        Click(s.Clear);
        EXPECT_EQ(kind.currentText(), u"すべて"_qs);
        QStringList chain;
        for (QWidget* w = s.FromYear.nextInFocusChain(); w && w != &s.FromYear; w = w->nextInFocusChain())
            if (w->focusPolicy() & Qt::TabFocus) chain << w->objectName();
        EXPECT_EQ(chain.indexOf(u"cmbKind"_qs), chain.indexOf(u"cmbCategory"_qs) + 1) << chain.join(u' ').toStdString();
        EXPECT_EQ(chain.indexOf(u"edtContent"_qs), chain.indexOf(u"cmbKind"_qs) + 1);
    });
}
