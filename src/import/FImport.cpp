#include "import/FImport.h"
#include "ui_FImport.h"

#include "dialogs/FCategory.h"
#include "dialogs/UBackupFirst.h"
#include "dialogs/UDialogControls.h"
#include "formats/UCsvImport.h"
#include "formats/UDateText.h"
#include "formats/UImportFile.h"
#include "import/FImportHelp.h"
#include "import/UImportErrors.h"
#include "import/UImportPaint.h"
#include "import/UImportTable.h"
#include "platform/UBusyCursor.h"
#include "platform/UCurrentRow.h"
#include "storage/MCategory.h"
#include "storage/MEvent.h"
#include "storage/MOccasion.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTableView>
#include <QWindow>

#include <algorithm>
#include <numeric>
#include <optional>
#include <stdexcept>

namespace {

// The painted header and the fixed row heights of both lists (so that a list of many
// rows costs nothing to lay out).
void SetUpGrid(QTableView& grid)
{
    grid.setHorizontalHeader(new TImportHeaderView(&grid));
    grid.horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid.horizontalHeader()->setHighlightSections(false);
    grid.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid.verticalHeader()->setDefaultSectionSize(grid.fontMetrics().height() + 8);
}

// The date and title that make two events the same for the duplicate warnings.
QString DuplicateKey(int date, const QString& title) { return QString::number(date) % u'\t' % title; }

} // namespace

TfrmImport::TfrmImport(TPlatform& platform, TfrmCategory& frmCategory, TfrmImportHelp& frmImportHelp, QWidget* parent)
    : TForm(platform, parent), ui(std::make_unique<Ui::TfrmImport>()), FfrmCategory(frmCategory),
      FfrmImportHelp(frmImportHelp), FTable(new TImportTable(this)), FErrors(new TImportErrorList(this))
{
    ui->setupUi(this);

    SetUpGrid(*ui->grdEvents);
    ui->grdEvents->setModel(FTable);
    ui->grdEvents->setItemDelegate(new TImportCellDelegate(ui->grdEvents));
    const int digit = ui->grdEvents->fontMetrics().horizontalAdvance(u'0');
    for (int column = 0; column < TImportTable::ColumnCount; ++column)
        ui->grdEvents->setColumnWidth(column, TImportTable::DisplayWidth(column) * digit + 12);
    SetUpGrid(*ui->grdError);
    ui->grdError->setModel(FErrors);
    ui->grdError->setColumnWidth(TImportErrorList::colLocation, 40);
    ui->grdError->setColumnWidth(TImportErrorList::colError, 470);
    ui->memContent->installEventFilter(this);
    ui->splMiddle->handle(1)->setObjectName(QStringLiteral("splEvents"));
    ui->splMiddle->handle(2)->setObjectName(QStringLiteral("Splitter1"));
    // The laid-out heights; a splitter not yet shown reports its sizes squeezed into its
    // default size, which would leave the list of rows only its header at the first fit.
    FMiddleSizes = {EventsHeight, MiddleHeight - EventsHeight - ErrorsHeight, ErrorsHeight};
    ui->splMiddle->setSizes(FMiddleSizes);
    connect(ui->splMiddle, &QSplitter::splitterMoved, this, [this] { FMiddleSizes = ui->splMiddle->sizes(); });

    TieCurrentRowToSelection(*ui->grdEvents);
    TieCurrentRowToSelection(*ui->grdError);

    // Handlers.
    auto guarded = [this](void (TfrmImport::*handler)()) {
        return [this, handler] { Guard([&] { (this->*handler)(); }); };
    };
    connect(ui->btnOpenFile, &QPushButton::clicked, this, guarded(&TfrmImport::btnOpenFileClick));
    connect(ui->btnDeleteRow, &QPushButton::clicked, this, guarded(&TfrmImport::btnDeleteRowClick));
    connect(ui->btnImport, &QPushButton::clicked, this, guarded(&TfrmImport::btnImportClick));
    connect(ui->btnClose, &QPushButton::clicked, this, guarded(&TfrmImport::btnCloseClick));
    connect(ui->btnHelp, &QPushButton::clicked, this, guarded(&TfrmImport::btnHelpClick));
    connect(ui->btnCategory, &QPushButton::clicked, this, guarded(&TfrmImport::btnCategoryClick));
    connect(ui->cmbCategory, &QComboBox::currentIndexChanged, this, guarded(&TfrmImport::cmbCategoryChange));
    connect(FTable, &TImportTable::CellEdited, this,
            [this](int row, int column) { Guard([&] { grdEventsEditingDone(column, row); }); });
    connect(ui->grdEvents->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { Guard([&] { grdEventsCurrentRowChange(current.row()); }); });
    connect(ui->grdError->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // The list moves its current entry itself when entries come and go; only a
                // selection by the user leads to a cell.
                if (!FChangingErrors) Guard([&] { grdErrorSelectCell(current.row()); });
            });
    connect(ui->grdError, &QTableView::clicked, this,
            [this](const QModelIndex& index) { Guard([&] { grdErrorSelectCell(index.row()); }); });

    ui->btnImport->setEnabled(false);
    ui->btnDeleteRow->setEnabled(false);
    ui->lblFileNote->hide();
}

TfrmImport::~TfrmImport() = default;

void TfrmImport::FormShow()
{
    InitControls();
    // The splitter has its real height only now that the dialog shows.
    FitMiddle();
}

void TfrmImport::resizeEvent(QResizeEvent* event)
{
    TForm::resizeEvent(event);
    FitMiddle();
}

void TfrmImport::FitMiddle()
{
    // Before the dialog shows, the splitter has not its real height yet.
    if (!isVisible()) return;
    const QList<int> sizes = ui->splMiddle->sizes();
    const int total = std::accumulate(sizes.begin(), sizes.end(), 0);
    if (sizes.size() != 3 || FMiddleSizes.size() != 3) return;
    const auto least = [](const QTableView& list) {
        return list.horizontalHeader()->sizeHint().height() + list.verticalHeader()->defaultSectionSize() +
            2 * list.frameWidth();
    };
    if (total < MiddleHeight) {
        // Lower than laid out (fitted into a small screen, or made so by the user) the
        // list, the detail and the error list share the height in their laid-out
        // proportions, each list keeping its header and a whole row.
        const int events = std::max(least(*ui->grdEvents), total * EventsHeight / MiddleHeight);
        const int errors = std::max(least(*ui->grdError), total * ErrorsHeight / MiddleHeight);
        ui->splMiddle->setSizes({events, std::max(0, total - events - errors), errors});
    } else {
        // Taller: the height gained or given back since the last fit goes half to the
        // detail and half to the error list; the list of rows keeps what it had, so that
        // a part the user dragged keeps its size.
        const int change = total - std::accumulate(FMiddleSizes.begin(), FMiddleSizes.end(), 0);
        const int detail = FMiddleSizes[1] + change / 2;
        const int errors = FMiddleSizes[2] + change - change / 2;
        const QList<int> wanted{FMiddleSizes[0], detail, errors};
        if (wanted != sizes && detail >= ui->memContent->minimumHeight() && errors >= least(*ui->grdError))
            ui->splMiddle->setSizes(wanted);
    }
    FMiddleSizes = ui->splMiddle->sizes();
}

QString TfrmImport::DiscardQuestion() const
{
    if (FTable->Count() == 0) return {};
    return QStringLiteral("読み込んだ内容を破棄して閉じますか？");
}

bool TfrmImport::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->memContent && event->type() == QEvent::FocusOut) Guard([this] { WriteContent(); });
    return TForm::eventFilter(watched, event);
}

void TfrmImport::InitControls()
{
    ui->btnImport->setEnabled(false);
    ui->btnDeleteRow->setEnabled(false);
    FContentRow = -1;
    FTable->Clear();
    const QScopedValueRollback quiet(FChangingErrors, true);
    FErrors->Clear();
    ShowContent(-1);
    ShowFileNote({});
    LoadCategories();
    FStoredKeys.clear();
}

void TfrmImport::LoadCategories()
{
    // Every entry carries its category's id.
    const QSignalBlocker quiet(ui->cmbCategory);
    ui->cmbCategory->clear();
    for (const auto& category : TCategory::AllOrderBySortOrder())
        ui->cmbCategory->addItem(category->Name(), category->Id());
    ui->cmbCategory->setCurrentIndex(-1);
}

void TfrmImport::btnOpenFileClick()
{
    TFileDialogOptions options;
    options.Title = QStringLiteral("インポートファイル");
    options.Filter = QStringLiteral("CSV|*.csv|iCalendar ファイル (*.ics)|*.ics|vCard ファイル (*.vcf)|*.vcf|ALL|*.*");
    options.FileMustExist = true;
    const auto fileName = Platform().OpenFileName(options);
    if (!fileName) return;
    const TBusyCursor busy;

    // All or nothing: the whole file is read and decoded before the table changes. The
    // content decides how it is read (CSV, iCalendar or vCard), not the file's name.
    TImportReading reading = ReadAnyImportFile(*fileName);

    FContentRow = -1;
    FTable->SetRows(std::move(reading.Records));
    ShowFileNote(reading.Note);
    SelectCell(0, TImportTable::colDate);
    ui->grdEvents->setFocus();
    ValidateAll();
    UpdateButtons();
}

void TfrmImport::ValidateAll()
{
    const QScopedValueRollback quiet(FChangingErrors, true);
    const TImportErrorList::TUpdate bracket(*FErrors);
    FErrors->Clear();
    // From an empty list only the faults are added; the caller sets the buttons once
    // all rows are checked.
    for (int row = 0; row < FTable->Count(); ++row) {
        const TImportRecord& record = FTable->Row(row);
        AddFault(row, TImportTable::colDate, record.Date);
        AddFault(row, TImportTable::colTitle, record.Title);
        AddFault(row, TImportTable::colLeapRule, record.LeapRule);
        AddFault(row, TImportTable::colKind, record.Kind);
        AddFault(row, TImportTable::colNotice, record.Notice);
    }
    UpdateWarnings();
}

void TfrmImport::LoadStoredKeys()
{
    FStoredKeys.clear();
    const QVariant category = ui->cmbCategory->currentData();
    if (!category.isValid()) return;
    TEventCondition condition;
    condition.CategoryId = category.toInt();
    for (const auto& event : TEvent::Select(condition)) FStoredKeys.insert(DuplicateKey(event->Date(), event->Title()));
}

void TfrmImport::UpdateWarnings()
{
    std::vector<std::pair<int, QString>> warnings;
    QHash<QString, int> earlier; // key to the first row number holding it
    for (int row = 0; row < FTable->Count(); ++row) {
        const TImportRecord& record = FTable->Row(row);
        // A row with a faulty date or title is listed for that; it is no duplicate yet.
        if (record.Title.isEmpty()) continue;
        const std::optional<TDateParts> date = DateTextParts(record.Date);
        if (!date) continue;
        const QString key = DuplicateKey(date->Year * 10000 + date->Month * 100 + date->Day, record.Title);
        if (FStoredKeys.contains(key)) {
            warnings.emplace_back(
                row + 1, QStringLiteral("警告：同じ日付とタイトルのイベントがこのカテゴリーに登録されています。"));
        } else if (const auto first = earlier.constFind(key); first != earlier.constEnd()) {
            warnings.emplace_back(row + 1, QStringLiteral("警告：%1行目と同じ日付とタイトルです。").arg(*first));
        } else {
            earlier.insert(key, row + 1);
        }
    }
    const QScopedValueRollback quiet(FChangingErrors, true);
    FErrors->SetWarnings(warnings);
}

void TfrmImport::ShowFileNote(const QString& note)
{
    ui->lblFileNote->setText(note);
    ui->lblFileNote->setVisible(!note.isEmpty());
}

bool TfrmImport::AddFault(int row, int column, const QString& text)
{
    const TImportTable::TFault fault = TImportTable::CellFault(column, text);
    if (fault == TImportTable::TFault::None) return false;
    FErrors->AddError(row + 1, column, TImportTable::FaultMessage(fault, text));
    return true;
}

void TfrmImport::ValidateCell(int row, int column, const QString& text)
{
    {
        const QScopedValueRollback quiet(FChangingErrors, true);
        if (!AddFault(row, column, text)) FErrors->RemoveError(row + 1, column);
    }
    if (column == TImportTable::colDate || column == TImportTable::colTitle) UpdateWarnings();
    UpdateButtons();
}

void TfrmImport::grdEventsEditingDone(int column, int row)
{
    ValidateCell(row, column, FTable->CellText(row, column));
    // An edit of the detail in the list shows in the edit box too.
    if (column == TImportTable::colContent && row == FContentRow && !ui->memContent->document()->isModified())
        ShowContent(row);
}

void TfrmImport::cmbCategoryChange()
{
    LoadStoredKeys();
    UpdateWarnings();
    UpdateButtons();
}

void TfrmImport::UpdateButtons()
{
    const bool hasRows = FTable->Count() > 0;
    // Delete acts on the current row: without one there is nothing to delete.
    ui->btnDeleteRow->setEnabled(hasRows && CurrentRow() >= 0);
    // Warnings do not hold the import back; faults do.
    ui->btnImport->setEnabled(hasRows && FErrors->HasNoFault() && ui->cmbCategory->currentIndex() >= 0);
}

void TfrmImport::btnDeleteRowClick()
{
    if (FTable->Count() == 0) return;
    const int row = CurrentRow();
    if (row < 0) return;
    WriteContent();
    const int column = ui->grdEvents->currentIndex().column();
    FContentRow = -1;
    FTable->RemoveRow(row);
    // The rows after it move up one number, and so do their errors. The cells keep
    // their texts, so moving the entries gives what checking every row again gives.
    {
        const QScopedValueRollback quiet(FChangingErrors, true);
        FErrors->RemoveRow(row + 1);
    }
    UpdateWarnings();
    if (FTable->Count() > 0)
        SelectCell(std::min(row, FTable->Count() - 1), column);
    else
        ShowContent(-1);
    UpdateButtons();
}

void TfrmImport::grdErrorSelectCell(int row)
{
    if (row < 0 || row >= FErrors->Count()) return;
    const TImportError& error = FErrors->At(row);
    SelectCell(error.RowNumber - 1, error.Column);
    ui->grdEvents->scrollTo(FTable->index(error.RowNumber - 1, error.Column), QAbstractItemView::PositionAtTop);
}

void TfrmImport::grdEventsCurrentRowChange(int row)
{
    WriteContent();
    ShowContent(row);
    UpdateButtons();
}

void TfrmImport::btnCategoryClick()
{
    const QVariant remembered = ui->cmbCategory->currentData();
    const bool hadNone = ui->cmbCategory->count() == 0;
    Platform().ShowModal(FfrmCategory);
    LoadCategories();
    // A category that still exists stays chosen; otherwise none is, except right
    // after the very first categories were made: then the first one made.
    if (remembered.isValid())
        ui->cmbCategory->setCurrentIndex(ui->cmbCategory->findData(remembered));
    else if (hadNone)
        ui->cmbCategory->setCurrentIndex(FirstCreatedCategory(*ui->cmbCategory));
    // The manager may have changed the chosen category's events.
    LoadStoredKeys();
    UpdateWarnings();
    UpdateButtons();
}

void TfrmImport::btnImportClick()
{
    WriteContent();
    const QVariant category = ui->cmbCategory->currentData();
    if (FTable->Count() == 0 || !FErrors->HasNoFault() || !category.isValid()) return;
    const int categoryId = category.toInt();

    std::optional<TBusyCursor> busy(std::in_place);
    // The events are built from the cells as shown, after the user's corrections.
    TEventList events;
    events.reserve(std::size_t(FTable->Count()));
    std::vector<TOccasionKind> kinds;
    kinds.reserve(std::size_t(FTable->Count()));
    for (const TImportRecord& record : FTable->Rows()) {
        const std::optional<TDateParts> date = DateTextParts(record.Date);
        if (!date)
            throw std::runtime_error(
                TImportTable::FaultMessage(TImportTable::CellFault(TImportTable::colDate, record.Date), record.Date)
                    .toStdString());
        auto event = std::make_unique<TEvent>();
        event->SetCategoryId(categoryId);
        event->SetYmd(date->Year, date->Month, date->Day);
        // The rule matters only for 29 February; every other event keeps the default.
        if (event->DateInd() == 229)
            event->SetNonLeapYearProc(LeapRuleFromText(record.LeapRule).value_or(TNonLeapYearProc::Skip));
        event->SetNoticeDays(ParseNoticeDays(record.Notice).value_or(NoticeOnTheDay));
        kinds.push_back(OccasionKindFromText(record.Kind).value_or(TOccasionKind::Other));
        event->SetTitle(record.Title);
        event->SetContent(record.Content);
        events.push_back(std::move(event));
    }

    // A backup first, so that an import of the wrong file can be undone.
    if (!BackUpFirst(Platform(), QStringLiteral("インポート"))) return;
    // Every row or none: a failure stores nothing and leaves the dialog as it is.
    TOccasion::ImportAllWithKinds(events, kinds);

    busy.reset();
    Platform().ShowMessage(QString::number(events.size()) + QStringLiteral("件のデータをインポートしました。"));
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
    if (ConfirmDiscard()) Close(mrCancel);
}

int TfrmImport::CurrentRow() const
{
    const QModelIndex current = ui->grdEvents->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TfrmImport::SelectCell(int row, int column)
{
    if (row < 0 || row >= FTable->Count()) return;
    ui->grdEvents->setCurrentIndex(FTable->index(row, column));
    // The current row may have stayed the same while the rows under it changed.
    if (row != FContentRow) ShowContent(row);
}

void TfrmImport::ShowContent(int row)
{
    const bool valid = row >= 0 && row < FTable->Count();
    FContentRow = valid ? row : -1;
    ui->memContent->setPlainText(valid ? FTable->Row(row).Content : QString());
    ui->memContent->document()->setModified(false);
    ui->memContent->setEnabled(valid);
}

void TfrmImport::WriteContent()
{
    if (FContentRow < 0 || FContentRow >= FTable->Count() || !ui->memContent->document()->isModified()) return;
    ui->memContent->document()->setModified(false);
    FTable->SetCellText(FContentRow, TImportTable::colContent, ui->memContent->toPlainText());
}
