// An event as a calendar server's item and back: the fields survive, the hash ignores what
// servers rewrite, and items of other clients read as Marlune reads them.
#include "formats/UCalDavEvent.h"
#include "storage/MEvent.h"
#include "storage/MOccasion.h"
#include "support/TestDatabase.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Each test gets its own database, so the events saved here and the category they use start fresh.
class CalDavEventTest : public DatabaseTest {
protected:
    // Created in a member initializer, before any Event call needs its id.
    int family = db.AddCategory(QStringLiteral("家族"));

    // Saved so that the event has an id and its category can be looked up by name when it is
    // written as an item.
    std::unique_ptr<TEvent> Event(int date, const QString& title, TNonLeapYearProc rule, int notice,
                                  const QString& content = {})
    {
        auto event = std::make_unique<TEvent>();
        event->SetDate(date);
        event->SetTitle(title);
        event->SetContent(content);
        event->SetNonLeapYearProc(rule);
        event->SetNoticeDays(notice);
        event->SetCategoryId(family);
        event->Save();
        return event;
    }
};

// Wraps lines into one VEVENT with a fixed UID and DTSTAMP and without CATEGORIES or X-MARLUNE
// properties, as a phone would write it; each line passed in must end in CRLF.
QByteArray PhoneItem(const QByteArray& lines)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\nUID:phone-1\r\n"
           "DTSTAMP:20240101T000000Z\r\n" +
        lines + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

} // namespace

TEST_F(CalDavEventTest, EveryFieldComesBackFromTheItemWithTheSameHash)
{
    struct TCase {
        int Date;
        TNonLeapYearProc Rule;
        QString Kind;
        int Notice;
        const char* RRule; // what other clients read
    };
    // The first three cases cover the 29 February rules and the RRULE each one gives other
    // clients; the last case checks that a notice of 400 is capped.
    const TCase cases[] = {
        {20000229, TNonLeapYearProc::Skip, QStringLiteral("birthday"), 0, "RRULE:FREQ=YEARLY\r\n"},
        {20000229, TNonLeapYearProc::Dispaly228, QStringLiteral("anniversary"), 10,
         "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1\r\n"},
        {20000229, TNonLeapYearProc::Display301, QStringLiteral("memorial"), 1, "RRULE:FREQ=YEARLY;BYYEARDAY=60\r\n"},
        // A rule chosen for another day than 29 February is kept by X-MARLUNE-RULE alone.
        {19991231, TNonLeapYearProc::Display301, QStringLiteral("wedding"), -1, "RRULE:FREQ=YEARLY\r\n"},
        {19800515, TNonLeapYearProc::Skip, QString(), 400, "RRULE:FREQ=YEARLY\r\n"},
    };
    for (const TCase& c : cases) {
        // Folds date and rule into one number, so a failing case can be told apart.
        SCOPED_TRACE(c.Date * 10 + int(c.Rule));
        // The comma, semicolon, quote and line break in the title, and the backslash and newline
        // in the content, exercise the escaping in both directions.
        const auto event = Event(c.Date, QStringLiteral("祖母, 誕生日; \"A\"\r\n二行目"), c.Rule, c.Notice,
                                 QStringLiteral("詳細\\テキスト\n終わり"));
        const QByteArray item = CalDavItemOf(*event, QStringLiteral("uid-1"), c.Kind);
        EXPECT_TRUE(item.contains(c.RRule)) << item.constData();
        const TCalDavReading reading = ReadCalDavItem(item, QStringLiteral("同期"));
        ASSERT_EQ(reading.Kind, TCalDavReading::EKind::Event) << reading.Reason.toStdString();
        EXPECT_EQ(reading.Uid, QStringLiteral("uid-1"));
        // RuleRewritten stays false because the RRULE agrees with the stored rule.
        EXPECT_FALSE(reading.RuleRewritten);
        const TCalDavFields local = CalDavFieldsOf(*event, c.Kind);
        EXPECT_EQ(reading.Fields.Date, c.Date);
        EXPECT_EQ(reading.Fields.Rule, c.Rule);
        EXPECT_EQ(reading.Fields.Category, QStringLiteral("家族"));
        EXPECT_EQ(reading.Fields.KindKey, c.Kind.isEmpty() ? QStringLiteral("other") : c.Kind);
        // Notices above 365 read back as 365; 400 becomes 365, while -1 is kept.
        EXPECT_EQ(reading.Fields.NoticeDays, c.Notice > 365 ? 365 : c.Notice);
        // The local fields go through the same capping, so the reading equals them exactly.
        EXPECT_EQ(reading.Fields, local);
        EXPECT_EQ(CalDavContentHash(reading.Fields), CalDavContentHash(local));
    }
}

TEST_F(CalDavEventTest, TheHashChangesWithEachFieldAndNotWithWhatServersRewrite)
{
    const auto event = Event(20000229, QStringLiteral("誕生日"), TNonLeapYearProc::Dispaly228, 3);
    const TCalDavFields base = CalDavFieldsOf(*event, QStringLiteral("birthday"));
    const QByteArray hash = CalDavContentHash(base);
    // Seven copies, each differing from base in exactly one field.
    std::vector<TCalDavFields> changed(7, base);
    changed[0].Date = 20010228;
    changed[1].Title += u'!';
    changed[2].Content = QStringLiteral("x");
    changed[3].Category = QStringLiteral("友人");
    changed[4].Rule = TNonLeapYearProc::Display301;
    changed[5].KindKey = QStringLiteral("memorial");
    changed[6].NoticeDays = 4;
    for (const TCalDavFields& fields : changed) EXPECT_NE(CalDavContentHash(fields), hash);

    // Another DTSTAMP and PRODID, unfolded lines in another order, another line end.
    QByteArray item = CalDavItemOf(*event, QStringLiteral("u"), QStringLiteral("birthday"),
                                   QDateTime(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc()));
    item.replace("PRODID:-//Ovenna//", "PRODID:-//Radicale//");
    // A later DTSTAMP plus a LAST-MODIFIED line, as a server may add on storing.
    item.replace("DTSTAMP:20200101T000000Z", "DTSTAMP:20310101T101010Z\r\nLAST-MODIFIED:20310101T101010Z");
    item.replace("TRANSP:TRANSPARENT\r\n", "");
    // Moving TRANSP to the top of the event changes the line order without changing any field.
    item.replace("BEGIN:VEVENT\r\n", "BEGIN:VEVENT\r\nTRANSP:TRANSPARENT\r\n");
    // Bare LF line ends must read the same as CRLF.
    item.replace("\r\n", "\n");
    const TCalDavReading reading = ReadCalDavItem(item, QStringLiteral("同期"));
    ASSERT_EQ(reading.Kind, TCalDavReading::EKind::Event);
    // The hash depends only on the fields, so none of these rewrites changes it.
    EXPECT_EQ(CalDavContentHash(reading.Fields), hash);
}

TEST_F(CalDavEventTest, AnItemOfAnotherClientReadsByItsRRuleInTheSyncCategory)
{
    // A phone's birthday: no CATEGORIES, no Marlune properties, an alarm a day before.
    const TCalDavReading phone = ReadCalDavItem(
        PhoneItem("DTSTART;VALUE=DATE:19900704\r\nRRULE:FREQ=YEARLY;BYMONTH=7;BYMONTHDAY=4\r\nSUMMARY:母\r\n"
                  "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-P1D\r\nEND:VALARM\r\n"),
        QStringLiteral("同期"));
    ASSERT_EQ(phone.Kind, TCalDavReading::EKind::Event);
    EXPECT_EQ(phone.Uid, QStringLiteral("phone-1"));
    EXPECT_EQ(phone.Fields.Date, 19900704);
    EXPECT_EQ(phone.Fields.Title, QStringLiteral("母"));
    // Without CATEGORIES, the item falls into the sync category passed to ReadCalDavItem.
    EXPECT_EQ(phone.Fields.Category, QStringLiteral("同期"));
    EXPECT_EQ(phone.Fields.KindKey, QStringLiteral("other"));
    // The alarm trigger one day before the date becomes a notice of one day.
    EXPECT_EQ(phone.Fields.NoticeDays, 1);

    // The RRULE another client changed wins over X-MARLUNE-RULE, and the item is to be written again.
    const TCalDavReading changed =
        ReadCalDavItem(PhoneItem("DTSTART;VALUE=DATE:20000229\r\nRRULE:FREQ=YEARLY;BYYEARDAY=60\r\nSUMMARY:x\r\n"
                                 "X-MARLUNE-RULE:feb28\r\nCATEGORIES:友人,仕事\r\n"),
                       QStringLiteral("同期"));
    ASSERT_EQ(changed.Kind, TCalDavReading::EKind::Event);
    // BYYEARDAY=60 reads as the rule it gives (Display301), overriding the X-MARLUNE-RULE value
    // written with it.
    EXPECT_EQ(changed.Fields.Rule, TNonLeapYearProc::Display301);
    EXPECT_TRUE(changed.RuleRewritten);
    // Of several CATEGORIES, the first is taken.
    EXPECT_EQ(changed.Fields.Category, QStringLiteral("友人"));
}

TEST_F(CalDavEventTest, ItemsThatAreNoYearlyAllDayEventAreLeftAloneAndBrokenOnesFailAlone)
{
    struct TCase {
        QByteArray Body;
        TCalDavReading::EKind Kind;
    };
    using EKind = TCalDavReading::EKind;
    // The first seven cases are events other than yearly all-day events, such as monthly, one-off,
    // timed, every two years, counted, weekday-based, or a task, and read as NotYearly. The last
    // five are broken or unreadable and read as Malformed.
    const TCase cases[] = {
        {PhoneItem("DTSTART;VALUE=DATE:20240101\r\nRRULE:FREQ=MONTHLY\r\nSUMMARY:x\r\n"), EKind::NotYearly},
        {PhoneItem("DTSTART;VALUE=DATE:20240101\r\nSUMMARY:once\r\n"), EKind::NotYearly},
        {PhoneItem("DTSTART:20240101T100000Z\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:meeting\r\n"), EKind::NotYearly},
        {PhoneItem("DTSTART;VALUE=DATE:20240101\r\nRRULE:FREQ=YEARLY;INTERVAL=2\r\nSUMMARY:x\r\n"), EKind::NotYearly},
        {PhoneItem("DTSTART;VALUE=DATE:20240101\r\nRRULE:FREQ=YEARLY;COUNT=3\r\nSUMMARY:x\r\n"), EKind::NotYearly},
        {PhoneItem("DTSTART;VALUE=DATE:20241110\r\nRRULE:FREQ=YEARLY;BYDAY=2SU\r\nSUMMARY:x\r\n"), EKind::NotYearly},
        {"BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:t\r\nSUMMARY:task\r\nEND:VTODO\r\nEND:VCALENDAR\r\n", EKind::NotYearly},
        {"BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240101\r\nRRULE:FREQ=YEARLY\r\nEND:VEVENT\r\n"
         "END:VCALENDAR\r\n",
         EKind::Malformed}, // no UID
        {PhoneItem("DTSTART;VALUE=DATE:20241345\r\nRRULE:FREQ=YEARLY\r\n"), EKind::Malformed},
        {"", EKind::Malformed},
        {"\xff\xfe garbage \0 BEGIN:VEVENT", EKind::Malformed},
        {QByteArray(100000, 'A'), EKind::Malformed},
    };
    for (const TCase& c : cases) {
        // Only the first 120 bytes are traced, so the 100000-byte case stays readable.
        SCOPED_TRACE(c.Body.left(120).toStdString());
        const TCalDavReading reading = ReadCalDavItem(c.Body, QStringLiteral("同期"));
        EXPECT_EQ(reading.Kind, c.Kind);
        // Every item that is not read as an event carries a reason.
        EXPECT_FALSE(reading.Reason.isEmpty());
    }
}
