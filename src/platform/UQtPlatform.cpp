/*
 * Provides the platform services through Qt's own dialogs, each parented to the active window, or
 * top-level when no window is active. Every message box goes through RunMessageBox, which sets the
 * caption, elides over-long text and reserves room for the caption. Both file dialogs are prepared
 * the same way, with the filter turned into Qt's form by QtFileFilter. TApplication reports
 * exceptions that escape event delivery through the platform given by SetPlatform; until one is
 * set, such a failure is dropped without a message.
 */
#include "platform/UQtPlatform.h"

#include "platform/UForm.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTranslator>

#include <algorithm>
#include <limits>

namespace {

const QString Caption = QStringLiteral("Marlune");

QWidget* ActiveWindow() { return QApplication::activeWindow(); }

// The smallest width of a message box, so that the window manager's title bar shows
// the caption whole beside its buttons.
int MessageBoxMinimumWidth(const QMessageBox& box)
{
    // For example, a caption 70 pixels wide gives 70 * 2 + 160 = 300; a caption 50 pixels wide
    // gives 260, which the floor raises to 280.
    return std::max(280, box.fontMetrics().horizontalAdvance(Caption) * 2 + 160);
}

// Runs a message box of the program: its caption, the text shown as plain text
// with over-long lines elided, and room for the caption.
int RunMessageBox(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons,
                  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
{
    QMessageBox box(icon, Caption, ElideForMessage(text), buttons, ActiveWindow());
    box.setObjectName(QStringLiteral("msgBox"));
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    // The box sizes itself from its grid; a spacer across the grid gives it its width.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // The spacer goes into a new row that spans every column, so it widens the box without
        // moving the icon, text or buttons; the grid layout takes ownership of it.
        grid->addItem(new QSpacerItem(MessageBoxMinimumWidth(box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    // Gives the standard button that closed the box, which Confirm compares with Yes.
    return box.exec();
}

QString RunFileDialog(QFileDialog& dialog)
{
    // An empty string stands for cancel; the callers turn it into nullopt.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

void PrepareFileDialog(QFileDialog& dialog, const TFileDialogOptions& options)
{
    dialog.setWindowTitle(options.Title);
    dialog.setNameFilter(QtFileFilter(options.Filter));
    if (!options.DefaultExt.isEmpty()) dialog.setDefaultSuffix(options.DefaultExt);
}

} // namespace

void TQtPlatform::ShowMessage(const QString& text) { RunMessageBox(QMessageBox::Information, text, QMessageBox::Ok); }

bool TQtPlatform::Confirm(const QString& text)
{
    return RunMessageBox(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
        QMessageBox::Yes;
}

bool TQtPlatform::InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    QInputDialog dialog(ActiveWindow());
    dialog.setObjectName(QStringLiteral("dlgInputQuery"));
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    // The field holds a name of any length: no cap of the one-line edit cuts it.
    if (auto* field = dialog.findChild<QLineEdit*>()) field->setMaxLength(std::numeric_limits<int>::max());
    // The value is set only after the length cap is raised, so a value longer than the edit's
    // default cap is not cut.
    dialog.setTextValue(value);
    // The width is fixed at 420 pixels, and the height is left to the dialog's own size hint.
    dialog.resize(420, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted) return false;
    value = dialog.textValue();
    return true;
}

bool TQtPlatform::InputPassword(const QString& caption, const QString& prompt, QString& value)
{
    QInputDialog dialog(ActiveWindow());
    dialog.setObjectName(QStringLiteral("dlgInputPassword"));
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    // No setTextValue here: the caller's value never shows in the field and is only overwritten on
    // OK.
    dialog.setTextEchoMode(QLineEdit::Password);
    if (auto* field = dialog.findChild<QLineEdit*>()) field->setMaxLength(std::numeric_limits<int>::max());
    dialog.resize(420, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted) return false;
    value = dialog.textValue();
    return true;
}

std::optional<QString> TQtPlatform::OpenFileName(const TFileDialogOptions& options)
{
    QFileDialog dialog(ActiveWindow());
    PrepareFileDialog(dialog, options);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Without FileMustExist, a name that does not exist yet is accepted too.
    dialog.setFileMode(options.FileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QString file = RunFileDialog(dialog);
    if (file.isEmpty()) return std::nullopt;
    return file;
}

std::optional<QString> TQtPlatform::SaveFileName(const TFileDialogOptions& options)
{
    QFileDialog dialog(ActiveWindow());
    PrepareFileDialog(dialog, options);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The caller asks about overwriting an existing file itself.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // A name typed without an extension gets the chosen filter's, when it is the one
    // pattern *.ext.
    const QStringList filters = dialog.nameFilters();
    const QStringList parts = options.Filter.split(u'|');
    // Only the reference captures are safe, because exec runs before this function returns. For
    // "CSV (*.csv)" (index 0), parts[1] gives "*.csv" and so "csv". For "ALL (*.*)" (index 2),
    // parts[5] gives "*.*", whose "*" falls back to DefaultExt. An unknown filter gives index -1,
    // an empty pattern, and also DefaultExt.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
        const QString pattern = parts.value(2 * filters.indexOf(filter) + 1);
        const QString ext = pattern.mid(2);
        const bool oneExtension = pattern.startsWith(QLatin1String("*.")) && !ext.isEmpty() && !ext.contains(u'*') &&
            !ext.contains(u'?') && !ext.contains(u';');
        dialog.setDefaultSuffix(oneExtension ? ext : options.DefaultExt);
    });
    const QString file = RunFileDialog(dialog);
    if (file.isEmpty()) return std::nullopt;
    // The result is -1 when the chosen filter is not among the dialog's own filters.
    if (options.ChosenFilter) *options.ChosenFilter = int(filters.indexOf(dialog.selectedNameFilter()));
    return file;
}

void TQtPlatform::ShowError(const QString& text) { RunMessageBox(QMessageBox::Critical, text, QMessageBox::Ok); }

int TQtPlatform::ShowModal(TForm& form)
{
    // When BeginModal refuses, the form is not shown and its present result is given.
    if (!form.BeginModal()) return form.result();
    return form.exec();
}

void TQtPlatform::ShowModeless(QWidget& window)
{
    // Raising and activating also bring a window that is already open to the front.
    window.show();
    window.raise();
    window.activateWindow();
}

QDate TQtPlatform::Today() { return QDate::currentDate(); }

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) { }

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& failure) {
        if (FPlatform) FPlatform->ShowError(FailureText(failure));
    } catch (...) {
        if (FPlatform) FPlatform->ShowError(QStringLiteral("予期しないエラーが発生しました。"));
    }
    // The failed event counts as unhandled, and the event loop goes on.
    return false;
}

void TApplication::LoadQtTranslation()
{
    // The translator is parented to the application, so it is deleted with it even when loading
    // fails and it is never installed.
    auto* translator = new QTranslator(this); // owned by the application
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
}
