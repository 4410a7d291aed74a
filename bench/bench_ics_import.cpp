// Opening a calendar of 100,000 yearly events (a 100,000-event .ics file) in the import
// dialog, offscreen (read, every row checked, the list shown and painted), beside
// libical alone parsing the same file into its components and freeing them: the target
// is at most 2.0x. The iCalendar reader by itself is shown for information, and the
// peak memory of the opening beside the file's size. Hostile files (a 10 MB line in a
// calendar and, folded, in a vCard, 100,000 nested BEGIN, a calendar never closed, 10 MB
// of binary bytes) are refused by the readers: their time per MB beside the calendar's,
// and the peak memory beside the file's size.
#include "dialogs/FCategory.h"
#include "formats/UIcsImport.h"
#include "formats/UImportFile.h"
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
#include <random>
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
    bool InputPassword(const QString&, const QString&, QString&) override { return false; }
    std::optional<QString> OpenFileName(const TFileDialogOptions&) override { return CalendarFile(); }
    std::optional<QString> SaveFileName(const TFileDialogOptions&) override { return std::nullopt; }
    void ShowError(const QString& text) override { std::fprintf(stderr, "error box: %s\n", qPrintable(text)); }
    int ShowModal(TForm& form) override { return form.BeginModal() ? mrNone : form.result(); }
    void ShowModeless(QWidget& window) override { window.show(); }
    QDate Today() override { return QDate(2024, 4, 6); }
};

// The reader's seconds per MB of the calendar, for the hostile files' ratios.
double GReaderSecondsPerMB = 0;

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
    double total = 0;
    for (auto _ : state) {
        const benchmeasure::TStopwatch watch;
        if (ReadImportIcs(bytes).Records.size() != size_t(EventCount)) state.SkipWithError("rows missing");
        total += watch.Seconds();
    }
    GReaderSecondsPerMB = total / double(state.iterations()) / (double(bytes.size()) / 1e6);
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

enum THostile { hoLongLine, hoFoldedCardLine, hoNested, hoNeverClosed, hoBinary, hoCount };

QByteArray HostileBytes(int kind)
{
    constexpr qsizetype TenMB = 10'000'000;
    switch (kind) {
    case hoLongLine:
        return "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDESCRIPTION:" + QByteArray(TenMB, 'x') +
            "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    case hoFoldedCardLine:
        return "BEGIN:VCARD\r\nNOTE:" + QByteArray(QByteArray(72, 'x') + "\r\n ").repeated(TenMB / 75) +
            "\r\nEND:VCARD\r\n";
    case hoNested: return "BEGIN:VCALENDAR\r\n" + QByteArray("BEGIN:VEVENT\r\n").repeated(100'000);
    case hoNeverClosed: {
        QByteArray bytes = CalendarBytes();
        bytes.chop(int(sizeof "END:VCALENDAR\r\n") - 1);
        return bytes;
    }
    case hoBinary: {
        QByteArray bytes = "BEGIN:VCALENDAR\r\n";
        std::mt19937 random(24);
        while (bytes.size() < TenMB) bytes += char(random());
        return bytes;
    }
    default: throw std::logic_error("no such file");
    }
}

void BM_HostileFile(benchmark::State& state)
{
    static const char* const names[] = {"10MB line", "10MB folded vCard line", "100,000 nested BEGIN", "never closed",
                                        "10MB binary"};
    state.SetLabel(names[state.range(0)]);
    const QByteArray bytes = HostileBytes(int(state.range(0)));
    const double idle = benchmeasure::ResidentMB();
    benchmeasure::ResetPeakResident();
    double total = 0;
    for (auto _ : state) {
        const benchmeasure::TStopwatch watch;
        try {
            ReadImportBytes(bytes);
            state.SkipWithError("the file was read");
        } catch (const EImportFileError&) {
        }
        total += watch.Seconds();
    }
    const double mb = double(bytes.size()) / 1e6;
    state.counters["file_MB"] = mb;
    if (GReaderSecondsPerMB > 0)
        state.counters["x_time_per_MB"] = total / double(state.iterations()) / mb / GReaderSecondsPerMB;
    state.counters["peak_over_idle_MB"] = benchmeasure::PeakResidentMB() - idle;
}
BENCHMARK(BM_HostileFile)->DenseRange(0, hoCount - 1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
