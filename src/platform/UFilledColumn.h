#pragma once
// A list's column that takes the room its list has beside the other columns, so that
// a wider window shows more of a long text instead of blank beside it. The widening
// is for display only: the column keeps the width it was given or the user dragged it
// to, shows at least that wide, and tells that width back for storing.
#include <QObject>
#include <QPointer>
#include <QWidget>

class QTableView;

class TFilledColumn : public QObject {
public:
    // Fills the given column of the table from now on; the column's present width is
    // the one it keeps.
    TFilledColumn(QTableView& table, int column);

    // The width the column keeps (given or dragged), whatever it shows.
    int Width() const { return FWidth; }
    // Keeps that width and shows the column at least that wide.
    void SetWidth(int width);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill();

    QTableView& FTable;
    // The list's viewport, whose size decides the room: kept as it was given, so that
    // the events it gets while the list is being destroyed are told apart without
    // asking the list.
    const QPointer<QWidget> FViewport;
    const int FColumn;
    int FWidth;
    bool FFilling = false;
};
