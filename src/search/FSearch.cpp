#include "search/FSearch.h"
#include "ui_FSearch.h"

#include "common/UCalendar.h"
#include "common/UDatePattern.h"
#include "common/UOccasionKind.h"
#include "common/UWidthText.h"
#include "dialogs/FEvent.h"
#include "formats/UCsvExport.h"
#include "formats/UExportFile.h"
#include "formats/UIcsExport.h"
#include "platform/UBusyCursor.h"
#include "platform/UColumnWidth.h"
#include "platform/UCurrentRow.h"
#include "platform/UFilledColumn.h"
#include "storage/MCategory.h"
#include "storage/MOccasion.h"
#include "storage/MSettings.h"
#include "views/UFoundEventsModel.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

// The message of an export file that could not be written: its name and the reason.
QString FileWriteErrorMessage(const QString& fileName, const QString& reason)
{
    return QStringLiteral("ファイル %1 に書き込めません。\n%2").arg(QDir::toNativeSeparators(fileName), reason);
}

// Runs one export writer under the busy cursor; its failure is reported with the
// file's name.
void WriteExport(const QString& fileName, const std::function<void()>& write)
{
    const TBusyCursor busy;
    try {
        write();
    } catch (const std::exception& failure) {
        throw std::runtime_error(FileWriteErrorMessage(fileName, QString::fromUtf8(failure.what())).toStdString());
    }
}

// The events a message names at most: the box stays on the screen.
constexpr std::size_t MaxNamedEvents = 20;

// The rows of found that an export leaves out (see CanExport), in list order.
std::vector<int> LeftOutRows(const TFoundEvents& found)
{
    std::vector<int> rows;
    for (int row = 0; row < found.Count(); ++row)
        if (found.RowFaults(row) & RowFaultNoDate) rows.push_back(row);
    return rows;
}

// Names the events an export left out (rows of found), by id, title and the date value the row holds.
QString LeftOutMessage(const TFoundEvents& found, const std::vector<int>& leftOut)
{
    QString text = QStringLiteral("次の%1件は日付が正しくないため書き出していません。").arg(leftOut.size());
    for (std::size_t i = 0; i < std::min(leftOut.size(), MaxNamedEvents); ++i) {
        const int row = leftOut[i];
        text += QStringLiteral("\nID %1「%2」（記録されている日付: %3）")
                    .arg(QString::number(found.Id(row)), found.Title(row), QString::number(found.Date(row)));
    }
    if (leftOut.size() > MaxNamedEvents) text += QStringLiteral("\nほか%1件").arg(leftOut.size() - MaxNamedEvents);
    return text;
}

} // namespace

TfrmSearch::TfrmSearch(TPlatform& platform, TfrmEvent& frmEvent, QWidget* parent)
    : TForm(platform, parent), ui(std::make_unique<Ui::TfrmSearch>()), FfrmEvent(frmEvent)
{
    ui->setupUi(this);

    // The result list holds the found events compactly and makes each cell when shown.
    FEventModel = new TFoundEventsModel(this);
    ui->grdEvent->setModel(FEventModel);
    ui->grdEvent->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ui->grdEvent->verticalHeader()->setDefaultSectionSize(ui->grdEvent->fontMetrics().height() + 8);
    ui->grdEvent->horizontalHeader()->setSectionsMovable(true);
    ui->grdEvent->setColumnWidth(TFoundEventsModel::colDate, 80);
    ui->grdEvent->setColumnWidth(TFoundEventsModel::colCategory, 100);
    ui->grdEvent->setColumnWidth(TFoundEventsModel::colTitle, 300);
    // The title takes the room the dialog gains beside the date and the category.
    new TFilledColumn(*ui->grdEvent, TFoundEventsModel::colTitle);
    ui->Splitter1->setSizes({400, 80});
    TieCurrentRowToSelection(*ui->grdEvent);

    connect(ui->btnSearch, &QPushButton::clicked, this, [this] { Guard([this] { btnSearchClick(); }); });
    connect(ui->btnClear, &QPushButton::clicked, this, [this] { Guard([this] { btnClearClick(); }); });
    connect(ui->btnEdit, &QPushButton::clicked, this, [this] { Guard([this] { btnEditClick(); }); });
    connect(ui->btnDelete, &QPushButton::clicked, this, [this] { Guard([this] { btnDeleteClick(); }); });
    connect(ui->btnExport, &QPushButton::clicked, this, [this] { Guard([this] { btnExportClick(); }); });
    connect(ui->btnClose, &QPushButton::clicked, this, [this] { Guard([this] { btnCloseClick(); }); });
    connect(ui->grdEvent->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { Guard([&] { grdEventSelectCell(current.row()); }); });
    // A row deselected without moving (Ctrl+click) disables edit and delete too.
    connect(ui->grdEvent->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { Guard([this] { UpdateButtons(-1); }); });
    connect(ui->grdEvent, &QTableView::doubleClicked, this, [this] { Guard([this] { grdEventCellDblClick(); }); });
}

TfrmSearch::~TfrmSearch() = default;

void TfrmSearch::FormShow()
{
    FEventDateFormat = TSettings::ShownEventDateFormat();
    if (TSettings::GetJapaneseEraDates())
        WidenColumnToShow(*ui->grdEvent, TFoundEventsModel::colDate, LongestEraDate(EraColumnPattern()));
    ClearAll();
}

void TfrmSearch::FormClose()
{
    FEventModel->Clear();
    ui->cmbCategory->clear();
}

void TfrmSearch::ClearAll()
{
    for (QLineEdit* edit :
         {ui->edtFromYear, ui->edtFromMonth, ui->edtFromDay, ui->edtToYear, ui->edtToMonth, ui->edtToDay, ui->edtTitle})
        edit->clear();
    LoadCategories();
    LoadKinds();
    ui->edtContent->clear();
    // The last result goes too, so that an export after clearing writes what the
    // list shows: nothing.
    FEventModel->Clear();
    ui->memContent->clear();
    UpdateButtons(-1);
    ui->edtFromYear->setFocus();
}

void TfrmSearch::btnClearClick() { ClearAll(); }

void TfrmSearch::LoadCategories()
{
    ui->cmbCategory->clear();
    // The first entry, without an id, stands for any category; every other entry
    // carries its category's id.
    ui->cmbCategory->addItem(QString());
    for (const auto& category : TCategory::AllOrderBySortOrder())
        ui->cmbCategory->addItem(category->Name(), category->Id());
    ui->cmbCategory->setCurrentIndex(-1);
}

void TfrmSearch::LoadKinds()
{
    ui->cmbKind->clear();
    // すべて, without a value, applies no kind criterion.
    ui->cmbKind->addItem(QStringLiteral("すべて"));
    for (const TOccasionKind kind : OccasionKindsInOrder)
        ui->cmbKind->addItem(OccasionKindName(kind), static_cast<int>(kind));
    ui->cmbKind->setCurrentIndex(0);
}

void TfrmSearch::btnSearchClick()
{
    TEventCondition condition;
    if (!ValidateDates(condition)) return;
    if (!ui->edtTitle->text().isEmpty()) condition.Title = ui->edtTitle->text();
    if (const QVariant categoryId = ui->cmbCategory->currentData(); categoryId.isValid())
        condition.CategoryId = categoryId.toInt();
    if (!ui->edtContent->text().isEmpty()) condition.Content = ui->edtContent->text();
    if (const QVariant kind = ui->cmbKind->currentData(); kind.isValid())
        condition.Kind = static_cast<TOccasionKind>(kind.toInt());
    const TBusyCursor busy;
    LoadEvents(condition);
    FCondition = condition;
    UpdateButtons(-1);
}

bool TfrmSearch::ValidateDates(TEventCondition& condition)
{
    // An end is given when any of its boxes holds text. Each box gets the focus before
    // it is read, so that a text which is no whole number (an empty one too) leaves
    // the focus on it when the conversion fails.
    const auto readEnd = [this](QLineEdit* year, QLineEdit* month, QLineEdit* day, int& date) {
        date = -1;
        if (year->text().isEmpty() && month->text().isEmpty() && day->text().isEmpty()) return true;
        int parts[3];
        QLineEdit* const boxes[] = {year, month, day};
        for (int i = 0; i < 3; ++i) {
            boxes[i]->setFocus();
            parts[i] = FieldToInt(boxes[i]->text());
        }
        if (!IsValidDate(parts[0], parts[1], parts[2])) {
            Platform().ShowMessage(QStringLiteral("日付が正しくありません。"));
            year->setFocus();
            return false;
        }
        date = FullDate(parts[0], parts[1], parts[2]);
        return true;
    };
    int from, to;
    if (!readEnd(ui->edtFromYear, ui->edtFromMonth, ui->edtFromDay, from)) return false;
    if (!readEnd(ui->edtToYear, ui->edtToMonth, ui->edtToDay, to)) return false;
    if (to != -1 && to < from) {
        Platform().ShowMessage(QStringLiteral("日付の範囲が正しくありません。"));
        ui->edtFromYear->setFocus();
        return false;
    }
    condition.FromDate = from;
    condition.ToDate = to;
    ui->btnSearch->setFocus();
    return true;
}

void TfrmSearch::LoadEvents(const TEventCondition& condition)
{
    FEventModel->Clear();
    FEventModel->SetDatePattern(FEventDateFormat);
    // With the events whose category row is missing, so that they can be fixed or deleted.
    FEventModel->Reset(TEvent::SearchFound(condition));
    SelectRow(-1);
    // The list has no current event now, so the pane shows none.
    ShowEventContent(-1);
}

void TfrmSearch::grdEventSelectCell(int row)
{
    ShowEventContent(row);
    UpdateButtons(row);
}

void TfrmSearch::grdEventCellDblClick() { btnEditClick(); }

void TfrmSearch::ShowEventContent(int row)
{
    // Read when shown: the list holds no detail text. A row deleted since shows none.
    if (FEventModel->HasRow(row))
        ui->memContent->setPlainText(TEvent::FindContentById(FEventModel->Found().Id(row)).value_or(QString()));
    else
        ui->memContent->clear();
}

void TfrmSearch::UpdateButtons(int row)
{
    if (row == -1) row = SelectedRow();
    ui->btnEdit->setEnabled(row >= 0);
    ui->btnDelete->setEnabled(row >= 0);
}

int TfrmSearch::SelectedRow() const
{
    const QModelIndex current = ui->grdEvent->selectionModel()->currentIndex();
    return current.isValid() && ui->grdEvent->selectionModel()->isRowSelected(current.row()) ? current.row() : -1;
}

void TfrmSearch::SelectRow(int row, int column)
{
    if (row < 0) {
        ui->grdEvent->selectionModel()->clear();
        return;
    }
    ui->grdEvent->selectionModel()->setCurrentIndex(FEventModel->index(row, column),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ui->grdEvent->scrollTo(FEventModel->index(row, column));
}

void TfrmSearch::btnEditClick()
{
    const int row = SelectedRow();
    if (row < 0) return;
    FfrmEvent.SetFormMode(TFormMode::Edit);
    FfrmEvent.SetEventId(FEventModel->Found().Id(row));
    if (Platform().ShowModal(FfrmEvent) == mrOk) RefreshEventRow(row);
}

void TfrmSearch::RefreshEventRow(int row)
{
    if (row == -1) return;
    // The category's name is read here, inside the command, not while painting.
    FEventModel->ReplaceRow(row, *TEvent::FindListedById(FEventModel->Found().Id(row)));
    ShowEventContent(row);
}

void TfrmSearch::btnDeleteClick()
{
    const int row = SelectedRow();
    if (row < 0) return;
    const int id = FEventModel->Found().Id(row);
    if (!Platform().Confirm(QStringLiteral("%1 を削除しますか？").arg(FEventModel->Found().Title(row)))) return;
    const int column = std::max(ui->grdEvent->currentIndex().column(), 0);
    {
        const TBusyCursor busy;
        TEvent::DeleteById(id);
        // Re-read with the last search's criteria, so that other changes show too.
        LoadEvents(FCondition);
        SelectRow(std::min(row, FEventModel->Count() - 1), column);
        UpdateButtons(-1);
    }
    Platform().ShowMessage(QStringLiteral("削除しました。"));
}

namespace {

// The save dialog's filters, by index: CSV, iCalendar, all files.
const QString ExportFilter = QStringLiteral("CSV|*.csv|iCalendar ファイル (*.ics)|*.ics|ALL|*.*");
constexpr int IcsFilter = 1;
constexpr int AllFilesFilter = 2;

// True for an iCalendar export. A name ending in .ics or .csv decides by its extension,
// whichever filter was chosen; any other name gets the chosen filter's format and
// extension (all files: CSV, and the name as typed).
bool ChooseIcsExport(QString& fileName, int filter)
{
    const QString extension = QFileInfo(fileName).suffix();
    if (extension.compare(QLatin1String("ics"), Qt::CaseInsensitive) == 0) return true;
    if (extension.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0) return false;
    if (filter == AllFilesFilter) return false;
    const bool ics = filter == IcsFilter;
    fileName += ics ? QLatin1String(".ics") : QLatin1String(".csv");
    return ics;
}

} // namespace

void TfrmSearch::btnExportClick()
{
    int filter = 0;
    auto fileName = Platform().SaveFileName({QString(), ExportFilter, QStringLiteral("csv"), false, &filter});
    if (!fileName) return;
    const bool ics = ChooseIcsExport(*fileName, filter);
    const TFoundEvents& found = FEventModel->Found();
    const std::vector<int> leftOut = LeftOutRows(found);
    // A calendar without an event is no iCalendar file: nothing is written then, and no
    // file is asked about.
    if (ics && int(leftOut.size()) == found.Count()) {
        QString text = QStringLiteral("書き出すイベントがありません。iCalendar ファイルは作成しませんでした。");
        if (!leftOut.empty()) text += QLatin1Char('\n') + LeftOutMessage(found, leftOut);
        Platform().ShowMessage(text);
        return;
    }
    if (QFileInfo::exists(*fileName) &&
        !Platform().Confirm(QStringLiteral("ファイルが存在します。上書きしても良いですか？")))
        return;
    WriteExport(*fileName, [&] {
        // The events are read again by id a batch at a time, all in one state of the file.
        const TReadTransaction reading;
        TEventsById events(found.Ids());
        const TEventBatches batches = [&events] { return events.Next(); };
        if (ics)
            ExportIcsFile(*fileName, batches, QDateTime::currentDateTimeUtc(), TOccasion::AllStoredKeys());
        else
            ExportCsvFile(*fileName, batches);
    });
    QString text =
        QString::number(found.Count() - int(leftOut.size())) + QStringLiteral("件のデータをエクスポートしました。");
    if (!leftOut.empty()) text += QLatin1Char('\n') + LeftOutMessage(found, leftOut);
    Platform().ShowMessage(text);
}

void TfrmSearch::btnCloseClick() { Close(mrCancel); }
