// When an event reminds: the due rule over leap and common years, the 29 February rules,
// spans over the year end and the edge values of the notice days; and the due events of a
// day as the store reads them, the same as the rule applied to every event, through the
// index on notice days.
#include "StorageCheck.h"
#include "common/UCalendar.h"
#include "storage/MDataBaseQuery.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using enum TNonLeapYearProc;

int Ymd(const QDate& day) { return day.isValid() ? day.year() * 10000 + day.month() * 100 + day.day() : 0; }

} // namespace

TEST(NoticeRule, AnEventIsDueWhenOneOfItsDaysFallsWithinItsNoticeDays)
{
    const struct {
        int today;
        int dateInd;
        TNonLeapYearProc proc;
        int noticeDays;
        int due; // the day it falls on, 0 when not due
    } cases[] = {
        // On the day, and the days before it.
        {20250510, 510, Skip, 0, 20250510},
        {20250509, 510, Skip, 0, 0},
        {20250511, 510, Skip, 0, 0},
        {20250430, 510, Skip, 10, 20250510},
        {20250429, 510, Skip, 10, 0},
        {20250510, 510, Skip, 10, 20250510},
        // Never, whatever the distance; other negative values too.
        {20250510, 510, Skip, -1, 0},
        {20250510, 510, Skip, -7, 0},
        // Over the year end.
        {20251225, 105, Skip, 14, 20260105},
        {20251225, 105, Skip, 10, 0},
        {20251231, 101, Skip, 1, 20260101},
        // 365 days reach every day, the day itself first; a year and more reads as 365.
        {20250101, 101, Skip, 365, 20250101},
        {20250102, 101, Skip, 365, 20260101},
        {20240102, 101, Skip, 365, 20250101}, // 2024 has 366 days: 365 days ahead is 31 Dec
        {20240101, 1231, Skip, 365, 20241231},
        {20250102, 101, Skip, 1000, 20260101},
        // 29 February in a leap year, whatever its rule.
        {20240229, 229, Skip, 0, 20240229},
        {20240220, 229, Display301, 9, 20240229},
        {20240220, 229, Display301, 8, 0},
        // In a common year: skipped, or on 28 February, or on 1 March.
        {20250220, 229, Skip, 30, 0},
        {20250228, 229, Dispaly228, 0, 20250228},
        {20250301, 229, Dispaly228, 0, 0},
        {20250301, 229, Display301, 0, 20250301},
        {20250220, 229, Display301, 8, 0},
        {20250220, 229, Display301, 9, 20250301},
        // A skipped year does not hide the next leap year within reach.
        {20270301, 229, Skip, 365, 20280229},
        {20270301, 229, Skip, 364, 0},
        // 1900 has no 29 February, 2000 has one.
        {19000301, 229, Display301, 0, 19000301},
        {20000301, 229, Display301, 0, 0},
        {20000229, 229, Display301, 0, 20000229},
        // A month-day that is no day of any year is never due.
        {20250225, 230, Skip, 30, 0},
        // The last days of the calendar.
        {99991225, 105, Skip, 30, 0},
        {99991225, 1231, Skip, 30, 99991231},
    };
    for (const auto& c : cases) {
        const QDate today(c.today / 10000, c.today / 100 % 100, c.today % 100);
        EXPECT_EQ(Ymd(TNoticeRule::DueDay(today, c.dateInd, c.proc, c.noticeDays)), c.due)
            << c.today << ' ' << c.dateInd << " rule " << int(c.proc) << " notice " << c.noticeDays;
    }
}

namespace {

// Events on many month-days with many notice days and every 29 February rule, in two
// categories whose positions run against their ids.
class EventNoticeTest : public DatabaseTest {
protected:
    EventNoticeTest()
    {
        db.Connection().ExecSQL("UPDATE categories SET sort_order = 3 - sort_order;");
        TUnitOfWork work;
        const int notices[] = {0, 1, 3, 7, 10, 30, 100, 364, 365, 400, -1, -5};
        int n = 0;
        for (QDate day(2024, 1, 1); day.year() == 2024; day = day.addDays(3), ++n) {
            Add(1950 + n % 60, day, notices[n % std::size(notices)], n % 2 ? one : two);
            if (n % 5 == 0) Add(1990, day, notices[(n + 4) % std::size(notices)], n % 2 ? two : one);
        }
        for (int rule = 0; rule < 3; ++rule)
            for (int notice : {0, 2, 10, 365}) Add(2000, QDate(2000, 2, 29), notice, one, rule);
        work.Commit();
    }
    void Add(int year, const QDate& day, int notice, int category, int rule = 0)
    {
        const int id = db.AddEvent(year, day.month(), day.day(), QStringLiteral("e"), category, rule);
        db.Connection().ExecSQL(
            ("UPDATE events SET notice_days = " + std::to_string(notice) + " WHERE id = " + std::to_string(id) + ";")
                .c_str());
    }

    int one = db.AddCategory(QStringLiteral("一"));
    int two = db.AddCategory(QStringLiteral("二"));
};

std::vector<std::pair<int, int>> Falls(const TEventOccurrenceList& occurrences)
{
    std::vector<std::pair<int, int>> falls;
    for (const auto& o : occurrences) falls.emplace_back(Ymd(o.Day), o.Event->Id());
    return falls;
}

std::vector<std::pair<int, int>> Falls(const TDueEventList& events)
{
    std::vector<std::pair<int, int>> falls;
    for (const auto& e : events) falls.emplace_back(Ymd(e.Day), e.Id);
    return falls;
}

// Collects the text of every statement the connection runs.
int CollectStatement(unsigned, void* context, void* statement, void*)
{
    static_cast<std::vector<std::string>*>(context)->push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
    return 0;
}

} // namespace

TEST_F(EventNoticeTest, TheDueEventsOfADayAreTheRuleAppliedToEveryEventInTheSpansOrder)
{
    // Every event, by the rule, in the order of the lists: a whole year read as one span
    // gives that order for the due days.
    for (const int ymd : {20230101, 20231220, 20231231, 20240210, 20240229, 20240301, 20250220, 20250228, 20250301,
                          20251130, 99991201}) {
        SCOPED_TRACE(ymd);
        const QDate day(ymd / 10000, ymd / 100 % 100, ymd % 100);
        std::vector<std::pair<int, int>> expected;
        for (const auto& o : TEvent::SelectByDayRange(day, day.addDays(365))) {
            const QDate due =
                TNoticeRule::DueDay(day, o.Event->DateInd(), o.Event->NonLeapYearProc(), o.Event->NoticeDays());
            if (due == o.Day) expected.emplace_back(Ymd(o.Day), o.Event->Id());
        }
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(Falls(TEvent::SelectDue(day)), expected);
        EXPECT_EQ(Falls(TEvent::SelectDueEvents(day, false, false)), expected);
    }
}

TEST_F(EventNoticeTest, TheDueEventsAreReadThroughTheNoticeDaysIndexNeverByAScan)
{
    std::vector<std::string> statements;
    sqlite3* handle = Db().getHandle();
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, CollectStatement, &statements);
    // Every reader of the due events: with and without the kinds joined, whole or compact.
    (void)TEvent::SelectDue(QDate(2025, 12, 20));
    (void)TEvent::SelectDue(QDate(2025, 12, 20), true);
    (void)TEvent::SelectDueEvents(QDate(2025, 12, 20), true, true);
    (void)TEvent::SelectDueEvents(QDate(2025, 12, 20), false, false);
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    std::sort(statements.begin(), statements.end());
    statements.erase(std::unique(statements.begin(), statements.end()), statements.end());

    const QRegularExpression scan(QStringLiteral("^SCAN (events|categories)"));
    int searched = 0;
    for (const auto& sql : statements) {
        if (sql.find("FROM events") == std::string::npos) continue;
        SCOPED_TRACE(sql);
        SQLite::Statement plan(Db(), "EXPLAIN QUERY PLAN " + sql);
        QStringList steps;
        while (plan.executeStep()) steps << QString::fromStdString(plan.getColumn("detail").getString());
        EXPECT_EQ(steps.filter(QStringLiteral("SEARCH events USING INDEX index_events_on_notice_days_date_ind")).size(),
                  1)
            << steps.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(steps.filter(scan), QStringList());
        ++searched;
    }
    // The statement for the notice days below a year and the one for a year, of each reader.
    EXPECT_EQ(searched, 8);
}
