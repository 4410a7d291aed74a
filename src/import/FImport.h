#pragma once
// The import dialog: reads a CSV file into an editable list, checks the date and
// title of every row, lists and paints every problem, lets the user correct cells
// or delete rows, and stores all rows as new events of one category in one
// transaction.
#include "platform/UForm.h"

#include <QSet>
#include <QString>
#include <memory>

namespace Ui {
class TfrmImport;
}
class TfrmCategory;
class TfrmImportHelp;
class TImportErrorList;
class TImportTable;

class TfrmImport : public TForm {
    Q_OBJECT
public:
    TfrmImport(TPlatform& platform, TfrmCategory& frmCategory, TfrmImportHelp& frmImportHelp,
               QWidget* parent = nullptr);
    ~TfrmImport() override;
    Q_DISABLE_COPY_MOVE(TfrmImport)

protected:
    void FormShow() override;
    QString DiscardQuestion() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void btnOpenFileClick();
    void btnDeleteRowClick();
    void btnImportClick();
    void btnCloseClick();
    void btnHelpClick();
    void btnCategoryClick();
    void cmbCategoryChange();
    void grdEventsEditingDone(int column, int row);
    void grdEventsCurrentRowChange(int row);
    void grdErrorSelectCell(int row);

    void InitControls();
    // Shares a height lower than laid out among the list, the detail and the errors.
    // Shares the middle's height among the list of rows, the detail and the error list
    // when the dialog's height changes.
    void FitMiddle();
    void LoadCategories();
    void UpdateButtons();
    void ValidateAll();
    void ValidateCell(int row, int column, const QString& text);
    // Lists the fault of that cell, if it has one; false when it has none.
    bool AddFault(int row, int column, const QString& text);
    // Lists as warnings the rows equal to an event of the chosen category or to an earlier
    // row (same date and title); they do not hold the import back.
    void UpdateWarnings();
    // Reads the date and title of every event of the chosen category, for UpdateWarnings.
    void LoadStoredKeys();
    // Shows what the reading says about the file (its encoding, the events left out).
    void ShowFileNote(const QString& note);
    // Shows the detail text of that row in memContent (none for -1).
    void ShowContent(int row);
    // Writes what the user typed in memContent to the row it shows.
    void WriteContent();
    // The current row of the list, or -1.
    int CurrentRow() const;
    void SelectCell(int row, int column);

    // The laid-out heights of the list and of the error list, and of the three together.
    static constexpr int EventsHeight = 260;
    static constexpr int ErrorsHeight = 80;
    static constexpr int MiddleHeight = 500;

    const std::unique_ptr<Ui::TfrmImport> ui;
    TfrmCategory& FfrmCategory;
    TfrmImportHelp& FfrmImportHelp;
    TImportTable* FTable;
    TImportErrorList* FErrors;
    int FContentRow = -1;
    // The program is changing the error list (not the user choosing an entry).
    bool FChangingErrors = false;
    QList<int> FMiddleSizes;   // the middle's parts as last fitted or dragged
    QSet<QString> FStoredKeys; // date and title of the chosen category's events (DuplicateKey)
};
