/*
 * Checks the CSV export from the quoting rule of a single field up to the file on disk.
 * BuildExportCsv must give a byte-order mark, a header and one CRLF-ended line per event, and its
 * text must read back through ReadImportCsv. ExportCsvFile must replace the old file whole, leave
 * out and report events whose stored date is no calendar date, and fail on targets that cannot be
 * created. Large files, input given in batches, and a write refused through RLIMIT_FSIZE must all
 * leave either the complete new file or the old one. Each Export test starts with two categories
 * in its own test database.
 */
#include "formats/UCsvExport.h"
#include "formats/UCsvImport.h"
#include "formats/UIcsExport.h"
#include "storage/MCategory.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {

// The UTF-8 byte-order mark followed by the header row. Every expected output starts with these
// bytes, and an empty event list gives exactly these bytes.
const QByteArray Header = "\xEF\xBB\xBF日付,タイトル,詳細,カテゴリー\r\n";

// Gives an empty array for a file that cannot be opened, so a comparison fails instead of
// throwing.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE here leaves only this helper, not the calling test.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(ExportQuoting, QuotesFieldsWithQuotesCommasBlanksAndControlCharacters)
{
    // A field is quoted when it holds a double quote, a comma, an ASCII space or a control
    // character below U+0020. It is not quoted for DEL, for the ideographic space, for © or when
    // it is empty.
    const struct {
        const char16_t* field;
        bool quoted;
    } cases[] = {
        {u"", false},    {u"plain", false}, {u"日本語\u3000テキスト", false},
        {u"a\"b", true}, {u"a,b", true},    {u"a b", true},
        {u"\tx", true},  {u"x\n", true},    {u"\r", true},
        {u"\x1f", true}, {u"\x7f", false},  {u"©", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NeedsCsvQuotes(QString::fromUtf16(c.field)), c.quoted) << QString::fromUtf16(c.field).toStdString();
}

class Export : public DatabaseTest {
protected:
    int work = db.AddCategory(QStringLiteral("仕事"));
    // This name holds a comma and a space, so it comes out quoted in the category column.
    int home = db.AddCategory(QStringLiteral("家, 庭"));
};

TEST_F(Export, WritesBomHeaderAndOneQuotedLinePerEventInResultOrder)
{
    db.AddEvent(2020, 2, 29, QStringLiteral("閏日"), work);
    // Year 99 is written as 0099. The quotes in the title are doubled, and the CRLF inside the
    // detail stays inside the quoted field.
    db.AddEvent(99, 7, 4, QStringLiteral("say \"hi\""), home, 0, QStringLiteral("line1\r\nline2, end"));
    db.AddEvent(2024, 1, 5, QStringLiteral("会議\u3000室"), work, 0, QStringLiteral("詳細"));
    const TEventList events = TEvent::Select({});

    // The lines follow the order of Select, here by date, so the 0099 event comes first although
    // it was added second. An empty detail leaves two commas side by side.
    const QByteArray expected = Header +
        "0099-07-04,\"say \"\"hi\"\"\",\"line1\r\nline2, end\",\"家, 庭\"\r\n"
        "2020-02-29,閏日,,仕事\r\n"
        "2024-01-05,会議\u3000室,詳細,仕事\r\n";
    EXPECT_EQ(BuildExportCsv(events), expected);
    EXPECT_EQ(BuildExportCsv({}), Header);
}

TEST_F(Export, RoundTripThroughTheReaderKeepsDatesTitlesAndDetails)
{
    // The titles cover commas, quotes, blanks at both ends, mixed line breaks and an ideographic
    // space.
    const QString titles[] = {u"a,b"_qs,          u"\"quoted\" \"\""_qs,        u"  edges  "_qs,
                              u"一\r\n二\n三"_qs, u"日本語の\u3000タイトル"_qs, u"x"_qs};
    const QString contents[] = {
        u""_qs, u"comma, and \"quote\""_qs, u"\r\nbreaks at the edges\n"_qs, u"中\r段,\"\""_qs, u"  "_qs, u"\t"_qs};
    // Event i falls on year 2000 + i, month 1 + i and day 10 + i, and the events alternate between
    // the two categories.
    for (int i = 0; i < 6; ++i) db.AddEvent(2000 + i, 1 + i, 10 + i, titles[i], i % 2 ? work : home, 0, contents[i]);
    const TEventList events = TEvent::Select({});

    const auto records = ReadImportCsv(BuildExportCsv(events));
    // One more record than events, because the header row is read back as a record too.
    ASSERT_EQ(records.size(), events.size() + 1);
    // The header comes back with three values, because the reader keeps only the first three
    // fields of a line.
    EXPECT_EQ(records[0], (TImportRecord{u"日付"_qs, u"タイトル"_qs, u"詳細"_qs}));
    for (size_t i = 0; i < events.size(); ++i) {
        const TEvent& e = *events[i];
        EXPECT_EQ(records[i + 1].Date, e.DateTime().toString(u"yyyy-MM-dd"_qs));
        // Compared after trimming, because the reader trims blanks, also inside quotes. For
        // example, "  edges  " comes back as "edges".
        EXPECT_EQ(records[i + 1].Title, e.Title().trimmed());
        EXPECT_EQ(records[i + 1].Content, e.Content().trimmed());
    }
}

TEST_F(Export, FileIsReplacedWholeOrLeftAsItWas)
{
    db.AddEvent(2024, 10, 20, QStringLiteral("t"), work);
    const TEventList events = TEvent::Select({});
    const QString path = db.Folder() + u"/out.csv"_qs;

    // The old content is longer than the new one. The exact comparison below shows that nothing of
    // the old bytes is left at the end.
    WriteBytes(path, QByteArray(10000, 'x'));
    ExportCsvFile(path, events);
    EXPECT_EQ(ReadBytes(path), Header + "2024-10-20,t,,仕事\r\n");

    // A stored date that is no calendar date leaves out that event, and only that one: the
    // caller learns which.
    db.AddEvent(2023, 2, 29, QStringLiteral("無い日"), work);
    db.AddEvent(2025, 1, 1, QStringLiteral("元日"), work);
    const TEventList mixed = TEvent::Select({});
    ASSERT_EQ(mixed.size(), 3u);
    // Ordered by date, the impossible 2023-02-29 event (20230229) comes before 20241020 and
    // 20250101. So it is mixed[0], the one event reported.
    EXPECT_EQ(ExportCsvFile(path, mixed), TLeftOutEvents{mixed[0].get()});
    EXPECT_EQ(ReadBytes(path), Header + "2024-10-20,t,,仕事\r\n2025-01-01,元日,,仕事\r\n");

    // A target that cannot be created gives the platform's error and leaves no file behind.
    const QString folder = db.Folder() + u"/missing"_qs;
    // Two targets that cannot be created: a file in a folder that does not exist, and the existing
    // folder itself. Each must throw a runtime_error with a non-empty message.
    for (const QString& target : QStringList{folder + u"/out.csv"_qs, db.Folder()}) {
        try {
            ExportCsvFile(target, events);
            ADD_FAILURE() << "no failure for " << target.toStdString();
        } catch (const std::runtime_error& e) {
            EXPECT_FALSE(QString::fromUtf8(e.what()).isEmpty());
        }
    }
    EXPECT_FALSE(QDir(folder).exists());
    // Only out.csv is left among the names holding ".csv", so no temporary file is left beside it.
    EXPECT_EQ(QDir(db.Folder()).entryList(QDir::Files | QDir::Hidden).filter(u".csv"_qs), QStringList{u"out.csv"_qs});
}

// Events whose lines come to about 3 MB in either format: the file is written in several
// pieces, and a line can end right at the edge of one.
void AddLargeEvents(TTestDatabase& db, int categoryId)
{
    // Each detail is 20000 + i copies of a character that takes 3 bytes in UTF-8, about 60 KB per
    // line, so 60 lines come to about 3.6 MB. Every third detail adds a quote, a comma and a line
    // break, which forces quoting. Days stay within 1 to 28, so every date is valid.
    for (int i = 0; i < 60; ++i) {
        const QString detail = QString(20000 + i, u'記') + (i % 3 == 0 ? u"\"引用\", 改行\n"_qs : QString());
        db.AddEvent(2000 + i % 20, 1 + i % 12, 1 + i % 28, u"題 %1"_qs.arg(i), categoryId, 0, detail);
    }
}

TEST_F(Export, AFileOfManyPiecesHoldsTheSameBytesAsTheWholeText)
{
    AddLargeEvents(db, work);
    const TEventList events = TEvent::Select({});
    const QByteArray whole = BuildExportCsv(events);
    ASSERT_GT(whole.size(), 3 << 20); // three full pieces and a part
    const QString path = db.Folder() + u"/out.csv"_qs;
    ExportCsvFile(path, events);
    // Compared with == inside EXPECT_TRUE, so a failure does not print megabytes of bytes.
    EXPECT_TRUE(ReadBytes(path) == whole);
}

// Either writer given the events a batch at a time writes the file it writes from the
// whole list, the events that cannot be written left out alike.
TEST_F(Export, BatchesOfEventsWriteTheSameFileAsTheWholeList)
{
    AddLargeEvents(db, work);
    db.AddEvent(2023, 2, 29, QStringLiteral("無い日"), work);
    const TEventList events = TEvent::Select({});
    std::vector<int> ids;
    for (const auto& event : events) ids.push_back(event->Id());
    // A fixed stamp, so the two .ics files carry the same DTSTAMP and can match byte for byte.
    const QDateTime stamp(QDate(2026, 12, 12), QTime(15, 4, 5), Qt::UTC);
    const struct {
        const char* name;
        std::function<void(const QString&)> whole;
        std::function<void(const QString&, const TEventBatches&)> batches;
    } writers[] = {
        {"csv", [&](const QString& path) { ExportCsvFile(path, events); },
         [](const QString& path, const TEventBatches& batches) { ExportCsvFile(path, batches); }},
        {"ics", [&](const QString& path) { ExportIcsFile(path, events, stamp, {}); },
         [&](const QString& path, const TEventBatches& batches) { ExportIcsFile(path, batches, stamp, {}); }},
    };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        const QString wholePath = db.Folder() + u"/whole."_qs + QString::fromLatin1(writer.name);
        const QString batchPath = db.Folder() + u"/batches."_qs + QString::fromLatin1(writer.name);
        writer.whole(wholePath);
        // Batches of seven: a piece of the file ends inside a batch and between two.
        std::size_t next = 0;
        // Each call hands the writer the events of the next seven ids. The 61 ids give eight parts
        // of seven and one part of five. Once next reaches the end, later calls get an empty id
        // list.
        writer.batches(batchPath, [&] {
            const std::size_t end = std::min(ids.size(), next + 7);
            const std::vector<int> part(ids.begin() + std::ptrdiff_t(next), ids.begin() + std::ptrdiff_t(end));
            next = end;
            return TEvent::FindListedByIds(part);
        });
        const QByteArray whole = ReadBytes(wholePath);
        // The whole-list file lacks the impossible date. So the byte equality below shows the
        // batched writer leaves that event out too.
        EXPECT_FALSE(whole.contains("無い日"));
        EXPECT_TRUE(ReadBytes(batchPath) == whole);
    }
}

// Either writer refused part of the way through a large file (the system lets this
// process grow no file past 1 MiB): the refusal is raised, the old file stays byte for
// byte, and no temporary file is left beside it.
TEST_F(Export, AWriteRefusedPartOfTheWayLeavesTheOldFileAndNoTemporaryFile)
{
    AddLargeEvents(db, work);
    const TEventList events = TEvent::Select({});
    const struct {
        const char* name;
        std::function<void(const QString&)> write;
    } writers[] = {
        {"out.csv", [&](const QString& path) { ExportCsvFile(path, events); }},
        {"out.ics", [&](const QString& path) { ExportIcsFile(path, events); }},
    };
    const QByteArray old = "old\r\ncontents\r\n";
    // The current limit is kept so it can be restored after each writer.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        const QString path = db.Folder() + u'/' + QString::fromLatin1(writer.name);
        WriteBytes(path, old);
        rlimit small = limit;
        // A 1 MiB limit, well below the roughly 3.6 MB either file would need.
        small.rlim_cur = 1 << 20;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        EXPECT_THROW(writer.write(path), std::runtime_error);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The refused write must not touch the old bytes.
        EXPECT_EQ(ReadBytes(path), old);
        const QStringList left = QDir(db.Folder()).entryList(QDir::Files | QDir::Hidden);
        // Only the target itself is among the names that contain its name, so no temporary file
        // named after it remains.
        EXPECT_EQ(left.filter(QString::fromLatin1(writer.name)), QStringList{QString::fromLatin1(writer.name)});
    }
    std::signal(SIGXFSZ, oldSignal);
}

} // namespace
