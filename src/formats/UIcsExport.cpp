#include "formats/UIcsExport.h"

#include "common/UVersion.h"
#include "formats/UExportFile.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view UidDomain = "@marlune.ovenna.invalid";
// The longest line, in octets, without its CR LF; a continuation line counts its
// leading blank.
constexpr int MaxLineOctets = 75;
// The bytes gathered before they go to the file.
constexpr size_t FlushSize = 1 << 20;

void AppendDigits(std::string& out, int value, int width)
{
    char digits[10];
    for (int i = width - 1; i >= 0; --i, value /= 10) digits[i] = char('0' + value % 10);
    out.append(digits, size_t(width));
}

// 20240406
void AppendDate(std::string& out, const QDate& date)
{
    AppendDigits(out, date.year(), 4);
    AppendDigits(out, date.month(), 2);
    AppendDigits(out, date.day(), 2);
}

// 20240406T123456Z, the time in UTC.
void AppendUtcTime(std::string& out, const QDateTime& time)
{
    const QDateTime utc = time.toUTC();
    AppendDate(out, utc.date());
    out += 'T';
    const QTime t = utc.time();
    AppendDigits(out, t.hour(), 2);
    AppendDigits(out, t.minute(), 2);
    AppendDigits(out, t.second(), 2);
    out += 'Z';
}

void AppendUid(std::string& out, const TEvent& event)
{
    out += std::to_string(event.Id());
    if (event.CreatedAt().isValid()) {
        out += '-';
        AppendUtcTime(out, event.CreatedAt());
    }
    out += UidDomain;
}

// The file's lines, gathered in memory and written to the file in large pieces. Every
// line is folded as it is written: before an item (a character, or an escape pair) that
// would make the line longer than 75 octets, a CR LF and a blank start a continuation
// line. Items are never split, so neither is a UTF-8 sequence nor an escape pair.
class TIcsWriter {
public:
    explicit TIcsWriter(TExportFile& file) : FFile(file), FBytes(FlushSize + 4096, '\0') { }

    // A whole line of ASCII text.
    void Line(std::string_view text)
    {
        AppendAscii(text);
        EndLine();
    }
    // Appends ASCII text that needs no escaping: names, parameters, dates, UIDs.
    void AppendAscii(std::string_view text)
    {
        Reserve(text.size() + text.size() / 16 * 3 + 3);
        if (FColumn + int(text.size()) <= MaxLineOctets) {
            text.copy(FBytes.data() + FSize, text.size());
            FSize += text.size();
            FColumn += int(text.size());
            return;
        }
        char* out = FBytes.data() + FSize;
        for (const char c : text) {
            Fold(out, 1);
            *out++ = c;
        }
        FSize = size_t(out - FBytes.data());
    }
    // Appends a TEXT value: backslash, semicolon and comma are escaped, every line break
    // (CR LF, CR or LF) becomes \n. The other control characters cannot stand in a TEXT
    // value and are left out; a tab stays.
    void AppendText(const QString& text)
    {
        // At most 3 octets for each UTF-16 unit, and a fold for every 71 of them.
        const size_t units = size_t(text.size());
        Reserve(3 * units + 3 * (3 * units / 71 + 1));
        char* out = FBytes.data() + FSize;
        const char16_t* c = reinterpret_cast<const char16_t*>(text.constData());
        const char16_t* const end = c + units;
        for (; c < end; ++c) {
            const char16_t u = *c;
            if (u < 0x80) {
                char escaped;
                switch (u) {
                case u'\\': escaped = '\\'; break;
                case u';': escaped = ';'; break;
                case u',': escaped = ','; break;
                case u'\r':
                    if (c + 1 < end && c[1] == u'\n') ++c;
                    [[fallthrough]];
                case u'\n': escaped = 'n'; break;
                default:
                    if ((u >= 0x20 && u != 0x7F) || u == u'\t') {
                        Fold(out, 1);
                        *out++ = char(u);
                    }
                    continue;
                }
                Fold(out, 2);
                *out++ = '\\';
                *out++ = escaped;
            } else if (u < 0x800) {
                Fold(out, 2);
                *out++ = char(0xC0 | (u >> 6));
                *out++ = char(0x80 | (u & 0x3F));
            } else if (QChar::isHighSurrogate(u) && c + 1 < end && QChar::isLowSurrogate(c[1])) {
                const char32_t code = QChar::surrogateToUcs4(u, c[1]);
                ++c;
                Fold(out, 4);
                *out++ = char(0xF0 | (code >> 18));
                *out++ = char(0x80 | ((code >> 12) & 0x3F));
                *out++ = char(0x80 | ((code >> 6) & 0x3F));
                *out++ = char(0x80 | (code & 0x3F));
            } else {
                // A lone surrogate is no character: U+FFFD stands for it.
                const char16_t code = QChar::isSurrogate(u) ? char16_t(0xFFFD) : u;
                Fold(out, 3);
                *out++ = char(0xE0 | (code >> 12));
                *out++ = char(0x80 | ((code >> 6) & 0x3F));
                *out++ = char(0x80 | (code & 0x3F));
            }
        }
        FSize = size_t(out - FBytes.data());
    }
    void EndLine()
    {
        Reserve(2);
        FBytes[FSize++] = '\r';
        FBytes[FSize++] = '\n';
        FColumn = 0;
        if (FSize >= FlushSize) Flush();
    }
    void Flush()
    {
        FFile.Write(QByteArrayView(FBytes.data(), qsizetype(FSize)));
        FSize = 0;
    }

private:
    // Room for more octets after the gathered ones.
    void Reserve(size_t more)
    {
        if (FSize + more > FBytes.size()) FBytes.resize(std::max(2 * FBytes.size(), FSize + more));
    }
    // Starts a continuation line when an item of that many octets does not fit.
    void Fold(char*& out, int octets)
    {
        if (FColumn + octets > MaxLineOctets) {
            *out++ = '\r';
            *out++ = '\n';
            *out++ = ' ';
            FColumn = 1;
        }
        FColumn += octets;
    }

    TExportFile& FFile;
    std::string FBytes; // its first FSize octets are gathered
    size_t FSize = 0;
    int FColumn = 0; // octets on the line being written
};

// Every year from the recorded date; an event of 29 February by where its rule lists it
// in a year without 29 February.
std::string_view RecurrenceLine(const TEvent& event)
{
    if (event.DateInd() == 229) {
        constexpr int YearWithoutLeapDay = 2023;
        const QDate inYearWithout = TLeapDayRule::FallingDay(YearWithoutLeapDay, 229, event.NonLeapYearProc());
        // Not listed: the yearly rule leaves out the years without the day.
        if (!inYearWithout.isValid()) return "RRULE:FREQ=YEARLY";
        // The last day of February, or the 60th day of the year.
        if (inYearWithout.month() == 2) return "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1";
        return "RRULE:FREQ=YEARLY;BYYEARDAY=60";
    }
    return "RRULE:FREQ=YEARLY";
}

// line: a text reused for the lines built per event.
void WriteEvent(TIcsWriter& out, const TEvent& event, std::string_view stampLine, std::string& line)
{
    const QDate date = event.DateTime();

    out.Line("BEGIN:VEVENT");
    line.assign("UID:");
    AppendUid(line, event);
    out.Line(line);
    out.Line(stampLine);
    line.assign("DTSTART;VALUE=DATE:");
    AppendDate(line, date);
    out.Line(line);
    out.AppendAscii("SUMMARY:");
    out.AppendText(event.Title());
    out.EndLine();
    if (!event.Content().isEmpty()) {
        out.AppendAscii("DESCRIPTION:");
        out.AppendText(event.Content());
        out.EndLine();
    }
    const QString category = event.CategoryName();
    if (!category.isEmpty()) {
        out.AppendAscii("CATEGORIES:");
        out.AppendText(category);
        out.EndLine();
    }
    out.Line("TRANSP:TRANSPARENT");
    out.Line(RecurrenceLine(event));
    out.Line("END:VEVENT");
}

} // namespace

QString IcsEventUid(const TEvent& event)
{
    std::string uid;
    AppendUid(uid, event);
    return QString::fromLatin1(uid.data(), qsizetype(uid.size()));
}

TLeftOutEvents ExportIcsFile(const QString& fileName, const TEventList& events, const QDateTime& stamp)
{
    TLeftOutEvents leftOut;
    std::string stampLine = "DTSTAMP:";
    AppendUtcTime(stampLine, stamp);

    TExportFile file(fileName);
    TIcsWriter out(file);
    out.Line("BEGIN:VCALENDAR");
    out.Line("VERSION:2.0");
    out.Line("PRODID:-//Ovenna//Marlune " MARLUNE_VERSION "//JA");
    out.Line("CALSCALE:GREGORIAN");
    out.Line("X-WR-CALNAME:Marlune");
    std::string line;
    for (const auto& event : events) {
        if (CanExport(*event))
            WriteEvent(out, *event, stampLine, line);
        else
            leftOut.push_back(event.get());
    }
    out.Line("END:VCALENDAR");
    out.Flush();
    file.Commit();
    return leftOut;
}
