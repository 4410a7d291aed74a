/*
 * Expands a date pattern into text in one pass over it, copying quoted text and plain characters
 * and replacing each run of one token letter with a field of the date. Runs are measured
 * case-insensitively, so "yYyy" counts as four y. Era fields come from a table searched newest
 * first; a date before its oldest entry has no era. Separators, month and weekday names and the
 * short and long forms all come from the passed locale.
 */
#include "common/UDatePattern.h"

namespace {

QString Padded(int value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); }

QString DateSeparator(const QLocale& locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    for (const QChar c : format) {
        // The first character of the locale's short format that is neither a letter nor a quote is
        // the separator; a format with none gives "/".
        if (!c.isLetter() && c != u'\'') return QString(c);
    }
    return QStringLiteral("/");
}

// An era and the Western year of its first year; 明治 is counted from 1873 only.
struct TEra {
    QDate First;
    QStringView Name;
    QChar Initial;
    int FirstYear;
};

const TEra* EraOf(const QDate& date)
{
    // Newest first, so the first era starting on or before the date is its era. 明治 starts at 1873
    // but counts from 1868, so 1873-01-01 is 明治6 (1873 - 1868 + 1).
    static const TEra eras[] = {
        {QDate(2019, 5, 1), u"令和", u'R', 2019},   {QDate(1989, 1, 8), u"平成", u'H', 1989},
        {QDate(1926, 12, 25), u"昭和", u'S', 1926}, {QDate(1912, 7, 30), u"大正", u'T', 1912},
        {QDate(1873, 1, 1), u"明治", u'M', 1868},
    };
    for (const TEra& era : eras)
        if (date >= era.First) return &era;
    return nullptr;
}

QString EraYearText(const QDate& date, qsizetype run, bool beforeNen)
{
    const TEra* era = EraOf(date);
    // With no era the Western year is written, padded to at least two digits for ee.
    if (!era) return run == 1 ? QString::number(date.year()) : Padded(date.year(), 2);
    // For 2025-03-01 this gives 2025 - 2019 + 1 = 7; for 1989-01-08 it gives 1, written 元 only
    // when a single e is followed by 年.
    const int year = date.year() - era->FirstYear + 1;
    if (year == 1 && run == 1 && beforeNen) return QStringLiteral("元");
    return run == 1 ? QString::number(year) : Padded(year, 2);
}

qsizetype RunLength(const QString& pattern, qsizetype at)
{
    const QChar c = pattern[at].toLower();
    qsizetype end = at;
    while (end < pattern.size() && pattern[end].toLower() == c) ++end;
    return end - at;
}

} // namespace

QString FormatDatePattern(const QString& pattern, const QDate& date, const QLocale& locale)
{
    if (pattern.isEmpty()) return locale.toString(date, QLocale::ShortFormat);

    QString out;
    out.reserve(pattern.size() + 8);
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        const char16_t lower = c.toLower().unicode();
        if (c == u'"' || c == u'\'') {
            // A quote that is never closed copies the rest of the pattern.
            const qsizetype close = pattern.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? pattern.size() : close;
            out += QStringView(pattern).mid(i + 1, end - i - 1);
            i = close < 0 ? pattern.size() : close + 1;
            continue;
        }
        if (c == u'/') {
            out += DateSeparator(locale);
            ++i;
            continue;
        }
        if (lower != u'y' && lower != u'm' && lower != u'd' && lower != u'h' && lower != u'n' && lower != u's' &&
            lower != u'g' && lower != u'e') {
            out += c;
            ++i;
            continue;
        }
        const qsizetype run = RunLength(pattern, i);
        i += run;
        switch (lower) {
        // One or two y give the last two digits, 2025 giving "25"; three or more give all four.
        case u'y': out += run <= 2 ? Padded(date.year() % 100, 2) : Padded(date.year(), 4); break;
        case u'm':
            if (run == 1)
                out += QString::number(date.month());
            else if (run == 2)
                out += Padded(date.month(), 2);
            else if (run == 3)
                out += locale.monthName(date.month(), QLocale::ShortFormat);
            else
                out += locale.monthName(date.month(), QLocale::LongFormat);
            break;
        case u'd':
            if (run == 1)
                out += QString::number(date.day());
            else if (run == 2)
                out += Padded(date.day(), 2);
            else if (run == 3)
                out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else if (run == 4)
                out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (run == 5)
                out += locale.toString(date, QLocale::ShortFormat);
            else
                out += locale.toString(date, QLocale::LongFormat);
            break;
        case u'g':
            // A date before 明治 writes nothing here.
            if (const TEra* era = EraOf(date)) out += run == 1 ? QString(era->Initial) : era->Name.toString();
            break;
        // i already points past the run, so this looks at the character right after the e's.
        case u'e': out += EraYearText(date, run, i < pattern.size() && pattern[i] == u'年'); break;
        default: // h, n, s: the date is taken at midnight
            out += run == 1 ? QStringLiteral("0") : QStringLiteral("00");
            break;
        }
    }
    return out;
}

QString EraLabelPattern() { return QStringLiteral("gge年m月d日(ddd)"); }

QString EraColumnPattern() { return QStringLiteral("gge年m月d日"); }

// 1988-12-28 is 昭和63, so its era year, month and day all take two digits.
QString LongestEraDate(const QString& eraPattern) { return FormatDatePattern(eraPattern, QDate(1988, 12, 28)); }
