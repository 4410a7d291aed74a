/*
 * A dialog where the user adds, renames, deletes and reorders categories, listed in their stored
 * sort order. Every action runs inside Guard. A row click can run the same actions through the
 * delegate's edit and delete pictures, hit-tested at the release position the event filter keeps.
 * Each action writes to storage first, then mirrors the change into the TCategoryItems model, and
 * UpdateButtons refits the buttons to the selection.
 */
#include "dialogs/FCategory.h"

#include "ui_FCategory.h"

#include "dialogs/UBackupFirst.h"
#include "dialogs/UCategoryItems.h"
#include "dialogs/UDialogControls.h"
#include "storage/MCategory.h"
#include "storage/MEvent.h"

#include <QMouseEvent>
#include <QStyle>

namespace {

const QString PromptLabel = QStringLiteral("カテゴリー名");

// Suspends a widget's painting for the length of a scope.
class TPaintingSuspended {
public:
    // Painting resumes when the guard leaves scope, including when an exception unwinds through
    // it.
    explicit TPaintingSuspended(QWidget* widget) : FWidget(widget) { FWidget->setUpdatesEnabled(false); }
    ~TPaintingSuspended() { FWidget->setUpdatesEnabled(true); }
    TPaintingSuspended(const TPaintingSuspended&) = delete;
    TPaintingSuspended& operator=(const TPaintingSuspended&) = delete;

private:
    QWidget* FWidget;
};

// A row holds only the category's id and name; later actions look the category up again by that
// id.
TCategoryItem ItemOf(const TCategory& category) { return {category.Id(), category.Name()}; }

} // namespace

TfrmCategory::TfrmCategory(TPlatform& platform, QWidget* parent)
    : TForm(platform, parent), ui(std::make_unique<Ui::TfrmCategory>())
{
    ui->setupUi(this);

    // One table wires each action to its handler and its button; withText is passed on to
    // ShowActionOn, and only the up and down buttons pass false.
    const struct {
        QAction* action;
        QPushButton* button;
        bool withText;
        void (TfrmCategory::*handler)();
    } commands[] = {
        {ui->actAdd, ui->btnAdd, true, &TfrmCategory::actAddExecute},
        {ui->actEdit, ui->btnEdit, true, &TfrmCategory::actEditExecute},
        {ui->actDelete, ui->btnDelete, true, &TfrmCategory::actDeleteExecute},
        {ui->actUp, ui->btnUp, false, &TfrmCategory::actUpExecute},
        {ui->actDown, ui->btnDown, false, &TfrmCategory::actDownExecute},
        {ui->actClose, ui->btnClose, true, &TfrmCategory::actCloseExecute},
    };
    for (const auto& command : commands) {
        connect(command.action, &QAction::triggered, this,
                [this, handler = command.handler] { Guard([&] { (this->*handler)(); }); });
        ShowActionOn(*command.button, *command.action, command.withText);
    }

    FItems = new TCategoryItems(this);
    FDelegate =
        new TCategoryItemDelegate(DialogPicture(QStringLiteral("Edit")), DialogPicture(QStringLiteral("Delete")), this);
    ui->lsvCategory->setModel(FItems);
    ui->lsvCategory->setItemDelegate(FDelegate);
    ui->lsvCategory->installEventFilter(this);
    // Clicks land on the viewport rather than the view, so the viewport is filtered for mouse
    // releases and the view itself for resizes.
    ui->lsvCategory->viewport()->installEventFilter(this);
    connect(ui->lsvCategory->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { Guard([this] { lsvCategoryChange(); }); });
    connect(ui->lsvCategory, &QListView::clicked, this, [this](const QModelIndex& index) {
        Guard([&] {
            // FLastClickPos was stored by eventFilter during the release that makes the view emit
            // clicked, so it is the position of this click.
            lsvCategoryItemClickEx(index.row(), FLastClickPos,
                                   FDelegate->HitTest(ui->lsvCategory->visualRect(index), FLastClickPos));
        });
    });

    lsvCategoryUpdateObjects();
    UpdateButtons();
}

TfrmCategory::~TfrmCategory() = default;

void TfrmCategory::FormShow()
{
    // The rows of the last showing go first, so that a failed read leaves no rows
    // of categories that may be gone.
    FItems->Clear();
    UpdateButtons();
    const TCategoryList categories = TCategory::AllOrderBySortOrder();
    {
        const TPaintingSuspended suspended(ui->lsvCategory);
        for (const auto& category : categories) AddCategoryItem(*category);
        if (FItems->Count() > 0) {
            // Selecting row 0 gives Edit and Delete a target as soon as the dialog shows.
            SelectRow(0);
            lsvCategoryChange();
        }
    }
    UpdateButtons();
    ui->lsvCategory->setFocus();
}

bool TfrmCategory::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->lsvCategory && event->type() == QEvent::Resize) {
        lsvCategoryUpdateObjects();
    } else if (watched == ui->lsvCategory->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // The view reports a click after the release; its place is kept here.
        FLastClickPos = static_cast<QMouseEvent*>(event)->position().toPoint();
    }
    return TForm::eventFilter(watched, event);
}

void TfrmCategory::lsvCategoryChange() { UpdateButtons(); }

void TfrmCategory::lsvCategoryItemClickEx(int itemIndex, const QPoint& localClickPos, TCategoryItemObject itemObject)
{
    Q_UNUSED(itemIndex);
    Q_UNUSED(localClickPos);
    // The click has already made the row the selected one.
    switch (itemObject) {
    case TCategoryItemObject::Edit: actEditExecute(); break;
    case TCategoryItemObject::Delete: actDeleteExecute(); break;
    case TCategoryItemObject::Name:
    case TCategoryItemObject::None: break;
    }
}

void TfrmCategory::lsvCategoryUpdateObjects()
{
    const int scrollBarWidth =
        ui->lsvCategory->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ui->lsvCategory);
    // The delegate's name width is derived from the view's inner width, the item spacing and the
    // scroll bar's width, and is recomputed on every resize.
    FDelegate->SetNameWidth(
        CategoryNameWidth(ui->lsvCategory->contentsRect().width(), TCategoryItemDelegate::ItemSpacing, scrollBarWidth));
    ui->lsvCategory->viewport()->update();
}

void TfrmCategory::actAddExecute()
{
    QString name;
    if (!Platform().InputQuery(QStringLiteral("追加するカテゴリー名を入力してください。"), PromptLabel, name)) return;
    // Both a cancelled prompt and an empty name leave storage and the list untouched.
    if (name.isEmpty()) return;
    TCategory category;
    category.SetName(name);
    category.Save();
    AddCategoryItem(category);
    SelectRow(FItems->Count() - 1);
    lsvCategoryChange();
}

void TfrmCategory::actEditExecute()
{
    const int row = SelectedRow();
    if (row < 0) return;
    const TCategoryItem item = FItems->Item(row);
    QString name = item.Name;
    if (!Platform().InputQuery(QStringLiteral("変更後のカテゴリー名を入力してください。"), PromptLabel, name)) return;
    // An unchanged name skips the storage update; an emptied name is refused the same way.
    if (name == item.Name || name.isEmpty()) return;

    std::unique_ptr<TCategory> category;
    try {
        // When no category has the row's id, the user is told and the row is left as it is.
        category = TCategory::FindById(item.Id);
    } catch (const ERecordNotFoundException&) {
        Platform().ShowMessage(QStringLiteral("編集対象のカテゴリーが見つかりませんでした。"));
        return;
    }
    category->SetName(name);
    category->Update();
    SetCategoryItemData(row, *category);
}

void TfrmCategory::actDeleteExecute()
{
    const int row = SelectedRow();
    if (row < 0) return;
    const int id = FItems->Item(row).Id;
    // Deleting a category with no events needs neither confirmation nor a backup; only a count
    // above zero asks for both.
    const int count = TEvent::CountByCategoryId(id);
    if (count > 0 &&
        !Platform().Confirm(QStringLiteral("カテゴリーに関連するイベントが%1件あります。\r\n"
                                           "イベントも同時に削除しますがよろしいですか？")
                                .arg(count)))
        return;
    // Its events go with it: a backup first, so that a mistaken delete can be undone.
    if (count > 0 && !BackUpFirst(Platform(), QStringLiteral("削除"))) return;

    TCategory::DeleteWithEvents(id);

    // The selection moves to the row that slid into the deleted place, or else to the new last
    // row: deleting row 4 of 5 selects row 3.
    FItems->Remove(row);
    if (row < FItems->Count())
        SelectRow(row);
    else if (FItems->Count() > 0)
        SelectRow(FItems->Count() - 1);
    lsvCategoryChange();
}

void TfrmCategory::actUpExecute()
{
    const int row = SelectedRow();
    if (row <= 0) return;
    SwapCategories(row, row - 1);
}

void TfrmCategory::actDownExecute()
{
    const int row = SelectedRow();
    if (row < 0 || row + 1 >= FItems->Count()) return;
    SwapCategories(row, row + 1);
}

// Closing returns mrCancel, but every change has already been stored by its own action.
void TfrmCategory::actCloseExecute() { Close(mrCancel); }

void TfrmCategory::UpdateButtons()
{
    const int row = SelectedRow();
    const bool selected = row >= 0;
    ui->btnEdit->setEnabled(selected);
    ui->btnDelete->setEnabled(selected);
    ui->btnUp->setEnabled(selected && row > 0);
    // With three rows, row 2 disables Down and row 0 disables Up.
    ui->btnDown->setEnabled(selected && row < FItems->Count() - 1);
}

void TfrmCategory::AddCategoryItem(const TCategory& category) { FItems->Append(ItemOf(category)); }

void TfrmCategory::SetCategoryItemData(int row, const TCategory& category) { FItems->SetItem(row, ItemOf(category)); }

void TfrmCategory::SwapCategories(int from, int to)
{
    // Both categories are read back from storage so that SwapSortOrder works on their stored
    // orders; a missing id throws here and is not caught in this method.
    const auto a = TCategory::FindById(FItems->Item(from).Id);
    const auto b = TCategory::FindById(FItems->Item(to).Id);
    TCategory::SwapSortOrder(*a, *b);

    const TPaintingSuspended suspended(ui->lsvCategory);
    // The two rows swap contents, with a going to the target row, and the selection follows a to
    // row to.
    SetCategoryItemData(to, *a);
    SetCategoryItemData(from, *b);
    SelectRow(to);
    UpdateButtons();
}

int TfrmCategory::SelectedRow() const
{
    const QModelIndexList selected = ui->lsvCategory->selectionModel()->selectedIndexes();
    // Only the first selected index counts; the result is -1 when nothing is selected.
    return selected.isEmpty() ? -1 : selected.first().row();
}

void TfrmCategory::SelectRow(int row)
{
    // ClearAndSelect replaces any selection and makes the row current, which emits
    // selectionChanged.
    ui->lsvCategory->selectionModel()->setCurrentIndex(FItems->index(row), QItemSelectionModel::ClearAndSelect);
}
