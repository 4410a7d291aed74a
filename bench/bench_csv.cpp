// The CSV files of the program at their largest:
//   ReadImportCsv on a generated 100 MB import file with quoted fields, line breaks
//   inside quotes and Japanese text (bytes per second);
//   the export of all 1,000,000 events (the search and the file) beside the sqlite3
//   shell writing the same four columns of the same database to a CSV file;
//   the iCalendar export of the same events, the search and the file and the file
//   alone, each beside its CSV figure above (at most 1.5 times it).
#include "formats/UCsvExport.h"
#include "formats/UCsvImport.h"
#include "formats/UIcsExport.h"
#include "storage/MEvent.h"
#include "support/BenchData.h"
#include "support/BenchMeasure.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <stdexcept>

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

// What the search dialog does for an export of everything: the search, then the file.
void ExportAll(benchmark::State& state, const QString& fileName, TWriteFile write)
{
    benchdata::LargeDatabase();
    const QString path = OutputFolder().filePath(fileName);
    for (auto _ : state) {
        const TEventList events = TEvent::Select({});
        write(path, events);
    }
    state.counters["file_MB"] = double(FileSize(path)) / 1e6;
}

// The writing alone, from events already read.
void ExportFileOnly(benchmark::State& state, const QString& fileName, TWriteFile write)
{
    benchdata::LargeDatabase();
    const TEventList events = TEvent::Select({});
    const QString path = OutputFolder().filePath(fileName);
    for (auto _ : state) write(path, events);
    state.counters["file_MB"] = double(FileSize(path)) / 1e6;
}

void BM_ExportAllEvents(benchmark::State& state) { ExportAll(state, QStringLiteral("export.csv"), WriteCsv); }
BENCHMARK(BM_ExportAllEvents)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ExportFileOnly(benchmark::State& state) { ExportFileOnly(state, QStringLiteral("export-only.csv"), WriteCsv); }
BENCHMARK(BM_ExportFileOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The iCalendar export of everything, and its writing alone.
void BM_ExportAllEventsIcs(benchmark::State& state) { ExportAll(state, QStringLiteral("export.ics"), WriteIcs); }
BENCHMARK(BM_ExportAllEventsIcs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ExportFileOnlyIcs(benchmark::State& state)
{
    ExportFileOnly(state, QStringLiteral("export-only.ics"), WriteIcs);
}
BENCHMARK(BM_ExportFileOnlyIcs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The sqlite3 shell writing the same four columns in the same order.
void BM_Sqlite3ShellCsv(benchmark::State& state)
{
    const QString database = benchdata::LargeDatabase().Path();
    const QString path = OutputFolder().filePath(QStringLiteral("sqlite3.csv"));
    const QByteArray command = "sqlite3 -csv '" + QFile::encodeName(database) +
        "' \"SELECT printf('%04d-%02d-%02d', date / 10000, date / 100 % 100, date % 100), title, content, "
        "categories.name FROM events JOIN categories ON events.category_id = categories.id "
        "ORDER BY date ASC, sort_order ASC;\" > '" +
        QFile::encodeName(path) + "'";
    for (auto _ : state) {
        if (std::system(command.constData()) != 0) {
            state.SkipWithError("sqlite3 failed");
            break;
        }
    }
    state.counters["file_MB"] = double(FileSize(path)) / 1e6;
}
BENCHMARK(BM_Sqlite3ShellCsv)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
