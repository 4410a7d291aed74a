#include "formats/UCsvExport.h"

#include "formats/UExportFile.h"

#include <QStringEncoder>

namespace {

constexpr char16_t Quote = u'"';
// The bytes gathered before they go to the file.
constexpr qsizetype FlushSize = 1 << 20;

// The file's bytes, appended in place: every text goes straight from UTF-16 into the
// buffer, without a byte array per field. With a file, the bytes gathered go to it in
// large pieces as lines end, so that the whole text is never held at once.
class TUtf8Buffer {
public:
    explicit TUtf8Buffer(TExportFile* file = nullptr) : FFile(file) { }

    void Append(QStringView text)
    {
        Reserve(FEncoder.requiredSpace(text.size()));
        char* const end = FEncoder.appendToBuffer(FBytes.data() + FSize, text);
        FSize = end - FBytes.data();
    }
    void Append(char c)
    {
        Reserve(1);
        FBytes[FSize++] = c;
    }
    QByteArray Take()
    {
        FBytes.truncate(FSize);
        return std::move(FBytes);
    }
    // Called at the end of a line: passes the gathered bytes on once there are enough.
    void LineEnded()
    {
        if (FFile && FSize >= FlushSize) Flush();
    }
    void Flush()
    {
        FFile->Write(QByteArrayView(FBytes.data(), FSize));
        FSize = 0;
    }

private:
    void Reserve(qsizetype more)
    {
        if (FSize + more <= FBytes.size()) return;
        FBytes.resize(std::max(FBytes.size() * 2, FSize + more + 4096));
    }

    TExportFile* FFile;
    QStringEncoder FEncoder{QStringEncoder::Utf8};
    QByteArray FBytes;
    qsizetype FSize = 0;
};

void AppendField(TUtf8Buffer& out, const QString& field)
{
    if (!NeedsCsvQuotes(field)) {
        out.Append(field);
        return;
    }
    out.Append('"');
    QStringView rest(field);
    for (qsizetype quote; (quote = rest.indexOf(Quote)) >= 0;) {
        out.Append(rest.first(quote + 1));
        out.Append('"');
        rest = rest.sliced(quote + 1);
    }
    out.Append(rest);
    out.Append('"');
}

void AppendLineEnd(TUtf8Buffer& out)
{
    out.Append('\r');
    out.Append('\n');
    out.LineEnded();
}

// yyyy-mm-dd, whatever date pattern the list uses.
void AppendDate(TUtf8Buffer& out, const QDate& date)
{
    char text[10];
    // The three parts from one conversion of the day number.
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    text[0] = char('0' + year / 1000 % 10);
    text[1] = char('0' + year / 100 % 10);
    text[2] = char('0' + year / 10 % 10);
    text[3] = char('0' + year % 10);
    text[4] = '-';
    text[5] = char('0' + month / 10);
    text[6] = char('0' + month % 10);
    text[7] = '-';
    text[8] = char('0' + day / 10);
    text[9] = char('0' + day % 10);
    for (char c : text) out.Append(c);
}

} // namespace

bool NeedsCsvQuotes(const QString& field)
{
    for (const QChar c : field) {
        const char16_t u = c.unicode();
        if (u == Quote || u == u',' || (u >= 0x01 && u <= 0x20)) return true;
    }
    return false;
}

namespace {

void WriteHeader(TUtf8Buffer& out)
{
    out.Append(QStringView(u"\uFEFF日付,タイトル,詳細,カテゴリー"));
    AppendLineEnd(out);
}

// One line per event that can be written.
void WriteEvents(TUtf8Buffer& out, const TEventList& events, TLeftOutEvents* leftOut)
{
    for (const auto& event : events) {
        if (!CanExport(*event)) {
            if (leftOut) leftOut->push_back(event.get());
            continue;
        }
        AppendDate(out, event->DateTime());
        out.Append(',');
        AppendField(out, event->Title());
        out.Append(',');
        AppendField(out, event->Content());
        out.Append(',');
        AppendField(out, event->CategoryName());
        AppendLineEnd(out);
    }
}

// The header and one line per event that can be written.
void WriteCsv(TUtf8Buffer& out, const TEventList& events, TLeftOutEvents* leftOut)
{
    WriteHeader(out);
    WriteEvents(out, events, leftOut);
}

} // namespace

QByteArray BuildExportCsv(const TEventList& events, TLeftOutEvents* leftOut)
{
    TUtf8Buffer out;
    WriteCsv(out, events, leftOut);
    return out.Take();
}

TLeftOutEvents ExportCsvFile(const QString& fileName, const TEventList& events)
{
    TLeftOutEvents leftOut;
    TExportFile file(fileName);
    TUtf8Buffer out(&file);
    WriteCsv(out, events, &leftOut);
    out.Flush();
    file.Commit();
    return leftOut;
}

void ExportCsvFile(const QString& fileName, const TEventBatches& batches)
{
    TExportFile file(fileName);
    TUtf8Buffer out(&file);
    WriteHeader(out);
    for (TEventList batch = batches(); !batch.empty(); batch = batches()) WriteEvents(out, batch, nullptr);
    out.Flush();
    file.Commit();
}
