#include "bulk/UIcsExport.h"

#include "bulk/UExportFile.h"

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
// line is folded: before an item (a character, or an escape pair) that would make the
// line longer than 75 octets, a CR LF and a blank start a continuation line. Items are
// never split, so neither is a UTF-8 sequence.
class TIcsWriter {
public:
    explicit TIcsWriter(TExportFile& file) : FFile(file) { FLine.reserve(256); }

    // A line of ASCII text, given whole.
    void Line(std::string_view text)
    {
        FLine.assign(text);
        EndLine();
    }
    // Starts a line with its name (and parameters) and colon; the value is appended to
    // the returned text, and EndLine ends it.
    std::string& Begin(std::string_view name)
    {
        FLine.assign(name);
        return FLine;
    }
    // A line whose value is a TEXT value.
    void TextLine(std::string_view name, const QString& text)
    {
        Begin(name);
        AppendText(text);
        EndLine();
    }
    // Folds the line into the file's bytes, with its CR LF.
    void EndLine()
    {
        const char* c = FLine.data();
        const char* const end = c + FLine.size();
        int room = MaxLineOctets;
        while (end - c > room) {
            // Cut before the item that does not fit: back over UTF-8 continuation bytes
            // and over the backslash of an escape pair that would be split.
            const char* cut = c + room;
            while ((static_cast<unsigned char>(*cut) & 0xC0) == 0x80) --cut;
            if (EndsInsideEscape(c, cut)) --cut;
            FBytes.append(c, size_t(cut - c));
            FBytes += "\r\n ";
            c = cut;
            room = MaxLineOctets - 1;
        }
        FBytes.append(c, size_t(end - c));
        FBytes += "\r\n";
        FLine.clear();
        if (FBytes.size() >= FlushSize) Flush();
    }
    void Flush()
    {
        FFile.Write(QByteArrayView(FBytes.data(), qsizetype(FBytes.size())));
        FBytes.clear();
    }

private:
    // A TEXT value: backslash, semicolon and comma are escaped, every line break (CR LF,
    // CR or LF) becomes \n. The other control characters cannot stand in a TEXT value
    // and are left out; a tab stays.
    void AppendText(const QString& text)
    {
        const char16_t* c = reinterpret_cast<const char16_t*>(text.constData());
        const char16_t* const end = c + text.size();
        for (; c < end; ++c) {
            const char16_t u = *c;
            if (u < 0x80) {
                switch (u) {
                case u'\\': FLine += "\\\\"; break;
                case u';': FLine += "\\;"; break;
                case u',': FLine += "\\,"; break;
                case u'\r':
                    if (c + 1 < end && c[1] == u'\n') ++c;
                    [[fallthrough]];
                case u'\n': FLine += "\\n"; break;
                default:
                    if ((u >= 0x20 && u != 0x7F) || u == u'\t') FLine += char(u);
                }
            } else if (u < 0x800) {
                FLine += char(0xC0 | (u >> 6));
                FLine += char(0x80 | (u & 0x3F));
            } else if (QChar::isHighSurrogate(u) && c + 1 < end && QChar::isLowSurrogate(c[1])) {
                const char32_t code = QChar::surrogateToUcs4(u, c[1]);
                ++c;
                FLine += char(0xF0 | (code >> 18));
                FLine += char(0x80 | ((code >> 12) & 0x3F));
                FLine += char(0x80 | ((code >> 6) & 0x3F));
                FLine += char(0x80 | (code & 0x3F));
            } else {
                // A lone surrogate is no character: U+FFFD stands for it.
                const char16_t code = QChar::isSurrogate(u) ? char16_t(0xFFFD) : u;
                FLine += char(0xE0 | (code >> 12));
                FLine += char(0x80 | ((code >> 6) & 0x3F));
                FLine += char(0x80 | (code & 0x3F));
            }
        }
    }
    // True when the piece [begin, cut) ends with the backslash that opens an escape
    // pair: an odd run of backslashes before the cut. A piece always starts outside an
    // escape pair.
    static bool EndsInsideEscape(const char* begin, const char* cut)
    {
        int run = 0;
        for (const char* p = cut; p > begin && p[-1] == '\\'; --p) ++run;
        return run % 2 == 1;
    }

    TExportFile& FFile;
    std::string FLine;
    std::string FBytes;
};

void WriteEvent(TIcsWriter& out, const TEvent& event, std::string_view stampLine)
{
    // Fails here, before anything of the event is written, when the date is no date.
    const QDate date = event.DateTime();

    out.Line("BEGIN:VEVENT");
    AppendUid(out.Begin("UID:"), event);
    out.EndLine();
    out.Line(stampLine);
    AppendDate(out.Begin("DTSTART;VALUE=DATE:"), date);
    out.EndLine();
    out.TextLine("SUMMARY:", event.Title());
    if (!event.Content().isEmpty()) out.TextLine("DESCRIPTION:", event.Content());
    const QString category = event.CategoryName();
    if (!category.isEmpty()) out.TextLine("CATEGORIES:", category);
    out.Line("TRANSP:TRANSPARENT");
    if (event.DateInd() != 229)
        out.Line("RRULE:FREQ=YEARLY");
    else {
        switch (event.NonLeapYearProc()) {
        case TNonLeapYearProc::Skip: out.Line("RRULE:FREQ=YEARLY"); break;
        case TNonLeapYearProc::Dispaly228: out.Line("RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1"); break;
        case TNonLeapYearProc::Display301: out.Line("RRULE:FREQ=YEARLY;BYYEARDAY=60"); break;
        }
    }
    out.Line("END:VEVENT");
}

} // namespace

QString IcsEventUid(const TEvent& event)
{
    std::string uid;
    AppendUid(uid, event);
    return QString::fromLatin1(uid.data(), qsizetype(uid.size()));
}

void ExportIcsFile(const QString& fileName, const TEventList& events, const QDateTime& stamp)
{
    std::string stampLine = "DTSTAMP:";
    AppendUtcTime(stampLine, stamp);

    TExportFile file(fileName);
    TIcsWriter out(file);
    out.Line("BEGIN:VCALENDAR");
    out.Line("VERSION:2.0");
    out.Line("PRODID:-//Ovenna//Marlune " MARLUNE_VERSION "//JA");
    out.Line("CALSCALE:GREGORIAN");
    out.Line("X-WR-CALNAME:Marlune");
    for (const auto& event : events) WriteEvent(out, *event, stampLine);
    out.Line("END:VCALENDAR");
    out.Flush();
    file.Commit();
}
