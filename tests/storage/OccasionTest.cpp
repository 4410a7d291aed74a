// The kind of an event in its own table, and the lists that read events with the text of
// their day: the day list and the span of days, a memorial's one-off days among them.
#include "StorageCheck.h"
#include "storage/MCategory.h"
#include "storage/MDataBaseQuery.h"
#include "storage/MOccasion.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

class OccasionTest : public DatabaseTest {
protected:
    int family = db.AddCategory(QStringLiteral("家族"));
    int work = db.AddCategory(QStringLiteral("仕事"));

    int Add(int y, int m, int d, const char* title, TOccasionKind kind, int category = -1, int nonLeapYearProc = 0)
    {
        const int id =
            db.AddEvent(y, m, d, QString::fromUtf8(title), category == -1 ? family : category, nonLeapYearProc);
        TOccasion::SetKind(id, kind);
        return id;
    }
    std::string KeyOf(int id)
    {
        return db.ScalarText("SELECT kind FROM event_occasions WHERE event_id = " + std::to_string(id) + ";")
            .toStdString();
    }
    int Rows() { return db.ScalarInt("SELECT COUNT(*) FROM event_occasions;"); }
};

// "title:occasion" for each row of a day list.
QStringList Listed(const TOccasionDay& day)
{
    QStringList rows;
    for (std::size_t i = 0; i < day.Events.size(); ++i) rows << day.Events[i]->Title() + ":" + day.Occasions[i];
    return rows;
}

// "yyyy-mm-dd title:occasion" for each occurrence of a span.
QStringList Listed(const TEventOccurrenceList& occurrences)
{
    QStringList rows;
    for (const auto& o : occurrences) rows << o.Day.toString(Qt::ISODate) + " " + o.Event->Title() + ":" + o.Occasion();
    return rows;
}

} // namespace

TEST_F(OccasionTest, AKindIsStoredInItsOwnRowAndOtherStoresNone)
{
    const int id = db.AddEvent(1990, 5, 1, QStringLiteral("母"), family);
    EXPECT_EQ(TOccasion::StoredKey(id), QString());
    TOccasion::SetKind(id, TOccasionKind::Birthday);
    EXPECT_EQ(KeyOf(id), "birthday");
    TOccasion::SetKind(id, TOccasionKind::Memorial);
    EXPECT_EQ(KeyOf(id), "memorial");
    EXPECT_EQ(Rows(), 1);
    TOccasion::SetKind(id, TOccasionKind::Other);
    EXPECT_EQ(Rows(), 0);
    // The events table itself is never touched.
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events;"), 1);
}

TEST_F(OccasionTest, SavingWithAKindStoresBothOrNeither)
{
    TEvent event;
    event.SetTitle(QStringLiteral("結婚"));
    event.SetYmd(2000, 6, 1);
    event.SetCategoryId(family);
    TOccasion::SaveWithKind(event, TOccasionKind::Wedding);
    ASSERT_GT(event.Id(), 0);
    EXPECT_EQ(KeyOf(event.Id()), "wedding");

    // A refused insert (no such category) stores no event and no kind, and the object keeps
    // its values.
    TEvent refused;
    refused.SetTitle(QStringLiteral("x"));
    refused.SetYmd(2000, 6, 1);
    refused.SetCategoryId(999);
    EXPECT_THROW(TOccasion::SaveWithKind(refused, TOccasionKind::Birthday), EDataBaseError);
    EXPECT_EQ(refused.Id(), -1);
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events;"), 1);
    EXPECT_EQ(Rows(), 1);
}

TEST_F(OccasionTest, ImportingStoresEveryEventWithItsKindOrNothing)
{
    // An event stored before keeps its own kind; ids already used are never reused.
    const int earlier = Add(1980, 1, 1, "前からある", TOccasionKind::Memorial);
    const int deleted = db.AddEvent(1981, 1, 1, QStringLiteral("消した"), family);
    TEvent::DeleteById(deleted);
    const auto make = [&](const char* title, int category) {
        auto event = std::make_unique<TEvent>();
        event->SetTitle(QString::fromUtf8(title));
        event->SetYmd(1990, 5, 9);
        event->SetCategoryId(category);
        return event;
    };
    TEventList events;
    events.push_back(make("誕生日の人", family));
    events.push_back(make("その他の日", family));
    events.push_back(make("結婚した人", work));
    TOccasion::ImportAllWithKinds(events, {TOccasionKind::Birthday, TOccasionKind::Other, TOccasionKind::Wedding});
    const auto idOf = [&](const char* title) {
        return db.ScalarInt("SELECT id FROM events WHERE title = '" + std::string(title) + "';");
    };
    EXPECT_EQ(KeyOf(idOf("誕生日の人")), "birthday");
    EXPECT_EQ(TOccasion::StoredKey(idOf("その他の日")), QString());
    EXPECT_EQ(KeyOf(idOf("結婚した人")), "wedding");
    EXPECT_EQ(KeyOf(earlier), "memorial");
    EXPECT_EQ(Rows(), 3);

    // A refused row (no such category) stores neither events nor kinds.
    TEventList refused;
    refused.push_back(make("a", family));
    refused.push_back(make("b", 999));
    EXPECT_THROW(TOccasion::ImportAllWithKinds(refused, {TOccasionKind::Birthday, TOccasionKind::Birthday}),
                 EDataBaseError);
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events;"), 4);
    EXPECT_EQ(Rows(), 3);
}

TEST_F(OccasionTest, AKeyOfALaterVersionReadsAsOtherAndStaysUntilTheKindIsChanged)
{
    const int id = db.AddEvent(2010, 4, 1, QStringLiteral("入学"), family);
    db.Connection().ExecSQL(
        ("INSERT INTO event_occasions (event_id, kind) VALUES (" + std::to_string(id) + ", 'graduation');").c_str());
    EXPECT_EQ(TOccasion::StoredKey(id), QStringLiteral("graduation"));
    EXPECT_EQ(TOccasion::KindsByMonthDays(401, 401).Kind(id), TOccasionKind::Other);
    EXPECT_EQ(Listed(TOccasion::SelectDay(QDate(2020, 4, 1), TSortOrder::Asc)), QStringList{"入学:10年"});

    // Saved without a kind (the user left it as it showed): the row keeps the unknown key.
    auto event = TEvent::FindById(id);
    event->SetTitle(QStringLiteral("入学式"));
    TOccasion::UpdateWithKind(*event, std::nullopt);
    EXPECT_EQ(KeyOf(id), "graduation");
    EXPECT_EQ(TEvent::FindById(id)->Title(), QStringLiteral("入学式"));
    // A chosen kind replaces it.
    TOccasion::UpdateWithKind(*event, TOccasionKind::Anniversary);
    EXPECT_EQ(KeyOf(id), "anniversary");
}

TEST_F(OccasionTest, DeletingAnEventOrItsCategoryTakesItsKindAlong)
{
    const int a = Add(1990, 1, 2, "a", TOccasionKind::Birthday);
    Add(1990, 1, 3, "b", TOccasionKind::Birthday, work);
    Add(1990, 1, 4, "c", TOccasionKind::Memorial, work);
    TEvent::DeleteById(a);
    EXPECT_EQ(Rows(), 2);
    TCategory::DeleteWithEvents(work);
    EXPECT_EQ(Rows(), 0);
}

TEST_F(OccasionTest, TheDayListSaysWhatTheDayIsForEachKind)
{
    Add(1964, 4, 6, "還暦", TOccasionKind::Birthday);
    Add(2024, 4, 6, "誕生", TOccasionKind::Birthday);
    Add(1999, 4, 6, "結婚", TOccasionKind::Wedding);
    Add(2022, 4, 6, "祖父", TOccasionKind::Memorial);
    Add(2010, 4, 6, "創業", TOccasionKind::Anniversary);
    Add(2000, 4, 6, "その他", TOccasionKind::Other);
    Add(2030, 4, 6, "未来", TOccasionKind::Birthday);
    EXPECT_EQ(Listed(TOccasion::SelectDay(QDate(2024, 4, 6), TSortOrder::Asc)),
              (QStringList{"還暦:満60歳 還暦", "結婚:25周年 銀婚式", "その他:24年", "創業:14周年", "祖父:三回忌",
                           "誕生:生まれた日", "未来:"}));
}

TEST_F(OccasionTest, ATwentyNinthOfFebruaryCountsFromTheYearOfTheDayItIsListedOn)
{
    Add(2020, 2, 29, "228", TOccasionKind::Birthday, -1, 1);
    Add(2020, 2, 29, "301", TOccasionKind::Wedding, -1, 2);
    Add(2020, 2, 29, "skip", TOccasionKind::Memorial, -1, 0);
    Add(2021, 2, 28, "28日", TOccasionKind::Birthday);
    const struct {
        QDate day;
        QStringList rows;
    } cases[] = {
        {QDate(2021, 2, 28), {"228:満1歳", "28日:生まれた日"}},
        {QDate(2021, 3, 1), {"301:1周年 紙婚式"}},
        {QDate(2024, 2, 29), {"228:満4歳", "301:4周年", "skip:4年"}},
        {QDate(2024, 2, 28), {"28日:満3歳"}},
        {QDate(2025, 3, 1), {"301:5周年 木婚式"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Listed(TOccasion::SelectDay(c.day, TSortOrder::Asc)), c.rows)
            << c.day.toString(Qt::ISODate).toStdString();
}

TEST_F(OccasionTest, AMemorialsOneOffDaysAreListedOnTheirDayOnlyInTheYearTheyFall)
{
    Add(2026, 11, 20, "叔母", TOccasionKind::Memorial, work);
    Add(2026, 11, 20, "祖母", TOccasionKind::Memorial);
    Add(2026, 11, 20, "記念", TOccasionKind::Anniversary); // no one-off days for other kinds
    Add(1990, 1, 7, "父", TOccasionKind::Birthday);
    Add(2030, 1, 7, "後", TOccasionKind::Other);
    const struct {
        QDate day;
        TSortOrder order;
        QStringList rows;
    } cases[] = {
        // 四十九日 across the year end, placed by its recorded date among the day's events; one
        // date's in the order of their categories either way, as the day's own events.
        {QDate(2027, 1, 7), TSortOrder::Asc, {"父:満37歳", "祖母:四十九日", "叔母:四十九日", "後:"}},
        {QDate(2027, 1, 7), TSortOrder::Desc, {"後:", "祖母:四十九日", "叔母:四十九日", "父:満37歳"}},
        {QDate(2027, 2, 27), TSortOrder::Asc, {"祖母:百か日", "叔母:百か日"}},
        // The same month-days a year later are no one-off days.
        {QDate(2028, 1, 7), TSortOrder::Asc, {"父:満38歳", "後:"}},
        {QDate(2028, 2, 27), TSortOrder::Asc, {}},
        {QDate(2027, 11, 20), TSortOrder::Asc, {"祖母:一周忌", "記念:1周年", "叔母:一周忌"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Listed(TOccasion::SelectDay(c.day, c.order)), c.rows) << c.day.toString(Qt::ISODate).toStdString();
}

TEST_F(OccasionTest, TheSpanCarriesKindsTextsAndOneOffDaysInDayOrder)
{
    Add(2026, 11, 20, "祖母", TOccasionKind::Memorial);
    Add(2026, 12, 31, "祖父", TOccasionKind::Memorial, work);
    Add(2000, 1, 7, "兄", TOccasionKind::Birthday);
    Add(1980, 2, 17, "結婚", TOccasionKind::Wedding, work);
    const auto all = TOccasion::SelectByDayRange(QDate(2027, 1, 1), QDate(2027, 3, 1));
    EXPECT_EQ(Listed(all),
              (QStringList{"2027-01-07 兄:満27歳", "2027-01-07 祖母:四十九日", "2027-02-17 結婚:47周年",
                           "2027-02-17 祖父:四十九日", "2027-02-27 祖母:百か日"}));
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0].Kind, TOccasionKind::Birthday);
    EXPECT_EQ(all[1].Kind, TOccasionKind::Memorial);
    EXPECT_EQ(all[2].Kind, TOccasionKind::Wedding);

    // A span over the year end, of one category.
    EXPECT_EQ(Listed(TOccasion::SelectByDayRange(QDate(2026, 12, 1), QDate(2027, 2, 20), work)),
              (QStringList{"2026-12-31 祖父:", "2027-02-17 結婚:47周年", "2027-02-17 祖父:四十九日"}));
    // The one-off day on the span's first and last days.
    EXPECT_EQ(Listed(TOccasion::SelectByDayRange(QDate(2027, 2, 27), QDate(2027, 2, 27))),
              QStringList{"2027-02-27 祖母:百か日"});
}

TEST_F(OccasionTest, EveryOneOffDayOfASpanIsListedOnceInOrderWhateverItsLength)
{
    // A memorial recorded on every day from 2026-10-01 to 2027-03-31, titled by its date: each
    // day of the spans below is the 百か日 of one and the 四十九日 of another.
    const QDate firstRecorded(2026, 10, 1), lastRecorded(2027, 3, 31);
    {
        TUnitOfWork many;
        for (QDate d = firstRecorded; d <= lastRecorded; d = d.addDays(1))
            Add(d.year(), d.month(), d.day(), d.toString(Qt::ISODate).toUtf8().constData(), TOccasionKind::Memorial);
        many.Commit();
    }
    // Spans shorter and longer than the 51 days between the two one-off days, and the lengths
    // at which the days recorded for them meet.
    for (const int days : {1, 2, 50, 51, 52, 53, 120}) {
        const QDate first(2027, 2, 10), last = first.addDays(days - 1);
        QStringList expected;
        for (QDate day = first; day <= last; day = day.addDays(1)) {
            // On one day the earlier recorded date comes first: its 百か日, then the 四十九日.
            for (const auto& [after, name] : {std::pair{99, "百か日"}, std::pair{48, "四十九日"}}) {
                const QDate recorded = day.addDays(-after);
                if (recorded < firstRecorded || recorded > lastRecorded) continue;
                expected << day.toString(Qt::ISODate) + " " + recorded.toString(Qt::ISODate) + ":" +
                        QString::fromUtf8(name);
            }
        }
        QStringList oneOffs = Listed(TOccasion::SelectByDayRange(first, last));
        // The memorials' own days (一周忌 and later) fall outside these spans; their anniversary
        // entries of the recorded month-days are not one-off days.
        oneOffs = oneOffs.filter(QRegularExpression(QStringLiteral("(百か日|四十九日)$")));
        EXPECT_EQ(oneOffs, expected) << days << " days";
    }
}

namespace {

int CollectStatement(unsigned, void* context, void* statement, void*)
{
    static_cast<std::vector<std::string>*>(context)->push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
    return 0;
}

QStringList PlanOf(const std::string& sql)
{
    SQLite::Statement plan(Db(), "EXPLAIN QUERY PLAN " + sql);
    QStringList steps;
    while (plan.executeStep()) steps << QString::fromStdString(plan.getColumn("detail").getString());
    return steps;
}

} // namespace

TEST_F(OccasionTest, KindsAndOneOffDaysAreReadThroughIndexesNeverByAScan)
{
    // Many kinds, so that a plan starting from the table of kinds would show.
    {
        TUnitOfWork many;
        for (int i = 0; i < 200; ++i)
            Add(1900 + i % 100, 1 + i % 12, 1 + i % 28, "m", i % 2 ? TOccasionKind::Memorial : TOccasionKind::Birthday);
        many.Commit();
    }
    std::vector<std::string> statements;
    sqlite3* handle = Db().getHandle();
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, CollectStatement, &statements);
    (void)TOccasion::SelectDay(QDate(2027, 1, 7), TSortOrder::Asc);
    (void)TOccasion::SelectByDayRange(QDate(2026, 12, 20), QDate(2027, 1, 10));
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);

    int kindReads = 0, oneOffReads = 0;
    for (const auto& sql : statements) {
        if (sql.find("event_occasions") == std::string::npos || sql.find("sqlite_master") != std::string::npos)
            continue;
        SCOPED_TRACE(sql);
        const QStringList steps = PlanOf(sql);
        const QString plan = steps.join(QStringLiteral(" | "));
        if (sql.find("events.date BETWEEN") != std::string::npos) {
            ++oneOffReads;
            EXPECT_TRUE(
                plan.startsWith(QStringLiteral("SEARCH events USING INDEX index_events_on_date (date>? AND date<?)")))
                << plan.toStdString();
        } else {
            ++kindReads;
            EXPECT_TRUE(plan.startsWith(QStringLiteral("SEARCH events USING COVERING INDEX index_events_on_date_ind")))
                << plan.toStdString();
        }
        EXPECT_TRUE(steps.filter(QStringLiteral("SEARCH event_occasions USING INTEGER PRIMARY KEY")).size() == 1)
            << plan.toStdString();
        EXPECT_TRUE(steps.filter(QRegularExpression(QStringLiteral("^SCAN"))).isEmpty()) << plan.toStdString();
    }
    // The day: one read of kinds and two of one-off days (the recorded dates of its 百か日 and
    // its 四十九日); the span over the year end, three weeks: a read of kinds per year and two
    // of one-off days.
    EXPECT_EQ(kindReads, 3);
    EXPECT_EQ(oneOffReads, 4);
}

TEST_F(OccasionTest, AFileWithoutTheTableOfKindsReadsEveryEventAsOther)
{
    const int id = db.AddEvent(2000, 1, 7, QStringLiteral("a"), family);
    db.Connection().ExecSQL("DROP TABLE event_occasions;");
    EXPECT_EQ(TOccasion::StoredKey(id), QString());
    EXPECT_EQ(Listed(TOccasion::SelectDay(QDate(2027, 1, 7), TSortOrder::Asc)), QStringList{"a:27年"});
    EXPECT_EQ(Listed(TOccasion::SelectByDayRange(QDate(2027, 1, 1), QDate(2027, 1, 31))),
              QStringList{"2027-01-07 a:27年"});
}

TEST_F(OccasionTest, TheSearchFindsTheEventsOfAKindAndOtherTakesUnknownKeysToo)
{
    Add(1990, 1, 1, "誕生", TOccasionKind::Birthday);
    Add(1991, 1, 1, "命日", TOccasionKind::Memorial, work);
    Add(1992, 1, 1, "なし", TOccasionKind::Other);
    const int unknown = db.AddEvent(1993, 1, 1, QStringLiteral("未知"), family);
    db.Connection().ExecSQL(
        ("INSERT INTO event_occasions (event_id, kind) VALUES (" + std::to_string(unknown) + ", 'graduation');")
            .c_str());
    // Rows only another tool writes: events without their category row, found by the search too.
    db.Connection().ExecSQL("PRAGMA foreign_keys = OFF;");
    const int orphanBirthday = db.AddEvent(1994, 1, 1, QStringLiteral("孤児誕生"), 999);
    Add(1995, 1, 1, "孤児", TOccasionKind::Other, 999);
    TOccasion::SetKind(orphanBirthday, TOccasionKind::Birthday);
    db.Connection().ExecSQL("PRAGMA foreign_keys = ON;");

    const auto found = [](std::optional<TOccasionKind> kind, int categoryId = -1) {
        TEventCondition condition;
        condition.Kind = kind;
        condition.CategoryId = categoryId;
        return TitlesOf(TEvent::Search(condition));
    };
    EXPECT_EQ(found(std::nullopt), (QStringList{"誕生", "命日", "なし", "未知", "孤児誕生", "孤児"}));
    EXPECT_EQ(found(TOccasionKind::Birthday), (QStringList{"誕生", "孤児誕生"}));
    EXPECT_EQ(found(TOccasionKind::Memorial), QStringList{"命日"});
    EXPECT_EQ(found(TOccasionKind::Wedding), QStringList{});
    EXPECT_EQ(found(TOccasionKind::Other), (QStringList{"なし", "未知", "孤児"}));
    EXPECT_EQ(found(TOccasionKind::Memorial, family), QStringList{});
    EXPECT_EQ(found(TOccasionKind::Memorial, work), QStringList{"命日"});
}

TEST_F(OccasionTest, TheDueEventsOfADayCarryTheirKindsAndTheTextOfTheirDay)
{
    // Due on 2024-12-30: a birthday on 1 January with 3 notice days, a wedding on the day, a
    // memorial whose notice does not reach; an event of その他 says its years.
    const int mother = Add(1950, 1, 1, "母", TOccasionKind::Birthday);
    const int wedding = Add(1999, 12, 30, "結婚", TOccasionKind::Wedding);
    const int grandfather = Add(2010, 1, 5, "祖父", TOccasionKind::Memorial);
    const int shop = db.AddEvent(2014, 12, 31, QStringLiteral("開店"), work);
    for (const auto& [id, days] : {std::pair{mother, 3}, {wedding, 0}, {grandfather, 2}, {shop, 1}})
        db.Connection().ExecSQL(
            ("UPDATE events SET notice_days = " + std::to_string(days) + " WHERE id = " + std::to_string(id) + ";")
                .c_str());

    EXPECT_EQ(Listed(TOccasion::SelectDue(QDate(2024, 12, 30))),
              (QStringList{"2024-12-30 結婚:25周年 銀婚式", "2024-12-31 開店:10年", "2025-01-01 母:満75歳"}));
}

TEST_F(OccasionTest, TheCompactDueEventsAreTheDueOccurrencesFieldForField)
{
    // Every kind, a key this version does not know, no kind, a detail text, a month-day the
    // row holds against its date, 29 February by its rule, in two categories.
    const int mother = Add(1950, 1, 1, "母", TOccasionKind::Birthday);
    const int wedding = Add(1999, 12, 30, "結婚", TOccasionKind::Wedding, work);
    const int grandfather = Add(2010, 1, 5, "祖父", TOccasionKind::Memorial);
    const int shop = Add(2014, 12, 31, "開店", TOccasionKind::Anniversary, work);
    const int leap = Add(2000, 2, 29, "閏", TOccasionKind::Birthday, family, 2);
    const int unknown = db.AddEvent(2001, 1, 2, QStringLiteral("未知"), work);
    const int plain = db.AddEvent(2002, 3, 1, QStringLiteral("なし"), family);
    db.Connection().ExecSQL(
        ("INSERT INTO event_occasions (event_id, kind) VALUES (" + std::to_string(unknown) + ", 'someday');").c_str());
    db.Connection().ExecSQL(
        ("UPDATE events SET content = '詳しく', date_ind = 102 WHERE id = " + std::to_string(grandfather) + ";")
            .c_str());
    for (const auto& [id, days] :
         {std::pair{mother, 3}, {wedding, 0}, {grandfather, 7}, {shop, 1}, {leap, 30}, {unknown, 365}, {plain, 2}})
        db.Connection().ExecSQL(
            ("UPDATE events SET notice_days = " + std::to_string(days) + " WHERE id = " + std::to_string(id) + ";")
                .c_str());

    for (const QDate& day : {QDate(2024, 12, 30), QDate(2025, 2, 27), QDate(2025, 1, 2), QDate(2027, 12, 31)}) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        const TEventOccurrenceList occurrences = TOccasion::SelectDue(day);
        ASSERT_FALSE(occurrences.empty());
        for (const bool withContent : {true, false}) {
            const TDueEventList events = TOccasion::SelectDueEvents(day, withContent);
            ASSERT_EQ(events.size(), occurrences.size());
            for (std::size_t i = 0; i < events.size(); ++i) {
                const TDueEvent& e = events[i];
                const TEvent& o = *occurrences[i].Event;
                SCOPED_TRACE(o.Title().toStdString());
                EXPECT_EQ(e.Day, occurrences[i].Day);
                EXPECT_EQ(e.Kind, occurrences[i].Kind);
                EXPECT_EQ(std::tuple(e.Id, e.Date, e.StoredDateInd, e.NonLeapYearProc, e.NoticeDays, e.CategoryId),
                          std::tuple(o.Id(), o.Date(), o.StoredDateInd(), o.NonLeapYearProc(), o.NoticeDays(),
                                     o.CategoryId()));
                EXPECT_EQ(e.CategoryName, o.CategoryName());
                EXPECT_EQ(e.Title, o.Title());
                EXPECT_EQ(e.Content, withContent ? o.Content() : QString());
                EXPECT_EQ(e.RowFaults(), o.RowFaults());
            }
        }
    }
    // The kinds as stored; the unknown key and the event without a row are その他.
    std::map<QString, TOccasionKind> kinds;
    for (const auto& e : TOccasion::SelectDueEvents(QDate(2024, 12, 30), false)) kinds[e.Title] = e.Kind;
    EXPECT_EQ(kinds,
              (std::map<QString, TOccasionKind>{{"母", TOccasionKind::Birthday},
                                                {"結婚", TOccasionKind::Wedding},
                                                {"祖父", TOccasionKind::Memorial},
                                                {"開店", TOccasionKind::Anniversary},
                                                {"未知", TOccasionKind::Other}}));
}
