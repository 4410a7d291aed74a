#include "storage/MBatchInsert.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace {

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The position of the last "VALUES" keyword of sql, in any case.
std::size_t FindValues(std::string_view sql)
{
    std::string upper(sql);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return char(std::toupper(c)); });
    return upper.rfind("VALUES");
}

} // namespace

TBatchInsert::TBatchInsert(std::string_view sql)
{
    const std::size_t values = FindValues(sql);
    const std::size_t open = values == std::string_view::npos ? values : sql.find('(', values);
    if (open == std::string_view::npos) throw std::logic_error("an insert without a VALUES row");
    FHead = std::string(sql.substr(0, open));

    // The row up to its closing parenthesis; parameters are ":Name".
    std::string text;
    int depth = 0;
    std::size_t at = open;
    for (; at < sql.size(); ++at) {
        const char c = sql[at];
        if (c == ':' && at + 1 < sql.size() && IsNameChar(sql[at + 1])) {
            std::size_t end = at + 1;
            while (end < sql.size() && IsNameChar(sql[end])) ++end;
            const std::string name(sql.substr(at, end - at));
            auto known = std::find(FNames.begin(), FNames.end(), name);
            if (known == FNames.end()) known = FNames.insert(FNames.end(), name);
            FRowText.push_back(std::move(text));
            text.clear();
            FRowNames.push_back(std::size_t(known - FNames.begin()));
            at = end - 1;
            continue;
        }
        text += c;
        if (c == '(') ++depth;
        if (c == ')' && --depth == 0) break;
    }
    if (depth != 0) throw std::logic_error("an insert whose VALUES row does not end");
    FRowText.push_back(std::move(text));
    FTail = std::string(sql.substr(at + 1));
    FValues.resize(ChunkRows * FNames.size());
}

int TBatchInsert::getIndex(const char* name) const
{
    const auto found = std::find(FNames.begin(), FNames.end(), name);
    if (found == FNames.end()) throw std::logic_error(std::string("no parameter ") + name);
    return int(found - FNames.begin()) + 1;
}

std::string TBatchInsert::ChunkSql(std::size_t rows) const
{
    // Each parameter is a "?", numbered by the engine in the order of the text.
    std::string sql = FHead;
    for (std::size_t r = 0; r < rows; ++r) {
        if (r > 0) sql += ", ";
        for (std::size_t k = 0; k < FRowNames.size(); ++k) {
            sql += FRowText[k];
            sql += '?';
        }
        sql += FRowText.back();
    }
    return sql + FTail;
}

TBatchInsert::TValue& TBatchInsert::Value(int index) { return FValues[FRow * FNames.size() + std::size_t(index - 1)]; }

void TBatchInsert::bind(int index, int value)
{
    TValue& v = Value(index);
    v.IsText = false;
    v.Number = value;
}

void TBatchInsert::bind(int index, const QString& value)
{
    TValue& v = Value(index);
    v.IsText = true;
    v.Text.resize(std::size_t(FUtf8.requiredSpace(value.size())));
    v.Text.resize(std::size_t(FUtf8.appendToBuffer(v.Text.data(), value) - v.Text.data()));
}

void TBatchInsert::Run(TQuery& q, std::size_t first, std::size_t rows)
{
    const std::size_t names = FNames.size();
    const std::size_t uses = FRowNames.size();
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t k = 0; k < uses; ++k) {
            // The text is bound without a copy: the value keeps it until the statement has run.
            const TValue& v = FValues[(first + r) * names + FRowNames[k]];
            const int position = int(r * uses + k) + 1;
            if (v.IsText)
                q.bindNoCopy(position, v.Text);
            else
                q.bind(position, v.Number);
        }
    }
    q.exec();
    q.reset();
}

void TBatchInsert::RunChunk(std::size_t rows)
{
    // The full chunk's statement is made once; a last, shorter chunk gets its own.
    std::optional<TQuery> shorter;
    if (rows == ChunkRows && !FFullChunk) FFullChunk.emplace(ChunkSql(rows));
    TQuery& q = rows == ChunkRows ? *FFullChunk : shorter.emplace(ChunkSql(rows));
    try {
        Run(q, 0, rows);
    } catch (const EDataBaseError& refusal) {
        if (refusal.ResultCode() != SQLITE_CONSTRAINT) throw;
        // A refused row undoes its whole chunk: the rows run again one at a time,
        // so that the rows before the refused one are stored and the error is the
        // refused row's own.
        q.tryReset();
        TQuery single(ChunkSql(1));
        for (std::size_t r = 0; r < rows; ++r) Run(single, r, 1);
    }
}
