#include "platform/UForm.h"

#include <QApplication>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

TForm::TForm(TPlatform& platform, QWidget* parent) : QDialog(parent), FPlatform(platform)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
}

void TForm::Close(int modalResult)
{
    if (FShowing) {
        FPendingClose = modalResult;
        return;
    }
    done(modalResult);
}

bool TForm::BeginModal()
{
    FPendingClose.reset();
    setResult(mrNone);
    setWindowModality(Qt::ApplicationModal);
    CentreOnParent();
    show();
    if (FPendingClose) {
        const int result = *FPendingClose;
        FPendingClose.reset();
        done(result);
        return false;
    }
    return true;
}

void TForm::CentreOnParent()
{
    const QWidget* owner = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    if (!owner || owner == this) return;
    QRect place(QPoint(), frameGeometry().size().expandedTo(size()));
    place.moveCenter(owner->frameGeometry().center());
    // The whole dialog stays on the screen of its parent.
    if (const QScreen* screen = owner->screen()) {
        const QRect available = screen->availableGeometry();
        const auto keepInside = [](int start, int length, int first, int last) {
            return std::max(first, std::min(start, last - length + 1));
        };
        place.moveTo(keepInside(place.left(), place.width(), available.left(), available.right()),
                     keepInside(place.top(), place.height(), available.top(), available.bottom()));
    }
    move(place.topLeft());
}

void TForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    FShowing = true;
    Guard([this] { FormShow(); });
    FShowing = false;
}

void TForm::done(int modalResult)
{
    Guard([this] { FormClose(); });
    QDialog::done(modalResult);
}

void TForm::reject()
{
    if (ConfirmDiscard()) done(mrCancel);
}

bool TForm::ConfirmDiscard()
{
    const QString question = DiscardQuestion();
    if (question.isEmpty()) return true;
    // The dialog may have been closed meanwhile (the program ending on a signal
    // cancels it while the question waits): nothing is left to close then.
    return FPlatform.Confirm(question) && isVisible();
}
