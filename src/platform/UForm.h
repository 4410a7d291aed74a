#pragma once
// Base of the program's dialogs: a modal result of 1 (OK) or 2 (Cancel), the
// showing and closing hooks, and handlers that run inside the command guard.
#include "platform/UPlatform.h"

#include <QDialog>
#include <functional>
#include <optional>

// The size a top-level window may take: wanted, bounded by the available area of the
// window's screen less the window's frame (known once it is shown), and no smaller
// than the window's minimum size.
QSize FittedSize(const QWidget& window, QSize wanted);
// Moves a window so that its frame lies within the available area of its screen, as
// far as it fits.
void KeepOnScreen(QWidget& window);

class TForm : public QDialog {
    Q_OBJECT
public:
    TForm(TPlatform& platform, QWidget* parent);

    TPlatform& Platform() const { return FPlatform; }

    // Closes the dialog with that modal result. While the dialog is being shown the
    // close happens as soon as the showing has finished.
    void Close(int modalResult);

    // Shows the dialog for a modal run, running FormShow. False when the dialog
    // closed itself while showing; its result is then already set.
    bool BeginModal();

    // Runs command inside the command guard.
    void Guard(const std::function<void()>& command) { FPlatform.Guard(command); }

    void done(int modalResult) override;
    // The title bar's close box and Esc: Cancel, once the user agreed to lose what
    // the dialog holds (see ConfirmDiscard).
    void reject() override;
    // Cancel without asking, as when the program ends on a signal.
    void Cancel() { done(mrCancel); }

    // Whether the dialog may close and lose what it holds: true when nothing would
    // be lost, else the user's answer to the discard question.
    bool ConfirmDiscard();

protected:
    // Runs each time the dialog is shown; fills it from the database.
    virtual void FormShow() { }
    // Runs when the dialog closes; frees what the showing read.
    virtual void FormClose() { }
    // The question to ask before closing without storing, or an empty text when
    // closing would lose nothing.
    virtual QString DiscardQuestion() const { return {}; }

    void showEvent(QShowEvent* event) override;

private:
    // Places the dialog over the middle of its parent window (the active window for
    // a dialog without parent), inside the parent's screen.
    void CentreOnParent();

    TPlatform& FPlatform;
    bool FShowing = false;
    std::optional<int> FPendingClose;
};
