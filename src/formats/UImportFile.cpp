#include "formats/UImportFile.h"

#include "formats/UIcsImport.h"
#include "formats/UVcfImport.h"

#include <QFile>
#include <QStringDecoder>

#include <cstring>

namespace {

// Whether the bytes look like UTF-8 with faults rather than another encoding: at least
// half of the bytes above ASCII stand in well-formed UTF-8 sequences. Shift_JIS text
// forms such sequences only by chance (a second byte followed by the next lead byte), for
// a small part of its bytes; a UTF-8 file with a stray byte is almost all of them.
bool MostlyUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* const last = p + bytes.size();
    qsizetype high = 0, inSequences = 0;
    while (p != last) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int length = *p >= 0xC2 && *p <= 0xDF ? 2
            : *p >= 0xE0 && *p <= 0xEF              ? 3
            : *p >= 0xF0 && *p <= 0xF4              ? 4
                                                    : 1;
        // The sequence checked by the one rule of well-formed UTF-8.
        if (length > 1 && last - p >= length &&
            FirstNonUtf8Line(QByteArray::fromRawData(reinterpret_cast<const char*>(p), length)) == 0) {
            high += length;
            inSequences += length;
            p += length;
        } else {
            ++high;
            ++p;
        }
    }
    return inSequences * 2 >= high;
}

} // namespace

TImportFormat ImportFormatOf(const QByteArray& bytes)
{
    QByteArrayView text(bytes);
    if (text.startsWith("\xEF\xBB\xBF")) text = text.sliced(3);
    while (!text.isEmpty() &&
           (text.front() == '\r' || text.front() == '\n' || text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    const auto starts = [&](QByteArrayView prefix) {
        return text.size() >= prefix.size() && text.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
    };
    if (starts("BEGIN:VCALENDAR")) return TImportFormat::Ics;
    if (starts("BEGIN:VCARD")) return TImportFormat::Vcf;
    return TImportFormat::Csv;
}

std::optional<QByteArray> Cp932AsUtf8(const QByteArray& bytes)
{
    if (FirstNonUtf8Line(bytes) == 0 || MostlyUtf8(bytes)) return std::nullopt;
    // A binary file is no text of any encoding.
    if (std::memchr(bytes.constData(), '\0', size_t(bytes.size()))) return std::nullopt;
    QStringDecoder cp932("Shift_JIS", QStringDecoder::Flag::Stateless);
    if (!cp932.isValid()) return std::nullopt;
    const QString text = cp932.decode(bytes);
    if (cp932.hasError() || text.contains(QChar::ReplacementCharacter)) return std::nullopt;
    return text.toUtf8();
}

TImportReading ReadImportBytes(const QByteArray& bytes)
{
    switch (ImportFormatOf(bytes)) {
    case TImportFormat::Ics: return ReadImportIcs(bytes);
    case TImportFormat::Vcf: return ReadImportVcf(bytes);
    case TImportFormat::Csv: break;
    }
    TImportReading reading;
    if (const std::optional<QByteArray> utf8 = Cp932AsUtf8(bytes)) {
        reading.Records = ReadImportCsv(*utf8);
        reading.Note = QStringLiteral("UTF-8 ではないため、Shift_JIS（CP932）のファイルとして読み込みました。");
    } else {
        reading.Records = ReadImportCsv(bytes);
    }
    return reading;
}

TImportReading ReadAnyImportFile(const QString& fileName)
{
    QFile file(fileName);
    const auto fail = [&] { throw std::runtime_error(FileErrorMessage(fileName, file.errorString()).toStdString()); };
    if (!file.open(QIODevice::ReadOnly)) fail();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) fail();
    return ReadImportBytes(bytes);
}
