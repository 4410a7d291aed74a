// The search dialog on a database of 1,000,000 events, offscreen: a search with no
// criterion lists every event. Measured: from the click on the search button until
// the dialog has been painted with the list, and the process's peak memory with the
// dialog's peak above the program's idle size (the resident size once the dialog is made
// and before the first search; target: at most 150 MiB above it); beside it the
// storage's search alone, and the sqlite3 shell running the same two statements to their
// end (target: the dialog at most 1.1 times it), with the ratio printed after the runs.
#include "dialogs/FCategory.h"
#include "dialogs/FEvent.h"
#include "search/FSearch.h"
#include "support/BenchData.h"
#include "support/BenchMeasure.h"

#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <benchmark/benchmark.h>

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Boxes and dialogs that nobody answers: a benchmark that shows one has failed.
class TSilentPlatform : public TPlatform {
public:
    void ShowMessage(const QString& text) override { Report(text); }
    bool Confirm(const QString& text) override { return Report(text), false; }
    bool InputQuery(const QString& caption, const QString&, QString&) override { return Report(caption), false; }
    bool InputPassword(const QString& caption, const QString&, QString&) override { return Report(caption), false; }
    std::optional<QString> OpenFileName(const TFileDialogOptions&) override { return std::nullopt; }
    std::optional<QString> SaveFileName(const TFileDialogOptions&) override { return std::nullopt; }
    void ShowError(const QString& text) override { Report(text); }
    int ShowModal(TForm& form) override { return form.BeginModal() ? mrCancel : form.result(); }
    void ShowModeless(QWidget&) override { }
    QDate Today() override { return QDate::currentDate(); }

    bool Failed = false;

private:
    void Report(const QString& text)
    {
        std::fprintf(stderr, "unexpected box: %s\n", qPrintable(text));
        Failed = true;
    }
};

double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The dialog's seconds and the shell's, for the ratio printed after the runs (made before
// the note below, so gone only after it).
std::vector<double> GSeconds, GShellSeconds;
std::vector<double>& Seconds() { return GSeconds; }
std::vector<double>& ShellSeconds() { return GShellSeconds; }

void BM_SearchListsAllEvents(benchmark::State& state)
{
    benchdata::TBenchDatabase database(1'000'000);
    TSilentPlatform platform;
    TfrmCategory frmCategory(platform);
    TfrmEvent frmEvent(platform, frmCategory);
    TfrmSearch frmSearch(platform, frmEvent);
    auto* search = frmSearch.findChild<QPushButton*>(QStringLiteral("btnSearch"));
    auto* list = frmSearch.findChild<QTableView*>(QStringLiteral("grdEvent"));
    int rows = 0;
    const double idle = benchmeasure::ResidentMB();
    benchmeasure::ResetPeakResident();
    double above = 0;
    for (auto _ : state) {
        frmSearch.BeginModal();
        QApplication::processEvents();
        const benchmeasure::TStopwatch watch;
        search->click();
        frmSearch.repaint();
        QApplication::processEvents();
        state.SetIterationTime(watch.Seconds());
        Seconds().push_back(watch.Seconds());
        rows = list->model()->rowCount();
        above = std::max(above, benchmeasure::PeakResidentMB() - idle);
        frmSearch.done(mrCancel);
    }
    if (platform.Failed) state.SkipWithError("a box was shown");
    state.counters["rows"] = rows;
    state.counters["peak_MB"] = benchmeasure::PeakMemoryMB();
    state.counters["idle_MB"] = idle;
    state.counters["peak_above_idle_MB"] = above;
}
BENCHMARK(BM_SearchListsAllEvents)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// The storage's search alone, for the share of the dialog's time that is not the list's.
void BM_SelectAllEventsAlone(benchmark::State& state)
{
    benchdata::TBenchDatabase database(1'000'000);
    for (auto _ : state) benchmark::DoNotOptimize(TEvent::Select({}).size());
}
BENCHMARK(BM_SelectAllEventsAlone)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The sqlite3 shell running the search's two statements (the events with their category,
// and those whose category row is missing) with the program's cache size, output to nowhere.
void BM_Sqlite3ShellSearch(benchmark::State& state)
{
    const QByteArray command = "sqlite3 -readonly -cmd 'PRAGMA cache_size = 10000;' '" +
        QFile::encodeName(benchdata::CachedDatabasePath(1'000'000)) +
        "' \"SELECT events.*, categories.name, categories.sort_order FROM events JOIN categories ON "
        "events.category_id = categories.id ORDER BY date ASC, sort_order ASC; SELECT events.*, categories.name, "
        "categories.sort_order FROM events LEFT JOIN categories ON events.category_id = categories.id WHERE "
        "categories.id IS NULL ORDER BY +date ASC, events.id ASC;\" > /dev/null";
    benchdata::TBenchDatabase database(1'000'000); // makes the cached file when missing
    for (auto _ : state) {
        const benchmeasure::TStopwatch watch;
        if (std::system(command.constData()) != 0) {
            state.SkipWithError("sqlite3 failed");
            break;
        }
        ShellSeconds().push_back(watch.Seconds());
    }
}
BENCHMARK(BM_Sqlite3ShellSearch)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Printed at the end of the process, after the runs.
const struct TRatioNote {
    ~TRatioNote()
    {
        if (Seconds().empty() || ShellSeconds().empty()) return;
        std::printf("\nratio (medians; %u cores): search dialog / sqlite3 shell: %.2f (target <= 1.1)\n",
                    std::thread::hardware_concurrency(), Median(Seconds()) / Median(ShellSeconds()));
    }
} RatioNote;

} // namespace
