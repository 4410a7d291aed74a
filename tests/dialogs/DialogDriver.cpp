/*
 * Reads and clicks the category manager's list by the object names of its widgets, walks the Tab
 * order, and runs a dialog modally for the fixture. The row helpers find the list view as
 * lsvCategory on each call and go through its model, selection model and item delegate, so they
 * work on any form that holds that list. Each Run method queues a script on the scripted platform,
 * then lets whileShowing queue the boxes that opening brings up, and only then shows the dialog,
 * since ShowModal does not return until the script has closed it.
 */
#include "DialogDriver.h"

#include "dialogs/UCategoryItems.h"

#include <QListView>
#include <QPlainTextEdit>
#include <QTest>

QStringList CategoryNames(const QWidget& form)
{
    const auto& list = Find<QListView>(form, QStringLiteral("lsvCategory"));
    QStringList names;
    // One name per model row, read from column 0's display text.
    for (int row = 0; row < list.model()->rowCount(); ++row) names << list.model()->index(row, 0).data().toString();
    return names;
}

int SelectedCategoryRow(const QWidget& form)
{
    const auto& list = Find<QListView>(form, QStringLiteral("lsvCategory"));
    const QModelIndexList selected = list.selectionModel()->selectedIndexes();
    // -1 when nothing is selected, otherwise the first selected row.
    return selected.isEmpty() ? -1 : selected.first().row();
}

QString EnabledCategoryButtons(const QWidget& form)
{
    QStringList enabled;
    // Only these four are looked at; Add and Close are left out.
    for (const char* name : {"btnEdit", "btnDelete", "btnUp", "btnDown"}) {
        if (Find<QWidget>(form, QString::fromLatin1(name)).isEnabled()) enabled << QString::fromLatin1(name);
    }
    return enabled.join(u' ');
}

void ClickCategoryObject(const QWidget& form, int row, TCategoryItemObject object)
{
    auto& list = Find<QListView>(form, QStringLiteral("lsvCategory"));
    const QRect rowRect = list.visualRect(list.model()->index(row, 0));
    const auto* delegate = static_cast<const TCategoryItemDelegate*>(list.itemDelegate());
    QPoint at;
    switch (object) {
    case TCategoryItemObject::Edit: at = TCategoryItemDelegate::EditRect(rowRect).center(); break;
    case TCategoryItemObject::Delete: at = TCategoryItemDelegate::DeleteRect(rowRect).center(); break;
    // Four pixels inside the name's left edge, at the row's middle height.
    case TCategoryItemObject::Name: at = delegate->NameRect(rowRect).topLeft() + QPoint(4, rowRect.height() / 2); break;
    // Eighteen pixels right of the edit picture's center, between the two pictures.
    case TCategoryItemObject::None: at = TCategoryItemDelegate::EditRect(rowRect).center() + QPoint(18, 0); break;
    }
    // Throws when the computed point hits some other object, so a test cannot pass by clicking the
    // wrong part after a change of geometry.
    if (delegate->HitTest(rowRect, at) != object) throw std::logic_error("the click misses the object");
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
}

QStringList TabChain(QWidget& first)
{
    QStringList names;
    QWidget* widget = &first;
    do {
        // As Tab goes: a widget that hands its focus to another (the text of a combo that
        // takes typed text) is passed over.
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled() &&
            !widget->focusProxy())
            names << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget && widget != &first);
    return names;
}

int DialogTest::RunCategoryManager(const TScriptedPlatform::TScript& script, const std::function<void()>& whileShowing)
{
    platform.ExpectModal(QStringLiteral("frmCategory"), script);
    // Runs before ShowModal, so the boxes raised during opening are already queued.
    if (whileShowing) whileShowing();
    return platform.ShowModal(frmCategory);
}

int DialogTest::RunEventEditor(const TScriptedPlatform::TScript& script, const std::function<void()>& whileShowing)
{
    platform.ExpectModal(QStringLiteral("frmEvent"), script);
    if (whileShowing) whileShowing();
    return platform.ShowModal(frmEvent);
}

void DialogTest::ExpectCategoryManager(const TScriptedPlatform::TScript& script)
{
    // Only queues the script; the manager is shown later, when the editor opens it.
    platform.ExpectModal(QStringLiteral("frmCategory"), script);
}
