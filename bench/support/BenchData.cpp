/*
 * Generates benchmark events by index, always the same for the same index, and stores them with
 * their categories and kinds in a SQLite file that is cached by event count. TBenchDatabase reuses
 * the cached file only when StoredEventCount finds the expected counts and index; otherwise
 * FillDatabase builds a scratch file, which is renamed into place before connecting. KindKeyOf
 * decides both which events get a kind row in FillDatabase and how many kind rows StoredEventCount
 * expects, so the two stay in step. TEmptyDatabase builds the same schema with no events at a
 * caller's path.
 */
#include "support/BenchData.h"

#include "formats/UCsvExport.h"
#include "storage/MOccasion.h"

#include <SQLiteCpp/Database.h>

#include <QDir>
#include <QFile>
#include <array>
#include <cstdio>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace benchdata {

namespace {

struct TMonthDay {
    int Month;
    int Day;
};

// Every month-day of a leap year, 29 February included, in calendar order.
const std::array<TMonthDay, 366>& MonthDays()
{
    // Built once on the first call; the month lengths add up to exactly 366, so n fills the whole
    // array.
    static const std::array<TMonthDay, 366> days = [] {
        // February has 29 days here so that 29 February gets events of its own.
        constexpr std::array<int, 12> lengths = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        std::array<TMonthDay, 366> all{};
        std::size_t n = 0;
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= lengths[month - 1]; ++day) all[n++] = {month, day};
        return all;
    }();
    return days;
}

// Two of the twelve titles hold SearchableTitlePart().
const std::array<const char*, 12> Titles = {
    "誕生日", "結婚記念日",           "創立記念日", "入学式",   "卒業式",   "\"初\"の給料日", "発売日, 初回限定版",
    "命日",   "旅行の出発（北海道）", "引っ越し",   "資格試験", "開業の日",
};

const std::array<const char*, 5> Contents = {
    "家族で食事に行った。",
    "東京都千代田区にて、親戚一同が集まった。",
    "詳細は\"手帳\"を参照のこと。\n持ち物: 傘, 地図, 切符",
    "",
    "毎年この日には花を贈る。色は白、または薄い黄色。",
};

const std::array<const char*, CategoryCount> Categories = {
    "家族", "友人", "仕事", "学校", "記念日", "趣味, 旅行", "\"特別\"な日", "その他",
};

// Owns a raw sqlite3 handle, which is closed when the object is destroyed; copying is deleted so
// the handle is closed once. Every failed call throws through Fail.
class TSqlite {
public:
    explicit TSqlite(const std::string& path, int flags)
    {
        if (sqlite3_open_v2(path.c_str(), &FDb, flags, nullptr) != SQLITE_OK) Fail("open " + path);
    }
    ~TSqlite() { sqlite3_close(FDb); }
    TSqlite(const TSqlite&) = delete;
    TSqlite& operator=(const TSqlite&) = delete;

    void Exec(const char* sql)
    {
        if (sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
    }
    sqlite3_stmt* Prepare(const char* sql)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(FDb, sql, -1, &stmt, nullptr) != SQLITE_OK) Fail(sql);
        return stmt;
    }
    // Only for statements that return no rows: anything but SQLITE_DONE throws. The reset lets the
    // same prepared insert be bound and stepped again for the next row.
    void Step(sqlite3_stmt* stmt)
    {
        if (sqlite3_step(stmt) != SQLITE_DONE) Fail(sqlite3_sql(stmt));
        sqlite3_reset(stmt);
    }
    [[noreturn]] void Fail(const std::string& what) const
    {
        // FDb is null only when SQLite could not allocate a handle at all, so no error message can
        // be read from it.
        throw std::runtime_error("benchmark data: " + what + ": " + (FDb ? sqlite3_errmsg(FDb) : "out of memory"));
    }
    sqlite3* Handle() const { return FDb; }

private:
    sqlite3* FDb = nullptr;
};

// A prepared statement finalized on every path.
struct TStmt {
    sqlite3_stmt* Handle;
    ~TStmt() { sqlite3_finalize(Handle); }
};

void BindText(sqlite3_stmt* stmt, int index, const QByteArray& text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so callers may pass a temporary QByteArray
    // that dies right after the call.
    sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// The number of events in the file, or -1 when it is missing or no such database.
int StoredEventCount(const QString& path)
{
    if (!QFile::exists(path)) return -1;
    try {
        TSqlite db(QFile::encodeName(path).toStdString(), SQLITE_OPEN_READONLY);
        TStmt count{db.Prepare("SELECT COUNT(*) FROM events;")};
        TStmt categories{db.Prepare("SELECT COUNT(*) FROM categories;")};
        // A file made before the events had notice days is made again.
        TStmt notices{db.Prepare("SELECT COUNT(*) FROM sqlite_master WHERE name = "
                                 "'index_events_on_notice_days_date_ind';")};
        // Each COUNT(*) yields exactly one row, so anything but SQLITE_ROW means the file is not a
        // usable database.
        if (sqlite3_step(count.Handle) != SQLITE_ROW || sqlite3_step(categories.Handle) != SQLITE_ROW ||
            sqlite3_step(notices.Handle) != SQLITE_ROW)
            return -1;
        if (sqlite3_column_int(categories.Handle, 0) != CategoryCount) return -1;
        if (sqlite3_column_int(notices.Handle, 0) != 1) return -1;
        // A file made before the events had kinds is made again.
        const int events = sqlite3_column_int(count.Handle, 0);
        TStmt kinds{db.Prepare("SELECT COUNT(*) FROM event_occasions;")};
        if (sqlite3_step(kinds.Handle) != SQLITE_ROW) return -1;
        int expected = 0;
        // Recounts the kinds by running KindKeyOf over the same indices FillDatabase used; this
        // loop runs once per stored event.
        for (int i = 0; i < events; ++i) expected += KindKeyOf(i) ? 1 : 0;
        if (sqlite3_column_int(kinds.Handle, 0) != expected) return -1;
        return events;
    } catch (const std::runtime_error&) {
        return -1;
    }
}

} // namespace

QString CategoryName(int categoryId) { return QString::fromUtf8(Categories.at(std::size_t(categoryId - 1))); }

QString SearchableTitlePart() { return QStringLiteral("記念日"); }

const char* KindKeyOf(int index)
{
    // Spread over the month-days by index / 366, so that every day holds every kind.
    switch ((index / 366 + index) % 10) {
    case 0:
    case 1: return "birthday";
    case 2: return "anniversary";
    case 3: return "wedding";
    case 4: return "memorial";
    default: return nullptr;
    }
}

TBenchEvent MakeEvent(int index)
{
    // Indices walk the leap-year days in order, and round counts the passes. For example, index
    // 400 gives entry 34, which is 4 February, in round 1.
    const TMonthDay md = MonthDays()[std::size_t(index % 366)];
    const int round = index / 366;
    TBenchEvent event{};
    event.Month = md.Month;
    event.Day = md.Day;
    if (md.Month == 2 && md.Day == 29) {
        // round % 32 runs from 0 to 31, so the years run from 1904 to 1904 + 124 = 2028, all of
        // them leap years.
        event.Year = 1904 + 4 * (round % 32); // the leap years 1904..2028
        event.NonLeapYearProc = round % 3;
    } else {
        // The remainder runs from 0 to 130, which gives 1900 to 2030.
        event.Year = 1900 + (round * 37 + index) % 131; // 1900..2030
        event.NonLeapYearProc = 0;
    }
    event.Title = QString::fromUtf8(Titles[std::size_t(index % int(Titles.size()))]) + QStringLiteral(" その") +
        QString::number(index);
    event.Content = QString::fromUtf8(Contents[std::size_t(round % int(Contents.size()))]);
    // This always yields an id from 1 to CategoryCount, matching the ids the categories are
    // inserted with.
    event.CategoryId = (index * 5 + round) % CategoryCount + 1;
    // Spread over 0 to 30: about 44,000 of 1,000,000 events are due on a day.
    event.NoticeDays = round % 31;
    if (const char* kind = KindKeyOf(index)) event.KindKey = QString::fromLatin1(kind);
    return event;
}

void FillDatabase(const QString& path, int eventCount)
{
    // An earlier file at this path is removed first, so the schema statements run against an empty
    // database.
    QFile::remove(path);
    TSqlite db(QFile::encodeName(path).toStdString(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // A scratch file until it is complete: no journal and no syncing while it is made.
    db.Exec("PRAGMA journal_mode = OFF;");
    db.Exec("PRAGMA synchronous = OFF;");
    for (const char* sql : SchemaStatements) db.Exec(sql);
    db.Exec(NoticeDaysIndexStatement);
    db.Exec(OccasionSchemaStatement);

    // All inserts share one transaction; otherwise each insert would commit on its own.
    db.Exec("BEGIN;");
    {
        TStmt category{db.Prepare("INSERT INTO categories (name, sort_order) VALUES (?1, ?2);")};
        for (int id = 1; id <= CategoryCount; ++id) {
            BindText(category.Handle, 1, CategoryName(id).toUtf8());
            sqlite3_bind_int(category.Handle, 2, id);
            db.Step(category.Handle);
        }
        TStmt insert{db.Prepare("INSERT INTO events (title, content, date, date_ind, non_leap_year_proc, "
                                "notice_days, category_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7);")};
        TStmt kind{db.Prepare("INSERT INTO event_occasions (event_id, kind) VALUES (?1, ?2);")};
        for (int i = 0; i < eventCount; ++i) {
            const TBenchEvent event = MakeEvent(i);
            BindText(insert.Handle, 1, event.Title.toUtf8());
            BindText(insert.Handle, 2, event.Content.toUtf8());
            sqlite3_bind_int(insert.Handle, 3, event.Date());
            sqlite3_bind_int(insert.Handle, 4, event.DateInd());
            sqlite3_bind_int(insert.Handle, 5, event.NonLeapYearProc);
            sqlite3_bind_int(insert.Handle, 6, event.NoticeDays);
            sqlite3_bind_int(insert.Handle, 7, event.CategoryId);
            db.Step(insert.Handle);
            if (!event.KindKey.isEmpty()) {
                // The id of the events row that was just stepped links the kind to its event, so
                // it must be read before any other insert.
                sqlite3_bind_int64(kind.Handle, 1, sqlite3_last_insert_rowid(db.Handle()));
                BindText(kind.Handle, 2, event.KindKey.toLatin1());
                db.Step(kind.Handle);
            }
        }
    }
    db.Exec("COMMIT;");
}

QString CachedDatabasePath(int eventCount)
{
    // For example, 1,000,000 events gives events-1000000.db in the bench data directory.
    return QStringLiteral(MARLUNE_BENCH_DATA_DIR "/events-%1.db").arg(eventCount);
}

TBenchDatabase::TBenchDatabase(int eventCount) : FPath(CachedDatabasePath(eventCount))
{
    // A file that is missing or stale reads as -1 and is made again, as is any file with a
    // different count.
    if (StoredEventCount(FPath) != eventCount) {
        QDir().mkpath(QStringLiteral(MARLUNE_BENCH_DATA_DIR));
        // Made under a name of its own and renamed when complete, so that an
        // interrupted run or a second benchmark process never sees half a file.
        const QString scratch = FPath + QStringLiteral(".%1.tmp").arg(::getpid());
        FillDatabase(scratch, eventCount);
        // The scratch file is in the same directory, so rename replaces an existing file whole.
        if (std::rename(QFile::encodeName(scratch).constData(), QFile::encodeName(FPath).constData()) != 0) {
            QFile::remove(scratch);
            throw std::runtime_error("benchmark data: cannot rename " + scratch.toStdString());
        }
    }
    // The connection opens only after the file is complete under its final name.
    FConnection.SetParam(QStringLiteral("DataBase"), FPath);
    FConnection.Connect();
    SetDbConnection(&FConnection);
}

TBenchDatabase::~TBenchDatabase()
{
    // The registration is cleared only while it still points here, so a database registered later
    // is not unset.
    if (DbConnection() == &FConnection) SetDbConnection(nullptr);
}

TEmptyDatabase::TEmptyDatabase(const QString& path)
{
    FillDatabase(path, 0);
    FConnection.SetParam(QStringLiteral("DataBase"), path);
    FConnection.Connect();
    SetDbConnection(&FConnection);
}

// This clears the current connection whatever it points to.
TEmptyDatabase::~TEmptyDatabase() { SetDbConnection(nullptr); }

int TEmptyDatabase::EventCount() { return FConnection.Database().execAndGet("SELECT COUNT(*) FROM events").getInt(); }

sqlite3* TEmptyDatabase::Handle() { return FConnection.Database().getHandle(); }

TBenchDatabase& LargeDatabase()
{
    // Built once on the first call. The connection is registered again on each call, because
    // another database may have replaced it in the meantime.
    static TBenchDatabase database(LargeEventCount);
    SetDbConnection(&database.Connection());
    return database;
}

// A value that NeedsCsvQuotes accepts is returned unchanged. Otherwise quotes are doubled and the
// whole value is wrapped, so a"b becomes "a""b".
QString CsvField(const QString& value)
{
    if (!NeedsCsvQuotes(value)) return value;
    QString doubled = value;
    doubled.replace(u'"', QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

} // namespace benchdata
