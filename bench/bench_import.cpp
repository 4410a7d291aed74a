// The import dialog at the size of a large import, 100,000 rows, offscreen:
//   opening the file: read, decoded, every row checked, the list shown and painted;
//   storing it: the events built and inserted in one transaction;
//   opening plus storing, each beside the sqlite3 shell importing the same file just
//   before it in two ways: doing the same work (into the program's events table with
//   its indexes and foreign key, with a category row, through a temporary table and one
//   INSERT ... SELECT that splits the date into date and date_ind), which is the
//   target: at most 1.0x; and with .import into a plain table of three text columns,
//   much less work, shown for information;
//   storing beside the bare loop: a prepared insert of the same rows bound by position;
//   a file whose every row has a faulty date: opening it, and deleting one row of it
//   (which checks every row again and rebuilds its 100,000 errors);
//   hostile files: one 10 MB line with and without commas, in ASCII and in Japanese,
//   100 MB of 1,000,000 rows, 1,000,000 empty lines and a file with NUL bytes, each
//   opened in the dialog, with its time per MB beside the normal file's and its peak
//   memory beside ten times its size plus the memory in use before it was opened.
// Peak memory is the process's largest resident size so far.
#include "common/UWholeNumber.h"
#include "dialogs/FCategory.h"
#include "formats/UCsvImport.h"
#include "formats/UDateText.h"
#include "import/FImport.h"
#include "import/FImportHelp.h"
#include "storage/MDataBaseCommon.h"
#include "support/BenchData.h"
#include "support/BenchMeasure.h"

#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int RowCount = 100'000;

QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// The lines of the generated events 0..count-1: date, title, detail. With faulty set,
// every date has the month 13.
QByteArray EventLines(int count, bool faulty)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        const benchdata::TBenchEvent e = benchdata::MakeEvent(i);
        const QString line = QStringLiteral("%1-%2-%3,").arg(e.Year).arg(faulty ? 13 : e.Month).arg(e.Day) +
            benchdata::CsvField(e.Title) + u',' + benchdata::CsvField(e.Content) + QStringLiteral("\r\n");
        bytes += line.toUtf8();
    }
    return bytes;
}

// An import file of RowCount generated events.
QString ImportFile(bool faulty)
{
    const QString path = Folder().filePath(faulty ? QStringLiteral("faulty.csv") : QStringLiteral("import.csv"));
    if (!QFile::exists(path)) WriteBytes(path, EventLines(RowCount, faulty));
    return path;
}

// The files an attacker or an accident may give the dialog.
enum THostileFile {
    hfLineAscii,          // one 10 MB line of ASCII letters, no comma: one faulty date
    hfLineJapanese,       // the same in Japanese
    hfLineAsciiCommas,    // one 10 MB line of ASCII fields of 100 letters between commas
    hfLineJapaneseCommas, // the same in Japanese
    hfMillionRows,        // the generated events 0..999,999
    hfMillionEmptyLines,  // 1,000,000 empty lines
    hfNulBytes,           // 100,000 rows with a NUL byte in every title, then 1 MB of NUL bytes
    hfCount
};

const char* HostileName(int kind)
{
    static const char* const names[] = {"10MB line ASCII",
                                        "10MB line Japanese",
                                        "10MB line ASCII commas",
                                        "10MB line Japanese commas",
                                        "1,000,000 rows",
                                        "1,000,000 empty lines",
                                        "NUL bytes"};
    return names[kind];
}

QByteArray HostileBytes(int kind)
{
    constexpr qsizetype TenMB = 10'000'000;
    const auto line = [](const QString& unit, bool commas) {
        const QByteArray piece = (commas ? unit.repeated(100) + u',' : unit).toUtf8();
        QByteArray bytes;
        bytes.reserve(TenMB + piece.size());
        while (bytes.size() < TenMB) bytes += piece;
        return bytes;
    };
    switch (kind) {
    case hfLineAscii: return line(QStringLiteral("a"), false);
    case hfLineJapanese: return line(QStringLiteral("年"), false);
    case hfLineAsciiCommas: return line(QStringLiteral("a"), true);
    case hfLineJapaneseCommas: return line(QStringLiteral("年"), true);
    case hfMillionRows: return EventLines(10 * RowCount, false);
    case hfMillionEmptyLines: return QByteArray(10 * RowCount, '\n');
    case hfNulBytes: {
        // Every title starts with "a", a NUL byte and "b"; then a line of 1 MB of NUL bytes.
        QByteArray bytes;
        for (QByteArray line : EventLines(RowCount, false).split('\n')) {
            if (line.isEmpty()) continue;
            line.insert(line.indexOf(',') + 1, QByteArray("a\0b", 3));
            bytes += line + '\n';
        }
        return bytes + QByteArray(1'000'000, '\0');
    }
    default: throw std::logic_error("no such file");
    }
}

QString HostileFile(int kind)
{
    const QString path = Folder().filePath(QStringLiteral("hostile%1.csv").arg(kind));
    if (!QFile::exists(path)) WriteBytes(path, HostileBytes(kind));
    return path;
}

// The desktop of the benchmark: the file dialog answers with the file to open, boxes
// show nothing, and a failure is written out (the checks after each run then fail).
class TBenchPlatform : public TPlatform {
public:
    QString File;
    void ShowMessage(const QString&) override { }
    bool Confirm(const QString&) override { return true; }
    bool InputQuery(const QString&, const QString&, QString&) override { return false; }
    bool InputPassword(const QString&, const QString&, QString&) override { return false; }
    std::optional<QString> OpenFileName(const TFileDialogOptions&) override { return File; }
    std::optional<QString> SaveFileName(const TFileDialogOptions&) override { return std::nullopt; }
    void ShowError(const QString& text) override { std::fprintf(stderr, "error box: %s\n", qPrintable(text)); }
    int ShowModal(TForm& form) override { return form.BeginModal() ? mrNone : form.result(); }
    void ShowModeless(QWidget& window) override { window.show(); }
    QDate Today() override { return QDate(2024, 4, 6); }
};

// A new database in the benchmark's folder.
class TEmptyDatabase : public benchdata::TEmptyDatabase {
public:
    TEmptyDatabase() : benchdata::TEmptyDatabase(Folder().filePath(QStringLiteral("import.db"))) { }
};

// The import dialog shown as the user sees it.
class TShownImport {
public:
    TShownImport()
    {
        FPlatform.ShowModal(FImport);
        FImport.resize(640, 640);
        QApplication::processEvents();
    }
    ~TShownImport() { FImport.done(mrCancel); }

    QPushButton& Button(const char* name) { return *FImport.findChild<QPushButton*>(QString::fromLatin1(name)); }
    QTableView& Grid(const char* name) { return *FImport.findChild<QTableView*>(QString::fromLatin1(name)); }

    // Opens the file and paints the dialog with its rows.
    void Open(const QString& path)
    {
        FPlatform.File = path;
        Button("btnOpenFile").click();
        FImport.repaint();
    }
    void Store()
    {
        FImport.findChild<QComboBox*>(QStringLiteral("cmbCategory"))->setCurrentIndex(0);
        Button("btnImport").click();
    }
    int Rows() { return Grid("grdEvents").model()->rowCount(); }
    int Errors() { return Grid("grdError").model()->rowCount(); }

private:
    TBenchPlatform FPlatform;
    TfrmCategory FCategory{FPlatform};
    TfrmImportHelp FHelp{FPlatform};
    TfrmImport FImport{FPlatform, FCategory, FHelp};
};

// One import of the file by the sqlite3 shell into a new database: its wall-clock and
// CPU seconds.
struct TShellImport {
    double Seconds = 0;
    double CpuSeconds = 0;
};

// What the shell imports into.
enum class TShellTarget {
    // A plain table of three text columns, nothing else: .import alone.
    PlainTable,
    // The work the program does: the program's schema with a category row, made before
    // the clock starts; the shell runs with the program's connection settings, reads the
    // file into a temporary table and moves its rows into events in one INSERT ... SELECT
    // that splits the date text into the full date and the month-day.
    EventsTable,
};

// The shell's commands for the events table, in a file read with .read.
QString EventsTableScript(const QString& file)
{
    const QString path = Folder().filePath(QStringLiteral("sqlite3-events.sql"));
    const QByteArray script = "PRAGMA cache_size = 10000;\n"
                              "PRAGMA synchronous = FULL;\n"
                              "PRAGMA journal_mode = DELETE;\n"
                              "PRAGMA foreign_keys = ON;\n"
                              "PRAGMA temp_store = MEMORY;\n"
                              "CREATE TEMP TABLE import_rows (date TEXT, title TEXT, content TEXT);\n"
                              ".import --csv --schema temp '" +
        QFile::encodeName(file) +
        "' import_rows\n"
        "INSERT INTO events (title, content, date, date_ind, category_id)\n"
        "  SELECT title, content, year * 10000 + month_day, month_day, 1 FROM (\n"
        "    SELECT title, content, CAST(substr(date, 1, dash - 1) AS INTEGER) AS year,\n"
        "      CAST(substr(rest, 1, instr(rest, '-') - 1) AS INTEGER) * 100 +\n"
        "      CAST(substr(rest, instr(rest, '-') + 1) AS INTEGER) AS month_day\n"
        "    FROM (SELECT title, content, date, instr(date, '-') AS dash,\n"
        "          substr(date, instr(date, '-') + 1) AS rest FROM temp.import_rows));\n";
    WriteBytes(path, script);
    return path;
}

std::optional<TShellImport> ShellImport(const QString& file, TShellTarget target)
{
    const QString database = Folder().filePath(QStringLiteral("sqlite3.db"));
    QFile::remove(database);
    QByteArray command = "sqlite3 '" + QFile::encodeName(database) + "' ";
    if (target == TShellTarget::PlainTable) {
        command += "'CREATE TABLE events (date TEXT, title TEXT, content TEXT);' '.import --csv " +
            QFile::encodeName(file) + " events'";
    } else {
        benchdata::FillDatabase(database, 0); // the schema and the categories
        command += "'.read " + QFile::encodeName(EventsTableScript(file)) + "'";
    }
    command += " >/dev/null"; // the pragmas answer with their values
    const benchmeasure::TStopwatch watch;
    const double cpuStart = benchmeasure::ChildrenCpuSeconds();
    if (std::system(command.constData()) != 0) return std::nullopt;
    const TShellImport measured{watch.Seconds(), benchmeasure::ChildrenCpuSeconds() - cpuStart};
    if (target == TShellTarget::EventsTable) {
        // The shell may go on after a failed statement: the rows it stored tell.
        SQLite::Database check(QFile::encodeName(database).toStdString());
        if (check.execAndGet("SELECT COUNT(*) FROM events;").getInt() != RowCount) return std::nullopt;
    }
    return measured;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_Sqlite3ShellImport(benchmark::State& state)
{
    const auto target = TShellTarget(state.range(0));
    state.SetLabel(target == TShellTarget::PlainTable ? "plain table" : "events table");
    const QString file = ImportFile(false);
    double cpu = 0;
    for (auto _ : state) {
        const auto shell = ShellImport(file, target);
        if (!shell) {
            state.SkipWithError("sqlite3 failed");
            break;
        }
        state.SetIterationTime(shell->Seconds);
        cpu += shell->CpuSeconds;
    }
    state.counters["rows"] = double(RowCount);
    state.counters["cpu_ms"] = cpu / double(state.iterations()) * 1000;
}
BENCHMARK(BM_Sqlite3ShellImport)
    ->Arg(int(TShellTarget::PlainTable))
    ->Arg(int(TShellTarget::EventsTable))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();

// The normal file's open time per MB, for the ratios of BM_OpenHostileFile.
double GOpenSecondsPerMB = 0;

double FileMB(const QString& path) { return double(QFileInfo(path).size()) / 1e6; }

// Each opening is the first of a new dialog, so that it measures this file alone, not
// the freeing of what an earlier opening showed.
void BM_OpenFile(benchmark::State& state)
{
    const QString file = ImportFile(false);
    TEmptyDatabase database;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<TShownImport> dialog(std::in_place);
        state.ResumeTiming();
        const benchmeasure::TStopwatch watch;
        dialog->Open(file);
        total += watch.Seconds();
        state.PauseTiming();
        if (dialog->Rows() != RowCount || dialog->Errors() != 0) state.SkipWithError("unexpected rows or errors");
        dialog.reset();
        state.ResumeTiming();
    }
    GOpenSecondsPerMB = total / double(state.iterations()) / FileMB(file);
    state.counters["file_MB"] = FileMB(file);
    state.counters["ms_per_MB"] = GOpenSecondsPerMB * 1000;
    state.counters["peak_MB"] = benchmeasure::PeakMemoryMB();
}
BENCHMARK(BM_OpenFile)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The floor of storing: the rows of the same file, read beforehand, inserted by a
// prepared statement bound by position in one transaction on the program's
// connection; the dates go through the same text rule as in the dialog.
double GBareInsertSeconds = 0;

void BM_BareInsertLoop(benchmark::State& state)
{
    const std::vector<TImportRecord> records = ReadImportFile(ImportFile(false));
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TEmptyDatabase database;
        sqlite3* db = database.Handle();
        state.ResumeTiming();
        const benchmeasure::TStopwatch watch;
        sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO events (title, content, date, date_ind, non_leap_year_proc, notice_days, "
                           "category_id) VALUES (?, ?, ?, ?, 0, 0, 1);",
                           -1, &stmt, nullptr);
        for (const TImportRecord& record : records) {
            const QStringList pieces = SplitDate(record.Date);
            const int date = StrToInt(pieces[0]) * 10000 + StrToInt(pieces[1]) * 100 + StrToInt(pieces[2]);
            const QByteArray title = record.Title.toUtf8();
            const QByteArray content = record.Content.toUtf8();
            sqlite3_bind_text(stmt, 1, title.constData(), int(title.size()), SQLITE_STATIC);
            sqlite3_bind_text(stmt, 2, content.constData(), int(content.size()), SQLITE_STATIC);
            sqlite3_bind_int(stmt, 3, date);
            sqlite3_bind_int(stmt, 4, date % 10000);
            if (sqlite3_step(stmt) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        total += watch.Seconds();
        state.PauseTiming();
        if (database.EventCount() != RowCount) state.SkipWithError("not every row was stored");
        state.ResumeTiming();
    }
    GBareInsertSeconds = total / double(state.iterations());
}
BENCHMARK(BM_BareInsertLoop)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Storing beside the bare loop just before it: x_bare is the ratio of their times.
void BM_StoreImport(benchmark::State& state)
{
    const QString file = ImportFile(false);
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TEmptyDatabase database;
        TShownImport dialog;
        dialog.Open(file);
        state.ResumeTiming();
        const benchmeasure::TStopwatch watch;
        dialog.Store();
        total += watch.Seconds();
        state.PauseTiming();
        if (database.EventCount() != RowCount) state.SkipWithError("not every row was stored");
        state.ResumeTiming();
    }
    if (GBareInsertSeconds > 0) state.counters["x_bare"] = total / double(state.iterations()) / GBareInsertSeconds;
    state.counters["peak_MB"] = benchmeasure::PeakMemoryMB();
}

BENCHMARK(BM_StoreImport)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The ratios of one program's runs to the shell's runs of the same pairs.
class TPairedRatios {
public:
    void Add(double seconds, double cpuSeconds, const TShellImport& shell)
    {
        FRatios.push_back(seconds / shell.Seconds);
        FCpuRatios.push_back(cpuSeconds / shell.CpuSeconds);
        FBest = FBest == 0 ? seconds : std::min(FBest, seconds);
        FShellBest = FShellBest == 0 ? shell.Seconds : std::min(FShellBest, shell.Seconds);
        FShellMs.push_back(shell.Seconds * 1000);
    }
    // x_<name>: the median of the pairs' ratios, x_<name>_min and _max their range,
    // x_<name>_cpu the median of the CPU ratios, x_<name>_best the fastest run of each,
    // <name>_ms the shell's median time.
    void Report(benchmark::State& state, const std::string& name) const
    {
        state.counters["x_" + name] = Median(FRatios);
        state.counters["x_" + name + "_min"] = *std::min_element(FRatios.begin(), FRatios.end());
        state.counters["x_" + name + "_max"] = *std::max_element(FRatios.begin(), FRatios.end());
        state.counters["x_" + name + "_cpu"] = Median(FCpuRatios);
        if (FShellBest > 0) state.counters["x_" + name + "_best"] = FBest / FShellBest;
        state.counters[name + "_ms"] = Median(FShellMs);
    }
    bool Empty() const { return FRatios.empty(); }

private:
    std::vector<double> FRatios, FCpuRatios, FShellMs;
    double FBest = 0, FShellBest = 0;
};

// Opening plus storing, side by side with the sqlite3 shell: before each opening, with
// the clock stopped, the shell imports the same file into the events table (the same
// work: the target is x_events at most 1.0) and into a plain table (x_plain, for
// information). Each ratio is the median of the ratios of each pair, so that a moment
// when other work slows the machine weighs on one pair only; _best is the ratio of the
// fastest run of each, as neither is slowed by anything else.
void BM_OpenAndStore(benchmark::State& state)
{
    const QString file = ImportFile(false);
    TPairedRatios events, plain;
    std::vector<double> times;
    double cpu = 0;
    for (auto _ : state) {
        const auto eventsShell = ShellImport(file, TShellTarget::EventsTable);
        const auto plainShell = ShellImport(file, TShellTarget::PlainTable);
        if (!eventsShell || !plainShell) {
            state.SkipWithError("sqlite3 failed");
            break;
        }
        TEmptyDatabase database;
        TShownImport dialog;
        const benchmeasure::TStopwatch watch;
        const double cpuStart = benchmeasure::ProcessCpuSeconds();
        dialog.Open(file);
        dialog.Store();
        const double seconds = watch.Seconds();
        const double cpuSeconds = benchmeasure::ProcessCpuSeconds() - cpuStart;
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1000);
        cpu += cpuSeconds;
        events.Add(seconds, cpuSeconds, *eventsShell);
        plain.Add(seconds, cpuSeconds, *plainShell);
        if (database.EventCount() != RowCount) state.SkipWithError("not every row was stored");
    }
    if (events.Empty()) return;
    state.counters["marlune_ms"] = Median(times);
    state.counters["cpu_ms"] = cpu / double(state.iterations()) * 1000;
    events.Report(state, "events");
    plain.Report(state, "plain");
    state.counters["peak_MB"] = benchmeasure::PeakMemoryMB();
}
BENCHMARK(BM_OpenAndStore)->Unit(benchmark::kMillisecond)->Iterations(7)->UseManualTime();

void BM_OpenFaultyFile(benchmark::State& state)
{
    const QString file = ImportFile(true);
    TEmptyDatabase database;
    TShownImport dialog;
    for (auto _ : state) dialog.Open(file);
    if (dialog.Errors() != RowCount) state.SkipWithError("not every row is faulty");
    state.counters["peak_MB"] = benchmeasure::PeakMemoryMB();
}
BENCHMARK(BM_OpenFaultyFile)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_DeleteRowOfFaultyFile(benchmark::State& state)
{
    TEmptyDatabase database;
    TShownImport dialog;
    dialog.Open(ImportFile(true));
    QTableView& grid = dialog.Grid("grdEvents");
    for (auto _ : state) {
        state.PauseTiming();
        grid.setCurrentIndex(grid.model()->index(RowCount / 2, 1));
        state.ResumeTiming();
        dialog.Button("btnDeleteRow").click();
        dialog.Grid("grdError").repaint();
    }
    if (dialog.Errors() != dialog.Rows()) state.SkipWithError("the errors do not follow the rows");
    state.counters["errors"] = double(dialog.Errors());
    state.counters["peak_MB"] = benchmeasure::PeakMemoryMB();
}
BENCHMARK(BM_DeleteRowOfFaultyFile)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// One hostile file opened in a fresh dialog, after the normal file (BM_OpenFile) for
// the ratio x_normal: this file's time per MB over the normal file's. limit_MB is ten
// times the file's size plus the memory in use just before the opening.
void BM_OpenHostileFile(benchmark::State& state)
{
    const int kind = int(state.range(0));
    state.SetLabel(HostileName(kind));
    const QString file = HostileFile(kind);
    TEmptyDatabase database;
    double total = 0;
    double peak = 0;
    double limit = 0;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<TShownImport> dialog(std::in_place); // the first opening, as BM_OpenFile
        const double idle = benchmeasure::ResidentMB();
        benchmeasure::ResetPeakResident();
        state.ResumeTiming();
        const benchmeasure::TStopwatch watch;
        dialog->Open(file);
        total += watch.Seconds();
        state.PauseTiming();
        peak = std::max(peak, benchmeasure::PeakResidentMB());
        limit = 10 * FileMB(file) + idle;
        rows = dialog->Rows();
        dialog.reset();
        state.ResumeTiming();
    }
    const double perMB = total / double(state.iterations()) / FileMB(file);
    state.counters["file_MB"] = FileMB(file);
    state.counters["rows"] = rows;
    state.counters["ms_per_MB"] = perMB * 1000;
    if (GOpenSecondsPerMB > 0) state.counters["x_normal"] = perMB / GOpenSecondsPerMB;
    state.counters["peak_MB"] = peak;
    state.counters["limit_MB"] = limit;
}
BENCHMARK(BM_OpenHostileFile)->DenseRange(0, hfCount - 1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
