// The three outputs and the notification, from one small book of events around
// 29 February and the new year, over a year without 29 February, a leap year and a
// span across the new year.
#include "UpcomingFixture.h"

#include "cli/UUpcomingList.h"
#include "common/UDisplayWidth.h"
#include "common/UHolidays.h"
#include "common/UOccasionKind.h"
#include "storage/MOccasion.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

// Ten events around 29 February and the new year, in two categories. The fields below are
// initialised in declaration order before this body runs, so family and work already hold category
// ids here, and a is then overwritten with the first event's id.
class UpcomingOutputTest : public UpcomingTest {
protected:
    UpcomingOutputTest()
    {
        // A keeps its id for the JSON check of the whole row, and its detail holds a line break
        // that the JSON output must carry unchanged.
        a = db.AddEvent(2000, 2, 28, QStringLiteral("A"), family, 0, QStringLiteral("一行目\n二行目"));
        db.AddEvent(2000, 2, 28, QStringLiteral("B"), work);
        // The last argument decides where a 29 February event falls in a year without that day, as
        // the text cases show for 2023: 0 (Lskip) falls nowhere, 1 (L228) falls on 28 February, 2
        // (L301) falls on 1 March.
        db.AddEvent(2004, 2, 29, QStringLiteral("Lskip"), family, 0);
        db.AddEvent(2008, 2, 29, QStringLiteral("L228"), family, 1);
        db.AddEvent(2012, 2, 29, QStringLiteral("L301"), family, 2);
        db.AddEvent(2001, 3, 1, QStringLiteral("M"), work);
        // Y, Q and N straddle the new year. N's recorded year 2030 lies after every falling year
        // tested, so it never has a whole year since.
        db.AddEvent(1999, 12, 31, QStringLiteral("Y"), family);
        db.AddEvent(2030, 1, 1, QStringLiteral("N"), work);
        db.AddEvent(2024, 1, 1, QStringLiteral("Q"), family);
        // The tab and the line break in this title must become spaces in the text output, as in "T
        // ab line", so a row stays on one line.
        db.AddEvent(2020, 12, 30, QStringLiteral("T\tab\nline"), work);
    }

    int family = db.AddCategory(QStringLiteral("家族"));
    int work = db.AddCategory(QStringLiteral("仕事"));
    int a = 0;
};

// Joins the given UTF-8 lines, each ending in '\n' including the last, to match output that ends
// every line with a newline. An empty list gives an empty string.
QString Lines(std::initializer_list<const char*> lines)
{
    QString text;
    for (const char* line : lines) text += QString::fromUtf8(line) + u'\n';
    return text;
}

// The span includes its first day and runs --days days: 4 days from 2023-02-27 cover 27 February
// to 2 March, and from 2024-02-27 they reach 1 March (3日後) because 29 February exists. In every
// case here rows on one day are ordered by recorded date, oldest first, with ties in the order the
// events were added. The day column pads 明日 and 翌日 to the width of 2日後.
TEST_F(UpcomingOutputTest, TextListsEachFallingDayWithDaysUntilYearsSinceRecordedDateCategoryAndTitle)
{
    // Today is 2024-02-27: a span from today says 明日, one from another day 翌日.
    struct {
        const char* from;
        const char* days;
        QString text;
    } cases[] = {
        {"2023-02-27", "4",
         Lines({"2023-02-28(火)  翌日   23年  (2000-02-28)  家族  A",
                "2023-02-28(火)  翌日   23年  (2000-02-28)  仕事  B",
                "2023-02-28(火)  翌日   15年  (2008-02-29)  家族  L228",
                "2023-03-01(水)  2日後  22年  (2001-03-01)  仕事  M",
                "2023-03-01(水)  2日後  11年  (2012-02-29)  家族  L301"})},
        {"2024-02-27", "4",
         Lines({"2024-02-28(水)  明日   24年  (2000-02-28)  家族  A",
                "2024-02-28(水)  明日   24年  (2000-02-28)  仕事  B",
                "2024-02-29(木)  2日後  20年  (2004-02-29)  家族  Lskip",
                "2024-02-29(木)  2日後  16年  (2008-02-29)  家族  L228",
                "2024-02-29(木)  2日後  12年  (2012-02-29)  家族  L301",
                "2024-03-01(金)  3日後  23年  (2001-03-01)  仕事  M"})},
        // No whole year since N's recorded date: its column stays, blank.
        // A holiday's name follows the weekday; the day column is as wide as its widest.
        {"2024-12-30", "4",
         Lines({"2024-12-30(月)        当日   4年   (2020-12-30)  仕事  T ab line",
                "2024-12-31(火)        翌日   25年  (1999-12-31)  家族  Y",
                "2025-01-01(水・元日)  2日後  1年   (2024-01-01)  家族  Q",
                "2025-01-01(水・元日)  2日後        (2030-01-01)  仕事  N"})},
        // Nothing in the span: one line that says so and names the span.
        {"2024-03-02", "30", Lines({"該当する記念日はありません (2024-03-02 から 30 日間)"})},
    };
    // SCOPED_TRACE adds the start date to any failure inside the loop, so a failure shows which
    // case broke.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        const TRunResult r = Run(
            {QStringLiteral("--from"), QString::fromUtf8(c.from), QStringLiteral("--days"), QString::fromUtf8(c.days)});
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Out, c.text);
        // A normal listing writes nothing to stderr.
        EXPECT_EQ(r.Err, QString());
    }
}

// From 2024-12-25 seven days cover 25 to 31 December: T on the 30th is 5日後 and Y on the 31st is
// 6日後, while Q and N on 1 January lie one day past the span.
TEST_F(UpcomingOutputTest, TheSpanStartsTodayAndRunsSevenDaysWhenNotGiven)
{
    context.Today = QDate(2024, 12, 25);
    const TRunResult r = Run({});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out,
              Lines({"2024-12-30(月)  5日後  4年   (2020-12-30)  仕事  T ab line",
                     "2024-12-31(火)  6日後  25年  (1999-12-31)  家族  Y"}));
}

// Display width counts a full-width character as two: ＡＢＣ and "Work 2" are both 6 wide, and 家族 (4)
// gets two spaces of padding.
TEST_F(UpcomingOutputTest, TextColumnsLineUpByDisplayWidthWithFullWidthCharactersCountingTwo)
{
    // "Work 2" has more characters than "家族" but the same display width plus two; a
    // column filled by the number of characters would start the titles apart.
    const int latin = db.AddCategory(QStringLiteral("Work 2"));
    // Z, recorded in 1925, reaches 100 whole years, so the years column widens to fit 100年.
    const int wide = db.AddCategory(QStringLiteral("ＡＢＣ"));
    db.AddEvent(2010, 6, 1, QStringLiteral("W"), latin);
    db.AddEvent(2015, 6, 1, QStringLiteral("F"), family);
    db.AddEvent(1925, 6, 1, QStringLiteral("Z"), wide);
    // D is recorded in the year it falls, so it has no whole year and its years cell is blank but
    // still padded.
    db.AddEvent(2025, 6, 10, QStringLiteral("D"), family);
    const TRunResult r = Run({QStringLiteral("--from=2025-06-01"), QStringLiteral("--days=10")});
    EXPECT_EQ(r.Status, 0);
    // Worked width for the final check: date and weekday 14, then 2 spaces, day column 5 (the
    // width of 9日後), 2 spaces, years column 5 (100年), 2 spaces, recorded date 12, 2 spaces,
    // category 6, 2 spaces, which gives 52.
    EXPECT_EQ(r.Out,
              Lines({"2025-06-01(日)  当日   100年  (1925-06-01)  ＡＢＣ  Z",
                     "2025-06-01(日)  当日   15年   (2010-06-01)  Work 2  W",
                     "2025-06-01(日)  当日   10年   (2015-06-01)  家族    F",
                     "2025-06-10(火)  9日後         (2025-06-10)  家族    D"}));
    // Every title starts at the same display column.
    for (const QString& line : r.Out.split(u'\n', Qt::SkipEmptyParts))
        EXPECT_EQ(DisplayWidth(line.left(line.lastIndexOf(QStringLiteral("  ")) + 2)), 52) << line.toStdString();
}

// --category compares category names, not ids, so a second category with the same name adds its
// events to the result.
TEST_F(UpcomingOutputTest, CategoryKeepsTheEventsOfTheCategoryWithExactlyThatName)
{
    const int otherFamily = db.AddCategory(QStringLiteral("家族"));
    db.AddEvent(1990, 2, 28, QStringLiteral("C"), otherFamily);
    // Returns only stdout. The first day is not today, so the first day reads 当日 and the next
    // reads 翌日.
    const auto titlesFor = [this](const char* category) {
        return Run({QStringLiteral("--from"), QStringLiteral("2023-02-28"), QStringLiteral("--days"),
                    QStringLiteral("2"), QStringLiteral("--category"), QString::fromUtf8(category)})
            .Out;
    };
    EXPECT_EQ(titlesFor("仕事"),
              Lines({"2023-02-28(火)  当日  23年  (2000-02-28)  仕事  B",
                     "2023-03-01(水)  翌日  22年  (2001-03-01)  仕事  M"}));
    // Two categories share the name 家族: the events of both, in the usual order.
    EXPECT_EQ(
        titlesFor("家族"),
        Lines({"2023-02-28(火)  当日  33年  (1990-02-28)  家族  C", "2023-02-28(火)  当日  23年  (2000-02-28)  家族  A",
               "2023-02-28(火)  当日  15年  (2008-02-29)  家族  L228",
               "2023-03-01(水)  翌日  11年  (2012-02-29)  家族  L301"}));
}

// The TSV uses the same day and years texts as the text output, but the weekday is a field of its
// own without the holiday name. A missing years value is an empty field (two tabs in a row), and
// the tab in T's title becomes a space so the field count stays at seven.
TEST_F(UpcomingOutputTest, TsvHasAHeaderAndTheSameFieldsWithTheRecordedDateSeparatedByTabs)
{
    const TRunResult r =
        Run({QStringLiteral("--from=2024-12-30"), QStringLiteral("--days=4"), QStringLiteral("--format=tsv")});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(
        r.Out,
        Lines({"日付\t曜日\tあと\t経過\t記録日\tカテゴリー\tタイトル",
               "2024-12-30\t月\t当日\t4年\t2020-12-30\t仕事\tT ab line",
               "2024-12-31\t火\t翌日\t25年\t1999-12-31\t家族\tY", "2025-01-01\t水\t2日後\t1年\t2024-01-01\t家族\tQ",
               "2025-01-01\t水\t2日後\t\t2030-01-01\t仕事\tN"}));
    // From today the first days read 今日 and 明日; nothing in the span is the header alone.
    EXPECT_EQ(Run({QStringLiteral("--from=2024-02-27"), QStringLiteral("--days=2"), QStringLiteral("--format=tsv")})
                  .Out.section(u'\n', 1, 1),
              QStringLiteral("2024-02-28\t水\t明日\t24年\t2000-02-28\t家族\tA"));
    // No --days means seven days from 2024-03-02, with nothing falling in them, so only the header
    // is written.
    EXPECT_EQ(Run({QStringLiteral("--from=2024-03-02"), QStringLiteral("--format=tsv")}).Out,
              Lines({"日付\t曜日\tあと\t経過\t記録日\tカテゴリー\tタイトル"}));
}

// Each read runs a four-day span as JSON, checks that the output parses as an array, and returns
// that array.
TEST_F(UpcomingOutputTest, JsonReadsBackAsAnArrayOfEventsWithEveryField)
{
    const auto read = [this](const char* from) {
        const TRunResult r = Run({QStringLiteral("--from"), QString::fromUtf8(from), QStringLiteral("--days"),
                                  QStringLiteral("4"), QStringLiteral("--format"), QStringLiteral("json")});
        EXPECT_EQ(r.Status, 0);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.Out.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        EXPECT_TRUE(doc.isArray());
        return doc.array();
    };

    const QJsonArray leap = read("2024-02-27");
    // The leap-year span holds the same six rows as the text output.
    ASSERT_EQ(leap.size(), 6);
    const QJsonObject first = leap[0].toObject();
    // QJsonObject equality compares every key, so this also checks that no field is missing or
    // added. An event with no kind set reads "other", holiday is an empty string rather than null,
    // and occasion repeats the years text.
    EXPECT_EQ(first,
              (QJsonObject{{QStringLiteral("id"), a},
                           {QStringLiteral("date"), QStringLiteral("2024-02-28")},
                           {QStringLiteral("weekday"), QStringLiteral("水")},
                           {QStringLiteral("daysUntil"), 1},
                           {QStringLiteral("yearsSince"), 24},
                           {QStringLiteral("recordedDate"), QStringLiteral("2000-02-28")},
                           {QStringLiteral("category"), QStringLiteral("家族")},
                           {QStringLiteral("title"), QStringLiteral("A")},
                           {QStringLiteral("detail"), QStringLiteral("一行目\n二行目")},
                           {QStringLiteral("holiday"), QString()},
                           {QStringLiteral("noticeDays"), 0},
                           {QStringLiteral("due"), false},
                           {QStringLiteral("kind"), QStringLiteral("other")},
                           {QStringLiteral("occasion"), QStringLiteral("24年")}}));
    // Index 4 is L301, which falls on 29 February itself in a leap year while keeping its own
    // recorded date.
    const QJsonObject l301 = leap[4].toObject();
    EXPECT_EQ(l301[QStringLiteral("title")].toString(), QStringLiteral("L301"));
    EXPECT_EQ(l301[QStringLiteral("date")].toString(), QStringLiteral("2024-02-29"));
    EXPECT_EQ(l301[QStringLiteral("recordedDate")].toString(), QStringLiteral("2012-02-29"));

    // In 2023 Lskip drops out, so five rows remain. L301 moves to 1 March, two days after the
    // first day.
    const QJsonArray plain = read("2023-02-27");
    ASSERT_EQ(plain.size(), 5);
    EXPECT_EQ(plain[4].toObject()[QStringLiteral("title")].toString(), QStringLiteral("L301"));
    EXPECT_EQ(plain[4].toObject()[QStringLiteral("date")].toString(), QStringLiteral("2023-03-01"));
    EXPECT_EQ(plain[4].toObject()[QStringLiteral("daysUntil")].toInt(), 2);

    const QJsonArray newYear = read("2024-12-30");
    ASSERT_EQ(newYear.size(), 4);
    // Kept exactly as stored, tab and line break included. No whole year (the recorded
    // year itself, or one after the falling year) is null, as the text shows none.
    EXPECT_EQ(newYear[0].toObject()[QStringLiteral("title")].toString(), QStringLiteral("T\tab\nline"));
    EXPECT_EQ(newYear[2].toObject()[QStringLiteral("yearsSince")], QJsonValue(1));
    EXPECT_EQ(newYear[3].toObject()[QStringLiteral("date")].toString(), QStringLiteral("2025-01-01"));
    // Every row names the holiday of its date, empty when none.
    EXPECT_EQ(newYear[3].toObject()[QStringLiteral("holiday")].toString(), QStringLiteral("元日"));
    EXPECT_EQ(newYear[1].toObject()[QStringLiteral("holiday")], QJsonValue(QString()));
    EXPECT_EQ(newYear[3].toObject()[QStringLiteral("weekday")].toString(), QStringLiteral("水"));
    EXPECT_TRUE(newYear[3].toObject()[QStringLiteral("yearsSince")].isNull());
    EXPECT_TRUE(newYear[3].toObject().contains(QStringLiteral("yearsSince")));
    // The added row falls on the same day, so the array grows to five rows and index 4 exists.
    db.AddEvent(2025, 1, 1, QStringLiteral("Z"), work);
    EXPECT_TRUE(read("2024-12-30")[4].toObject()[QStringLiteral("yearsSince")].isNull());

    // An empty span gives an empty JSON array, not the message line of the text output.
    EXPECT_EQ(read("2024-03-02"), QJsonArray());
}

// In every case here a row is due when 0 <= daysUntil <= noticeDays counted from the first day: Q
// at 309 with 309 is due at the boundary, M at 3 with 2 is not, and N's -1 and Lskip's 0 (two days
// ahead) are never due here.
TEST_F(UpcomingOutputTest, DueListsWhatIsDueOnTheFirstDayByEachEventsNoticeDays)
{
    // Sets notice_days by title directly in the table, so it relies on every title in the fixture
    // being unique.
    const auto notice = [this](const char* title, int days) {
        db.Connection().ExecSQL(
            ("UPDATE events SET notice_days = " + std::to_string(days) + " WHERE title = '" + title + "';").c_str());
    };
    notice("A", 1);     // 28 February, tomorrow: due
    notice("B", 1);     // the same, in another category
    notice("L301", 2);  // 29 February of the leap year, in two days: due
    notice("M", 2);     // 1 March, in three days: not yet
    notice("Y", 365);   // a year ahead reaches every day
    notice("Q", 309);   // 1 January next year, 309 days ahead: just due
    notice("N", -1);    // never
    notice("Lskip", 0); // not today

    // Runs with JSON appended and renders each row as "title date daysUntil noticeDays due|-" for
    // easy comparison.
    const auto rows = [this](QStringList arguments) {
        const TRunResult r = Run(arguments << QStringLiteral("--format") << QStringLiteral("json"));
        EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
        QStringList rows;
        for (const auto& row : QJsonDocument::fromJson(r.Out.toUtf8()).array()) {
            const QJsonObject o = row.toObject();
            rows << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(o[u"title"].toString(), o[u"date"].toString())
                        .arg(o[u"daysUntil"].toInt())
                        .arg(o[u"noticeDays"].toInt())
                        .arg(o[u"due"].toBool() ? u"due" : u"-");
        }
        return rows;
    };
    // With --due and no --days, rows up to 309 days ahead (Q on 2025-01-01) still appear, so the
    // due listing is not limited to the default seven days.
    EXPECT_EQ(rows({QStringLiteral("--due")}),
              (QStringList{"A 2024-02-28 1 1 due", "B 2024-02-28 1 1 due", "L301 2024-02-29 2 2 due",
                           "Y 2024-12-31 308 365 due", "Q 2025-01-01 309 309 due"}));
    // The category filter also applies to the due listing: B, in 仕事, drops out.
    EXPECT_EQ(rows({QStringLiteral("--due"), QStringLiteral("--category"), QStringLiteral("家族")}),
              (QStringList{"A 2024-02-28 1 1 due", "L301 2024-02-29 2 2 due", "Y 2024-12-31 308 365 due",
                           "Q 2025-01-01 309 309 due"}));
    // A day later A and B fall on the first day itself and M comes within its two days.
    EXPECT_EQ(rows({QStringLiteral("--due"), QStringLiteral("--from"), QStringLiteral("2024-02-28")}),
              (QStringList{"A 2024-02-28 0 1 due", "B 2024-02-28 0 1 due", "L301 2024-02-29 1 2 due",
                           "M 2024-03-01 2 2 due", "Y 2024-12-31 307 365 due", "Q 2025-01-01 308 309 due"}));
    // Without --due every row says whether it is due on the first day.
    EXPECT_EQ(rows({QStringLiteral("--days"), QStringLiteral("4")}),
              (QStringList{"A 2024-02-28 1 1 due", "B 2024-02-28 1 1 due", "Lskip 2024-02-29 2 0 -",
                           "L228 2024-02-29 2 0 -", "L301 2024-02-29 2 2 due", "M 2024-03-01 3 2 -"}));

    // Nothing due: one line that says so and names the day.
    const TRunResult none = Run({QStringLiteral("--due"), QStringLiteral("--category"), QStringLiteral("仕事"),
                                 QStringLiteral("--from"), QStringLiteral("2024-03-05")});
    // Finding nothing due is still a success, with a message that names the first day.
    EXPECT_EQ(none.Status, 0);
    EXPECT_EQ(none.Out, QStringLiteral("2024-03-05 に通知する記念日はありません\n"));
}

// The notification lists up to ten rows; past ten, a last line gives the count of the rest. Six
// rows give six lines; ten rows end with E4; twelve rows give ten lines plus ほか2件.
TEST_F(UpcomingOutputTest, TheNotificationListsTenEventsAndCountsTheRest)
{
    struct {
        int extra; // events added on 2024-03-01 besides M
        int sent;
        int lines;
        const char* last;
    } cases[] = {
        {0, 1, 6, "2024-03-01(金)  3日後  23年  (2001-03-01)  仕事  M"},
        {4, 1, 10, "2024-03-01(金)  3日後  10年  (2014-03-01)  家族  E4"},
        {6, 1, 11, "ほか2件"},
    };
    // added survives across cases, so each case adds only the events its count still lacks. E_n is
    // recorded in 2010+n, which places it after M and the earlier E rows on 1 March.
    int added = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        for (; added < c.extra; ++added)
            db.AddEvent(2010 + added + 1, 3, 1, QStringLiteral("E%1").arg(added + 1), family);
        // The fixture's notifier keeps every notification sent, so it is cleared before each run.
        notifier.Sent.clear();
        const TRunResult r =
            Run({QStringLiteral("--from=2024-02-27"), QStringLiteral("--days=4"), QStringLiteral("--notify")});
        EXPECT_EQ(r.Status, 0);
        // With --notify nothing goes to stdout or stderr; the rows go only into the body.
        EXPECT_EQ(r.Out, QString());
        EXPECT_EQ(r.Err, QString());
        ASSERT_EQ(int(notifier.Sent.size()), c.sent);
        EXPECT_EQ(notifier.Sent[0].Summary, QStringLiteral("今後の記念日"));
        // The body joins lines with '\n' and has no trailing newline, so splitting gives exactly
        // the expected count.
        const QStringList lines = notifier.Sent[0].Body.split(u'\n');
        EXPECT_EQ(lines.size(), c.lines);
        EXPECT_EQ(lines.front(), QStringLiteral("2024-02-28(水)  明日   24年  (2000-02-28)  家族  A"));
        EXPECT_EQ(lines.back(), QString::fromUtf8(c.last));
    }
}

TEST_F(UpcomingOutputTest, NothingIsSentForASpanWithoutEvents)
{
    // Unlike the text output, an empty span with --notify sends nothing and writes no message.
    const TRunResult r =
        Run({QStringLiteral("--from=2024-03-02"), QStringLiteral("--days=30"), QStringLiteral("--notify")});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out + r.Err, QString());
    EXPECT_TRUE(notifier.Sent.empty());
}

TEST_F(UpcomingOutputTest, AFailedNotificationIsReportedWithStatusOne)
{
    // The notifier's failure text is reported on stderr after the program name and a colon, with
    // exit status 1.
    notifier.FailWith = QStringLiteral("通知サービスがありません");
    const TRunResult r = Run({QStringLiteral("--from=2024-02-27"), QStringLiteral("--notify")});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, QString());
    EXPECT_EQ(r.Err, QStringLiteral("marlune-upcoming: 通知サービスがありません\n"));
}

// Tab, CR and LF become spaces. Every other C0 control, DEL, C1 control and U+2028/U+2029 becomes
// U+FFFD. No-break space, U+2027, U+202A, the BOM and characters beyond the BMP pass through
// unchanged.
TEST(OneLineText, ControlCharactersCannotReachTheTerminal)
{
    const struct {
        const char16_t* stored;
        const char16_t* shown;
    } cases[] = {
        {u"a\tb\nc\rd", u"a b c d"},
        {u"\x1b]0;title\x07x", u"\xfffd]0;title\xfffdx"},
        {u"\x1b[2J", u"\xfffd[2J"},
        {u"\x0b\x0c\x7f\x01\x1f", u"\xfffd\xfffd\xfffd\xfffd\xfffd"},
        {u"a\x85"
         u"b\x9b\x80\x9f",
         u"a\xfffd"
         u"b\xfffd\xfffd\xfffd"},
        {u"\x2028\x2029", u"\xfffd\xfffd"},
        {u"\xa0家族 \x2027\x202a\xfeff\U0001F382", u"\xa0家族 \x2027\x202a\xfeff\U0001F382"},
    };
    for (const auto& c : cases) {
        const QString stored = QString::fromUtf16(c.stored);
        EXPECT_EQ(OneLineText(stored), QString::fromUtf16(c.shown)) << stored.toStdString();
    }
    // A char16_t literal would end at the NUL when read up to the first zero, so the NUL is
    // inserted with QChar(0). The literal below is split for the same hex-digit reason.
    const QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    EXPECT_EQ(OneLineText(withNul),
              QStringLiteral("a\xfffd"
                             "b"));
}

// ESC, BEL, VT, NEL and U+2028 each become U+FFFD and the tab becomes a space in the text, TSV and
// notification outputs. JSON keeps the stored strings, and its escaping leaves no raw ESC in the
// output.
TEST_F(UpcomingOutputTest, StoredControlCharactersAreReplacedInTextTsvAndNotificationButKeptInJson)
{
    const QString title = QStringLiteral("\x1b]0;x\x07\x1b[2J\x0b\x85\x2028t\tu");
    // Split so that "1" is not read as part of the \x9b escape.
    const QString category = QStringLiteral("c\x9b"
                                            "1m");
    const int odd = db.AddCategory(category);
    db.AddEvent(2010, 6, 1, title, odd);
    const QString shown = QStringLiteral("\xfffd]0;x\xfffd\xfffd[2J\xfffd\xfffd\xfffdt u");
    const QString shownCategory = QStringLiteral("c\xfffd"
                                                 "1m");
    const QStringList span{QStringLiteral("--from=2025-06-01"), QStringLiteral("--days=1")};

    EXPECT_EQ(Run(span).Out,
              QStringLiteral("2025-06-01(日)  当日  15年  (2010-06-01)  %1  %2\n").arg(shownCategory, shown));
    // section from 1 drops the header and keeps the row with its trailing newline.
    EXPECT_EQ(Run(span + QStringList{QStringLiteral("--format=tsv")}).Out.section(u'\n', 1),
              QStringLiteral("2025-06-01\t日\t当日\t15年\t2010-06-01\t%1\t%2\n").arg(shownCategory, shown));
    ASSERT_EQ(Run(span + QStringList{QStringLiteral("--notify")}).Status, 0);
    ASSERT_EQ(notifier.Sent.size(), 1u);
    // The notification body has no trailing newline, unlike the text line above.
    EXPECT_EQ(notifier.Sent[0].Body,
              QStringLiteral("2025-06-01(日)  当日  15年  (2010-06-01)  %1  %2").arg(shownCategory, shown));

    const TRunResult json = Run(span + QStringList{QStringLiteral("--format=json")});
    const QJsonObject row = QJsonDocument::fromJson(json.Out.toUtf8()).array()[0].toObject();
    EXPECT_EQ(row[QStringLiteral("title")].toString(), title);
    EXPECT_EQ(row[QStringLiteral("category")].toString(), category);
    EXPECT_FALSE(json.Out.contains(QChar(0x1b)));
}

// A holiday's name follows the weekday after "・", and a day with no holiday shows only the
// weekday. The cases include a day named 休日 and a holiday that belongs to a single year.
TEST(UpcomingDayText, TheWeekdayIsFollowedByTheHolidaysName)
{
    const struct {
        QDate day;
        const char16_t* text;
    } cases[] = {
        {QDate(2025, 3, 20), u"2025-03-20(木・春分の日)"},
        {QDate(2025, 3, 21), u"2025-03-21(金)"},
        {QDate(2025, 5, 6), u"2025-05-06(火・休日)"},
        {QDate(2019, 10, 22), u"2019-10-22(火・即位礼正殿の儀)"},
    };
    for (const auto& c : cases) EXPECT_EQ(UpcomingDayText(c.day), QString::fromUtf16(c.text));
}

// The kind sets the years text per event: Birthday gives 満24歳 for A while B keeps 24年, and Wedding
// gives 25周年 銀婚式. For Memorial, counting the death day as day one, 2024-12-31 is day 49 (四十九日) and
// 2025-02-20 is day 100 (百か日).
TEST_F(UpcomingOutputTest, EveryOutputShowsWhatTheDayIsForEachKindAndAMemorialsOneOffDays)
{
    TOccasion::SetKind(a, TOccasionKind::Birthday);
    const int wedding = db.AddEvent(1999, 12, 31, QStringLiteral("W"), family);
    TOccasion::SetKind(wedding, TOccasionKind::Wedding);
    // 四十九日 of a death on 2024-11-13 falls on 2024-12-31, 百か日 on 2025-02-20.
    const int memorial = db.AddEvent(2024, 11, 13, QStringLiteral("祖母"), work);
    TOccasion::SetKind(memorial, TOccasionKind::Memorial);

    // format null leaves out --format, which gives the text output.
    const auto run = [&](const char* from, const char* days, const char* format) {
        QStringList arguments{QStringLiteral("--from"), QString::fromUtf8(from), QStringLiteral("--days"),
                              QString::fromUtf8(days)};
        if (format) arguments << QStringLiteral("--format") << QString::fromUtf8(format);
        const TRunResult r = Run(arguments);
        EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
        return r.Out;
    };
    // The widest years text, 25周年 銀婚式 (13 wide), sets the width of that column for every row.
    EXPECT_EQ(run("2024-12-30", "3", nullptr),
              Lines({"2024-12-30(月)        当日   4年            (2020-12-30)  仕事  T ab line",
                     "2024-12-31(火)        翌日   25年           (1999-12-31)  家族  Y",
                     "2024-12-31(火)        翌日   25周年 銀婚式  (1999-12-31)  家族  W",
                     "2024-12-31(火)        翌日   四十九日       (2024-11-13)  仕事  祖母",
                     "2025-01-01(水・元日)  2日後  1年            (2024-01-01)  家族  Q",
                     "2025-01-01(水・元日)  2日後                 (2030-01-01)  仕事  N"}));
    EXPECT_EQ(run("2024-02-27", "2", "tsv"),
              Lines({"日付\t曜日\tあと\t経過\t記録日\tカテゴリー\tタイトル",
                     "2024-02-28\t水\t明日\t満24歳\t2000-02-28\t家族\tA",
                     "2024-02-28\t水\t明日\t24年\t2000-02-28\t仕事\tB"}));

    // 52 days from 2024-12-31 end on 2025-02-20 (day 1 is 31 December, 31 January is day 32), so
    // both memorial days are included. Memorial rows have no yearsSince, and N's occasion is
    // empty.
    const QJsonArray rows = QJsonDocument::fromJson(run("2024-12-31", "52", "json").toUtf8()).array();
    QStringList seen;
    for (const QJsonValue& row : rows) {
        const QJsonObject o = row.toObject();
        seen << o[QStringLiteral("date")].toString() + u' ' + o[QStringLiteral("title")].toString() + u' ' +
                o[QStringLiteral("kind")].toString() + u' ' + o[QStringLiteral("occasion")].toString() + u' ' +
                (o[QStringLiteral("yearsSince")].isNull() ? QStringLiteral("null")
                                                          : QString::number(o[QStringLiteral("yearsSince")].toInt()));
    }
    EXPECT_EQ(seen,
              (QStringList{"2024-12-31 Y other 25年 25", "2024-12-31 W wedding 25周年 銀婚式 25",
                           "2024-12-31 祖母 memorial 四十九日 null", "2025-01-01 Q other 1年 1",
                           "2025-01-01 N other  null", "2025-02-20 祖母 memorial 百か日 null"}));

    // The notification's lines are the text's.
    const TRunResult notified = Run({QStringLiteral("--from"), QStringLiteral("2025-02-20"), QStringLiteral("--days"),
                                     QStringLiteral("1"), QStringLiteral("--notify")});
    EXPECT_EQ(notified.Status, 0);
    ASSERT_EQ(notifier.Sent.size(), 1u);
    // With a single row no padding appears, and the occasion takes the place of the years.
    EXPECT_EQ(notifier.Sent[0].Body, QStringLiteral("2025-02-20(木)  当日  百か日  (2024-11-13)  仕事  祖母"));
}

// The JSON rows are written directly; each must be the very text a JSON document gives
// for the same object, whatever the stored texts hold: quotes, backslashes, control
// characters, DEL and C1, line separators, characters beyond the BMP and surrogates
// without their pair.
TEST(UpcomingJsonText, EachRowIsTheCompactTextOfItsObject)
{
    // The texts cover the empty string, quotes and backslashes, control characters, characters
    // beyond the BMP, and lone or mismatched surrogates.
    const QString texts[] = {
        QString(),
        QStringLiteral("誕生日 \"quoted\" \\back\\ /slash/"),
        QString::fromUtf16(u"\x01\x08\x09\x0a\x0c\x0d\x1f\x7f\u0085\u2028\u2029"),
        QString::fromUtf16(u"𠮷野家 🎂"),
        QString(QChar(0xD800)) + u'a' + QChar(0xDC00),
        QString(QChar(0xDBFF)),
    };
    TUpcomingList items;
    int id = 1;
    for (const QString& text : texts) {
        TUpcomingItem item;
        item.Id = id;
        // Days 40, 80, up to 240 days after 1 January 2025.
        item.Day = QDate(2025, 1, 1).addDays(id * 40); // a holiday among them
        // The first two ids give negative days (-50, -10), which the writer must still print as
        // numbers.
        item.DaysUntil = id * 40 - 90;
        // Ids 1 and 2 give -1 and 0, which the expected object writes as null under the rule
        // below.
        item.YearsSince = id - 2;
        // Gives "01-02-29" to "06-02-29", which are not valid dates; the field is passed through
        // as text.
        item.RecordedDate = QStringLiteral("0%1-02-29").arg(id);
        item.Category = text;
        item.Title = text + u'題';
        item.Detail = u'\n' + text;
        item.NoticeDays = id - 2;
        item.Due = id % 2 == 0;
        item.Kind = id % 2 == 0 ? TOccasionKind::Memorial : TOccasionKind::Other;
        item.Occasion = text.left(1);
        items.push_back(item);
        ++id;
    }
    QString written;
    QTextStream out(&written);
    WriteUpcomingJson(items, out);
    out.flush();

    QString expected = QStringLiteral("[");
    for (const TUpcomingItem& item : items) {
        // QJsonObject keeps its keys sorted, so the compact text lists them alphabetically, and
        // the writer must emit its fields in that order.
        const QJsonObject object{
            {QStringLiteral("id"), item.Id},
            {QStringLiteral("date"), item.Day.toString(QStringLiteral("yyyy-MM-dd"))},
            {QStringLiteral("weekday"), QLocale(QLocale::Japanese).dayName(item.Day.dayOfWeek(), QLocale::ShortFormat)},
            {QStringLiteral("daysUntil"), item.DaysUntil},
            {QStringLiteral("yearsSince"), item.YearsSince >= 1 ? QJsonValue(item.YearsSince) : QJsonValue()},
            {QStringLiteral("recordedDate"), item.RecordedDate},
            {QStringLiteral("category"), item.Category},
            {QStringLiteral("title"), item.Title},
            {QStringLiteral("detail"), item.Detail},
            {QStringLiteral("holiday"), HolidayName(item.Day)},
            {QStringLiteral("noticeDays"), item.NoticeDays},
            {QStringLiteral("due"), item.Due},
            {QStringLiteral("kind"), OccasionKindKey(item.Kind)},
            {QStringLiteral("occasion"), item.Occasion},
        };
        // The first row follows "[" and a newline, each later row follows ",\n", and "\n]\n"
        // closes the array.
        expected += (&item == &items.front() ? QStringLiteral("\n") : QStringLiteral(",\n")) +
            QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    expected += QStringLiteral("\n]\n");
    // Compared as UTF-16 code units, so lone surrogates must match unit for unit.
    EXPECT_EQ(written.toStdU16String(), expected.toStdU16String());
}

} // namespace
