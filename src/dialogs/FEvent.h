#pragma once
// The event editor: enters a new event (Add mode) or changes a stored one (Edit
// mode), checks the input and stores it. Closes with 1 after storing, else 2.
#include "common/UOccasionKind.h"
#include "platform/UForm.h"
#include "storage/UTypes.h"

#include <memory>
#include <optional>

class TEvent;
class TfrmCategory;
namespace Ui {
class TfrmEvent;
}

class TfrmEvent : public TForm {
    Q_OBJECT
public:
    TfrmEvent(TPlatform& platform, TfrmCategory& frmCategory, QWidget* parent = nullptr);
    ~TfrmEvent() override;
    TfrmEvent(const TfrmEvent&) = delete;
    TfrmEvent& operator=(const TfrmEvent&) = delete;

    TFormMode FormMode() const { return FFormMode; }
    void SetFormMode(TFormMode mode) { FFormMode = mode; }
    int EventId() const { return FEventId; }
    void SetEventId(int id) { FEventId = id; }

protected:
    void FormShow() override;
    void FormClose() override;
    QString DiscardQuestion() const override;

private:
    void btnAddClick();
    void btnUpdateClick();
    void btnCloseClick();
    void btnCategoryClick();
    void edtMonthChange();
    void edtDayChange();

    void InitControls();
    void LoadCategories();
    // The kinds offered, その他 chosen.
    void LoadKinds();
    TOccasionKind ChosenKind() const;
    // The id of the chosen category, -1 when none is chosen.
    int ChosenCategoryId() const;
    void UpdateNonLeapYearProcEnabled();
    // Shows the notice days in the combo: their choice, or their text typed in.
    void ShowNoticeDays(int days);
    // The notice days the combo holds; none for a text that is no notice.
    std::optional<int> ChosenNoticeDays() const;
    bool ValidateInput();
    void AssignToEvent(TEvent& event) const;
    // Fails the check: shows text and moves the focus to control.
    bool Refuse(const QString& text, QWidget* control);
    // What the user can change, as one text, to tell typed changes from the form
    // as it opened.
    QString InputState() const;

    const std::unique_ptr<Ui::TfrmEvent> ui;
    TfrmCategory& FfrmCategory;
    TFormMode FFormMode = TFormMode::Add;
    int FEventId = 0;
    // The memo shows every line break as "\n". The edited event's detail text as
    // stored and as the memo showed it: a detail left as shown is stored unchanged.
    QString FStoredContent;
    QString FShownContent;
    // The edited event's notice days as stored (0 in Add mode) and the text shown for them.
    int FStoredNoticeDays = 0;
    QString FShownNotice;
    // The edited event's kind key as stored (empty for none): a kind this version does
    // not know shows as その他 and is stored again only when the user picks another kind.
    QString FStoredKindKey;
    // The input as the form opened.
    QString FOpenedState;
};
