#include "cli/UUpcomingRun.h"

#include "cli/UNotifier.h"
#include "cli/UReminderMemory.h"
#include "cli/UUpcomingList.h"
#include "cli/UUpcomingOptions.h"
#include "storage/MCategory.h"
#include "storage/MDataBaseCommon.h"
#include "storage/MEvent.h"
#include "storage/MOccasion.h"

#include "common/UVersion.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr const char* Program = "marlune-upcoming";

ECommandError NotMarluneDatabase(const QString& path)
{
    return ECommandError(1, QStringLiteral("Marlune のデータベースではありません: %1").arg(path));
}

// The engine's failure in the user's terms, naming the file.
ECommandError DatabaseError(const EDataBaseError& e, const QString& path)
{
    if (e.IsLocked()) {
        return ECommandError(
            1, QStringLiteral("データベースファイルがほかのプログラムにロックされていて読めません: %1").arg(path));
    }
    if (e.IsDamaged()) {
        return ECommandError(1,
                             QStringLiteral("データベースファイルが壊れています: %1\n"
                                            "ファイルはそのままです。Marlune を終了し、バックアップしておいた"
                                            "データベースファイルに戻してください。")
                                 .arg(path));
    }
    if (e.IsNotADatabase()) return ECommandError(1, QStringLiteral("データベースファイルではありません: %1").arg(path));
    if (e.IsSchemaMismatch()) return NotMarluneDatabase(path);
    return ECommandError(1, QStringLiteral("データベースファイルを読めません: %1 (%2)").arg(path, e.EngineText()));
}

enum class TFileState { Present, Missing };

// Whether the file is there to be opened. A file that is there but cannot be reached
// (a folder on the way that may not be entered, a loop of links, a plain file taken
// for a folder) fails with the reason, and so does a name that was no text in the
// system's encoding (its undecodable bytes became U+FFFD, so it names another file);
// only a missing file is told apart from them.
TFileState StateOfFile(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) return TFileState::Present;
    const int reason = errno;
    if (path.contains(QChar::ReplacementCharacter)) {
        throw ECommandError(1,
                            QStringLiteral("ファイル名に文字として読めない部分があるため、開けません: %1").arg(path));
    }
    if (reason == ENOENT) return TFileState::Missing;
    throw ECommandError(1,
                        QStringLiteral("データベースファイルに届きません: %1 (%2)")
                            .arg(path, QString::fromLocal8Bit(std::strerror(reason))));
}

// The ids of the categories with exactly this name (names need not be unique).
QList<int> CategoryIds(const QString& name, const QString& path)
{
    QList<int> ids;
    for (const auto& category : TCategory::AllOrderBySortOrder()) {
        if (category->Name() == name) ids << category->Id();
    }
    if (ids.isEmpty()) throw ECommandError(1, QStringLiteral("カテゴリー「%1」はありません: %2").arg(name, path));
    return ids;
}

TEventOccurrenceList ReadSpan(const TUpcomingOptions& options, const QDate& first, const QString& path)
{
    const QDate last = first.addDays(options.Days - 1);
    if (!options.Category) return TOccasion::SelectByDayRange(first, last);

    const QList<int> ids = CategoryIds(*options.Category, path);
    if (ids.size() == 1) return TOccasion::SelectByDayRange(first, last, ids.front());
    // Several categories share the name: keep the events of any of them, in order.
    TEventOccurrenceList all = TOccasion::SelectByDayRange(first, last);
    std::erase_if(all, [&ids](const TEventOccurrence& o) { return !ids.contains(o.Event->CategoryId()); });
    return all;
}

// The events due on first, held compactly; the detail text only for the form that writes it.
TDueEventList ReadDue(const TUpcomingOptions& options, const QDate& first, const QString& path)
{
    TDueEventList due = TOccasion::SelectDueEvents(first, options.Format == TUpcomingFormat::Json);
    if (!options.Category) return due;
    // The events of any category of that name, in order.
    const QList<int> ids = CategoryIds(*options.Category, path);
    std::erase_if(due, [&ids](const TDueEvent& e) { return !ids.contains(e.CategoryId); });
    return due;
}

// Opens the data file read-only, waiting for a writer as long as the run allows.
void ConnectReadOnly(TDbConnection& connection, const QString& path, const TUpcomingContext& context)
{
    connection.SetParam(QStringLiteral("DataBase"), path);
    connection.SetParam(QStringLiteral("OpenMode"), QStringLiteral("ReadOnly"));
    connection.SetBusyTimeout(context.BusyTimeout);
    connection.Connect();
}

// Keeps the occurrences of the categories of that name, when the options name one.
void KeepCategory(TEventOccurrenceList& occurrences, const TUpcomingOptions& options, const QString& path)
{
    if (!options.Category) return;
    const QList<int> ids = CategoryIds(*options.Category, path);
    std::erase_if(occurrences, [&ids](const TEventOccurrence& o) { return !ids.contains(o.Event->CategoryId()); });
}

// The reminders of the day: what is due and not shown yet, and the days missed while the
// computer was off. Sent as one notification; what it lists is remembered as shown only
// once the service has taken it.
int RunReminders(const TUpcomingOptions& options, const TUpcomingContext& context, const QDate& first,
                 TEventOccurrenceList due, TEventOccurrenceList missed, QTextStream& err)
{
    const QString& memoryFile = context.ShownRemindersFile;
    TReminderMemory memory = memoryFile.isEmpty() ? TReminderMemory() : TReminderMemory::Load(memoryFile, err);
    TEventOccurrenceList chosen;
    for (size_t i : memory.ToShow(due, missed, first))
        chosen.push_back(std::move(i < due.size() ? due[i] : missed[i - due.size()]));
    // The missed days first, then the coming ones, each by its day.
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const TEventOccurrence& a, const TEventOccurrence& b) { return a.Day < b.Day; });
    if (chosen.empty()) return 0;
    if (!context.Notifier) throw ECommandError(1, QStringLiteral("通知を送る手段がありません"));

    const TUpcomingList items = MakeUpcomingList(chosen, first, context.Today, err);
    const TNotification notification = ReminderNotification(items);
    const uint id = context.Notifier->Notify(notification);
    // The rows counted in the last line ("ほか N 件") are not shown: the next run shows them.
    const size_t shown = std::min(chosen.size(), size_t(NotificationMaxRows));
    for (size_t i = 0; i < shown; ++i) memory.MarkShown(chosen[i].Event->Id(), chosen[i].Day, first);
    if (!memoryFile.isEmpty()) memory.Save(memoryFile, first);
    context.Notifier->WaitForAnswer(id, notification);
    return 0;
}

void WriteList(const TUpcomingList& items, TUpcomingFormat format, const TUpcomingSpan& span, QTextStream& out)
{
    switch (format) {
    case TUpcomingFormat::Text: WriteUpcomingText(items, span, out); break;
    case TUpcomingFormat::Tsv: WriteUpcomingTsv(items, out); break;
    case TUpcomingFormat::Json: WriteUpcomingJson(items, out); break;
    }
}

int Run(const QStringList& arguments, const TUpcomingContext& context, QTextStream& out, QTextStream& err)
{
    const TUpcomingOptions options = ParseUpcomingArguments(arguments);
    if (options.Help) {
        out << UpcomingUsage();
        return 0;
    }
    if (options.Version) {
        out << Program << ' ' << MARLUNE_VERSION << '\n';
        return 0;
    }

    const bool defaultFile = options.Database.isEmpty();
    const QString path = defaultFile ? context.DefaultDatabase : options.Database;
    const QDate first = options.From.value_or(context.Today);
    const TUpcomingSpan span{first, options.Days, options.Due};

    if (StateOfFile(path) == TFileState::Missing) {
        if (!defaultFile) throw ECommandError(1, QStringLiteral("データベースファイルがありません: %1").arg(path));
        // The program's own file not made yet: nothing has been stored. Nothing is made here.
        if (options.Notify) return 0;
        err << Program << QStringLiteral(": まだデータがありません (%1 はまだ作られていません)\n").arg(path);
        WriteList({}, options.Format, span, out);
        return 0;
    }

    if (options.Notify && options.Due) {
        TEventOccurrenceList due, missed;
        try {
            TDbConnection connection;
            ConnectReadOnly(connection, path, context);
            TPublishedConnection published(connection);
            TReadTransaction reading;
            if (!HasEventTables()) throw NotMarluneDatabase(path);
            // With their kinds, so that each reminder says what its day is (満N歳, 三回忌).
            due = TOccasion::SelectDue(first);
            if (first > QDate(1, 1, 1)) {
                missed = TOccasion::SelectByDayRange(std::max(QDate(1, 1, 1), first.addDays(-ReminderCatchUpDays)),
                                                     first.addDays(-1));
                // A memorial's one-off days are no reminders, as in the due list.
                std::erase_if(missed, [](const TEventOccurrence& o) { return o.OneOffDay != nullptr; });
            }
            KeepCategory(due, options, path);
            KeepCategory(missed, options, path);
        } catch (const EDataBaseError& e) {
            throw DatabaseError(e, path);
        }
        return RunReminders(options, context, first, std::move(due), std::move(missed), err);
    }

    TUpcomingList items;
    try {
        TDbConnection connection;
        ConnectReadOnly(connection, path, context);
        TPublishedConnection published(connection);
        // Every read of the run sees one state of the file; the file is let go before
        // anything is written or sent.
        TEventOccurrenceList occurrences;
        TDueEventList due;
        {
            TReadTransaction reading;
            // A missing column fails the reading itself.
            if (!HasEventTables()) throw NotMarluneDatabase(path);
            if (options.Due)
                due = ReadDue(options, first, path);
            else
                occurrences = ReadSpan(options, first, path);
        }
        items = options.Due ? MakeUpcomingList(std::move(due), first, context.Today, err)
                            : MakeUpcomingList(occurrences, first, context.Today, err);
    } catch (const EDataBaseError& e) {
        throw DatabaseError(e, path);
    }

    if (!options.Notify) {
        WriteList(items, options.Format, span, out);
        return 0;
    }
    if (items.empty()) return 0;
    if (!context.Notifier) throw ECommandError(1, QStringLiteral("通知を送る手段がありません"));
    const TNotification notification = UpcomingNotification(items);
    context.Notifier->WaitForAnswer(context.Notifier->Notify(notification), notification);
    return 0;
}

} // namespace

namespace {

int RunReporting(const QStringList& arguments, const TUpcomingContext& context, QTextStream& out, QTextStream& err)
{
    try {
        return Run(arguments, context, out, err);
    } catch (const ECommandError& e) {
        err << Program << ": " << e.Message() << '\n';
        if (e.Status() == 2) err << QStringLiteral("使い方は marlune-upcoming --help で確かめてください\n");
        return e.Status();
    } catch (const std::exception& e) {
        err << Program << ": " << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
}

} // namespace

int RunUpcoming(const QStringList& arguments, const TUpcomingContext& context, QTextStream& out, QTextStream& err)
{
    int status = RunReporting(arguments, context, out, err);
    // A list that did not reach its reader (a full disk, a closed pipe or terminal) is
    // a failure, however well the run went.
    out.flush();
    if (out.status() != QTextStream::Ok) {
        const QIODevice* device = out.device();
        const QString reason = device && !device->errorString().isEmpty() ? device->errorString() : QString();
        err << Program << QStringLiteral(": 結果を出力に書き込めません")
            << (reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason)) << '\n';
        status = 1;
    }
    err.flush();
    return status;
}
