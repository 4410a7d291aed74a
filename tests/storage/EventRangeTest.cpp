// The events falling on a span of days: the same events on the same days as the
// day list gives day by day, the clamps of the span, and the index it runs on.
#include "StorageCheck.h"
#include "common/UCalendar.h"
#include "storage/MCategory.h"
#include "storage/MDataBaseQuery.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Falling day as yyyymmdd, and the event's id: readable when a comparison fails.
using TFall = std::pair<int, int>;

int Ymd(const QDate& day) { return day.year() * 10000 + day.month() * 100 + day.day(); }

std::vector<TFall> Falls(const TEventOccurrenceList& occurrences)
{
    std::vector<TFall> falls;
    for (const auto& occurrence : occurrences) falls.emplace_back(Ymd(occurrence.Day), occurrence.Event->Id());
    return falls;
}

// Three categories whose positions run against their ids, and events on every month-day
// of a leap year in several recorded years, so that one day holds events of different
// dates and, for one date, of different categories.
class EventRangeTest : public DatabaseTest {
protected:
    EventRangeTest()
    {
        db.Connection().ExecSQL("UPDATE categories SET sort_order = 4 - sort_order;");
        TUnitOfWork work;
        const int categories[] = {one, two, three};
        int n = 0;
        for (QDate day(2024, 1, 1); day.year() == 2024; day = day.addDays(1), ++n) {
            const int year = 1950 + (n * 37) % 80;
            db.AddEvent(year, day.month(), day.day(), QStringLiteral("a%1").arg(n), categories[n % 3]);
            if (n % 4 == 0)
                db.AddEvent(year, day.month(), day.day(), QStringLiteral("b%1").arg(n), categories[(n + 1) % 3]);
            if (n % 5 == 0)
                db.AddEvent(year - 3, day.month(), day.day(), QStringLiteral("c%1").arg(n), categories[(n + 2) % 3]);
        }
        // 29 February under each rule, and a recorded 29 February of a year without one.
        db.AddEvent(1996, 2, 29, QStringLiteral("skip"), two, 0);
        db.AddEvent(2000, 2, 29, QStringLiteral("to228"), three, 1);
        db.AddEvent(2004, 2, 29, QStringLiteral("to301"), one, 2);
        db.AddEvent(2000, 2, 29, QStringLiteral("to301 early"), two, 2);
        db.AddEvent(2023, 2, 29, QStringLiteral("no such year"), one, 1);
        // Stored month-days that are no day of any year.
        db.AddEvent(2021, 2, 30, QStringLiteral("0230"), one);
        db.AddEvent(2021, 4, 31, QStringLiteral("0431"), one);
        db.AddEvent(2021, 1, 0, QStringLiteral("0100"), one);
        db.AddEvent(2021, 13, 1, QStringLiteral("1301"), one);
        // Month-days that disagree with their dates, as another tool may store them: the
        // lists go by the month-day the row holds.
        for (const char* row : {"'moved', '', 20210714, 1225", "'moved leap', '', 20210714, 229"}) {
            db.Connection().ExecSQL(("INSERT INTO events (title, content, date, date_ind, non_leap_year_proc, "
                                     "category_id) VALUES (" +
                                     std::string(row) + ", 2, " + std::to_string(two) + ");")
                                        .c_str());
        }
        work.Commit();
    }

    // What the day list gives on one day, as falls on that day; each day is read once.
    const std::vector<TFall>& DayList(const QDate& day, int categoryId)
    {
        const auto key = std::make_pair(Ymd(day), categoryId);
        auto found = dayLists.find(key);
        if (found == dayLists.end()) {
            std::vector<TFall> falls;
            for (const auto& event :
                 TEvent::SelectByMmdd(day.month() * 100 + day.day(), TSortOrder::Asc, IsLeapYear(day.year())))
                if (categoryId == -1 || event->CategoryId() == categoryId) falls.emplace_back(Ymd(day), event->Id());
            found = dayLists.emplace(key, std::move(falls)).first;
        }
        return found->second;
    }

    int one = db.AddCategory(QStringLiteral("一"));
    int two = db.AddCategory(QStringLiteral("二"));
    int three = db.AddCategory(QStringLiteral("三"));
    std::map<std::pair<int, int>, std::vector<TFall>> dayLists;
};

} // namespace

TEST_F(EventRangeTest, EverySpanGivesWhatTheDayListGivesDayByDay)
{
    struct {
        int year, days;
        bool inCategory;
    } cases[] = {
        {2023, 1, false}, {2023, 2, false}, {2023, 30, false}, {2023, 366, false}, {2023, 2, true}, {2023, 366, true},
        {2024, 1, false}, {2024, 2, false}, {2024, 30, false}, {2024, 366, false}, {2024, 2, true}, {2024, 366, true},
    };
    for (const auto& c : cases) {
        const int categoryId = c.inCategory ? two : -1;
        for (QDate first(c.year, 1, 1); first.year() == c.year; first = first.addDays(1)) {
            const QDate last = first.addDays(c.days - 1);
            std::vector<TFall> expected;
            for (QDate day = first; day <= last; day = day.addDays(1)) {
                const auto& falls = DayList(day, categoryId);
                expected.insert(expected.end(), falls.begin(), falls.end());
            }
            SCOPED_TRACE(testing::Message()
                         << "from " << Ymd(first) << ", " << c.days << " days, category " << categoryId);
            ASSERT_EQ(Falls(TEvent::SelectByDayRange(first, last, categoryId)), expected);
        }
    }
}

TEST_F(EventRangeTest, FallingEventsKeepTheirOwnRecordAndCategoryName)
{
    const auto march = TEvent::SelectByDayRange(QDate(2023, 3, 1), QDate(2023, 3, 1));
    QStringList titles;
    for (const auto& occurrence : march) titles << occurrence.Event->Title();
    // By recorded date, then category position (三 before 二 before 一).
    EXPECT_EQ(titles.mid(0, 2), QStringList({QStringLiteral("to301 early"), QStringLiteral("to301")}));
    const auto& leap = *march[0].Event;
    EXPECT_EQ(march[0].Day, QDate(2023, 3, 1));
    EXPECT_EQ(leap.Date(), 20000229);
    EXPECT_EQ(leap.NonLeapYearProc(), TNonLeapYearProc::Display301);
    EXPECT_EQ(leap.CategoryName(), QStringLiteral("二"));
}

TEST_F(EventRangeTest, TheSpanStopsAtItsLimits)
{
    struct {
        const char* what;
        QDate first, last;
        int firstDay, lastDay; // the first and last falling day, 0 for none
    } cases[] = {
        {"the last day there is", {9999, 12, 20}, {10000, 1, 20}, 99991220, 99991231},
        {"at most 366 days", {2023, 1, 1}, {2025, 6, 1}, 20230101, 20240101},
        {"last before first", {2023, 5, 2}, {2023, 5, 1}, 0, 0},
        {"no first day", {}, {2023, 5, 1}, 0, 0},
        {"no last day", {2023, 5, 1}, {}, 0, 0},
        {"before the first year", {-1, 12, 30}, {1, 1, 2}, 10101, 10102},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto falls = Falls(TEvent::SelectByDayRange(c.first, c.last));
        if (c.firstDay == 0) {
            EXPECT_TRUE(falls.empty());
            continue;
        }
        ASSERT_FALSE(falls.empty());
        EXPECT_EQ(falls.front().first, c.firstDay);
        EXPECT_EQ(falls.back().first, c.lastDay);
    }
}

TEST_F(EventRangeTest, MonthDaysThatAreNoDayAreNeverListed)
{
    for (const auto& occurrence : TEvent::SelectByDayRange(QDate(2024, 1, 1), QDate(2024, 12, 31))) {
        const int dateInd = occurrence.Event->DateInd();
        EXPECT_TRUE(dateInd != 230 && dateInd != 431 && dateInd != 100 && dateInd != 1301) << dateInd;
    }
}

namespace {

// Collects the text of every statement the connection runs.
int CollectStatement(unsigned, void* context, void* statement, void*)
{
    static_cast<std::vector<std::string>*>(context)->push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
    return 0;
}

// A plan step that reads a whole table or a whole index of it.
const QRegularExpression TableScan(QStringLiteral("^SCAN (events|categories)"));

// The steps of the statement's query plan.
QStringList PlanOf(const std::string& sql)
{
    SQLite::Statement plan(Db(), "EXPLAIN QUERY PLAN " + sql);
    QStringList steps;
    while (plan.executeStep()) steps << QString::fromStdString(plan.getColumn("detail").getString());
    return steps;
}

} // namespace

TEST_F(EventRangeTest, TheSpanIsReadThroughTheMonthDayIndexNeverByAScan)
{
    std::vector<std::string> statements;
    sqlite3* handle = Db().getHandle();
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, CollectStatement, &statements);
    (void)TEvent::SelectByDayRange(QDate(2023, 12, 20), QDate(2024, 1, 10));
    (void)TEvent::SelectByDayRange(QDate(2023, 2, 20), QDate(2023, 3, 10), two);
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);

    // A span over the new year is two ranges; the other span is one.
    ASSERT_EQ(statements.size(), 3u);
    for (const auto& sql : statements) {
        SCOPED_TRACE(sql);
        const QStringList steps = PlanOf(sql);
        EXPECT_EQ(steps
                      .filter(QStringLiteral("SEARCH events USING INDEX index_events_on_date_ind (date_ind>? AND "
                                             "date_ind<?)"))
                      .size(),
                  1)
            << steps.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(steps.filter(TableScan), QStringList());
    }

    // The days with events: one look-up of the index per day, 28 February and 1 March of a
    // year without 29 February included.
    statements.clear();
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, CollectStatement, &statements);
    (void)TEvent::SelectDaysWithEvents(QDate(2023, 2, 27), QDate(2023, 3, 2));
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    ASSERT_EQ(statements.size(), 4u);
    for (const auto& sql : statements) {
        SCOPED_TRACE(sql);
        const QStringList steps = PlanOf(sql);
        EXPECT_FALSE(steps.filter(QStringLiteral("INDEX index_events_on_date_ind (date_ind=?)")).isEmpty())
            << steps.join(QStringLiteral(" | ")).toStdString();
        // The category of a found event is looked up by its key.
        EXPECT_FALSE(steps.filter(QStringLiteral("SEARCH categories USING INTEGER PRIMARY KEY (rowid=?)")).isEmpty())
            << steps.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(steps.filter(TableScan), QStringList());
    }
}

namespace {

std::vector<int> Ymds(const std::vector<QDate>& days)
{
    std::vector<int> ymds;
    for (const QDate& day : days) ymds.push_back(Ymd(day));
    return ymds;
}

} // namespace

TEST(EventDays, TheDaysWithEventsAreTheDaysTheSpanListsEventsOn)
{
    struct {
        int rule;
        std::vector<int> february2023, february2024; // the marked days of 20 February to 10 March
    } cases[] = {
        {0, {20230310}, {20240229, 20240310}},
        {1, {20230228, 20230310}, {20240229, 20240310}},
        {2, {20230301, 20230310}, {20240229, 20240310}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        TTestDatabase db;
        const int category = db.AddCategory(QStringLiteral("一"));
        db.AddEvent(2000, 2, 29, QStringLiteral("閏日"), category, c.rule);
        db.AddEvent(2021, 3, 10, QStringLiteral("三月"), category);
        db.AddEvent(2021, 2, 30, QStringLiteral("無い日"), category);
        db.AddEvent(1999, 12, 31, QStringLiteral("大晦日"), category);

        EXPECT_EQ(Ymds(TEvent::SelectDaysWithEvents(QDate(2023, 2, 20), QDate(2023, 3, 10))), c.february2023);
        EXPECT_EQ(Ymds(TEvent::SelectDaysWithEvents(QDate(2024, 2, 20), QDate(2024, 3, 10))), c.february2024);
        // Over the new year, and whole years, as the listed events give them.
        for (const QDate& first : {QDate(2022, 12, 31), QDate(2023, 1, 1), QDate(2024, 1, 1), QDate(2023, 3, 2)}) {
            std::vector<int> listed;
            for (const auto& fall : Falls(TEvent::SelectByDayRange(first, first.addDays(365))))
                if (listed.empty() || listed.back() != fall.first) listed.push_back(fall.first);
            EXPECT_EQ(Ymds(TEvent::SelectDaysWithEvents(first, first.addDays(400))), listed) << Ymd(first);
        }
    }
    // The span's limits are those of the listed events.
    TTestDatabase db;
    EXPECT_TRUE(TEvent::SelectDaysWithEvents(QDate(2023, 5, 2), QDate(2023, 5, 1)).empty());
    EXPECT_TRUE(TEvent::SelectDaysWithEvents(QDate(), QDate(2023, 5, 1)).empty());
}

TEST(EventDays, ADayIsMarkedExactlyWhenItsListShowsSomething)
{
    // Events whose category row is gone, as another tool may leave them, are in no list and
    // mark no day: on their own day, and by the 29 February rule.
    TTestDatabase db;
    const int kept = db.AddCategory(QStringLiteral("残る"));
    const int gone = db.AddCategory(QStringLiteral("消えた"));
    db.AddEvent(2020, 5, 5, QStringLiteral("孤児"), gone);
    db.AddEvent(2000, 2, 29, QStringLiteral("孤児の閏日"), gone, 1);
    db.AddEvent(2000, 2, 29, QStringLiteral("閏日"), kept, 2);
    db.AddEvent(2021, 5, 6, QStringLiteral("残る日"), kept);
    db.Connection().ExecSQL("PRAGMA foreign_keys = OFF;");
    db.Connection().ExecSQL(("DELETE FROM categories WHERE id = " + std::to_string(gone) + ";").c_str());
    db.Connection().ExecSQL("PRAGMA foreign_keys = ON;");

    for (const QDate& first : {QDate(2023, 1, 1), QDate(2024, 1, 1)}) {
        SCOPED_TRACE(first.year());
        std::vector<int> listed;
        for (QDate day = first; day.year() == first.year(); day = day.addDays(1)) {
            if (!TEvent::SelectByMmdd(MonthDay(day), TSortOrder::Asc, IsLeapYear(day.year())).empty())
                listed.push_back(Ymd(day));
        }
        EXPECT_EQ(Ymds(TEvent::SelectDaysWithEvents(first, QDate(first.year(), 12, 31))), listed);
    }
    EXPECT_EQ(Ymds(TEvent::SelectDaysWithEvents(QDate(2023, 2, 27), QDate(2023, 5, 6))),
              (std::vector<int>{20230301, 20230506}));
}
