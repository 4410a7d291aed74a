#include "formats/UIcsExport.h"

#include "common/UVersion.h"
#include "formats/UExportFile.h"

#include <QStringEncoder>

#include <algorithm>
#include <functional>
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
    // The three parts from one conversion of the day number.
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    AppendDigits(out, year, 4);
    AppendDigits(out, month, 2);
    AppendDigits(out, day, 2);
}

// 20240406T123456Z, the time in UTC.
void AppendUtcTime(std::string& out, const QDateTime& time)
{
    // From the seconds since the epoch, whole days and seconds of the day rounded down, so
    // that the time is converted to UTC parts once rather than part by part.
    constexpr qint64 SecondsPerDay = 86400;
    constexpr qint64 EpochJulianDay = 2440588; // 1970-01-01
    const qint64 msecs = time.toMSecsSinceEpoch();
    const qint64 secs = msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
    const qint64 days = secs >= 0 ? secs / SecondsPerDay : -((-secs + SecondsPerDay - 1) / SecondsPerDay);
    const int ofDay = int(secs - days * SecondsPerDay);
    AppendDate(out, QDate::fromJulianDay(EpochJulianDay + days));
    out += 'T';
    AppendDigits(out, ofDay / 3600, 2);
    AppendDigits(out, ofDay / 60 % 60, 2);
    AppendDigits(out, ofDay % 60, 2);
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
    // sink takes the gathered bytes; room is what is gathered before they go to it.
    TIcsWriter(std::function<void(QByteArrayView)> sink, size_t room)
        : FSink(std::move(sink)), FBytes(room + 4096, '\0'), FRoom(room)
    {
    }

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
    // value and are left out; a tab stays. The runs between them are encoded by Qt (a lone
    // surrogate becomes U+FFFD), then the whole is folded between items.
    void AppendText(const QString& text)
    {
        const QStringView view(text);
        const qsizetype units = view.size();
        // At most 3 octets for each UTF-16 unit, escapes included.
        FText.resize(size_t(FEncoder.requiredSpace(units)) + 3);
        char* t = FText.data();
        qsizetype runStart = 0;
        for (qsizetype i = 0; i < units; ++i) {
            const char16_t u = view[i].unicode();
            if ((u >= 0x20 && u != 0x7F && u != u'\\' && u != u';' && u != u',') || u == u'\t') continue;
            t = FEncoder.appendToBuffer(t, view.sliced(runStart, i - runStart));
            runStart = i + 1;
            switch (u) {
            case u'\\':
            case u';':
            case u',':
                *t++ = '\\';
                *t++ = char(u);
                break;
            case u'\r':
                if (i + 1 < units && view[i + 1] == u'\n') runStart = ++i + 1;
                [[fallthrough]];
            case u'\n':
                *t++ = '\\';
                *t++ = 'n';
                break;
            default: break; // left out
            }
        }
        t = FEncoder.appendToBuffer(t, view.sliced(runStart));
        AppendFolded(std::string_view(FText.data(), size_t(t - FText.data())));
    }
    void EndLine()
    {
        Reserve(2);
        FBytes[FSize++] = '\r';
        FBytes[FSize++] = '\n';
        FColumn = 0;
        if (FSize >= FRoom) Flush();
    }
    void Flush()
    {
        FSink(QByteArrayView(FBytes.data(), qsizetype(FSize)));
        FSize = 0;
    }

private:
    // Appends escaped UTF-8, starting a continuation line before an item (a character,
    // or an escape pair) that does not fit.
    void AppendFolded(std::string_view escaped)
    {
        Reserve(escaped.size() + 3 * (escaped.size() / 71 + 2));
        char* out = FBytes.data() + FSize;
        if (FColumn + int(escaped.size()) <= MaxLineOctets) {
            out = std::copy(escaped.begin(), escaped.end(), out);
            FColumn += int(escaped.size());
        } else {
            for (const char* in = escaped.data(); in < escaped.data() + escaped.size();) {
                const auto lead = static_cast<unsigned char>(*in);
                const int octets = lead == '\\' ? 2 : lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
                Fold(out, octets);
                out = std::copy(in, in + octets, out);
                in += octets;
            }
        }
        FSize = size_t(out - FBytes.data());
    }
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

    std::function<void(QByteArrayView)> FSink;
    std::string FBytes; // its first FSize octets are gathered
    size_t FRoom;
    std::string FText; // one TEXT value, escaped, before it is folded
    // Stateless: a surrogate left alone at the end of a run is U+FFFD there.
    QStringEncoder FEncoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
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

// The event's notice as a reminder at 9:00 of the notice day, relative to the all-day
// start (midnight of the day): PT9H on the day, -P9DT15H ten days before. None for an
// event that reminds never; more than 365 days reads as 365, as the reminders read it.
void WriteAlarm(TIcsWriter& out, const TEvent& event, std::string& line)
{
    if (event.NoticeDays() < 0) return;
    const int days = std::min(event.NoticeDays(), 365);
    out.Line("BEGIN:VALARM");
    out.Line("ACTION:DISPLAY");
    // A display alarm must carry a text: the title, which is what the reminder is about.
    out.AppendAscii("DESCRIPTION:");
    out.AppendText(event.Title());
    out.EndLine();
    if (days == 0)
        line.assign("TRIGGER:PT9H");
    else if (days == 1)
        line.assign("TRIGGER:-PT15H");
    else
        line.assign("TRIGGER:-P").append(std::to_string(days - 1)).append("DT15H");
    out.Line(line);
    out.Line("END:VALARM");
}

// line: a text reused for the lines built per event. uid: the UID to write, empty for the
// event's own (IcsEventUid). withRule: the 29 February rule is written in X-MARLUNE-RULE too,
// so that a calendar server keeps it for a day other than 29 February.
void WriteEvent(TIcsWriter& out, const TEvent& event, const QString& kindKey, std::string_view stampLine,
                std::string& line, const QString& uid = {}, bool withRule = false)
{
    const QDate date = event.DateTime();

    out.Line("BEGIN:VEVENT");
    if (uid.isEmpty()) {
        line.assign("UID:");
        AppendUid(line, event);
        out.Line(line);
    } else {
        out.AppendAscii("UID:");
        out.AppendText(uid);
        out.EndLine();
    }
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
    out.AppendAscii("X-MARLUNE-KIND:");
    out.AppendText(kindKey);
    out.EndLine();
    if (withRule) {
        out.AppendAscii("X-MARLUNE-RULE:");
        out.AppendAscii(IcsLeapDayRuleKey(event.NonLeapYearProc()));
        out.EndLine();
    }
    out.Line("TRANSP:TRANSPARENT");
    out.Line(RecurrenceLine(event));
    WriteAlarm(out, event, line);
    out.Line("END:VEVENT");
}

} // namespace

QString IcsEventUid(const TEvent& event)
{
    std::string uid;
    AppendUid(uid, event);
    return QString::fromLatin1(uid.data(), qsizetype(uid.size()));
}

namespace {

void WriteCalendarStart(TIcsWriter& out)
{
    out.Line("BEGIN:VCALENDAR");
    out.Line("VERSION:2.0");
    out.Line("PRODID:-//Ovenna//Marlune " MARLUNE_VERSION "//JA");
    out.Line("CALSCALE:GREGORIAN");
}

// The calendar around the events that each gives: each(write) calls write(event) for every
// event in order, which writes the event and gives true, or gives false for one that
// cannot be written.
template <class TEach>
void WriteCalendar(const QString& fileName, const QDateTime& stamp, const TOccasionKeys& kindKeys, TEach each)
{
    std::string stampLine = "DTSTAMP:";
    AppendUtcTime(stampLine, stamp);

    TExportFile file(fileName);
    TIcsWriter out([&file](QByteArrayView bytes) { file.Write(bytes); }, FlushSize);
    WriteCalendarStart(out);
    out.Line("X-WR-CALNAME:Marlune");
    std::string line;
    const QString other = OccasionKindKey(TOccasionKind::Other);
    each([&](const TEvent& event) {
        if (!CanExport(event)) return false;
        WriteEvent(out, event, kindKeys.value(event.Id(), other), stampLine, line);
        return true;
    });
    out.Line("END:VCALENDAR");
    out.Flush();
    file.Commit();
}

} // namespace

TLeftOutEvents ExportIcsFile(const QString& fileName, const TEventList& events, const QDateTime& stamp,
                             const TOccasionKeys& kindKeys)
{
    TLeftOutEvents leftOut;
    WriteCalendar(fileName, stamp, kindKeys, [&](const auto& write) {
        for (const auto& event : events)
            if (!write(*event)) leftOut.push_back(event.get());
    });
    return leftOut;
}

void ExportIcsFile(const QString& fileName, const TEventBatches& batches, const QDateTime& stamp,
                   const TOccasionKeys& kindKeys)
{
    WriteCalendar(fileName, stamp, kindKeys, [&](const auto& write) {
        for (TEventList batch = batches(); !batch.empty(); batch = batches())
            for (const auto& event : batch) write(*event);
    });
}

std::string_view IcsLeapDayRuleKey(TNonLeapYearProc proc)
{
    switch (proc) {
    case TNonLeapYearProc::Dispaly228: return "feb28";
    case TNonLeapYearProc::Display301: return "mar1";
    case TNonLeapYearProc::Skip: break;
    }
    return "skip";
}

QByteArray IcsCalendarOfEvent(const TEvent& event, const QString& uid, const QString& kindKey, const QDateTime& stamp)
{
    QByteArray bytes;
    TIcsWriter out([&bytes](QByteArrayView part) { bytes.append(part); }, 4096);
    std::string stampLine = "DTSTAMP:";
    AppendUtcTime(stampLine, stamp);
    std::string line;
    WriteCalendarStart(out);
    WriteEvent(out, event, kindKey, stampLine, line, uid, true);
    out.Line("END:VCALENDAR");
    out.Flush();
    return bytes;
}
