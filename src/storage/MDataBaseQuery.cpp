/*
 * Each TQuery call goes through EngineCall, so an engine refusal surfaces as EDataBaseError and
 * any busy sign started during the call ends when it returns or fails. The query namespace adds
 * one-shot statements bound by name, with columns read as QString or int.
 */
#include "storage/MDataBaseQuery.h"

// Prepared on Db(), the database of DbConnection, so a bad statement or a missing table or column
// fails here in the constructor.
TQuery::TQuery(const std::string& sql) : FStatement(EngineCall([&]() -> SQLite::Statement { return {Db(), sql}; })) { }

void TQuery::bind(const char* name, int value)
{
    EngineCall([&] { FStatement.bind(name, value); });
}

void TQuery::bind(const char* name, const std::string& value)
{
    EngineCall([&] { FStatement.bind(name, value); });
}

int TQuery::getIndex(const char* name) const
{
    return EngineCall([&] { return FStatement.getIndex(name); });
}

void TQuery::bind(int index, int value)
{
    EngineCall([&] { FStatement.bind(index, value); });
}

void TQuery::bindNoCopy(int index, const std::string& value)
{
    EngineCall([&] { FStatement.bindNoCopy(index, value); });
}

int TQuery::exec()
{
    return EngineCall([&] { return FStatement.exec(); });
}

bool TQuery::executeStep()
{
    return EngineCall([&] { return FStatement.executeStep(); });
}

void TQuery::reset()
{
    EngineCall([&] { FStatement.reset(); });
}

// Not wrapped in EngineCall: it must not throw, so nothing it meets becomes EDataBaseError.
void TQuery::tryReset() noexcept { FStatement.tryReset(); }

int TQuery::getColumnIndex(const char* name) const
{
    return EngineCall([&] { return FStatement.getColumnIndex(name); });
}

SQLite::Column TQuery::getColumn(int index) const
{
    return EngineCall([&] { return FStatement.getColumn(index); });
}

namespace query {

TQuery New(const char* sql) { return TQuery(sql); }

TQuery New(const std::string& sql) { return TQuery(sql); }

void BindText(TQuery& q, const char* name, const QString& value)
{
    // std::string binds its c_str(): an empty text stays an empty text, never NULL.
    q.bind(name, value.toStdString());
}

void BindInt(TQuery& q, const char* name, int value) { q.bind(name, value); }

QString Text(const TQuery& q, int column)
{
    const SQLite::Column c = q.getColumn(column);
    // getText comes before getBytes, so the byte count is that of the UTF-8 text just fetched.
    const char* text = c.getText();
    // The length comes from that byte count, not from a search for the first zero byte.
    return QString::fromUtf8(text, c.getBytes());
}

int Int(const TQuery& q, int column) { return q.getColumn(column).getInt(); }

} // namespace query
