#include "storage/MEvent.h"

#include "common/UWholeNumber.h"
#include "storage/MBatchInsert.h"
#include "storage/MCategory.h"
#include "storage/MDataBaseQuery.h"
#include "storage/MOccasion.h"

#include <QHash>
#include <QStringDecoder>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace {

constexpr const char* InsertSql =
    "INSERT INTO events (title, content, date, date_ind, non_leap_year_proc, notice_days, category_id) VALUES "
    "(:Title, :Content, :Date, :DateInd, :NonLeapYearProc, :NoticeDays, :CategoryId);";

constexpr const char* ListSql = "SELECT events.*, categories.name, categories.sort_order FROM events JOIN "
                                "categories ON events.category_id = categories.id ";

// The engine's CURRENT_TIMESTAMP text "YYYY-MM-DD HH:MM:SS" (UTC) as a time; any other
// text gives an invalid time.
QDateTime StoredTimestamp(const SQLite::Column& column)
{
    const char* t = column.getText();
    if (column.getBytes() != 19 || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' || t[16] != ':')
        return {};
    int parts[6];
    const int starts[6] = {0, 5, 8, 11, 14, 17};
    for (int i = 0; i < 6; ++i) {
        const int length = i == 0 ? 4 : 2;
        parts[i] = 0;
        for (const char* c = t + starts[i]; c < t + starts[i] + length; ++c) {
            if (*c < '0' || *c > '9') return {};
            parts[i] = parts[i] * 10 + (*c - '0');
        }
    }
    // Parsed here rather than by QDateTime::fromString, which costs more than the rest of reading a row.
    const QDate date(parts[0], parts[1], parts[2]);
    const QTime time(parts[3], parts[4], parts[5]);
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time, Qt::UTC);
}

// The pattern of a text criterion: the text anywhere, matched literally. Returns a QString,
// not the string builder that "+" makes: the builder would refer to the escaped text after
// it is gone.
QString LikeText(const QString& text) { return QLatin1String("%") + EscapeLikeText(text) + QLatin1String("%"); }

// The days of first..last that a span query covers: at most 366 days, within the years 1 to 9999.
// Null dates when the span holds no day.
std::pair<QDate, QDate> ClampSpan(const QDate& first, const QDate& last)
{
    if (!first.isValid() || !last.isValid()) return {};
    return {std::max(first, QDate(1, 1, 1)), std::min({last, first.addDays(365), QDate(9999, 12, 31)})};
}

} // namespace

QDate TLeapDayRule::FallingDay(int year, int dateInd, TNonLeapYearProc proc)
{
    if (year < 1 || year > 9999) return {};
    if (dateInd == 229 && !IsLeapYear(year)) {
        for (const QDate& day : {QDate(year, 2, 28), QDate(year, 3, 1)})
            if (AlsoHolds(day) == proc) return day;
        return {};
    }
    const int month = dateInd / 100, day = dateInd % 100;
    return IsValidDate(year, month, day) ? QDate(year, month, day) : QDate();
}

std::optional<TNonLeapYearProc> TLeapDayRule::AlsoHolds(int mmdd, bool isLeapYear)
{
    if (isLeapYear) return std::nullopt;
    if (mmdd == 228) return TNonLeapYearProc::Dispaly228;
    if (mmdd == 301) return TNonLeapYearProc::Display301;
    return std::nullopt;
}

std::optional<TNonLeapYearProc> TLeapDayRule::AlsoHolds(const QDate& day)
{
    if (!day.isValid()) return std::nullopt;
    return AlsoHolds(MonthDay(day), IsLeapYear(day.year()));
}

namespace {

// The notice days that reach every day of a year; more read as these.
constexpr int NoticeYear = 365;

} // namespace

QDate TNoticeRule::DueDay(const QDate& today, int dateInd, TNonLeapYearProc proc, int noticeDays)
{
    if (!today.isValid() || noticeDays < 0) return {};
    const QDate last = today.addDays(std::min(noticeDays, NoticeYear));
    // today .. today + 365 reaches at most into the next year.
    for (int year = today.year(); year <= last.year(); ++year) {
        const QDate day = TLeapDayRule::FallingDay(year, dateInd, proc);
        if (day.isValid() && today <= day && day <= last) return day;
    }
    return {};
}

// Column positions of a result, found by name once per statement.
struct TEvent::TColumns {
    explicit TColumns(const TQuery& q)
        : id(q.getColumnIndex("id")), title(q.getColumnIndex("title")), content(q.getColumnIndex("content")),
          date(q.getColumnIndex("date")), dateInd(q.getColumnIndex("date_ind")),
          nonLeapYearProc(q.getColumnIndex("non_leap_year_proc")), noticeDays(q.getColumnIndex("notice_days")),
          categoryId(q.getColumnIndex("category_id")), createdAt(q.getColumnIndex("created_at"))
    {
    }
    int id, title, content, date, dateInd, nonLeapYearProc, noticeDays, categoryId, createdAt;
};

QString TEventOccurrence::Occasion() const
{
    if (OneOffDay) return QString::fromUtf16(OneOffDay);
    return Event ? OccasionOn(Kind, Event->Year(), Day) : QString();
}

void TEvent::SetDate(int date)
{
    FDate = date;
    FDateInd = MonthDayOf(date);
    FStoredDateInd = FDateInd;
}

unsigned RowFaultsOf(bool categoryMissing, int date, int storedDateInd)
{
    unsigned faults = NoRowFault;
    if (categoryMissing) faults |= RowFaultNoCategory;
    if (!IsValidDate(YearOf(date), MonthOf(date), DayOf(date))) faults |= RowFaultNoDate;
    if (storedDateInd != date % 10000) faults |= RowFaultMonthDayDisagrees;
    return faults;
}

unsigned TEvent::RowFaults() const { return RowFaultsOf(FCategoryMissing, FDate, FStoredDateInd); }

QDate TEvent::DateTime() const
{
    const QDate date = DateOfFullDate(FDate);
    if (!date.isValid()) throw EConvertError(QStringLiteral("日付に変換できない値が渡されました"));
    return date;
}

void TEvent::SetYmd(int year, int month, int day) { SetDate(FullDate(year, month, day)); }

void TEvent::SetCategoryId(int categoryId)
{
    FCategoryId = categoryId;
    InitRelationalField();
}

QString TEvent::CategoryName() const
{
    if (FCategoryName.isEmpty() && !FCategoryMissing) FCategoryName = TCategory::FindById(FCategoryId)->Name();
    return FCategoryName;
}

TNonLeapYearProc TEvent::IntToNonLeapYearProc(int value)
{
    switch (value) {
    case 1: return TNonLeapYearProc::Dispaly228;
    case 2: return TNonLeapYearProc::Display301;
    default: return TNonLeapYearProc::Skip;
    }
}

void TEvent::ReadRow(const TQuery& q, const TColumns& c)
{
    FId = query::Int(q, c.id);
    FTitle = query::Text(q, c.title);
    FContent = query::Text(q, c.content);
    SetDate(query::Int(q, c.date));
    FStoredDateInd = query::Int(q, c.dateInd);
    FCategoryMissing = false;
    FNonLeapYearProc = IntToNonLeapYearProc(query::Int(q, c.nonLeapYearProc));
    FNoticeDays = query::Int(q, c.noticeDays);
    FCategoryId = query::Int(q, c.categoryId);
    InitRelationalField();
    FCreatedAt = StoredTimestamp(q.getColumn(c.createdAt));
}

void TEvent::BindValues(TQuery& q) const
{
    query::BindText(q, ":Title", FTitle);
    query::BindText(q, ":Content", FContent);
    query::BindInt(q, ":Date", FDate);
    query::BindInt(q, ":DateInd", FDateInd);
    query::BindInt(q, ":NonLeapYearProc", static_cast<int>(FNonLeapYearProc));
    query::BindInt(q, ":NoticeDays", FNoticeDays);
    query::BindInt(q, ":CategoryId", FCategoryId);
}

bool TEvent::SameStoredFields(const TEvent& o) const
{
    return FId == o.FId && FTitle == o.FTitle && FContent == o.FContent && FDate == o.FDate &&
        FDateInd == o.FStoredDateInd && FNonLeapYearProc == o.FNonLeapYearProc && FNoticeDays == o.FNoticeDays &&
        FCategoryId == o.FCategoryId;
}

int TEvent::CountByCategoryId(int categoryId)
{
    auto q = query::New("SELECT COUNT(1) FROM events WHERE category_id = :CategoryId;");
    query::BindInt(q, ":CategoryId", categoryId);
    q.executeStep();
    return query::Int(q, 0);
}

void TEvent::DeleteByCategoryId(int categoryId)
{
    auto q = query::New("DELETE FROM events WHERE category_id = :CategoryId;");
    query::BindInt(q, ":CategoryId", categoryId);
    q.exec();
}

void TEvent::DeleteById(int id)
{
    auto q = query::New("DELETE FROM events WHERE id = :Id;");
    query::BindInt(q, ":Id", id);
    q.exec();
}

std::unique_ptr<TEvent> TEvent::FindById(int id)
{
    auto q = query::New("SELECT * FROM events WHERE id = :Id;");
    query::BindInt(q, ":Id", id);
    if (!q.executeStep()) throw ERecordNotFoundException(QStringLiteral("Event not found. [%1]").arg(id));
    auto event = std::make_unique<TEvent>();
    event->ReadRow(q, TColumns(q));
    return event;
}

void TEvent::InsertAll(const TEventList& events)
{
    if (events.empty()) return;
    TBatchInsert insert(InsertSql);
    const int title = insert.getIndex(":Title"), content = insert.getIndex(":Content"), date = insert.getIndex(":Date"),
              dateInd = insert.getIndex(":DateInd"), nonLeapYearProc = insert.getIndex(":NonLeapYearProc"),
              noticeDays = insert.getIndex(":NoticeDays"), categoryId = insert.getIndex(":CategoryId");
    insert.Execute(events.size(), [&](std::size_t i) {
        const TEvent& event = *events[i];
        insert.bind(title, event.FTitle);
        insert.bind(content, event.FContent);
        insert.bind(date, event.FDate);
        insert.bind(dateInd, event.FDateInd);
        insert.bind(nonLeapYearProc, static_cast<int>(event.FNonLeapYearProc));
        insert.bind(noticeDays, event.FNoticeDays);
        insert.bind(categoryId, event.FCategoryId);
    });
}

void TEvent::ImportAll(const TEventList& events)
{
    TUnitOfWork work;
    InsertAll(events);
    work.Commit();
}

TEventList TEvent::ReadList(TQuery& q)
{
    TEventList list;
    const TColumns columns(q);
    const int name = q.getColumnIndex("name");
    // Within one result a category id always joins the same name: decode it once
    // per category and let the events share the one text.
    QHash<int, QString> names;
    while (q.executeStep()) {
        auto event = std::make_unique<TEvent>();
        event->ReadRow(q, columns);
        // A query that keeps the events without a category row gives them no name.
        if (q.getColumn(name).isNull()) {
            event->FCategoryMissing = true;
        } else {
            auto known = names.constFind(event->FCategoryId);
            if (known == names.cend()) known = names.insert(event->FCategoryId, query::Text(q, name));
            event->FCategoryName = *known;
        }
        list.push_back(std::move(event));
    }
    return list;
}

QString EscapeLikeText(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    escaped.replace(QLatin1String("_"), QLatin1String("\\_"));
    escaped.replace(QLatin1String("%"), QLatin1String("\\%"));
    return escaped;
}

namespace {

// Runs the statement of Select on read.
template <class TRead> auto RunSelect(const TEventCondition& condition, TRead read)
{
    const TEventCondition c = condition;
    std::string where;
    const auto add = [&where](const char* clause) {
        where += where.empty() ? "WHERE " : " AND ";
        where += clause;
    };
    if (c.FromDate != -1) add(":FromDate <= date");
    if (c.ToDate != -1) add("date <= :ToDate");
    if (!c.Title.isEmpty()) add("title LIKE :Title ESCAPE '\\'");
    if (c.CategoryId != -1) add("category_id = :CategoryId");
    if (!c.Content.isEmpty()) add("content LIKE :Content ESCAPE '\\'");
    if (c.Kind) add(OccasionKindClause(*c.Kind).c_str());

    auto q = query::New(std::string(ListSql) + where + " ORDER BY date ASC, sort_order ASC" + ";");
    if (c.FromDate != -1) query::BindInt(q, ":FromDate", c.FromDate);
    if (c.ToDate != -1) query::BindInt(q, ":ToDate", c.ToDate);
    if (!c.Title.isEmpty()) query::BindText(q, ":Title", LikeText(c.Title));
    if (c.CategoryId != -1) query::BindInt(q, ":CategoryId", c.CategoryId);
    if (!c.Content.isEmpty()) query::BindText(q, ":Content", LikeText(c.Content));
    if (c.Kind && *c.Kind != TOccasionKind::Other) query::BindText(q, ":Kind", OccasionKindKey(*c.Kind));
    return read(q);
}

// Runs the statement of SelectWithoutCategory on read; none runs with a category criterion.
template <class TRead> void RunSelectWithoutCategory(const TEventCondition& condition, TRead read)
{
    if (condition.CategoryId != -1) return;
    std::string sql = "SELECT events.*, categories.name, categories.sort_order FROM events LEFT JOIN categories ON "
                      "events.category_id = categories.id WHERE categories.id IS NULL";
    if (condition.FromDate != -1) sql += " AND :FromDate <= date";
    if (condition.ToDate != -1) sql += " AND date <= :ToDate";
    if (!condition.Title.isEmpty()) sql += " AND title LIKE :Title ESCAPE '\\'";
    if (!condition.Content.isEmpty()) sql += " AND content LIKE :Content ESCAPE '\\'";
    if (condition.Kind) sql += " AND " + OccasionKindClause(*condition.Kind);
    // "+date": the few rows found are sorted afterwards; walking the whole table in the order of
    // the date index would read its rows out of order, a hundred times slower.
    sql += " ORDER BY +date ASC, events.id ASC;";

    auto q = query::New(sql);
    if (condition.FromDate != -1) query::BindInt(q, ":FromDate", condition.FromDate);
    if (condition.ToDate != -1) query::BindInt(q, ":ToDate", condition.ToDate);
    if (!condition.Title.isEmpty()) query::BindText(q, ":Title", LikeText(condition.Title));
    if (!condition.Content.isEmpty()) query::BindText(q, ":Content", LikeText(condition.Content));
    if (condition.Kind && *condition.Kind != TOccasionKind::Other)
        query::BindText(q, ":Kind", OccasionKindKey(*condition.Kind));
    read(q);
}

} // namespace

TEventList TEvent::Select(const TEventCondition& condition)
{
    return RunSelect(condition, [](TQuery& q) { return ReadList(q); });
}

TEventList TEvent::SelectWithoutCategory(const TEventCondition& condition)
{
    TEventList list;
    RunSelectWithoutCategory(condition, [&list](TQuery& q) { list = ReadList(q); });
    return list;
}

TEventList TEvent::Search(const TEventCondition& condition)
{
    TEventList found, orphans;
    {
        // Both reads see one state of the file; the lock goes before the result is shown.
        const TReadTransaction reading;
        found = Select(condition);
        orphans = SelectWithoutCategory(condition);
    }
    if (orphans.empty()) return found;
    TEventList merged;
    merged.reserve(found.size() + orphans.size());
    std::merge(std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()),
               std::make_move_iterator(orphans.begin()), std::make_move_iterator(orphans.end()),
               std::back_inserter(merged), [](const auto& a, const auto& b) { return a->Date() < b->Date(); });
    return merged;
}

TFoundEvents TEvent::SearchFound(const TEventCondition& condition)
{
    TFoundEvents found;
    std::size_t orphansStart = 0;
    {
        // Both reads see one state of the file; the lock goes before the result is shown.
        const TReadTransaction reading;
        RunSelect(condition, [&found](TQuery& q) { ReadFound(q, found); });
        orphansStart = found.FRows.size();
        RunSelectWithoutCategory(condition, [&found](TQuery& q) { ReadFound(q, found); });
    }
    // The events without a category row go in by date, after the others of their date.
    const auto start = found.FRows.begin() + std::ptrdiff_t(orphansStart);
    if (start != found.FRows.end())
        std::inplace_merge(found.FRows.begin(), start, found.FRows.end(),
                           [](const auto& a, const auto& b) { return a.Date < b.Date; });
    return found;
}

void TEvent::ReadFound(TQuery& q, TFoundEvents& found)
{
    const int id = q.getColumnIndex("id"), title = q.getColumnIndex("title"), date = q.getColumnIndex("date"),
              dateInd = q.getColumnIndex("date_ind"), categoryId = q.getColumnIndex("category_id"),
              name = q.getColumnIndex("name");
    // Each category's name once, by its id.
    QHash<int, int> nameIndexes;
    // Stateless: a title cut inside a character ends in a replacement character, as it
    // does when read on its own.
    QStringDecoder toUtf16(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    while (q.executeStep()) {
        int nameIndex = -1;
        if (!q.getColumn(name).isNull()) {
            const int category = query::Int(q, categoryId);
            auto known = nameIndexes.constFind(category);
            if (known == nameIndexes.cend()) {
                known = nameIndexes.insert(category, int(found.FNames.size()));
                found.FNames.push_back(query::Text(q, name));
            }
            nameIndex = *known;
        }
        // The title is decoded straight into the shared text, without a text of its own; a
        // UTF-16 text has at most as many units as its UTF-8 bytes.
        const SQLite::Column text = q.getColumn(title);
        const int bytes = text.getBytes();
        QString& titles = found.FTitles;
        const qsizetype start = titles.size();
        titles.resize(start + bytes);
        const QChar* end = toUtf16.appendToBuffer(titles.data() + start, QByteArrayView(text.getText(), bytes));
        titles.resize(end - titles.constData());
        found.FRows.push_back({query::Int(q, id), query::Int(q, date), query::Int(q, dateInd),
                               int(titles.size() - start), start, nameIndex});
    }
}

TEventList TEvent::FindListedByIds(const std::vector<int>& ids)
{
    if (ids.empty()) return {};
    std::string sql = "SELECT events.*, categories.name, categories.sort_order FROM events LEFT JOIN categories ON "
                      "events.category_id = categories.id WHERE events.id IN (";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i) sql += ',';
        sql += std::to_string(ids[i]);
    }
    sql += ");";
    auto q = query::New(sql);
    std::unordered_map<int, std::unique_ptr<TEvent>> byId;
    for (auto& event : ReadList(q)) byId.emplace(event->Id(), std::move(event));
    TEventList list;
    list.reserve(ids.size());
    for (const int id : ids) {
        auto found = byId.find(id);
        if (found != byId.end() && found->second) list.push_back(std::move(found->second));
    }
    return list;
}

std::optional<QString> TEvent::FindContentById(int id)
{
    auto q = query::New("SELECT content FROM events WHERE id = :Id;");
    query::BindInt(q, ":Id", id);
    if (!q.executeStep()) return std::nullopt;
    return query::Text(q, 0);
}

QString TFoundEvents::Title(int row) const
{
    const TRow& r = FRows[size_t(row)];
    return FTitles.mid(r.TitleStart, r.TitleLength);
}

QString TFoundEvents::CategoryName(int row) const
{
    const int index = FRows[size_t(row)].NameIndex;
    return index < 0 ? QString() : FNames[size_t(index)];
}

unsigned TFoundEvents::RowFaults(int row) const
{
    const TRow& r = FRows[size_t(row)];
    return RowFaultsOf(r.NameIndex < 0, r.Date, r.StoredDateInd);
}

std::vector<int> TFoundEvents::Ids() const
{
    std::vector<int> ids;
    ids.reserve(FRows.size());
    for (const TRow& r : FRows) ids.push_back(r.Id);
    return ids;
}

void TFoundEvents::Replace(int row, const TEvent& event)
{
    // The old title stays unused in the shared text: an edit adds only its own.
    int nameIndex = -1;
    if (!(event.RowFaults() & RowFaultNoCategory)) {
        nameIndex = int(FNames.size());
        FNames.push_back(event.CategoryName());
    }
    TRow& r = FRows[size_t(row)];
    r = {event.Id(), event.Date(), event.StoredDateInd(), int(event.Title().size()), FTitles.size(), nameIndex};
    FTitles += event.Title();
}

TEventList TEventsById::Next()
{
    // A few hundred ids to a statement: few statements, each short.
    constexpr std::size_t BatchSize = 500;
    TEventList batch;
    while (batch.empty() && FNext < FIds.size()) {
        const std::size_t end = std::min(FIds.size(), FNext + BatchSize);
        batch = TEvent::FindListedByIds(
            std::vector<int>(FIds.begin() + std::ptrdiff_t(FNext), FIds.begin() + std::ptrdiff_t(end)));
        FNext = end;
    }
    return batch;
}

std::unique_ptr<TEvent> TEvent::FindListedById(int id)
{
    auto q = query::New("SELECT events.*, categories.name, categories.sort_order FROM events LEFT JOIN categories ON "
                        "events.category_id = categories.id WHERE events.id = :Id;");
    query::BindInt(q, ":Id", id);
    TEventList list = ReadList(q);
    if (list.empty()) throw ERecordNotFoundException(QStringLiteral("Event not found. [%1]").arg(id));
    return std::move(list.front());
}

TEventList TEvent::SelectByMmdd(int mmdd, TSortOrder sortOrder, bool isLeapYear)
{
    const char* direction = sortOrder == TSortOrder::Asc ? "ASC" : "DESC";
    // The day's own month-day, and the 29 February events that the rule lists there too. The
    // clauses name the rule values by number: these must be the values stored for the rule.
    static_assert(static_cast<int>(TNonLeapYearProc::Dispaly228) == 1);
    static_assert(static_cast<int>(TNonLeapYearProc::Display301) == 2);
    const char* clause = " WHERE date_ind = :DateInd";
    if (const auto rule = TLeapDayRule::AlsoHolds(mmdd, isLeapYear)) {
        switch (*rule) {
        case TNonLeapYearProc::Dispaly228:
            clause = " WHERE date_ind = :DateInd OR (date_ind = 229 AND non_leap_year_proc = 1)";
            break;
        case TNonLeapYearProc::Display301:
            clause = " WHERE date_ind = :DateInd OR (date_ind = 229 AND non_leap_year_proc = 2)";
            break;
        case TNonLeapYearProc::Skip: break;
        }
    }

    auto q = query::New(std::string(ListSql) + clause + "  ORDER BY date " + direction + ", sort_order ASC" + ";");
    query::BindInt(q, ":DateInd", mmdd);
    return ReadList(q);
}

TEventOccurrenceList TEvent::SelectByDayRange(const QDate& first, const QDate& last, int categoryId)
{
    TEventOccurrenceList occurrences;
    const auto [start, end] = ClampSpan(first, last);
    if (!start.isValid()) return occurrences;

    std::string sql = std::string(ListSql) + "WHERE date_ind BETWEEN :From AND :To";
    if (categoryId != -1) sql += " AND category_id = :CategoryId";
    sql += " ORDER BY date ASC, sort_order ASC, events.id ASC;";

    // One range of month-days for each year the span touches: a span over the new year is two.
    for (QDate from = start; from <= end; from = QDate(from.year() + 1, 1, 1)) {
        const QDate to = std::min(end, QDate(from.year(), 12, 31));
        const int year = from.year();
        int lowest = MonthDay(from);
        int highest = MonthDay(to);
        // In a year without 29 February its events fall on 28 February or 1 March by their rule:
        // the range reaches their month-day whenever it holds either day.
        if (!IsLeapYear(year) && lowest <= 301 && highest >= 228) {
            lowest = std::min(lowest, 229);
            highest = std::max(highest, 229);
        }
        auto q = query::New(sql);
        query::BindInt(q, ":From", lowest);
        query::BindInt(q, ":To", highest);
        if (categoryId != -1) query::BindInt(q, ":CategoryId", categoryId);

        // The rows come by recorded date, then category position; a stable sort by the
        // falling day keeps that order within each day.
        const auto yearBegins = occurrences.size();
        for (auto& event : ReadList(q)) {
            // By the month-day the row holds, as the day view chooses its events.
            const QDate day = TLeapDayRule::FallingDay(year, event->StoredDateInd(), event->NonLeapYearProc());
            if (day.isValid() && from <= day && day <= to) occurrences.push_back({day, std::move(event)});
        }
        std::stable_sort(occurrences.begin() + std::ptrdiff_t(yearBegins), occurrences.end(),
                         [](const TEventOccurrence& a, const TEventOccurrence& b) { return a.Day < b.Day; });
    }
    return occurrences;
}

std::vector<QDate> TEvent::SelectDaysWithEvents(const QDate& first, const QDate& last)
{
    std::vector<QDate> days;
    const auto [start, end] = ClampSpan(first, last);
    if (!start.isValid()) return days;
    const auto holdsEvents = [](TQuery& q, int dateInd) {
        query::BindInt(q, ":DateInd", dateInd);
        const bool found = q.executeStep() && query::Int(q, 0) != 0;
        q.reset();
        return found;
    };
    // As the lists choose events: joined with their category row, so that a day is marked
    // exactly when its list shows something. Each look-up searches the month-day index and
    // finds the category by its key.
    auto ownDay = query::New("SELECT EXISTS (SELECT 1 FROM events JOIN categories ON events.category_id = "
                             "categories.id WHERE date_ind = :DateInd);");
    for (QDate day = start; day <= end; day = day.addDays(1)) {
        const int dateInd = MonthDay(day);
        bool found = false;
        if (const auto rule = TLeapDayRule::AlsoHolds(day)) {
            auto withLeapDay = query::New(
                "SELECT EXISTS (SELECT 1 FROM events JOIN categories ON events.category_id = categories.id WHERE "
                "date_ind = :DateInd) OR EXISTS (SELECT 1 FROM events JOIN categories ON events.category_id = "
                "categories.id WHERE date_ind = 229 AND non_leap_year_proc = :NonLeapYearProc);");
            query::BindInt(withLeapDay, ":NonLeapYearProc", static_cast<int>(*rule));
            found = holdsEvents(withLeapDay, dateInd);
        } else {
            found = holdsEvents(ownDay, dateInd);
        }
        if (found) days.push_back(day);
    }
    return days;
}

namespace {

// The key of event_occasions joined to the due statements' events, for the kind of each.
constexpr const char* KindJoin = "LEFT JOIN event_occasions ON event_occasions.event_id = events.id ";

// The kind of the stored key a due statement read: no row (NULL) and a key this version
// does not know are その他. Compared as the stored UTF-8 bytes, without making a text.
TOccasionKind KindOfStoredKey(const SQLite::Column& column)
{
    if (column.isNull()) return TOccasionKind::Other;
    static const std::vector<std::pair<QByteArray, TOccasionKind>> keys = [] {
        std::vector<std::pair<QByteArray, TOccasionKind>> named;
        for (const TOccasionKind kind : OccasionKindsInOrder)
            if (kind != TOccasionKind::Other) named.emplace_back(OccasionKindKey(kind).toUtf8(), kind);
        return named;
    }();
    const std::string_view stored(static_cast<const char*>(column.getBlob()), std::size_t(column.getBytes()));
    for (const auto& [key, kind] : keys)
        if (stored == std::string_view(key.constData(), std::size_t(key.size()))) return kind;
    return TOccasionKind::Other;
}

// Whether the due statements can read the day: a day of the years 1 to 9999.
bool IsDueReadable(const QDate& day) { return day.isValid() && day <= QDate(9999, 12, 31) && day >= QDate(1, 1, 1); }

// Runs the due statements of the day and gives each due row to read with its due day and
// its month-day, rule and notice days as read.
// selectFrom is the statement up to its condition, with the columns date_ind,
// non_leap_year_proc and notice_days among its columns.
// The notice days of a row say how far its month-day may lie ahead: for each number of
// days n the rows with n notice days are looked up in the month-days of day .. day + n
// (two ranges over the year end), by one seek of the index on notice days and month-day.
// 365 and more reach every day: one statement reads them all, through the same index
// (the "+" keeps the engine from taking the month-day index, which would read every row).
template <class TRead> void ReadDueRows(const QDate& day, const std::string& selectFrom, TRead read)
{
    auto withDays = query::New(selectFrom + "WHERE notice_days = :NoticeDays AND date_ind BETWEEN :From AND :To;");
    auto withAYear = query::New(selectFrom + "WHERE notice_days >= " + std::to_string(NoticeYear) +
                                " AND +date_ind BETWEEN :From AND :To;");
    // Both statements have the same columns.
    const int dateInd = withDays.getColumnIndex("date_ind"), proc = withDays.getColumnIndex("non_leap_year_proc"),
              notice = withDays.getColumnIndex("notice_days");
    for (int days = 0; days <= NoticeYear; ++days) {
        TQuery& q = days < NoticeYear ? withDays : withAYear;
        const auto [start, end] = ClampSpan(day, day.addDays(days));
        for (QDate from = start; from <= end; from = QDate(from.year() + 1, 1, 1)) {
            const QDate to = std::min(end, QDate(from.year(), 12, 31));
            int lowest = MonthDay(from);
            int highest = MonthDay(to);
            if (!IsLeapYear(from.year()) && lowest <= 301 && highest >= 228) {
                lowest = std::min(lowest, 229);
                highest = std::max(highest, 229);
            }
            if (days < NoticeYear) query::BindInt(q, ":NoticeDays", days);
            query::BindInt(q, ":From", lowest);
            query::BindInt(q, ":To", highest);
            // The rows of one seek come by month-day, many of them on one: the due day of the
            // last month-day, rule and notice days read serves the rows after it that share them.
            std::optional<std::tuple<int, int, int>> lastKey;
            QDate due;
            while (q.executeStep()) {
                const std::tuple key{query::Int(q, dateInd), query::Int(q, proc), query::Int(q, notice)};
                if (key != lastKey) {
                    due = TNoticeRule::DueDay(day, std::get<0>(key), TEvent::IntToNonLeapYearProc(std::get<1>(key)),
                                              std::get<2>(key));
                    lastKey = key;
                }
                // A row reached by both ranges of a span over the year end is kept once.
                if (due.isValid() && from <= due && due <= to) read(q, due, key);
            }
            q.reset();
        }
    }
}

// Puts the due rows in the order of the span lists: by the day, then the recorded date, then
// the category's position, the keys made once rather than at every comparison. keyOf gives
// a row's day, recorded date, category id and id. The rows are moved into place where they
// are, so that the list is held once.
template <class TRows, class TKeyOf> void SortAsSpanLists(TRows& rows, TKeyOf keyOf)
{
    QHash<int, int> position;
    for (const auto& category : TCategory::AllOrderBySortOrder()) position.insert(category->Id(), position.size());
    // Each key packed into two unsigned words that compare as the key does: the day's
    // Julian day (positive for the years 1 to 9999) above the recorded date, the category's
    // position above the id, the signed numbers with their sign bit flipped.
    const auto word = [](quint32 high, int low) { return quint64(high) << 32 | (quint32(low) ^ 0x80000000u); };
    using TKey = std::pair<quint64, quint64>;
    std::vector<std::pair<TKey, size_t>> order;
    order.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto [day, date, categoryId, id] = keyOf(rows[i]);
        order.emplace_back(TKey{word(quint32(day.toJulianDay()), date), word(quint32(position.value(categoryId)), id)},
                           i);
    }
    std::sort(order.begin(), order.end());
    // The place of each row, then each row swapped into its place until every place holds its own.
    std::vector<size_t> place(rows.size());
    for (size_t k = 0; k < order.size(); ++k) place[order[k].second] = k;
    for (size_t i = 0; i < place.size(); ++i) {
        while (place[i] != i) {
            const size_t to = place[i];
            std::swap(rows[i], rows[to]);
            std::swap(place[i], place[to]);
        }
    }
}

} // namespace

TEventOccurrenceList TEvent::SelectDue(const QDate& day, bool withKinds)
{
    TEventOccurrenceList occurrences;
    if (!IsDueReadable(day)) return occurrences;

    std::string sql = "SELECT events.*, categories.name, categories.sort_order";
    if (withKinds) sql += ", event_occasions.kind";
    sql += " FROM events JOIN categories ON events.category_id = categories.id ";
    if (withKinds) sql += KindJoin;
    std::optional<TColumns> columns;
    int name = -1, kind = -1;
    // Within one result a category id always joins the same name: decoded once per category.
    QHash<int, QString> names;
    ReadDueRows(day, sql, [&](TQuery& q, const QDate& due, const auto&) {
        if (!columns) {
            columns.emplace(q);
            name = q.getColumnIndex("name");
            if (withKinds) kind = q.getColumnIndex("kind");
        }
        auto event = std::make_unique<TEvent>();
        event->ReadRow(q, *columns);
        auto known = names.constFind(event->FCategoryId);
        if (known == names.cend()) known = names.insert(event->FCategoryId, query::Text(q, name));
        event->FCategoryName = *known;
        occurrences.push_back(
            {due, std::move(event), withKinds ? KindOfStoredKey(q.getColumn(kind)) : TOccasionKind::Other});
    });
    SortAsSpanLists(occurrences, [](const TEventOccurrence& o) {
        return std::tuple{o.Day, o.Event->Date(), o.Event->CategoryId(), o.Event->Id()};
    });
    return occurrences;
}

TDueEventList TEvent::SelectDueEvents(const QDate& day, bool withContent, bool withKinds)
{
    TDueEventList rows;
    if (!IsDueReadable(day)) return rows;

    // The columns the lists write, by position.
    enum { Id, Title, Date, DateInd, Proc, Notice, CategoryId, Name, Extra };
    std::string sql = "SELECT events.id, events.title, events.date, events.date_ind, events.non_leap_year_proc, "
                      "events.notice_days, events.category_id, categories.name";
    const int content = withContent ? Extra : -1;
    const int kind = withKinds ? Extra + (withContent ? 1 : 0) : -1;
    if (withContent) sql += ", events.content";
    if (withKinds) sql += ", event_occasions.kind";
    sql += " FROM events JOIN categories ON events.category_id = categories.id ";
    if (withKinds) sql += KindJoin;
    QHash<int, QString> names;
    ReadDueRows(day, sql, [&](TQuery& q, const QDate& due, const std::tuple<int, int, int>& key) {
        TDueEvent& row = rows.emplace_back();
        row.Day = due;
        row.Id = query::Int(q, Id);
        row.Title = query::Text(q, Title);
        row.Date = query::Int(q, Date);
        std::tie(row.StoredDateInd, std::ignore, row.NoticeDays) = key;
        row.NonLeapYearProc = IntToNonLeapYearProc(std::get<1>(key));
        row.CategoryId = query::Int(q, CategoryId);
        auto known = names.constFind(row.CategoryId);
        if (known == names.cend()) known = names.insert(row.CategoryId, query::Text(q, Name));
        row.CategoryName = *known;
        if (content >= 0) row.Content = query::Text(q, content);
        if (kind >= 0) row.Kind = KindOfStoredKey(q.getColumn(kind));
    });
    SortAsSpanLists(rows, [](const TDueEvent& row) { return std::tuple{row.Day, row.Date, row.CategoryId, row.Id}; });
    return rows;
}

void TEvent::Save()
{
    // The insert and the read-back take effect together: a failure of either (a locked file
    // among them) stores nothing, so the caller's report "not changed" is true and a retry
    // stores the event once.
    TUnitOfWork work;
    TEvent stored;
    bool found = false;
    {
        auto insert = query::New(InsertSql);
        BindValues(insert);
        insert.exec();

        auto readBack = query::New("SELECT * FROM events WHERE rowid = last_insert_rowid();");
        found = readBack.executeStep();
        if (found) stored.ReadRow(readBack, TColumns(readBack));
    } // the statements end before the commit, so that it leaves no lock behind
    work.Commit();
    // This object takes the stored values only once they are stored.
    if (found) *this = std::move(stored);
}

void TEvent::Update()
{
    const auto stored = FindById(FId);
    if (SameStoredFields(*stored)) return;

    auto q = query::New("UPDATE events SET title = :Title, content = :Content, date = :Date, date_ind = :DateInd, "
                        "non_leap_year_proc = :NonLeapYearProc, notice_days = :NoticeDays, category_id = "
                        ":CategoryId, updated_at = CURRENT_TIMESTAMP WHERE id = :Id;");
    BindValues(q);
    query::BindInt(q, ":Id", FId);
    q.exec();
}
