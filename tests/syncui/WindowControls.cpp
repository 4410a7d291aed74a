/*
 * Reads what a keyboard or screen-reader user meets in a window from Qt's own structures: the
 * focus chain gives the Tab order, the child tree gives the unnamed controls, and the captions of
 * buttons and buddied labels give the access keys. The helpers only read widgets and return names
 * or letters for a test to compare.
 */
#include "syncui/WindowControls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <map>

QStringList TabChain(QWidget& first)
{
    QStringList names;
    QWidget* widget = &first;
    do {
        // A widget with a focus proxy passes its focus on, so only the proxy is listed, where it
        // stands in the chain.
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled() &&
            !widget->focusProxy())
            names << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget && widget != &first);
    return names;
}

// Widgets Qt makes inside a control (a combo's list, a table's headers and scroll bars)
// are read through the control that holds them.
static bool IsPartOfAControl(const QWidget& widget, const QWidget& window)
{
    if (widget.objectName().startsWith(QLatin1String("qt_"))) return true;
    for (const QWidget* up = widget.parentWidget(); up && up != &window; up = up->parentWidget())
        if (qobject_cast<const QComboBox*>(up) || qobject_cast<const QAbstractItemView*>(up)) return true;
    return false;
}

QStringList UnnamedControls(QWidget& window)
{
    QStringList unnamed;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!(widget->focusPolicy() & Qt::TabFocus) || IsPartOfAControl(*widget, window)) continue;
        if (widget->accessibleName().isEmpty() || widget->objectName().isEmpty())
            unnamed << (widget->objectName().isEmpty() ? QStringLiteral("(no name)") : widget->objectName());
    }
    return unnamed;
}

QStringList SharedAccessKeys(QWidget& window)
{
    static const QRegularExpression key(QStringLiteral("&([^&])"));
    std::map<QString, int> uses;
    auto count = [&uses](const QString& caption) {
        const QRegularExpressionMatch match = key.match(caption);
        // Only the first & of a caption is counted, and upper-casing makes &a and &A one key.
        if (match.hasMatch()) ++uses[match.captured(1).toUpper()];
    };
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) count(button->text());
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->buddy()) count(label->text());
    QStringList shared;
    // The map keeps the letters sorted, so the list comes out in a fixed order.
    for (const auto& [letter, n] : uses)
        if (n > 1) shared << letter;
    return shared;
}
