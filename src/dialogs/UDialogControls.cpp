/*
 * Builds dialog controls as children of parent, so Qt's parent ownership deletes them along with
 * it, and picks the entry with the smallest id from a category combo.
 */
#include "dialogs/UDialogControls.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <limits>

QIcon DialogPicture(const QString& name)
{
    // The name is looked up as an SVG in the application's Qt resources.
    return QIcon(QStringLiteral(":/icons/dialogs/") + name + QStringLiteral(".svg"));
}

QPushButton* NewButton(QWidget* parent, const QString& name, QSize size, const QString& text, const QIcon& picture,
                       const QString& hint)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFixedSize(size);
    button->setIcon(picture);
    button->setIconSize(QSize(16, 16));
    button->setToolTip(hint);
    // With autoDefault off, Enter runs only a button that was explicitly made the default.
    button->setAutoDefault(false);
    // A button sized 80 wide whose caption needs 96 is fixed at 96; a button with no caption keeps
    // its given width.
    if (!text.isEmpty()) button->setFixedWidth(std::max(size.width(), button->sizeHint().width()));
    return button;
}

void ShowActionOn(QPushButton& button, QAction& action, bool withText)
{
    if (withText) button.setText(action.text());
    button.setIcon(action.icon());
    button.setToolTip(action.toolTip());
    QObject::connect(&button, &QPushButton::clicked, &action, &QAction::trigger);
}

QLineEdit* NewEdit(QWidget* parent, const QString& name, int width)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // This lifts QLineEdit's default limit of 32767 characters.
    edit->setMaxLength(std::numeric_limits<int>::max());
    if (width > 0) {
        edit->setFixedWidth(width);
        edit->setTextMargins(0, 0, 0, 0);
    }
    return edit;
}

QLabel* NewLabel(QWidget* parent, const QString& name, const QString& text, QWidget* buddy, int width)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setBuddy(buddy);
    if (width > 0) label->setFixedWidth(width);
    return label;
}

int FirstCreatedCategory(const QComboBox& combo)
{
    int first = -1;
    for (int i = 0; i < combo.count(); ++i) {
        // Strict less-than keeps the earlier entry on equal ids; for ids 5, 2, 9 the result is
        // entry 1.
        if (first < 0 || combo.itemData(i).toInt() < combo.itemData(first).toInt()) first = i;
    }
    return first;
}
