#pragma once
// The window of what is coming: the events falling on the next days, starting with the
// day on show in the main window, with how far each day is from that first day and the
// years since the recorded date; a line above the list names the first day and the
// number of days. Shown without waiting; a row opens the event editor.
#include "platform/UForm.h"

#include <QDate>
#include <memory>

namespace Ui {
class TfrmUpcoming;
}
class TFilledColumn;
class TUpcomingModel;
class TfrmEvent;

class TfrmUpcoming : public TForm {
    Q_OBJECT
public:
    TfrmUpcoming(TPlatform& platform, TfrmEvent& frmEvent, QWidget* parent = nullptr);
    ~TfrmUpcoming() override;
    TfrmUpcoming(const TfrmUpcoming&) = delete;
    TfrmUpcoming& operator=(const TfrmUpcoming&) = delete;

    // The first day of the list. A shown window lists the days from there at once.
    void SetFirstDay(const QDate& day);
    const QDate& FirstDay() const { return FFirstDay; }
    // Reads the categories and the list again, keeping the selected row position
    // (clamped to the last row) and the chosen category while it exists.
    void RefreshEvents();
    // The selected row of the list, -1 when none.
    int SelectedRow() const;

Q_SIGNALS:
    // The event editor opened from this window has closed: what the main window shows
    // may have changed.
    void EventEditorClosed();

protected:
    void FormShow() override;
    void FormClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void grdUpcomingSelectCell(int row);
    void grdUpcomingOpen();

    void LoadCategories();
    void LoadEvents();
    void SelectRow(int row);
    void ShowEventContent(int row);
    void ApplyMeasures();
    void StoreMeasures();

    const std::unique_ptr<Ui::TfrmUpcoming> ui;
    TfrmEvent& FfrmEvent;
    TUpcomingModel* FModel;
    TFilledColumn* FTitleColumn; // the title column, filling the list
    QDate FFirstDay;
    QSize FStoredSize;  // the window size as stored
    QSize FAppliedSize; // as shown: any other size at close is the user's
};
