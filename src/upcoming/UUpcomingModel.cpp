/*
 * Holds the occurrences the upcoming window reads and gives each as a row of date, days until,
 * years, recorded date, category, title and notice. Reset swaps the list together with the first
 * day, today and the two date patterns; data formats each cell from them only when a view asks,
 * and IsDue is worked out again per cell rather than stored.
 */
#include "upcoming/UUpcomingModel.h"

#include "common/UDatePattern.h"
#include "common/UNoticeText.h"
#include "common/UOccasionText.h"
#include "views/UEventListModel.h"

TUpcomingModel::TUpcomingModel(QObject* parent) : QAbstractTableModel(parent) { }

void TUpcomingModel::Reset(TEventOccurrenceList occurrences, const QDate& first, const QDate& today,
                           const QString& dayPattern, const QString& recordedPattern)
{
    // Rows and the values they are written with change within one reset, so a view never shows new
    // rows with old patterns.
    beginResetModel();
    FOccurrences = std::move(occurrences);
    FFirst = first;
    FToday = today;
    FDayPattern = dayPattern;
    FRecordedPattern = recordedPattern;
    endResetModel();
}

const TEventOccurrence* TUpcomingModel::OccurrenceAt(int row) const
{
    // Any row outside the list, such as the -1 of no selection, gives null, which callers take as
    // no event.
    if (row < 0 || row >= int(FOccurrences.size())) return nullptr;
    return &FOccurrences[size_t(row)];
}

bool TUpcomingModel::IsDue(int row) const
{
    const TEventOccurrence* occurrence = OccurrenceAt(row);
    if (!occurrence) return false;
    const TEvent& event = *occurrence->Event;
    // A row is due only when the day DueDay gives for the list's first day and the event's date,
    // 29 February rule and notice days is this row's own day.
    return TNoticeRule::DueDay(FFirst, event.StoredDateInd(), event.NonLeapYearProc(), event.NoticeDays()) ==
        occurrence->Day;
}

int TUpcomingModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FOccurrences.size());
}

int TUpcomingModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TUpcomingModel::data(const QModelIndex& index, int role) const
{
    const TEventOccurrence* occurrence = OccurrenceAt(index.row());
    if (!occurrence) return {};
    const TEvent& event = *occurrence->Event;
    // Alignment is answered for every column before the role filter below; all but the category
    // and title align right.
    if (role == Qt::TextAlignmentRole && index.column() != colCategory && index.column() != colTitle)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    // The notice tooltip says whether notice starts on this day, not the cell text again.
    if (index.column() == colNotice && role == Qt::ToolTipRole) {
        return IsDue(index.row()) ? QStringLiteral("この日から通知します (%1)").arg(NoticeDaysText(event.NoticeDays()))
                                  : QStringLiteral("まだ通知しません (%1)").arg(NoticeDaysText(event.NoticeDays()));
    }
    // Other columns give their text as tooltip too, so a cut-off cell can be read whole.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    switch (index.column()) {
    case colDay: return FormatDatePattern(FDayPattern, occurrence->Day);
    case colUntil: return DaysUntilText(FFirst, occurrence->Day, FToday);
    case colYears: return occurrence->Occasion();
    case colRecorded: return TEventListModel::DateText(event, FRecordedPattern);
    case colCategory: return event.CategoryName();
    case colTitle: return event.Title();
    // A due row is marked before its notice, so that the due rows stand out in the column.
    case colNotice:
        return QString((IsDue(index.row()) ? QStringLiteral("● ") : QString()) + NoticeDaysText(event.NoticeDays()));
    default: return {};
    }
}

QVariant TUpcomingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the column titles come from here; the rows get no labels.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case colDay: return QStringLiteral("日付");
    case colUntil: return QStringLiteral("あと");
    case colYears: return QStringLiteral("経過");
    case colRecorded: return QStringLiteral("記録日");
    case colCategory: return QStringLiteral("カテゴリー");
    case colTitle: return QStringLiteral("タイトル");
    case colNotice: return QStringLiteral("通知");
    default: return {};
    }
}
