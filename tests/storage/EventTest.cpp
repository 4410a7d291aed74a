// Event records: the new event, the insert with its read-back, writes only on a
// change, the held category name, and the statements on a category's events.
#include "StorageCheck.h"
#include "common/UWholeNumber.h"
#include "storage/MBatchInsert.h"
#include "storage/MCategory.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::StrEq;
using ::testing::ThrowsMessage;

namespace {

// Fixture that adds two categories on top of the base's database, so every test here has two real
// category ids to give events.
class EventTest : public DatabaseTest {
protected:
    // These initializers run after the base class is built, so the db member already exists; the
    // category ids are then used as events' category_id.
    int family = db.AddCategory(QStringLiteral("家族"));
    int work = db.AddCategory(QStringLiteral("仕事"));

    // Builds an unsaved event with only date, title and category set; every other field keeps the
    // defaults checked in ANewEventHoldsTheNotStoredValues, and nothing reaches the database until
    // Save or InsertAll.
    std::unique_ptr<TEvent> NewEvent(int year, int month, int day, const QString& title, int categoryId) const
    {
        auto event = std::make_unique<TEvent>();
        event->SetYmd(year, month, day);
        event->SetTitle(title);
        event->SetCategoryId(categoryId);
        return event;
    }

    // The stored row of an event as one text, to see what a statement wrote.
    QString StoredRow(int id)
    {
        // Joining with '/' turns a row into one comparable string, e.g. "誕生日//20200714/714/0/0/5"
        // for an empty content; a NULL column would make SQLite's || yield NULL, so the expected
        // strings only match rows whose columns all hold values.
        return db.ScalarText("SELECT title || '/' || content || '/' || date || '/' || date_ind || '/' || "
                             "non_leap_year_proc || '/' || notice_days || '/' || category_id FROM events WHERE id = " +
                             std::to_string(id) + ";");
    }
};

// Compares just the fields a row stores; the insert time and the held category name are left out.
void ExpectSameStoredFields(const TEvent& a, const TEvent& b)
{
    EXPECT_EQ(a.Id(), b.Id());
    EXPECT_EQ(a.Title(), b.Title());
    EXPECT_EQ(a.Content(), b.Content());
    EXPECT_EQ(a.Date(), b.Date());
    EXPECT_EQ(a.DateInd(), b.DateInd());
    EXPECT_EQ(a.NonLeapYearProc(), b.NonLeapYearProc());
    EXPECT_EQ(a.NoticeDays(), b.NoticeDays());
    EXPECT_EQ(a.CategoryId(), b.CategoryId());
}

} // namespace

TEST(Event, ANewEventHoldsTheNotStoredValues)
{
    // A fresh event carries -1 for its id and category to mean not stored and no category, and
    // Skip, which is stored as 0.
    const TEvent event;
    EXPECT_EQ(event.Id(), -1);
    EXPECT_EQ(event.Title(), QString());
    EXPECT_EQ(event.Content(), QString());
    EXPECT_EQ(event.Date(), 0);
    EXPECT_EQ(event.DateInd(), 0);
    EXPECT_EQ(event.NonLeapYearProc(), TNonLeapYearProc::Skip);
    EXPECT_EQ(event.NoticeDays(), 0);
    EXPECT_EQ(event.CategoryId(), -1);

    // -1 marks both date bounds and the category as unset; the texts start empty.
    const TEventCondition condition;
    EXPECT_EQ(condition.FromDate, -1);
    EXPECT_EQ(condition.ToDate, -1);
    EXPECT_EQ(condition.CategoryId, -1);
    EXPECT_TRUE(condition.Title.isEmpty());
    EXPECT_TRUE(condition.Content.isEmpty());
}

TEST_F(EventTest, SaveStoresEveryFieldAndFindByIdReadsThemBack)
{
    // 29 February with Display301 checks that the rule is stored as 2 and the month-day as 229;
    // the content's newline, comma and quotes must come back verbatim.
    auto event = NewEvent(2008, 2, 29, QStringLiteral("結婚記念日"), work);
    event->SetContent(QStringLiteral("一行目\n二行目, \"引用\""));
    event->SetNonLeapYearProc(TNonLeapYearProc::Display301);
    event->SetNoticeDays(3);
    event->Save();
    // Save fills the id from the insert, so a positive id shows the row exists.
    ASSERT_GT(event->Id(), 0);
    EXPECT_EQ(StoredRow(event->Id()),
              QStringLiteral("結婚記念日/一行目\n二行目, \"引用\"/20080229/229/2/3/%1").arg(work));

    const auto found = TEvent::FindById(event->Id());
    ExpectSameStoredFields(*found, *event);
    // The month-day is the date's last four digits: 20080229 % 10000 = 229.
    EXPECT_EQ(found->DateInd(), found->Date() % 10000);

    // Save always inserts: the same object saved again is a second row.
    const int firstId = event->Id();
    event->Save();
    EXPECT_GT(event->Id(), firstId);
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events;"), 2);

    // A missing id throws, and the message carries the id in brackets.
    EXPECT_THAT([] { TEvent::FindById(4711); },
                ThrowsMessage<ERecordNotFoundException>(StrEq("Event not found. [4711]")));
}

TEST_F(EventTest, StoredRowsAreReadByTheirDateAndNeverChecked)
{
    // Rows changed by other means: the month-day follows the date column, never
    // the stored date_ind, and a rule outside 0 to 2 reads as Skip.
    const int id = db.AddEvent(2020, 7, 14, QStringLiteral("誕生日"), family, 2);
    // The table holds one row here, so no WHERE is needed; 7 is outside the rule range and 999 is
    // no month-day of 20200714.
    db.Connection().ExecSQL("UPDATE events SET date_ind = 999, non_leap_year_proc = 7;");
    const auto found = TEvent::FindById(id);
    // The month-day read comes from the date (714), while StoredDateInd keeps the column's 999 and
    // RowFaults flags only the disagreement.
    EXPECT_EQ(found->DateInd(), 714);
    EXPECT_EQ(found->StoredDateInd(), 999);
    EXPECT_EQ(found->RowFaults(), unsigned(RowFaultMonthDayDisagrees));
    EXPECT_EQ(found->NonLeapYearProc(), TNonLeapYearProc::Skip);
    // Storing the event unchanged repairs the month-day the row holds.
    found->Update();
    // The unreadable rule is written back as 0 because the object reads it as Skip.
    EXPECT_EQ(StoredRow(id), QStringLiteral("誕生日//20200714/714/0/0/%1").arg(family));
    EXPECT_EQ(TEvent::FindById(id)->RowFaults(), unsigned(NoRowFault));

    // Dates are not checked here: a stored day that no calendar has is still listed,
    // and only reading its DateTime fails.
    db.AddEvent(2023, 2, 29, QStringLiteral("無効"), family);
    // The third argument asks for a leap-year list, under which a stored 229 is listed even though
    // 2023 has no 29 February.
    const auto day = TEvent::SelectByMmdd(229, TSortOrder::Asc, true);
    ASSERT_EQ(TitlesOf(day), QStringList{QStringLiteral("無効")});
    // Only turning the stored date into a DateTime fails, and the row is flagged as having no
    // date.
    EXPECT_THROW((void)day[0]->DateTime(), EConvertError);
    EXPECT_EQ(day[0]->RowFaults(), unsigned(RowFaultNoDate));
}

TEST_F(EventTest, TheInsertTimeIsReadOnlyFromTheEnginesTimestampText)
{
    // A row written by the engine reads back with a UTC time.
    const int id = db.AddEvent(2020, 7, 14, QStringLiteral("誕生日"), family);
    EXPECT_EQ(TEvent::FindById(id)->CreatedAt().timeSpec(), Qt::UTC);
    // Only the exact 'YYYY-MM-DD HH:MM:SS' form with a real date and time reads as UTC; a T
    // separator, zone, fraction, unpadded field, full-width digits, bad day or hour, or empty text
    // all read as an invalid QDateTime.
    const struct {
        const char* stored;
        QDateTime read;
    } cases[] = {
        {"'2021-03-04 05:06:07'", QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC)},
        {"'0001-01-01 00:00:00'", QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC)},
        {"'9999-12-31 23:59:59'", QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC)},
        {"'2021-02-30 05:06:07'", QDateTime()},
        {"'2021-03-04 24:06:07'", QDateTime()},
        {"'2021-03-04 05:60:07'", QDateTime()},
        {"'2021-03-04T05:06:07'", QDateTime()},
        {"'2021-03-04 05:06:07Z'", QDateTime()},
        {"'2021-03-04 05:06:07.5'", QDateTime()},
        {"'2021-3-4 5:6:7'", QDateTime()},
        {"'2021-03-04 05:06:0x'", QDateTime()},
        {"'２０２１-03-04 05:06:07'", QDateTime()},
        {"''", QDateTime()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The single row is overwritten each round, so each case is read on its own.
        db.Connection().ExecSQL(("UPDATE events SET created_at = " + std::string(c.stored) + ";").c_str());
        EXPECT_EQ(TEvent::FindById(id)->CreatedAt(), c.read);
    }
}

TEST_F(EventTest, EmptyTitleAndDetailAreStoredAsEmptyText)
{
    // A null QString title goes through Save here and through InsertAll below, so both write paths
    // are checked.
    auto event = NewEvent(2020, 7, 14, QString(), family);
    event->Save();
    auto list = TEventList();
    list.push_back(NewEvent(2021, 7, 14, QString(), family));
    TEvent::InsertAll(list);
    // Each row must give "text,text,00": text types and zero lengths, not NULLs.
    EXPECT_EQ(db.ScalarText("SELECT group_concat(typeof(title) || ',' || typeof(content) || ',' || length(title) || "
                            "length(content), ';') FROM events;"),
              QStringLiteral("text,text,00;text,text,00"));
    EXPECT_EQ(TEvent::FindById(event->Id())->Content(), QString());

    // An update to empty texts keeps them text as well.
    auto stored = TEvent::FindById(db.AddEvent(2022, 1, 1, QStringLiteral("題"), family, 0, QStringLiteral("詳細")));
    stored->SetTitle(QString());
    stored->SetContent(QString());
    stored->Update();
    // Three rows: the two inserted above and the updated one.
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events WHERE title = '' AND content = '' AND typeof(title) = 'text';"),
              3);
}

TEST_F(EventTest, UpdateWritesOnlyAChangedEvent)
{
    const int id = db.AddEvent(2020, 7, 14, QStringLiteral("Birthday"), family, 0, QStringLiteral("詳細"));
    const std::string stamp = "SELECT updated_at FROM events WHERE id = " + std::to_string(id) + ";";
    // The helper puts an old stamp on the rows, so a stamp that moves afterwards proves Update
    // wrote.
    SetOldStamps(db, "events");

    auto event = TEvent::FindById(id);
    (void)event->CategoryName(); // the held name takes no part in the comparison
    // Nothing has changed since the read, so this Update must leave updated_at at the old stamp.
    event->Update();
    EXPECT_EQ(db.ScalarText(stamp), QString::fromLatin1(OldStamp));

    // Changes build on one another on the same event, so each expected row carries the earlier
    // ones, e.g. notice days 1 stays from the first change onward.
    struct {
        const char* change;
        std::function<void(TEvent&)> apply;
        QString stored;
    } changes[] = {
        {"notice days only", [](TEvent& e) { e.SetNoticeDays(1); },
         QStringLiteral("Birthday/詳細/20200714/714/0/1/%1").arg(family)},
        {"title letter case only", [](TEvent& e) { e.SetTitle(QStringLiteral("birthday")); },
         QStringLiteral("birthday/詳細/20200714/714/0/1/%1").arg(family)},
        {"detail", [](TEvent& e) { e.SetContent(QStringLiteral("詳細2")); },
         QStringLiteral("birthday/詳細2/20200714/714/0/1/%1").arg(family)},
        {"date", [](TEvent& e) { e.SetYmd(2024, 2, 29); },
         QStringLiteral("birthday/詳細2/20240229/229/0/1/%1").arg(family)},
        {"rule", [](TEvent& e) { e.SetNonLeapYearProc(TNonLeapYearProc::Dispaly228); },
         QStringLiteral("birthday/詳細2/20240229/229/1/1/%1").arg(family)},
        {"category", [this](TEvent& e) { e.SetCategoryId(work); },
         QStringLiteral("birthday/詳細2/20240229/229/1/1/%1").arg(work)},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        // The stamp is reset before each change so that the inequality below is owed to this
        // Update alone.
        SetOldStamps(db, "events");
        c.apply(*event);
        event->Update();
        EXPECT_EQ(StoredRow(id), c.stored);
        EXPECT_NE(db.ScalarText(stamp), QString::fromLatin1(OldStamp));
    }
    // Updates never touch created_at; the table has one row, so the query needs no WHERE.
    EXPECT_EQ(db.ScalarText("SELECT created_at FROM events;"), QString::fromLatin1(OldStamp));
}

TEST_F(EventTest, UpdateOfADeletedEventIsNotFoundAndWritesNothing)
{
    const int id = db.AddEvent(2020, 7, 14, QStringLiteral("誕生日"), family);
    const int other = db.AddEvent(2020, 7, 15, QStringLiteral("別"), family);
    auto event = TEvent::FindById(id);
    TEvent::DeleteById(id);
    // A second delete of the same id is a no-op, not an error.
    TEvent::DeleteById(id); // an id without a row deletes nothing
    event->SetTitle(QStringLiteral("変更"));
    // Update of a row that is gone throws with its id rather than inserting anew.
    EXPECT_THAT([&] { event->Update(); },
                ThrowsMessage<ERecordNotFoundException>(StrEq("Event not found. [" + std::to_string(id) + "]")));
    // The other event is untouched, so the failed Update wrote nothing.
    EXPECT_EQ(db.ScalarText("SELECT group_concat(title) FROM events;"), QStringLiteral("別"));
    EXPECT_EQ(TEvent::FindById(other)->Title(), QStringLiteral("別"));
}

TEST_F(EventTest, CategoryNameIsLookedUpOnceAndForgottenWithTheCategory)
{
    auto event = TEvent::FindById(db.AddEvent(2020, 7, 14, QStringLiteral("誕生日"), family));
    EXPECT_EQ(event->CategoryName(), QStringLiteral("家族"));

    // Renamed behind the event's back: the held copy is still used.
    db.Connection().ExecSQL("UPDATE categories SET name = '親族' WHERE name = '家族';");
    // The name is read once and held; a rename in the table is not seen until the held copy is
    // forgotten.
    EXPECT_EQ(event->CategoryName(), QStringLiteral("家族"));
    // Forgetting the held name makes the next read look the category up again.
    event->InitRelationalField();
    EXPECT_EQ(event->CategoryName(), QStringLiteral("親族"));

    // Changing the category forgets the held name too, so the new category's name is read.
    event->SetCategoryId(work);
    EXPECT_EQ(event->CategoryName(), QStringLiteral("仕事"));

    // Save forgets the held name too, so the next read looks the category up.
    event->Save();
    db.Connection().ExecSQL("UPDATE categories SET name = '職場' WHERE name = '仕事';");
    EXPECT_EQ(event->CategoryName(), QStringLiteral("職場"));

    // An id with no category row fails only when the name is read, not when it is set.
    event->SetCategoryId(999);
    // The lookup throws with the missing category id in brackets.
    EXPECT_THAT([&] { (void)event->CategoryName(); },
                ThrowsMessage<ERecordNotFoundException>(StrEq("Category not found. [999]")));
}

TEST_F(EventTest, CountAndDeleteTouchOnlyTheGivenCategory)
{
    const int empty = db.AddCategory(QStringLiteral("空"));
    db.AddEvent(2020, 7, 14, QStringLiteral("一"), family);
    db.AddEvent(2021, 7, 14, QStringLiteral("二"), family);
    db.AddEvent(2022, 7, 14, QStringLiteral("三"), work);

    EXPECT_EQ(TEvent::CountByCategoryId(family), 2);
    EXPECT_EQ(TEvent::CountByCategoryId(work), 1);
    EXPECT_EQ(TEvent::CountByCategoryId(empty), 0);
    // A category with no events, and an id with no row, both count 0 without error.
    EXPECT_EQ(TEvent::CountByCategoryId(999), 0);

    // Deleting by a category that has no events leaves all three rows.
    TEvent::DeleteByCategoryId(empty);
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events;"), 3);
    TEvent::DeleteByCategoryId(family);
    EXPECT_EQ(TEvent::CountByCategoryId(family), 0);
    EXPECT_EQ(db.ScalarText("SELECT group_concat(title) FROM events;"), QStringLiteral("三"));
}

TEST_F(EventTest, InsertAllStoresTheListInOrderAndReadsNothingBack)
{
    TEventList list;
    list.push_back(NewEvent(2001, 1, 1, QStringLiteral("一"), family));
    // 1999 has no 29 February; InsertAll stores it as given, with rule 1 for Dispaly228.
    list.push_back(NewEvent(1999, 2, 29, QStringLiteral("二"), work));
    list.back()->SetNonLeapYearProc(TNonLeapYearProc::Dispaly228);
    list.push_back(NewEvent(2030, 12, 31, QStringLiteral("三"), family));
    list.back()->SetContent(QStringLiteral("詳細"));
    TEvent::InsertAll(list);

    // Ordering by id in the subquery fixes the order group_concat sees, so the string shows
    // insertion order.
    EXPECT_EQ(
        db.ScalarText("SELECT group_concat(title || '/' || content || '/' || date || '/' || date_ind || '/' || "
                      "non_leap_year_proc || '/' || category_id, ';') FROM (SELECT * FROM events ORDER BY id);"),
        QStringLiteral("一//20010101/101/0/%1;二//19990229/229/1/%2;三/詳細/20301231/1231/0/%1").arg(family).arg(work));
    // Unlike Save, InsertAll leaves every id at -1.
    for (const auto& event : list) EXPECT_EQ(event->Id(), -1);

    TEvent::InsertAll(TEventList()); // nothing to store
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events;"), 3);
}

TEST_F(EventTest, ImportAllWithAMissingCategoryStoresNothing)
{
    TEventList list;
    list.push_back(NewEvent(2001, 1, 1, QStringLiteral("一"), family));
    // work + 100 is used as a category id that has no row, so its insert is refused.
    list.push_back(NewEvent(2002, 1, 1, QStringLiteral("二"), work + 100));
    list.push_back(NewEvent(2003, 1, 1, QStringLiteral("三"), family));
    // ImportAll is all or nothing: the first, valid row is not kept either.
    EXPECT_THROW(TEvent::ImportAll(list), EDataBaseError);
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events;"), 0);

    // Without a unit of work each insert takes effect by itself: the row before the
    // faulty one stays.
    EXPECT_THROW(TEvent::InsertAll(list), EDataBaseError);
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events;"), 1);
    // Clears the row left behind so the next count starts at zero.
    DbConnection()->ExecSQL("DELETE FROM events;");

    // The connection is usable afterwards.
    list[1]->SetCategoryId(work);
    // With the category fixed, the same list imports fully, so the earlier failure left the
    // connection usable.
    TEvent::ImportAll(list);
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events;"), 3);
}

// A large list goes to the engine in chunks of rows: every row arrives, in list order,
// and a refused row keeps its meaning wherever it falls among the chunks.
TEST_F(EventTest, InsertAllOfALargeListStoresEveryRowInOrderAndStopsAtARefusedOne)
{
    constexpr int chunk = int(TBatchInsert::ChunkRows);
    // With, say, 30 rows a chunk this is 70 rows, sent as 30, 30 and 10.
    constexpr int count = 2 * chunk + chunk / 3; // two whole chunks and a shorter one
    TEventList list;
    for (int i = 0; i < count; ++i) {
        // Years 1900 to 2099, every month, days 1 to 28, so each date is a real day.
        list.push_back(NewEvent(1900 + i % 200, 1 + i % 12, 1 + i % 28, QStringLiteral("題%1").arg(i), family));
        // Odd rows carry double and single quotes and even rows empty content, so quoting is
        // checked across chunk boundaries.
        list.back()->SetContent(i % 2 ? QStringLiteral("詳細 \"%1\", '%1'").arg(i) : QString());
    }
    TEvent::InsertAll(list);
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events;"), count);
    // The ids run without gaps, so row i has id first + i, which the checks below rely on.
    EXPECT_EQ(db.ScalarInt("SELECT MAX(id) - MIN(id) + 1 FROM events;"), count);
    const int first = db.ScalarInt("SELECT MIN(id) FROM events;");
    // Checked rows: the first two, the last of the first chunk, the first of the second, and the
    // very last.
    for (const int i : {0, 1, chunk - 1, chunk, count - 1}) {
        const TEvent& e = *list[std::size_t(i)];
        // The expected row is built from the event's own getters; notice days were never set, so
        // 0.
        EXPECT_EQ(StoredRow(first + i),
                  QStringLiteral("%1/%2/%3/%4/%5/0/%6")
                      .arg(e.Title(), e.Content())
                      .arg(e.Date())
                      .arg(e.DateInd())
                      .arg(static_cast<int>(e.NonLeapYearProc()))
                      .arg(e.CategoryId()));
    }
    DbConnection()->ExecSQL("DELETE FROM events;");

    // The refused row: the first, the last of a chunk, the first of the next, and one
    // in the shorter last chunk.
    for (const int refused : {0, chunk - 1, chunk, count - 2}) {
        SCOPED_TRACE(refused);
        // Only this row points at a category with no row.
        list[std::size_t(refused)]->SetCategoryId(work + 100);
        {
            // In the caller's unit of work the rows before the refused one are stored,
            // and no row after it; the unit rolls them back.
            const TUnitOfWork work;
            EXPECT_THROW(TEvent::InsertAll(list), EDataBaseError);
            // Rows 0 to refused - 1 are stored, so the count equals the refused index.
            EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events;"), refused);
            // The last stored row is the one just before the refused one, and there is none when
            // the first row is refused.
            EXPECT_EQ(db.ScalarText("SELECT title FROM events ORDER BY id DESC LIMIT 1;"),
                      refused == 0 ? QString() : QStringLiteral("題%1").arg(refused - 1));
        }
        // The unit of work ends without Commit, so its inserts are gone.
        EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM events;"), 0);
        // Restores the valid category so that the next round has exactly one refused row.
        list[std::size_t(refused)]->SetCategoryId(family);
    }
}
