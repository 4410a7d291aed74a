/*
 * Keeps one table column filling the viewport width left over by the other visible columns, while
 * separately remembering the width it was given or dragged to, below which it never shows. Header
 * resizes and viewport resize events both lead to Fill; FFilling marks Fill's own resize, so the
 * header signal it raises neither changes the kept width nor fills again.
 */
#include "platform/UFilledColumn.h"

#include <QEvent>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QTableView>

#include <algorithm>

TFilledColumn::TFilledColumn(QTableView& table, int column)
    : QObject(&table), FTable(table), FViewport(table.viewport()), FColumn(column),
      FWidth(table.horizontalHeader()->sectionSize(column))
{
    QHeaderView* const header = table.horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int newSize) {
        if (FFilling) return;
        // A width set on the column itself (a drag of its edge, or by the window) is the
        // one it keeps; another column's new width changes the room left.
        if (logical == FColumn) FWidth = newSize;
        Fill();
    });
    FViewport->installEventFilter(this);
}

void TFilledColumn::SetWidth(int width)
{
    FWidth = width;
    Fill();
}

bool TFilledColumn::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == FViewport) Fill();
    return QObject::eventFilter(watched, event);
}

void TFilledColumn::Fill()
{
    const QHeaderView* const header = FTable.horizontalHeader();
    if (FColumn >= header->count() || header->isSectionHidden(FColumn)) return;
    int others = 0;
    for (int column = 0; column < header->count(); ++column)
        if (column != FColumn && !header->isSectionHidden(column)) others += header->sectionSize(column);
    const int room = FViewport->width() - others;
    // With a viewport 800 wide and others at 300, room is 500, so a kept width of 200 shows as
    // 500; at 400 wide room is 100, so the column stays at 200.
    const int shown = std::max({FWidth, room, header->minimumSectionSize()});
    if (header->sectionSize(FColumn) == shown) return;
    const QScopedValueRollback filling(FFilling, true);
    FTable.horizontalHeader()->resizeSection(FColumn, shown);
}
