/*
 * Implements the search results model over a TFoundEvents value that answers per-row questions
 * (date, category name, title, faults) by index, so each cell is read when a view asks and no
 * per-row objects are built. Reset swaps the whole set inside one model reset, ReplaceRow updates
 * a single row through TFoundEvents::Replace, and SetDatePattern repaints the date column. Date
 * and fault texts come from TEventListModel's static helpers, so both lists render them the same
 * way.
 */
#include "views/UFoundEventsModel.h"

#include "views/UEventListModel.h"

TFoundEventsModel::TFoundEventsModel(QObject* parent) : QAbstractTableModel(parent) { }

void TFoundEventsModel::SetDatePattern(const QString& datePattern)
{
    FDatePattern = datePattern;
    // On an empty list index(Count() - 1, …) would name no row, hence the check.
    if (Count() > 0) Q_EMIT dataChanged(index(0, colDate), index(Count() - 1, colDate));
}

void TFoundEventsModel::Reset(TFoundEvents&& found)
{
    beginResetModel();
    FFound = std::move(found);
    endResetModel();
}

void TFoundEventsModel::ReplaceRow(int row, const TEvent& event)
{
    // A row outside the list is ignored, with no signal.
    if (!HasRow(row)) return;
    FFound.Replace(row, event);
    // All three columns come from the event, so the whole row is announced.
    Q_EMIT dataChanged(index(row, colDate), index(row, colTitle));
}

int TFoundEventsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

int TFoundEventsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant TFoundEventsModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    // After this check, every FFound read below takes a valid row.
    if (!HasRow(row)) return {};
    // The mark stands before the title, where the column has room; the date column is too
    // narrow to take it without cutting the date. Every cell of the row names the faults.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        // Marking is always on here, unlike the event list, where SetMarkFaultyRows switches it.
        if (const unsigned faults = FFound.RowFaults(row); faults != NoRowFault) {
            // The tooltip of any column on a faulty row is the fault text.
            if (role == Qt::ToolTipRole) return TEventListModel::RowFaultText(faults);
            if (index.column() == colTitle) return QString(QStringLiteral("⚠ ") + FFound.Title(row));
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() == colDate)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    // Any other role, such as the edit role, gets no value.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    switch (index.column()) {
    case colDate: return TEventListModel::DateText(FFound.Date(row), FDatePattern);
    case colCategory: return FFound.CategoryName(row);
    case colTitle: return FFound.Title(row);
    default: return {};
    }
}

QVariant TFoundEventsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case colDate: return QStringLiteral("日付");
    case colCategory: return QStringLiteral("カテゴリー");
    case colTitle: return QStringLiteral("タイトル");
    default: return {};
    }
}
