#pragma once
// How storage runs one statement. Only storage's own sources include this header:
// the engine's types stay inside the storage library.
#include "storage/MDataBaseCommon.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <string>
#include <utility>

// The database of DbConnection; fails when none is set or it is closed.
SQLite::Database& Db();

// The engine's refusal as the program's own failure.
[[noreturn]] void ThrowDataBaseError(const SQLite::Exception& refusal);

// Ends the wait for a locked file that a call into the engine may have started:
// the busy sign is taken away when the call returns or fails.
class TEngineCall {
public:
    TEngineCall() = default;
    ~TEngineCall();
    TEngineCall(const TEngineCall&) = delete;
    TEngineCall& operator=(const TEngineCall&) = delete;
};

// Runs one call into the engine: a refusal becomes EDataBaseError.
template <class Call> decltype(auto) EngineCall(Call&& call)
{
    const TEngineCall running;
    try {
        return std::forward<Call>(call)();
    } catch (const SQLite::Exception& refusal) {
        ThrowDataBaseError(refusal);
    }
}

// One prepared statement on DbConnection whose every step reports the engine's
// refusal as EDataBaseError.
class TQuery {
public:
    explicit TQuery(const std::string& sql);

    void bind(const char* name, int value);
    void bind(const char* name, const std::string& value);
    // Binding by position, for a statement run many times: the position is found
    // once with getIndex. A text bound without a copy must stay unchanged until the
    // statement has run.
    int getIndex(const char* name) const;
    void bind(int index, int value);
    void bindNoCopy(int index, const std::string& value);
    // Runs a statement that returns no rows; gives the number of rows changed.
    int exec();
    // Steps to the next row; false after the last.
    bool executeStep();
    void reset();
    // Resets a statement whose last step failed, which reset() reports again.
    void tryReset() noexcept;
    int getColumnIndex(const char* name) const;
    SQLite::Column getColumn(int index) const;

private:
    SQLite::Statement FStatement;
};

// Running one statement: a fresh statement on DbConnection, bound by name.
namespace query {
TQuery New(const char* sql);
TQuery New(const std::string& sql);
// Text is bound as UTF-8 text; an empty text stays an empty text, never NULL.
void BindText(TQuery& q, const char* name, const QString& value);
void BindInt(TQuery& q, const char* name, int value);
QString Text(const TQuery& q, int column);
int Int(const TQuery& q, int column);
} // namespace query
