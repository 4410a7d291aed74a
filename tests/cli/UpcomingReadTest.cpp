// The reads of one run see one state of the file: they run inside one read
// transaction, which ends before anything is written or sent.
#include "UpcomingFixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

// Every statement that a connection opened during the test starts, and whether a
// transaction was open when it started.
struct TTracedStatement {
    std::string Sql;
    bool InTransaction;
};
std::vector<TTracedStatement> GTraced;

int OnStatement(unsigned, void*, void* statement, void*)
{
    auto* s = static_cast<sqlite3_stmt*>(statement);
    GTraced.push_back({sqlite3_sql(s), sqlite3_get_autocommit(sqlite3_db_handle(s)) == 0});
    return 0;
}

int TraceNewConnection(sqlite3* db, char**, const sqlite3_api_routines*)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, OnStatement, nullptr);
    return SQLITE_OK;
}

using TExtensionEntry = void (*)();

// Traces the connections opened while it lives.
class TStatementTrace {
public:
    TStatementTrace()
    {
        GTraced.clear();
        sqlite3_auto_extension(reinterpret_cast<TExtensionEntry>(&TraceNewConnection));
    }
    ~TStatementTrace() { sqlite3_cancel_auto_extension(reinterpret_cast<TExtensionEntry>(&TraceNewConnection)); }
    TStatementTrace(const TStatementTrace&) = delete;
    TStatementTrace& operator=(const TStatementTrace&) = delete;
};

bool ReadsTheTables(const std::string& sql)
{
    return sql.find("events") != std::string::npos || sql.find("categories") != std::string::npos;
}

// Sends nothing, but checks that the run has let the file go: a writer gets it at once.
class TWriteCheckingNotifier : public TNotifier {
public:
    explicit TWriteCheckingNotifier(TDbConnection& connection) : FConnection(connection) { }
    uint Notify(const TNotification&) override
    {
        FConnection.ExecSQL("BEGIN EXCLUSIVE;");
        FConnection.ExecSQL("COMMIT;");
        return uint(++Sent);
    }
    int Sent = 0;

private:
    TDbConnection& FConnection;
};

class UpcomingReadTest : public UpcomingTest {
protected:
    UpcomingReadTest() { db.AddEvent(2000, 2, 28, QStringLiteral("A"), family); }

    int family = db.AddCategory(QStringLiteral("家族"));
};

} // namespace

TEST_F(UpcomingReadTest, TheReadsOfARunAreOneTransactionEndedBeforeTheNotification)
{
    TWriteCheckingNotifier checking(db.Connection());
    context.Notifier = &checking;
    db.Connection().SetBusyTimeout(std::chrono::milliseconds(50));
    for (const char* format : {"--format=text", "--notify"}) {
        SCOPED_TRACE(format);
        TStatementTrace trace;
        const TRunResult r =
            Run({QStringLiteral("--from=2024-02-27"), QStringLiteral("--category=家族"), QString::fromUtf8(format)});
        EXPECT_EQ(r.Status, 0) << r.Err.toStdString();

        int reads = 0, begins = 0;
        for (const TTracedStatement& s : GTraced) {
            if (s.Sql.starts_with("BEGIN")) ++begins;
            if (!ReadsTheTables(s.Sql)) continue;
            ++reads;
            EXPECT_TRUE(s.InTransaction) << s.Sql;
        }
        EXPECT_GE(reads, 3); // the schema, the categories, the span
        EXPECT_EQ(begins, 1);
        ASSERT_FALSE(GTraced.empty());
        EXPECT_EQ(GTraced.back().Sql.substr(0, 6), "COMMIT");
    }
    EXPECT_EQ(checking.Sent, 1);
}
