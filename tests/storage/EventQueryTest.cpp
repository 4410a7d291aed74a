// The two list queries: the events of one day with the 29 February rule, and the
// search by criteria; both ordered by date, then by the category's position.
#include "StorageCheck.h"
#include "common/UCalendar.h"
#include "storage/MCategory.h"

#include <QFile>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>

namespace {

// Three categories whose positions run against their ids: 三 first, then 二, then 一.
class EventQueryTest : public DatabaseTest {
protected:
    // Members are initialised before this body runs, so the three categories already exist when
    // the statement reverses the positions: 4 - n turns positions 1, 2, 3 into 3, 2, 1.
    EventQueryTest() { db.Connection().ExecSQL(("UPDATE categories SET sort_order = 4 - sort_order;")); }

    int one = db.AddCategory(QStringLiteral("一"));
    int two = db.AddCategory(QStringLiteral("二"));
    int three = db.AddCategory(QStringLiteral("三"));
};

QStringList Titles(std::initializer_list<const char*> titles)
{
    QStringList list;
    for (const char* title : titles) list << QString::fromUtf8(title);
    return list;
}

// Only the month-day key and the leap flag reach SelectByMmdd, so the year matters only through
// IsLeapYear. Day(1800, 7, 14) and Day(2020, 7, 14) ask the same thing.
TEventList Day(int year, int month, int day, TSortOrder order = TSortOrder::Asc)
{
    return TEvent::SelectByMmdd(month * 100 + day, order, IsLeapYear(year));
}

} // namespace

// The last AddEvent argument picks the rule: 0 skips, 1 moves to 28 February, 2 moves to 1 March.
// 1900 is a common year, so its 28 February lists 0228 and to228. The leap years 2000 and 2024
// list all three 29 February events on the day itself and none on its neighbours. Within a day the
// list runs by full date, so 0228 (20010228) precedes to228 (20080229).
TEST_F(EventQueryTest, TheTwentyNinthOfFebruaryIsListedByItsRuleInYearsWithoutIt)
{
    db.AddEvent(2001, 2, 28, QStringLiteral("0228"), one);
    db.AddEvent(2004, 2, 29, QStringLiteral("skip"), one, 0);
    db.AddEvent(2008, 2, 29, QStringLiteral("to228"), two, 1);
    db.AddEvent(2012, 2, 29, QStringLiteral("to301"), three, 2);
    db.AddEvent(1999, 3, 1, QStringLiteral("0301"), one);

    struct {
        int year, month, day;
        QStringList titles;
    } cases[] = {
        {1900, 2, 28, Titles({"0228", "to228"})},
        {1900, 3, 1, Titles({"0301", "to301"})},
        {2000, 2, 28, Titles({"0228"})},
        {2000, 2, 29, Titles({"skip", "to228", "to301"})},
        {2000, 3, 1, Titles({"0301"})},
        {2023, 2, 28, Titles({"0228", "to228"})},
        {2023, 3, 1, Titles({"0301", "to301"})},
        {2024, 2, 28, Titles({"0228"})},
        {2024, 2, 29, Titles({"skip", "to228", "to301"})},
        {2024, 3, 1, Titles({"0301"})},
        {2023, 3, 2, Titles({})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_EQ(TitlesOf(Day(c.year, c.month, c.day)), c.titles);
    }

    // A listed 29 February event keeps its own date.
    const auto march = Day(2023, 3, 1);
    ASSERT_EQ(march.size(), 2u);
    // to301 comes second because 20120229 sorts after 0301's 19990301. It is listed on 1 March,
    // yet its fields still say 29 February.
    EXPECT_EQ(march[1]->Date(), 20120229);
    EXPECT_EQ(march[1]->DateInd(), 229);
    EXPECT_EQ(march[1]->NonLeapYearProc(), TNonLeapYearProc::Display301);
}

TEST_F(EventQueryTest, ADayListsItsEventsOfEveryYearByDateThenCategoryPosition)
{
    db.AddEvent(2030, 7, 14, QStringLiteral("2030"), two);
    db.AddEvent(1990, 7, 14, QStringLiteral("1990二"), two);
    db.AddEvent(1990, 7, 14, QStringLiteral("1990一"), one);
    db.AddEvent(2020, 7, 14, QStringLiteral("2020"), one);
    db.AddEvent(1990, 7, 14, QStringLiteral("1990三"), three);
    db.AddEvent(2020, 7, 15, QStringLiteral("翌日"), one);

    // The list is ascending by full date, and within 19900714 by category position. So 三, 二, 一
    // come in that order although they were added as 二, 一, 三. 翌日 falls on 15 July and is not
    // listed.
    EXPECT_EQ(TitlesOf(Day(2020, 7, 14, TSortOrder::Asc)), Titles({"1990三", "1990二", "1990一", "2020", "2030"}));
    // Descending turns the dates round; within one date the positions stay ascending.
    EXPECT_EQ(TitlesOf(Day(2020, 7, 14, TSortOrder::Desc)), Titles({"2030", "2020", "1990三", "1990二", "1990一"}));

    // Each listed event carries its category's name from the same statement.
    const auto list = Day(1800, 7, 14);
    // The rename comes after the read, yet the old names remain, so each event keeps the name read
    // with it instead of looking it up later. list[4] is the 2030 event of 二.
    db.Connection().ExecSQL("UPDATE categories SET name = '改名';");
    EXPECT_EQ(list[0]->CategoryName(), QStringLiteral("三"));
    EXPECT_EQ(list[4]->CategoryName(), QStringLiteral("二"));
    EXPECT_EQ(list[4]->Date(), 20300714);
}

// Eight events whose titles and details hold LIKE wildcards, backslashes, upper-case ASCII,
// full-width letters and both kana scripts.
class EventSearchTest : public EventQueryTest {
protected:
    EventSearchTest()
    {
        // The argument after the rule is the detail that the Content criterion searches.
        db.AddEvent(2019, 12, 31, QStringLiteral("50%割引"), one, 0, QStringLiteral("年末"));
        db.AddEvent(2020, 1, 1, QStringLiteral("5000円"), two, 0, QStringLiteral("詳細 a_b"));
        db.AddEvent(2020, 6, 15, QStringLiteral("axb"), one, 0, QStringLiteral("ABC"));
        db.AddEvent(2020, 6, 15, QStringLiteral("a_b"), three, 0, QStringLiteral("c:\\temp"));
        db.AddEvent(2020, 12, 31, QStringLiteral("C:\\temp"), two, 0, QStringLiteral("Ｃ"));
        db.AddEvent(2021, 1, 1, QStringLiteral("ABC"), three, 0, QStringLiteral("カタカナ"));
        db.AddEvent(2021, 6, 1, QStringLiteral("ＡＢＣ"), one, 0, QStringLiteral("かたかな"));
        db.AddEvent(1990, 7, 14, QStringLiteral("誕生日"), two, 0, QStringLiteral("50%"));
    }
};

// A zero date or empty text leaves that criterion unset. Both bounds are inclusive, and a FromDate
// after ToDate yields nothing rather than being swapped. With nothing set, a_b of 三 precedes axb
// of 一 on 20200615 by position. In the combined case, title a also matches a_b, which is excluded
// as category 三. The detail abc matches axb's ABC without regard to case, and the full-width ＡＢＣ
// event fails the title.
TEST_F(EventSearchTest, EachCriterionAndTheirCombination)
{
    struct {
        const char* what;
        TEventCondition condition;
        QStringList titles;
    } cases[] = {
        {"nothing set", {}, Titles({"誕生日", "50%割引", "5000円", "a_b", "axb", "C:\\temp", "ABC", "ＡＢＣ"})},
        {"the year 2020", {.FromDate = 20200101, .ToDate = 20201231}, Titles({"5000円", "a_b", "axb", "C:\\temp"})},
        {"from only, inclusive", {.FromDate = 20201231}, Titles({"C:\\temp", "ABC", "ＡＢＣ"})},
        {"to only, inclusive", {.ToDate = 20191231}, Titles({"誕生日", "50%割引"})},
        {"title part", {.Title = QStringLiteral("生日")}, Titles({"誕生日"})},
        {"category", {.CategoryId = one}, Titles({"50%割引", "axb", "ＡＢＣ"})},
        {"detail part", {.Content = QStringLiteral("a_b")}, Titles({"5000円"})},
        {"all together",
         {.FromDate = 20200101,
          .ToDate = 20211231,
          .Title = QStringLiteral("a"),
          .CategoryId = one,
          .Content = QStringLiteral("abc")},
         Titles({"axb"})},
        {"all together, detail not found",
         {.FromDate = 20200101,
          .ToDate = 20211231,
          .Title = QStringLiteral("a"),
          .CategoryId = one,
          .Content = QStringLiteral("x")},
         Titles({})},
        {"empty range", {.FromDate = 20210101, .ToDate = 20201231}, Titles({})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TitlesOf(TEvent::Select(c.condition)), c.titles);
    }
}

TEST_F(EventSearchTest, TextCriteriaMatchLiterallyAndOnlyAsciiLettersIgnoreCase)
{
    struct {
        const char* title;
        const char* content;
        QStringList titles;
    } cases[] = {
        {"50%", "", Titles({"50%割引"})},     {"%", "", Titles({"50%割引"})},     {"a_b", "", Titles({"a_b"})},
        {"_", "", Titles({"a_b"})},           {"\\", "", Titles({"C:\\temp"})},   {"c:\\t", "", Titles({"C:\\temp"})},
        {"abc", "", Titles({"ABC"})},         {"ＡＢＣ", "", Titles({"ＡＢＣ"})}, {"ａｂｃ", "", Titles({})},
        {"", "50%", Titles({"誕生日"})},      {"", "\\", Titles({"a_b"})},        {"", "カタカナ", Titles({"ABC"})},
        {"", "かたかな", Titles({"ＡＢＣ"})}, {"", "c", Titles({"a_b", "axb"})},
    };
    // % and _ match only themselves: % finds only 50%割引, and _ finds a_b but not axb. ASCII
    // letters ignore case, so abc finds ABC and c:\t finds C:\temp. Full-width letters must match
    // exactly, and katakana never matches hiragana. The detail c finds a_b (c:\temp) and axb
    // (ABC), but not C:\temp, whose detail is the full-width Ｃ.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "title " << c.title << ", detail " << c.content);
        TEventCondition condition;
        condition.Title = QString::fromUtf8(c.title);
        condition.Content = QString::fromUtf8(c.content);
        EXPECT_EQ(TitlesOf(TEvent::Select(condition)), c.titles);
    }
}

TEST_F(EventSearchTest, FoundEventsCarryTheirStoredFieldsAndCategoryName)
{
    TEventCondition condition;
    condition.Title = QStringLiteral("C:\\");
    const auto found = TEvent::Select(condition);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->Date(), 20201231);
    EXPECT_EQ(found[0]->DateInd(), 1231);
    EXPECT_EQ(found[0]->Content(), QStringLiteral("Ｃ"));
    EXPECT_EQ(found[0]->CategoryId(), two);
    EXPECT_EQ(found[0]->CategoryName(), QStringLiteral("二"));
    EXPECT_EQ(TEvent::FindById(found[0]->Id())->Title(), QStringLiteral("C:\\temp"));
}

namespace {

// EventSearchTest's events, and rows whose category row is gone as another tool leaves them:
// one dated between the found events, one on the date of found events, one with a date that
// is no date.
class OrphanSearchTest : public EventSearchTest {
protected:
    OrphanSearchTest()
    {
        // foreign_keys is turned off only around the delete, so the category row can go while
        // these three events still name it.
        const int gone = db.AddCategory(QStringLiteral("消えた"));
        db.AddEvent(2020, 3, 3, QStringLiteral("a孤児"), gone, 0, QStringLiteral("ABC"));
        db.AddEvent(2020, 6, 15, QStringLiteral("孤児b"), gone);
        // 20230229 is stored as given, though it is no calendar day; it sorts after every other
        // event.
        db.AddEvent(2023, 2, 29, QStringLiteral("孤児c"), gone);
        db.Connection().ExecSQL("PRAGMA foreign_keys = OFF;");
        db.Connection().ExecSQL(("DELETE FROM categories WHERE id = " + std::to_string(gone) + ";").c_str());
        db.Connection().ExecSQL("PRAGMA foreign_keys = ON;");
    }
};

// Runs change on another connection to the file when the connection starts a statement whose
// text holds marker, once.
struct TCommitBetween {
    std::string marker;
    std::function<void()> change;
    // Limits change to one run even when later statements also hold the marker.
    bool done = false;
    std::string sql; // the text of that statement

    // This has the callback shape that sqlite3_trace_v2 expects. For SQLITE_TRACE_STMT the third
    // pointer is the prepared statement, and sqlite3_sql gives its text. The callback runs as that
    // statement starts, so change runs before the statement reads any row. It returns 0, as the
    // interface asks.
    static int OnStatement(unsigned, void* context, void* statement, void*)
    {
        auto* self = static_cast<TCommitBetween*>(context);
        const std::string sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        if (!self->done && sql.find(self->marker) != std::string::npos) {
            self->done = true;
            self->sql = sql;
            self->change();
        }
        return 0;
    }
};

} // namespace

// Search merges the rows without a category into Select's date order. On a shared date they follow
// the events that have a category: 孤児b comes after a_b and axb on 20200615, and 孤児c comes last.
TEST_F(OrphanSearchTest, ASearchFindsTheEventsWithoutACategoryRowInTheResultsOrder)
{
    struct {
        const char* what;
        TEventCondition condition;
        QStringList titles;
    } cases[] = {
        {"nothing set",
         {},
         Titles({"誕生日", "50%割引", "5000円", "a孤児", "a_b", "axb", "孤児b", "C:\\temp", "ABC", "ＡＢＣ", "孤児c"})},
        {"the year 2020",
         {.FromDate = 20200101, .ToDate = 20201231},
         Titles({"5000円", "a孤児", "a_b", "axb", "孤児b", "C:\\temp"})},
        {"title part", {.Title = QStringLiteral("孤児")}, Titles({"a孤児", "孤児b", "孤児c"})},
        {"title pattern is literal", {.Title = QStringLiteral("%孤")}, Titles({})},
        {"detail part", {.Content = QStringLiteral("abc")}, Titles({"a孤児", "axb"})},
        {"a category matches none of them", {.CategoryId = one}, Titles({"50%割引", "axb", "ＡＢＣ"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TEventList found = TEvent::Search(c.condition);
        EXPECT_EQ(TitlesOf(found), c.titles);
        for (const auto& event : found) {
            const bool orphan = event->Title().contains(QStringLiteral("孤児"));
            // RowFaultNoCategory is set on exactly the rows titled with 孤児.
            EXPECT_EQ((event->RowFaults() & RowFaultNoCategory) != 0, orphan) << event->Title().toStdString();
        }
    }
    // Select itself is untouched: it lists only events with their category.
    EXPECT_EQ(TEvent::Select({}).size(), 8u);
    // Read on its own, such an event says that its category is missing.
    const int id = db.ScalarInt("SELECT id FROM events WHERE title = '孤児b';");
    // Read by id with the join, the orphan carries no fault besides the missing category.
    EXPECT_EQ(TEvent::FindListedById(id)->RowFaults(), unsigned(RowFaultNoCategory));
    // It has no category name, and none is looked up; read without the join, the lookup fails.
    EXPECT_EQ(TEvent::FindListedById(id)->CategoryName(), QString());
    // FindById reads without the join, so CategoryName looks the category up and finds no row.
    EXPECT_THROW((void)TEvent::FindById(id)->CategoryName(), ERecordNotFoundException);
    EXPECT_EQ(TEvent::FindListedById(1)->CategoryName(), QStringLiteral("一"));
    EXPECT_THROW(TEvent::FindListedById(4711), ERecordNotFoundException);
}

TEST_F(OrphanSearchTest, ASearchReadsOneStateOfTheFile)
{
    // Another program stores an event of a category and one without a category row in one
    // commit, just as the search starts its second read: the result holds both or neither.
    SQLite::Database other(QFile::encodeName(db.Path()).constData(), SQLite::OPEN_READWRITE);
    // With no busy wait, a write blocked by the search fails at once and is rolled back instead of
    // stalling the test.
    other.setBusyTimeout(0);
    // The marker is in the text of the search's orphan read, so the commit falls between its two
    // reads. 4711 has no category row, so 新B is an orphan and 新A belongs to category 1.
    TCommitBetween between{"categories.id IS NULL", [&] {
                               try {
                                   other.exec("BEGIN; INSERT INTO events (title, content, date, date_ind, category_id) "
                                              "VALUES ('新A', '', 20200101, 101, 1), ('新B', '', 20200101, 101, "
                                              "4711); COMMIT;");
                               } catch (const SQLite::Exception&) {
                                   other.exec("ROLLBACK;");
                               }
                           }};
    sqlite3* handle = db.Connection().Database().getHandle();
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, TCommitBetween::OnStatement, &between);
    // No fixture title holds 新, so only the two inserted events can be found.
    const TEventList found = TEvent::Search({.Title = QStringLiteral("新")});
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    // If change never ran, the check on the titles would prove nothing.
    ASSERT_TRUE(between.done);
    const QStringList titles = TitlesOf(found);
    EXPECT_TRUE(titles.isEmpty() || titles == Titles({"新A", "新B"})) << titles.join(u'|').toStdString();
    // The search holds no lock once it has returned.
    EXPECT_NO_THROW(other.exec("BEGIN IMMEDIATE; COMMIT;"));
}

// The compact result the search dialog lists holds, row for row, what the search finds.
TEST_F(OrphanSearchTest, TheCompactResultHoldsWhatTheSearchFinds)
{
    // A title that another tool cut inside a character, before one of the same date: each
    // reads as it does on its own.
    db.Connection().ExecSQL(("INSERT INTO events (title, content, date, date_ind, category_id) VALUES (CAST(X'61E3' "
                             "AS TEXT), '', 20200601, 601, " +
                             std::to_string(one) + "), ('後', '', 20200601, 601, " + std::to_string(one) + ");")
                                .c_str());
    // For each condition, Search and SearchFound must agree in count and, row by row, in id, date,
    // title, category name and faults. The last condition finds nothing, so the empty case is
    // compared as well.
    const TEventCondition conditions[] = {
        {},
        {.FromDate = 20200101, .ToDate = 20201231},
        {.Title = QStringLiteral("孤児")},
        {.Content = QStringLiteral("abc")},
        {.CategoryId = one},
        {.Title = QStringLiteral("無いもの")},
    };
    for (const TEventCondition& condition : conditions) {
        SCOPED_TRACE(testing::Message() << "title " << condition.Title.toStdString() << ", from " << condition.FromDate
                                        << ", category " << condition.CategoryId);
        const TEventList events = TEvent::Search(condition);
        const TFoundEvents found = TEvent::SearchFound(condition);
        ASSERT_EQ(found.Count(), int(events.size()));
        std::vector<int> ids;
        for (int row = 0; row < found.Count(); ++row) {
            const TEvent& event = *events[size_t(row)];
            EXPECT_EQ(found.Id(row), event.Id());
            EXPECT_EQ(found.Date(row), event.Date());
            EXPECT_EQ(found.Title(row), event.Title());
            EXPECT_EQ(found.CategoryName(row), event.CategoryName());
            EXPECT_EQ(found.RowFaults(row), event.RowFaults());
            ids.push_back(event.Id());
        }
        EXPECT_EQ(found.Ids(), ids);
    }
}

TEST_F(OrphanSearchTest, AnEditedRowTakesItsPlaceAndTheOtherRowsStayAsRead)
{
    TFoundEvents found = TEvent::SearchFound({});
    const int row = 1;
    const int id = found.Id(row);
    const QString otherName = found.CategoryName(0);
    const QString nextTitle = found.Title(row + 1);
    db.Connection().ExecSQL(
        ("UPDATE events SET title = '新しい題', date = 20230229 WHERE id = " + std::to_string(id) + ";").c_str());
    db.Connection().ExecSQL(("UPDATE categories SET name = '改名' WHERE id = " + std::to_string(one) + ";").c_str());
    // Row 1 of the unfiltered result is 50%割引, of category 一, with month-day 1231. The update
    // gives it 20230229, which is no day and disagrees with the unchanged 1231, hence both faults.
    // Renaming 一 then shows in the replaced row.
    found.Replace(row, *TEvent::FindListedById(id));
    EXPECT_EQ(found.Id(row), id);
    EXPECT_EQ(found.Title(row), QStringLiteral("新しい題"));
    EXPECT_EQ(found.Date(row), 20230229);
    EXPECT_EQ(found.RowFaults(row), unsigned(RowFaultNoDate | RowFaultMonthDayDisagrees));
    EXPECT_EQ(found.CategoryName(row), TEvent::FindListedById(id)->CategoryName());
    // The rows around it keep what was read for them.
    EXPECT_EQ(found.CategoryName(0), otherName);
    EXPECT_EQ(found.Title(row + 1), nextTitle);
}

TEST_F(OrphanSearchTest, EventsAreReadByIdInTheGivenOrderABatchAtATime)
{
    // Rows deleted since are skipped; an event without a category row is read as such.
    const int orphan = db.ScalarInt("SELECT id FROM events WHERE title = '孤児b';");
    const int last = db.ScalarInt("SELECT MAX(id) FROM events;");
    // The result follows the order of the ids given, not id or date order. 4711 has no row and is
    // dropped, and an empty list reads nothing.
    const TEventList events = TEvent::FindListedByIds({last, 4711, orphan, 1});
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]->Id(), last);
    EXPECT_EQ(events[1]->Id(), orphan);
    EXPECT_EQ(events[1]->RowFaults(), unsigned(RowFaultNoCategory));
    EXPECT_EQ(events[2]->Id(), 1);
    EXPECT_EQ(events[2]->CategoryName(), QStringLiteral("一"));
    EXPECT_EQ(events[2]->Content(), TEvent::FindById(1)->Content());
    EXPECT_TRUE(TEvent::FindListedByIds({}).empty());

    // More ids than one batch takes, with a whole batch of ids without a row between: every
    // event comes, once and in order, and then an empty batch.
    db.Connection().ExecSQL(("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
                             "INSERT INTO events (title, content, date, date_ind, category_id) SELECT 'e' || i, '', "
                             "20200101, 101, " +
                             std::to_string(one) + " FROM n;")
                                .c_str());
    std::vector<int> ids;
    // The 1200 new rows take the ids after last and are listed newest first, followed by 600 ids
    // without a row and then the orphan.
    for (int id = last + 1200; id > last; --id) ids.push_back(id);
    for (int i = 0; i < 600; ++i) ids.push_back(100000 + i);
    ids.push_back(orphan);
    TEventsById byId(ids);
    std::vector<int> read;
    int batches = 0;
    for (TEventList batch = byId.Next(); !batch.empty(); batch = byId.Next(), ++batches)
        for (const auto& event : batch) read.push_back(event->Id());
    // Removing the 600 missing ids, which start at position 1200, while keeping the final orphan
    // gives the order the batches must return.
    ids.erase(ids.begin() + 1200, ids.end() - 1);
    EXPECT_EQ(read, ids);
    EXPECT_GT(batches, 1);
    // Once every id is read, Next keeps returning an empty batch.
    EXPECT_TRUE(byId.Next().empty());
}

TEST_F(OrphanSearchTest, TheEventsWithoutACategoryAreFoundInOneWalkOfTheTable)
{
    // Without a date criterion the table is read in its own order, never through the date
    // index row by row for the order of the result.
    std::vector<std::string> statements;
    // The empty change means this captures only the text of the orphan read, whose plan is then
    // checked.
    TCommitBetween collect{"categories.id IS NULL", [] {}};
    sqlite3* handle = db.Connection().Database().getHandle();
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, TCommitBetween::OnStatement, &collect);
    (void)TEvent::SelectWithoutCategory({.Title = QStringLiteral("孤児")});
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    ASSERT_FALSE(collect.sql.empty());
    SQLite::Statement plan(db.Connection().Database(), "EXPLAIN QUERY PLAN " + collect.sql);
    QStringList steps;
    while (plan.executeStep()) steps << QString::fromStdString(plan.getColumn("detail").getString());
    EXPECT_TRUE(steps.contains(QStringLiteral("SCAN events"))) << steps.join(u'|').toStdString();
    EXPECT_TRUE(steps.filter(QStringLiteral("index_events_on_date")).isEmpty()) << steps.join(u'|').toStdString();
}

TEST(EscapeLikeText, BackslashesFirstSoAddedEscapesAreNotDoubled)
{
    // Backslashes are doubled before % and _ each get one. The input a\_b%c becomes a\\_b%c, then
    // a\\\_b%c, then a\\\_b\%c. If the wildcards were escaped first, the added backslashes would
    // be doubled into literal backslashes, leaving the wildcards bare.
    EXPECT_EQ(EscapeLikeText(QStringLiteral("a\\_b%c")), QStringLiteral("a\\\\\\_b\\%c"));
    // Text without a backslash, % or _ comes back unchanged.
    EXPECT_EQ(EscapeLikeText(QStringLiteral("普通")), QStringLiteral("普通"));
}
