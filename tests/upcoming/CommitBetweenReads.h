#pragma once
// Another program that commits a change while a window reads: just before the
// n-th statement on the events table starts on DbConnection, the other program runs
// one SQL text on a connection of its own (it does not wait for a lock). Whether that
// commit got through is kept; a reader that holds one state of the file keeps it out.
#include "storage/MDataBaseCommon.h"

#include <QFile>
#include <SQLiteCpp/Database.h>
#include <sqlite3.h>
#include <string>

class TCommitBetweenReads {
public:
    TCommitBetweenReads(const QString& file, int beforeStatement, std::string sql)
        : FOther(QFile::encodeName(file).constData(), SQLite::OPEN_READWRITE), FBefore(beforeStatement),
          FSql(std::move(sql))
    {
        sqlite3_trace_v2(DbConnection()->Database().getHandle(), SQLITE_TRACE_STMT, &OnStatement, this);
    }
    ~TCommitBetweenReads() { sqlite3_trace_v2(DbConnection()->Database().getHandle(), 0, nullptr, nullptr); }
    TCommitBetweenReads(const TCommitBetweenReads&) = delete;
    TCommitBetweenReads& operator=(const TCommitBetweenReads&) = delete;

    // Whether the statement came, and whether the other program's commit got through.
    bool Tried() const { return FTried; }
    bool Committed() const { return FCommitted; }

private:
    static int OnStatement(unsigned, void* context, void* statement, void*)
    {
        auto& self = *static_cast<TCommitBetweenReads*>(context);
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        if (!sql || std::string(sql).find("FROM events") == std::string::npos || ++self.FSeen != self.FBefore) return 0;
        self.FTried = true;
        try {
            self.FOther.exec(self.FSql);
            self.FCommitted = true;
        } catch (const SQLite::Exception&) {
            // The file is locked by the reader: the change waits until it is done.
        }
        return 0;
    }

    SQLite::Database FOther;
    int FBefore;
    std::string FSql;
    int FSeen = 0;
    bool FTried = false;
    bool FCommitted = false;
};
