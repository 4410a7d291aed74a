/*
 * Maps full-width digits, signs and the ideographic space to ASCII one character at a time, then
 * reads the result by the whole-number rule.
 */
#include "common/UWidthText.h"

#include "common/UWholeNumber.h"

QString NarrowDigits(QStringView text)
{
    QString narrow;
    narrow.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Full-width digits are contiguous, so the offset from ０ gives the ASCII digit: ５ becomes
        // '5'.
        if (u >= u'０' && u <= u'９')
            narrow.append(QChar(char16_t(u'0' + (u - u'０'))));
        else if (u == u'＋')
            narrow.append(u'+');
        else if (u == u'－' || u == u'\u2212')
            narrow.append(u'-');
        else if (u == u'\u3000')
            narrow.append(u' ');
        else
            narrow.append(c);
    }
    return narrow;
}

std::optional<int> TryFieldToInt(const QString& text) { return TryStrToInt(NarrowDigits(text)); }

int FieldToInt(const QString& text)
{
    if (const auto value = TryFieldToInt(text)) return *value;
    throw EConvertError(NotWholeNumberMessage(text));
}
