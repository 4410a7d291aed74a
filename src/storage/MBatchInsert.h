#pragma once
// How storage runs one insert statement for many rows. Only storage's own sources
// include this header.
#include "storage/MDataBaseQuery.h"

#include <QString>
#include <QStringEncoder>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Runs an INSERT statement whose VALUES holds one row of named parameters once per
// parameter set, in order, as one call. The sets go to the engine a chunk at a time,
// as one statement whose VALUES lists the chunk's rows: the engine's work for each
// statement (opening the table and its indexes, reading and writing the
// AUTOINCREMENT counter, starting and ending the statement) is then paid once per
// chunk rather than once per row. The rows are stored in the order of the sets.
//
// A row refused by a constraint ends the call with the engine's error for that row,
// after the rows before it have been stored, as when each set runs by itself: the
// chunk holding it runs again one row at a time.
class TBatchInsert {
public:
    // A statement that changes rows already stored keeps an undo record of every page
    // it changes, the pages of the indexes among them: larger chunks copy fewer pages.
    // 4,000 rows of the event insert's 7 parameters stay below the engine's default
    // limit of 32,766 parameters in one statement.
    static constexpr std::size_t ChunkRows = 4000;

    explicit TBatchInsert(std::string_view sql);

    // The position (from 1) of a named parameter in the row.
    int getIndex(const char* name) const;

    // Runs the statement for the sets 0 .. count - 1; setValues(i) gives set i its
    // values with bind.
    template <class SetValues> void Execute(std::size_t count, SetValues&& setValues)
    {
        for (std::size_t i = 0; i < count; ++i) {
            FRow = i % ChunkRows;
            setValues(i);
            if (FRow + 1 == ChunkRows || i + 1 == count) RunChunk(FRow + 1);
        }
    }
    void bind(int index, int value);
    // Text is stored as UTF-8 text; an empty text stays an empty text, never NULL.
    void bind(int index, const QString& value);

private:
    struct TValue {
        bool IsText = false;
        int Number = 0;
        std::string Text; // kept from chunk to chunk: its buffer is reused
    };

    // The statement for a chunk of this many rows.
    std::string ChunkSql(std::size_t rows) const;
    TValue& Value(int index);
    void RunChunk(std::size_t rows);
    // Binds the values of the rows first .. first + rows - 1 to q and runs it.
    void Run(TQuery& q, std::size_t first, std::size_t rows);

    std::string FHead; // up to and including VALUES
    // The row "(...)" as the text between its parameters, and which name each
    // parameter is: FRowText[k], parameter FRowNames[k], FRowText[k + 1], ...
    std::vector<std::string> FRowText;
    std::vector<std::size_t> FRowNames;
    std::string FTail;               // after the row
    std::vector<std::string> FNames; // each name once, in order of first use
    std::vector<TValue> FValues;     // ChunkRows rows of FNames.size() values
    std::size_t FRow = 0;
    std::optional<TQuery> FFullChunk;
    QStringEncoder FUtf8{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};
