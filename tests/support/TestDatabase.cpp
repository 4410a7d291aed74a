/*
 * Gives each test a fresh SQLite file in its own temporary folder. The constructor connects a
 * TDbConnection to it, creates the schema and installs it through SetDbConnection, and the
 * destructor uninstalls it. Rows are added through TCategory and TEvent, which save through the
 * installed connection. ScalarInt and ScalarText query that same connection, while FileScalarInt
 * and FileScalarText open a separate connection to any file.
 */
#include "support/TestDatabase.h"

#include "storage/MCategory.h"
#include "storage/MEvent.h"

#include <QFile>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

// FPath is built from FDir in the initializer, which relies on FDir being declared before FPath
// and FConnection.
TTestDatabase::TTestDatabase() : FPath(FDir.filePath(QStringLiteral("Marlune.db")))
{
    FConnection.SetParam(QStringLiteral("DataBase"), FPath);
    FConnection.Connect();
    // The schema exists before the connection is published, so no record class sees an empty
    // database.
    CreateSchema(FConnection);
    SetDbConnection(&FConnection);
}

// Uninstalling first keeps later code from reaching a connection that is about to be destroyed.
TTestDatabase::~TTestDatabase() { SetDbConnection(nullptr); }

int TTestDatabase::AddCategory(const QString& name) { return AddTestCategory(name); }

int TTestDatabase::AddEvent(int year, int month, int day, const QString& title, int categoryId, int nonLeapYearProc,
                            const QString& content)
{
    return AddTestEvent(year, month, day, title, categoryId, nonLeapYearProc, content);
}

int AddTestCategory(const QString& name)
{
    TCategory category;
    category.SetName(name);
    category.Save();
    // The id is read after Save, which is where a new record gets it.
    return category.Id();
}

int AddTestEvent(int year, int month, int day, const QString& title, int categoryId, int nonLeapYearProc,
                 const QString& content)
{
    TEvent event;
    event.SetYmd(year, month, day);
    event.SetTitle(title);
    event.SetContent(content);
    event.SetCategoryId(categoryId);
    // The plain int is converted through IntToNonLeapYearProc; the default 0 is passed the same
    // way.
    event.SetNonLeapYearProc(TEvent::IntToNonLeapYearProc(nonLeapYearProc));
    event.Save();
    return event.Id();
}

namespace {

int FirstInt(SQLite::Database& database, const std::string& sql, int none)
{
    SQLite::Statement q(database, sql);
    // Only the first column of the first row is read; none is returned when the statement yields
    // no row.
    return q.executeStep() ? q.getColumn(0).getInt() : none;
}

QString FirstText(SQLite::Database& database, const std::string& sql)
{
    SQLite::Statement q(database, sql);
    return q.executeStep() ? QString::fromUtf8(q.getColumn(0).getText()) : QString();
}

} // namespace

// No row gives 0, the same as a count of zero.
int TTestDatabase::ScalarInt(const std::string& sql) { return FirstInt(FConnection.Database(), sql, 0); }

QString TTestDatabase::ScalarText(const std::string& sql) { return FirstText(FConnection.Database(), sql); }

int FileScalarInt(const QString& file, const std::string& sql)
{
    // Opened with SQLiteCpp's default read-only flags and closed at return; encodeName gives the
    // file system's encoding of the path.
    SQLite::Database database(QFile::encodeName(file).constData());
    return FirstInt(database, sql, -1);
}

QString FileScalarText(const QString& file, const std::string& sql)
{
    SQLite::Database database(QFile::encodeName(file).constData());
    return FirstText(database, sql);
}
