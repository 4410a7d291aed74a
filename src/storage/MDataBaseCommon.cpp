#include "storage/MDataBaseCommon.h"
#include "storage/MDataBaseQuery.h"
#include "storage/MOccasion.h"
#include "storage/MSync.h"

#include <QFile>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

QString MessageOf(int resultCode, const QString& engineText)
{
    const QString explanation = DataBaseErrorExplanation(resultCode);
    return explanation.isEmpty() ? engineText : explanation + u'\n' + engineText;
}

} // namespace

EDataBaseError::EDataBaseError(int extendedResultCode, const QString& engineText)
    : std::runtime_error(MessageOf(extendedResultCode & 0xff, engineText).toStdString()),
      FExtendedResultCode(extendedResultCode), FEngineText(engineText)
{
}

bool EDataBaseError::IsLocked() const { return ResultCode() == SQLITE_BUSY || ResultCode() == SQLITE_LOCKED; }

bool EDataBaseError::IsNotADatabase() const { return ResultCode() == SQLITE_NOTADB; }

bool EDataBaseError::IsDamaged() const { return ResultCode() == SQLITE_CORRUPT; }

bool EDataBaseError::IsDiskFull() const { return ResultCode() == SQLITE_FULL; }

bool EDataBaseError::IsSchemaMismatch() const { return FExtendedResultCode == SQLITE_ERROR; }

QString DataBaseErrorExplanation(int resultCode)
{
    switch (resultCode) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("データベースファイルが他のプログラムに使われているため、処理できませんでした。"
                              "データベースは変更されていません。このファイルを使っている他のプログラム"
                              "（別に起動した Marlune など）を終了してから、もう一度実行してください。");
    case SQLITE_FULL:
        return QStringLiteral("ディスクの空き容量が足りないため、データベースに書き込めませんでした。"
                              "データベースは変更されていません。不要なファイルを削除して空き容量を増やして"
                              "から、もう一度実行してください。");
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return QStringLiteral("データベースファイルまたはそのフォルダーが読み取り専用のため、書き込めませんでした。"
                              "データベースは変更されていません。ファイルとフォルダーに書き込みの権限があるか"
                              "確認してください。");
    case SQLITE_CANTOPEN:
        return QStringLiteral("データベースファイルまたはその作業用のファイルを開けませんでした。"
                              "データベースは変更されていません。ファイルとフォルダーがあり、書き込みの権限が"
                              "あるか確認してください。");
    case SQLITE_IOERR:
        return QStringLiteral("データベースファイルの読み書き中にエラーが発生しました。"
                              "データベースは変更されていません。ディスクや保存先の状態を確認してから、"
                              "もう一度実行してください。");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("データベースファイルが壊れています。データベースは変更されていません。"
                              "Marlune を終了し、バックアップしておいたデータベースファイルに戻してください。");
    case SQLITE_NOMEM:
        return QStringLiteral("メモリが足りないため、処理できませんでした。データベースは変更されていません。"
                              "他のプログラムを終了してから、もう一度実行してください。");
    default: return {};
    }
}

void ThrowDataBaseError(const SQLite::Exception& refusal)
{
    int code = refusal.getExtendedErrorCode();
    if (code < 0) code = refusal.getErrorCode();
    if (code < 0) code = SQLITE_ERROR;
    throw EDataBaseError(code, QString::fromUtf8(refusal.what()));
}

ERecordNotFoundException::ERecordNotFoundException(const QString& message)
    : EDataBaseError(SQLITE_NOTFOUND, message) { }

const std::array<const char*, 5> SchemaStatements = {
    "CREATE TABLE IF NOT EXISTS categories (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
    "sort_order INTEGER NOT NULL, created_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, updated_at "
    "TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP);",
    "CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL, content "
    "TEXT NOT NULL, date INTEGER NOT NULL, date_ind INTEGER NOT NULL, non_leap_year_proc INTEGER NOT NULL "
    "DEFAULT 0, notice_days INTEGER NOT NULL DEFAULT 0, category_id INTEGER NOT NULL, created_at TIMESTAMP "
    "NOT NULL DEFAULT CURRENT_TIMESTAMP, updated_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, FOREIGN "
    "KEY(category_id) REFERENCES categories(id));",
    "CREATE INDEX IF NOT EXISTS index_events_on_date_ind ON events(date_ind);",
    "CREATE INDEX IF NOT EXISTS index_events_on_date ON events(date);",
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL, created_at TIMESTAMP "
    "NOT NULL DEFAULT CURRENT_TIMESTAMP, updated_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP);",
};

// The events due on a day are found by their notice days and then by the month-day range
// those days reach, so that a reminder run reads only the candidate rows.
const char* const NoticeDaysIndexStatement =
    "CREATE INDEX IF NOT EXISTS index_events_on_notice_days_date_ind ON events(notice_days, date_ind);";

void CreateSchema(TDbConnection& connection)
{
    for (const char* sql : SchemaStatements) connection.ExecSQL(sql);
    connection.ExecSQL(NoticeDaysIndexStatement);
    connection.ExecSQL(OccasionSchemaStatement);
    connection.ExecSQL(SyncSchemaStatements);
}

bool HasEventTables()
{
    auto q =
        query::New("SELECT COUNT(1) FROM sqlite_master WHERE type = 'table' AND name IN ('events', 'categories');");
    q.executeStep();
    return query::Int(q, 0) == 2;
}

TDbConnection::TDbConnection()
    : FParams{{QStringLiteral("DriverID"), QStringLiteral("SQLite")},
              {QStringLiteral("LockingMode"), QStringLiteral("Normal")}}
{
}

TDbConnection::~TDbConnection() = default;

void TDbConnection::SetParam(const QString& name, const QString& value)
{
    for (auto& [n, v] : FParams) {
        if (n == name) {
            v = value;
            return;
        }
    }
    FParams.emplace_back(name, value);
}

QString TDbConnection::Param(const QString& name) const
{
    for (const auto& [n, v] : FParams) {
        if (n == name) return v;
    }
    return {};
}

namespace {

TBusyWaitHook GBusyWaitHook;
// The wait in progress: when it started, and what the hook gave to show it.
std::chrono::steady_clock::time_point GBusySince;
std::shared_ptr<void> GBusySign;

// The engine calls this while the file is locked by another program, with the
// number of times it has called it for the same statement. Gives non-zero to try
// again, 0 to give up with SQLITE_BUSY. Nothing may be thrown into the engine.
int OnBusy(void* connection, int count) noexcept
{
    const auto now = std::chrono::steady_clock::now();
    if (count == 0) {
        GBusySince = now;
        try {
            if (GBusyWaitHook && !GBusySign) GBusySign = GBusyWaitHook();
        } catch (...) {
            // The wait goes on without its sign.
        }
    }
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - GBusySince);
    const auto timeout = static_cast<TDbConnection*>(connection)->BusyTimeout();
    if (waited >= timeout) return 0;
    // Short naps first, so that a lock held for a moment costs little.
    static constexpr int naps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    const int nap = count < int(std::size(naps)) ? naps[count] : 100;
    sqlite3_sleep(int(std::min<std::chrono::milliseconds::rep>(nap, (timeout - waited).count())));
    return 1;
}

} // namespace

TEngineCall::~TEngineCall() { GBusySign.reset(); }

void SetBusyWaitHook(TBusyWaitHook hook) { GBusyWaitHook = std::move(hook); }

void TDbConnection::Connect()
{
    const QString path = Param(QStringLiteral("DataBase"));
    const QByteArray native = QFile::encodeName(path);

    if (Param(QStringLiteral("OpenMode")) == QLatin1String("ReadOnly")) {
        FDatabase = EngineCall([&] {
            const auto open = [&] {
                // Used from one thread only, as the read-write connection is: no lock per call.
                auto database = std::make_unique<SQLite::Database>(native.constData(),
                                                                   SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX);
                sqlite3_busy_handler(database->getHandle(), OnBusy, this);
                return database;
            };
            auto database = open();
            // The first statement reads the schema and so meets a hot journal, if there is
            // one: a read-only connection cannot roll it back and refuses every statement
            // until someone does.
            try {
                database->exec("SELECT count(*) FROM sqlite_master;");
            } catch (const SQLite::Exception& refusal) {
                if (refusal.getExtendedErrorCode() != SQLITE_READONLY_ROLLBACK) throw;
                database.reset();
                {
                    // Opening without creating: the file is there. Reading the schema makes
                    // the engine take the write lock and roll the journal back.
                    SQLite::Database recovery(native.constData(), SQLite::OPEN_READWRITE);
                    sqlite3_busy_handler(recovery.getHandle(), OnBusy, this);
                    recovery.exec("SELECT count(*) FROM sqlite_master;");
                }
                database = open();
            }
            // A reader asks for no journal mode and no foreign keys: both could need the
            // file to change. query_only guards against any write reaching the file.
            // It keeps the engine's own small page cache: one run reads each page of its
            // rows about once, and a larger cache would only allocate a fresh page for
            // every page read.
            database->exec("PRAGMA query_only = ON;");
            return database;
        });
        return;
    }

    // A new database holds personal data: create the file for its owner only.
    // An existing file keeps its permissions.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);

    FDatabase = EngineCall([&] {
        // The program uses its connection from the one user-interface thread only: the
        // engine need not lock it for every call.
        auto database = std::make_unique<SQLite::Database>(
            native.constData(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
        sqlite3_busy_handler(database->getHandle(), OnBusy, this);
        // Synchronous FULL rather than OFF: a power loss must not corrupt the one file
        // that holds the user's data.
        database->exec("PRAGMA cache_size = 10000;");
        database->exec("PRAGMA locking_mode = NORMAL;");
        database->exec("PRAGMA synchronous = FULL;");
        database->exec("PRAGMA journal_mode = DELETE;");
        database->exec("PRAGMA foreign_keys = ON;");
        // The undo record of a statement that stores many rows (an import) is kept in
        // memory rather than in a temporary file.
        database->exec("PRAGMA temp_store = MEMORY;");
        return database;
    });
}

void TDbConnection::Disconnect() { FDatabase.reset(); }

bool TDbConnection::Connected() const { return FDatabase != nullptr; }

SQLite::Database& TDbConnection::Database()
{
    if (!FDatabase) throw EDataBaseError(SQLITE_MISUSE, QStringLiteral("The database is not connected."));
    return *FDatabase;
}

void TDbConnection::ExecSQL(const char* sql)
{
    EngineCall([&] { Database().exec(sql); });
}

namespace {
TDbConnection* GConnection = nullptr;
}

TDbConnection* DbConnection() { return GConnection; }

void SetDbConnection(TDbConnection* connection) { GConnection = connection; }

SQLite::Database& Db()
{
    if (!GConnection) throw EDataBaseError(SQLITE_MISUSE, QStringLiteral("DbConnection is not set."));
    return GConnection->Database();
}

TUnitOfWork::TUnitOfWork()
{
    EngineCall([this] {
        SQLite::Database& db = Db();
        if (sqlite3_get_autocommit(db.getHandle()) == 0) {
            // Inside an open transaction: a savepoint, undone by itself or with the outer one.
            db.exec("SAVEPOINT unit_of_work;");
            FNested = true;
            return;
        }
        // The write lock at once: a unit that read first and then found the file
        // locked could not wait for it.
        db.exec("BEGIN IMMEDIATE;");
    });
}

TUnitOfWork::~TUnitOfWork()
{
    if (!FOpen) return;
    try {
        EngineCall([this] {
            // The engine may have rolled back the whole transaction already (it does after
            // some failures); then there is nothing left to undo.
            SQLite::Database& db = Db();
            if (sqlite3_get_autocommit(db.getHandle()) != 0) return;
            db.exec(FNested ? "ROLLBACK TO unit_of_work; RELEASE unit_of_work;" : "ROLLBACK;");
        });
    } catch (...) {
        // Nothing more can be undone.
    }
}

void TUnitOfWork::Commit()
{
    EngineCall([this] { Db().exec(FNested ? "RELEASE unit_of_work;" : "COMMIT;"); });
    FOpen = false;
}

TReadTransaction::TReadTransaction()
{
    EngineCall([this] {
        SQLite::Database& db = Db();
        if (sqlite3_get_autocommit(db.getHandle()) == 0) return;
        db.exec("BEGIN DEFERRED;");
        FOpen = true;
    });
}

TReadTransaction::~TReadTransaction()
{
    if (!FOpen) return;
    try {
        EngineCall([] { Db().exec("COMMIT;"); });
    } catch (...) {
        try {
            // A read transaction changes nothing: undoing it gives up the shared lock all the same.
            EngineCall([] { Db().exec("ROLLBACK;"); });
        } catch (...) {
        }
    }
}
