/*
 * Keeps the error list sorted by Key and tells the attached views about each change. A single edit
 * (AddError, RemoveError or RemoveRow) signals exactly the rows it touches. BeginUpdate and
 * EndUpdate nest and turn a batch of edits into one model reset; each mutator checks FUpdateDepth,
 * so it emits nothing inside a bracket. FWarningCount follows the entries flagged Warning, so
 * HasNoFault can compare two counts instead of scanning the list.
 */
#include "import/UImportErrors.h"

#include <QColor>

#include <algorithm>

QString TImportError::Location() const
{
    // A warning has column 0, so it shows only its row. For example, a warning on row 3 reads "3",
    // while a fault in the date of row 3 reads "3-1".
    if (Warning) return QString::number(RowNumber);
    return QString::number(RowNumber) % u'-' % QString::number(Column);
}

TImportErrorList::TImportErrorList(QObject* parent) : QAbstractTableModel(parent) { }

std::vector<TImportError>::iterator TImportErrorList::LowerBound(std::int64_t key)
{
    // The comparator compares an entry against a bare key, so no probe entry has to be built.
    return std::lower_bound(FErrors.begin(), FErrors.end(), key,
                            [](const TImportError& e, std::int64_t k) { return e.Key() < k; });
}

int TImportErrorList::IndexOf(int rowNumber, int column) const
{
    // Only row and column take part in the comparison; the empty message and the Warning flag
    // never affect Key.
    const TImportError probe{rowNumber, column, {}};
    const auto it = std::lower_bound(FErrors.begin(), FErrors.end(), probe,
                                     [](const TImportError& a, const TImportError& b) { return a.Key() < b.Key(); });
    if (it == FErrors.end() || it->Key() != probe.Key()) return -1;
    return int(it - FErrors.begin());
}

void TImportErrorList::AddError(int rowNumber, int column, const QString& message)
{
    TImportError error{rowNumber, column, message};
    const auto it = LowerBound(error.Key());
    const auto index = std::size_t(it - FErrors.begin());
    // When the cell is listed already, its entry is reused. If that entry was a warning (column
    // 0), it becomes a fault, so the warning count drops by one.
    if (it != FErrors.end() && it->Key() == error.Key()) {
        if (it->Warning) --FWarningCount;
        it->Message = message;
        it->Warning = false;
        // The location of the entry stays the same and only its message changes, so only the
        // colError cell is signalled.
        if (FUpdateDepth == 0) Q_EMIT dataChanged(this->index(int(index), colError), this->index(int(index), colError));
        return;
    }
    InsertError(index, std::move(error));
}

void TImportErrorList::InsertError(std::size_t index, TImportError error)
{
    if (FUpdateDepth == 0) beginInsertRows({}, int(index), int(index));
    FErrors.insert(FErrors.begin() + std::ptrdiff_t(index), std::move(error));
    if (FUpdateDepth == 0) endInsertRows();
}

void TImportErrorList::RemoveError(int rowNumber, int column)
{
    const int index = IndexOf(rowNumber, column);
    if (index < 0) return;
    if (FUpdateDepth == 0) beginRemoveRows({}, index, index);
    if (FErrors[std::size_t(index)].Warning) --FWarningCount;
    FErrors.erase(FErrors.begin() + index);
    if (FUpdateDepth == 0) endRemoveRows();
}

void TImportErrorList::RemoveRow(int rowNumber)
{
    // The smallest key a row can have is row * 10, which is its warning. For row 4, the row's
    // entries have keys 40 to 49, and Key puts all of them in one run.
    const auto first = LowerBound(std::int64_t(rowNumber) * 10);
    auto last = first;
    while (last != FErrors.end() && last->RowNumber == rowNumber) ++last;
    const int firstIndex = int(first - FErrors.begin());
    if (first != last) {
        if (FUpdateDepth == 0) beginRemoveRows({}, firstIndex, int(last - FErrors.begin()) - 1);
        FWarningCount -= int(std::count_if(first, last, [](const TImportError& e) { return e.Warning; }));
        FErrors.erase(first, last);
        if (FUpdateDepth == 0) endRemoveRows();
    }
    // Renumbering keeps the order: every entry after the row moves up by the same step.
    for (auto it = FErrors.begin() + firstIndex; it != FErrors.end(); ++it) --it->RowNumber;
    // Only the location text of the shifted entries changes, so only that column is signalled,
    // from firstIndex to the end.
    if (FUpdateDepth == 0 && firstIndex < Count())
        Q_EMIT dataChanged(index(firstIndex, colLocation), index(Count() - 1, colLocation), {Qt::DisplayRole});
}

void TImportErrorList::Clear()
{
    // An empty list sends no reset.
    if (FErrors.empty()) return;
    if (FUpdateDepth == 0) beginResetModel();
    FErrors.clear();
    FWarningCount = 0;
    if (FUpdateDepth == 0) endResetModel();
}

void TImportErrorList::SetWarnings(const std::vector<std::pair<int, QString>>& warnings)
{
    // With no warning to remove and none to add, the list is already right and no reset is needed.
    if (FWarningCount == 0 && warnings.empty()) return;
    // The rebuild reaches the views as a single reset, and the bracket closes even if an exception
    // leaves this function.
    const TUpdate bracket(*this);
    std::vector<TImportError> merged;
    merged.reserve(FErrors.size() - std::size_t(FWarningCount) + warnings.size());
    auto next = warnings.begin();
    // Both are in order of their keys: a warning (column 0) stands before its row's faults.
    for (TImportError& error : FErrors) {
        if (error.Warning) continue;
        // A key of row * 10 is below every key of that row's faults. So a warning on row 3 (key
        // 30) lands before the fault 3-1 (key 31).
        for (; next != warnings.end() && std::int64_t(next->first) * 10 < error.Key(); ++next)
            merged.push_back({next->first, 0, next->second, true});
        // The fault is moved out of FErrors. This is fine because FErrors is replaced as a whole
        // just below.
        merged.push_back(std::move(error));
    }
    // Warnings on rows after the last fault are still left here, and they go at the end.
    for (; next != warnings.end(); ++next) merged.push_back({next->first, 0, next->second, true});
    FErrors = std::move(merged);
    FWarningCount = int(warnings.size());
}

void TImportErrorList::BeginUpdate()
{
    // Only the outermost BeginUpdate opens the reset; nested calls only count.
    if (FUpdateDepth++ == 0) beginResetModel();
}

void TImportErrorList::EndUpdate()
{
    if (--FUpdateDepth == 0) endResetModel();
}

int TImportErrorList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

int TImportErrorList::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant TImportErrorList::data(const QModelIndex& index, int role) const
{
    // A view may ask about a stale index after the list has shrunk.
    if (!index.isValid() || index.row() >= Count()) return {};
    const TImportError& error = At(index.row());
    switch (role) {
    case Qt::DisplayRole: return index.column() == colLocation ? error.Location() : error.Message;
    case Qt::ForegroundRole:
        // A warning reads apart from the faults.
        if (error.Warning) return QColor(0x9A, 0x5B, 0x00);
        return {};
    case Qt::TextAlignmentRole:
        // Row numbers are right-aligned so their digits line up in the location column.
        if (index.column() == colLocation) return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant TImportErrorList::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the horizontal header has text; the vertical header gets nothing.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case colLocation: return QStringLiteral("場所");
    case colError: return QStringLiteral("エラー内容");
    default: return {};
    }
}
