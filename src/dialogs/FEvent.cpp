#include "dialogs/FEvent.h"
#include "ui_FEvent.h"

#include "common/UCalendar.h"
#include "common/UNoticeText.h"
#include "common/UWidthText.h"
#include "dialogs/FCategory.h"
#include "dialogs/UDialogControls.h"
#include "storage/MCategory.h"
#include "storage/MEvent.h"
#include "storage/MOccasion.h"

TfrmEvent::TfrmEvent(TPlatform& platform, TfrmCategory& frmCategory, QWidget* parent)
    : TForm(platform, parent), ui(std::make_unique<Ui::TfrmEvent>()), FfrmCategory(frmCategory)
{
    ui->setupUi(this);
    LoadKinds();
    // The short date edits leave no room around their digits.
    for (QLineEdit* edit : {ui->edtYear, ui->edtMonth, ui->edtDay}) edit->setTextMargins(0, 0, 0, 0);
    ui->cmbNotice->addItems(NoticeChoices());

    connect(ui->edtMonth, &QLineEdit::textChanged, this, [this] { Guard([this] { edtMonthChange(); }); });
    connect(ui->edtDay, &QLineEdit::textChanged, this, [this] { Guard([this] { edtDayChange(); }); });
    connect(ui->btnAdd, &QPushButton::clicked, this, [this] { Guard([this] { btnAddClick(); }); });
    connect(ui->btnUpdate, &QPushButton::clicked, this, [this] { Guard([this] { btnUpdateClick(); }); });
    connect(ui->btnClose, &QPushButton::clicked, this, [this] { Guard([this] { btnCloseClick(); }); });
    connect(ui->btnCategory, &QToolButton::clicked, this, [this] { Guard([this] { btnCategoryClick(); }); });
}

TfrmEvent::~TfrmEvent() = default;

void TfrmEvent::FormShow()
{
    try {
        InitControls();
    } catch (...) {
        // The event to edit is gone (or the database failed): no update may be made
        // from the half-filled form, so the dialog closes once the showing is done.
        Close(mrCancel);
        throw;
    }
    if (ui->cmbCategory->count() == 0) {
        Platform().ShowMessage(QStringLiteral("先にカテゴリーを作成してください。"));
        Platform().ShowModal(FfrmCategory);
        LoadCategories();
        // The category the user was sent to create is the one wanted.
        ui->cmbCategory->setCurrentIndex(FirstCreatedCategory(*ui->cmbCategory));
    }
    FOpenedState = InputState();
}

void TfrmEvent::FormClose() { ui->cmbCategory->clear(); }

QString TfrmEvent::InputState() const
{
    return QStringList{ui->edtYear->text(),
                       ui->edtMonth->text(),
                       ui->edtDay->text(),
                       QString::number(ui->cmbNonLeapYearProc->currentIndex()),
                       ui->edtTitle->text(),
                       QString::number(ChosenCategoryId()),
                       QString::number(static_cast<int>(ChosenKind())),
                       ui->memContent->toPlainText(),
                       ui->cmbNotice->currentText()}
        .join(QChar(0));
}

QString TfrmEvent::DiscardQuestion() const
{
    if (InputState() == FOpenedState) return {};
    return QStringLiteral("入力した内容を破棄して閉じますか？");
}

void TfrmEvent::InitControls()
{
    LoadCategories();
    ui->edtTitle->clear();
    ui->memContent->clear();
    FStoredContent.clear();
    FShownContent.clear();
    ui->btnAdd->hide();
    ui->btnUpdate->hide();
    ui->cmbNonLeapYearProc->setCurrentIndex(0);
    FStoredNoticeDays = NoticeOnTheDay;
    ShowNoticeDays(NoticeOnTheDay);
    FStoredKindKey.clear();
    ui->cmbKind->setCurrentIndex(ui->cmbKind->findData(static_cast<int>(TOccasionKind::Other)));

    const auto showDate = [this](int year, int month, int day) {
        ui->edtYear->setText(QString::number(year));
        ui->edtMonth->setText(QString::number(month));
        ui->edtDay->setText(QString::number(day));
    };
    // Enter in a one-line edit or a combo runs the mode's button; in the memo it
    // starts a new line.
    (FFormMode == TFormMode::Add ? ui->btnAdd : ui->btnUpdate)->setDefault(true);
    if (FFormMode == TFormMode::Add) {
        ui->btnAdd->show();
        const QDate today = Platform().Today();
        showDate(today.year(), today.month(), today.day());
    } else {
        const auto event = TEvent::FindById(FEventId);
        ui->btnUpdate->show();
        ui->cmbCategory->setCurrentIndex(ui->cmbCategory->findData(event->CategoryId()));
        showDate(event->Year(), event->Month(), event->Day());
        ui->cmbNonLeapYearProc->setCurrentIndex(static_cast<int>(event->NonLeapYearProc()));
        FStoredKindKey = TOccasion::StoredKey(FEventId);
        ui->cmbKind->setCurrentIndex(ui->cmbKind->findData(static_cast<int>(OccasionKindOfKey(FStoredKindKey))));
        ui->edtTitle->setText(event->Title());
        ui->memContent->setPlainText(event->Content());
        FStoredContent = event->Content();
        FShownContent = ui->memContent->toPlainText();
        FStoredNoticeDays = event->NoticeDays();
        ShowNoticeDays(event->NoticeDays());
    }
    ui->edtYear->setFocus();
}

void TfrmEvent::ShowNoticeDays(int days)
{
    FShownNotice = NoticeDaysText(days);
    const int choice = ui->cmbNotice->findText(FShownNotice);
    ui->cmbNotice->setCurrentIndex(choice);
    ui->cmbNotice->setEditText(FShownNotice);
}

std::optional<int> TfrmEvent::ChosenNoticeDays() const
{
    // A stored value the field cannot offer (another tool's 400, or -5) is kept while its
    // text is left as shown.
    if (ui->cmbNotice->currentText() == FShownNotice) return FStoredNoticeDays;
    return ParseNoticeDays(ui->cmbNotice->currentText());
}

void TfrmEvent::LoadCategories()
{
    ui->cmbCategory->clear();
    for (const auto& category : TCategory::AllOrderBySortOrder())
        ui->cmbCategory->addItem(category->Name(), category->Id());
    ui->cmbCategory->setCurrentIndex(-1);
}

void TfrmEvent::LoadKinds()
{
    ui->cmbKind->clear();
    for (const TOccasionKind kind : OccasionKindsInOrder)
        ui->cmbKind->addItem(OccasionKindName(kind), static_cast<int>(kind));
    ui->cmbKind->setCurrentIndex(ui->cmbKind->findData(static_cast<int>(TOccasionKind::Other)));
}

TOccasionKind TfrmEvent::ChosenKind() const
{
    const QVariant kind = ui->cmbKind->currentData();
    return kind.isValid() ? static_cast<TOccasionKind>(kind.toInt()) : TOccasionKind::Other;
}

int TfrmEvent::ChosenCategoryId() const
{
    const QVariant id = ui->cmbCategory->currentData();
    return id.isValid() ? id.toInt() : -1;
}

void TfrmEvent::edtMonthChange() { UpdateNonLeapYearProcEnabled(); }

void TfrmEvent::edtDayChange() { UpdateNonLeapYearProcEnabled(); }

void TfrmEvent::UpdateNonLeapYearProcEnabled()
{
    ui->cmbNonLeapYearProc->setEnabled(false);
    if (ui->edtMonth->text().isEmpty() || ui->edtDay->text().isEmpty()) return;
    // Texts that are no whole numbers leave the rule disabled, without a message.
    const auto month = TryFieldToInt(ui->edtMonth->text());
    const auto day = TryFieldToInt(ui->edtDay->text());
    if (month && day && *month == 2 && *day == 29) ui->cmbNonLeapYearProc->setEnabled(true);
}

bool TfrmEvent::Refuse(const QString& text, QWidget* control)
{
    Platform().ShowMessage(text);
    control->setFocus();
    return false;
}

bool TfrmEvent::ValidateInput()
{
    // Each edit gets the focus before its text is read, so that a text which is
    // no whole number leaves the focus on it when the conversion fails.
    ui->edtYear->setFocus();
    const int year = FieldToInt(ui->edtYear->text());
    ui->edtMonth->setFocus();
    const int month = FieldToInt(ui->edtMonth->text());
    ui->edtDay->setFocus();
    const int day = FieldToInt(ui->edtDay->text());

    if (year < 1) return Refuse(QStringLiteral("年は1以上にしてください。"), ui->edtYear);
    if (!IsValidDate(year, month, day)) return Refuse(QStringLiteral("日付が正しくありません。"), ui->edtYear);
    if (month == 2 && day == 29 && ui->cmbNonLeapYearProc->currentIndex() < 0)
        return Refuse(QStringLiteral("うるう年以外の場合の処理を選択してください。"), ui->cmbNonLeapYearProc);
    if (ui->edtTitle->text().isEmpty()) return Refuse(QStringLiteral("タイトルを入力してください。"), ui->edtTitle);
    if (ui->cmbCategory->currentIndex() < 0)
        return Refuse(QStringLiteral("カテゴリーを選択してください。"), ui->cmbCategory);
    if (!ChosenNoticeDays()) {
        return Refuse(QStringLiteral("通知は「通知しない」「当日」か、1 から 365 までの「N日前」にしてください。"),
                      ui->cmbNotice);
    }
    return true;
}

void TfrmEvent::AssignToEvent(TEvent& event) const
{
    event.SetTitle(ui->edtTitle->text());
    const QString content = ui->memContent->toPlainText();
    event.SetContent(content == FShownContent ? FStoredContent : content);
    event.SetCategoryId(ChosenCategoryId());
    event.SetYmd(FieldToInt(ui->edtYear->text()), FieldToInt(ui->edtMonth->text()), FieldToInt(ui->edtDay->text()));
    // A disabled rule keeps what the event holds: Skip for a new event, the
    // stored rule for an edited one.
    if (ui->cmbNonLeapYearProc->isEnabled())
        event.SetNonLeapYearProc(TEvent::IntToNonLeapYearProc(ui->cmbNonLeapYearProc->currentIndex()));
    event.SetNoticeDays(ChosenNoticeDays().value_or(NoticeOnTheDay));
}

void TfrmEvent::btnAddClick()
{
    if (!ValidateInput()) return;
    TEvent event;
    AssignToEvent(event);
    TOccasion::SaveWithKind(event, ChosenKind());
    Platform().ShowMessage(QStringLiteral("追加しました。"));
    Close(mrOk);
}

void TfrmEvent::btnUpdateClick()
{
    if (!ValidateInput()) return;
    const auto event = TEvent::FindById(FEventId);
    AssignToEvent(*event);
    // A kind left as it showed keeps the stored row, a key of a later version among them.
    const TOccasionKind kind = ChosenKind();
    TOccasion::UpdateWithKind(*event, kind == OccasionKindOfKey(FStoredKindKey) ? std::nullopt : std::optional(kind));
    Platform().ShowMessage(QStringLiteral("更新しました。"));
    Close(mrOk);
}

void TfrmEvent::btnCloseClick()
{
    if (ConfirmDiscard()) Close(mrCancel);
}

void TfrmEvent::btnCategoryClick()
{
    const int chosenId = ChosenCategoryId();
    const bool hadNone = ui->cmbCategory->count() == 0;
    Platform().ShowModal(FfrmCategory);
    LoadCategories();
    // The category chosen before stays chosen when it still exists; else the first.
    // Right after the very first categories were made, the first one made.
    const int kept = ui->cmbCategory->findData(chosenId);
    if (kept >= 0)
        ui->cmbCategory->setCurrentIndex(kept);
    else if (hadNone)
        ui->cmbCategory->setCurrentIndex(FirstCreatedCategory(*ui->cmbCategory));
    else
        ui->cmbCategory->setCurrentIndex(ui->cmbCategory->count() > 0 ? 0 : -1);
}
