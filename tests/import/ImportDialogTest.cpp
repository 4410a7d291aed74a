// The import dialog driven through its controls: opening files, the error list and
// the painted cells, corrections and deletions, the category choice, and storing.
#include "ImportDialogFixture.h"

#include "formats/UCsvExport.h"
#include "import/UImportPaint.h"
#include "storage/MEvent.h"
#include "storage/UBackupFolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

namespace {

// EnterDate and EnterTitle are the error-list texts for an empty date cell and an empty title
// cell. The expectations below pair them with locations "<row>-1" and "<row>-2".
const QString EnterDate = QStringLiteral("日付を入力してください。");
const QString EnterTitle = QStringLiteral("タイトルを入力してください。");
// Builds the error text for a date that cannot be read, with the quoted value in square brackets.
// For example, WrongDate("2024/4/31") ends in "[2024/4/31]". Values longer than fifty characters
// are quoted cut short, so callers pass the quoted form (see the long-value cases near the end).
QString WrongDate(const QString& text) { return QStringLiteral("正しい日付を入力してください。[") + text + u']'; }

// Joins with CRLF and ends the last line with CRLF as well, so each row ends the same way. For
// example, {"a", "b"} gives the UTF-8 bytes of "a\r\nb\r\n".
QByteArray Lines(const QStringList& lines) { return lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n"; }

// Rows "<date>,タイトルN,詳細N" for N = 1..count, dated 1 January 2024 onwards.
QStringList GoodLines(int count)
{
    // Tests replace single entries afterwards. lines[i] becomes row i + 1 in the dialog and in the
    // error locations.
    QStringList lines;
    // addDays(n - 1) rolls over month ends. With forty rows, row 32 is dated 2024-02-01, so every
    // generated date is valid.
    for (int n = 1; n <= count; ++n)
        lines << QDate(2024, 1, 1).addDays(n - 1).toString(u"yyyy-MM-dd") + QStringLiteral(",タイトル%1,詳細%1").arg(n);
    return lines;
}

bool IsRed(const std::optional<QColor>& face)
{
    // A missing face is never red. Only pure red at alpha 128 counts, so a face that is merely
    // reddish or fully opaque does not match.
    return face && face->red() == 255 && face->green() == 0 && face->blue() == 0 && face->alpha() == 128;
}

// Every date and title cell is painted red exactly when the error list holds its entry.
void ExpectRedExactlyWhereListed(const std::vector<QStringList>& rows, const std::vector<TShownError>& errors)
{
    // Rows are 0-based here, but locations are 1-based: r = 0 and column 1 give "1-1". Only
    // columns 1 (date) and 2 (title) are checked, because only they can carry entries.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (int column : {1, 2}) {
            const QString location = QStringLiteral("%1-%2").arg(r + 1).arg(column);
            // The check works both ways. A red cell with no entry fails, and so does an entry
            // whose cell is not red.
            const bool listed =
                std::any_of(errors.begin(), errors.end(), [&](const TShownError& e) { return e.Location == location; });
            // ImportCellBackground gets only the column and the cell text, never the error list.
            // Agreement here shows that the painting rule and the listing rule judge values the
            // same way.
            EXPECT_EQ(IsRed(ImportCellBackground(column, rows[r][column])), listed) << location.toStdString();
        }
    }
}

TEST_F(ImportDialogTest, HelpSampleLinesGiveThreeRowsAndStoreThreeEvents)
{
    db.AddCategory(QStringLiteral("誕生日"));
    const int holidays = db.AddCategory(QStringLiteral("祝日"));
    // mid(29) drops the first 29 help lines and keeps the sample lines after them. These give the
    // three rows expected below, including a quoted title that holds a comma.
    const QString path = WriteFile(QStringLiteral("sample.csv"), Lines(TfrmImportHelp::HelpLines().mid(29)));

    RunDialog([&] {
        // Before any file is opened, both buttons are off. The combo lists both categories with
        // none chosen (index -1).
        EXPECT_FALSE(Button("btnImport")->isEnabled());
        EXPECT_FALSE(Button("btnDeleteRow")->isEnabled());
        EXPECT_EQ(cmbCategory()->count(), 2);
        EXPECT_EQ(cmbCategory()->currentIndex(), -1);

        OpenFile(path);
        // The entry at index 1 of what the platform recorded is the open-file dialog. Its Text is
        // the caption and its Detail is the pipe-separated filter list.
        const TScriptedPlatform::TShown& dialog = platform.Shown().at(1);
        EXPECT_EQ(dialog.Text, QStringLiteral("インポートファイル"));
        EXPECT_EQ(dialog.Detail,
                  QStringLiteral("CSV|*.csv|iCalendar ファイル (*.ics)|*.ics|vCard ファイル (*.vcf)|*.vcf|ALL|*.*"));

        // Each row holds the 1-based number, date, title and detail, then three default columns.
        // The three dates use '-', '/' and '.' as separators, and all three are accepted without
        // an entry.
        const std::vector<QStringList> expected = {
            {"1", "2023-01-01", "タイトル1", "詳細", "スキップ", "その他", "当日"},
            {"2", "2023/02/01", "タイトル2", "", "スキップ", "その他", "当日"},
            {"3", "2023.03.01", "タイトル2,1", "", "スキップ", "その他", "当日"},
        };
        EXPECT_EQ(Rows(), expected);
        EXPECT_TRUE(Errors().empty());
        // Right after opening, the detail pane shows row 1's detail, so the first row is the
        // current one.
        EXPECT_EQ(memContent()->toPlainText(), QStringLiteral("詳細"));
        EXPECT_TRUE(Button("btnDeleteRow")->isEnabled());
        // Rows without errors are not enough: the import button also needs a chosen category.
        EXPECT_FALSE(Button("btnImport")->isEnabled()) << "no category chosen yet";

        // Index 1 is the second category added, whose id is `holidays`. The stored CategoryId
        // checks below confirm that the combo kept the order in which the categories were added.
        SelectCategory(1);
        ASSERT_TRUE(Button("btnImport")->isEnabled());
        // The message is registered before the click, because the box appears during the click.
        platform.ExpectMessage(QStringLiteral("3件のデータをインポートしました。"));
        Button("btnImport")->click();

        // The dialog is empty again.
        EXPECT_TRUE(Rows().empty());
        // A successful import resets everything: rows, errors, the category choice, both buttons
        // and the detail pane.
        EXPECT_TRUE(Errors().empty());
        EXPECT_EQ(cmbCategory()->currentIndex(), -1);
        EXPECT_FALSE(Button("btnImport")->isEnabled());
        EXPECT_FALSE(Button("btnDeleteRow")->isEnabled());
        EXPECT_TRUE(memContent()->toPlainText().isEmpty());
    });

    // The events are read back after the dialog has closed. Only what reached the database is
    // checked.
    const TEventList stored = TEvent::Select(TEventCondition{});
    ASSERT_EQ(stored.size(), 3u);
    // Dates are stored as yyyymmdd integers. For example, "2023/02/01" becomes 20230201.
    const int dates[] = {20230101, 20230201, 20230301};
    const QString titles[] = {"タイトル1", "タイトル2", "タイトル2,1"};
    const QString contents[] = {"詳細", "", ""};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(stored[i]->Date(), dates[i]);
        EXPECT_EQ(stored[i]->Title(), titles[i]);
        EXPECT_EQ(stored[i]->Content(), contents[i]);
        EXPECT_EQ(stored[i]->CategoryId(), holidays);
        // The "スキップ" column becomes TNonLeapYearProc::Skip. The last column leaves notice_days at
        // 0 for every row, as the count below checks.
        EXPECT_EQ(stored[i]->NonLeapYearProc(), TNonLeapYearProc::Skip);
    }
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events WHERE notice_days <> 0"), 0);
}

TEST_F(ImportDialogTest, StoringBacksUpTheDataBeforeOrAsksToGoOnWithout)
{
    const int family = db.AddCategory(QStringLiteral("家族"));
    // One existing event makes the backup's summary tell apart a backup taken before the insert (1
    // event) from one taken after it (3 events).
    db.AddEvent(1990, 4, 6, QStringLiteral("誕生日"), family);
    const QString path = WriteFile(QStringLiteral("two.csv"), Lines(GoodLines(2)));
    const QString backups = TBackupFolder::OfDatabase(db.Path());
    // withBackup = false scripts a confirm box, whose text is checked afterwards through BoxTexts.
    // goOn gives its answer. If goOn is false, nothing is stored and the two rows must stay for
    // another try.
    const auto importTwo = [&](bool withBackup, bool goOn) {
        RunDialog([&] {
            OpenFile(path);
            SelectCategory(0);
            if (!withBackup) platform.ExpectConfirm(QString(), goOn);
            if (goOn) platform.ExpectMessage(QStringLiteral("2件のデータをインポートしました。"));
            Button("btnImport")->click();
            if (!goOn) EXPECT_EQ(Rows().size(), 2u) << "the rows stay for another try";
        });
    };

    // The folder can be written, so no confirm box is scripted. Any unexpected box would be left
    // unanswered by the script.
    importTwo(true, true);
    const auto files = TBackupFolder(backups).Files();
    ASSERT_EQ(files.size(), 1u);
    // Events == 1 shows that the backup was taken before the two rows were inserted.
    EXPECT_EQ(TBackup::ReadSummary(files.front().Path).Events, 1);
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events;"), 3);

    // Replacing the backup folder with a plain file at the same path makes a backup impossible.
    // The dialog must then ask whether to go on.
    ASSERT_TRUE(QDir(backups).removeRecursively());
    QFile inTheWay(backups);
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    importTwo(false, false);
    // The confirm expectation above did not fix its text, so the question's ending is checked here
    // among all box texts.
    const auto texts = platform.BoxTexts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& text) {
        return text.endsWith(QStringLiteral("バックアップなしでインポートしますか？"));
    }));
    // Declining leaves the count at 3, so the refusal stores nothing.
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events;"), 3);
    importTwo(false, true);
    // Accepting stores the two rows without a backup: 3 + 2 = 5.
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events;"), 5);
}

TEST_F(ImportDialogTest, ListsEveryFaultyCellInOrderAndPaintsIt)
{
    QStringList lines = GoodLines(10);
    // 2023 is not a leap year, so 02-29 gives WrongDate. The empty detail after the last comma
    // gives no entry.
    lines[0] = QStringLiteral("2023-02-29,閏日ではない,");
    // Only the title is empty, so row 2 gets a title entry and no date entry.
    lines[1] = QStringLiteral("2024-01-02,,詳細2");
    lines[2] = QStringLiteral(",,詳細3"); // empty date and empty title
    lines[3] = QStringLiteral("   ");     // blanks only: three absent values
    // April has 30 days, so "2024/4/31" is refused. The missing third field is not an error,
    // because a detail may be absent.
    lines[6] = QStringLiteral("2024/4/31,タイトル7");
    // A date written with 年, 月 and 日 is not accepted, even though it names a real day.
    lines[9] = QStringLiteral("2024年1月10日,タイトル10");
    const QString path = WriteFile(QStringLiteral("faults.csv"), Lines(lines));

    RunDialog([&] {
        db.AddCategory(QStringLiteral("予定"));
        OpenFile(path);
        // Entries are ordered by row and then by column, with the date before the title. Rows 5,
        // 6, 8 and 9 keep their generated lines and so give no entries.
        const std::vector<TShownError> expected = {
            {"1-1", WrongDate("2023-02-29")},
            {"2-2", EnterTitle},
            {"3-1", EnterDate},
            {"3-2", EnterTitle},
            {"4-1", EnterDate},
            {"4-2", EnterTitle},
            {"7-1", WrongDate("2024/4/31")},
            {"10-1", WrongDate("2024年1月10日")},
        };
        EXPECT_EQ(Errors(), expected);
        const auto rows = Rows();
        ExpectRedExactlyWhereListed(rows, Errors());
        // The row numbers have their light grey face, the details none.
        EXPECT_EQ(ImportCellBackground(0, rows[0][0]), QColor(0xF5, 0xF5, 0xF5));
        EXPECT_FALSE(ImportCellBackground(3, QString()).has_value());
    });
}

TEST_F(ImportDialogTest, EditsAddAndRemoveErrors)
{
    QStringList lines = GoodLines(3);
    lines[1] = QStringLiteral("2023-02-29,タイトル2,詳細2");
    const QString path = WriteFile(QStringLiteral("edits.csv"), Lines(lines));
    db.AddCategory(QStringLiteral("予定"));

    RunDialog([&] {
        OpenFile(path);
        // The category is chosen first, so the remaining date error alone is what keeps the import
        // button off.
        SelectCategory(0);
        ASSERT_EQ(Errors(), (std::vector<TShownError>{{"2-1", WrongDate("2023-02-29")}}));
        EXPECT_FALSE(Button("btnImport")->isEnabled());

        // EditCell takes a 0-based row. Row index 1 is location "2-1", whose entry disappears once
        // 2024 makes 02-29 valid.
        EditCell(1, 1, QStringLiteral("2024-02-29"));
        EXPECT_TRUE(Errors().empty());
        EXPECT_EQ(Rows()[1][1], QStringLiteral("2024-02-29"));
        EXPECT_TRUE(Button("btnImport")->isEnabled());

        // Three new faults are made out of order (row 3 date, then row 1 title, then row 1 date).
        // The list still comes out sorted by row and then column.
        EditCell(2, 1, QString());
        EditCell(0, 2, QString());
        EditCell(0, 1, QStringLiteral("2024-13-01"));
        EXPECT_EQ(
            Errors(),
            (std::vector<TShownError>{{"1-1", WrongDate("2024-13-01")}, {"1-2", EnterTitle}, {"3-1", EnterDate}}));
        ExpectRedExactlyWhereListed(Rows(), Errors());
        EXPECT_FALSE(Button("btnImport")->isEnabled());

        // A date error replaced by another keeps its place; a title of blanks is a title.
        EditCell(0, 1, QStringLiteral("2024-4-31"));
        EditCell(0, 2, QStringLiteral("   "));
        // The row 1 title entry is gone because "   " counts as a title. The row 1 date entry
        // keeps its first place with the new value quoted.
        EXPECT_EQ(Errors(), (std::vector<TShownError>{{"1-1", WrongDate("2024-4-31")}, {"3-1", EnterDate}}));
        EditCell(0, 1, QStringLiteral("2024-4-30"));
        // This form is accepted as a date, since the error list becomes empty and the row is
        // stored below.
        EditCell(2, 1, QStringLiteral("$7E8-1-1"));
        EXPECT_TRUE(Errors().empty());
        ASSERT_TRUE(Button("btnImport")->isEnabled());

        platform.ExpectMessage(QStringLiteral("3件のデータをインポートしました。"));
        Button("btnImport")->click();
    });

    const TEventList stored = TEvent::Select(TEventCondition{});
    ASSERT_EQ(stored.size(), 3u);
    // The stored list is in date order, not file order: the third row's date sorts first, and the
    // first row's 2024-04-30 sorts last.
    EXPECT_EQ(stored[0]->Date(), 20240101); // $7E8-1-1, the third row
    EXPECT_EQ(stored[1]->Date(), 20240229);
    EXPECT_EQ(stored[2]->Date(), 20240430);
    // The blank title is stored as three blanks, not trimmed.
    EXPECT_EQ(stored[2]->Title(), QStringLiteral("   "));
}

TEST_F(ImportDialogTest, DetailTypedInTheEditBoxIsWrittenWhenItLosesTheFocus)
{
    const QString path = WriteFile(QStringLiteral("detail.csv"), Lines(GoodLines(3)));
    RunDialog([&] {
        // The window must be active, or the focus changes below would not move focus out of the
        // edit box, and the detail would never be written.
        frmImport.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frmImport));
        OpenFile(path);
        // Making row index 1 current loads that row's detail into the pane.
        grdEvents()->setCurrentIndex(grdEvents()->model()->index(1, 2));
        EXPECT_EQ(memContent()->toPlainText(), QStringLiteral("詳細2"));

        memContent()->setFocus();
        memContent()->selectAll();
        TypeText(memContent(), QStringLiteral("一行目"));
        QTest::keyClick(memContent(), Qt::Key_Return);
        TypeText(memContent(), QStringLiteral("二行目"));
        EXPECT_EQ(Rows()[1][3], QStringLiteral("詳細2")) << "written only when the edit box is left";

        grdEvents()->setFocus();
        // Moving focus to the list writes the pane's text into the row. The Return key press
        // appears there as a plain "\n".
        EXPECT_EQ(Rows()[1][3], QStringLiteral("一行目\n二行目"));

        // Passing through the detail cell in the list keeps its line break.
        QLineEdit* editor = OpenEditor(1, 3);
        ASSERT_NE(editor, nullptr);
        CommitEditor(editor);
        EXPECT_EQ(Rows()[1][3], QStringLiteral("一行目\n二行目"));

        // Another row shows its own detail.
        grdEvents()->setCurrentIndex(grdEvents()->model()->index(2, 1));
        // Moving to another row replaces the pane's text with that row's detail.
        EXPECT_EQ(memContent()->toPlainText(), QStringLiteral("詳細3"));
    });
}

TEST_F(ImportDialogTest, DeletingARowRenumbersTheRowsAfterItAndTheirErrors)
{
    QStringList lines = GoodLines(5);
    // February 2024 has 29 days, so row 5 gets the only entry.
    lines[4] = QStringLiteral("2024-02-30,タイトル5,詳細5");
    const QString path = WriteFile(QStringLiteral("five.csv"), Lines(lines));

    RunDialog([&] {
        OpenFile(path);
        ASSERT_EQ(Errors(), (std::vector<TShownError>{{"5-1", WrongDate("2024-02-30")}}));

        // Row index 2 (タイトル3) is made current, so the delete button removes it.
        grdEvents()->setCurrentIndex(grdEvents()->model()->index(2, 1));
        Button("btnDeleteRow")->click();

        // The entry for the faulty row follows it from "5-1" to "4-1". Locations are renumbered,
        // not just the row-number column.
        EXPECT_EQ(Errors(), (std::vector<TShownError>{{"4-1", WrongDate("2024-02-30")}}));
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 4u);
        QStringList numbers, titles;
        // The comma operator appends to both lists for each row.
        for (const auto& row : rows) numbers << row[0], titles << row[2];
        EXPECT_EQ(numbers, QStringList({"1", "2", "3", "4"}));
        EXPECT_EQ(titles, QStringList({"タイトル1", "タイトル2", "タイトル4", "タイトル5"}));
        // The row now at that place is the current one and shows its detail.
        EXPECT_EQ(grdEvents()->currentIndex().row(), 2);
        EXPECT_EQ(memContent()->toPlainText(), QStringLiteral("詳細4"));

        // Deleting the faulty row clears the list; deleting every row disables the button.
        grdEvents()->setCurrentIndex(grdEvents()->model()->index(3, 1));
        Button("btnDeleteRow")->click();
        EXPECT_TRUE(Errors().empty());
        // All three clicks take effect, so after each delete some row is current again. Otherwise
        // the button would turn off before the list was empty.
        for (int i = 0; i < 3; ++i) Button("btnDeleteRow")->click();
        EXPECT_TRUE(Rows().empty());
        EXPECT_FALSE(Button("btnDeleteRow")->isEnabled());
        EXPECT_TRUE(memContent()->toPlainText().isEmpty());
    });
}

TEST_F(ImportDialogTest, SelectingAnErrorSelectsItsCellAndScrollsItsRowToTheTop)
{
    // Forty rows are more than the list shows at once, so bringing an entry's row to the top
    // requires a scroll.
    QStringList lines = GoodLines(40);
    lines[6] = QStringLiteral("2024-01-07,,七番目の詳細");
    // "x" is not a date, so row 30 gets a date entry. With row 7's title entry, the list holds
    // "7-2" before "30-1".
    lines[29] = QStringLiteral("x,タイトル30");
    const QString path = WriteFile(QStringLiteral("forty.csv"), Lines(lines));

    RunDialog([&] {
        OpenFile(path);
        ASSERT_EQ(Errors().size(), 2u);
        ASSERT_EQ(Errors()[0].Location, QStringLiteral("7-2"));

        // Column 1 of the first entry is used here, and column 0 of the second below. Either
        // column of an entry selects it.
        grdError()->setCurrentIndex(grdError()->model()->index(0, 1));
        // "7-2" maps to list index (6, 2): the row minus one, and the same column.
        EXPECT_EQ(grdEvents()->currentIndex(), grdEvents()->model()->index(6, 2));
        // rowAt(0) == 6 means row 7 is the top visible row, not just scrolled into view somewhere.
        EXPECT_EQ(grdEvents()->rowAt(0), 6);
        EXPECT_EQ(memContent()->toPlainText(), QStringLiteral("七番目の詳細"));

        grdError()->setCurrentIndex(grdError()->model()->index(1, 0));
        EXPECT_EQ(grdEvents()->currentIndex(), grdEvents()->model()->index(29, 1));
        EXPECT_EQ(grdEvents()->rowAt(0), 29);

        // Clicking the entry that is already selected goes back to its cell again.
        grdEvents()->scrollToTop();
        const QRect entry = grdError()->visualRect(grdError()->model()->index(1, 1));
        QTest::mouseClick(grdError()->viewport(), Qt::LeftButton, {}, entry.center());
        EXPECT_EQ(grdEvents()->rowAt(0), 29);

        // Correcting that cell removes the selected entry; the list stays on the corrected cell.
        EditCell(29, 1, QStringLiteral("2024-01-30"));
        EXPECT_EQ(Errors().size(), 1u);
        EXPECT_EQ(grdEvents()->currentIndex(), grdEvents()->model()->index(29, 1));
    });
}

TEST_F(ImportDialogTest, ImportButtonNeedsRowsNoErrorAndACategoryInAnyOrder)
{
    QStringList lines = GoodLines(2);
    lines[1] = QStringLiteral("2024-01-02,,詳細");
    const QString path = WriteFile(QStringLiteral("one-fault.csv"), Lines(lines));
    db.AddCategory(QStringLiteral("予定"));

    // Each order puts the opening, correcting and category steps in a different sequence. Before
    // every step at least one condition is missing, so the button must be off each time.
    const std::vector<std::vector<std::string>> orders = {
        {"open", "fix", "category"}, {"open", "category", "fix"}, {"category", "open", "fix"}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order[0] + " " + order[1] + " " + order[2]);
        RunDialog([&] {
            for (std::size_t step = 0; step < order.size(); ++step) {
                EXPECT_FALSE(Button("btnImport")->isEnabled());
                if (order[step] == "open")
                    OpenFile(path);
                else if (order[step] == "fix")
                    EditCell(1, 2, QStringLiteral("タイトル2"));
                else
                    SelectCategory(0);
            }
            EXPECT_TRUE(Button("btnImport")->isEnabled());
            // Losing any one of the three disables it again.
            cmbCategory()->setCurrentIndex(-1);
            EXPECT_FALSE(Button("btnImport")->isEnabled());
            SelectCategory(0);
            EditCell(0, 1, QString());
            EXPECT_FALSE(Button("btnImport")->isEnabled());
            EditCell(0, 1, QStringLiteral("2024-01-01"));
            EXPECT_TRUE(Button("btnImport")->isEnabled());
            // Two deletes remove both rows. The first leaves the other row current, so the second
            // click also deletes.
            Button("btnDeleteRow")->click();
            Button("btnDeleteRow")->click();
            EXPECT_FALSE(Button("btnImport")->isEnabled());
        });
    }
    // The import button was never clicked, so none of the nine showings stored anything.
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events"), 0);
}

TEST_F(ImportDialogTest, ExportedFileGivesAHeaderRowToDelete)
{
    const int family = db.AddCategory(QStringLiteral("家族"));
    db.AddEvent(2020, 2, 29, QStringLiteral("閏日の記念日"), family, 1, QStringLiteral("一行目\r\n二行目"));
    db.AddEvent(1999, 12, 31, QStringLiteral("大晦日, \"特別\""), family);
    // The exported file starts with a header line. It is read as row 1, whose date text fails as a
    // date.
    const QString path = WriteFile(QStringLiteral("export.csv"), BuildExportCsv(TEvent::Select(TEventCondition{})));

    RunDialog([&] {
        OpenFile(path);
        EXPECT_EQ(Errors(), (std::vector<TShownError>{{"1-1", WrongDate(QStringLiteral("日付"))}}));
        ASSERT_EQ(Rows().size(), 3u);
        EXPECT_EQ(Rows()[0], QStringList({"1", "日付", "タイトル", "詳細", "スキップ", "その他", "当日"}));

        grdEvents()->setCurrentIndex(grdEvents()->model()->index(0, 1));
        Button("btnDeleteRow")->click();
        EXPECT_TRUE(Errors().empty());
        // The comma and the quotes in the title survive the export and reading it back. The detail
        // keeps its CRLF as "\r\n", unlike the "\n" typed into the pane in the detail test above.
        const std::vector<QStringList> expected = {
            {"1", "1999-12-31", "大晦日, \"特別\"", "", "スキップ", "その他", "当日"},
            {"2", "2020-02-29", "閏日の記念日", "一行目\r\n二行目", "スキップ", "その他", "当日"},
        };
        EXPECT_EQ(Rows(), expected);
    });
}

// What makes the insert fail, set up after the rows were opened and checked.
struct TFailingInsert {
    // Name becomes the suffix of the parameterised test's name.
    const char* Name;
    std::string Sql; // %1: the chosen category's id
};

class ImportFailureTest : public ImportDialogTest, public ::testing::WithParamInterface<TFailingInsert> { };

TEST_P(ImportFailureTest, StoresNothingAndLeavesTheDialogAsItWas)
{
    // The chosen category is added first, so combo index 0 selects it and %1 in the SQL refers to
    // its id.
    const int chosen = db.AddCategory(QStringLiteral("予定"));
    // One earlier event in another category lets the counts below show that it was left alone and
    // that nothing was added.
    db.AddEvent(2000, 1, 1, QStringLiteral("前からある予定"), db.AddCategory(QStringLiteral("その他")));
    QStringList lines = GoodLines(4);
    lines[1] = QStringLiteral("2024-01-02,,詳細2");
    const QString path = WriteFile(QStringLiteral("fails.csv"), Lines(lines));

    RunDialog([&] {
        OpenFile(path);
        SelectCategory(0);
        // Entering "boom" clears row 2's title entry, which enables the import. It is also the
        // title that the trigger case refuses.
        EditCell(1, 2, QStringLiteral("boom"));
        ASSERT_TRUE(Button("btnImport")->isEnabled());
        const auto rowsBefore = Rows();

        const QString sql =
            QString::fromStdString(GetParam().Sql).replace(QStringLiteral("%1"), QString::number(chosen));
        // The failure is set up after the rows were opened and checked, so only the insert itself
        // can fail.
        db.Connection().ExecSQL(sql.toUtf8().constData());
        // The error box's text is not fixed here. It is checked to be non-empty after the dialog
        // closes.
        platform.ExpectError(QString());
        Button("btnImport")->click();

        // After a failed store the dialog is unchanged: the same rows, no entries, the same
        // category, and both buttons still on.
        EXPECT_EQ(Rows(), rowsBefore);
        EXPECT_TRUE(Errors().empty());
        EXPECT_EQ(cmbCategory()->currentIndex(), 0);
        EXPECT_TRUE(Button("btnImport")->isEnabled());
        EXPECT_TRUE(Button("btnDeleteRow")->isEnabled());
    });
    ASSERT_FALSE(platform.BoxTexts().empty());
    EXPECT_FALSE(platform.BoxTexts().back().isEmpty());
    // In the trigger case, row 1 was inserted before row 2 was refused. A count of 0 shows that
    // row 1 did not stay either.
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events WHERE title <> '前からある予定'"), 0);
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportFailureTest,
    ::testing::Values(
        // The category was deleted meanwhile (its event moved away first): the foreign key refuses every row.
        TFailingInsert{"CategoryDeletedMeanwhile", "DELETE FROM categories WHERE id = %1;"},
        // The second row is refused after the first was inserted: the first must not stay.
        TFailingInsert{"SecondRowRefused",
                       "CREATE TRIGGER refuse BEFORE INSERT ON events WHEN NEW.title = 'boom' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END;"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A file that cannot be used for the import.
struct TUnreadableFile {
    const char* Name;
    QByteArray Bytes; // empty: no file at all
};

class UnreadableFileTest : public ImportDialogTest, public ::testing::WithParamInterface<TUnreadableFile> { };

TEST_P(UnreadableFileTest, ChangesNothing)
{
    db.AddCategory(QStringLiteral("予定"));
    QStringList lines = GoodLines(3);
    // Row 3 lacks a title, so one entry keeps the import button off throughout the bad-file steps.
    lines[2] = QStringLiteral("2024-01-03,");
    const QString good = WriteFile(QStringLiteral("good.csv"), Lines(lines));
    // With empty Bytes, the path names a file that is never written.
    const QString bad = GetParam().Bytes.isEmpty() ? db.Folder() + QStringLiteral("/missing.csv")
                                                   : WriteFile(QStringLiteral("bad.csv"), GetParam().Bytes);

    RunDialog([&] {
        OpenFile(good);
        SelectCategory(0);
        // A current row and its detail are set up so that the checks below can show they survive
        // the failed open.
        grdEvents()->setCurrentIndex(grdEvents()->model()->index(1, 2));
        const auto rows = Rows();
        const auto errors = Errors();
        ASSERT_EQ(errors.size(), 1u);

        // The file dialog is scripted to answer with the bad path. The error box follows when that
        // file is read.
        platform.ExpectOpenFile(bad);
        platform.ExpectError(QString());
        Button("btnOpenFile")->click();

        EXPECT_EQ(Rows(), rows);
        EXPECT_EQ(Errors(), errors);
        EXPECT_EQ(cmbCategory()->currentIndex(), 0);
        EXPECT_EQ(grdEvents()->currentIndex().row(), 1);
        EXPECT_EQ(memContent()->toPlainText(), QStringLiteral("詳細2"));
        EXPECT_TRUE(Button("btnDeleteRow")->isEnabled());
        EXPECT_FALSE(Button("btnImport")->isEnabled());

        // Cancelling the file dialog changes nothing either.
        platform.ExpectOpenFile(std::nullopt);
        Button("btnOpenFile")->click();
        EXPECT_EQ(Rows(), rows);

        // A second good file replaces every row and error; the category stays chosen.
        OpenFile(WriteFile(QStringLiteral("second.csv"), Lines(GoodLines(2))));
        EXPECT_EQ(Rows().size(), 2u);
        EXPECT_TRUE(Errors().empty());
        EXPECT_EQ(cmbCategory()->currentIndex(), 0);
        EXPECT_TRUE(Button("btnImport")->isEnabled());
    });
    // The first box recorded is the error for the bad file, and it carries some text.
    EXPECT_FALSE(platform.BoxTexts().at(0).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadableFileTest,
                         ::testing::Values(
                             // A UTF-8 file with "予定" in Shift_JIS on the second line.
                             TUnreadableFile{"NotUtf8",
                                             QByteArray("2024-01-01,\xE4\xBA\x88\xE5\xAE\x9A\r\n"
                                                        "2024-01-02,\x97\x5c\x92\xe8\r\n")},
                             TUnreadableFile{"Missing", QByteArray()}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ImportDialogTest, KeepsLongValuesWholeUpToTheDatabase)
{
    db.AddCategory(QStringLiteral("長文"));
    QString title;
    // Repeats numbered phrases until the title reaches at least 20000 characters. It is then cut
    // to 19999 characters plus '終', so a lost ending would show in the last character.
    for (int i = 0; title.size() < 20000; ++i) title += QStringLiteral("長いタイトル%1 ").arg(i);
    title = title.left(19999) + u'終';
    // 12000 × 2 + 1 + 8000 × 2 gives a detail of 40001 characters with a line break inside it.
    const QString content = QStringLiteral("詳細").repeated(12000) + u'\n' + QStringLiteral("続き").repeated(8000);
    // Both long values are quoted in the file. The detail's line break then stays inside one
    // field, so the file gives one row.
    const QString csvTitle = u'"' + title + u'"';
    const QString path = WriteFile(QStringLiteral("long.csv"),
                                   (QStringLiteral("2024-05-05,") + csvTitle + u',' + u'"' + content + u'"').toUtf8());

    RunDialog([&] {
        OpenFile(path);
        ASSERT_EQ(Rows().size(), 1u);
        // The title keeps all 20000 characters in the row.
        EXPECT_EQ(Rows()[0][2].size(), 20000);
        EXPECT_EQ(memContent()->toPlainText(), content);
        // Typing into the list cell keeps the rest of a long value too.
        QLineEdit* editor = OpenEditor(0, 3);
        ASSERT_NE(editor, nullptr);
        // End moves the cursor past the whole long value, so the typed text is appended after it.
        QTest::keyClick(editor, Qt::Key_End);
        TypeText(editor, QStringLiteral("追記"));
        CommitEditor(editor);
        SelectCategory(0);
        platform.ExpectMessage(QStringLiteral("1件のデータをインポートしました。"));
        Button("btnImport")->click();
    });
    // The stored title and detail are compared whole. The detail must end with the appended text.
    EXPECT_EQ(db.ScalarText("SELECT title FROM events"), title);
    EXPECT_EQ(db.ScalarText("SELECT content FROM events"), content + QStringLiteral("追記"));
}

// What the category manager does while the import dialog waits for it.
struct TCategoryChange {
    const char* Name;
    int SelectedBefore; // combo index before, -1 for none
    std::string Sql;    // run inside the category manager
    int SelectedAfter;  // combo index after, -1 for none
    QStringList NamesAfter;
};

class CategoryButtonTest : public ImportDialogTest, public ::testing::WithParamInterface<TCategoryChange> { };

TEST_P(CategoryButtonTest, KeepsAChosenCategoryThatStillExists)
{
    // The combo lists these three categories in the order they were added, so the indices in the
    // cases refer to that order.
    db.AddCategory(QStringLiteral("仕事"));
    db.AddCategory(QStringLiteral("家族"));
    db.AddCategory(QStringLiteral("趣味"));
    const QString path = WriteFile(QStringLiteral("ok.csv"), Lines(GoodLines(2)));
    const TCategoryChange& change = GetParam();

    RunDialog([&] {
        OpenFile(path);
        SelectCategory(change.SelectedBefore);
        // When the category manager is shown modally, the script runs the case's SQL and closes it
        // with mrCancel. The combo is expected to reload even after a cancel.
        platform.ExpectModal(QStringLiteral("frmCategory"), [&](TForm& form) {
            db.Connection().ExecSQL(change.Sql.c_str());
            form.Close(mrCancel);
        });
        frmImport.findChild<QPushButton*>(QStringLiteral("btnCategory"))->click();

        QStringList names;
        for (int i = 0; i < cmbCategory()->count(); ++i) names << cmbCategory()->itemText(i);
        EXPECT_EQ(names, change.NamesAfter);
        EXPECT_EQ(cmbCategory()->currentIndex(), change.SelectedAfter);
        // The rows have no entries, so the import button depends only on whether a category is
        // still chosen.
        EXPECT_EQ(Button("btnImport")->isEnabled(), change.SelectedAfter >= 0);
    });
}

// The choice follows the category, not the index. 家族 at index 1, renamed and sorted first, is at
// index 0 afterwards. 趣味 at index 2 moves to index 1 when 仕事 is deleted. A deleted choice leaves
// none, and a new category is never chosen on its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, CategoryButtonTest,
    ::testing::Values(
        TCategoryChange{"RenamedAndMovedToTheTop",
                        1,
                        "UPDATE categories SET name = '親戚', sort_order = 0 WHERE name = '家族';",
                        0,
                        {"親戚", "仕事", "趣味"}},
        TCategoryChange{"AnotherDeleted", 2, "DELETE FROM categories WHERE name = '仕事';", 1, {"家族", "趣味"}},
        TCategoryChange{"ChosenDeleted", 1, "DELETE FROM categories WHERE name = '家族';", -1, {"仕事", "趣味"}},
        TCategoryChange{"NoneChosenBefore",
                        -1,
                        "INSERT INTO categories (name, sort_order) VALUES ('新規', 9);",
                        -1,
                        {"仕事", "家族", "趣味", "新規"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ImportDialogTest, TheCategoryButtonChoosesTheFirstCategoryMadeWhenThereWasNone)
{
    const QString path = WriteFile(QStringLiteral("ok.csv"), Lines(GoodLines(2)));
    RunDialog([&] {
        OpenFile(path);
        // No category exists yet, so the combo starts empty.
        ASSERT_EQ(cmbCategory()->count(), 0);
        platform.ExpectModal(QStringLiteral("frmCategory"), [&](TForm& form) {
            db.AddCategory(QStringLiteral("予定"));
            db.AddCategory(QStringLiteral("記念日"));
            // The sort_order of 9 lists 予定 after 記念日. The check below shows that the first
            // category made is chosen, not the first one listed.
            db.Connection().ExecSQL("UPDATE categories SET sort_order = 9 WHERE name = '予定';");
            form.Close(mrCancel);
        });
        Button("btnCategory")->click();
        EXPECT_EQ(cmbCategory()->count(), 2);
        EXPECT_EQ(cmbCategory()->currentText(), QStringLiteral("予定"));
        EXPECT_TRUE(Button("btnImport")->isEnabled());
    });
}

TEST_F(ImportDialogTest, ClosingWithLoadedRowsAsksFirstAndNothingElseDoes)
{
    db.AddCategory(QStringLiteral("予定"));
    const QString path = WriteFile(QStringLiteral("ok.csv"), Lines(GoodLines(2)));
    const QString discard = QStringLiteral("読み込んだ内容を破棄して閉じますか？");
    // Each way of closing is tried through the same three showings.
    const struct {
        const char* way;
        std::function<void()> close;
    } ways[] = {
        {"close button", [&] { Button("btnClose")->click(); }},
        {"Escape", [&] { QTest::keyClick(grdEvents(), Qt::Key_Escape); }},
        {"close box", [&] { frmImport.close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        // Nothing loaded: closes at once.
        RunDialog([&] {
            way.close();
            EXPECT_FALSE(frmImport.isVisible());
        });
        EXPECT_EQ(frmImport.result(), mrCancel);
        // Loaded rows: No keeps them, Yes closes.
        RunDialog([&] {
            OpenFile(path);
            platform.ExpectConfirm(discard, false);
            way.close();
            // VerifyAllUsed shows that the scripted question was really asked. Answering No keeps
            // the dialog open with its rows.
            platform.VerifyAllUsed();
            EXPECT_TRUE(frmImport.isVisible());
            EXPECT_EQ(Rows().size(), 2u);
            platform.ExpectConfirm(discard, true);
            way.close();
            EXPECT_FALSE(frmImport.isVisible());
        });
        EXPECT_EQ(frmImport.result(), mrCancel);
        // After an import the rows are stored: nothing is lost by closing.
        RunDialog([&] {
            OpenFile(path);
            SelectCategory(0);
            platform.ExpectMessage(QStringLiteral("2件のデータをインポートしました。"));
            Button("btnImport")->click();
            way.close();
            EXPECT_FALSE(frmImport.isVisible());
        });
        // Nothing scripted is left unused, which shows that the third close asked no question.
        platform.VerifyAllUsed();
    }
}

TEST_F(ImportDialogTest, EveryShowingStartsEmpty)
{
    db.AddCategory(QStringLiteral("予定"));
    // An empty file still gives one row, with an empty date and an empty title.
    const QString path = WriteFile(QStringLiteral("empty.csv"), QByteArray());
    RunDialog([&] {
        // An empty file gives one row with both errors.
        OpenFile(path);
        SelectCategory(0);
        EXPECT_EQ(Rows(), (std::vector<QStringList>{{"1", "", "", "", "スキップ", "その他", "当日"}}));
        EXPECT_EQ(Errors(), (std::vector<TShownError>{{"1-1", EnterDate}, {"1-2", EnterTitle}}));
    });
    // The same dialog shown again starts with no rows, entries or category, whatever the last
    // showing left.
    RunDialog([&] {
        EXPECT_TRUE(Rows().empty());
        EXPECT_TRUE(Errors().empty());
        EXPECT_EQ(cmbCategory()->currentIndex(), -1);
        EXPECT_FALSE(Button("btnDeleteRow")->isEnabled());
        EXPECT_FALSE(Button("btnImport")->isEnabled());
    });
}

TEST_F(ImportDialogTest, ThePaneAndDeleteFollowTheOneCurrentRow)
{
    const QString path = WriteFile(QStringLiteral("three.csv"), Lines(GoodLines(3)));
    RunDialog([&] {
        OpenFile(path);
        QItemSelectionModel& selection = *grdEvents()->selectionModel();
        // Moving the current cell without selecting takes the selection and the pane along.
        selection.setCurrentIndex(grdEvents()->model()->index(2, 1), QItemSelectionModel::NoUpdate);
        EXPECT_TRUE(selection.isRowSelected(2));
        EXPECT_EQ(selection.selectedRows().size(), 1);
        EXPECT_EQ(memContent()->toPlainText(), QStringLiteral("詳細3"));

        // Taking the selection away leaves no row: the pane is empty and delete is off.
        const QRect cell = grdEvents()->visualRect(grdEvents()->model()->index(2, 2));
        // A Ctrl-click on the selected row deselects it. No row is then current, so the pane is
        // cleared and disabled, and delete is off.
        QTest::mouseClick(grdEvents()->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
        EXPECT_FALSE(grdEvents()->currentIndex().isValid());
        EXPECT_TRUE(memContent()->toPlainText().isEmpty());
        EXPECT_FALSE(memContent()->isEnabled());
        EXPECT_FALSE(Button("btnDeleteRow")->isEnabled());

        // Delete removes the row that is shown as selected.
        selection.setCurrentIndex(grdEvents()->model()->index(1, 2), QItemSelectionModel::NoUpdate);
        ASSERT_TRUE(Button("btnDeleteRow")->isEnabled());
        Button("btnDeleteRow")->click();
        QStringList titles;
        for (const auto& row : Rows()) titles << row[2];
        EXPECT_EQ(titles, QStringList({"タイトル1", "タイトル3"}));
    });
}

TEST_F(ImportDialogTest, ALongFaultyValueIsQuotedByItsFirstFiftyCharacters)
{
    // Fifty characters are the most quoted whole. One more character gives the first fifty
    // followed by '…'.
    const QString fifty = QStringLiteral("x").repeated(50);
    const struct {
        const char* name;
        QString date;
        QString quoted;
    } cases[] = {
        {"fifty whole", fifty, fifty},
        {"fifty-one cut", fifty + u'y', fifty + u'…'},
        {"a million cut", QStringLiteral("年").repeated(1'000'000), QStringLiteral("年").repeated(50) + u'…'},
        // A character of two UTF-16 units at the cut is left out whole.
        {"pair at the cut", QStringLiteral("x").repeated(49) + QStringLiteral("😀z"),
         QStringLiteral("x").repeated(49) + u'…'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is a single line: the date value, then a one-character title. Its only entry
        // is therefore for the date.
        const QString path = WriteFile(QStringLiteral("long-date.csv"), (c.date + QStringLiteral(",題")).toUtf8());
        RunDialog([&] {
            OpenFile(path);
            ASSERT_EQ(Rows().size(), 1u);
            EXPECT_EQ(Rows()[0][1].size(), c.date.size()) << "the cell keeps the whole value";
            EXPECT_EQ(Errors(), (std::vector<TShownError>{{"1-1", WrongDate(c.quoted)}}));
            // The list shows a part of the value that is enough for any column width.
            const QString shown = grdEvents()->model()->index(0, 1).data().toString();
            EXPECT_EQ(shown, c.date.left(shown.size()));
            EXPECT_LE(shown.size(), 1000);
        });
    }
}

TEST_F(ImportDialogTest, EnterImportsUnlessACellIsBeingEdited)
{
    db.AddCategory(QStringLiteral("予定"));
    const QString path = WriteFile(QStringLiteral("two.csv"), Lines(GoodLines(2)));
    RunDialog([&] {
        OpenFile(path);
        SelectCategory(0);
        // Enter in a cell editor ends the edit only.
        QLineEdit* editor = OpenEditor(0, 2);
        ASSERT_NE(editor, nullptr);
        CommitEditor(editor);
        EXPECT_EQ(Rows().size(), 2u);
        EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events"), 0);

        platform.ExpectMessage(QStringLiteral("2件のデータをインポートしました。"));
        grdEvents()->setFocus();
        // Return on the list, with no cell being edited, runs the import. This empties the rows
        // and stores both events.
        QTest::keyClick(grdEvents(), Qt::Key_Return);
        EXPECT_TRUE(Rows().empty());
    });
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events"), 2);
}

TEST_F(ImportDialogTest, TabLeavesBothListsInTheOrderOfTheDialog)
{
    QStringList lines = GoodLines(2);
    // Row 2 has no title, so the error list has an entry and both lists hold rows when Tab is
    // pressed.
    lines[1] = QStringLiteral("2024-01-02,,詳細2");
    const QString path = WriteFile(QStringLiteral("tab.csv"), Lines(lines));
    RunDialog([&] {
        // The window must be active for keyboard focus to move between widgets.
        frmImport.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frmImport));
        OpenFile(path);
        const struct {
            QTableView* list;
            Qt::Key key;
            const char* focus;
        } cases[] = {
            {grdEvents(), Qt::Key_Tab, "memContent"},
            {grdEvents(), Qt::Key_Backtab, "btnDeleteRow"},
            {grdError(), Qt::Key_Tab, "cmbCategory"},
            {grdError(), Qt::Key_Backtab, "memContent"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.list->objectName().toStdString() + " to " + c.focus);
            c.list->setFocus();
            // Backtab is sent with Shift held, as a real Shift+Tab would be.
            QTest::keyClick(c.list, c.key, c.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            ASSERT_NE(frmImport.focusWidget(), nullptr);
            EXPECT_EQ(frmImport.focusWidget()->objectName(), QString::fromLatin1(c.focus));
        }
        // The arrows still move between cells.
        grdEvents()->setFocus();
        grdEvents()->setCurrentIndex(grdEvents()->model()->index(0, 1));
        QTest::keyClick(grdEvents(), Qt::Key_Right);
        EXPECT_EQ(grdEvents()->currentIndex(), grdEvents()->model()->index(0, 2));
    });
}

TEST_F(ImportDialogTest, OpensSixHundredFortyWide)
{
    // 640 is the usable width worked out in the scale-2 test below.
    RunDialog([&] { EXPECT_EQ(frmImport.width(), 640); });
}

TEST_F(ImportDialogTest, ShowsTheBusyCursorWhileOpeningAFile)
{
    const QString path = WriteFile(QStringLiteral("busy.csv"), Lines(GoodLines(3)));
    RunDialog([&] {
        std::vector<Qt::CursorShape> shapes;
        // modelReset fires while the file is loaded into the list. The override cursor is recorded
        // at that moment, or an arrow if there is none.
        const QMetaObject::Connection watch =
            QObject::connect(grdEvents()->model(), &QAbstractItemModel::modelReset, grdEvents(), [&] {
                const QCursor* cursor = QApplication::overrideCursor();
                shapes.push_back(cursor ? cursor->shape() : Qt::ArrowCursor);
            });
        OpenFile(path);
        // Exactly one reset happens, under the wait cursor, and the cursor is restored once
        // opening ends.
        EXPECT_EQ(shapes, std::vector<Qt::CursorShape>{Qt::WaitCursor});
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "restored after opening";
        // Disconnecting stops the lambda, which refers to the local `shapes`, from running on
        // later resets.
        QObject::disconnect(watch);
    });
}

} // namespace

TEST_F(ImportDialogTest, OnA1280By900ScreenAtScale2TheDialogFitsWithEveryButtonWhole)
{
    // 1280 x 900 at scale 2 leaves 640 x 450, less the title bar.
    const QSize room(640, 420);
    RunDialog([&] {
        EXPECT_LE(frmImport.minimumSizeHint().width(), room.width());
        EXPECT_LE(frmImport.minimumSizeHint().height(), room.height());
        frmImport.resize(room);
        QApplication::processEvents();
        for (QAbstractButton* button : frmImport.findChildren<QAbstractButton*>()) {
            // Hidden buttons and Qt's own internal children, whose names start with "qt_", are
            // skipped.
            if (!button->isVisibleTo(&frmImport) || button->objectName().startsWith(QLatin1String("qt_"))) continue;
            SCOPED_TRACE(button->objectName().toStdString());
            // Each button's whole rectangle, mapped into the dialog, must lie inside the dialog,
            // so no button is cut off.
            EXPECT_TRUE(frmImport.rect().contains(QRect(button->mapTo(&frmImport, QPoint()), button->size())));
            EXPECT_GE(button->width(), button->minimumWidth());
            EXPECT_GE(button->height(), button->minimumHeight());
        }
        // Each list keeps room for a whole row at least.
        for (QTableView* list : {grdEvents(), grdError()})
            EXPECT_GE(list->viewport()->height(), list->verticalHeader()->defaultSectionSize())
                << list->objectName().toStdString();
    });
}

TEST_F(ImportDialogTest, ADialogMadeTallerSharesTheHeightBetweenTheDetailAndTheErrorList)
{
    RunDialog([&] {
        // The dialog grows from 640 to 900 pixels in height, which gives 260 extra pixels to share
        // out.
        frmImport.resize(frmImport.width(), 640);
        QApplication::processEvents();
        const int errors = grdError()->height();
        const int detail = memContent()->height();
        const int events = grdEvents()->height();
        frmImport.resize(frmImport.width(), 900);
        QApplication::processEvents();
        // The error list and the detail pane each gain at least 100 of the 260 pixels. The list of
        // rows keeps its height.
        EXPECT_GE(grdError()->height(), errors + 100);
        EXPECT_GE(memContent()->height(), detail + 100);
        EXPECT_EQ(grdEvents()->height(), events);
    });
}

TEST_F(ImportDialogTest, TheListOfRowsOpensWithItsLaidOutShareOfTheHeight)
{
    // The list of rows is laid out taller than the error list; the dialog's first size must
    // not squash it to its header.
    RunDialog([&] {
        // processEvents lets the first layout pass run before the heights are read.
        QApplication::processEvents();
        EXPECT_GE(grdEvents()->height(), grdError()->height());
        // The list of rows must show at least five default-height rows, not just its header.
        EXPECT_GE(grdEvents()->viewport()->height(), 5 * grdEvents()->verticalHeader()->defaultSectionSize());
    });
}
