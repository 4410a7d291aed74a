// The backup of a database of 1,000,000 events:
//   the program's copy (TBackup::CopyTo, a few hundred pages per step with the window's
//   step in between) beside the sqlite3 shell's ".backup FILE" of the same file (the
//   copy may take at most 1.2 times the shell's time), with the longest time between
//   two steps, which is the longest the window goes without painting (under 100 ms);
//   the automatic backup when nothing changed: the same copy and its comparison with
//   the newest backup, which it equals, so it is not kept.
#include "storage/MBackup.h"
#include "storage/UBackupFolder.h"
#include "support/BenchData.h"
#include "support/BenchMeasure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

constexpr int EventCount = 1'000'000;

const QTemporaryDir& OutputFolder()
{
    static const QTemporaryDir folder;
    return folder;
}

// The longest time between two steps of a copy, and between its start and its first
// step and its last step and its end.
class TStepGaps {
public:
    TStepGaps()
    {
        SetCopyStepHook([this] { Step(); });
    }
    ~TStepGaps() { SetCopyStepHook({}); }
    TStepGaps(const TStepGaps&) = delete;
    TStepGaps& operator=(const TStepGaps&) = delete;

    void Start() { FLast = std::chrono::steady_clock::now(); }
    void Step()
    {
        const auto now = std::chrono::steady_clock::now();
        FLongest = std::max(FLongest, std::chrono::duration<double, std::milli>(now - FLast).count());
        FLast = now;
    }
    double LongestMs() const { return FLongest; }

private:
    std::chrono::steady_clock::time_point FLast;
    double FLongest = 0;
};

double SizeMB(const QString& file) { return double(QFileInfo(file).size()) / (1024.0 * 1024.0); }

void BM_ProgramBackup(benchmark::State& state)
{
    const benchdata::TBenchDatabase database(EventCount);
    const QString copy = OutputFolder().filePath(QStringLiteral("program.db"));
    TStepGaps gaps;
    for (auto _ : state) {
        gaps.Start();
        TBackup::CopyTo(copy);
        gaps.Step();
    }
    state.counters["longest_step_ms"] = gaps.LongestMs();
    state.counters["file_MB"] = SizeMB(copy);
}

void BM_SqliteShellBackup(benchmark::State& state)
{
    const QString path = benchdata::CachedDatabasePath(EventCount);
    {
        const benchdata::TBenchDatabase made(EventCount);
    }
    const QString copy = OutputFolder().filePath(QStringLiteral("shell.db"));
    const QByteArray command =
        "sqlite3 '" + QFile::encodeName(path) + "' \".backup '" + QFile::encodeName(copy) + "'\"";
    for (auto _ : state) {
        QFile::remove(copy);
        if (std::system(command.constData()) != 0) {
            state.SkipWithError("sqlite3 failed");
            return;
        }
    }
    state.counters["file_MB"] = SizeMB(copy);
}

void BM_AutomaticBackupOfUnchangedData(benchmark::State& state)
{
    const benchdata::TBenchDatabase database(EventCount);
    const QString folder = OutputFolder().filePath(QStringLiteral("backups"));
    QDir(folder).removeRecursively();
    const TBackupFolder backups(folder);
    const QDateTime now = QDateTime::currentDateTime();
    backups.Make(now);
    int second = 1;
    TStepGaps gaps;
    for (auto _ : state) {
        gaps.Start();
        if (backups.Make(now.addSecs(second++))) state.SkipWithError("an equal backup was kept");
        gaps.Step();
    }
    state.counters["longest_step_ms"] = gaps.LongestMs();
}

} // namespace

BENCHMARK(BM_ProgramBackup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SqliteShellBackup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_AutomaticBackupOfUnchangedData)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
