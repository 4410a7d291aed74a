#include "formats/UDateText.h"

#include "common/UCalendar.h"
#include "common/UWholeNumber.h"

QStringList SplitDate(const QString& text)
{
    QStringList pieces;
    if (text.isEmpty()) return pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'-' || c == u'/' || c == u'.') {
            pieces << text.mid(start, i - start);
            start = i + 1;
        }
    }
    pieces << text.mid(start);
    return pieces;
}

std::optional<TDateParts> DateTextParts(QStringView text)
{
    // The pieces are looked at where they stand in the text: checking every row of a
    // large import makes no piece as a text of its own.
    QStringView pieces[3];
    int count = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'-' && text[i] != u'/' && text[i] != u'.') continue;
        if (count == 3) return std::nullopt;
        pieces[count++] = text.sliced(start, i - start);
        start = i + 1;
    }
    if (count != 3) return std::nullopt;
    const auto year = TryStrToInt(pieces[0]);
    const auto month = TryStrToInt(pieces[1]);
    const auto day = TryStrToInt(pieces[2]);
    if (!year || !month || !day || !IsValidDate(*year, *month, *day)) return std::nullopt;
    return TDateParts{*year, *month, *day};
}

bool IsValidDateText(const QString& text) { return DateTextParts(text).has_value(); }
