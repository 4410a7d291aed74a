#include "storage/MBackup.h"
#include "storage/MDataBaseQuery.h"
#include "storage/MSync.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TCopyStepHook GStepHook;
bool GRunning = false;

// Marks the time a copy is written or restored.
class TRunningCopy {
public:
    TRunningCopy() { GRunning = true; }
    ~TRunningCopy() { GRunning = false; }
    TRunningCopy(const TRunningCopy&) = delete;
    TRunningCopy& operator=(const TRunningCopy&) = delete;
};

struct TCloseHandle {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
// A connection of its own to a copy, closed with its owner.
using THandle = std::unique_ptr<sqlite3, TCloseHandle>;

[[noreturn]] void ThrowEngine(sqlite3* db, int resultCode)
{
    int code = db ? sqlite3_extended_errcode(db) : resultCode;
    if ((code & 0xff) == SQLITE_OK || (code & 0xff) != (resultCode & 0xff)) code = resultCode;
    const QString text = db && sqlite3_errcode(db) != SQLITE_OK ? QString::fromUtf8(sqlite3_errmsg(db))
                                                                : QString::fromUtf8(sqlite3_errstr(resultCode));
    throw EDataBaseError(code, text);
}

THandle Open(const QString& file, int flags)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, flags, nullptr);
    THandle handle(db);
    if (rc != SQLITE_OK) ThrowEngine(db, rc);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, int(TDbConnection::DefaultBusyTimeout.count()));
    return handle;
}

THandle OpenReadOnly(const QString& file)
{
    if (!QFileInfo(file).isFile()) throw EDataBaseError(SQLITE_CANTOPEN, QStringLiteral("%1: no such file").arg(file));
    THandle handle = Open(file, SQLITE_OPEN_READONLY);
    return handle;
}

void Exec(sqlite3* db, const char* sql)
{
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) ThrowEngine(db, rc);
}

// The first column of the first row of a statement as text; empty for NULL or no row.
QString Scalar(sqlite3* db, const char* sql)
{
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    if (rc != SQLITE_OK) ThrowEngine(db, rc);
    rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
        return text ? QString::fromUtf8(text) : QString();
    }
    if (rc != SQLITE_DONE) ThrowEngine(db, rc);
    return {};
}

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

void RunStepHook()
{
    if (!GStepHook) return;
    try {
        GStepHook();
    } catch (...) {
        // Painting the window is no part of the copy.
    }
}

// Copies every page of source's database into destination's, a number of pages per
// step (-1 for all at once), with the step hook between steps. A lock held by
// another program is waited for as long as a statement would wait for it.
void CopyPages(sqlite3* destination, sqlite3* source, int pagesPerStep)
{
    sqlite3_backup* backup = sqlite3_backup_init(destination, "main", source, "main");
    if (!backup) ThrowEngine(destination, sqlite3_errcode(destination));
    std::optional<std::chrono::steady_clock::time_point> busySince;
    int rc = SQLITE_OK;
    for (;;) {
        rc = sqlite3_backup_step(backup, pagesPerStep);
        if (rc == SQLITE_DONE) break;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            const auto now = std::chrono::steady_clock::now();
            if (!busySince) busySince = now;
            if (now - *busySince >= TDbConnection::DefaultBusyTimeout) break;
            sqlite3_sleep(20);
        } else if (rc != SQLITE_OK) {
            break;
        } else {
            busySince.reset();
        }
        RunStepHook();
    }
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) ThrowEngine(destination, rc);
    if (finished != SQLITE_OK) ThrowEngine(destination, finished);
}

// Writes source's database into the empty file at path. The file takes its real name
// only when complete, so it needs no journal; it is made durable by its owner.
void WriteCopy(sqlite3* source, const QString& path, const TCopyOptions& options)
{
    THandle destination = Open(path, SQLITE_OPEN_READWRITE);
    Exec(destination.get(), "PRAGMA journal_mode = OFF;");
    Exec(destination.get(), "PRAGMA synchronous = OFF;");
    if (options.MaxPageCount > 0)
        Exec(destination.get(), QStringLiteral("PRAGMA max_page_count = %1;").arg(options.MaxPageCount).toUtf8());
    CopyPages(destination.get(), source, options.PagesPerStep);
    const int rc = sqlite3_close(destination.release());
    if (rc != SQLITE_OK) ThrowEngine(nullptr, rc);
}

// Runs a call to the file system that can take long (writing a large file to the disk,
// freeing the blocks of a large file that a rename replaces or a removal ends) on a
// thread of its own, with the step hook between looks at it. Gives its errno, 0 for
// success.
int RunBeside(std::function<int()> call)
{
    auto done = std::async(std::launch::async, std::move(call));
    while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) RunStepHook();
    return done.get();
}

// Writes what the system holds of a file (or folder) to the disk. A large copy takes
// a while to reach the disk: the wait runs on a thread of its own, with the step hook
// between looks at it.
void SyncPath(const QByteArray& native, const QString& shown)
{
    const int failed = RunBeside([native] {
        const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return errno;
        const int error = ::fsync(fd) == 0 ? 0 : errno;
        ::close(fd);
        return error;
    });
    if (const int error = failed) {
        throw EFileError(
            QStringLiteral("%1 をディスクに書き込めませんでした (%2)").arg(shown, SystemReason(error)).toStdString());
    }
}

// A new file beside the file it is going to be, readable by its owner only; removed
// when destroyed unless it took that name.
class TTemporaryCopy {
public:
    explicit TTemporaryCopy(const QString& finalFile) : FFinal(finalFile)
    {
        const QFileInfo info(finalFile);
        QByteArray pattern = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()) +
            QByteArrayLiteral(".XXXXXX");
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) {
            throw EFileError(QStringLiteral("フォルダー %1 にファイルを作れません (%2)")
                                 .arg(info.absolutePath(), SystemReason(errno))
                                 .toStdString());
        }
        ::close(fd);
        FNative = pattern;
    }
    ~TTemporaryCopy()
    {
        if (!FNative.isEmpty()) ::unlink(FNative.constData());
    }
    TTemporaryCopy(const TTemporaryCopy&) = delete;
    TTemporaryCopy& operator=(const TTemporaryCopy&) = delete;

    QString Path() const { return QFile::decodeName(FNative); }

    // Makes the written copy durable and gives it its name, replacing a file of that
    // name in one step.
    void TakeName()
    {
        SyncPath(FNative, FFinal);
        const QByteArray target = QFile::encodeName(FFinal);
        const QByteArray source = FNative;
        if (const int error =
                RunBeside([&] { return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno; })) {
            throw EFileError(
                QStringLiteral("%1 を書き込めませんでした (%2)").arg(FFinal, SystemReason(error)).toStdString());
        }
        FNative.clear();
        SyncPath(QFile::encodeName(QFileInfo(FFinal).absolutePath()), QFileInfo(FFinal).absolutePath());
    }

private:
    QString FFinal;
    QByteArray FNative;
};

// Refuses a copy that the engine finds damaged or that does not hold the program's tables.
void CheckCopy(const QString& file)
{
    if (!TBackup::QuickCheck(file)) {
        throw EFileError(
            QStringLiteral("バックアップ %1 は壊れているため、戻せません。データベースは変更されていません。")
                .arg(file)
                .toStdString());
    }
    try {
        TBackup::ReadSummary(file);
    } catch (const EDataBaseError&) {
        throw EFileError(
            QStringLiteral("%1 は Marlune のデータではないため、戻せません。データベースは変更されていません。")
                .arg(file)
                .toStdString());
    }
}

// The open database and its journal can never take a copy's name: the copy would
// take the place of the file the connection goes on writing to.
void RefuseOpenDatabase(const QString& file)
{
    if (!DbConnection()) return;
    const QString database = DbConnection()->Param(QStringLiteral("DataBase"));
    struct stat target { };
    struct stat open { };
    const bool same = ::stat(QFile::encodeName(file).constData(), &target) == 0 &&
        ::stat(QFile::encodeName(database).constData(), &open) == 0 && target.st_dev == open.st_dev &&
        target.st_ino == open.st_ino;
    const QString absolute = QFileInfo(file).absoluteFilePath();
    if (same || absolute == QFileInfo(database).absoluteFilePath() ||
        absolute == QFileInfo(database).absoluteFilePath() + QStringLiteral("-journal")) {
        throw EFileError(
            QStringLiteral("%1 は使用中のデータファイルのため、ここには保存できません。別の名前を選んでください。")
                .arg(file)
                .toStdString());
    }
}

} // namespace

void SetCopyStepHook(TCopyStepHook hook) { GStepHook = std::move(hook); }

bool TBackup::Running() { return GRunning; }

void TBackup::CopyTo(const QString& file, const TCopyOptions& options) { CopyTo(file, options, {}); }

bool TBackup::CopyTo(const QString& file, const TCopyOptions& options,
                     const std::function<bool(const QString& copy)>& keep)
{
    RefuseOpenDatabase(file);
    const TRunningCopy running;
    TTemporaryCopy copy(file);
    WriteCopy(Db().getHandle(), copy.Path(), options);
    if (keep && !keep(copy.Path())) return false;
    copy.TakeName();
    return true;
}

TBackupSummary TBackup::ReadSummary(const QString& file)
{
    const THandle db = OpenReadOnly(file);
    Exec(db.get(), "PRAGMA query_only = ON;");
    TBackupSummary summary;
    summary.Events = Scalar(db.get(), "SELECT COUNT(*) FROM events;").toInt();
    summary.Categories = Scalar(db.get(), "SELECT COUNT(*) FROM categories;").toInt();
    summary.LatestChange = Scalar(db.get(),
                                  "SELECT MAX(updated_at) FROM (SELECT MAX(updated_at) AS updated_at FROM events "
                                  "UNION ALL SELECT MAX(updated_at) FROM categories);");
    return summary;
}

bool TBackup::QuickCheck(const QString& file)
{
    try {
        const THandle db = OpenReadOnly(file);
        Exec(db.get(), "PRAGMA query_only = ON;");
        return Scalar(db.get(), "PRAGMA quick_check(1);") == QLatin1String("ok");
    } catch (const EDataBaseError& refusal) {
        if (refusal.IsDamaged() || refusal.IsNotADatabase()) return false;
        throw;
    }
}

void TBackup::RestoreFrom(const QString& file)
{
    CheckCopy(file);
    const TRunningCopy running;
    sqlite3* destination = Db().getHandle();
    if (sqlite3_get_autocommit(destination) == 0)
        throw EDataBaseError(SQLITE_MISUSE, QStringLiteral("A transaction is open on the database."));
    // What is restored is a temporary copy of the backup that carries the mark "restored
    // since the last sync", so that the mark comes with the data in the one transaction of
    // the restore: the next sync shows what it would send and delete and asks first, also
    // after a kill right after the restore.
    TTemporaryCopy marked(DbConnection()->Param(QStringLiteral("DataBase")));
    {
        const THandle source = OpenReadOnly(file);
        WriteCopy(source.get(), marked.Path(), {});
        const THandle copy = Open(marked.Path(), SQLITE_OPEN_READWRITE);
        Exec(copy.get(), "PRAGMA journal_mode = OFF;");
        Exec(copy.get(), SyncSchemaStatements);
        Exec(copy.get(), TSync::MarkRestoredStatement);
    }
    const THandle source = OpenReadOnly(marked.Path());
    // One step: the engine writes every page in one transaction through the
    // database's journal.
    CopyPages(destination, source.get(), -1);
    CreateSchema(*DbConnection());
}

QString TBackup::ReplaceFile(const QString& databaseFile, const QString& backupFile, const QString& movedAsideSuffix)
{
    CheckCopy(backupFile);
    const TRunningCopy running;
    TTemporaryCopy copy(databaseFile);
    {
        const THandle source = OpenReadOnly(backupFile);
        WriteCopy(source.get(), copy.Path(), {});
        // A restored file is a restore too: the next sync asks first.
        const THandle restored = Open(copy.Path(), SQLITE_OPEN_READWRITE);
        Exec(restored.get(), "PRAGMA journal_mode = OFF;");
        Exec(restored.get(), SyncSchemaStatements);
        Exec(restored.get(), TSync::MarkRestoredStatement);
    }
    const QString aside = databaseFile + movedAsideSuffix;
    const QString journal = databaseFile + QStringLiteral("-journal");
    const QString journalAside = aside + QStringLiteral("-journal");
    for (const QString& taken : {aside, journalAside}) {
        if (QFileInfo::exists(taken))
            throw EFileError(
                QStringLiteral("%1 がすでにあるため、データベースを戻せません。").arg(taken).toStdString());
    }
    const auto move = [](const QString& from, const QString& to) {
        return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    };
    const auto refuse = [&](const QString& file) {
        return EFileError(
            QStringLiteral("%1 を移動できないため、データベースを戻せません (%2)。データベースは変更されていません。")
                .arg(file, SystemReason(errno))
                .toStdString());
    };
    // The damaged file's journal goes with it: rolled back into the restored file it
    // would damage that one too.
    const bool hadFile = QFileInfo::exists(databaseFile);
    if (hadFile && !move(databaseFile, aside)) throw refuse(databaseFile);
    if (QFileInfo::exists(journal) && !move(journal, journalAside)) {
        const EFileError refusal = refuse(journal);
        if (hadFile) move(aside, databaseFile);
        throw refusal;
    }
    try {
        copy.TakeName();
    } catch (...) {
        if (QFileInfo::exists(journalAside)) move(journalAside, journal);
        if (hadFile) move(aside, databaseFile);
        throw;
    }
    return aside;
}

bool TBackup::RemoveFile(const QString& file)
{
    const QByteArray native = QFile::encodeName(file);
    return RunBeside([&] { return ::unlink(native.constData()) == 0 ? 0 : errno; }) == 0;
}

bool TBackup::SameContent(const QString& first, const QString& second)
{
    QFile a(first);
    QFile b(second);
    if (a.size() != b.size() || !a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly)) return false;
    constexpr qint64 chunk = 4 << 20;
    while (!a.atEnd()) {
        if (a.read(chunk) != b.read(chunk)) return false;
        RunStepHook();
    }
    return b.atEnd();
}

long long TBackup::ChangeCount() { return sqlite3_total_changes64(Db().getHandle()); }
