#pragma once
// One row of a list is the one the commands act on: the current row, which is always
// the selected row too. Moving the current cell (arrows with Ctrl held, a program
// call) selects its row; taking the selection away (Ctrl+click on the selected row, a
// click below the last row) leaves no current row. So what a pane shows beside the
// list and what a command acts on can never be two different rows.
#include <QAbstractItemView>
#include <QItemSelectionModel>

inline void TieCurrentRowToSelection(QAbstractItemView& list)
{
    QItemSelectionModel* const selection = list.selectionModel();
    QObject::connect(selection, &QItemSelectionModel::currentChanged, &list, [selection](const QModelIndex& current) {
        if (current.isValid() && !selection->isRowSelected(current.row(), current.parent()))
            selection->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    });
    QObject::connect(selection, &QItemSelectionModel::selectionChanged, &list, [selection] {
        if (!selection->hasSelection() && selection->currentIndex().isValid()) selection->clearCurrentIndex();
    });
}
