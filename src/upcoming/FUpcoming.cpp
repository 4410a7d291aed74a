#include "upcoming/FUpcoming.h"
#include "ui_FUpcoming.h"

#include "common/UDatePattern.h"
#include "dialogs/FEvent.h"
#include "platform/UBusyCursor.h"
#include "platform/UColumnWidth.h"
#include "platform/UFilledColumn.h"
#include "storage/MCategory.h"
#include "storage/MDataBaseCommon.h"
#include "storage/MEvent.h"
#include "storage/MOccasion.h"
#include "storage/MSettings.h"
#include "upcoming/UUpcomingModel.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <iterator>

namespace {

// The measurement of each column, in column order; the notice column after them keeps
// the width of its texts.
constexpr TUpcomingMeasure ColumnMeasures[] = {
    TUpcomingMeasure::DayWidth,      TUpcomingMeasure::UntilWidth,    TUpcomingMeasure::YearsWidth,
    TUpcomingMeasure::RecordedWidth, TUpcomingMeasure::CategoryWidth, TUpcomingMeasure::TitleWidth,
};
// The title, the last column, fills the list.
constexpr int TitleColumn = TUpcomingModel::colTitle;
static_assert(ColumnMeasures[TitleColumn] == TUpcomingMeasure::TitleWidth);
constexpr int MeasuredColumns = int(std::size(ColumnMeasures));
static_assert(MeasuredColumns == TUpcomingModel::colNotice);

// The day whose due events the list shows: "2027年2月27日(土)に通知するもの".
QString DueText(const QDate& first)
{
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    return QStringLiteral("%1に通知するもの").arg(japanese.toString(first, QStringLiteral("yyyy年M月d日(ddd)")));
}

// Which days the list covers: "2027年2月27日(土)から3日間". A span cut short by the
// last day there is counts only the days listed.
QString SpanText(const QDate& first, int days)
{
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    return QStringLiteral("%1から%2日間").arg(japanese.toString(first, QStringLiteral("yyyy年M月d日(ddd)"))).arg(days);
}

} // namespace

TfrmUpcoming::TfrmUpcoming(TPlatform& platform, TfrmEvent& frmEvent, QWidget* parent)
    : TForm(platform, parent), ui(std::make_unique<Ui::TfrmUpcoming>()), FfrmEvent(frmEvent),
      FModel(new TUpcomingModel(this))
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowMinMaxButtonsHint);
    ui->grdUpcoming->setModel(FModel);
    // The title takes the room the window gains beside the other columns.
    FTitleColumn = new TFilledColumn(*ui->grdUpcoming, TitleColumn);
    ui->grdUpcoming->verticalHeader()->setDefaultSectionSize(ui->grdUpcoming->fontMetrics().height() + 6);
    ui->grdUpcoming->installEventFilter(this);
    // The list takes the room the window gains; the detail pane keeps a few lines.
    ui->splContent->setStretchFactor(0, 1);
    ui->splContent->setStretchFactor(1, 0);
    ui->splContent->setSizes({300, 80});

    connect(ui->spnDays, &QSpinBox::valueChanged, this, [this] { Guard([this] { LoadEvents(); }); });
    connect(ui->cmbCategory, &QComboBox::currentIndexChanged, this, [this] { Guard([this] { LoadEvents(); }); });
    connect(ui->chkDueOnly, &QCheckBox::toggled, this, [this] { Guard([this] { LoadEvents(); }); });
    connect(ui->grdUpcoming->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { Guard([this, current] { grdUpcomingSelectCell(current.row()); }); });
    connect(ui->grdUpcoming, &QAbstractItemView::doubleClicked, this, [this] { Guard([this] { grdUpcomingOpen(); }); });
    connect(ui->btnClose, &QPushButton::clicked, this, [this] { Close(mrCancel); });
}

TfrmUpcoming::~TfrmUpcoming() = default;

void TfrmUpcoming::FormShow()
{
    // What the window shows is read as one state of the file; the reading ends
    // before the user sees it, so that no writer waits for the shown window.
    const TReadTransaction reading;
    ApplyMeasures();
    if (!FFirstDay.isValid()) FFirstDay = Platform().Today();
    LoadCategories();
    LoadEvents();
}

void TfrmUpcoming::FormClose()
{
    StoreMeasures();
    FModel->Reset({}, {}, {}, {}, {});
}

void TfrmUpcoming::SetFirstDay(const QDate& day)
{
    if (day == FFirstDay) return;
    FFirstDay = day;
    if (isVisible()) LoadEvents();
}

void TfrmUpcoming::RefreshEvents()
{
    if (!isVisible()) return;
    const int row = SelectedRow();
    const TReadTransaction reading;
    LoadCategories();
    LoadEvents();
    SelectRow(std::min(row, FModel->rowCount() - 1));
}

void TfrmUpcoming::LoadCategories()
{
    const QVariant chosen = ui->cmbCategory->currentData();
    const QSignalBlocker blocker(ui->cmbCategory);
    ui->cmbCategory->clear();
    ui->cmbCategory->addItem(QStringLiteral("すべて"), -1);
    for (const auto& category : TCategory::AllOrderBySortOrder())
        ui->cmbCategory->addItem(category->Name(), category->Id());
    ui->cmbCategory->setCurrentIndex(std::max(0, ui->cmbCategory->findData(chosen)));
}

void TfrmUpcoming::LoadEvents()
{
    const TBusyCursor busy;
    ui->memContent->clear();
    const QDate last = FFirstDay.addDays(ui->spnDays->value() - 1);
    // A span over the new year is read in one statement per year: a commit between
    // them would list an event moved across the new year twice or not at all.
    const TReadTransaction reading;
    const int categoryId = ui->cmbCategory->currentData().toInt();
    // The due events reach as far as each event's notice days: the number of days plays
    // no part then.
    const bool dueOnly = ui->chkDueOnly->isChecked();
    ui->spnDays->setEnabled(!dueOnly);
    TEventOccurrenceList occurrences;
    if (dueOnly) {
        ui->lblSpan->setText(DueText(FFirstDay));
        occurrences = TOccasion::SelectDue(FFirstDay);
        if (categoryId != -1)
            std::erase_if(occurrences,
                          [categoryId](const TEventOccurrence& o) { return o.Event->CategoryId() != categoryId; });
    } else {
        // The list stops at 9999-12-31, as the day list does; the label says so.
        ui->lblSpan->setText(SpanText(FFirstDay, int(FFirstDay.daysTo(std::min(last, QDate(9999, 12, 31)))) + 1));
        occurrences = TOccasion::SelectByDayRange(FFirstDay, last, categoryId);
    }
    FModel->Reset(std::move(occurrences), FFirstDay, Platform().Today(), TSettings::ShownTargetDateFormat(),
                  TSettings::ShownEventDateFormat());
    if (TSettings::GetJapaneseEraDates()) {
        WidenColumnToShow(*ui->grdUpcoming, TUpcomingModel::colDay, LongestEraDate(EraLabelPattern()));
        WidenColumnToShow(*ui->grdUpcoming, TUpcomingModel::colRecorded, LongestEraDate(EraColumnPattern()));
    }
    SelectRow(-1);
}

int TfrmUpcoming::SelectedRow() const
{
    const QItemSelectionModel* selection = ui->grdUpcoming->selectionModel();
    const QModelIndex current = selection->currentIndex();
    return current.isValid() && selection->isRowSelected(current.row()) ? current.row() : -1;
}

void TfrmUpcoming::SelectRow(int row)
{
    QItemSelectionModel* selection = ui->grdUpcoming->selectionModel();
    if (row < 0) {
        selection->clear();
        return;
    }
    selection->setCurrentIndex(FModel->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ui->grdUpcoming->scrollTo(FModel->index(row, 0));
}

void TfrmUpcoming::ShowEventContent(int row)
{
    if (const TEventOccurrence* occurrence = FModel->OccurrenceAt(row))
        ui->memContent->setPlainText(occurrence->Event->Content());
    else
        ui->memContent->clear();
}

void TfrmUpcoming::grdUpcomingSelectCell(int row) { ShowEventContent(row); }

void TfrmUpcoming::grdUpcomingOpen()
{
    const TEventOccurrence* occurrence = FModel->OccurrenceAt(SelectedRow());
    if (!occurrence) return;
    const int id = occurrence->Event->Id();
    try {
        (void)TEvent::FindById(id);
    } catch (const ERecordNotFoundException&) {
        // Deleted since the list was read: nothing to edit; the list shows what is stored now.
        Platform().ShowMessage(QStringLiteral("このイベントは既に削除されています。"));
        RefreshEvents();
        return;
    }
    FfrmEvent.SetFormMode(TFormMode::Edit);
    FfrmEvent.SetEventId(id);
    Platform().ShowModal(FfrmEvent);
    RefreshEvents();
    Q_EMIT EventEditorClosed();
}

bool TfrmUpcoming::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->grdUpcoming && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Guard([this] { grdUpcomingOpen(); });
            return true;
        }
    }
    return TForm::eventFilter(watched, event);
}

void TfrmUpcoming::ApplyMeasures()
{
    // A size stored on a larger screen is fitted into this one; the stored size stays
    // as it is unless the user resizes the window.
    FStoredSize = QSize(TSettings::GetUpcomingMeasure(TUpcomingMeasure::FormWidth),
                        TSettings::GetUpcomingMeasure(TUpcomingMeasure::FormHeight));
    resize(FittedSize(*this, FStoredSize));
    KeepOnScreen(*this);
    FAppliedSize = size();
    QHeaderView* header = ui->grdUpcoming->horizontalHeader();
    for (int column = 0; column < MeasuredColumns; ++column)
        if (column != TitleColumn) header->resizeSection(column, TSettings::GetUpcomingMeasure(ColumnMeasures[column]));
    header->resizeSection(TUpcomingModel::colNotice,
                          header->fontMetrics().horizontalAdvance(QStringLiteral("● 365日前")) + 16);
    FTitleColumn->SetWidth(TSettings::GetUpcomingMeasure(ColumnMeasures[TitleColumn]));
}

void TfrmUpcoming::StoreMeasures()
{
    const QSize kept = size() == FAppliedSize ? FStoredSize : size();
    TSettings::SetUpcomingMeasure(TUpcomingMeasure::FormWidth, kept.width());
    TSettings::SetUpcomingMeasure(TUpcomingMeasure::FormHeight, kept.height());
    const QHeaderView* header = ui->grdUpcoming->horizontalHeader();
    // The title's own width, not the room it fills on screen.
    for (int column = 0; column < MeasuredColumns; ++column)
        TSettings::SetUpcomingMeasure(ColumnMeasures[column],
                                      column == TitleColumn ? FTitleColumn->Width() : header->sectionSize(column));
}
