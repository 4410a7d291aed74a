/*
 * Reads the --date option in either its separate or its "=" form and checks that the value is a
 * real calendar day. Any other input throws ECommandLineError with a Japanese message.
 */
#include "app/UCommandLine.h"

#include "common/UCalendar.h"

#include <QRegularExpression>

namespace {

[[noreturn]] void Fail(const QString& message) { throw ECommandLineError(message.toStdString()); }

QDate ParseDay(const QString& text)
{
    // Needs exactly 4, 2 and 2 digits, so "2026-2-3" is refused. \z anchors at the very end, so a
    // trailing newline does not match.
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})\\z"));
    const QRegularExpressionMatch m = iso.match(text);
    if (m.hasMatch()) {
        const int year = m.captured(1).toInt(), month = m.captured(2).toInt(), day = m.captured(3).toInt();
        // Catches well-formed dates that do not exist, such as 2025-02-29.
        if (IsValidDate(year, month, day)) return QDate(year, month, day);
    }
    Fail(QStringLiteral("--date の日付が正しくありません (YYYY-MM-DD で、実在する日付): %1").arg(text));
}

} // namespace

std::optional<QDate> ParseMarluneArguments(const QStringList& arguments)
{
    std::optional<QDate> day;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        QString value;
        if (argument == QLatin1String("--date")) {
            if (i + 1 >= arguments.size()) Fail(QStringLiteral("--date には日付が必要です (YYYY-MM-DD)"));
            value = arguments[++i];
        } else if (argument.startsWith(QLatin1String("--date="))) {
            // Seven is the length of "--date=". "--date=" with nothing after it gives an empty
            // value, which ParseDay refuses.
            value = argument.mid(7);
        } else {
            Fail(QStringLiteral("知らない引数です: %1 (使えるのは --date YYYY-MM-DD だけです)").arg(argument));
        }
        // A second --date is refused once its value has been read, so "--date 2026-01-01
        // --date=2026-02-02" fails here.
        if (day) Fail(QStringLiteral("--date が2回以上指定されています"));
        day = ParseDay(value);
    }
    return day;
}
