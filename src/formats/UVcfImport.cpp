#include "formats/UVcfImport.h"

#include <QStringDecoder>
#include <QStringList>

#include <map>

namespace {

const QString Birthday = QStringLiteral("誕生日");
const QString Wedding = QStringLiteral("結婚記念日");
const QString Death = QStringLiteral("命日");
const QString Other = QStringLiteral("その他");

// One property of a card: group, name and parameters in capitals, the value's raw bytes.
struct TProperty {
    QByteArray Group, Name;
    std::map<QByteArray, QByteArray> Params;
    QByteArray Value;
    int Line = 0; // where the property starts

    QByteArray Param(const char* key) const
    {
        const auto found = Params.find(key);
        return found == Params.end() ? QByteArray() : found->second;
    }
};

bool IsQuotedPrintable(QByteArrayView head) { return head.toByteArray().toUpper().contains("QUOTED-PRINTABLE"); }

// The part of a line before its value: up to the first colon outside double quotes.
qsizetype ValueColon(QByteArrayView line)
{
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ':' && !quoted) return i;
    }
    return -1;
}

QByteArray DecodeQuotedPrintable(const QByteArray& value)
{
    QByteArray out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '=' && i + 2 < value.size()) {
            bool ok = false;
            const int byte = value.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += char(byte);
                i += 2;
                continue;
            }
        }
        if (c == '=' && i == value.size() - 1) break; // a soft break left at the end
        out += c;
    }
    return out;
}

bool IsShiftJis(const QByteArray& charset)
{
    return charset == "SHIFT_JIS" || charset == "SHIFT-JIS" || charset == "SJIS" || charset == "CP932" ||
        charset == "WINDOWS-31J" || charset == "MS_KANJI" || charset == "X-SJIS";
}

// Text values of 3.0 and 4.0 escape backslash, comma, semicolon and line breaks.
QString Unescape(const QString& text)
{
    if (!text.contains(u'\\')) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar next = text[++i];
            out += next == u'n' || next == u'N' ? QChar(u'\n') : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Splits a structured value at semicolons that are not escaped.
QStringList SplitFields(const QString& text)
{
    QStringList fields(1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            fields.back() += text[i];
            fields.back() += text[++i];
        } else if (text[i] == u';') {
            fields.append(QString());
        } else {
            fields.back() += text[i];
        }
    }
    return fields;
}

bool AllDigits(QStringView text)
{
    for (const QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return !text.isEmpty();
}

// A vCard date as the row's date text: yyyy-mm-dd, or --mm-dd without a year. A value of
// another form is kept as written, for the user to correct.
QString DateText(const QString& value, int omittedYear)
{
    QString text = value.trimmed();
    if (const qsizetype t = text.indexOf(u'T'); t > 0) text.truncate(t);
    int year = -1, month = 0, day = 0;
    const QString digits = QString(text).remove(u'-');
    if (text.startsWith(u"--") && AllDigits(digits) && digits.size() == 4) {
        month = digits.left(2).toInt();
        day = digits.right(2).toInt();
    } else if (AllDigits(digits) && digits.size() == 8 &&
               (text.size() == 8 || (text.size() == 10 && text[4] == u'-' && text[7] == u'-'))) {
        year = digits.left(4).toInt();
        month = digits.mid(4, 2).toInt();
        day = digits.right(2).toInt();
    } else {
        return text;
    }
    // Apple writes the year 1604 for a date whose year the user did not give.
    if (year == 1604 || year == omittedYear) year = -1;
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (year < 0) return u"--" + two(month) + u'-' + two(day);
    return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')) + u'-' + two(month) + u'-' + two(day);
}

class TCardReader {
public:
    explicit TCardReader(std::vector<TImportRecord>& records) : FRecords(records) { }

    void Read(QByteArrayView card, int firstLine)
    {
        std::vector<TProperty> properties = Properties(card, firstLine);
        QString fn, n, reading;
        QString phoneticFamily, phoneticGiven;
        std::map<QByteArray, QString> labels; // Apple's labels by group
        for (const TProperty& p : properties) {
            if (p.Name == "FN")
                fn = Unescape(Value(p)).trimmed();
            else if (p.Name == "N") {
                const QStringList parts = SplitFields(Value(p));
                QStringList names;
                for (int i = 0; i < std::min<qsizetype>(2, parts.size()); ++i)
                    if (const QString part = Unescape(parts[i]).trimmed(); !part.isEmpty()) names << part;
                n = names.join(u' ');
            } else if (p.Name == "X-PHONETIC-LAST-NAME")
                phoneticFamily = Unescape(Value(p)).trimmed();
            else if (p.Name == "X-PHONETIC-FIRST-NAME")
                phoneticGiven = Unescape(Value(p)).trimmed();
            else if (p.Name == "SORT-STRING")
                reading = Unescape(Value(p)).trimmed();
            else if (p.Name == "SOUND" && p.Param("TYPE") == "X-IRMC-N")
                // Japanese phones write the name's reading here, in the fields of N.
                reading = SplitFields(Value(p)).mid(0, 2).join(u' ').trimmed();
            else if (p.Name == "X-ABLABEL" && !p.Group.isEmpty())
                labels[p.Group] = Unescape(Value(p)).trimmed();
        }
        if (!phoneticFamily.isEmpty() || !phoneticGiven.isEmpty())
            reading = QString(phoneticFamily + u' ' + phoneticGiven).trimmed();
        const QString title = fn.isEmpty() ? n : fn;
        const QString detail = reading.isEmpty() ? QString() : QStringLiteral("よみ：") + reading;

        for (const TProperty& p : properties) {
            const int omitted = p.Param("X-APPLE-OMIT-YEAR").toInt();
            if (p.Name == "BDAY")
                Add(DateText(Value(p), omitted), title, detail, Birthday);
            else if (p.Name == "ANNIVERSARY" || p.Name == "X-ANNIVERSARY" || p.Name == "X-EVOLUTION-ANNIVERSARY" ||
                     p.Name == "X-MS-ANNIVERSARY")
                Add(DateText(Value(p), omitted), title, detail, Wedding);
            else if (p.Name == "DEATHDATE")
                Add(DateText(Value(p), omitted), title, detail, Death);
            else if (p.Name == "X-ABDATE") {
                const QString label = labels.count(p.Group) ? labels[p.Group] : QString();
                if (label == u"_$!<Anniversary>!$_")
                    Add(DateText(Value(p), omitted), title, detail, Wedding);
                else
                    Add(DateText(Value(p), omitted), title, Join(detail, AppleLabel(label)), Other);
            } else if (p.Name == "X-ANDROID-CUSTOM") {
                const QStringList fields = SplitFields(Value(p));
                if (fields.size() < 2 || fields[0].trimmed() != u"vnd.android.cursor.item/contact_event") continue;
                const QString type = fields.size() > 2 ? fields[2].trimmed() : QString();
                const QString date = DateText(Unescape(fields[1]), omitted);
                if (type == u"1")
                    Add(date, title, detail, Wedding);
                else if (type == u"3")
                    Add(date, title, detail, Birthday);
                else
                    Add(date, title, Join(detail, fields.size() > 3 ? Unescape(fields[3]).trimmed() : QString()),
                        Other);
            }
        }
    }

private:
    static QString Join(const QString& a, const QString& b)
    {
        if (a.isEmpty()) return b;
        if (b.isEmpty()) return a;
        return a + u'\n' + b;
    }
    // Apple's own labels are written _$!<Name>!$_; the user's own as typed.
    static QString AppleLabel(const QString& label)
    {
        if (label.startsWith(u"_$!<") && label.endsWith(u">!$_")) return label.mid(4, label.size() - 8);
        return label;
    }

    void Add(const QString& date, const QString& title, const QString& detail, const QString& kind)
    {
        TImportRecord& record = FRecords.emplace_back();
        record.Date = date;
        record.Title = title;
        record.Content = detail;
        record.Kind = kind;
    }

    // The card's logical lines: folded lines joined (a line starting with a blank or a tab
    // continues the one before; a QUOTED-PRINTABLE value ending in "=" continues on the
    // next line), each cut into group, name, parameters and value.
    static std::vector<TProperty> Properties(QByteArrayView card, int firstLine)
    {
        std::vector<TProperty> properties;
        QByteArray logical;
        int logicalLine = 0;
        // The properties of a card nested in this one (2.1's AGENT) are not this card's.
        int depth = 0;
        const auto finish = [&] {
            if (logical.isEmpty()) return;
            TProperty p = Parse(logical, logicalLine);
            const bool begins = p.Name == "BEGIN", ends = p.Name == "END";
            if (begins) ++depth;
            if (depth == 1 && !begins && !ends) properties.push_back(std::move(p));
            if (ends) --depth;
            logical.clear();
        };
        int lineNumber = firstLine - 1;
        bool softBreak = false;
        // Where the value of the logical line starts, found once as its lines are joined,
        // so that a line folded many times is looked through once.
        qsizetype colon = -1, scanned = 0;
        bool quoted = false, quotedPrintable = false;
        for (qsizetype at = 0; at < card.size();) {
            ++lineNumber;
            qsizetype end = card.indexOf('\n', at);
            const qsizetype next = end < 0 ? card.size() : end + 1;
            if (end < 0) end = card.size();
            QByteArrayView line = card.sliced(at, end - at);
            if (line.endsWith('\r')) line.chop(1);
            at = next;
            if (softBreak) {
                logical.chop(1); // the "=" of the soft break
                logical += line;
            } else if (!logical.isEmpty() && (line.startsWith(' ') || line.startsWith('\t'))) {
                logical += line.sliced(1);
            } else {
                finish();
                logical = line.toByteArray();
                logicalLine = lineNumber;
                colon = -1;
                scanned = 0;
                quoted = false;
                quotedPrintable = false;
            }
            if (logical.size() > MaxContentLineBytes)
                throw EImportFileError(QStringLiteral("ファイルの%1行目が長すぎます（%2 MB を超えています）。")
                                           .arg(logicalLine)
                                           .arg(MaxContentLineBytes >> 20));
            for (; colon < 0 && scanned < logical.size(); ++scanned) {
                if (logical[scanned] == '"') quoted = !quoted;
                if (logical[scanned] == ':' && !quoted) {
                    colon = scanned;
                    quotedPrintable = IsQuotedPrintable(QByteArrayView(logical).first(colon));
                }
            }
            softBreak = colon > 0 && quotedPrintable && logical.endsWith('=');
        }
        finish();
        return properties;
    }

    static TProperty Parse(const QByteArray& line, int lineNumber)
    {
        TProperty p;
        p.Line = lineNumber;
        const qsizetype colon = ValueColon(line);
        if (colon < 0) return p;
        p.Value = line.mid(colon + 1);
        const QList<QByteArray> head = line.left(colon).split(';');
        QByteArray name = head[0].trimmed().toUpper();
        if (const qsizetype dot = name.lastIndexOf('.'); dot >= 0) {
            p.Group = name.left(dot);
            name = name.mid(dot + 1);
        }
        p.Name = name;
        if (p.Name == "END" || p.Name == "BEGIN") return p;
        for (qsizetype i = 1; i < head.size(); ++i) {
            const QByteArray& param = head[i];
            const qsizetype eq = param.indexOf('=');
            if (eq < 0) {
                // vCard 2.1 writes some parameters by their value alone.
                const QByteArray value = param.trimmed().toUpper();
                if (value == "QUOTED-PRINTABLE" || value == "BASE64" || value == "8BIT" || value == "7BIT")
                    p.Params["ENCODING"] = value;
                else
                    p.Params["TYPE"] = value;
            } else {
                QByteArray value = param.mid(eq + 1).trimmed();
                if (value.startsWith('"') && value.endsWith('"') && value.size() >= 2)
                    value = value.mid(1, value.size() - 2);
                p.Params[param.left(eq).trimmed().toUpper()] = value.toUpper();
            }
        }
        // Without a CHARSET the whole line is UTF-8, also in the values not read.
        if (p.Param("CHARSET").isEmpty())
            if (const int bad = FirstNonUtf8Line(line))
                throw EImportFileError(NotUtf8LineMessage(lineNumber + bad - 1));
        return p;
    }

    // The value as text, by its encoding and character set.
    static QString Value(const TProperty& p)
    {
        QByteArray bytes = p.Value;
        if (p.Param("ENCODING") == "QUOTED-PRINTABLE") bytes = DecodeQuotedPrintable(bytes);
        const QByteArray charset = p.Param("CHARSET");
        if (IsShiftJis(charset)) {
            QStringDecoder sjis("Shift_JIS", QStringDecoder::Flag::Stateless);
            const QString text = sjis.isValid() ? sjis.decode(bytes) : QString();
            if (!sjis.isValid() || sjis.hasError())
                throw EImportFileError(
                    QStringLiteral("ファイルの%1行目に Shift_JIS として読めないデータがあります。").arg(p.Line));
            return text;
        }
        if (!charset.isEmpty() && charset != "UTF-8" && charset != "US-ASCII")
            throw EImportFileError(QStringLiteral("ファイルの%1行目の文字コード %2 には対応していません。")
                                       .arg(p.Line)
                                       .arg(QString::fromLatin1(charset.left(40))));
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(bytes);
        if (utf8.hasError()) throw EImportFileError(NotUtf8LineMessage(p.Line));
        return text;
    }

    std::vector<TImportRecord>& FRecords;
};

} // namespace

TImportReading ReadImportVcf(const QByteArray& bytes)
{
    // A value may be in another character set when a CHARSET says so: UTF-8 is checked
    // for each value as it is read.
    const std::vector<TComponentSpan> cards = ScanComponents(bytes, "VCARD", 0, false);
    TImportReading reading;
    TCardReader reader(reading.Records);
    for (const TComponentSpan& span : cards)
        reader.Read(QByteArrayView(bytes.constData() + span.Begin, span.End - span.Begin), span.Line);
    return reading;
}
