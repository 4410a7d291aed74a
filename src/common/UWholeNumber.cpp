/*
 * Parses whole numbers by one hand-written rule. TryStrToInt scans leading blanks, a sign, an
 * optional hex prefix and then digits into a 64-bit total. StrToInt turns a failure into an
 * EConvertError that carries NotWholeNumberMessage's text.
 */
#include "common/UWholeNumber.h"

#include <cstdint>

EConvertError::EConvertError(const QString& message) : std::runtime_error(message.toStdString()) { }

namespace {

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

} // namespace

std::optional<int> TryStrToInt(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ') ++i;

    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }

    bool hex = false;
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    if (i >= n) return std::nullopt; // nothing, blanks only, or a sign or prefix alone

    // Decimal and hexadecimal alike give a value, with its sign, that fits a signed
    // 32-bit integer: "$FFFFFFFF" is no whole number, not -1.
    const int base = hex ? 16 : 10;
    std::int64_t value = 0;
    for (; i < n; ++i) {
        const int d = HexDigit(text[i]);
        if (d < 0 || d >= base) return std::nullopt;
        value = value * base + d;
        // The bound is 2147483648, one above int's maximum, so "-2147483648" still parses;
        // stopping here also keeps the 64-bit total far from overflow.
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    // This is checked after the sign is applied: "2147483648" passes the loop but fails here,
    // while "-2147483648" passes.
    if (value > 2147483647LL) return std::nullopt;
    return static_cast<int>(value);
}

QString NotWholeNumberMessage(const QString& text) { return QStringLiteral("'%1' は整数ではありません").arg(text); }

int StrToInt(const QString& text)
{
    if (const auto value = TryStrToInt(text)) return *value;
    throw EConvertError(NotWholeNumberMessage(text));
}
