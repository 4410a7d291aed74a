// marlune-upcoming as a whole process on the database of 1,000,000 events, beside
// remind and BSD calendar listing the same day from the same 1,000,000 yearly
// entries (their input files are written from the same generated events); the
// reminders due on a day (notice days 0 to 30, about 44,000 rows) beside remind with
// the same days as +N advance warnings and beside the sqlite3 shell running one bare
// query for the same rows with their category and kind; for 30 days marlune-upcoming
// alone (BSD calendar -A 29 on these entries runs for minutes, too long to repeat), in
// text, TSV and JSON, beside the sqlite3 shell returning the same rows as TSV. The ratios
// the program is held to (30 days at most 1.5 times the bare query, JSON at most 1.3
// times TSV, --due at most a fifth of remind and 1.5 times its bare query) are printed
// after the runs, from the medians of the runs. Measured per run: the wall time from
// start to exit, and the child's peak memory. Linux keeps a process's peak across exec,
// and a spawned child starts as this process: a peak below this process's own size
// shows as that size.
#include "support/BenchData.h"
#include "support/BenchMeasure.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int EventCount = 1'000'000;
// A day of July: no 29 February rule is involved, which the peers do not know.
constexpr const char* Day = "2025-07-14";

// The peers' input files, written once from the generated events, next to the
// cached database (replaced whole when the database is made again).
QString PeerFile(const char* name)
{
    return QFileInfo(benchdata::CachedDatabasePath(EventCount)).absolutePath() + u'/' + QString::fromUtf8(name);
}

void WritePeerFile(const QString& path, const std::function<QByteArray(const benchdata::TBenchEvent&)>& line,
                   const QByteArray& head)
{
    if (QFileInfo(path).lastModified() > QFileInfo(benchdata::CachedDatabasePath(EventCount)).lastModified()) return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write " + path.toStdString());
    file.write(head);
    for (int i = 0; i < EventCount; ++i) file.write(line(benchdata::MakeEvent(i)));
    if (!file.commit()) throw std::runtime_error("cannot write " + path.toStdString());
}

// One line per event; the title without line breaks, which both formats end a line with.
// The line makers return a QByteArray, not the string builder that "+" makes: the
// builder would refer to pieces that are gone once the maker returns.
QByteArray TitleOf(const benchdata::TBenchEvent& event) { return event.Title.toUtf8().replace('\n', ' '); }

void PreparePeerFiles()
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    benchdata::TBenchDatabase database(EventCount); // makes the cached database when missing
    WritePeerFile(
        PeerFile("events.rem"),
        [](const benchdata::TBenchEvent& e) -> QByteArray {
            return "REM " + QByteArray(months[e.Month - 1]) + ' ' + QByteArray::number(e.Day) + " MSG " + TitleOf(e) +
                '\n';
        },
        QByteArray());
    // The notice days as remind's advance warning: listed from N days before.
    WritePeerFile(
        PeerFile("events-due.rem"),
        [](const benchdata::TBenchEvent& e) -> QByteArray {
            return "REM " + QByteArray(months[e.Month - 1]) + ' ' + QByteArray::number(e.Day) + " +" +
                QByteArray::number(e.NoticeDays) + " MSG " + TitleOf(e) + '\n';
        },
        QByteArray());
    WritePeerFile(
        PeerFile("events.calendar"),
        [](const benchdata::TBenchEvent& e) -> QByteArray {
            return QByteArray::number(e.Month) + '/' + QByteArray::number(e.Day) + '\t' + TitleOf(e) + '\n';
        },
        "LANG=utf-8\n");
}

struct TProcessRun {
    double Seconds = 0;
    double PeakMB = 0;
    int Status = -1;
};

// Runs the program with its output into the file (or nowhere) and waits for it.
TProcessRun RunProcess(const std::vector<std::string>& command, const char* outputPath = "/dev/null")
{
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    TProcessRun run;
    const benchmeasure::TStopwatch watch;
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.Seconds = watch.Seconds();
    run.PeakMB = benchmeasure::PeakMemoryMB(usage);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

int LinesIn(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    return int(file.readAll().count('\n'));
}

// The median seconds of each measured command's runs, by a short name.
std::map<std::string, double>& Medians()
{
    static std::map<std::string, double> medians;
    return medians;
}

double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void MeasureProcess(benchmark::State& state, const std::vector<std::string>& command, const char* key = nullptr)
{
    PreparePeerFiles();
    if (QStandardPaths::findExecutable(QString::fromStdString(command.front())).isEmpty() &&
        !QFileInfo(QString::fromStdString(command.front())).isExecutable()) {
        state.SkipWithError(("not installed: " + command.front()).c_str());
        return;
    }
    // One run into a file, for the number of lines the program writes.
    const QString output = QDir::temp().filePath(QStringLiteral("marlune-bench-upcoming-%1.out").arg(::getpid()));
    const TProcessRun check = RunProcess(command, QFile::encodeName(output).constData());
    state.counters["lines"] = LinesIn(output);
    QFile::remove(output);
    if (check.Status != 0) {
        state.SkipWithError("the program failed");
        return;
    }
    double peak = 0;
    std::vector<double> seconds;
    for (auto _ : state) {
        const TProcessRun run = RunProcess(command);
        state.SetIterationTime(run.Seconds);
        seconds.push_back(run.Seconds);
        peak = std::max(peak, run.PeakMB);
    }
    state.counters["peak_MB"] = peak;
    state.counters["median_ms"] = Median(seconds) * 1e3;
    if (key) Medians()[key] = Median(seconds);
}

std::string Path(const QString& path) { return QFile::encodeName(path).toStdString(); }

std::string DbPath() { return Path(benchdata::CachedDatabasePath(EventCount)); }

void BM_MarluneUpcomingOneDay(benchmark::State& state)
{
    MeasureProcess(state, {MARLUNE_UPCOMING_PROGRAM, "--db", DbPath(), "--from", Day, "--days", "1"});
}
BENCHMARK(BM_MarluneUpcomingOneDay)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

void BM_RemindOneDay(benchmark::State& state)
{
    MeasureProcess(state, {"remind", "-q", Path(PeerFile("events.rem")), Day});
}
BENCHMARK(BM_RemindOneDay)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_CalendarOneDay(benchmark::State& state)
{
    MeasureProcess(state, {"calendar", "-f", Path(PeerFile("events.calendar")), "-t", "20250714", "-A", "0"});
}
BENCHMARK(BM_CalendarOneDay)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_MarluneUpcomingDue(benchmark::State& state)
{
    MeasureProcess(state, {MARLUNE_UPCOMING_PROGRAM, "--db", DbPath(), "--due", "--from", Day}, "due");
}
BENCHMARK(BM_MarluneUpcomingDue)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

void BM_RemindDue(benchmark::State& state)
{
    MeasureProcess(state, {"remind", "-q", Path(PeerFile("events-due.rem")), Day}, "remind_due");
}
BENCHMARK(BM_RemindDue)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// The same rows by one bare statement: the month-days the longest notice reaches from the
// day (none of them near 29 February or the year end), each kept when its distance in
// days is within its notice days, worked out by julianday for every row of those month-days.
// A slow way to ask; the fair statement is the next one.
void BM_SqliteDueByJulianDay(benchmark::State& state)
{
    MeasureProcess(state,
                   {"sqlite3", "-readonly", DbPath(),
                    "SELECT events.id, events.date, events.title, categories.name FROM events JOIN categories ON "
                    "events.category_id = categories.id WHERE notice_days BETWEEN 0 AND 30 AND date_ind BETWEEN 714 "
                    "AND 813 AND julianday(printf('2025-%02d-%02d', date_ind / 100, date_ind % 100)) - "
                    "julianday('2025-07-14') <= notice_days ORDER BY date_ind, date;"});
}
BENCHMARK(BM_SqliteDueByJulianDay)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// The due rows with their category and kind as a good bare statement in the sqlite3 shell
// asks for them, tab-separated: for each number of notice days n (0 to 30, as the data holds)
// the month-days of the day to n days later (none of them near 29 February or the year
// end), each a seek of the index on notice days and month-day, in the list's order.
std::string DueSpansSql()
{
    const QDate day = QDate::fromString(QString::fromLatin1(Day), Qt::ISODate);
    std::string spans;
    for (int n = 0; n <= 30; ++n) {
        const QDate last = day.addDays(n);
        spans += (n ? ", (" : "(") + std::to_string(n) + ", " + std::to_string(day.month() * 100 + day.day()) + ", " +
            std::to_string(last.month() * 100 + last.day()) + ")";
    }
    return "WITH spans(n, first, last) AS (VALUES " + spans +
        ") SELECT events.id, events.date, events.title, categories.name, event_occasions.kind FROM spans JOIN "
        "events ON events.notice_days = spans.n AND events.date_ind BETWEEN spans.first AND spans.last JOIN "
        "categories ON events.category_id = categories.id LEFT JOIN event_occasions ON event_occasions.event_id = "
        "events.id ORDER BY date_ind, date, categories.sort_order;";
}

std::vector<std::string> SqliteDueCommand()
{
    return {"sqlite3", "-readonly", "-separator", "\t", DbPath(), DueSpansSql()};
}

void BM_SqliteDue(benchmark::State& state) { MeasureProcess(state, SqliteDueCommand(), "bare_due"); }
BENCHMARK(BM_SqliteDue)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

void BM_MarluneUpcomingThirtyDays(benchmark::State& state)
{
    MeasureProcess(state, {MARLUNE_UPCOMING_PROGRAM, "--db", DbPath(), "--from", Day, "--days", "30"}, "text");
}
BENCHMARK(BM_MarluneUpcomingThirtyDays)->Unit(benchmark::kMillisecond)->Iterations(9)->UseManualTime();

void BM_MarluneUpcomingThirtyDaysTsv(benchmark::State& state)
{
    MeasureProcess(
        state, {MARLUNE_UPCOMING_PROGRAM, "--db", DbPath(), "--from", Day, "--days", "30", "--format", "tsv"}, "tsv");
}
BENCHMARK(BM_MarluneUpcomingThirtyDaysTsv)->Unit(benchmark::kMillisecond)->Iterations(9)->UseManualTime();

void BM_MarluneUpcomingThirtyDaysJson(benchmark::State& state)
{
    MeasureProcess(
        state, {MARLUNE_UPCOMING_PROGRAM, "--db", DbPath(), "--from", Day, "--days", "30", "--format", "json"}, "json");
}
BENCHMARK(BM_MarluneUpcomingThirtyDaysJson)->Unit(benchmark::kMillisecond)->Iterations(9)->UseManualTime();

// The same 30 days' rows by one bare statement in the sqlite3 shell, tab-separated: every
// event whose month-day falls within the span (none near 29 February or the year end)
// with its category and kind, in the list's order.
void BM_SqliteThirtyDays(benchmark::State& state)
{
    MeasureProcess(state,
                   {"sqlite3", "-readonly", "-separator", "\t", DbPath(),
                    "SELECT events.id, events.date, events.title, categories.name, event_occasions.kind FROM events "
                    "JOIN categories ON events.category_id = categories.id LEFT JOIN event_occasions ON "
                    "event_occasions.event_id = events.id WHERE date_ind BETWEEN 714 AND 812 ORDER BY date_ind, "
                    "date, categories.sort_order;"},
                   "bare");
}
BENCHMARK(BM_SqliteThirtyDays)->Unit(benchmark::kMillisecond)->Iterations(9)->UseManualTime();

// The commands in alternating rounds, each run once a round, so that a machine that gets
// busier or quieter meanwhile weighs on all of them alike: the medians of each round's
// ratios to the first command, and of the last to the one before it.
void MeasureRounds(benchmark::State& state,
                   const std::vector<std::pair<const char*, std::vector<std::string>>>& commands, int rounds)
{
    PreparePeerFiles();
    std::vector<std::vector<double>> ratios(commands.size());
    std::vector<double> lastToBefore;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            std::vector<double> seconds;
            for (const auto& [name, command] : commands) {
                const TProcessRun run = RunProcess(command);
                if (run.Status != 0) {
                    state.SkipWithError((std::string("failed: ") + name).c_str());
                    return;
                }
                seconds.push_back(run.Seconds);
            }
            for (size_t i = 0; i < commands.size(); ++i) ratios[i].push_back(seconds[i] / seconds[0]);
            lastToBefore.push_back(seconds.back() / seconds[seconds.size() - 2]);
        }
    }
    state.counters["rounds"] = rounds;
    for (size_t i = 1; i < commands.size(); ++i)
        state.counters[std::string(commands[i].first) + "/" + commands[0].first] = Median(ratios[i]);
    if (commands.size() > 2) {
        state.counters[std::string(commands.back().first) + "/" + commands[commands.size() - 2].first] =
            Median(lastToBefore);
    }
}

// --days 30 in text, TSV and JSON beside the bare query, in 9 rounds; JSON / TSV from the same rounds.
void BM_ThirtyDaysRounds(benchmark::State& state)
{
    const std::vector<std::string> marlune = {
        MARLUNE_UPCOMING_PROGRAM, "--db", DbPath(), "--from", Day, "--days", "30"};
    auto tsv = marlune, json = marlune;
    tsv.insert(tsv.end(), {"--format", "tsv"});
    json.insert(json.end(), {"--format", "json"});
    MeasureRounds(state,
                  {{"bare",
                    {"sqlite3", "-readonly", "-separator", "\t", DbPath(),
                     "SELECT events.id, events.date, events.title, categories.name, event_occasions.kind FROM events "
                     "JOIN categories ON events.category_id = categories.id LEFT JOIN event_occasions ON "
                     "event_occasions.event_id = events.id WHERE date_ind BETWEEN 714 AND 812 ORDER BY date_ind, "
                     "date, categories.sort_order;"}},
                   {"text", marlune},
                   {"tsv", tsv},
                   {"json", json}},
                  9);
}
BENCHMARK(BM_ThirtyDaysRounds)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// --due beside remind with the same advance warnings and beside the bare statement, in 7
// rounds: due / remind, and due / bare from the same rounds.
void BM_DueRounds(benchmark::State& state)
{
    MeasureRounds(state,
                  {{"remind", {"remind", "-q", Path(PeerFile("events-due.rem")), Day}},
                   {"bare", SqliteDueCommand()},
                   {"due", {MARLUNE_UPCOMING_PROGRAM, "--db", DbPath(), "--due", "--from", Day}}},
                  7);
}
BENCHMARK(BM_DueRounds)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void PrintRatios()
{
    const auto& m = Medians();
    const auto ratio = [&m](const char* a, const char* b) {
        return m.count(a) && m.count(b) && m.at(b) > 0 ? m.at(a) / m.at(b) : 0.0;
    };
    std::printf("\nratios (medians of whole processes; %u cores):\n", std::thread::hardware_concurrency());
    std::printf("  --days 30 text / bare query: %.2f, tsv / bare query: %.2f (target <= 1.5)\n", ratio("text", "bare"),
                ratio("tsv", "bare"));
    std::printf("  --days 30 json / tsv: %.2f (target <= 1.3)\n", ratio("json", "tsv"));
    std::printf("  --due / remind: %.2f (wanted <= 0.20)\n", ratio("due", "remind_due"));
    std::printf("  --due / bare query: %.2f (target <= 1.5)\n", ratio("due", "bare_due"));
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatios();
    return 0;
}
