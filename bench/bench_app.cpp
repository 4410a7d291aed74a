// The main window on a database of 1,000,000 events (about 2,700 a day, half of them with
// a kind): the time from setting the calendar to another day until the list is filled
// and painted, beside bare sqlite3 statements that read the same rows with their kinds
// (the day's events, and the memorials whose 四十九日 or 百か日 it is), and the time from
// creating the main window until it is shown. What is coming, on the same data: a
// calendar page turn with the marked days beside one without, and the window of the
// next 30 days opened and painted beside the same span read by a bare statement.
#include "app/FMain.h"
#include "common/UCalendar.h"
#include "common/UDataFolder.h"
#include "dialogs/FCategory.h"
#include "dialogs/FEvent.h"
#include "platform/UQtPlatform.h"
#include "support/BenchData.h"
#include "upcoming/FUpcoming.h"
#include "upcoming/UCalendarMarks.h"

#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

namespace {

constexpr int EventCount = 1000000;

// A data home whose database is a copy of the generated one.
class TBenchHome {
public:
    TBenchHome()
    {
        qputenv("XDG_DATA_HOME", FHome.path().toLocal8Bit());
        const QString folder = DataFolderOf(HomePath());
        QDir().mkpath(folder);
        {
            benchdata::TBenchDatabase make(EventCount);
        } // makes the cached file once
        QFile::copy(benchdata::CachedDatabasePath(EventCount), DatabaseFileOf(folder));
    }
    QString DatabaseFile() const { return DatabaseFileOf(DataFolderOf(HomePath())); }

private:
    QTemporaryDir FHome;
};

TBenchHome& Home()
{
    static TBenchHome home;
    return home;
}

// The memorials whose one-off days fall within first..last, through a bare statement on the
// index of the recorded date; gives the bytes read.
long ReadOneOffRows(sqlite3* db, const QDate& first, const QDate& last)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT events.*, categories.name, categories.sort_order FROM events JOIN categories ON "
                       "events.category_id = categories.id CROSS JOIN event_occasions ON event_occasions.event_id = "
                       "events.id WHERE events.date BETWEEN ? AND ? AND event_occasions.kind = 'memorial' ORDER BY "
                       "date ASC, sort_order ASC, events.id ASC;",
                       -1, &stmt, nullptr);
    const auto full = [](const QDate& day) { return FullDate(day.year(), day.month(), day.day()); };
    sqlite3_bind_int(stmt, 1, full(first.addDays(-99)));
    sqlite3_bind_int(stmt, 2, full(last.addDays(-48)));
    long bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) bytes += sqlite3_column_bytes(stmt, c);
    }
    sqlite3_finalize(stmt);
    return bytes;
}

// Days to switch between: ordinary days, and the days of the 29 February rule.
const QDate Days[] = {QDate(2023, 7, 14), QDate(2023, 2, 28), QDate(2023, 3, 1), QDate(2024, 2, 29),
                      QDate(2023, 12, 31)};

void BM_DaySwitch(benchmark::State& state)
{
    Home();
    TQtPlatform platform;
    TfrmMain window(platform);
    window.show();
    auto* calendar = window.findChild<QCalendarWidget*>(QStringLiteral("calDate"));
    auto* grid = window.findChild<QTableView*>(QStringLiteral("grdEvent"));
    size_t i = 0;
    long rows = 0;
    for (auto _ : state) {
        calendar->setSelectedDate(Days[i++ % std::size(Days)]);
        grid->viewport()->repaint();
        rows += grid->model()->rowCount();
    }
    state.counters["rows_per_day"] = double(rows) / double(state.iterations());
    window.close();
}
BENCHMARK(BM_DaySwitch)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The rows of the day list with their kinds, through bare prepared statements that read
// every column of every row: the day's events joined with their kind, and the memorials
// recorded 48 or 99 days before (the one-off days), by the index of the recorded date.
void BM_BareDayQuery(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(Home().DatabaseFile()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(db, "PRAGMA cache_size = 10000;", nullptr, nullptr, nullptr); // as the program's connection
    size_t i = 0;
    for (auto _ : state) {
        const QDate day = Days[i++ % std::size(Days)];
        const int mmdd = MonthDay(day);
        const bool leap = QDate::isLeapYear(day.year());
        const char* clause = " WHERE date_ind = :DateInd";
        if (mmdd == 228 && !leap) clause = " WHERE date_ind = :DateInd OR (date_ind = 229 AND non_leap_year_proc = 1)";
        if (mmdd == 301 && !leap) clause = " WHERE date_ind = :DateInd OR (date_ind = 229 AND non_leap_year_proc = 2)";
        const std::string sql =
            std::string("SELECT events.*, categories.name, categories.sort_order, event_occasions.kind FROM events "
                        "JOIN categories ON events.category_id = categories.id LEFT JOIN event_occasions ON "
                        "event_occasions.event_id = events.id ") +
            clause + "  ORDER BY date ASC, sort_order ASC;";
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
        sqlite3_bind_int(stmt, 1, mmdd);
        long bytes = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) bytes += sqlite3_column_bytes(stmt, c);
        }
        sqlite3_finalize(stmt);
        bytes += ReadOneOffRows(db, day, day);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_BareDayQuery)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// From creating the main window (open the database, read the settings, load today)
// until it has been shown and painted.
void BM_StartUpToShownWindow(benchmark::State& state)
{
    Home();
    for (auto _ : state) {
        TQtPlatform platform;
        auto window = std::make_unique<TfrmMain>(platform);
        window->show();
        window->repaint();
        QCoreApplication::processEvents();
        state.PauseTiming();
        window->close();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToShownWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

// The database of the benchmark home (a copy of the generated one, so that the stored
// window measurements never reach the cached file), published as DbConnection.
class THomeDatabase {
public:
    THomeDatabase()
    {
        FConnection.SetParam(QStringLiteral("DataBase"), Home().DatabaseFile());
        FConnection.Connect();
        SetDbConnection(&FConnection);
    }
    ~THomeDatabase() { SetDbConnection(nullptr); }

private:
    TDbConnection FConnection;
};

// Turning the calendar's page to another month until it is painted; with marks=1 the
// days with events are marked on every page.
void BM_CalendarPageTurn(benchmark::State& state)
{
    THomeDatabase database;
    TQtPlatform platform;
    QCalendarWidget calendar;
    calendar.setCurrentPage(2023, 1);
    std::unique_ptr<TCalendarMarks> marks;
    if (state.range(0) != 0) marks = std::make_unique<TCalendarMarks>(calendar, platform);
    calendar.show();
    int month = 0;
    for (auto _ : state) {
        month = (month + 1) % 24;
        calendar.setCurrentPage(2023 + month / 12, month % 12 + 1);
        calendar.repaint();
    }
    state.counters["marked_days"] = marks ? double(marks->MarkedDays().size()) : 0.0;
}
BENCHMARK(BM_CalendarPageTurn)
    ->ArgName("marks")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

constexpr int UpcomingDays = 30;
// First days of the spans: an ordinary month, over 28 February / 1 March, over the new year.
const QDate UpcomingFirstDays[] = {QDate(2023, 7, 1), QDate(2023, 2, 15), QDate(2023, 12, 20)};

// Opening the window of what is coming for 30 days until its list is filled and painted.
void BM_UpcomingWindow(benchmark::State& state)
{
    THomeDatabase database;
    TQtPlatform platform;
    TfrmCategory frmCategory(platform);
    TfrmEvent frmEvent(platform, frmCategory);
    TfrmUpcoming window(platform, frmEvent);
    auto* grid = window.findChild<QTableView*>(QStringLiteral("grdUpcoming"));
    size_t i = 0;
    long rows = 0;
    for (auto _ : state) {
        window.SetFirstDay(UpcomingFirstDays[i++ % std::size(UpcomingFirstDays)]);
        platform.ShowModeless(window);
        grid->viewport()->repaint();
        rows += grid->model()->rowCount();
        state.PauseTiming();
        window.Close(mrCancel);
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows) / double(state.iterations());
}
BENCHMARK(BM_UpcomingWindow)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same spans through bare prepared statements that read every column of every row with
// its kind (a span over the new year is two ranges, as the window reads it), and the
// memorials whose one-off days fall in the span.
void BM_BareUpcomingQuery(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(Home().DatabaseFile()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(db, "PRAGMA cache_size = 10000;", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT events.*, categories.name, categories.sort_order, event_occasions.kind FROM events "
                       "JOIN categories ON events.category_id = categories.id LEFT JOIN event_occasions ON "
                       "event_occasions.event_id = events.id WHERE date_ind BETWEEN ? AND ? ORDER BY date ASC, "
                       "sort_order ASC, events.id ASC;",
                       -1, &stmt, nullptr);
    size_t i = 0;
    for (auto _ : state) {
        const QDate first = UpcomingFirstDays[i++ % std::size(UpcomingFirstDays)];
        const QDate last = first.addDays(UpcomingDays - 1);
        const auto mmdd = [](const QDate& day) { return day.month() * 100 + day.day(); };
        std::vector<std::pair<int, int>> ranges;
        if (first.year() == last.year())
            ranges = {{mmdd(first), mmdd(last)}};
        else
            ranges = {{mmdd(first), 1231}, {101, mmdd(last)}};
        long bytes = 0;
        for (const auto& [from, to] : ranges) {
            sqlite3_bind_int(stmt, 1, from);
            sqlite3_bind_int(stmt, 2, to);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(stmt); ++c) bytes += sqlite3_column_bytes(stmt, c);
            }
            sqlite3_reset(stmt);
        }
        bytes += ReadOneOffRows(db, first, last);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
BENCHMARK(BM_BareUpcomingQuery)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
