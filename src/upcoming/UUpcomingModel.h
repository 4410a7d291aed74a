#pragma once
// The events falling on the coming days, shown as six read-only columns: the day an
// event falls on, how far that day is from the first day of the list, what the day is
// for the event (経過: "満3歳", "三回忌", "四十九日", else the years since the recorded date),
// the recorded date, the category, the title and the event's notice, marked where the row
// is due on the first day. The model owns the rows it shows.
#include "storage/MEvent.h"

#include <QAbstractTableModel>
#include <QDate>

class TUpcomingModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { colDay = 0, colUntil, colYears, colRecorded, colCategory, colTitle, colNotice, ColumnCount };

    explicit TUpcomingModel(QObject* parent = nullptr);

    // Shows these rows in place of the old ones: the falling day in dayPattern, the
    // recorded date in recordedPattern, and the days counted from the list's first day
    // (named as from today when the list starts today).
    void Reset(TEventOccurrenceList occurrences, const QDate& first, const QDate& today, const QString& dayPattern,
               const QString& recordedPattern);
    // The row's event and day; nullptr outside the rows.
    const TEventOccurrence* OccurrenceAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Whether the row's day is within its event's notice days from the list's first day.
    bool IsDue(int row) const;

private:
    TEventOccurrenceList FOccurrences;
    QDate FFirst;
    QDate FToday;
    QString FDayPattern;
    QString FRecordedPattern;
};
