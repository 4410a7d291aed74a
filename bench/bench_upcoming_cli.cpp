// marlune-upcoming as a whole process on the database of 1,000,000 events, beside
// remind and BSD calendar listing the same day from the same 1,000,000 yearly
// entries (their input files are written from the same generated events); the
// reminders due on a day (notice days 0 to 30, about 44,000 rows) beside remind with
// the same days as +N advance warnings and beside the sqlite3 shell running one bare
// query for the same rows; for 30 days marlune-upcoming alone (BSD calendar -A 29 on these entries runs for minutes,
// too long to repeat). Measured per run: the wall time from start to exit, and the
// child's peak memory. Linux keeps a process's peak across exec, and a spawned child
// starts as this process: a peak below this process's own size shows as that size.
#include "support/BenchData.h"
#include "support/BenchMeasure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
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

void MeasureProcess(benchmark::State& state, const std::vector<std::string>& command)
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
    for (auto _ : state) {
        const TProcessRun run = RunProcess(command);
        state.SetIterationTime(run.Seconds);
        peak = std::max(peak, run.PeakMB);
    }
    state.counters["peak_MB"] = peak;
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
    MeasureProcess(state, {MARLUNE_UPCOMING_PROGRAM, "--db", DbPath(), "--due", "--from", Day});
}
BENCHMARK(BM_MarluneUpcomingDue)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

void BM_RemindDue(benchmark::State& state)
{
    MeasureProcess(state, {"remind", "-q", Path(PeerFile("events-due.rem")), Day});
}
BENCHMARK(BM_RemindDue)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// The same rows by one bare statement: the month-days the longest notice reaches from the
// day (none of them near 29 February or the year end), each kept when its distance in
// days is within its notice days.
void BM_SqliteDue(benchmark::State& state)
{
    MeasureProcess(state,
                   {"sqlite3", "-readonly", DbPath(),
                    "SELECT events.id, events.date, events.title, categories.name FROM events JOIN categories ON "
                    "events.category_id = categories.id WHERE notice_days BETWEEN 0 AND 30 AND date_ind BETWEEN 714 "
                    "AND 813 AND julianday(printf('2025-%02d-%02d', date_ind / 100, date_ind % 100)) - "
                    "julianday('2025-07-14') <= notice_days ORDER BY date_ind, date;"});
}
BENCHMARK(BM_SqliteDue)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

void BM_MarluneUpcomingThirtyDays(benchmark::State& state)
{
    MeasureProcess(state, {MARLUNE_UPCOMING_PROGRAM, "--db", DbPath(), "--from", Day, "--days", "30"});
}
BENCHMARK(BM_MarluneUpcomingThirtyDays)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

void BM_MarluneUpcomingThirtyDaysJson(benchmark::State& state)
{
    MeasureProcess(state,
                   {MARLUNE_UPCOMING_PROGRAM, "--db", DbPath(), "--from", Day, "--days", "30", "--format", "json"});
}
BENCHMARK(BM_MarluneUpcomingThirtyDaysJson)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
