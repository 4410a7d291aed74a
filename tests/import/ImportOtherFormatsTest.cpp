// The import dialog with iCalendar, vCard and Shift_JIS files: the reader chosen by the
// content, the 29 February rule column, dates without a year, the note about the file,
// the duplicate warnings, and Marlune's own iCalendar export read back.
#include "ImportDialogFixture.h"

#include "formats/UIcsExport.h"
#include "storage/MEvent.h"
#include "storage/MOccasion.h"

#include <QLabel>

namespace {

QByteArray Crlf(const char* text) { return QByteArray(text).replace("\n", "\r\n"); }

QLabel* FileNote(const QWidget& dialog) { return dialog.findChild<QLabel*>(QStringLiteral("lblFileNote")); }

TEST_F(ImportDialogTest, CalendarNamedTxtIsReadAsICalendarWithItsLeapRules)
{
    const int category = db.AddCategory(QStringLiteral("記念日"));
    const QString path = WriteFile(QStringLiteral("calendar.txt"), Crlf(R"(BEGIN:VCALENDAR
VERSION:2.0
BEGIN:VEVENT
DTSTART;VALUE=DATE:20000229
RRULE:FREQ=YEARLY;BYYEARDAY=60
SUMMARY:うるう日の記念日
END:VEVENT
BEGIN:VEVENT
DTSTART;VALUE=DATE:20240510
SUMMARY:一度だけ
END:VEVENT
END:VCALENDAR
)"));
    RunDialog([&] {
        OpenFile(path);
        EXPECT_EQ(
            Rows(),
            (std::vector<QStringList>{{"1", "2000-02-29", "うるう日の記念日", "", "3月1日", "その他", "通知しない"}}));
        EXPECT_TRUE(Errors().empty());
        ASSERT_TRUE(FileNote(frmImport));
        EXPECT_TRUE(FileNote(frmImport)->isVisibleTo(&frmImport));
        EXPECT_TRUE(FileNote(frmImport)->text().contains(QStringLiteral("繰り返しのない予定 1件")));

        // The rule is edited like any cell; a text that names no rule is a fault.
        EditCell(0, 4, QStringLiteral("毎年"));
        EXPECT_EQ(
            Errors(),
            (std::vector<TShownError>{
                {"1-4", "2月29日の扱いは「スキップ」「2月28日」「3月1日」のいずれかを入力してください。[毎年]"}}));
        SelectCategory(0);
        EXPECT_FALSE(Button("btnImport")->isEnabled());
        EditCell(0, 4, QStringLiteral("2月28日"));
        EXPECT_TRUE(Errors().empty());
        // The kind and the notice days are edited the same way.
        EditCell(0, 5, QStringLiteral("祝日"));
        EditCell(0, 6, QStringLiteral("400日前"));
        EXPECT_EQ(
            Errors(),
            (std::vector<TShownError>{
                {"1-5",
                 "種類は「誕生日」「記念日」「結婚記念日」「命日」「その他」のいずれかを入力してください。[祝日]"},
                {"1-6", "通知は「通知しない」「当日」または1～365の日数を入力してください。[400日前]"}}));
        EditCell(0, 5, QStringLiteral("記念日"));
        EditCell(0, 6, QStringLiteral("3日前"));
        EXPECT_TRUE(Errors().empty());
        platform.ExpectMessage(QStringLiteral("1件のデータをインポートしました。"));
        Button("btnImport")->click();
        EXPECT_FALSE(FileNote(frmImport)->isVisibleTo(&frmImport));
    });
    const TEventList stored = TEvent::Select(TEventCondition{});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->Date(), 20000229);
    EXPECT_EQ(stored[0]->CategoryId(), category);
    EXPECT_EQ(stored[0]->NonLeapYearProc(), TNonLeapYearProc::Dispaly228);
    EXPECT_EQ(stored[0]->NoticeDays(), 3);
    EXPECT_EQ(TOccasion::StoredKey(stored[0]->Id()), QStringLiteral("anniversary"));
}

TEST_F(ImportDialogTest, DateWithoutYearIsFaultyUntilTheYearIsTyped)
{
    db.AddCategory(QStringLiteral("誕生日"));
    const QString path = WriteFile(QStringLiteral("contacts.vcf"), Crlf(R"(BEGIN:VCARD
VERSION:3.0
FN:山田 花子
BDAY:--05-09
END:VCARD
)"));
    RunDialog([&] {
        OpenFile(path);
        SelectCategory(0);
        EXPECT_EQ(Rows(), (std::vector<QStringList>{{"1", "--05-09", "山田 花子", "", "スキップ", "誕生日", "当日"}}));
        EXPECT_EQ(Errors(),
                  (std::vector<TShownError>{{"1-1", "年が不明です。年を含めた日付を入力してください。[--05-09]"}}));
        EXPECT_FALSE(Button("btnImport")->isEnabled());
        EditCell(0, 1, QStringLiteral("1990-05-09"));
        EXPECT_TRUE(Errors().empty());
        EXPECT_TRUE(Button("btnImport")->isEnabled());
        platform.ExpectMessage(QStringLiteral("1件のデータをインポートしました。"));
        Button("btnImport")->click();
    });
    const TEventList stored = TEvent::Select(TEventCondition{});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(TOccasion::StoredKey(stored[0]->Id()), QStringLiteral("birthday"));
    EXPECT_EQ(stored[0]->NoticeDays(), 0);
}

TEST_F(ImportDialogTest, ShiftJisCsvIsReadAndTheDialogSaysSo)
{
    db.AddCategory(QStringLiteral("予定"));
    // 2024-01-02,予定 in Shift_JIS.
    const QString path = WriteFile(QStringLiteral("excel.csv"), QByteArray("2024-01-02,\x97\x5c\x92\xe8\r\n"));
    RunDialog([&] {
        OpenFile(path);
        EXPECT_EQ(Rows(), (std::vector<QStringList>{{"1", "2024-01-02", "予定", "", "スキップ", "その他", "当日"}}));
        EXPECT_TRUE(FileNote(frmImport)->text().contains(QStringLiteral("Shift_JIS（CP932）")));
        // A UTF-8 file opened next says nothing about its encoding.
        OpenFile(WriteFile(QStringLiteral("utf8.csv"), "2024-01-02,x\r\n"));
        EXPECT_FALSE(FileNote(frmImport)->isVisibleTo(&frmImport));
    });
}

TEST_F(ImportDialogTest, DuplicatesAreWarningsThatLetTheImportGoOn)
{
    const int family = db.AddCategory(QStringLiteral("家族"));
    const int work = db.AddCategory(QStringLiteral("仕事"));
    db.AddEvent(1990, 5, 9, QStringLiteral("母の誕生日"), family);
    const QString stored = QStringLiteral("警告：同じ日付とタイトルのイベントがこのカテゴリーに登録されています。");
    const QString path = WriteFile(QStringLiteral("twice.csv"),
                                   QStringLiteral("1990-05-09,母の誕生日\r\n"
                                                  "2000-01-01,元日\r\n"
                                                  "2000/01/01,元日\r\n"
                                                  "1990-05-09,父の誕生日\r\n"
                                                  "2001-01-01,\r\n"
                                                  "2001-01-01,\r\n")
                                       .toUtf8());
    RunDialog([&] {
        OpenFile(path);
        // Without a category only the rows repeated in the file are warned about; the
        // rows without a title are faults, never duplicates.
        const std::vector<TShownError> inFile = {
            {"3", "警告：2行目と同じ日付とタイトルです。"},
            {"5-2", "タイトルを入力してください。"},
            {"6-2", "タイトルを入力してください。"},
        };
        EXPECT_EQ(Errors(), inFile);

        SelectCategory(cmbCategory()->findData(family));
        EXPECT_EQ(Errors().front(), (TShownError{"1", stored}));
        EXPECT_FALSE(Button("btnImport")->isEnabled());
        Button("btnDeleteRow")->click(); // row 1 is current
        grdEvents()->setCurrentIndex(grdEvents()->model()->index(3, 1));
        Button("btnDeleteRow")->click();
        grdEvents()->setCurrentIndex(grdEvents()->model()->index(3, 1));
        Button("btnDeleteRow")->click();
        EXPECT_EQ(Errors(), (std::vector<TShownError>{{"2", "警告：1行目と同じ日付とタイトルです。"}}));
        EXPECT_TRUE(Button("btnImport")->isEnabled()) << "a warning does not hold the import back";

        // Another category has no such event; an edit that makes a row unique ends its warning.
        SelectCategory(cmbCategory()->findData(work));
        EditCell(1, 2, QStringLiteral("成人の日"));
        EXPECT_TRUE(Errors().empty());
        EditCell(1, 2, QStringLiteral("元日"));
        EXPECT_EQ(Errors().size(), 1u);
        platform.ExpectMessage(QStringLiteral("3件のデータをインポートしました。"));
        Button("btnImport")->click();
    });
    EXPECT_EQ(TEvent::CountByCategoryId(work), 3);
}

TEST_F(ImportDialogTest, OwnCalendarExportReadsBackWhole)
{
    const int source = db.AddCategory(QStringLiteral("元"));
    // Each kind, each 29 February rule, and notice days never, on the day, 1, 2 and 365 days before.
    const struct {
        int Year, Month, Day;
        const char* Title;
        int Rule;
        const char* Content;
        TOccasionKind Kind;
        int Notice;
    } events[] = {
        {1980, 2, 29, "うるう日, 生まれ", 1, "詳細\n二行目; 記号\\", TOccasionKind::Birthday, 1},
        {1984, 2, 29, "三月一日", 2, "", TOccasionKind::Anniversary, 0},
        {1988, 2, 29, "うるう年だけ", 0, "", TOccasionKind::Wedding, -1},
        {2001, 12, 31, "大晦日", 0, "", TOccasionKind::Memorial, 2},
        {2002, 1, 1, "元日", 0, "", TOccasionKind::Other, 365},
    };
    for (const auto& e : events) {
        const int id = db.AddEvent(e.Year, e.Month, e.Day, QString::fromUtf8(e.Title), source, e.Rule,
                                   QString::fromUtf8(e.Content));
        TOccasion::SetKind(id, e.Kind);
        db.Connection().ExecSQL(
            ("UPDATE events SET notice_days = " + std::to_string(e.Notice) + " WHERE id = " + std::to_string(id) + ";")
                .c_str());
    }
    const TEventList before = TEvent::Select(TEventCondition{});
    const TOccasionKeys keysBefore = TOccasion::AllStoredKeys();
    const QString path = db.Folder() + QStringLiteral("/marlune.ics");
    ExportIcsFile(path, before, QDateTime::currentDateTimeUtc(), keysBefore);

    // Into an empty database: the events of the export are all that is there.
    const int imported = db.AddCategory(QStringLiteral("取り込み"));
    TEvent::DeleteByCategoryId(source);
    RunDialog([&] {
        OpenFile(path);
        SelectCategory(cmbCategory()->findData(imported));
        EXPECT_TRUE(Errors().empty());
        platform.ExpectMessage(QStringLiteral("5件のデータをインポートしました。"));
        Button("btnImport")->click();
    });
    const TEventList after = TEvent::Select(TEventCondition{});
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(before[i]->Title().toStdString());
        EXPECT_EQ(after[i]->Date(), before[i]->Date());
        EXPECT_EQ(after[i]->Title(), before[i]->Title());
        EXPECT_EQ(after[i]->Content(), before[i]->Content());
        EXPECT_EQ(after[i]->NonLeapYearProc(), before[i]->NonLeapYearProc());
        EXPECT_EQ(after[i]->NoticeDays(), before[i]->NoticeDays());
        EXPECT_EQ(TOccasion::StoredKey(after[i]->Id()), keysBefore.value(before[i]->Id()));
        EXPECT_EQ(after[i]->CategoryId(), imported);
    }
}

} // namespace
