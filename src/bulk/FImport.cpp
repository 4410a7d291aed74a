/*
 * Builds the import dialog by hand and runs its flow. A CSV file is read whole into TImportTable,
 * and every date and title cell is checked into TImportErrorList. The user fixes cells in the grid
 * or the detail box and picks a category, then the rows are stored together as events. The detail
 * box mirrors a single row, FContentRow, and WriteContent must run before that row changes or
 * goes, or typed text is lost. FChangingErrors marks error-list changes made by code, so the error
 * grid does not jump to a cell then.
 */
#include "bulk/FImport.h"

#include "dialogs/FCategory.h"
#include "bulk/FImportHelp.h"
#include "storage/MEvent.h"
#include "bulk/UCsvImport.h"
#include "bulk/UDateText.h"
#include "dialogs/UDialogControls.h"
#include "bulk/UImportErrors.h"
#include "bulk/UImportPaint.h"
#include "bulk/UImportTable.h"
#include "common/UWholeNumber.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <stdexcept>

namespace {

QIcon ImportPicture(const QString& name)
{
    // The caller gives only the base name, e.g. Open gives :/icons/import/Open.svg.
    return QIcon(QStringLiteral(":/icons/import/") + name + QStringLiteral(".svg"));
}

// A list of the dialog: painted headers, whole-row selection, fixed row heights (so
// that a list of many rows costs nothing to lay out).
QTableView* NewGrid(QWidget* parent, const QString& name)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setHorizontalHeader(new TImportHeaderView(grid));
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is one text line plus 8 pixels; with the Fixed mode the view never measures rows
    // one by one.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setShowGrid(true);
    grid->setWordWrap(false);
    return grid;
}

QString DateFault(const QString& text)
{
    // Empty text gets its own message; otherwise an invalid date names the text in brackets; an
    // empty result means no fault.
    if (text.isEmpty()) return QStringLiteral("日付を入力してください。");
    if (!IsValidDateText(text)) return QStringLiteral("正しい日付を入力してください。[%1]").arg(text);
    return {};
}

QString TitleFault(const QString& text)
{
    if (text.isEmpty()) return QStringLiteral("タイトルを入力してください。");
    return {};
}

} // namespace

TfrmImport::TfrmImport(TPlatform& platform, TfrmCategory& frmCategory, TfrmImportHelp& frmImportHelp,
                       QWidget* parent)
    : TForm(platform, parent), FfrmCategory(frmCategory), FfrmImportHelp(frmImportHelp),
      FTable(new TImportTable(this)), FErrors(new TImportErrorList(this))
{
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(QStringLiteral("インポート"));
    resize(640, 640);

    // The band at the top: open, the two hints, delete row.
    btnOpenFile = NewButton(this, QStringLiteral("btnOpenFile"), {80, 32}, QStringLiteral("開く(&O)"),
                            ImportPicture(QStringLiteral("Open")),
                            QStringLiteral("インポート(取り込み)対象のファイルを開きます"));
    Label2 = new QLabel(
        QStringLiteral("エラーがある場合は、この画面で修正するか、ファイルを修正して開き直してください。"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = new QLabel(
        QStringLiteral("複数行の詳細を修正する場合は、一覧ではなく中央の編集欄で修正してください。"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    btnDeleteRow = NewButton(this, QStringLiteral("btnDeleteRow"), {80, 32}, QStringLiteral("行削除(&D)"),
                             ImportPicture(QStringLiteral("DeleteRow")), QString());

    // The middle: the rows, the detail of the current row, the errors.
    grdEvents = NewGrid(this, QStringLiteral("grdEvents"));
    grdEvents->setModel(FTable);
    grdEvents->setItemDelegate(new TImportCellDelegate(grdEvents));
    grdEvents->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    grdEvents->setTabKeyNavigation(true);
    // Widths are counted in digits: DisplayWidth widths of the '0' glyph plus 12 pixels of margin.
    const int digit = grdEvents->fontMetrics().horizontalAdvance(u'0');
    for (int column = 0; column < TImportTable::ColumnCount; ++column)
        grdEvents->setColumnWidth(column, TImportTable::DisplayWidth(column) * digit + 12);

    memContent = new QPlainTextEdit(this);
    memContent->setObjectName(QStringLiteral("memContent"));
    memContent->setTabChangesFocus(true);
    memContent->setEnabled(false);
    // The filter catches focus leaving the detail box, which is when its text goes back into the
    // table.
    memContent->installEventFilter(this);

    grdError = NewGrid(this, QStringLiteral("grdError"));
    grdError->setModel(FErrors);
    grdError->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdError->setColumnWidth(TImportErrorList::colLocation, 40);
    grdError->setColumnWidth(TImportErrorList::colError, 470);

    splMiddle = new QSplitter(Qt::Vertical, this);
    splMiddle->setObjectName(QStringLiteral("splMiddle"));
    splMiddle->setHandleWidth(8);
    splMiddle->setChildrenCollapsible(false);
    splMiddle->addWidget(grdEvents);
    splMiddle->addWidget(memContent);
    splMiddle->addWidget(grdError);
    // Handle 0 of a splitter is never shown, so the two visible handles are 1 and 2.
    splMiddle->handle(1)->setObjectName(QStringLiteral("splEvents"));
    splMiddle->handle(2)->setObjectName(QStringLiteral("Splitter1"));
    for (QWidget* part : {static_cast<QWidget*>(grdEvents), static_cast<QWidget*>(memContent),
                          static_cast<QWidget*>(grdError)})
        part->setMinimumHeight(20);
    // Extra height on resize goes to the detail box; the two grids keep the heights set below.
    splMiddle->setStretchFactor(0, 0);
    splMiddle->setStretchFactor(1, 1);
    splMiddle->setStretchFactor(2, 0);
    splMiddle->setSizes({260, 160, 80});

    // The category band.
    Label1 = new QLabel(QStringLiteral("カテゴリー"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    cmbCategory = new QComboBox(this);
    cmbCategory->setObjectName(QStringLiteral("cmbCategory"));
    btnCategory = NewButton(this, QStringLiteral("btnCategory"), {24, 24}, QString(),
                            ImportPicture(QStringLiteral("Category")), QString());
    // Click-only focus keeps this button out of the Tab chain.
    btnCategory->setFocusPolicy(Qt::ClickFocus);

    // The bottom band.
    btnHelp = NewButton(this, QStringLiteral("btnHelp"), {32, 32}, QString(), ImportPicture(QStringLiteral("Help")),
                        QStringLiteral("ヘルプを表示します。"));
    btnHelp->setIconSize({20, 20});
    btnHelp->setFocusPolicy(Qt::ClickFocus);
    btnImport = NewButton(this, QStringLiteral("btnImport"), {80, 32}, QStringLiteral("インポート(&I)"),
                          ImportPicture(QStringLiteral("Import")),
                          QStringLiteral("インポート(取り込み)を開始します"));
    btnClose = NewButton(this, QStringLiteral("btnClose"), {80, 32}, QStringLiteral("閉じる(&C)"),
                         ImportPicture(QStringLiteral("Close")), QStringLiteral("ダイアログを閉じます"));


    // Layout, from top to bottom.
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel"));
    panel->setFixedHeight(65);
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(16, 16, 16, 0);
    panelLayout->setSpacing(8);
    auto* hints = new QVBoxLayout;
    hints->setSpacing(0);
    hints->addWidget(Label2);
    hints->addWidget(Label3);
    hints->addStretch();
    panelLayout->addWidget(btnOpenFile, 0, Qt::AlignTop);
    panelLayout->addLayout(hints, 1);
    panelLayout->addWidget(btnDeleteRow, 0, Qt::AlignTop);

    auto* panel1 = new QWidget(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    panel1->setFixedHeight(81);
    auto* panel1Layout = new QGridLayout(panel1);
    panel1Layout->setContentsMargins(16, 16, 16, 0);
    panel1Layout->setHorizontalSpacing(7);
    panel1Layout->setVerticalSpacing(0);
    Label1->setFixedHeight(25);
    panel1Layout->addWidget(Label1, 0, 0, 1, 2, Qt::AlignLeft | Qt::AlignTop);
    panel1Layout->addWidget(cmbCategory, 1, 0);
    panel1Layout->addWidget(btnCategory, 1, 1);
    panel1Layout->setColumnStretch(0, 1);
    panel1Layout->setRowStretch(2, 1);

    auto* panel2 = new QWidget(this);
    panel2->setObjectName(QStringLiteral("Panel2"));
    panel2->setFixedHeight(56);
    auto* panel2Layout = new QHBoxLayout(panel2);
    panel2Layout->setContentsMargins(16, 8, 16, 16);
    panel2Layout->setSpacing(8);
    panel2Layout->addWidget(btnHelp);
    panel2Layout->addStretch();
    panel2Layout->addWidget(btnImport);
    panel2Layout->addWidget(btnClose);

    auto* middle = new QVBoxLayout;
    middle->setContentsMargins(16, 0, 16, 0);
    middle->addWidget(splMiddle);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel);
    layout->addLayout(middle, 1);
    layout->addWidget(panel1);
    layout->addWidget(panel2);

    setTabOrder(btnOpenFile, btnDeleteRow);
    setTabOrder(btnDeleteRow, grdEvents);
    setTabOrder(grdEvents, memContent);
    setTabOrder(memContent, grdError);
    setTabOrder(grdError, cmbCategory);
    setTabOrder(cmbCategory, btnImport);
    setTabOrder(btnImport, btnClose);

    // Handlers.
    auto guarded = [this](void (TfrmImport::*handler)()) { return [this, handler] { Guard([&] { (this->*handler)(); }); }; };
    connect(btnOpenFile, &QPushButton::clicked, this, guarded(&TfrmImport::btnOpenFileClick));
    connect(btnDeleteRow, &QPushButton::clicked, this, guarded(&TfrmImport::btnDeleteRowClick));
    connect(btnImport, &QPushButton::clicked, this, guarded(&TfrmImport::btnImportClick));
    connect(btnClose, &QPushButton::clicked, this, guarded(&TfrmImport::btnCloseClick));
    connect(btnHelp, &QPushButton::clicked, this, guarded(&TfrmImport::btnHelpClick));
    connect(btnCategory, &QPushButton::clicked, this, guarded(&TfrmImport::btnCategoryClick));
    connect(cmbCategory, &QComboBox::currentIndexChanged, this, guarded(&TfrmImport::cmbCategoryChange));
    // CellEdited gives (row, column) while the handler takes (column, row), hence the swap.
    connect(FTable, &TImportTable::CellEdited, this,
            [this](int row, int column) { Guard([&] { grdEventsEditingDone(column, row); }); });
    connect(grdEvents->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { Guard([&] { grdEventsCurrentRowChange(current.row()); }); });
    connect(grdError->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // The list moves its current entry itself when entries come and go; only a
                // selection by the user leads to a cell.
                if (!FChangingErrors) Guard([&] { grdErrorSelectCell(current.row()); });
            });
    // A click on the entry already current fires no row change, so clicks lead to the cell as
    // well.
    connect(grdError, &QTableView::clicked, this,
            [this](const QModelIndex& index) { Guard([&] { grdErrorSelectCell(index.row()); }); });

    btnImport->setEnabled(false);
    btnDeleteRow->setEnabled(false);
}

TfrmImport::~TfrmImport() = default;

void TfrmImport::FormShow()
{
    InitControls();
}

bool TfrmImport::eventFilter(QObject* watched, QEvent* event)
{
    // Focus leaving the box writes its text back before another control reads the row.
    if (watched == memContent && event->type() == QEvent::FocusOut) Guard([this] { WriteContent(); });
    return TForm::eventFilter(watched, event);
}

void TfrmImport::InitControls()
{
    btnImport->setEnabled(false);
    btnDeleteRow->setEnabled(false);
    // Forgotten first, so nothing later writes old detail text into the cleared table.
    FContentRow = -1;
    FTable->Clear();
    // The error grid's row change fires as its list empties; the flag keeps it from selecting a
    // cell.
    const QScopedValueRollback quiet(FChangingErrors, true);
    FErrors->Clear();
    ShowContent(-1);
    LoadCategories();
}

void TfrmImport::LoadCategories()
{
    FCategories = TCategory::AllOrderBySortOrder();
    // Without the blocker, clear and the -1 reset would each run cmbCategoryChange.
    const QSignalBlocker quiet(cmbCategory);
    cmbCategory->clear();
    for (const auto& category : FCategories) cmbCategory->addItem(category->Name());
    // No category is chosen after a load, so import stays off until the user picks one.
    cmbCategory->setCurrentIndex(-1);
}

void TfrmImport::btnOpenFileClick()
{
    TFileDialogOptions options;
    options.Title = QStringLiteral("インポートファイル");
    options.Filter = QStringLiteral("CSV|*.csv|ALL|*.*");
    options.FileMustExist = true;
    const auto fileName = Platform().OpenFileName(options);
    if (!fileName) return;

    // All or nothing: the whole file is read and decoded before the table changes.
    std::vector<TImportRecord> rows = ReadImportFile(*fileName);

    // The old row index means nothing among the new rows; clearing it keeps WriteContent from
    // writing into them and keeps SelectCell from skipping ShowContent.
    FContentRow = -1;
    FTable->SetRows(std::move(rows));
    SelectCell(0, TImportTable::colDate);
    grdEvents->setFocus();
    ValidateAll();
    UpdateButtons();
}

void TfrmImport::ValidateAll()
{
    const QScopedValueRollback quiet(FChangingErrors, true);
    const TImportErrorList::TUpdate bracket(*FErrors);
    FErrors->Clear();
    for (int row = 0; row < FTable->Count(); ++row) {
        const TImportRecord& record = FTable->Row(row);
        ValidateCell(row, TImportTable::colDate, record.Date);
        ValidateCell(row, TImportTable::colTitle, record.Title);
    }
}

void TfrmImport::ValidateCell(int row, int column, const QString& text)
{
    // Errors are keyed by the 1-based row number shown to the user: row 0 is number 1.
    const int rowNumber = row + 1;
    QString fault;
    // Other columns have no rule, so their fault stays empty and only the remove runs.
    if (column == TImportTable::colDate) fault = DateFault(text);
    else if (column == TImportTable::colTitle) fault = TitleFault(text);
    {
        const QScopedValueRollback quiet(FChangingErrors, true);
        if (!fault.isEmpty()) FErrors->AddError(rowNumber, column, fault);
        else FErrors->RemoveError(rowNumber, column);
    }
    UpdateButtons();
}

void TfrmImport::grdEventsEditingDone(int column, int row)
{
    ValidateCell(row, column, FTable->CellText(row, column));
    // An edit of the detail in the list shows in the edit box too.
    if (column == TImportTable::colContent && row == FContentRow && !memContent->document()->isModified())
        ShowContent(row);
}

void TfrmImport::cmbCategoryChange()
{
    UpdateButtons();
}

void TfrmImport::UpdateButtons()
{
    const bool hasRows = FTable->Count() > 0;
    btnDeleteRow->setEnabled(hasRows);
    // Import needs at least one row, no errors and a chosen category.
    btnImport->setEnabled(hasRows && FErrors->IsEmpty() && cmbCategory->currentIndex() >= 0);
}

void TfrmImport::btnDeleteRowClick()
{
    if (FTable->Count() == 0) return;
    const int row = CurrentRow();
    if (row < 0) return;
    // Pending detail typing is saved while the row index still points at its row.
    WriteContent();
    const int column = grdEvents->currentIndex().column();
    // Cleared so SelectCell below shows the row that moves into the deleted place.
    FContentRow = -1;
    FTable->RemoveRow(row);
    // The rows after it move up one number, and so do their errors. The cells keep
    // their texts, so moving the entries gives what checking every row again gives.
    {
        const QScopedValueRollback quiet(FChangingErrors, true);
        // Takes the 1-based number: deleting index 2 drops the errors of number 3 and moves those
        // of 4 onward up one.
        FErrors->RemoveRow(row + 1);
    }
    // Stays on the same index, or on the new last row when the last was deleted: deleting index 4
    // of 5 selects index 3.
    if (FTable->Count() > 0) SelectCell(std::min(row, FTable->Count() - 1), column);
    else ShowContent(-1);
    UpdateButtons();
}

void TfrmImport::grdErrorSelectCell(int row)
{
    if (row < 0 || row >= FErrors->Count()) return;
    const TImportError& error = FErrors->At(row);
    SelectCell(error.RowNumber - 1, error.Column);
    // Error row numbers are 1-based and table rows 0-based, hence the minus one.
    grdEvents->scrollTo(FTable->index(error.RowNumber - 1, error.Column), QAbstractItemView::PositionAtTop);
}

void TfrmImport::grdEventsCurrentRowChange(int row)
{
    // The old row's typing is saved before the box is refilled with the new row's detail.
    WriteContent();
    ShowContent(row);
}

void TfrmImport::btnCategoryClick()
{
    int remembered = -1;
    const int selected = cmbCategory->currentIndex();
    // The choice is remembered by id, since reloading the list after the category dialog can
    // change the indexes.
    if (selected >= 0 && selected < int(FCategories.size())) remembered = FCategories[std::size_t(selected)]->Id();

    Platform().ShowModal(FfrmCategory);
    LoadCategories();
    // If the remembered category is gone, or none was chosen, the box stays at -1 from
    // LoadCategories.
    for (std::size_t i = 0; i < FCategories.size(); ++i) {
        if (FCategories[i]->Id() == remembered) {
            cmbCategory->setCurrentIndex(int(i));
            break;
        }
    }
    UpdateButtons();
}

void TfrmImport::btnImportClick()
{
    // Detail typing still in the box is written first, so the events carry it.
    WriteContent();
    const int selected = cmbCategory->currentIndex();
    // The same conditions that enable the button, checked again against the freshly written state.
    if (FTable->Count() == 0 || !FErrors->IsEmpty() || selected < 0 || selected >= int(FCategories.size())) return;
    const int categoryId = FCategories[std::size_t(selected)]->Id();

    // The events are built from the cells as shown, after the user's corrections.
    TEventList events;
    events.reserve(std::size_t(FTable->Count()));
    for (const TImportRecord& record : FTable->Rows()) {
        const QStringList pieces = SplitDate(record.Date);
        // A date that does not split into exactly year, month and day throws its date message
        // before anything is stored.
        if (pieces.size() != 3) throw std::runtime_error(DateFault(record.Date).toStdString());
        auto event = std::make_unique<TEvent>();
        event->SetCategoryId(categoryId);
        event->SetYmd(StrToInt(pieces[0]), StrToInt(pieces[1]), StrToInt(pieces[2]));
        event->SetTitle(record.Title);
        event->SetContent(record.Content);
        events.push_back(std::move(event));
    }

    // Every row or none: a failure stores nothing and leaves the dialog as it is.
    TEvent::ImportAll(events);

    // The count comes from the built list, one event per table row.
    Platform().ShowMessage(QString::number(events.size()) + QStringLiteral("件のデータをインポートしました。"));
    // After a successful import the dialog starts over empty, with the categories reloaded.
    InitControls();
}

void TfrmImport::btnHelpClick()
{
    // The help stays usable beside this modal dialog: a window whose transient
    // parent is the modal dialog is not blocked by it. Nothing else ties the two,
    // so the help stays open when this dialog closes.
    FfrmImportHelp.winId();
    if (QWindow* help = FfrmImportHelp.windowHandle()) help->setTransientParent(windowHandle());
    Platform().ShowModeless(FfrmImportHelp);
}

void TfrmImport::btnCloseClick()
{
    Close(mrCancel);
}

int TfrmImport::CurrentRow() const
{
    const QModelIndex current = grdEvents->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TfrmImport::SelectCell(int row, int column)
{
    if (row < 0 || row >= FTable->Count()) return;
    grdEvents->setCurrentIndex(FTable->index(row, column));
    // The current row may have stayed the same while the rows under it changed.
    if (row != FContentRow) ShowContent(row);
}

void TfrmImport::ShowContent(int row)
{
    const bool valid = row >= 0 && row < FTable->Count();
    FContentRow = valid ? row : -1;
    memContent->setPlainText(valid ? FTable->Row(row).Content : QString());
    // Marked unmodified so that WriteContent ignores text set here.
    memContent->document()->setModified(false);
    // Disabled when no row is shown, so nothing can be typed into a box that has no row.
    memContent->setEnabled(valid);
}

void TfrmImport::WriteContent()
{
    if (FContentRow < 0 || FContentRow >= FTable->Count() || !memContent->document()->isModified()) return;
    // Cleared first, so a repeat call, e.g. from focus leaving just after a row change, does not
    // write the same text again.
    memContent->document()->setModified(false);
    FTable->SetCellText(FContentRow, TImportTable::colContent, memContent->toPlainText());
}
