/*
 * Checks how ReadImportCsv cuts bytes into TImportRecords. Parameterised cases cover byte-order
 * marks, the three kinds of line break, quoting, trimming and the number of fields kept. Bytes
 * that are not well-formed UTF-8 must throw ECsvEncodingError carrying the line they occur on. The
 * last test reads a real file and expects the platform's own error text for paths that cannot be
 * opened.
 */
#include "formats/UCsvImport.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

// Lets gtest print all six fields of a record when a comparison fails.
void PrintTo(const TImportRecord& r, std::ostream* os)
{
    *os << "{" << r.Date.toStdString() << " | " << r.Title.toStdString() << " | " << r.Content.toStdString() << " | "
        << r.LeapRule.toStdString() << " | " << r.Kind.toStdString() << " | " << r.Notice.toStdString() << "}";
}

namespace {

// A record from UTF-8 texts; a U+FEFF at the start of a text stays.
TImportRecord R(const char* date = "", const char* title = "", const char* content = "")
{
    // ConvertInitialBom turns a leading byte-order mark into U+FEFF instead of dropping it.
    // LaterBomIsAValue needs this, because there a BOM after the first one belongs to the value.
    const auto text = [](const char* utf8) -> QString {
        return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom).decode(utf8);
    };
    // Only the first three fields are set; the rest keep their defaults.
    return {text(date), text(title), text(content)};
}

struct TReadCase {
    const char* name;
    QByteArray bytes;
    std::vector<TImportRecord> records;
};

// Prints only the name, so failure messages do not dump the raw bytes.
void PrintTo(const TReadCase& c, std::ostream* os) { *os << c.name; }

class ImportReader : public ::testing::TestWithParam<TReadCase> { };

TEST_P(ImportReader, CutsTheBytesIntoRecords)
{
    const auto records = ReadImportCsv(GetParam().bytes);
    EXPECT_EQ(records, GetParam().records);
    for (const auto& r : records) {
        // An absent value is an empty QString, never a text of blanks.
        EXPECT_EQ(r.Date.trimmed().isEmpty(), r.Date.isEmpty());
        EXPECT_EQ(r.Title.trimmed().isEmpty(), r.Title.isEmpty());
    }
}

const QByteArray Bom("\xEF\xBB\xBF");

// The cases show several rules. An empty input, or one of only a BOM or only line breaks, still
// gives one empty record. Fields past the third are dropped, yet a quoted line break in the fourth
// field keeps the record going. NUL bytes are trimmed like blanks, and that case needs an explicit
// length of 5 because its literal holds \0. The lambda names each test after its case, so names
// must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportReader,
    ::testing::Values(
        TReadCase{"EmptyFile", "", {R()}}, TReadCase{"BomOnly", Bom, {R()}},
        TReadCase{"BomSkipped", Bom + "2024-01-01,a,b", {R("2024-01-01", "a", "b")}},
        TReadCase{"LaterBomIsAValue",
                  Bom + Bom + "1," + Bom + "x",
                  {R("\xEF\xBB\xBF"
                     "1",
                     "\xEF\xBB\xBF"
                     "x")}},
        TReadCase{"HelpSamples",
                  "2023-01-01,タイトル1,詳細\r\n2023/02/01,タイトル2,\r\n2023.03.01,\"タイトル2,1\",\r\n",
                  {R("2023-01-01", "タイトル1", "詳細"), R("2023/02/01", "タイトル2"), R("2023.03.01", "タイトル2,1")}},
        TReadCase{"LfOnly", "a,b,c\nd,e,f\n", {R("a", "b", "c"), R("d", "e", "f")}},
        TReadCase{"CrOnly", "a,b,c\rd,e,f\r", {R("a", "b", "c"), R("d", "e", "f")}},
        TReadCase{
            "CrLfWithEmptyLines", "\r\na,b,c\r\n\r\n\n\rd,e,f\r\n\r\n", {R(), R("a", "b", "c"), R("d", "e", "f")}},
        TReadCase{"LineBreaksOnly", "\n\r\n", {R()}},
        TReadCase{"QuotedCommaPairAndLineBreak",
                  "2024-01-01,\"a,b\"\"c\r\nd\",e\r\nx,y",
                  {R("2024-01-01", "a,b\"c\r\nd", "e"), R("x", "y")}},
        TReadCase{"DoubledQuotes", "\"a\"\"\"\"b\",\"\"\"\",\"\"", {R("a\"\"b", "\"")}},
        TReadCase{"EmptyQuotedField", "\"\",x,y", {R("", "x", "y")}},
        TReadCase{"BlanksTrimmedAlsoInsideQuotes", "\" 2024-1-5 \",\t b \x01,\" c\r\n \"", {R("2024-1-5", "b", "c")}},
        TReadCase{"BlanksOnlyLine", "   \n1,2,3", {R(), R("1", "2", "3")}},
        TReadCase{"IdeographicSpaceKept", "1,\xE3\x80\x80x\xE3\x80\x80,3", {R("1", "\xE3\x80\x80x\xE3\x80\x80", "3")}},
        TReadCase{"FewerFields", "a\nb,c\nd,e,", {R("a"), R("b", "c"), R("d", "e")}},
        TReadCase{
            "FiveFieldsQuotedBreakInFourth", "a,b,c,\"d\r\ne\",f\r\ng,h,i\r\n", {R("a", "b", "c"), R("g", "h", "i")}},
        TReadCase{"FourthFieldBreakUnquotedEndsLine", "a,b,c,d\ne,f,g", {R("a", "b", "c"), R("e", "f", "g")}},
        TReadCase{"LoneQuoteInsideField", "ab\"c,d\ne\"f,g", {R("ab\"c,d\ne\"f", "g")}},
        TReadCase{"LoneQuoteLastIsDropped", "a,b\"c,\nd\"\n", {R("a", "b\"c,\nd")}},
        TReadCase{"QuoteAtEndOfFile", "abc\"", {R("abc")}},
        TReadCase{"BlankBeforeOpeningQuote", " \"a,b\",c", {R("\"a,b", "c")}},
        TReadCase{"UnclosedQuoteRunsToEnd", "\"abc,def\r\nx,y", {R("abc,def\r\nx,y")}},
        TReadCase{"UnclosedQuoteTrailingComma", "1,\"abc,", {R("1", "abc")}},
        TReadCase{"NulBytesTrimmed", QByteArray("\0a\0,b", 5), {R("a", "b")}}),
    [](const auto& info) { return std::string(info.param.name); });

// Bytes that are not well-formed UTF-8 stop the reading, naming the line.
struct TBadCase {
    // The 1-based line on which the bad bytes start.
    const char* name;
    QByteArray bytes;
    int line;
};

void PrintTo(const TBadCase& c, std::ostream* os) { *os << c.name; }

class ImportEncoding : public ::testing::TestWithParam<TBadCase> { };

TEST_P(ImportEncoding, RejectsTheFileNamingTheLine)
{
    try {
        ReadImportCsv(GetParam().bytes);
        ADD_FAILURE() << "no failure";
    } catch (const ECsvEncodingError& e) {
        // The line is also checked in the message text that is shown to the user.
        EXPECT_EQ(e.Line(), GetParam().line);
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral(
                      "ファイルの%1行目に UTF-8 ではないデータがあります。UTF-8 で保存したファイルを開いてください。")
                      .arg(GetParam().line));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportEncoding,
    ::testing::Values(
        // "日付" and "タイトル" saved as Shift_JIS on the third line.
        TBadCase{"ShiftJis",
                 "2023-01-01,a\r\n2023-01-02,b\r\n2023-01-03,\x93\xfa\x95\x74,\x83\x5e\x83\x43\x83\x67\x83\x8b\r\n", 3},
        TBadCase{"LoneContinuation", "\x80", 1}, TBadCase{"Overlong", "a\n\xC0\x80", 2},
        TBadCase{"OverlongThreeBytes", "\xE0\x80\xAF", 1}, TBadCase{"Surrogate", "\xED\xA0\x80", 1},
        TBadCase{"AboveMaximum", "\xF4\x90\x80\x80", 1}, TBadCase{"CutAtEnd", "a\r\nb\r\n\xE3\x81", 3},
        TBadCase{"CutBeforeAscii", "\xE3\x81,", 1}, TBadCase{"CrOnlyLines", "a\rb\r\xFF", 3},
        TBadCase{"QuotedBreakCountsAsLine", "\"a\r\nb\"\n\xFE", 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImportEncoding, AcceptsEveryWellFormedLength)
{
    // U+007F, U+0080, U+07FF, U+0800, U+FFFF, U+10000 and U+10FFFF.
    const QByteArray bytes("\x7F,\xC2\x80\xDF\xBF,\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF");
    // 0 means no bad line, since lines are counted from 1.
    EXPECT_EQ(FirstNonUtf8Line(bytes), 0);
    const auto records = ReadImportCsv(bytes);
    ASSERT_EQ(records.size(), 1u);
    // The first comma is at index 1, so indexOf(',', 2) finds the second comma at index 6, after
    // the two 2-byte characters. The content is everything from index 7 on.
    EXPECT_EQ(records[0].Content, QString::fromUtf8(bytes.mid(bytes.indexOf(',', 2) + 1)));
}

TEST(ImportFile, ReadsAFileAndReportsThePlatformErrorOfOneThatCannotBeOpened)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("events.csv"));
    {
        // The write is done in its own block, so the file is closed and flushed before it is read.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("2024-10-20,a,b\r\n");
    }
    EXPECT_EQ(ReadImportFile(path), std::vector<TImportRecord>{R("2024-10-20", "a", "b")});

    // The probe opens each path the same way to get the platform's own error text. If the probe
    // does open a path, only a non-empty message is required.
    for (const QString& bad : {dir.filePath(QStringLiteral("missing.csv")), dir.path()}) {
        QFile probe(bad);
        probe.open(QIODevice::ReadOnly);
        const QString expected = probe.isOpen() ? QString() : FileErrorMessage(bad, probe.errorString());
        try {
            ReadImportFile(bad);
            ADD_FAILURE() << "no failure for " << bad.toStdString();
        } catch (const std::runtime_error& e) {
            EXPECT_FALSE(QString::fromUtf8(e.what()).isEmpty());
            if (!expected.isEmpty()) {
                EXPECT_EQ(QString::fromUtf8(e.what()), expected);
            }
        }
    }
}

} // namespace
