// Opening a calendar of 100,000 yearly events (a 100,000-event .ics file) in the import
// dialog, offscreen (read, every row checked, the list shown and painted), beside
// libical alone parsing the same file into its components and freeing them: the target
// is at most 2.0x. The iCalendar reader by itself is shown for information, and the
// peak memory of the opening beside the file's size.
#include "dialogs/FCategory.h"
#include "formats/UIcsImport.h"
#include "import/FImport.h"
#include "import/FImportHelp.h"
#include "support/BenchData.h"
#include "support/BenchMeasure.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <libical/ical.h>

#include <cstdio>
#include <optional>
#include <stdexcept>

namespace {

constexpr int EventCount = 100'000;

QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

// A TEXT value: the control characters that a TEXT value cannot hold are left out.
QByteArray Text(QString text)
{
    text.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\n' && c != u'\t'; });
    return text.toUtf8().replace('\\', "\\\\").replace(',', "\\,").replace(';', "\\;").replace('\n', "\\n");
}

// The events as a calendar program writes them: an all-day start, a yearly rule (29
// February by its rule), a title and a detail, a UID and a stamp.
QString CalendarFile()
{
    const QString path = Folder().filePath(QStringLiteral("calendar.ics"));
    if (QFile::exists(path)) return path;
    QByteArray bytes = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//JA\r\n";
    static const char* const leapRules[] = {"", ";BYMONTH=2;BYMONTHDAY=-1", ";BYYEARDAY=60"};
    for (int i = 0; i < EventCount; ++i) {
        const benchdata::TBenchEvent e = benchdata::MakeEvent(i);
        char start[16];
        std::snprintf(start, sizeof start, "%04d%02d%02d", e.Year, e.Month, e.Day);
        bytes += "BEGIN:VEVENT\r\nUID:" + QByteArray::number(i) + "@bench.invalid\r\nDTSTAMP:20240406T000000Z\r\n" +
            "DTSTART;VALUE=DATE:" + QByteArray(start) + "\r\nRRULE:FREQ=YEARLY" + leapRules[e.NonLeapYearProc] +
            "\r\n" + "SUMMARY:" + Text(e.Title) + "\r\n";
        if (!e.Content.isEmpty()) bytes += "DESCRIPTION:" + Text(e.Content) + "\r\n";
        bytes += "END:VEVENT\r\n";
    }
    bytes += "END:VCALENDAR\r\n";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    return path;
}

QByteArray CalendarBytes()
{
    QFile file(CalendarFile());
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the calendar");
    return file.readAll();
}

// The desktop of the benchmark: the file dialog answers with the calendar.
class TBenchPlatform : public TPlatform {
public:
    void ShowMessage(const QString&) override { }
    bool Confirm(const QString&) override { return true; }
    bool InputQuery(const QString&, const QString&, QString&) override { return false; }
    std::optional<QString> OpenFileName(const TFileDialogOptions&) override { return CalendarFile(); }
    std::optional<QString> SaveFileName(const TFileDialogOptions&) override { return std::nullopt; }
    void ShowError(const QString& text) override { std::fprintf(stderr, "error box: %s\n", qPrintable(text)); }
    int ShowModal(TForm& form) override { return form.BeginModal() ? mrNone : form.result(); }
    void ShowModeless(QWidget& window) override { window.show(); }
    QDate Today() override { return QDate(2024, 4, 6); }
};

double GLibicalSeconds = 0;

void BM_LibicalAlone(benchmark::State& state)
{
    const QByteArray bytes = CalendarBytes();
    for (auto _ : state) {
        icalcomponent* calendar = icalparser_parse_string(bytes.constData());
        if (icalcomponent_count_components(calendar, ICAL_VEVENT_COMPONENT) != EventCount)
            state.SkipWithError("libical did not read every event");
        icalcomponent_free(calendar);
    }
}
BENCHMARK(BM_LibicalAlone)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ReaderAlone(benchmark::State& state)
{
    const QByteArray bytes = CalendarBytes();
    for (auto _ : state)
        if (ReadImportIcs(bytes).Records.size() != size_t(EventCount)) state.SkipWithError("rows missing");
}
BENCHMARK(BM_ReaderAlone)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Each opening is the first of a new dialog, as the user opens a file.
void BM_OpenInDialog(benchmark::State& state)
{
    const QString file = CalendarFile();
    const benchdata::TEmptyDatabase database(Folder().filePath(QStringLiteral("import.db")));
    const double idle = benchmeasure::ResidentMB();
    benchmeasure::ResetPeakResident();
    for (auto _ : state) {
        state.PauseTiming();
        TBenchPlatform platform;
        TfrmCategory category(platform);
        TfrmImportHelp help(platform);
        std::optional<TfrmImport> dialog(std::in_place, platform, category, help);
        platform.ShowModal(*dialog);
        dialog->resize(640, 640);
        QApplication::processEvents();
        state.ResumeTiming();
        dialog->findChild<QPushButton*>(QStringLiteral("btnOpenFile"))->click();
        dialog->repaint();
        state.PauseTiming();
        if (dialog->findChild<QTableView*>(QStringLiteral("grdEvents"))->model()->rowCount() != EventCount)
            state.SkipWithError("rows missing");
        dialog->done(mrCancel);
        dialog.reset();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = double(QFileInfo(file).size()) / 1e6;
    state.counters["peak_over_idle_MB"] = benchmeasure::PeakResidentMB() - idle;
}
BENCHMARK(BM_OpenInDialog)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
