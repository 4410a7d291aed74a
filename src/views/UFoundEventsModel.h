#pragma once
// What a search found, shown as three read-only columns: the event's own date in a date
// pattern, its category's name and its title. The rows are held compactly (TFoundEvents)
// and every cell is made when a view asks for it, so a list of a million events stays
// small. A row read from a stored row that breaks the table's meaning is marked: "⚠ "
// before the title, and a tooltip on each cell that names the faults.
#include "storage/MEvent.h"

#include <QAbstractTableModel>

class TFoundEventsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { colDate = 0, colCategory = 1, colTitle = 2 };

    explicit TFoundEventsModel(QObject* parent = nullptr);

    // The pattern of the date column (set before the rows, or the views repaint).
    void SetDatePattern(const QString& datePattern);
    // Shows these events, in this order, instead of the current ones.
    void Reset(TFoundEvents&& found);
    void Clear() { Reset({}); }
    // Puts event in place of the event of row.
    void ReplaceRow(int row, const TEvent& event);

    const TFoundEvents& Found() const { return FFound; }
    int Count() const { return FFound.Count(); }
    bool HasRow(int row) const { return row >= 0 && row < Count(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TFoundEvents FFound;
    QString FDatePattern;
};
