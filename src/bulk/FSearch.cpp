/*
 * Finds events by a date range, title, category and content text, and acts on the result.
 * btnSearchClick turns the criteria boxes into a TEventCondition, TEvent::Select fills FEvents,
 * and TEventListModel shows that vector through a pointer, so the model is given null before
 * FEvents is cleared or replaced. The row that is both current and selected drives the detail
 * pane, the edit and delete buttons, the shared event dialog FfrmEvent and deletion, which re-runs
 * the stored FCondition. Export writes FEvents as CSV or iCalendar. FormShow reads the date format
 * and clears everything; FormClose releases the list and the categories.
 */
#include "bulk/FSearch.h"

#include "dialogs/FEvent.h"
#include "storage/MSettings.h"
#include "common/UCalendar.h"
#include "bulk/UCsvExport.h"
#include "bulk/UIcsExport.h"
#include "dialogs/UDialogControls.h"
#include "views/UEventListModel.h"
#include "common/UWholeNumber.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>

namespace {

// Builds a resource path from the name, so "Search" gives :/icons/search/Search.svg.
QIcon SearchPicture(const QString& name)
{
    return QIcon(QStringLiteral(":/icons/search/") + name + QStringLiteral(".svg"));
}

// A band of the criteria: a fixed height, the controls from the left.
QHBoxLayout* NewBand(QWidget* parent, QBoxLayout* form, const QString& name, int height)
{
    // The band is a widget of its own so that its fixed height holds whatever its controls ask
    // for. The returned row gets 16 pixels of margin left and right, the same as the row that
    // holds the split list.
    auto* band = new QWidget(parent);
    band->setObjectName(name);
    band->setFixedHeight(height);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(4);
    form->addWidget(band);
    return row;
}

} // namespace

TfrmSearch::TfrmSearch(TPlatform& platform, TfrmEvent& frmEvent, QWidget* parent)
    : TForm(platform, parent), FfrmEvent(frmEvent)
{
    setObjectName(QStringLiteral("frmSearch"));
    setWindowTitle(QStringLiteral("検索"));
    resize(640, 640);

    edtFromYear = NewEdit(this, QStringLiteral("edtFromYear"), 40);
    edtFromMonth = NewEdit(this, QStringLiteral("edtFromMonth"), 24);
    edtFromDay = NewEdit(this, QStringLiteral("edtFromDay"), 24);
    edtToYear = NewEdit(this, QStringLiteral("edtToYear"), 40);
    edtToMonth = NewEdit(this, QStringLiteral("edtToMonth"), 24);
    edtToDay = NewEdit(this, QStringLiteral("edtToDay"), 24);
    edtTitle = NewEdit(this, QStringLiteral("edtTitle"));
    cmbCategory = new QComboBox(this);
    cmbCategory->setObjectName(QStringLiteral("cmbCategory"));
    edtContent = NewEdit(this, QStringLiteral("edtContent"));

    const QSize buttonSize(80, 32);
    btnSearch = NewButton(this, QStringLiteral("btnSearch"), buttonSize, QStringLiteral("検索(&S)"),
                          SearchPicture(QStringLiteral("Search")), QStringLiteral("検索します"));
    btnClear = NewButton(this, QStringLiteral("btnClear"), buttonSize, QStringLiteral("クリア(&E)"),
                         SearchPicture(QStringLiteral("Clear")), QStringLiteral("検索条件と検索結果をクリアします"));
    btnExport = NewButton(this, QStringLiteral("btnExport"), buttonSize, QStringLiteral("エクスポート"),
                          SearchPicture(QStringLiteral("Export")), QStringLiteral("エクスポート(書き出し)を開始します"));
    btnEdit = NewButton(this, QStringLiteral("btnEdit"), buttonSize, QStringLiteral("編集(&E)"),
                        SearchPicture(QStringLiteral("Edit")), QStringLiteral("イベントを編集します"));
    btnDelete = NewButton(this, QStringLiteral("btnDelete"), buttonSize, QStringLiteral("削除(&D)"),
                          SearchPicture(QStringLiteral("Delete")), QStringLiteral("イベントを削除します"));
    btnClose = NewButton(this, QStringLiteral("btnClose"), buttonSize, QStringLiteral("閉じる(&C)"),
                         SearchPicture(QStringLiteral("Close")), QStringLiteral("ダイアログを閉じます"));

    // The result list reads FEvents through the model; nothing is built per cell.
    FEventModel = new TEventListModel(this);
    // Rows are selected whole and one at a time, and cells are never edited in place; changes go
    // through the event dialog instead.
    grdEvent = new QTableView(this);
    grdEvent->setObjectName(QStringLiteral("grdEvent"));
    grdEvent->setModel(FEventModel);
    grdEvent->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdEvent->setSelectionMode(QAbstractItemView::SingleSelection);
    grdEvent->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdEvent->setWordWrap(false);
    grdEvent->verticalHeader()->hide();
    grdEvent->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row gets the same fixed height, the font's line height plus 8 pixels, so no row grows
    // with its text.
    grdEvent->verticalHeader()->setDefaultSectionSize(grdEvent->fontMetrics().height() + 8);
    grdEvent->horizontalHeader()->setSectionsMovable(true);
    grdEvent->horizontalHeader()->setHighlightSections(false);
    // Only the date, category and title columns get set widths; any other column keeps the view's
    // default.
    grdEvent->setColumnWidth(TEventListModel::colDate, 80);
    grdEvent->setColumnWidth(TEventListModel::colCategory, 100);
    grdEvent->setColumnWidth(TEventListModel::colTitle, 300);
    grdEvent->setMinimumHeight(20);
    memContent = new QPlainTextEdit(this);
    memContent->setObjectName(QStringLiteral("memContent"));
    memContent->setReadOnly(true);
    memContent->setMinimumHeight(20);

    connect(btnSearch, &QPushButton::clicked, this, [this] { Guard([this] { btnSearchClick(); }); });
    connect(btnClear, &QPushButton::clicked, this, [this] { Guard([this] { btnClearClick(); }); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { Guard([this] { btnEditClick(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { Guard([this] { btnDeleteClick(); }); });
    connect(btnExport, &QPushButton::clicked, this, [this] { Guard([this] { btnExportClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { Guard([this] { btnCloseClick(); }); });
    // currentChanged gives the row that became current, which drives both the detail pane and the
    // buttons. current is captured by reference, but it is used only while the lambda runs.
    connect(grdEvent->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { Guard([&] { grdEventSelectCell(current.row()); }); });
    // A row deselected without moving (Ctrl+click) disables edit and delete too.
    connect(grdEvent->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { Guard([this] { UpdateButtons(-1); }); });
    // A double-click acts as the edit button, on the row that SelectedRow reports.
    connect(grdEvent, &QTableView::doubleClicked, this, [this] { Guard([this] { grdEventCellDblClick(); }); });

    // Top to bottom: the four criteria bands, the search buttons, the list over the
    // detail pane (split), and the bottom bar.
    auto* form = new QVBoxLayout(this);
    // Only the top has a margin; the bands and the split row carry their own side margins.
    form->setContentsMargins(0, 8, 0, 0);
    form->setSpacing(0);
    constexpr int labelWidth = 64;

    // All four criteria labels share the width of 64, so their boxes line up in one column.
    QHBoxLayout* dateBand = NewBand(this, form, QStringLiteral("pnlDate"), 40);
    dateBand->addWidget(NewLabel(this, QStringLiteral("lblDate"), QStringLiteral("日付"), edtFromYear, labelWidth));
    // Adds the year, month and day boxes, each followed by its unit label. The label names are
    // built from the prefix, for example lblFromYear or lblToDay.
    const auto addDate = [&](QLineEdit* year, QLineEdit* month, QLineEdit* day, const QString& prefix) {
        dateBand->addWidget(year);
        dateBand->addWidget(NewLabel(this, prefix + QStringLiteral("Year"), QStringLiteral("年"), year));
        dateBand->addWidget(month);
        dateBand->addWidget(NewLabel(this, prefix + QStringLiteral("Month"), QStringLiteral("月"), month));
        dateBand->addWidget(day);
        dateBand->addWidget(NewLabel(this, prefix + QStringLiteral("Day"), QStringLiteral("日"), day));
    };
    addDate(edtFromYear, edtFromMonth, edtFromDay, QStringLiteral("lblFrom"));
    dateBand->addSpacing(8);
    // The mark between the two dates is given no control, unlike the unit labels.
    dateBand->addWidget(NewLabel(this, QStringLiteral("lblDateVia"), QStringLiteral("～"), nullptr));
    dateBand->addSpacing(8);
    addDate(edtToYear, edtToMonth, edtToDay, QStringLiteral("lblTo"));
    // The stretch keeps the date boxes at the left when the window widens.
    dateBand->addStretch(1);

    QHBoxLayout* titleBand = NewBand(this, form, QStringLiteral("pnlTitle"), 40);
    titleBand->addWidget(NewLabel(this, QStringLiteral("lblTitle"), QStringLiteral("タイトル"), edtTitle, labelWidth));
    titleBand->addWidget(edtTitle, 1);
    QHBoxLayout* categoryBand = NewBand(this, form, QStringLiteral("pnlCategory"), 40);
    categoryBand->addWidget(
        NewLabel(this, QStringLiteral("lblCategory"), QStringLiteral("カテゴリー"), cmbCategory, labelWidth));
    categoryBand->addWidget(cmbCategory, 1);
    QHBoxLayout* contentBand = NewBand(this, form, QStringLiteral("pnlContent"), 40);
    contentBand->addWidget(NewLabel(this, QStringLiteral("lblContent"), QStringLiteral("詳細"), edtContent, labelWidth));
    contentBand->addWidget(edtContent, 1);

    // This band is taller, and its stretch pushes the search and clear buttons to the right.
    QHBoxLayout* searchMenu = NewBand(this, form, QStringLiteral("pnlSearchMenu"), 64);
    searchMenu->setSpacing(16);
    searchMenu->addStretch(1);
    searchMenu->addWidget(btnSearch);
    searchMenu->addWidget(btnClear);

    // The list and the detail pane share the height. The list takes any extra height (stretch 1),
    // the pane keeps its own (stretch 0), and neither can be dragged shut.
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setHandleWidth(8);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(grdEvent);
    splitter->addWidget(memContent);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    // These are starting heights, 400 for the list and 80 for the pane; the layout then fits them
    // to the room.
    splitter->setSizes({400, 80});
    auto* splitRow = new QHBoxLayout;
    splitRow->setContentsMargins(16, 0, 16, 0);
    splitRow->addWidget(splitter);
    // Stretch 1 gives the split row all the height that the fixed bands leave.
    form->addLayout(splitRow, 1);

    QHBoxLayout* menu = NewBand(this, form, QStringLiteral("pnlMenu"), 64);
    menu->setSpacing(16);
    menu->addStretch(1);
    for (QPushButton* button : {btnExport, btnEdit, btnDelete, btnClose}) menu->addWidget(button);

    // setTabOrder links one pair at a time, so the loop walks the array. i = 1 links edtFromYear
    // to edtFromMonth, and i = 16 links btnDelete to btnClose.
    QWidget* const tabOrder[] = {edtFromYear, edtFromMonth, edtFromDay, edtToYear, edtToMonth, edtToDay,
                                 edtTitle,    cmbCategory,  edtContent, btnSearch, btnClear,   grdEvent,
                                 memContent,  btnExport,    btnEdit,    btnDelete, btnClose};
    for (size_t i = 1; i < std::size(tabOrder); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

void TfrmSearch::FormShow()
{
    // The date format is read on each show, so a changed setting applies the next time the window
    // opens. ClearAll then starts from empty criteria and an empty list.
    FEventDateFormat = TSettings::GetEventDateFormat();
    ClearAll();
}

void TfrmSearch::FormClose()
{
    // The model is given a null list before FEvents is emptied, because it reads FEvents through
    // the pointer that LoadEvents handed it. The categories go too; ClearAll reloads them on the
    // next show.
    FEventModel->SetEvents(nullptr, FEventDateFormat);
    FEvents.clear();
    cmbCategory->clear();
    FCategories.clear();
}

void TfrmSearch::ClearAll()
{
    // The combo box is not in this list because LoadCategories rebuilds it.
    for (QLineEdit* edit : {edtFromYear, edtFromMonth, edtFromDay, edtToYear, edtToMonth, edtToDay, edtTitle})
        edit->clear();
    // Reloading on each clear picks up categories added or renamed since the last load.
    LoadCategories();
    edtContent->clear();
    // The last result goes too, so that an export after clearing writes what the
    // list shows: nothing.
    FEventModel->SetEvents(nullptr, FEventDateFormat);
    FEvents.clear();
    memContent->clear();
    // With the list empty and nothing selected, edit and delete end up disabled.
    UpdateButtons(-1);
    edtFromYear->setFocus();
}

void TfrmSearch::btnClearClick()
{
    ClearAll();
}

void TfrmSearch::LoadCategories()
{
    cmbCategory->clear();
    // FCategories keeps the order of the entries, so an entry's index leads straight back to its
    // category.
    FCategories = TCategory::AllOrderBySortOrder();
    // Entry 0 stands for any category; entry i for category i - 1.
    cmbCategory->addItem(QString());
    for (const auto& category : FCategories) cmbCategory->addItem(category->Name());
    // No entry is shown as chosen. btnSearchClick treats index -1 like entry 0, as any category.
    cmbCategory->setCurrentIndex(-1);
}

void TfrmSearch::btnSearchClick()
{
    // Members left unset keep that criterion out of the search.
    TEventCondition condition;
    // Invalid dates stop the search before anything is loaded, so the last result and FCondition
    // stay as they were.
    if (!ValidateDates(condition)) return;
    if (!edtTitle->text().isEmpty()) condition.Title = edtTitle->text();
    // For example, entry 3 gives FCategories[2]. Entries 0 and -1 add no category criterion.
    if (cmbCategory->currentIndex() > 0)
        condition.CategoryId = FCategories.at(size_t(cmbCategory->currentIndex() - 1))->Id();
    if (!edtContent->text().isEmpty()) condition.Content = edtContent->text();
    LoadEvents(condition);
    // FCondition is stored only after a successful load, so btnDeleteClick re-reads with the
    // criteria of the list on screen.
    FCondition = condition;
    // LoadEvents cleared the selection, so the buttons are brought in line with it.
    UpdateButtons(-1);
}

bool TfrmSearch::ValidateDates(TEventCondition& condition)
{
    // An end is given when any of its boxes holds text. Each box gets the focus before
    // it is read, so that a text which is no whole number (an empty one too) leaves
    // the focus on it when the conversion fails.
    const auto readEnd = [this](QLineEdit* year, QLineEdit* month, QLineEdit* day, int& date) {
        // -1 stands for an open end, and it is the value the range check below tests for.
        date = -1;
        // This holds only when all three boxes are empty; one filled box makes all three required.
        if (year->text().isEmpty() && month->text().isEmpty() && day->text().isEmpty()) return true;
        int parts[3];
        QLineEdit* const boxes[] = {year, month, day};
        for (int i = 0; i < 3; ++i) {
            boxes[i]->setFocus();
            parts[i] = StrToInt(boxes[i]->text());
        }
        // The three numbers must form a date by IsValidDate. On failure the focus goes back to the
        // year box, not to the box that was read last.
        if (!IsValidDate(parts[0], parts[1], parts[2])) {
            Platform().ShowMessage(QStringLiteral("日付が正しくありません。"));
            year->setFocus();
            return false;
        }
        // YmdToInt turns the date into one integer, and the range check compares those integers.
        date = YmdToInt(parts[0], parts[1], parts[2]);
        return true;
    };
    int from, to;
    if (!readEnd(edtFromYear, edtFromMonth, edtFromDay, from)) return false;
    if (!readEnd(edtToYear, edtToMonth, edtToDay, to)) return false;
    // The check runs only when an end is given; an open start takes part in the comparison as -1.
    if (to != -1 && to < from) {
        Platform().ShowMessage(QStringLiteral("日付の範囲が正しくありません。"));
        edtFromYear->setFocus();
        return false;
    }
    condition.FromDate = from;
    condition.ToDate = to;
    // On success the focus moves off the date boxes to the search button.
    btnSearch->setFocus();
    return true;
}

void TfrmSearch::LoadEvents(const TEventCondition& condition)
{
    // The model lets go of FEvents before the list is replaced and gets it back only once
    // TEvent::Select has filled it. It therefore does not read the vector while it is rebuilt.
    FEventModel->SetEvents(nullptr, FEventDateFormat);
    FEvents.clear();
    FEvents = TEvent::Select(condition);
    FEventModel->SetEvents(&FEvents, FEventDateFormat);
    // A new result starts with nothing selected.
    SelectRow(-1);
}

void TfrmSearch::grdEventSelectCell(int row)
{
    // row is -1 when no cell is current; UpdateButtons then asks the view for the selected row.
    ShowEventContent(row);
    UpdateButtons(row);
}

void TfrmSearch::grdEventCellDblClick()
{
    btnEditClick();
}

void TfrmSearch::ShowEventContent(int row)
{
    // The content is read from FEvents by the view's row. This relies on the model showing FEvents
    // in the vector's own order.
    if (row >= 0) memContent->setPlainText(FEvents.at(size_t(row))->Content());
}

void TfrmSearch::UpdateButtons(int row)
{
    // -1 means the caller has no row at hand, so the view's selected row decides. A current cell
    // without a selection counts as no row.
    if (row == -1) row = SelectedRow();
    btnEdit->setEnabled(row >= 0);
    btnDelete->setEnabled(row >= 0);
}

int TfrmSearch::SelectedRow() const
{
    // A current index alone is not enough, because a row deselected by Ctrl+click stays current.
    // The row must also be selected.
    const QModelIndex current = grdEvent->selectionModel()->currentIndex();
    return current.isValid() && grdEvent->selectionModel()->isRowSelected(current.row()) ? current.row() : -1;
}

void TfrmSearch::SelectRow(int row, int column)
{
    if (row < 0) {
        grdEvent->selectionModel()->clear();
        return;
    }
    // ClearAndSelect with Rows drops any other selection and selects the whole row. Making it
    // current fires currentChanged, and so grdEventSelectCell runs.
    grdEvent->selectionModel()->setCurrentIndex(FEventModel->index(row, column),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Scrolls so that a row chosen from code, such as after a delete, is visible.
    grdEvent->scrollTo(FEventModel->index(row, column));
}

void TfrmSearch::btnEditClick()
{
    // Only a selected row is edited; a double-click on a cell when no row is selected does
    // nothing.
    const int row = SelectedRow();
    if (row < 0) return;
    // FfrmEvent is one dialog object held by reference, so its mode and event are set before each
    // showing.
    FfrmEvent.SetFormMode(TFormMode::Edit);
    FfrmEvent.SetEventId(FEvents.at(size_t(row))->Id());
    // Only an accepted dialog refreshes the row; on cancel the list stays as it was.
    if (Platform().ShowModal(FfrmEvent) == mrOk) RefreshEventRow(row);
}

void TfrmSearch::RefreshEventRow(int row)
{
    if (row == -1) return;
    // The row is re-read from storage rather than patched, so every field the dialog changed
    // shows.
    auto event = TEvent::FindById(FEvents.at(size_t(row))->Id());
    // The category's name is looked up here, inside the command, not while painting.
    event->CategoryName();
    // The new event replaces the old one in place. RowChanged then tells the view to repaint that
    // row, and the pane shows the new content.
    FEvents[size_t(row)] = std::move(event);
    FEventModel->RowChanged(row);
    ShowEventContent(row);
}

void TfrmSearch::btnDeleteClick()
{
    const int row = SelectedRow();
    if (row < 0) return;
    // event refers into FEvents, so its title and Id are used before LoadEvents replaces the list.
    const TEvent& event = *FEvents.at(size_t(row));
    if (!Platform().Confirm(QStringLiteral("%1 を削除しますか？").arg(event.Title()))) return;
    // The current column is kept so the cursor stays in the same column after the reload. When no
    // cell is current the column is -1, and 0 is used instead.
    const int column = std::max(grdEvent->currentIndex().column(), 0);
    TEvent::DeleteById(event.Id());
    // Re-read with the last search's criteria, so that other changes show too.
    LoadEvents(FCondition);
    // The same position is selected again, or the new last row. Deleting row 4 of 5 leaves 4 rows
    // and selects row 3; deleting the only row gives -1, which clears the selection.
    SelectRow(std::min(row, int(FEvents.size()) - 1), column);
    // Brings edit and delete in line with the selection left after the reload.
    UpdateButtons(-1);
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
    // For example, "plan.ICS" with the CSV filter gives iCalendar, since case is ignored. "plan"
    // with the iCalendar filter becomes "plan.ics". "plan.txt" with the CSV filter becomes
    // "plan.txt.csv". "plan.txt" with all files stays as typed and is written as CSV.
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
    // An empty result ends the export without writing anything.
    if (!fileName) return;
    // The format is decided before the overwrite check, because it may append an extension and so
    // change which file would be overwritten.
    const bool ics = ChooseIcsExport(*fileName, filter);
    if (QFileInfo::exists(*fileName) &&
        !Platform().Confirm(QStringLiteral("ファイルが存在します。上書きしても良いですか？")))
        return;
    // Both formats write FEvents, the result on screen, whatever the criteria boxes hold now.
    if (ics)
        ExportIcsFile(*fileName, FEvents);
    else
        ExportCsv(*fileName);
    // The count reported is FEvents.size(), the number of rows written.
    Platform().ShowMessage(QString::number(FEvents.size()) + QStringLiteral("件のデータをエクスポートしました。"));
}

void TfrmSearch::ExportCsv(const QString& fileName)
{
    ExportCsvFile(fileName, FEvents);
}

void TfrmSearch::btnCloseClick()
{
    // The search window closes with mrCancel, whatever was edited or deleted while it was open.
    Close(mrCancel);
}
