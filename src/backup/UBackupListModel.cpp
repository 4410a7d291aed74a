/*
 * Builds the table behind the restore window from a backup folder. Load walks the folder's files
 * in reverse order, reads each one's summary, and swaps the whole row list in under one model
 * reset. The views then call rowCount, data and headerData, which reach FRows only through RowAt,
 * so an out-of-range row gives an empty value instead of failing. A row whose summary could not be
 * read still shows its time, with a cannot-read text in the events column and blanks after it.
 */
#include "backup/UBackupListModel.h"

#include <QDateTime>
#include <QTimeZone>

QString LocalTimeText(const QString& storedUtc)
{
    // The stored text carries no zone. Parsing gives a local time, and setTimeZone relabels it as
    // UTC without moving its clock fields, so toLocalTime then shifts it by the local offset, e.g.
    // 00:00 stored shows as 09:00 in a UTC+9 zone.
    QDateTime time = QDateTime::fromString(storedUtc, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Text that does not parse is shown as stored rather than blanked.
    if (!time.isValid()) return storedUtc;
    time.setTimeZone(QTimeZone::utc());
    return time.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}

void TBackupListModel::Load(const TBackupFolder& folder)
{
    // Rows are built in a local vector first, so a view never sees a half-filled list and the
    // reset happens once, after every file is read.
    std::vector<TBackupRow> rows;
    const std::vector<TBackupFile> files = folder.Files();
    for (auto file = files.rbegin(); file != files.rend(); ++file) {
        TBackupRow row{*file, std::nullopt};
        try {
            row.Summary = TBackup::ReadSummary(file->Path);
        } catch (const std::exception&) {
            // Listed all the same, as a backup that cannot be read.
        }
        rows.push_back(std::move(row));
    }
    beginResetModel();
    FRows = std::move(rows);
    endResetModel();
}

void TBackupListModel::Clear()
{
    beginResetModel();
    FRows.clear();
    endResetModel();
}

const TBackupRow* TBackupListModel::RowAt(int row) const
{
    // Any index outside 0..size-1, including the -1 of an invalid QModelIndex, gives nullptr.
    return row >= 0 && row < int(FRows.size()) ? &FRows[std::size_t(row)] : nullptr;
}

// A flat table: any valid parent has no children.
int TBackupListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(FRows.size()); }

int TBackupListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TBackupListModel::data(const QModelIndex& index, int role) const
{
    const TBackupRow* row = RowAt(index.row());
    if (!row) return {};
    // The two number columns are right-aligned; every other role except display gives nothing.
    if (role == Qt::TextAlignmentRole && (index.column() == colEvents || index.column() == colCategories))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case colTime: return row->File.Time.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    case colEvents: return row->Summary ? QString::number(row->Summary->Events) : QStringLiteral("読み取れません");
    case colCategories: return row->Summary ? QString::number(row->Summary->Categories) : QString();
    // The latest change is kept as UTC text and shown in local time.
    case colLatestChange: return row->Summary ? LocalTimeText(row->Summary->LatestChange) : QString();
    default: return {};
    }
}

QVariant TBackupListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case colTime: return QStringLiteral("バックアップの日時");
    case colEvents: return QStringLiteral("イベント");
    case colCategories: return QStringLiteral("カテゴリー");
    case colLatestChange: return QStringLiteral("最後の変更");
    default: return {};
    }
}
