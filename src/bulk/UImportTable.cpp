/*
 * Holds imported records as a table model with a number column and date, title and content
 * columns. The number column is not stored: it is derived from the row's position. Edits from the
 * view and from code both go through SetCellText, which changes the record through Field and then
 * emits dataChanged and CellEdited.
 */
#include "bulk/UImportTable.h"

TImportTable::TImportTable(QObject* parent) : QAbstractTableModel(parent) {}

void TImportTable::SetRows(std::vector<TImportRecord> rows)
{
    beginResetModel();
    FRows = std::move(rows);
    endResetModel();
}

void TImportTable::Clear()
{
    SetRows({});
}

void TImportTable::RemoveRow(int row)
{
    if (row < 0 || row >= Count()) return;
    // For example, removing row 2 of 5 moves the old rows 3 and 4 up to 2 and 3, which now show
    // the numbers 3 and 4.
    beginRemoveRows({}, row, row);
    FRows.erase(FRows.begin() + row);
    endRemoveRows();
    // Every row after it now shows a number one lower.
    if (row < Count()) Q_EMIT dataChanged(index(row, colNumber), index(Count() - 1, colNumber), {Qt::DisplayRole});
}

QString* TImportTable::Field(int row, int column)
{
    // setData and SetCellText share this mapping. Returning nullptr for a row out of range or for
    // the number column makes both refuse the change.
    if (row < 0 || row >= Count()) return nullptr;
    TImportRecord& record = FRows[std::size_t(row)];
    switch (column) {
    case colDate: return &record.Date;
    case colTitle: return &record.Title;
    case colContent: return &record.Content;
    default: return nullptr;
    }
}

QString TImportTable::CellText(int row, int column) const
{
    if (row < 0 || row >= Count()) return {};
    const TImportRecord& record = FRows[std::size_t(row)];
    switch (column) {
    // A row shows its position plus one, so numbers stay consecutive after a removal.
    case colNumber: return QString::number(row + 1);
    case colDate: return record.Date;
    case colTitle: return record.Title;
    case colContent: return record.Content;
    default: return {};
    }
}

void TImportTable::SetCellText(int row, int column, const QString& text)
{
    QString* field = Field(row, column);
    if (!field) return;
    *field = text;
    const QModelIndex cell = index(row, column);
    // Both roles are reported because data returns the same text for each. CellEdited follows for
    // listeners of the model.
    Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole, Qt::EditRole});
    Q_EMIT CellEdited(row, column);
}

QString TImportTable::Header(int column)
{
    switch (column) {
    case colNumber: return QStringLiteral("項番");
    case colDate: return QStringLiteral("日付");
    case colTitle: return QStringLiteral("タイトル");
    case colContent: return QStringLiteral("詳細");
    default: return {};
    }
}

int TImportTable::DisplayWidth(int column)
{
    switch (column) {
    case colNumber: return 4;
    case colDate: return 10;
    default: return 30;
    }
}

int TImportTable::rowCount(const QModelIndex& parent) const
{
    // The table is flat: any valid parent has no children.
    return parent.isValid() ? 0 : Count();
}

int TImportTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TImportTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return CellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        if (index.column() == colNumber) return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

bool TImportTable::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !Field(index.row(), index.column())) return false;
    SetCellText(index.row(), index.column(), value.toString());
    return true;
}

Qt::ItemFlags TImportTable::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Every column except the number can be edited in the view.
    if (index.isValid() && index.column() != colNumber) flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant TImportTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the horizontal header has text; the vertical header stays empty.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return Header(section);
}
