/*
 * Implements a scripted TPlatform for window tests. Expect* calls append expectations to FQueue in
 * order. Each platform call first records what it showed in FShown, then pops the front
 * expectation through Take, which reports a gtest failure when the queue is empty, the kind
 * differs, or a non-empty expected text differs. The popped expectation supplies the answer: Yes
 * for confirmations, Answer for prompts and file dialogs, Filter for save dialogs, and Script for
 * modal forms. Recording happens before matching, so Shown lists every box even when a match
 * fails. Unused expectations are reported by VerifyAllUsed, which the destructor also runs.
 */
#include "support/ScriptedPlatform.h"

#include <QWidget>
#include <gtest/gtest.h>

// Used only in failure messages; "?" covers a value outside the enumerators.
const char* KindName(TScriptedPlatform::TKind kind)
{
    switch (kind) {
    case TScriptedPlatform::TKind::Message: return "message";
    case TScriptedPlatform::TKind::Confirm: return "confirmation";
    case TScriptedPlatform::TKind::Prompt: return "prompt";
    case TScriptedPlatform::TKind::PasswordPrompt: return "password prompt";
    case TScriptedPlatform::TKind::OpenFile: return "file-open dialog";
    case TScriptedPlatform::TKind::SaveFile: return "file-save dialog";
    case TScriptedPlatform::TKind::Error: return "error box";
    case TScriptedPlatform::TKind::Modal: return "modal dialog";
    case TScriptedPlatform::TKind::Modeless: return "modeless window";
    }
    return "?";
}

// Reports leftover expectations into whichever test is running when the platform is destroyed.
TScriptedPlatform::~TScriptedPlatform() { VerifyAllUsed(); }

TScriptedPlatform& TScriptedPlatform::ExpectMessage(const QString& text)
{
    // Fields left out of the braces keep their defaults: Yes false, no Answer, no Script, Filter
    // 0.
    FQueue.push_back({TKind::Message, text});
    return *this;
}

TScriptedPlatform& TScriptedPlatform::ExpectError(const QString& text)
{
    FQueue.push_back({TKind::Error, text});
    return *this;
}

TScriptedPlatform& TScriptedPlatform::ExpectConfirm(const QString& text, bool yes)
{
    // Returning *this allows chaining, such as ExpectConfirm(t, true).ExpectMessage(m).
    FQueue.push_back({TKind::Confirm, text, yes});
    return *this;
}

TScriptedPlatform& TScriptedPlatform::ExpectPrompt(const QString& caption, std::optional<QString> answer)
{
    FQueue.push_back({TKind::Prompt, caption, false, std::move(answer)});
    return *this;
}

TScriptedPlatform& TScriptedPlatform::ExpectPasswordPrompt(const QString& caption, std::optional<QString> answer)
{
    FQueue.push_back({TKind::PasswordPrompt, caption, false, std::move(answer)});
    return *this;
}

TScriptedPlatform& TScriptedPlatform::ExpectOpenFile(std::optional<QString> file)
{
    // The empty text matches any dialog title, so open dialogs are matched by kind alone.
    FQueue.push_back({TKind::OpenFile, QString(), false, std::move(file)});
    return *this;
}

TScriptedPlatform& TScriptedPlatform::ExpectSaveFile(std::optional<QString> file, int filter)
{
    // filter is handed back through ChosenFilter only when the answer names a file.
    FQueue.push_back({TKind::SaveFile, QString(), false, std::move(file), {}, filter});
    return *this;
}

TScriptedPlatform& TScriptedPlatform::ExpectModal(const QString& formName, TScript script)
{
    FQueue.push_back({TKind::Modal, formName, false, std::nullopt, std::move(script)});
    return *this;
}

TScriptedPlatform& TScriptedPlatform::ExpectModeless(const QString& windowName)
{
    FQueue.push_back({TKind::Modeless, windowName});
    return *this;
}

void TScriptedPlatform::VerifyAllUsed()
{
    for (const auto& e : FQueue)
        ADD_FAILURE() << "expected a " << KindName(e.Kind) << " \"" << e.Text.toStdString()
                      << "\" that was never shown";
    // Clearing keeps the destructor from reporting the same expectations a second time.
    FQueue.clear();
}

std::vector<QString> TScriptedPlatform::BoxTexts() const
{
    std::vector<QString> texts;
    for (const auto& s : FShown) {
        // Prompts, file dialogs and windows are left out; only the three box kinds carry a message
        // text.
        if (s.Kind == TKind::Message || s.Kind == TKind::Error || s.Kind == TKind::Confirm) texts.push_back(s.Text);
    }
    return texts;
}

std::optional<TScriptedPlatform::TExpectation> TScriptedPlatform::Take(TKind kind, const QString& text)
{
    if (FQueue.empty()) {
        // With nothing queued, callers get nullopt and answer as if cancelled or declined.
        ADD_FAILURE() << "unexpected " << KindName(kind) << ": \"" << text.toStdString() << "\"";
        return std::nullopt;
    }
    TExpectation e = std::move(FQueue.front());
    // A mismatched expectation is still consumed, so the next box is matched against the following
    // entry.
    FQueue.pop_front();
    if (e.Kind != kind) {
        ADD_FAILURE() << "expected a " << KindName(e.Kind) << " \"" << e.Text.toStdString() << "\" but a "
                      << KindName(kind) << " \"" << text.toStdString() << "\" was shown";
        return std::nullopt;
    }
    // A wrong text only fails the test; the expectation is still returned and its answer used.
    if (!e.Text.isEmpty() && e.Text != text) {
        ADD_FAILURE() << KindName(kind) << " text: expected \"" << e.Text.toStdString() << "\", shown \""
                      << text.toStdString() << "\"";
    }
    return e;
}

void TScriptedPlatform::ShowMessage(const QString& text)
{
    FShown.push_back({TKind::Message, text, {}});
    Take(TKind::Message, text);
}

bool TScriptedPlatform::Confirm(const QString& text)
{
    FShown.push_back({TKind::Confirm, text, {}});
    const auto e = Take(TKind::Confirm, text);
    // A failed match answers no.
    return e && e->Yes;
}

bool TScriptedPlatform::InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    // Detail joins label and initial text, so label "Name" with initial "x" becomes "Name|x".
    FShown.push_back({TKind::Prompt, caption, prompt + u'|' + value});
    const auto e = Take(TKind::Prompt, caption);
    // No answer means Cancel: false is returned and value keeps its initial text.
    if (!e || !e->Answer) return false;
    value = *e->Answer;
    return true;
}

bool TScriptedPlatform::InputPassword(const QString& caption, const QString& prompt, QString& value)
{
    // Unlike InputQuery, the initial value is not recorded in Detail.
    FShown.push_back({TKind::PasswordPrompt, caption, prompt});
    const auto e = Take(TKind::PasswordPrompt, caption);
    if (!e || !e->Answer) return false;
    value = *e->Answer;
    return true;
}

std::optional<QString> TScriptedPlatform::OpenFileName(const TFileDialogOptions& options)
{
    FShown.push_back({TKind::OpenFile, options.Title, options.Filter});
    const auto e = Take(TKind::OpenFile, options.Title);
    return e ? e->Answer : std::nullopt;
}

std::optional<QString> TScriptedPlatform::SaveFileName(const TFileDialogOptions& options)
{
    FShown.push_back({TKind::SaveFile, options.Title, options.Filter});
    const auto e = Take(TKind::SaveFile, options.Title);
    // ChosenFilter is optional and is written only when a file was chosen.
    if (e && e->Answer && options.ChosenFilter) *options.ChosenFilter = e->Filter;
    return e ? e->Answer : std::nullopt;
}

void TScriptedPlatform::ShowError(const QString& text)
{
    FShown.push_back({TKind::Error, text, {}});
    Take(TKind::Error, text);
}

int TScriptedPlatform::ShowModal(TForm& form)
{
    FShown.push_back({TKind::Modal, form.objectName(), {}});
    // Take the expectation before showing: the showing itself may show boxes.
    auto e = Take(TKind::Modal, form.objectName());
    // When BeginModal refuses, the script never runs, though its expectation is already used.
    if (!form.BeginModal()) return form.result();
    if (e && e->Script) e->Script(form);
    // A script that forgot to close the form fails the test, and the form is closed with mrCancel
    // so it is not left open.
    if (form.isVisible()) {
        ADD_FAILURE() << "the script left the dialog " << form.objectName().toStdString() << " open";
        form.done(mrCancel);
    }
    return form.result();
}

void TScriptedPlatform::ShowModeless(QWidget& window)
{
    FShown.push_back({TKind::Modeless, window.objectName(), {}});
    Take(TKind::Modeless, window.objectName());
    // Returns at once; unlike ShowModal, no script drives the window.
    window.show();
}
