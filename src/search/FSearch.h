#pragma once
// The search dialog: finds events across all days by a date range, a part of the
// title, a category and a part of the detail text; edits (through the event editor)
// or deletes a listed event; writes the result to a CSV or iCalendar file.
#include "platform/UForm.h"
#include "storage/MEvent.h"

#include <memory>
#include <vector>

namespace Ui {
class TfrmSearch;
}
class TFoundEventsModel;
class TfrmEvent;

class TfrmSearch : public TForm {
    Q_OBJECT
public:
    TfrmSearch(TPlatform& platform, TfrmEvent& frmEvent, QWidget* parent = nullptr);
    ~TfrmSearch() override;
    Q_DISABLE_COPY_MOVE(TfrmSearch)

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void btnSearchClick();
    void btnClearClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnExportClick();
    void btnCloseClick();
    void grdEventSelectCell(int row);
    void grdEventCellDblClick();

    void ClearAll();
    void LoadCategories();
    // すべて and each kind, すべて chosen.
    void LoadKinds();
    // Checks the two ends of the date range; true when the search may run, with the
    // given ends set as the condition's FromDate and ToDate.
    bool ValidateDates(TEventCondition& condition);
    void LoadEvents(const TEventCondition& condition);
    void ShowEventContent(int row);
    // row -1 stands for the selected row.
    void UpdateButtons(int row);
    void RefreshEventRow(int row);

    // The selected row of the list, -1 for none.
    int SelectedRow() const;
    // Selects that row (none for -1), keeping the column.
    void SelectRow(int row, int column = 0);

    const std::unique_ptr<Ui::TfrmSearch> ui;
    TfrmEvent& FfrmEvent;
    TEventCondition FCondition;
    QString FEventDateFormat;

    TFoundEventsModel* FEventModel;
};
