// Uploading 10,000 yearly all-day events to an empty calendar of a Radicale server on this
// machine:
//   vdirsyncer syncing a folder of the 10,000 items (a filesystem storage, each item as the
//   program's iCalendar export writes an event) with the calendar (a caldav storage), after
//   its discover step, beside
//   the first sync of a data file of the same 10,000 events by the marlune-sync program,
//   the whole process from its start to its end.
// Each run gets a calendar of its own on the same server. The wall time of each, their
// ratio and the machine's core count are printed after the runs; the server shares the
// machine's cores with the uploader. Then the requests of two more syncs of that calendar
// are counted: one with no change, one after one changed event.
#include "caldav/UDavClient.h"
#include "storage/MEvent.h"
#include "storage/MSync.h"
#include "support/BenchData.h"
#include "support/BenchMeasure.h"
#include "support/RadicaleServer.h"
#include "sync/USyncEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// 10,000 unless MARLUNE_BENCH_CALDAV_ITEMS names another count: Radicale checks a new
// item's UID against every item of the calendar, so an upload's time grows with the
// square of the count, and a short run on a busy machine may want fewer.
const int ItemCount = [] {
    bool ok = false;
    const int count = qEnvironmentVariableIntValue("MARLUNE_BENCH_CALDAV_ITEMS", &ok);
    return ok && count > 0 ? count : 10'000;
}();

TRadicaleServer& Server()
{
    static TRadicaleServer server;
    static const bool started = [] {
        QString error;
        if (!server.Start(&error)) throw std::runtime_error("radicale: " + error.toStdString());
        return true;
    }();
    (void)started;
    return server;
}

// A TEXT value escaped as the export escapes it.
QByteArray Text(const QString& text)
{
    QByteArray out;
    for (const char c : text.toUtf8()) {
        if (c == '\\' || c == ';' || c == ',') out += '\\';
        if (c == '\r') continue;
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

// Lines longer than 75 octets folded, never inside a UTF-8 sequence.
void AppendLine(QByteArray& out, const QByteArray& line)
{
    int column = 0;
    for (qsizetype i = 0; i < line.size();) {
        qsizetype length = 1;
        const auto lead = static_cast<unsigned char>(line[i]);
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        if (column + length > 75) {
            out += "\r\n ";
            column = 1;
        }
        out += line.mid(i, length);
        column += int(length);
        i += length;
    }
    out += "\r\n";
}

QByteArray Uid(int index) { return QByteArray::number(index + 1) + "-20240101T000000Z@marlune.ovenna.invalid"; }

// Event index as one calendar item, in the export's form.
QByteArray Item(int index)
{
    const benchdata::TBenchEvent event = benchdata::MakeEvent(index);
    QByteArray out;
    for (const char* line :
         {"BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Ovenna//Marlune//JA", "CALSCALE:GREGORIAN", "BEGIN:VEVENT"})
        AppendLine(out, line);
    AppendLine(out, "UID:" + Uid(index));
    AppendLine(out, "DTSTAMP:20240101T000000Z");
    AppendLine(out,
               QStringLiteral("DTSTART;VALUE=DATE:%1%2%3")
                   .arg(event.Year, 4, 10, QChar(u'0'))
                   .arg(event.Month, 2, 10, QChar(u'0'))
                   .arg(event.Day, 2, 10, QChar(u'0'))
                   .toLatin1());
    AppendLine(out, "SUMMARY:" + Text(event.Title));
    if (!event.Content.isEmpty()) AppendLine(out, "DESCRIPTION:" + Text(event.Content));
    AppendLine(out, "CATEGORIES:" + Text(QStringLiteral("分類%1").arg(event.CategoryId)));
    AppendLine(out, "X-MARLUNE-KIND:" + Text(event.KindKey));
    AppendLine(out, "TRANSP:TRANSPARENT");
    if (event.Month == 2 && event.Day == 29 && event.NonLeapYearProc == 1)
        AppendLine(out, "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1");
    else if (event.Month == 2 && event.Day == 29 && event.NonLeapYearProc == 2)
        AppendLine(out, "RRULE:FREQ=YEARLY;BYYEARDAY=60");
    else
        AppendLine(out, "RRULE:FREQ=YEARLY");
    AppendLine(out, "BEGIN:VALARM");
    AppendLine(out, "ACTION:DISPLAY");
    AppendLine(out, "DESCRIPTION:" + Text(event.Title));
    AppendLine(out,
               event.NoticeDays == 0       ? QByteArray("TRIGGER:PT9H")
                   : event.NoticeDays == 1 ? QByteArray("TRIGGER:-PT15H")
                                           : "TRIGGER:-P" + QByteArray::number(event.NoticeDays - 1) + "DT15H");
    for (const char* line : {"END:VALARM", "END:VEVENT", "END:VCALENDAR"}) AppendLine(out, line);
    return out;
}

const std::vector<QByteArray>& Items()
{
    static const std::vector<QByteArray> items = [] {
        std::vector<QByteArray> made;
        made.reserve(ItemCount);
        for (int i = 0; i < ItemCount; ++i) made.push_back(Item(i));
        return made;
    }();
    return items;
}

// The folder of the 10,000 items, one file each named by its UID, as vdirsyncer keeps one.
const QTemporaryDir& ItemFolder()
{
    static const QTemporaryDir folder;
    static const bool written = [] {
        QDir(folder.path()).mkpath(QStringLiteral("items"));
        for (int i = 0; i < ItemCount; ++i) {
            QFile file(folder.filePath(QStringLiteral("items/") + QString::fromLatin1(Uid(i)) + u".ics"));
            if (!file.open(QIODevice::WriteOnly) || file.write(Items()[size_t(i)]) != Items()[size_t(i)].size())
                throw std::runtime_error("cannot write the items");
        }
        return true;
    }();
    (void)written;
    return folder;
}

int Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) return -1;
    return process.exitCode();
}

// The items the calendar holds, read by a listing.
size_t CountItems(QNetworkAccessManager& network, const QUrl& calendar)
{
    TDavClient client(network, TDavAccount{calendar, {}, Server().User(), Server().Password(), {}});
    size_t count = 0;
    QEventLoop loop;
    client.List([&](const TDavStatus& status, std::vector<TDavItemRef> items, QString) {
        if (!status.Ok()) std::fprintf(stderr, "list: %s\n", qPrintable(status.Message));
        count = items.size();
        loop.quit();
    });
    loop.exec();
    return count;
}

std::map<std::string, double> Seconds;
int CalendarNumber = 0;

void BM_VdirsyncerUpload(benchmark::State& state)
{
    ItemFolder();
    QNetworkAccessManager network;
    for (auto _ : state) {
        state.PauseTiming();
        const QString name = QStringLiteral("vdirsyncer-%1").arg(++CalendarNumber);
        const QUrl calendar = Server().MakeCalendar(name);
        QTemporaryDir work;
        const QByteArray config = "[general]\nstatus_path = \"" + work.filePath(QStringLiteral("status/")).toUtf8() +
            "\"\n\n[pair marlune]\na = \"marlune_folder\"\nb = \"marlune_calendar\"\ncollections = null\n\n"
            "[storage marlune_folder]\ntype = \"filesystem\"\npath = \"" +
            ItemFolder().filePath(QStringLiteral("items/")).toUtf8() +
            "\"\nfileext = \".ics\"\n\n[storage marlune_calendar]\ntype = \"caldav\"\nurl = \"" +
            calendar.toString().toUtf8() + "\"\nusername = \"" + Server().User().toUtf8() + "\"\npassword = \"" +
            Server().Password().toUtf8() + "\"\n";
        QFile file(work.filePath(QStringLiteral("config")));
        if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size()) throw std::runtime_error("config");
        file.close();
        // Only its warnings: a line per item would be written and read in the timed run.
        const QStringList withConfig{QStringLiteral("--verbosity"), QStringLiteral("WARNING"),
                                     QStringLiteral("--config"), file.fileName()};
        benchmeasure::TStopwatch discover;
        if (Run(QStringLiteral("vdirsyncer"), withConfig + QStringList{QStringLiteral("discover")}) != 0)
            throw std::runtime_error("vdirsyncer discover failed");
        Seconds["vdirsyncer discover"] = discover.Seconds();
        state.ResumeTiming();

        benchmeasure::TStopwatch sync;
        if (Run(QStringLiteral("vdirsyncer"), withConfig + QStringList{QStringLiteral("sync")}) != 0)
            throw std::runtime_error("vdirsyncer sync failed");
        Seconds["vdirsyncer sync"] = sync.Seconds();

        state.PauseTiming();
        if (CountItems(network, calendar) != size_t(ItemCount)) throw std::runtime_error("vdirsyncer left items out");
        state.ResumeTiming();
    }
}

// One sync of DbConnection's data file with its stored account, in this process; gives the
// requests it sent.
int RequestsOfOneSync(QNetworkAccessManager& network)
{
    const TSyncAccount account = *TSync::LoadAccount();
    TDavClient client(
        network,
        TDavAccount{QUrl(account.CalendarUrl), QUrl(account.ServerUrl), account.User, Server().Password(), {}});
    TSyncEngine engine(client, account);
    QEventLoop loop;
    QObject::connect(&engine, &TSyncEngine::Finished, &loop, &QEventLoop::quit);
    engine.Start();
    if (engine.Running()) loop.exec();
    if (engine.Outcome().Result != TSyncOutcome::EResult::Agreed)
        throw std::runtime_error("sync: " + engine.Outcome().Message.toStdString());
    return client.RequestsSent();
}

std::map<std::string, int> Requests;

void BM_MarluneFirstSync(benchmark::State& state)
{
    QNetworkAccessManager network;
    for (auto _ : state) {
        state.PauseTiming();
        const QUrl calendar = Server().MakeCalendar(QStringLiteral("marlune-%1").arg(++CalendarNumber));
        QTemporaryDir work;
        const QString dataFile = work.filePath(QStringLiteral("Marlune.db"));
        benchdata::FillDatabase(dataFile, ItemCount);
        TDbConnection connection;
        connection.SetParam(QStringLiteral("DataBase"), dataFile);
        connection.Connect();
        TDbConnection* previous = DbConnection();
        SetDbConnection(&connection);
        CreateSchema(connection);
        TSyncAccount account;
        account.ServerUrl = Server().BaseUrl().toString();
        account.User = Server().User();
        account.CalendarUrl = calendar.toString();
        TSync::SaveAccount(account);
        const QString passwordFile = work.filePath(QStringLiteral("password"));
        QFile password(passwordFile);
        if (!password.open(QIODevice::WriteOnly) || password.write(Server().Password().toUtf8()) < 0)
            throw std::runtime_error("password file");
        password.close();
        state.ResumeTiming();

        benchmeasure::TStopwatch sync;
        const int code = Run(QStringLiteral(MARLUNE_SYNC_PROGRAM),
                             {QStringLiteral("--db"), dataFile, QStringLiteral("--password-file"), passwordFile});
        Seconds["marlune-sync first sync"] = sync.Seconds();

        state.PauseTiming();
        if (code != 0 || CountItems(network, calendar) != size_t(ItemCount))
            throw std::runtime_error("marlune-sync left items out");
        // Counted by the client, which sends the credentials with every first request, so
        // that each is one request on the wire.
        Requests["sync with no change"] = RequestsOfOneSync(network);
        const TEventList events = TEvent::Search(TEventCondition{});
        const auto& first = events.front();
        first->SetTitle(first->Title() + QStringLiteral(" (直した)"));
        first->Update();
        Requests["sync after one changed event"] = RequestsOfOneSync(network);
        SetDbConnection(previous);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_VdirsyncerUpload)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_MarluneFirstSync)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%d items to an empty calendar of Radicale on 127.0.0.1, %d cores:\n", ItemCount,
                QThread::idealThreadCount());
    for (const auto& [what, seconds] : Seconds) std::printf("  %-22s %8.2f s\n", what.c_str(), seconds);
    if (Seconds.contains("marlune-sync first sync") && Seconds.contains("vdirsyncer sync")) {
        std::printf("  marlune-sync / vdirsyncer sync: %.2f (target at most 1.20)\n",
                    Seconds["marlune-sync first sync"] / Seconds["vdirsyncer sync"]);
    }
    for (const auto& [what, count] : Requests) std::printf("  requests, %-28s %3d\n", what.c_str(), count);
    return 0;
}
