#pragma once
// A list's column made wide enough to show a text whole, with the room a cell keeps
// beside its text; a column wide enough already keeps its width.
#include <QFontMetrics>
#include <QHeaderView>
#include <QString>
#include <QTableView>

inline void WidenColumnToShow(QTableView& table, int column, const QString& text)
{
    const int needed = table.fontMetrics().horizontalAdvance(text) + 16;
    if (table.columnWidth(column) < needed) table.setColumnWidth(column, needed);
}
