// The iCalendar export read back by an independent reader (libical): the yearly
// recurrence of every event against the day rule of the day list, the texts, the
// UIDs, the line format, and the file left as it was when writing fails.
#include "common/UCalendar.h"
#include "common/UVersion.h"
#include "formats/UIcsExport.h"
#include "storage/MOccasion.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <gtest/gtest.h>

#include <libical/ical.h>
#include <tuple>

#include <map>
#include <memory>
#include <set>

namespace {

// Gives "(missing)" for a file that cannot be opened, so an absent file never equals an empty one.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// ASSERT_TRUE here leaves only this helper, not the calling test.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// One VEVENT as libical reads it.
struct TReadEvent {
    std::string Uid;
    icaltimetype Start;
    // Empty when the VEVENT has no RRULE.
    std::optional<icalrecurrencetype> Rule;
    std::string Summary;
    // Kept apart from an empty text, so a missing DESCRIPTION can be checked as missing.
    std::optional<std::string> Description;
    // One entry per CATEGORIES property.
    std::vector<std::string> Categories;
    int Errors = 0; // X-LIC-ERROR properties libical added while parsing
    // The alarms: action, text, and the trigger's offset from the start in seconds.
    std::vector<std::tuple<icalproperty_action, std::string, int>> Alarms;
};

// Frees the parsed tree through unique_ptr on every return path of ParseCalendar.
struct TCalendarDeleter {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};

// Parses the whole text with libical and expects one VCALENDAR without errors. It then walks the
// VEVENTs in file order and fills one TReadEvent for each. On a failed parse it records the
// failure and gives an empty list.
std::vector<TReadEvent> ParseCalendar(const QByteArray& bytes)
{
    std::unique_ptr<icalcomponent, TCalendarDeleter> calendar(icalparser_parse_string(bytes.constData()));
    EXPECT_TRUE(calendar);
    if (!calendar) return {};
    EXPECT_EQ(icalcomponent_isa(calendar.get()), ICAL_VCALENDAR_COMPONENT);
    EXPECT_EQ(icalcomponent_count_errors(calendar.get()), 0);
    std::vector<TReadEvent> events;
    for (icalcomponent* c = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar.get(), ICAL_VEVENT_COMPONENT)) {
        TReadEvent e;
        e.Uid = icalcomponent_get_uid(c);
        e.Start = icalcomponent_get_dtstart(c);
        if (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY))
            e.Rule = icalproperty_get_rrule(p);
        e.Summary = icalcomponent_get_summary(c);
        if (icalcomponent_get_first_property(c, ICAL_DESCRIPTION_PROPERTY))
            e.Description = icalcomponent_get_description(c);
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_CATEGORIES_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_CATEGORIES_PROPERTY))
            e.Categories.push_back(icalproperty_get_categories(p));
        // Counts the X-LIC-ERROR properties libical attached to this event. Those of each alarm
        // are added below.
        e.Errors = icalcomponent_count_errors(c);
        for (icalcomponent* a = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT); a;
             a = icalcomponent_get_next_component(c, ICAL_VALARM_COMPONENT)) {
            icalproperty* action = icalcomponent_get_first_property(a, ICAL_ACTION_PROPERTY);
            icalproperty* trigger = icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY);
            icalproperty* text = icalcomponent_get_first_property(a, ICAL_DESCRIPTION_PROPERTY);
            e.Errors += icalcomponent_count_errors(a);
            // An alarm missing its action, trigger or text is reported and left out, so Alarms
            // holds only complete ones.
            if (!action || !trigger || !text) {
                ADD_FAILURE() << "an alarm without its action, trigger or text in " << e.Uid;
                continue;
            }
            // The trigger is kept as signed seconds from the start; negative means before the day
            // begins.
            e.Alarms.emplace_back(icalproperty_get_action(action), icalproperty_get_description(text),
                                  icaldurationtype_as_int(icalproperty_get_trigger(trigger).duration));
        }
        events.push_back(std::move(e));
    }
    return events;
}

// The days on which the series falls, from its start up to the end of lastYear.
std::set<QDate> Occurrences(const TReadEvent& e, int lastYear)
{
    std::set<QDate> days;
    if (!e.Rule) {
        ADD_FAILURE() << "no RRULE in " << e.Uid;
        return days;
    }
    // Steps through the series from its DTSTART, stopping at a null time or at the first day past
    // lastYear.
    icalrecur_iterator* it = icalrecur_iterator_new(*e.Rule, e.Start);
    for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t) && t.year <= lastYear;
         t = icalrecur_iterator_next(it))
        days.insert(QDate(t.year, t.month, t.day));
    icalrecur_iterator_free(it);
    return days;
}

// Stored texts as a TEXT value carries them: every line break is one LF, other
// control characters but the tab are left out.
std::string AsIcsText(const QString& text)
{
    QString expected = text;
    // CRLF is replaced first, so it becomes one LF and not two. For example, "CR
    // LF\r\nCR\rLF\nend" becomes "CR LF\nCR\nLF\nend".
    expected.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    expected.removeIf([](QChar c) { return (c < u' ' && c != u'\n' && c != u'\t') || c == u'\x7f'; });
    return expected.toStdString();
}

class IcsExport : public DatabaseTest {
protected:
    // Writes the events to path and gives back the bytes. The stamp defaults to the current time,
    // which matters only to tests that check DTSTAMP.
    QByteArray Export(const TEventList& events, const QDateTime& stamp = QDateTime::currentDateTimeUtc())
    {
        ExportIcsFile(path, events, stamp);
        return ReadBytes(path);
    }
    // Events on the days the rule of 29 February and the turn of the year touch, each
    // rule of 29 February twice (before and inside the years checked), and texts that
    // need escaping and folding.
    void AddDayRuleFixture()
    {
        const int family = db.AddCategory(QStringLiteral("家族"));
        // A category name with a backslash, a semicolon, a comma, a space and quotes, all of which
        // need escaping or care in iCalendar.
        const int marked = db.AddCategory(QStringLiteral("a\\b;c,d \"e\""));
        db.AddEvent(2021, 2, 28, QStringLiteral("二月の末日"), family);
        // The number after the category picks the rule for 29 February in common years. In the
        // first test, 1 gives RRULE BYMONTHDAY=-1 of February, the last day of February.
        db.AddEvent(2020, 2, 29, QStringLiteral("閏日・表示しない"), family, 0);
        db.AddEvent(2020, 2, 29, QStringLiteral("閏日・2月28日"), marked, 1,
                    QStringLiteral("一行目\n二行目\n\n四行目"));
        db.AddEvent(2016, 2, 29, QStringLiteral("閏日・3月1日"), family, 2);
        db.AddEvent(2028, 2, 29, QStringLiteral("閏日・3月1日・後年"), family, 2);
        db.AddEvent(2028, 2, 29, QStringLiteral("閏日・2月28日・後年"), family, 1);
        db.AddEvent(2024, 2, 29, QStringLiteral("閏日・表示しない・後年"), family, 0);
        db.AddEvent(1999, 3, 1, QStringLiteral("三月一日"), marked, 0, QStringLiteral("CR LF\r\nCR\rLF\nend"));
        db.AddEvent(2026, 12, 31, QStringLiteral("大晦日・後年"), family);
        db.AddEvent(2000, 12, 31, QStringLiteral("大晦日"), family);
        db.AddEvent(2023, 1, 1, QStringLiteral("元日"), marked);
        // A year-99 date and a title holding every character TEXT escaping deals with, including
        // literal backslash-n.
        db.AddEvent(99, 7, 4, QStringLiteral("a\\b;c,d:e\\n\"f\"\tg\\\\,;"), marked, 0, QStringLiteral("\\;\\,"));
        // The title runs past 75 octets and holds a 4-byte character. The detail starts with 60
        // backslashes, each doubled when written, so folds land among escape pairs.
        db.AddEvent(1985, 10, 9,
                    QStringLiteral("とても長い日本語のタイトルは七十五オクテットを超えるので折り返されるが、"
                                   "文字の途中では決して切れない😀絵文字も四バイトのまま残る"),
                    family, 0, QString(60, u'\\') + QStringLiteral("末尾,;") + QString(80, u'あ'));
    }

    // The export target inside the test database's folder.
    QString path = db.Folder() + u"/calendar.ics"_qs;
};

TEST_F(IcsExport, WritesOneCalendarWithOneYearlyAllDayEventPerEvent)
{
    const int family = db.AddCategory(QStringLiteral("家族"));
    const int id = db.AddEvent(2020, 2, 29, QStringLiteral("誕生日, 祝; a\\b"), family, 1, QStringLiteral("x\ny"));
    // Fixes created_at so the UID is predictable: the id, then 20210304T050607Z.
    db.Connection().ExecSQL("UPDATE events SET created_at = '2021-03-04 05:06:07';");
    const QDateTime stamp(QDate(2026, 12, 12), QTime(15, 4, 5), Qt::UTC);

    // The event has no occasion row, so its kind is written as other. Its alarm fires 9 hours into
    // its day, PT9H, as the next test expects of a notice of 0 days.
    const QByteArray expected = "BEGIN:VCALENDAR\r\n"
                                "VERSION:2.0\r\n"
                                "PRODID:-//Ovenna//Marlune " MARLUNE_VERSION "//JA\r\n"
                                "CALSCALE:GREGORIAN\r\n"
                                "X-WR-CALNAME:Marlune\r\n"
                                "BEGIN:VEVENT\r\n"
                                "UID:" +
        QByteArray::number(id) +
        "-20210304T050607Z@marlune.ovenna.invalid\r\n"
        "DTSTAMP:20261212T150405Z\r\n"
        "DTSTART;VALUE=DATE:20200229\r\n"
        "SUMMARY:誕生日\\, 祝\\; a\\\\b\r\n"
        "DESCRIPTION:x\\ny\r\n"
        "CATEGORIES:家族\r\n"
        "X-MARLUNE-KIND:other\r\n"
        "TRANSP:TRANSPARENT\r\n"
        "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1\r\n"
        "BEGIN:VALARM\r\n"
        "ACTION:DISPLAY\r\n"
        "DESCRIPTION:誕生日\\, 祝\\; a\\\\b\r\n"
        "TRIGGER:PT9H\r\n"
        "END:VALARM\r\n"
        "END:VEVENT\r\n"
        "END:VCALENDAR\r\n";
    EXPECT_EQ(Export(TEvent::Select({}), stamp), expected);
    // The stamp is written in UTC whatever zone it is given in.
    EXPECT_EQ(Export(TEvent::Select({}), stamp.toOffsetFromUtc(9 * 3600)), expected);
}

TEST_F(IcsExport, EachNoticeIsADisplayAlarmAt9OnItsDayAndNeverIsNone)
{
    const int family = db.AddCategory(QStringLiteral("家族"));
    // A negative notice gives no alarm. A notice of 0 fires at 09:00 on the day. A notice of n
    // days fires at 09:00 n days before, which is -((n - 1) * 86400 + 15 * 3600) seconds; for n =
    // 10 that is -(9 * 86400 + 15 * 3600). Notices above 365 give the same trigger as 365.
    const struct {
        int notice;
        std::optional<int> trigger; // seconds from the all-day start
    } cases[] = {
        {-1, std::nullopt},
        {-3, std::nullopt},
        {0, 9 * 3600},
        {1, -15 * 3600},
        {10, -(9 * 86400 + 15 * 3600)},
        {365, -(364 * 86400 + 15 * 3600)},
        {1000, -(364 * 86400 + 15 * 3600)},
    };
    for (const auto& c : cases) {
        const int id = db.AddEvent(2001, 5, 10, QStringLiteral("母, 誕生日 %1").arg(c.notice), family);
        // The notice is set through SQL so that values such as -3 and 1000 are stored as they are.
        db.Connection().ExecSQL(
            ("UPDATE events SET notice_days = " + std::to_string(c.notice) + " WHERE id = " + std::to_string(id) + ";")
                .c_str());
    }
    const std::vector<TReadEvent> events = ParseCalendar(Export(TEvent::Select({})));
    // Read events are paired with cases by position, so the export must keep the order in which
    // these same-date events were added.
    ASSERT_EQ(events.size(), std::size(cases));
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(cases[i].notice);
        EXPECT_EQ(events[i].Errors, 0);
        if (!cases[i].trigger) {
            EXPECT_TRUE(events[i].Alarms.empty());
            continue;
        }
        ASSERT_EQ(events[i].Alarms.size(), 1u);
        const auto& [action, text, trigger] = events[i].Alarms.front();
        EXPECT_EQ(action, ICAL_ACTION_DISPLAY);
        EXPECT_EQ(text, events[i].Summary);
        EXPECT_EQ(trigger, *cases[i].trigger);
    }
}

TEST_F(IcsExport, EveryEventFallsOnTheDaysTheDayListShowsItFromItsRecordedDateOn)
{
    AddDayRuleFixture();
    const TEventList stored = TEvent::Select({});
    std::map<std::string, int> idOfUid;
    // Maps each UID back to its row id, so what libical reads can be compared with what the day
    // list shows.
    for (const auto& e : stored) idOfUid[IcsEventUid(*e).toStdString()] = e->Id();

    const auto read = ParseCalendar(Export(stored));
    ASSERT_EQ(read.size(), stored.size());
    std::map<QDate, std::set<int>> written;
    for (const TReadEvent& e : read) {
        ASSERT_EQ(idOfUid.count(e.Uid), 1u) << e.Uid;
        EXPECT_TRUE(e.Start.is_date) << e.Uid;
        // Only days from 2023 on are compared, the years the loop below walks.
        for (const QDate& day : Occurrences(e, 2030))
            if (day.year() >= 2023) written[day].insert(idOfUid[e.Uid]);
    }

    // For every day from 2023 to 2030, the day list is SelectByMmdd with that year's leap flag,
    // limited to events recorded on or before the day. For example, the event of 31 December 2026
    // counts only from 2026 on.
    for (QDate day(2023, 1, 1); day.year() <= 2030; day = day.addDays(1)) {
        std::set<int> listed;
        // The day as a yyyymmdd number: 2028-03-01 gives 20280301, and % 10000 gives 301.
        const int date = day.year() * 10000 + day.month() * 100 + day.day();
        for (const auto& e : TEvent::SelectByMmdd(date % 10000, TSortOrder::Asc, IsLeapYear(day.year())))
            if (e->Date() <= date) listed.insert(e->Id());
        const auto found = written.find(day);
        // A day with no occurrence must also show no events.
        EXPECT_EQ(found == written.end() ? std::set<int>() : found->second, listed)
            << day.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(IcsExport, TitlesDetailsAndCategoriesReadBackAsStored)
{
    AddDayRuleFixture();
    const TEventList stored = TEvent::Select({});
    const auto read = ParseCalendar(Export(stored));
    ASSERT_EQ(read.size(), stored.size());
    // Compared by position, so the export order must be the order of Select.
    for (size_t i = 0; i < stored.size(); ++i) {
        const TEvent& e = *stored[i];
        SCOPED_TRACE(e.Title().toStdString());
        EXPECT_EQ(read[i].Errors, 0);
        // Compared with the normalised text, because line breaks come back as single LFs and
        // control characters other than the tab are dropped.
        EXPECT_EQ(read[i].Summary, AsIcsText(e.Title()));
        if (e.Content().isEmpty())
            EXPECT_FALSE(read[i].Description);
        else
            EXPECT_EQ(read[i].Description, AsIcsText(e.Content()));
        EXPECT_EQ(read[i].Categories, std::vector<std::string>{e.CategoryName().toStdString()});
        // The years of the recorded dates keep four digits.
        EXPECT_EQ(QDate(read[i].Start.year, read[i].Start.month, read[i].Start.day), e.DateTime());
    }
    // Texts without line breaks or other control characters come back byte for byte.
    EXPECT_EQ(read.front().Summary, "a\\b;c,d:e\\n\"f\"\tg\\\\,;");
    EXPECT_EQ(read.front().Categories.front(), "a\\b;c,d \"e\"");
}

TEST_F(IcsExport, LinesAreCrLfEndedUtf8FoldedAt75OctetsBetweenCharacters)
{
    AddDayRuleFixture();
    // Its title holds \x01, \x1f and \x7f, which the check below expects to vanish from the
    // SUMMARY.
    db.AddEvent(2001, 1, 1, QStringLiteral("control\x01\x1f\x7f characters"), db.AddCategory(QStringLiteral("x")));
    const QByteArray bytes = Export(TEvent::Select({}));
    ASSERT_TRUE(bytes.startsWith("BEGIN:VCALENDAR\r\n")); // no byte-order mark
    ASSERT_TRUE(bytes.endsWith("END:VCALENDAR\r\n"));
    EXPECT_TRUE(bytes.contains("DTSTART;VALUE=DATE:00990704\r\n"));
    EXPECT_TRUE(bytes.contains("SUMMARY:control characters\r\n"));

    int folds = 0;
    bool inEscape = false; // after the backslash of an escape pair
    QList<QByteArray> lines = bytes.split('\n');
    // The file ends with CRLF, so splitting at LF leaves one empty piece at the end.
    ASSERT_TRUE(lines.takeLast().isEmpty());
    for (const QByteArray& withCr : lines) {
        ASSERT_TRUE(withCr.endsWith('\r')) << withCr.toStdString();
        const QByteArray line = withCr.chopped(1);
        // At most 75 octets per line, not counting the CRLF.
        EXPECT_LE(line.size(), 75) << line.toStdString();
        EXPECT_FALSE(line.contains('\r')) << line.toStdString();
        // Each line on its own is whole UTF-8: no character is split by a fold.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(line);
        EXPECT_FALSE(decoder.hasError()) << line.toStdString();
        // Nor is an escape pair.
        if (line.startsWith(' ')) {
            ++folds;
            EXPECT_FALSE(inEscape) << line.toStdString();
        } else {
            inEscape = false;
        }
        // inEscape is true when the line ends on a backslash that has no partner yet; a doubled
        // backslash turns it back to false. The leading space of a folded line is skipped. A fold
        // right after a lone backslash leaves inEscape true when the next line starts.
        for (const char c : line.mid(line.startsWith(' ') ? 1 : 0)) inEscape = !inEscape && c == '\\';
    }
    // The long title and detail of the fixture alone need several folds.
    EXPECT_GE(folds, 4);
}

TEST_F(IcsExport, UidsStayTheSameAcrossExportsAndDifferBetweenEvents)
{
    AddDayRuleFixture();
    // Exports with the given stamp and lists the UIDs in file order.
    const auto uids = [&](const QDateTime& stamp) {
        std::vector<std::string> list;
        for (const TReadEvent& e : ParseCalendar(Export(TEvent::Select({}), stamp))) list.push_back(e.Uid);
        return list;
    };
    const auto first = uids(QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC));
    const auto second = uids(QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), first.size());

    // The UID is the row's id and creation time (UTC) with a fixed domain: rows made
    // in the same second differ by their ids, the same id in a database made later
    // by its time.
    EXPECT_TRUE(QRegularExpression(u"^1-\\d{8}T\\d{6}Z@marlune\\.ovenna\\.invalid$"_qs)
                    .match(IcsEventUid(*TEvent::FindById(1)))
                    .hasMatch());
    // Every row now shares one created_at, so their UIDs differ only by id.
    db.Connection().ExecSQL("UPDATE events SET created_at = '2030-01-02 03:04:05';");
    EXPECT_EQ(IcsEventUid(*TEvent::FindById(1)), u"1-20300102T030405Z@marlune.ovenna.invalid"_qs);
    EXPECT_EQ(IcsEventUid(*TEvent::FindById(2)), u"2-20300102T030405Z@marlune.ovenna.invalid"_qs);
}

TEST_F(IcsExport, ALoneSurrogateIsWrittenAsTheReplacementCharacter)
{
    const int family = db.AddCategory(QStringLiteral("家族"));
    TEventList events;
    // An event built in memory only, not stored in the database.
    events.push_back(std::make_unique<TEvent>());
    events.back()->SetYmd(2020, 1, 2);
    events.back()->SetCategoryId(family);
    // Alone before an escaped character, before a pair, and at the end.
    const char16_t title[] = {u'a', 0xD800, u';', 0xDC00, 0xD83D, 0xDE00, u'b', 0xD800, 0};
    events.back()->SetTitle(QString::fromUtf16(title));
    const QByteArray bytes = Export(events);
    EXPECT_TRUE(bytes.contains("\r\nSUMMARY:a\xEF\xBF\xBD\\;\xEF\xBF\xBD\xF0\x9F\x98\x80"
                               "b\xEF\xBF\xBD\r\n"))
        << bytes.toStdString();
}

TEST_F(IcsExport, AFailedExportLeavesNoFileOrTheOldOneAsItWas)
{
    const int family = db.AddCategory(QStringLiteral("家族"));
    db.AddEvent(2024, 10, 20, QStringLiteral("t"), family);
    const QByteArray old(100000, 'x');
    WriteBytes(path, old);

    // A stored date that is no calendar date leaves out that event, and only that one: the
    // caller learns which.
    TEventList broken = TEvent::Select({});
    broken.push_back(std::make_unique<TEvent>());
    broken.back()->SetYmd(2023, 2, 29);
    broken.push_back(TEvent::FindById(1));
    EXPECT_EQ(ExportIcsFile(path, broken), TLeftOutEvents{broken[1].get()});
    const auto written = ParseCalendar(ReadBytes(path));
    EXPECT_EQ(written.size(), 2u);
    // The old content is put back for the part that follows.
    WriteBytes(path, old);

    // A target that cannot be created: the platform's error, and no file left behind.
    const QString folder = db.Folder() + u"/missing"_qs;
    // The same two targets as in the CSV test: a file in a missing folder, and the folder itself.
    for (const QString& target : QStringList{folder + u"/calendar.ics"_qs, db.Folder()}) {
        try {
            ExportIcsFile(target, broken);
            ADD_FAILURE() << "no failure for " << target.toStdString();
        } catch (const std::runtime_error& e) {
            EXPECT_FALSE(QString::fromUtf8(e.what()).isEmpty());
        }
    }
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_EQ(QDir(db.Folder()).entryList(QDir::Files | QDir::Hidden).filter(u".ics"_qs),
              QStringList{u"calendar.ics"_qs});
}

TEST_F(IcsExport, EachEventSaysItsKindAndAKeyOfALaterVersionIsWrittenAsStored)
{
    const int family = db.AddCategory(QStringLiteral("家族"));
    const int birthday = db.AddEvent(1990, 5, 1, QStringLiteral("母"), family);
    const int memorial = db.AddEvent(2020, 8, 15, QStringLiteral("祖父"), family);
    const int unknown = db.AddEvent(2010, 4, 1, QStringLiteral("入学"), family);
    db.AddEvent(2000, 1, 1, QStringLiteral("その他"), family);
    // Birthday and memorial are set through TOccasion. A third key is inserted through SQL as a
    // key with no kind in the code shown, and the fourth event gets no occasion row.
    TOccasion::SetKind(birthday, TOccasionKind::Birthday);
    TOccasion::SetKind(memorial, TOccasionKind::Memorial);
    db.Connection().ExecSQL(
        ("INSERT INTO event_occasions (event_id, kind) VALUES (" + std::to_string(unknown) + ", 'graduation');")
            .c_str());

    // The stored keys are passed in, so the unknown key is written as it is stored.
    ExportIcsFile(path, TEvent::Select({}), QDateTime::currentDateTimeUtc(), TOccasion::AllStoredKeys());
    const QByteArray bytes = ReadBytes(path);
    // The title, the kind, in the order of the events (by recorded date).
    QStringList seen;
    for (const QByteArray& line : bytes.split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (text.startsWith(u"SUMMARY:"_qs) || text.startsWith(u"X-MARLUNE-KIND:"_qs)) seen << text;
    }
    // The order follows the recorded dates 1990, 2000, 2010 and 2020. The event without an
    // occasion row is written as other.
    EXPECT_EQ(seen,
              (QStringList{u"SUMMARY:母"_qs, u"X-MARLUNE-KIND:birthday"_qs, u"SUMMARY:その他"_qs,
                           u"X-MARLUNE-KIND:other"_qs, u"SUMMARY:入学"_qs, u"X-MARLUNE-KIND:graduation"_qs,
                           u"SUMMARY:祖父"_qs, u"X-MARLUNE-KIND:memorial"_qs}));
    // A calendar program reads the file without a fault.
    for (const TReadEvent& e : ParseCalendar(bytes)) EXPECT_EQ(e.Errors, 0) << e.Uid;
}

// The time of the export as DTSTAMP, in UTC, whole seconds rounded down: also a time given
// in another zone, before 1970, or a fraction of a second before midnight.
TEST_F(IcsExport, TheStampIsWrittenInUtcRoundedDownToTheSecond)
{
    const int family = db.AddCategory(QStringLiteral("家族"));
    db.AddEvent(2024, 1, 1, QStringLiteral("t"), family);
    const TEventList events = TEvent::Select({});
    const struct {
        QDateTime stamp;
        const char* line;
    } cases[] = {
        {QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999), Qt::UTC), "DTSTAMP:20240229T235959Z"},
        {QDateTime(QDate(2025, 1, 1), QTime(8, 30, 0), Qt::OffsetFromUTC, 9 * 3600), "DTSTAMP:20241231T233000Z"},
        {QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 500), Qt::UTC), "DTSTAMP:19691231T235959Z"},
        {QDateTime(QDate(1900, 3, 1), QTime(0, 0, 0), Qt::UTC), "DTSTAMP:19000301T000000Z"},
        {QDateTime(QDate(1970, 1, 1), QTime(0, 0, 0), Qt::UTC), "DTSTAMP:19700101T000000Z"},
    };
    for (const auto& c : cases) {
        const QByteArray file = Export(events, c.stamp);
        // CRLF is appended, so a whole line must match and not just a prefix.
        EXPECT_TRUE(file.contains(QByteArray(QByteArray(c.line) + "\r\n"))) << c.line << "\n" << file.toStdString();
    }
}

} // namespace
