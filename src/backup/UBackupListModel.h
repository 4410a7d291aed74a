#pragma once
// The rows of the restore window: each backup with what it holds, newest first.
#include "storage/UBackupFolder.h"

#include <QAbstractTableModel>
#include <optional>
#include <vector>

// One backup and its summary; no summary when the file could not be read.
struct TBackupRow {
    TBackupFile File;
    std::optional<TBackupSummary> Summary;
};

class TBackupListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { colTime, colEvents, colCategories, colLatestChange, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    // Reads the backups of the folder and what each holds, newest first.
    void Load(const TBackupFolder& folder);
    void Clear();
    const TBackupRow* RowAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<TBackupRow> FRows;
};

// A stored time (UTC, "yyyy-MM-dd HH:mm:ss") as the local time the user reads.
QString LocalTimeText(const QString& storedUtc);
