// The main window on a database of 1,000,000 events (about 2,700 a day, half of them with
// a kind): the time from setting the calendar to another day until the list is filled
// and painted, beside bare sqlite3 statements that read the same rows with their kinds
// (the day's events, and the memorials whose 四十九日 or 百か日 it is), and the time from
// creating the main window until it is shown. What is coming, on the same data: a
// calendar page turn with the marked days beside one without, and the window of the
// next 30 days opened and painted beside the same span read by a bare statement.
// The day switch and the window are also measured in alternating rounds with their bare
// statements (a busy machine then slows both alike), giving the median of the rounds'
// ratios of wall-clock and of CPU time (targets: at most 1.2); start-up is measured in
// alternating rounds at 1,000,000 and at 0 events, inside this process and as a whole
// process of the program's own start-up code (target: at most 1.2).
#include "app/FMain.h"
#include "common/UCalendar.h"
#include "common/UDataFolder.h"
#include "dialogs/FCategory.h"
#include "dialogs/FEvent.h"
#include "platform/UQtPlatform.h"
#include "support/BenchData.h"
#include "support/BenchMeasure.h"
#include "upcoming/FUpcoming.h"
#include "upcoming/UCalendarMarks.h"

#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr int EventCount = 1000000;

// A data home whose database is a copy of the generated one of that many events; with
// none, the program makes its database on the first start.
class TBenchHome {
public:
    explicit TBenchHome(int eventCount)
    {
        Use();
        if (eventCount == 0) return;
        const QString folder = DataFolderOf(HomePath());
        QDir().mkpath(folder);
        {
            benchdata::TBenchDatabase make(eventCount);
        } // makes the cached file once
        QFile::copy(benchdata::CachedDatabasePath(eventCount), DatabaseFileOf(folder));
    }
    // Makes this the home the program finds.
    void Use() { qputenv("XDG_DATA_HOME", FHome.path().toLocal8Bit()); }
    QString DatabaseFile() const { return DatabaseFileOf(DataFolderOf(HomePath())); }

private:
    QTemporaryDir FHome;
};

TBenchHome& Home()
{
    static TBenchHome home(EventCount);
    home.Use();
    return home;
}

TBenchHome& EmptyHome()
{
    static TBenchHome home(0);
    home.Use();
    return home;
}

double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Wall-clock and CPU seconds (this process) of a piece of work.
struct TCost {
    double Wall = 0;
    double Cpu = 0;
};
template <class TWork> TCost Measure(TWork work)
{
    const double cpu = benchmeasure::ProcessCpuSeconds();
    const benchmeasure::TStopwatch watch;
    work();
    return {watch.Seconds(), benchmeasure::ProcessCpuSeconds() - cpu};
}

constexpr int Rounds = 11;

// Alternating rounds of the work and its bare statements: each round's ratio of
// wall-clock and of CPU seconds, and their medians as counters. What the work adds to
// excluded (its cost that is not part of the measure) is taken off its own, and what the
// bare statements add to bareExcluded off theirs.
template <class TWork, class TBare>
void AlternatingRounds(benchmark::State& state, TWork work, TBare bare, TCost* excluded = nullptr,
                       TCost* bareExcluded = nullptr)
{
    std::vector<double> wallRatios, cpuRatios, wall, bareWall;
    for (auto _ : state) {
        for (int round = 0; round < Rounds; ++round) {
            if (excluded) *excluded = {};
            TCost own = Measure(work);
            if (excluded) {
                own.Wall -= excluded->Wall;
                own.Cpu -= excluded->Cpu;
            }
            if (bareExcluded) *bareExcluded = {};
            TCost base = Measure(bare);
            if (bareExcluded) {
                base.Wall -= bareExcluded->Wall;
                base.Cpu -= bareExcluded->Cpu;
            }
            wallRatios.push_back(own.Wall / base.Wall);
            cpuRatios.push_back(own.Cpu / base.Cpu);
            wall.push_back(own.Wall);
            bareWall.push_back(base.Wall);
        }
    }
    state.counters["rounds"] = double(wallRatios.size());
    state.counters["median_ratio"] = Median(wallRatios);
    state.counters["cpu_ratio"] = Median(cpuRatios);
    state.counters["own_ms"] = Median(wall) * 1e3;
    state.counters["bare_ms"] = Median(bareWall) * 1e3;
    state.counters["cores"] = double(std::thread::hardware_concurrency());
}

// The memorials whose one-off days fall within first..last, through a bare statement on the
// index of the recorded date, each event's kind found by its key before its row is read;
// gives the bytes read. As the program reads them: a span shorter
// than the days between the two one-off days reads the two spans of recorded dates apart.
long ReadOneOffRows(sqlite3* db, const QDate& first, const QDate& last)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT events.*, categories.name, categories.sort_order FROM events CROSS JOIN "
                       "event_occasions ON event_occasions.event_id = events.id CROSS JOIN categories ON "
                       "events.category_id = categories.id WHERE events.date BETWEEN ? AND ? AND "
                       "event_occasions.kind = 'memorial' ORDER BY date ASC, sort_order ASC, events.id ASC;",
                       -1, &stmt, nullptr);
    const auto full = [](const QDate& day) { return FullDate(day.year(), day.month(), day.day()); };
    std::vector<std::pair<QDate, QDate>> spans;
    if (last.addDays(-99) < first.addDays(-48))
        spans = {{first.addDays(-99), last.addDays(-99)}, {first.addDays(-48), last.addDays(-48)}};
    else
        spans = {{first.addDays(-99), last.addDays(-48)}};
    long bytes = 0;
    for (const auto& [from, to] : spans) {
        sqlite3_bind_int(stmt, 1, full(from));
        sqlite3_bind_int(stmt, 2, full(to));
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) bytes += sqlite3_column_bytes(stmt, c);
        }
        sqlite3_reset(stmt);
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
sqlite3* OpenBare()
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(Home().DatabaseFile()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(db, "PRAGMA cache_size = 10000;", nullptr, nullptr, nullptr); // as the program's connection
    return db;
}

long BareDayRows(sqlite3* db, const QDate& day)
{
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
    return bytes + ReadOneOffRows(db, day, day);
}

void BM_BareDayQuery(benchmark::State& state)
{
    sqlite3* db = OpenBare();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(BareDayRows(db, Days[i++ % std::size(Days)]));
    sqlite3_close(db);
}
BENCHMARK(BM_BareDayQuery)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Another day on the calendar's page of day: picking day from there is a day switch alone,
// without the page turn that marks the new month's days.
QDate SamePageDay(const QDate& day) { return day.day() == 15 ? day.addDays(1) : QDate(day.year(), day.month(), 15); }

// A round: every day of Days twice, switched to and painted, then read by the bare
// statements. With page_turn=0 the calendar first shows another day of the day's page
// and the bare statements first read that day (neither measured: both sides then start
// from the same state of the caches), so that the measure is picking a day on the shown
// page; with
// page_turn=1 every switch also turns the page, as Days lie in other months, and the
// measure includes marking the new page's days, which the bare statements do not read.
void BM_DaySwitchBesideBareQuery(benchmark::State& state)
{
    const bool pageTurn = state.range(0) != 0;
    Home();
    TQtPlatform platform;
    TfrmMain window(platform);
    window.show();
    auto* calendar = window.findChild<QCalendarWidget*>(QStringLiteral("calDate"));
    auto* grid = window.findChild<QTableView*>(QStringLiteral("grdEvent"));
    sqlite3* db = OpenBare();
    TCost onPage, bareOnPage;
    AlternatingRounds(
        state,
        [&] {
            for (int pass = 0; pass < 2; ++pass) {
                for (const QDate& day : Days) {
                    if (!pageTurn) {
                        const TCost turn = Measure([&] {
                            calendar->setSelectedDate(SamePageDay(day));
                            grid->viewport()->repaint();
                        });
                        onPage.Wall += turn.Wall;
                        onPage.Cpu += turn.Cpu;
                    }
                    calendar->setSelectedDate(day);
                    grid->viewport()->repaint();
                }
            }
        },
        [&] {
            for (int pass = 0; pass < 2; ++pass) {
                for (const QDate& day : Days) {
                    if (!pageTurn) {
                        const TCost read =
                            Measure([&] { benchmark::DoNotOptimize(BareDayRows(db, SamePageDay(day))); });
                        bareOnPage.Wall += read.Wall;
                        bareOnPage.Cpu += read.Cpu;
                    }
                    benchmark::DoNotOptimize(BareDayRows(db, day));
                }
            }
        },
        &onPage, &bareOnPage);
    sqlite3_close(db);
    window.close();
}
BENCHMARK(BM_DaySwitchBesideBareQuery)
    ->ArgName("page_turn")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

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

// Start-up to the shown window at 1,000,000 events beside start-up at 0 events, in
// alternating rounds; the ratio is 1,000,000 to 0.
void BM_StartUpFullBesideEmpty(benchmark::State& state)
{
    // Closing the window (and what the program does on closing) is not part of start-up.
    TCost closing;
    const auto startUp = [&closing](TBenchHome& (*home)()) {
        return [home, &closing] {
            home();
            TQtPlatform platform;
            auto window = std::make_unique<TfrmMain>(platform);
            window->show();
            window->repaint();
            QCoreApplication::processEvents();
            const TCost close = Measure([&] {
                window->close();
                window.reset();
            });
            closing.Wall += close.Wall;
            closing.Cpu += close.Cpu;
        };
    };
    EmptyHome();
    startUp(EmptyHome)(); // the program makes its database on the first start
    // Each side takes off its own closing: the rounds' work is the full start-up.
    const auto full = startUp(Home), empty = startUp(EmptyHome);
    TCost emptyClosing;
    AlternatingRounds(
        state, full,
        [&] {
            const TCost before = closing;
            empty();
            emptyClosing = {closing.Wall - before.Wall, closing.Cpu - before.Cpu};
        },
        &closing, &emptyClosing);
}
BENCHMARK(BM_StartUpFullBesideEmpty)->Unit(benchmark::kMillisecond)->Iterations(1);

// One run of the start-up probe (the program's own start-up, ending once its main window has
// painted its first frame) in the home in use, as a whole process: wall-clock seconds from
// starting it to its end, and its CPU seconds. The probe inherits the platform: offscreen,
// or xcb when the benchmarks run with QT_QPA_PLATFORM=xcb (under Xvfb, say).
std::optional<TCost> StartUpProcess()
{
    char program[] = MARLUNE_STARTUP_PROBE;
    char* const argv[] = {program, nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // Qt's notes of the platform on stderr are not part of the measure.
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const benchmeasure::TStopwatch watch;
    pid_t child = 0;
    const int refused = posix_spawn(&child, program, &quiet, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (refused != 0) return std::nullopt;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return std::nullopt;
    const double wall = watch.Seconds();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return TCost{wall, seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

// Start-up to the shown window as a whole process at 1,000,000 events beside 0 events, in
// alternating rounds; the ratios are 1,000,000 to 0, of wall-clock and of CPU seconds.
void BM_StartUpProcessFullBesideEmpty(benchmark::State& state)
{
    // The program makes its database on the first start, and the files are read once
    // before the rounds, as the program's files are read on a machine that ran it before.
    for (TBenchHome& (*home)() : {EmptyHome, Home}) {
        home();
        if (!StartUpProcess()) {
            state.SkipWithError("the start-up probe did not show its window");
            return;
        }
    }
    std::vector<double> wallRatios, cpuRatios, full, empty;
    for (auto _ : state) {
        for (int round = 0; round < Rounds; ++round) {
            Home();
            const auto own = StartUpProcess();
            EmptyHome();
            const auto base = StartUpProcess();
            if (!own || !base) {
                state.SkipWithError("the start-up probe did not show its window");
                return;
            }
            wallRatios.push_back(own->Wall / base->Wall);
            cpuRatios.push_back(own->Cpu / base->Cpu);
            full.push_back(own->Wall);
            empty.push_back(base->Wall);
        }
    }
    state.counters["rounds"] = double(wallRatios.size());
    state.counters["median_ratio"] = Median(wallRatios);
    state.counters["cpu_ratio"] = Median(cpuRatios);
    state.counters["full_ms"] = Median(full) * 1e3;
    state.counters["empty_ms"] = Median(empty) * 1e3;
    state.counters["cores"] = double(std::thread::hardware_concurrency());
}
BENCHMARK(BM_StartUpProcessFullBesideEmpty)->Unit(benchmark::kMillisecond)->Iterations(1);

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
sqlite3_stmt* PrepareBareUpcoming(sqlite3* db)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT events.*, categories.name, categories.sort_order, event_occasions.kind FROM events "
                       "JOIN categories ON events.category_id = categories.id LEFT JOIN event_occasions ON "
                       "event_occasions.event_id = events.id WHERE date_ind BETWEEN ? AND ? ORDER BY date ASC, "
                       "sort_order ASC, events.id ASC;",
                       -1, &stmt, nullptr);
    return stmt;
}

long BareUpcomingRows(sqlite3* db, sqlite3_stmt* stmt, const QDate& first)
{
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
    return bytes + ReadOneOffRows(db, first, last);
}

void BM_BareUpcomingQuery(benchmark::State& state)
{
    sqlite3* db = OpenBare();
    sqlite3_stmt* stmt = PrepareBareUpcoming(db);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(BareUpcomingRows(db, stmt, UpcomingFirstDays[i++ % std::size(UpcomingFirstDays)]));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
BENCHMARK(BM_BareUpcomingQuery)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A round: each of the spans opened and painted in the window (closing it is not
// counted), then read by the bare statements.
void BM_UpcomingWindowBesideBareQuery(benchmark::State& state)
{
    THomeDatabase database;
    TQtPlatform platform;
    TfrmCategory frmCategory(platform);
    TfrmEvent frmEvent(platform, frmCategory);
    TfrmUpcoming window(platform, frmEvent);
    auto* grid = window.findChild<QTableView*>(QStringLiteral("grdUpcoming"));
    sqlite3* db = OpenBare();
    sqlite3_stmt* stmt = PrepareBareUpcoming(db);
    TCost closing;
    AlternatingRounds(
        state,
        [&] {
            for (const QDate& first : UpcomingFirstDays) {
                window.SetFirstDay(first);
                platform.ShowModeless(window);
                grid->viewport()->repaint();
                const TCost close = Measure([&] { window.Close(mrCancel); });
                closing.Wall += close.Wall;
                closing.Cpu += close.Cpu;
            }
        },
        [&] {
            for (const QDate& first : UpcomingFirstDays) benchmark::DoNotOptimize(BareUpcomingRows(db, stmt, first));
        },
        &closing);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
BENCHMARK(BM_UpcomingWindowBesideBareQuery)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
