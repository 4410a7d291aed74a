/*
 * Checks the BEGIN/END structure of a content-line file and finds the spans of the components that
 * a format's reader then parses. ScanComponents first refuses NUL bytes and, when asked, any
 * non-UTF-8 byte. It then walks the file line by line, keeping a stack of open BEGINs. It raises
 * EImportFileError for the first fault found, so a file yields either every span or none.
 */
#include "formats/UImportReading.h"

#include <cstring>

namespace {

bool StartsWithNoCase(QByteArrayView line, QByteArrayView prefix)
{
    return line.size() >= prefix.size() && line.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// The component name after BEGIN: or END:, in capitals, without blanks around it.
QByteArray ComponentName(QByteArrayView line, qsizetype prefix)
{
    // prefix is the length of "BEGIN:" (6) or "END:" (4); for example, "END: vcard " gives
    // "VCARD", so names compare without regard to case or blanks.
    return line.sliced(prefix).trimmed().toByteArray().toUpper();
}

QString Shown(const QByteArray& name)
{
    // A name is shown as written but never at any length.
    return QString::fromUtf8(name.left(40));
}

} // namespace

EImportFileError::EImportFileError(const QString& message) : std::runtime_error(message.toStdString()) { }

QString NotUtf8LineMessage(int line)
{
    return QStringLiteral(
               "ファイルの%1行目に UTF-8 ではないデータがあります。UTF-8 で保存したファイルを開いてください。")
        .arg(line);
}

std::vector<TComponentSpan> ScanComponents(const QByteArray& bytes, QByteArrayView name, int depth, bool requireUtf8)
{
    if (const void* nul = std::memchr(bytes.constData(), '\0', size_t(bytes.size()))) {
        const auto at = static_cast<const char*>(nul) - bytes.constData();
        const int line = int(QByteArrayView(bytes.constData(), at).count('\n')) + 1;
        throw EImportFileError(
            QStringLiteral("テキストファイルではありません（%1行目に NUL 文字があります）。").arg(line));
    }
    if (requireUtf8)
        if (const int line = FirstNonUtf8Line(bytes)) throw EImportFileError(NotUtf8LineMessage(line));

    // A BEGIN not yet closed; Begin is the byte offset of its line's start, which becomes the
    // span's Begin.
    struct TOpen {
        QByteArray Name;
        int Line;
        qsizetype Begin;
    };
    std::vector<TOpen> open;
    std::vector<TComponentSpan> found;
    const char* const first = bytes.constData();
    const qsizetype size = bytes.size();
    int lineNumber = 0;
    for (qsizetype at = 0; at < size;) {
        ++lineNumber;
        const void* lf = std::memchr(first + at, '\n', size_t(size - at));
        const qsizetype end = lf ? static_cast<const char*>(lf) - first : size;
        // next is one past the LF, or the file's end for a last line without one; a span's End
        // uses it, so the span takes in its END line's line break.
        const qsizetype next = lf ? end + 1 : size;
        QByteArrayView line(first + at, end - at);
        // Dropping the CR lets CRLF files compare names and line lengths as LF files do.
        if (line.endsWith('\r')) line.chop(1);
        if (line.size() > MaxContentLineBytes)
            throw EImportFileError(QStringLiteral("ファイルの%1行目が長すぎます（%2 MB を超えています）。")
                                       .arg(lineNumber)
                                       .arg(MaxContentLineBytes >> 20));
        if (StartsWithNoCase(line, "BEGIN:")) {
            // The check comes before the push, so at most MaxComponentDepth components are open at
            // once.
            if (int(open.size()) >= MaxComponentDepth)
                throw EImportFileError(
                    QStringLiteral("ファイルの%1行目で BEGIN の入れ子が深すぎます。").arg(lineNumber));
            open.push_back({ComponentName(line, 6), lineNumber, at});
        } else if (StartsWithNoCase(line, "END:")) {
            const QByteArray closing = ComponentName(line, 4);
            if (open.empty())
                throw EImportFileError(QStringLiteral("ファイルの%1行目の END:%2 に対応する BEGIN がありません。")
                                           .arg(lineNumber)
                                           .arg(Shown(closing)));
            // If the name is open further out, the fault is reported at the inner BEGIN left open;
            // otherwise at this END.
            if (open.back().Name != closing) {
                // An END of a component further out: the one inside it was never closed.
                for (const TOpen& outer : open)
                    if (outer.Name == closing)
                        throw EImportFileError(QStringLiteral("ファイルの%1行目の BEGIN:%2 が閉じられていません。")
                                                   .arg(open.back().Line)
                                                   .arg(Shown(open.back().Name)));
                throw EImportFileError(
                    QStringLiteral("ファイルの%1行目の END:%2 が %3行目の BEGIN:%4 と対応していません。")
                        .arg(lineNumber)
                        .arg(Shown(closing))
                        .arg(open.back().Line)
                        .arg(Shown(open.back().Name)));
            }
            // open.size() - 1, taken before the pop, counts the components around the one closing:
            // for END:VEVENT inside a VCALENDAR it is 1.
            if (int(open.size()) - 1 == depth && closing == name)
                found.push_back({open.back().Begin, next, open.back().Line});
            open.pop_back();
        }
        at = next;
    }
    // Reached when the file ends inside a component.
    if (!open.empty())
        throw EImportFileError(
            QStringLiteral(
                "ファイルの%1行目の BEGIN:%2 が閉じられていません。ファイルが途中で切れている可能性があります。")
                .arg(open.back().Line)
                .arg(Shown(open.back().Name)));
    return found;
}
