#pragma once
// What every stored record stands on: the one connection, the record base class,
// the database failures, the unit of work and the wait for a locked file.
#include <QString>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace SQLite {
class Database;
}
class TQuery;

// A list that owns its objects: freeing the list frees them.
template <class T> using TObjectList = std::vector<std::unique_ptr<T>>;

// Base of the stored record classes.
class TDataBaseCommon {
public:
    virtual ~TDataBaseCommon() = default;
    // Inserts this record as a new row.
    virtual void Save() = 0;
    // Writes this record to its row when it differs from it.
    virtual void Update() = 0;
};

// A failure of the database. For a refusal of the engine the message is the
// program's Japanese explanation of what happened and what the user can do, when
// the refusal has one, followed on a new line by the engine's own text.
class EDataBaseError : public std::runtime_error {
public:
    EDataBaseError(int extendedResultCode, const QString& engineText);

    // The engine's primary result code (SQLITE_BUSY, ...) and its extended code.
    int ResultCode() const { return FExtendedResultCode & 0xff; }
    int ExtendedResultCode() const { return FExtendedResultCode; }
    // The engine's own text, without the explanation.
    const QString& EngineText() const { return FEngineText; }

    // What kind of refusal this is, for callers that tell the user in their own words.
    // Another program holds the file's lock (the wait for it ran out).
    bool IsLocked() const;
    // The file is not a database at all.
    bool IsNotADatabase() const;
    // The file is a database whose pages are damaged.
    bool IsDamaged() const;
    // A statement names a table or a column that the file does not have: a database,
    // but not one with the program's tables.
    bool IsSchemaMismatch() const;
    // The disk (or the file's size limit) has no room for what was written.
    bool IsDiskFull() const;

private:
    int FExtendedResultCode;
    QString FEngineText;
};

// The explanation put before the engine's text for a refusal with this result
// code; empty for refusals that the text says well enough (a constraint, a missing
// row, a misuse).
QString DataBaseErrorExplanation(int resultCode);

// A record looked up by id does not exist.
class ERecordNotFoundException : public EDataBaseError {
public:
    explicit ERecordNotFoundException(const QString& message);
};

// The program's database connection. It opens (and creates) the file with the
// program's connection settings; the main window owns the one instance.
// "OpenMode=ReadOnly" opens an existing file for reading only: nothing is created
// and no write lock is ever taken.
class TDbConnection {
public:
    TDbConnection();
    ~TDbConnection();
    TDbConnection(const TDbConnection&) = delete;
    TDbConnection& operator=(const TDbConnection&) = delete;

    // The connection parameters, as "Name=Value" lines; "DataBase" names the file.
    void SetParam(const QString& name, const QString& value);
    QString Param(const QString& name) const;

    // Opens the file named by "DataBase", creating a missing one readable by its
    // owner only, and sends the connection's pragmas. An existing file that is not
    // a database fails here and is left untouched. In read-only mode a missing file
    // fails and only pragmas that change nothing in the file are sent; a file left
    // with the journal of a write that never ended (its writer was killed) is first
    // brought back to its last committed state, as every SQLite program does when it
    // opens it, on a read-write connection opened for that alone: the one write a
    // reader makes. The read-only connection never reads around such a journal.
    void Connect();
    void Disconnect();
    bool Connected() const;

    // How long a statement waits for a file that another program has locked
    // before it fails with SQLITE_BUSY.
    static constexpr std::chrono::milliseconds DefaultBusyTimeout{5000};
    void SetBusyTimeout(std::chrono::milliseconds timeout) { FBusyTimeout = timeout; }
    std::chrono::milliseconds BusyTimeout() const { return FBusyTimeout; }

    // The open database; fails when not connected.
    SQLite::Database& Database();
    // Runs one SQL text that returns no rows.
    void ExecSQL(const char* sql);

private:
    std::vector<std::pair<QString, QString>> FParams;
    std::chrono::milliseconds FBusyTimeout = DefaultBusyTimeout;
    std::unique_ptr<SQLite::Database> FDatabase;
};

// The five schema statements, in the order they run at every start.
extern const std::array<const char*, 5> SchemaStatements;
// Created beside the five schema objects, after them.
extern const char* const NoticeDaysIndexStatement;
void CreateSchema(TDbConnection& connection);
// Whether the database of DbConnection has the tables events and categories: a
// reader that may not create them asks this first.
bool HasEventTables();

// The shared connection that every storage operation uses. It does not own the
// connection. Set once by the main window at start-up (tests set their own).
TDbConnection* DbConnection();
void SetDbConnection(TDbConnection* connection);

// Publishes a connection as DbConnection for the length of a scope and puts the one there
// before back afterwards: a command-line run that opens its own connection.
class TPublishedConnection {
public:
    explicit TPublishedConnection(TDbConnection& connection) : FPrevious(DbConnection())
    {
        SetDbConnection(&connection);
    }
    ~TPublishedConnection() { SetDbConnection(FPrevious); }
    TPublishedConnection(const TPublishedConnection&) = delete;
    TPublishedConnection& operator=(const TPublishedConnection&) = delete;

private:
    TDbConnection* FPrevious;
};

// What to show while a statement waits for a file that another program has locked.
// The hook is called when the wait starts; what it returns is released when the
// statement stops waiting (it got the file or gave up). Storage shows no window, so
// the program sets a hook that shows the busy cursor.
using TBusyWaitHook = std::function<std::shared_ptr<void>()>;
void SetBusyWaitHook(TBusyWaitHook hook);

// Several statements on DbConnection that take effect together or not at all. The
// unit of work begins when it is made and takes the file's write lock at once; it
// is undone when it is destroyed without Commit, however the scope is left. Made
// while a transaction is open (another unit of work, a read transaction), it is a
// part of that transaction: its Commit keeps its statements for the outer one to
// commit or undo, and destroying it without Commit undoes only its own statements.
class TUnitOfWork {
public:
    TUnitOfWork();
    ~TUnitOfWork();
    TUnitOfWork(const TUnitOfWork&) = delete;
    TUnitOfWork& operator=(const TUnitOfWork&) = delete;

    void Commit();

private:
    bool FOpen = true;
    bool FNested = false;
};

// Several reads on DbConnection that see one state of the file: a commit by another
// program between them cannot mix two states into one result. It takes no lock until
// the first read and holds the file's shared lock until it is destroyed, so it lives
// only while the result is read, never while a window shows it. Inside a unit of work
// it does nothing: that unit already sees one state.
class TReadTransaction {
public:
    TReadTransaction();
    ~TReadTransaction();
    TReadTransaction(const TReadTransaction&) = delete;
    TReadTransaction& operator=(const TReadTransaction&) = delete;

private:
    bool FOpen = false;
};
