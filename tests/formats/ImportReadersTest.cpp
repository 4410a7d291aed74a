// The iCalendar and vCard readers of the import on hand-written files of each
// producer's form, the choice of reader by content, Shift_JIS CSV files, and the
// files that must be refused with a message and no rows.
#include "formats/UIcsImport.h"
#include "formats/UImportFile.h"
#include "formats/UVcfImport.h"

#include <QFile>
#include <gtest/gtest.h>

#include <ctime>
#include <ostream>

// Prints every field of a row (defined beside the CSV reader's tests).
void PrintTo(const TImportRecord& r, std::ostream* os);

namespace {

QByteArray Fixture(const char* name)
{
    QFile file(QStringLiteral(MARLUNE_IMPORT_FIXTURES "/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

TImportRecord Row(const char* date, const char* title, const char* content = "", const char* leap = "スキップ",
                  const char* kind = "その他", const char* notice = "当日")
{
    TImportRecord r;
    r.Date = QString::fromUtf8(date);
    r.Title = QString::fromUtf8(title);
    r.Content = QString::fromUtf8(content);
    r.LeapRule = QString::fromUtf8(leap);
    r.Kind = QString::fromUtf8(kind);
    r.Notice = QString::fromUtf8(notice);
    return r;
}

struct TFixtureCase {
    const char* file;
    std::vector<TImportRecord> rows;
    const char* note; // the reading's note, "" for none
};
void PrintTo(const TFixtureCase& c, std::ostream* os) { *os << c.file; }

class ImportFixtures : public ::testing::TestWithParam<TFixtureCase> {
protected:
    // The UTC event of google.ics falls on another day in Tokyo than in UTC.
    static void SetUpTestSuite()
    {
        qputenv("TZ", "Asia/Tokyo");
        tzset();
    }
};

TEST_P(ImportFixtures, GiveTheirRows)
{
    const TImportReading reading = ReadImportBytes(Fixture(GetParam().file));
    EXPECT_EQ(reading.Records, GetParam().rows);
    EXPECT_EQ(reading.Note, QString::fromUtf8(GetParam().note));
}

INSTANTIATE_TEST_SUITE_P(
    Producers, ImportFixtures,
    ::testing::Values(
        // Google: BYMONTHDAY without BYMONTH, a timed event in its zone, a UTC time in the
        // user's zone; the override and every event not yearly on one date make no row.
        TFixtureCase{"google.ics",
                     {Row("1985-04-25", "母の誕生日", "花を贈る, ケーキも", "スキップ", "その他", "通知しない"),
                      Row("2010-08-08", "開店記念日", "", "スキップ", "その他", "通知しない"),
                      Row("2020-01-01", "UTCで書かれた記念日", "", "スキップ", "その他", "通知しない")},
                     "毎年の予定ではないため、次の予定を取り込みませんでした：繰り返しのない予定 1件、"
                     "毎年ではない繰り返しの予定（毎日・毎週・毎月・隔年など） 3件、"
                     "毎年同じ日にならない予定（第2日曜日など） 1件"},
        // Evolution: the birth year, BYMONTHDAY=-1 alone on 29 February; the three leap
        // rules; alarms before, on and a week before the day; Marlune's kind.
        TFixtureCase{"evolution.ics",
                     {Row("1952-03-14", "佐藤 一郎", "", "スキップ", "その他", "通知しない"),
                      Row("1992-02-29", "うるう年生まれの友人", "", "2月28日", "その他", "3日前"),
                      Row("1996-02-29", "3月1日に祝う", "", "3月1日", "その他", "当日"),
                      Row("2000-02-29", "2月28日に祝う", "", "2月28日", "その他", "7日前"),
                      Row("2004-02-29", "うるう年だけ", "", "スキップ", "記念日", "通知しない")},
                     ""},
        // Apple: the omitted year, the labelled anniversary and a labelled date of the
        // user's own; the reading in the detail; a folded line.
        TFixtureCase{"apple.vcf",
                     {Row("--05-09", "山田 花子", "よみ：やまだ はなこ", "スキップ", "誕生日"),
                      Row("2001-06-10", "山田 花子", "よみ：やまだ はなこ", "スキップ", "結婚記念日"),
                      Row("2015-04-01", "山田 花子", "よみ：やまだ はなこ\n初デート", "スキップ", "その他"),
                      Row("1975-11-30", "John Smith", "", "スキップ", "誕生日")},
                     ""},
        // Android 2.1: quoted-printable UTF-8 with a soft line break, the custom event of
        // type 1, a date without a year; other custom rows make none.
        TFixtureCase{"android.vcf",
                     {Row("1980-02-29", "鈴木 一郎", "", "スキップ", "誕生日"),
                      Row("2005-10-10", "鈴木 一郎", "", "スキップ", "結婚記念日"),
                      Row("--07-04", "長い名前の友人", "", "スキップ", "誕生日")},
                     ""},
        // A feature phone: quoted-printable Shift_JIS, the reading in SOUND.
        TFixtureCase{"featurephone.vcf", {Row("1988-12-03", "高橋 美咲", "よみ：ﾀｶﾊｼ ﾐｻｷ", "スキップ", "誕生日")}, ""},
        // vCard 4.0: --MM-DD, a basic date, a date with a time, a text date kept for
        // correction, the title from N without FN.
        TFixtureCase{"rfc6350.vcf",
                     {Row("--02-29", "田中 太郎", "", "スキップ", "誕生日"),
                      Row("1999-12-31", "田中 太郎", "", "スキップ", "結婚記念日"),
                      Row("2020-01-15", "田中 太郎", "", "スキップ", "命日"),
                      Row("昭和の終わり頃", "伊藤 健", "", "スキップ", "誕生日")},
                     ""}));

TEST(ImportFormat, IsDecidedByTheContent)
{
    EXPECT_EQ(ImportFormatOf("\xEF\xBB\xBF\r\nbegin:vcalendar\r\n"), TImportFormat::Ics);
    EXPECT_EQ(ImportFormatOf("BEGIN:VCARD\r\nVERSION:3.0\r\n"), TImportFormat::Vcf);
    EXPECT_EQ(ImportFormatOf("2024-01-01,BEGIN:VCARD\r\n"), TImportFormat::Csv);
    EXPECT_EQ(ImportFormatOf(""), TImportFormat::Csv);
}

// Shift_JIS text as Excel saves it: 2024-05-09,山田さんの誕生日,ケーキ. The bytes of の and
// the lead byte of 誕 (CC 92) happen to form a well-formed UTF-8 sequence.
const QByteArray Cp932Csv = "2024-05-09,\x8E\x52\x93\x63\x82\xB3\x82\xF1\x82\xCC\x92\x61\x90\xB6\x93\xFA,"
                            "\x83\x50\x81\x5B\x83\x4C\r\n";

TEST(CsvEncoding, Cp932IsReadAndSaidSo)
{
    const TImportReading reading = ReadImportBytes(Cp932Csv);
    ASSERT_EQ(reading.Records.size(), 1u);
    EXPECT_EQ(reading.Records[0].Title, QStringLiteral("山田さんの誕生日"));
    EXPECT_EQ(reading.Records[0].Content, QStringLiteral("ケーキ"));
    EXPECT_EQ(reading.Records[0].LeapRule, QStringLiteral("スキップ"));
    EXPECT_TRUE(reading.Note.contains(QStringLiteral("Shift_JIS")));

    // UTF-8 stays UTF-8, without a note.
    const TImportReading utf8 = ReadImportBytes(QStringLiteral("2024-05-09,誕生日\n").toUtf8());
    EXPECT_EQ(utf8.Records[0].Title, QStringLiteral("誕生日"));
    EXPECT_TRUE(utf8.Note.isEmpty());
}

TEST(CsvEncoding, OtherNonUtf8FilesAreStillRefused)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        // A UTF-8 file with one stray byte, which Shift_JIS would read without a fault.
        {"stray byte", QStringLiteral("2024-01-01,誕生日のお祝い\n").toUtf8() + "2024-01-02,\x8E\x52\n"},
        // A lead byte of Shift_JIS without its second byte.
        {"truncated", "2024-01-01,\x82\n"},
        // Bytes no Shift_JIS text holds.
        {"binary", QByteArray("\x00\xFF\xFE\x80\x81", 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(ReadImportBytes(c.bytes), ECsvEncodingError);
    }
}

QByteArray Calendar(const QByteArray& events)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + events + "END:VCALENDAR\r\n";
}

struct THostileCase {
    const char* name;
    QByteArray bytes;
    const char* message; // a part of the message
};

TEST(HostileFiles, AreRefusedWithAClearMessage)
{
    const QByteArray event = "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240101\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:a\r\n";
    QByteArray nested;
    for (int i = 0; i < 100000; ++i) nested += "BEGIN:VEVENT\r\n";
    const THostileCase cases[] = {
        {"not UTF-8 on line 4", Calendar(event + "DESCRIPTION:\x93\xFA\r\nEND:VEVENT\r\n"), "7行目に UTF-8 ではない"},
        {"vCard not UTF-8 on line 3", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\x8E\x52\r\nEND:VCARD\r\n",
         "3行目に UTF-8 ではない"},
        {"Shift_JIS that is none", "BEGIN:VCARD\r\nFN;CHARSET=SHIFT_JIS;ENCODING=QUOTED-PRINTABLE:=82\r\nEND:VCARD\r\n",
         "2行目に Shift_JIS として読めない"},
        {"event never closed", Calendar(event), "3行目の BEGIN:VEVENT が閉じられていません"},
        {"calendar never closed", "BEGIN:VCALENDAR\r\n" + event + "END:VEVENT\r\n",
         "1行目の BEGIN:VCALENDAR が閉じられていません"},
        {"card never closed", "BEGIN:VCARD\r\nFN:a\r\n", "1行目の BEGIN:VCARD が閉じられていません"},
        {"END of another", Calendar(event + "END:VTODO\r\n"), "END:VTODO が 3行目の BEGIN:VEVENT と対応していません"},
        {"END without BEGIN", "BEGIN:VCARD\r\nEND:VCARD\r\nEND:VCARD\r\n",
         "3行目の END:VCARD に対応する BEGIN がありません"},
        {"10 MB line", Calendar(event + "DESCRIPTION:" + QByteArray(10 << 20, 'x') + "\r\nEND:VEVENT\r\n"),
         "7行目が長すぎます"},
        {"10 MB folded vCard line",
         "BEGIN:VCARD\r\nNOTE:" + QByteArray(1 << 20, 'x').append("\r\n ").repeated(10) + "\r\nEND:VCARD\r\n",
         "2行目が長すぎます"},
        {"100,000 nested BEGIN", Calendar(nested), "10行目で BEGIN の入れ子が深すぎます"},
        {"binary", QByteArray("BEGIN:VCALENDAR\r\n\x00\x01\x02\xFF", 21), "テキストファイルではありません（2行目"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ReadImportBytes(c.bytes);
            ADD_FAILURE() << "read";
        } catch (const EImportFileError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.message))) << e.what();
        }
    }
}

} // namespace
