#include "platform/UPlatform.h"

#include <QStringList>

QString FailureText(const std::exception& failure) { return QString::fromUtf8(failure.what()); }

void TPlatform::Guard(const std::function<void()>& command) noexcept
{
    try {
        try {
            command();
        } catch (const std::exception& failure) {
            ShowError(FailureText(failure));
            if (FFailureHook) FFailureHook(failure);
        } catch (...) {
            ShowError(QStringLiteral("予期しないエラーが発生しました。"));
        }
    } catch (...) {
        // Showing the error failed as well; the window must stay usable all the same.
    }
}

QString ElideForMessage(const QString& text, int maxLineLength, int maxLines)
{
    static const QString Ellipsis = QStringLiteral("…");
    // The end of a line is kept as well, since a message quotes a value before its own words.
    const int tail = maxLineLength / 4;
    const int head = maxLineLength - tail - 1;
    QStringList lines = text.split(u'\n');
    if (lines.size() > maxLines) {
        lines.erase(lines.begin() + maxLines, lines.end());
        lines.back() = Ellipsis;
    }
    for (QString& line : lines) {
        if (line.size() <= maxLineLength) continue;
        // Never cut a surrogate pair in two.
        int headEnd = head;
        if (line.at(headEnd - 1).isHighSurrogate()) --headEnd;
        int tailStart = int(line.size()) - tail;
        if (line.at(tailStart).isLowSurrogate()) ++tailStart;
        line = line.left(headEnd) + Ellipsis + line.mid(tailStart);
    }
    return lines.join(u'\n');
}

QString QtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        const QString shown = QStringLiteral(" (%1)").arg(patterns);
        filters << (parts[i].endsWith(shown) ? parts[i] : parts[i] + shown);
    }
    return filters.join(QStringLiteral(";;"));
}
