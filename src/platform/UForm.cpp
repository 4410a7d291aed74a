#include "platform/UForm.h"

#include <QApplication>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

namespace {

// start moved so that [start, start + length) lies within [first, last] where it fits.
int KeepInside(int start, int length, int first, int last)
{
    return std::max(first, std::min(start, last - length + 1));
}

} // namespace

QSize FittedSize(const QWidget& window, QSize wanted)
{
    const QScreen* screen = window.screen();
    if (!screen) return wanted;
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    const QSize room = screen->availableGeometry().size() - frame;
    return wanted.boundedTo(room).expandedTo(window.minimumSize()).expandedTo(window.minimumSizeHint());
}

void KeepOnScreen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    const QPoint inside(KeepInside(frame.left(), frame.width(), available.left(), available.right()),
                        KeepInside(frame.top(), frame.height(), available.top(), available.bottom()));
    if (inside != frame.topLeft()) window.move(inside);
}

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
    // A dialog laid out for a larger screen (or a larger scale) shrinks to fit.
    resize(FittedSize(*this, size()));
    if (!owner || owner == this) return;
    QRect place(QPoint(), frameGeometry().size().expandedTo(size()));
    place.moveCenter(owner->frameGeometry().center());
    // The whole dialog stays on the screen of its parent.
    if (const QScreen* screen = owner->screen()) {
        const QRect available = screen->availableGeometry();
        place.moveTo(KeepInside(place.left(), place.width(), available.left(), available.right()),
                     KeepInside(place.top(), place.height(), available.top(), available.bottom()));
    }
    move(place.topLeft());
}

void TForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    // Shown, the dialog knows its frame: the whole dialog stays on the screen.
    resize(FittedSize(*this, size()));
    KeepOnScreen(*this);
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
