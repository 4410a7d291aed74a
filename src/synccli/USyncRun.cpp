#include "synccli/USyncRun.h"

#include "caldav/UDavClient.h"
#include "keyring/UPasswordStore.h"
#include "storage/MDataBaseCommon.h"
#include "storage/MSync.h"
#include "sync/USyncEngine.h"
#include "synccli/USyncOptions.h"

#include "common/UVersion.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>

namespace {

constexpr const char* Program = "marlune-sync";

// A failure that ends the run with this code and this reason.
class ERunFailure : public std::runtime_error {
public:
    explicit ERunFailure(const QString& message) : std::runtime_error(message.toStdString()) { }
};

// The data file must be there: the run never creates one, since an empty new file would
// sync as a device that has nothing yet.
void RequireFile(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) return;
    const int reason = errno;
    if (reason == ENOENT) {
        throw ERunFailure(QStringLiteral("データファイルがありません: %1\n"
                                         "Marlune を一度起動してデータファイルを作るか、--db で指定してください。")
                              .arg(path));
    }
    throw ERunFailure(
        QStringLiteral("データファイルに届きません: %1 (%2)").arg(path, QString::fromLocal8Bit(std::strerror(reason))));
}

QString DatabaseFailureText(const EDataBaseError& e, const QString& path)
{
    if (e.IsLocked())
        return QStringLiteral("データファイルがほかのプログラムにロックされていて使えません: %1").arg(path);
    if (e.IsDamaged()) {
        return QStringLiteral("データファイルが壊れています: %1\n"
                              "ファイルはそのままです。同期はしていません。")
            .arg(path);
    }
    if (e.IsNotADatabase() || e.IsSchemaMismatch())
        return QStringLiteral("Marlune のデータファイルではありません: %1").arg(path);
    return QStringLiteral("データファイルを使えません: %1 (%2)").arg(path, e.EngineText());
}

QString WithoutTrailingSlash(const QString& url)
{
    return QUrl(url).adjusted(QUrl::StripTrailingSlash | QUrl::NormalizePathSegments).toString();
}

// The account of this run. Without --url, the stored one. With --url, that calendar: the
// stored account when it is the stored calendar (a --user is used for this run only);
// stored as the account when none is stored, since the journal this run writes belongs to
// that calendar and the window must sync the same one against it. A calendar other than
// the stored one is refused: storing it would forget what was synced with the stored one
// (the local deletions not yet sent, the conflicts waiting), and using it without storing
// would compare its items with the journal of another calendar.
// stored is set when the run stored the account itself; before is then what was stored
// before it.
TSyncAccount AccountOf(const TSyncOptions& options, bool& stored, std::optional<TSyncAccount>& before)
{
    stored = false;
    const std::optional<TSyncAccount> saved = TSync::LoadAccount();
    before = saved;
    if (options.CalendarUrl.isEmpty()) {
        if (!saved || saved->CalendarUrl.isEmpty()) {
            throw ERunFailure(
                QStringLiteral("同期の設定がありません。Marlune の「ファイル」→「同期の設定」で設定するか、"
                               "--url と --user で指定してください。"));
        }
        TSyncAccount account = *saved;
        if (!options.User.isEmpty()) account.User = options.User;
        return account;
    }
    if (saved && !saved->CalendarUrl.isEmpty()) {
        if (WithoutTrailingSlash(saved->CalendarUrl) != WithoutTrailingSlash(options.CalendarUrl)) {
            throw ERunFailure(QStringLiteral("このデータファイルは別のカレンダーと同期しています: %1\n"
                                             "カレンダーを替えるには Marlune の「同期の設定」で選んでください。"
                                             "同期はしていません。")
                                  .arg(saved->CalendarUrl));
        }
        TSyncAccount account = *saved;
        if (!options.User.isEmpty()) account.User = options.User;
        return account;
    }
    if (options.User.isEmpty())
        throw ESyncUsage(QStringLiteral("同期の設定がないときは --url とともに --user を指定してください。"));
    TSyncAccount account;
    if (saved) account = *saved; // an account without a calendar keeps its category
    account.ServerUrl = options.CalendarUrl;
    account.CalendarUrl = options.CalendarUrl;
    account.User = options.User;
    TSync::SaveAccount(account);
    stored = true;
    return account;
}

// The first line of the file without its line end.
QString PasswordFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ERunFailure(QStringLiteral("パスワードのファイルを読めません: %1 (%2)").arg(path, file.errorString()));
    QByteArray line = file.readLine();
    if (line.endsWith('\n')) line.chop(1);
    if (line.endsWith('\r')) line.chop(1);
    return QString::fromUtf8(line);
}

QString PasswordFromKeyring(const TSyncAccount& account)
{
    TPasswordStore store;
    // A script's run has no desktop that comes up late: one more asking, soon.
    store.SetLateKeyringDelay(std::chrono::milliseconds(500));
    std::optional<TKeyringResult> answer;
    QEventLoop loop;
    store.Read(account.User, QUrl(account.ServerUrl), [&](const TKeyringResult& result) {
        answer = result;
        loop.quit();
    });
    if (!answer) loop.exec();
    switch (answer->Status) {
    case EKeyringStatus::Done: return answer->Password;
    case EKeyringStatus::NotFound:
        throw ERunFailure(QStringLiteral("キーリングにこのアカウント (%1) のパスワードがありません。"
                                         "Marlune の「同期の設定」で保存するか、--password-file で指定してください。")
                              .arg(account.User));
    case EKeyringStatus::NoKeyring:
        throw ERunFailure(NoKeyringText() +
                          QStringLiteral("\n--password-file でパスワードのファイルを指定してください。"));
    case EKeyringStatus::Failed: break;
    }
    throw ERunFailure(answer->Message.isEmpty() ? QStringLiteral("キーリングからパスワードを読めません。")
                                                : answer->Message);
}

QString Summary(const TSyncCounts& counts)
{
    return QStringLiteral(
               "同期しました: 送信 %1 件 (新規 %2, 変更 %3, 削除 %4)、受信 %5 件 (新規 %6, 変更 %7, 削除 %8)")
        .arg(counts.UploadNew + counts.UploadChanged + counts.DeleteOnServer)
        .arg(counts.UploadNew)
        .arg(counts.UploadChanged)
        .arg(counts.DeleteOnServer)
        .arg(counts.DownloadNew + counts.DownloadChanged + counts.DeleteLocal)
        .arg(counts.DownloadNew)
        .arg(counts.DownloadChanged)
        .arg(counts.DeleteLocal);
}

// Why a plan that needs the user's word was not carried out.
QString NotConfirmedText(const TSyncOutcome& outcome)
{
    QString text;
    if (outcome.OverDeletionLimit) {
        text = QStringLiteral("この同期では多くの予定が削除されます (この端末で %1 件、サーバーで %2 件)。\n"
                              "誤って空にされたサーバーでないか確かめ、Marlune の「同期」で確認して同期してください。")
                   .arg(outcome.WouldDeleteLocal.size())
                   .arg(outcome.WouldDeleteOnServer.size());
    } else if (outcome.AfterRestore) {
        text =
            QStringLiteral(
                "バックアップから戻した後の最初の同期です (送信 %1 件、この端末で削除 %2 件、サーバーで削除 %3 件)。\n"
                "Marlune の「同期」で内容を確認して同期してください。")
                .arg(outcome.WouldSend.size())
                .arg(outcome.WouldDeleteLocal.size())
                .arg(outcome.WouldDeleteOnServer.size());
    } else {
        text = QStringLiteral("この同期には確認が必要です。Marlune の「同期」で同期してください。");
    }
    return text + QStringLiteral("\n何も変更していません。");
}

int Run(const QStringList& arguments, const TSyncRunContext& context, QTextStream& out, QTextStream& err)
{
    const TSyncOptions options = ParseSyncArguments(arguments);
    if (options.Help) {
        out << SyncUsage();
        return SyncExitAgreed;
    }
    if (options.Version) {
        out << Program << ' ' << MARLUNE_VERSION << '\n';
        return SyncExitAgreed;
    }
    const QString path = options.Database.isEmpty() ? context.DefaultDatabase : options.Database;
    RequireFile(path);

    TDbConnection connection;
    TPublishedConnection published(connection);
    bool storedHere = false;
    std::optional<TSyncAccount> accountBefore;
    TSyncAccount account;
    try {
        connection.SetParam(QStringLiteral("DataBase"), path);
        connection.Connect();
        if (!HasEventTables())
            throw ERunFailure(QStringLiteral("Marlune のデータファイルではありません: %1").arg(path));
        // The sync's tables, as the program makes them at its start for a file of an older version.
        CreateSchema(connection);
        account = AccountOf(options, storedHere, accountBefore);
    } catch (const EDataBaseError& e) {
        throw ERunFailure(DatabaseFailureText(e, path));
    }
    // An account this run stored gives way again to what was stored before when nothing
    // was synced with it, so that a failed run leaves the data file as it was.
    auto forgetUnused = [&] {
        if (!storedHere) return;
        try {
            if (!TSync::Records().empty() || TSync::SyncedOnce()) return;
            if (accountBefore)
                TSync::SaveAccount(*accountBefore);
            else
                TSync::ForgetAccount();
        } catch (const EDataBaseError&) {
        }
    };

    QString password;
    try {
        password =
            options.PasswordFile.isEmpty() ? PasswordFromKeyring(account) : PasswordFromFile(options.PasswordFile);
    } catch (...) {
        forgetUnused();
        throw;
    }

    QNetworkAccessManager network;
    TDavClient client(network,
                      TDavAccount{QUrl(account.CalendarUrl), QUrl(account.ServerUrl), account.User, password,
                                  account.TrustedCertificate});
    TSyncEngine engine(client, account);
    engine.SetLockWait(context.LockWaitMs);
    engine.SetJournalGroup(context.JournalGroup);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&engine, &TSyncEngine::Finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    engine.Start(false);
    if (!finished) loop.exec();
    const TSyncOutcome& outcome = engine.Outcome();

    switch (outcome.Result) {
    case TSyncOutcome::EResult::Agreed: out << Summary(outcome.Planned) << '\n'; return SyncExitAgreed;
    case TSyncOutcome::EResult::ConflictsLeft:
        out << Summary(outcome.Planned) << '\n';
        err << Program
            << QStringLiteral(": %1 件の予定がこの端末とサーバーの両方で変更されています。"
                              "Marlune の「同期」でどちらを残すか選んでください。\n")
                   .arg(outcome.ConflictsLeft);
        return SyncExitConflictsLeft;
    case TSyncOutcome::EResult::NeedsConfirmation: throw ERunFailure(NotConfirmedText(outcome));
    case TSyncOutcome::EResult::Failed: break;
    }
    forgetUnused();
    throw ERunFailure(outcome.Message.isEmpty() ? QStringLiteral("同期に失敗しました。") : outcome.Message);
}

} // namespace

int RunSyncCommand(const QStringList& arguments, const TSyncRunContext& context, QTextStream& out, QTextStream& err)
{
    int code = SyncExitFailed;
    try {
        code = Run(arguments, context, out, err);
    } catch (const ESyncUsage& e) {
        err << Program << ": " << QString::fromStdString(e.what()) << "\n\n" << SyncUsage();
        code = SyncExitUsage;
    } catch (const ERunFailure& e) {
        err << Program << ": " << QString::fromStdString(e.what()) << '\n';
        code = SyncExitFailed;
    } catch (const EDataBaseError& e) {
        err << Program << ": " << QStringLiteral("データファイルを使えません: %1").arg(QString::fromUtf8(e.what()))
            << '\n';
        code = SyncExitFailed;
    } catch (const std::exception& e) {
        err << Program << ": " << QString::fromUtf8(e.what()) << '\n';
        code = SyncExitFailed;
    }
    out.flush();
    err.flush();
    return code;
}
