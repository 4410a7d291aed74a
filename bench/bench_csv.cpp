// The CSV files of the program at their largest:
//   ReadImportCsv on a generated 100 MB import file with quoted fields, line breaks
//   inside quotes and Japanese text (bytes per second);
//   the export of all 1,000,000 events (the search and the file) beside the sqlite3
//   shell writing the same four columns of the same database to a CSV file with the
//   program's cache size (at most 1.1 times it), with the export's own peak memory above
//   what the search holds (at most 64 MiB);
//   the iCalendar export of the same events, the search and the file and the file
//   alone, each beside its CSV figure above: per byte written, at most the CSV writer's
//   time. The ratios are printed after the runs, the medians of the iterations.
#include "formats/UCsvExport.h"
#include "formats/UCsvImport.h"
#include "formats/UIcsExport.h"
#include "storage/MEvent.h"
#include "support/BenchData.h"
#include "support/BenchMeasure.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr qsizetype ImportFileSize = 100'000'000;

// Lines of date, title and detail from the generated events until the size is reached;
// every seventh line has a fourth field, which the reader drops.
const QByteArray& ImportFile()
{
    static const QByteArray bytes = [] {
        QByteArray file;
        file.reserve(ImportFileSize + 4096);
        for (int i = 0; file.size() < ImportFileSize; ++i) {
            const benchdata::TBenchEvent e = benchdata::MakeEvent(i);
            QString line = QStringLiteral("%1/%2/%3,").arg(e.Year).arg(e.Month).arg(e.Day) +
                benchdata::CsvField(e.Title) + u',' + benchdata::CsvField(e.Content);
            if (i % 7 == 0) line += QStringLiteral(",余分な項目");
            line += QStringLiteral("\r\n");
            file += line.toUtf8();
        }
        return file;
    }();
    return bytes;
}

void BM_ReadImportCsv(benchmark::State& state)
{
    const QByteArray& bytes = ImportFile();
    std::vector<TImportRecord> records;
    for (auto _ : state) {
        // Freeing the last result is the caller's work, not the reader's.
        state.PauseTiming();
        records = {};
        state.ResumeTiming();
        records = ReadImportCsv(bytes);
        benchmark::DoNotOptimize(records.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
    state.counters["records"] = double(records.size());
    state.counters["file_MB"] = double(bytes.size()) / 1e6;
    state.counters["peak_MB"] = benchmeasure::PeakMemoryMB();
}
BENCHMARK(BM_ReadImportCsv)->Unit(benchmark::kMillisecond)->Iterations(5);

QTemporaryDir& OutputFolder()
{
    static QTemporaryDir folder;
    return folder;
}

qint64 FileSize(const QString& path) { return QFile(path).size(); }

// Writes the events to a file of the given name.
using TWriteFile = void (*)(const QString& path, const TEventList& events);

void WriteCsv(const QString& path, const TEventList& events) { ExportCsvFile(path, events); }
void WriteIcs(const QString& path, const TEventList& events) { ExportIcsFile(path, events); }

// The median wall-clock seconds of each benchmark's iterations and the bytes its file
// holds, for the ratios printed after the runs.
struct TFigure {
    double Seconds = 0;
    double Bytes = 0;
};
std::map<std::string, TFigure>& Figures()
{
    static std::map<std::string, TFigure> figures;
    return figures;
}

double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void Record(benchmark::State& state, const char* key, const std::vector<double>& seconds, const QString& path)
{
    const double bytes = double(FileSize(path));
    Figures()[key] = {Median(seconds), bytes};
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["median_ms"] = Median(seconds) * 1e3;
}

// What the search dialog does for an export of everything: the search, then the file.
// Beside the time, the memory the export itself takes on top of what the search holds:
// the peak while the file is written less the resident size after the search.
void ExportAll(benchmark::State& state, const char* key, const QString& fileName, TWriteFile write)
{
    benchdata::LargeDatabase();
    const QString path = OutputFolder().filePath(fileName);
    std::vector<double> seconds;
    double searchMB = 0, aboveMB = 0;
    for (auto _ : state) {
        const benchmeasure::TStopwatch watch;
        const TEventList events = TEvent::Select({});
        state.PauseTiming();
        const double afterSearch = benchmeasure::ResidentMB();
        benchmeasure::ResetPeakResident();
        state.ResumeTiming();
        write(path, events);
        state.PauseTiming();
        seconds.push_back(watch.Seconds());
        searchMB = std::max(searchMB, afterSearch);
        aboveMB = std::max(aboveMB, benchmeasure::PeakResidentMB() - afterSearch);
        state.ResumeTiming();
    }
    Record(state, key, seconds, path);
    state.counters["after_search_MB"] = searchMB;
    state.counters["export_above_search_MB"] = aboveMB;
}

// The writing alone, from events already read.
void ExportFileOnly(benchmark::State& state, const char* key, const QString& fileName, TWriteFile write)
{
    benchdata::LargeDatabase();
    const TEventList events = TEvent::Select({});
    const QString path = OutputFolder().filePath(fileName);
    std::vector<double> seconds;
    for (auto _ : state) {
        const benchmeasure::TStopwatch watch;
        write(path, events);
        seconds.push_back(watch.Seconds());
    }
    Record(state, key, seconds, path);
}

void BM_ExportAllEvents(benchmark::State& state)
{
    ExportAll(state, "csv_all", QStringLiteral("export.csv"), WriteCsv);
}
BENCHMARK(BM_ExportAllEvents)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_ExportFileOnly(benchmark::State& state)
{
    ExportFileOnly(state, "csv_file", QStringLiteral("export-only.csv"), WriteCsv);
}
BENCHMARK(BM_ExportFileOnly)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The iCalendar export of everything, and its writing alone.
void BM_ExportAllEventsIcs(benchmark::State& state)
{
    ExportAll(state, "ics_all", QStringLiteral("export.ics"), WriteIcs);
}
BENCHMARK(BM_ExportAllEventsIcs)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_ExportFileOnlyIcs(benchmark::State& state)
{
    ExportFileOnly(state, "ics_file", QStringLiteral("export-only.ics"), WriteIcs);
}
BENCHMARK(BM_ExportFileOnlyIcs)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The sqlite3 shell writing the same four columns in the same order, with the cache size
// the program's connection sets.
QByteArray ShellCsvCommand(const QString& path)
{
    const QString database = benchdata::LargeDatabase().Path();
    return "sqlite3 -csv -cmd 'PRAGMA cache_size = 10000;' '" + QFile::encodeName(database) +
        "' \"SELECT printf('%04d-%02d-%02d', date / 10000, date / 100 % 100, date % 100), title, content, "
        "categories.name FROM events JOIN categories ON events.category_id = categories.id "
        "ORDER BY date ASC, sort_order ASC;\" > '" +
        QFile::encodeName(path) + "'";
}

void BM_Sqlite3ShellCsv(benchmark::State& state)
{
    const QString path = OutputFolder().filePath(QStringLiteral("sqlite3.csv"));
    const QByteArray command = ShellCsvCommand(path);
    std::vector<double> seconds;
    for (auto _ : state) {
        const benchmeasure::TStopwatch watch;
        if (std::system(command.constData()) != 0) {
            state.SkipWithError("sqlite3 failed");
            break;
        }
        seconds.push_back(watch.Seconds());
    }
    Record(state, "sqlite3", seconds, path);
}
BENCHMARK(BM_Sqlite3ShellCsv)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The same figures in alternating rounds, so that a machine that gets busier or quieter
// meanwhile weighs on both sides of each ratio alike: each round runs the shell, the CSV
// export of all (search and file), and the two writers alone; the counters are the
// medians of the rounds' ratios.
void BM_ExportRounds(benchmark::State& state)
{
    const QString shellPath = OutputFolder().filePath(QStringLiteral("rounds-sqlite3.csv"));
    const QString csvPath = OutputFolder().filePath(QStringLiteral("rounds.csv"));
    const QString icsPath = OutputFolder().filePath(QStringLiteral("rounds.ics"));
    const QByteArray command = ShellCsvCommand(shellPath);
    std::vector<double> toShell, icsPerByte;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            benchmeasure::TStopwatch shell;
            if (std::system(command.constData()) != 0) {
                state.SkipWithError("sqlite3 failed");
                return;
            }
            const double shellSeconds = shell.Seconds();
            const benchmeasure::TStopwatch all;
            const TEventList events = TEvent::Select({});
            WriteCsv(csvPath, events);
            const double allSeconds = all.Seconds();
            const benchmeasure::TStopwatch csv;
            WriteCsv(csvPath, events);
            const double csvSeconds = csv.Seconds();
            const benchmeasure::TStopwatch ics;
            WriteIcs(icsPath, events);
            const double icsSeconds = ics.Seconds();
            toShell.push_back(allSeconds / shellSeconds);
            icsPerByte.push_back((icsSeconds / double(FileSize(icsPath))) / (csvSeconds / double(FileSize(csvPath))));
        }
    }
    state.counters["csv_all/sqlite3"] = Median(toShell);
    state.counters["ics/csv_per_byte"] = Median(icsPerByte);
    state.counters["cores"] = double(std::thread::hardware_concurrency());
}
BENCHMARK(BM_ExportRounds)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The ratios the export is held to, from the medians above.
void PrintRatios()
{
    const auto& f = Figures();
    const auto has = [&f](const char* name) { return f.count(name) && f.at(name).Seconds > 0; };
    const auto at = [&f](const char* name) { return f.at(name); };
    std::printf("\nratios (medians; %u cores):\n", std::thread::hardware_concurrency());
    if (has("csv_all") && has("sqlite3")) {
        std::printf("  CSV export of all / sqlite3 -csv: %.2f (target <= 1.1)\n",
                    at("csv_all").Seconds / at("sqlite3").Seconds);
    }
    if (has("csv_file") && has("ics_file")) {
        const TFigure csv = at("csv_file");
        const TFigure ics = at("ics_file");
        std::printf("  iCalendar / CSV writer: %.2f of the time, %.2f per byte written (target <= 1.0 per byte)\n",
                    ics.Seconds / csv.Seconds, (ics.Seconds / ics.Bytes) / (csv.Seconds / csv.Bytes));
    }
    if (has("csv_all") && has("ics_all")) {
        std::printf("  iCalendar / CSV export of all (search and file): %.2f\n",
                    at("ics_all").Seconds / at("csv_all").Seconds);
    }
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
