#pragma once
// A list of events shown as three read-only columns: the event's own date in a date
// pattern, its category's name and its title; the day list adds a fourth, what the day
// is for the event (節目). The model owns the events it shows and
// builds nothing per cell, so a list of a million events shows at once. Every change
// of the rows is one call that tells the views itself.
#include "storage/MEvent.h"

#include <QAbstractTableModel>
#include <memory>
#include <vector>

class TEventListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { colDate = 0, colCategory = 1, colTitle = 2, colOccasion = 3 };

    explicit TEventListModel(QObject* parent = nullptr);

    // The pattern of the date column (set before the rows, or the views repaint).
    void SetDatePattern(const QString& datePattern);
    // Shows these events, in this order, instead of the current ones.
    void Reset(TEventList&& events);
    // The same with the text of each event's day, for the column 節目.
    void Reset(TEventList&& events, std::vector<QString>&& occasions);
    // Shows the column 節目 after the title. Off by default.
    void SetShowOccasions(bool show) { FShowOccasions = show; }
    void Clear() { Reset({}); }
    // Puts event in place of the event of row.
    void ReplaceRow(int row, std::unique_ptr<TEvent> event);

    // The event of row; nullptr outside the rows.
    const TEvent* EventAt(int row) const;
    const TEventList& Events() const { return FEvents; }
    int Count() const { return int(FEvents.size()); }
    // The day on show: a date cell's tooltip then tells the years since the recorded
    // date ("N年前") when there is at least one, and "今年" for a date of the year on
    // show.
    void SetShownDay(const QDate& day) { FShownDay = day; }
    // Marks the rows read from a stored row that breaks the table's meaning (TRowFault):
    // "⚠ " before the title, and a tooltip on each cell that names the faults. Off by default.
    void SetMarkFaultyRows(bool mark) { FMarkFaultyRows = mark; }

    // The faults of a stored row in the user's words, one per line; empty for a sound row.
    static QString RowFaultText(unsigned faults);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The text of the date column for one event. A stored date that is no calendar
    // date shows its digits as yyyy-mm-dd instead of failing.
    static QString DateText(const TEvent& event, const QString& datePattern);
    // The same for a full date as stored.
    static QString DateText(int date, const QString& datePattern);

private:
    TEventList FEvents;
    std::vector<QString> FOccasions;
    bool FShowOccasions = false;
    QString FDatePattern;
    QDate FShownDay;
    bool FMarkFaultyRows = false;
};
