/*
 * Implements the event list's table model. Reset swaps in the events and their per-row occasion
 * texts inside one model reset, while ReplaceRow and SetDatePattern change cells in place and
 * announce only the range they touched. data builds each cell's text from the held event when a
 * view asks for it. EventAt is the bounds check every per-row read passes through, so an index
 * outside the rows yields an empty value. The static DateText and RowFaultText are shared with the
 * search results model, so both lists render dates and faults alike.
 */
#include "views/UEventListModel.h"

#include "common/UCalendar.h"
#include "common/UDatePattern.h"

#include <QStringList>

TEventListModel::TEventListModel(QObject* parent) : QAbstractTableModel(parent) { }

void TEventListModel::SetDatePattern(const QString& datePattern)
{
    FDatePattern = datePattern;
    // Only the date column depends on the pattern, so only it is announced; an empty list has no
    // valid range to name, hence the check.
    if (!FEvents.empty()) Q_EMIT dataChanged(index(0, colDate), index(Count() - 1, colDate));
}

// Passes an empty vector of occasions, which the resize in the other overload fills with one empty
// string per event.
void TEventListModel::Reset(TEventList&& events) { Reset(std::move(events), {}); }

void TEventListModel::Reset(TEventList&& events, std::vector<QString>&& occasions)
{
    beginResetModel();
    FEvents = std::move(events);
    FOccasions = std::move(occasions);
    // Padding or cutting the occasion texts to the event count keeps FOccasions[row] in range for
    // every row, whatever length the caller passed.
    FOccasions.resize(FEvents.size());
    endResetModel();
}

void TEventListModel::ReplaceRow(int row, std::unique_ptr<TEvent> event)
{
    // A row outside the list or a null event is ignored, and no signal is sent.
    if (!EventAt(row) || !event) return;
    FEvents[size_t(row)] = std::move(event);
    // Date through title are the columns the event supplies; the occasion text is held apart from
    // the event and stays as it was.
    Q_EMIT dataChanged(index(row, colDate), index(row, colTitle));
}

const TEvent* TEventListModel::EventAt(int row) const
{
    if (row < 0 || row >= Count()) return nullptr;
    return FEvents[size_t(row)].get();
}

int TEventListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

int TEventListModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid()) return 0;
    // The fourth column, when shown, is colOccasion.
    return FShowOccasions ? 4 : 3;
}

QString TEventListModel::DateText(const TEvent& event, const QString& datePattern)
{
    return DateText(event.Date(), datePattern);
}

QString TEventListModel::DateText(int date, const QString& datePattern)
{
    // A stored date whose parts form no calendar day (month 13, say) is written as zero-padded
    // digits such as "2023-13-05", since no QDate can hold it.
    const int year = YearOf(date), month = MonthOf(date), day = DayOf(date);
    if (!IsValidDate(year, month, day)) {
        return QStringLiteral("%1-%2-%3")
            .arg(year, 4, 10, QLatin1Char('0'))
            .arg(month, 2, 10, QLatin1Char('0'))
            .arg(day, 2, 10, QLatin1Char('0'));
    }
    return FormatDatePattern(datePattern, QDate(year, month, day));
}

QString TEventListModel::RowFaultText(unsigned faults)
{
    // Each set fault bit adds one line, in this fixed order; faults of zero give an empty string.
    QStringList texts;
    if (faults & RowFaultNoCategory) texts << QStringLiteral("カテゴリーがありません");
    if (faults & RowFaultNoDate) texts << QStringLiteral("日付が正しくありません");
    if (faults & RowFaultMonthDayDisagrees) texts << QStringLiteral("月日が日付と合いません");
    return texts.join(QLatin1Char('\n'));
}

QVariant TEventListModel::data(const QModelIndex& index, int role) const
{
    const TEvent* event = EventAt(index.row());
    if (!event) return {};
    // The mark stands before the title, where the column has room; the date column is too
    // narrow to take it without cutting the date. Every cell of the row names the faults.
    if (FMarkFaultyRows && (role == Qt::DisplayRole || role == Qt::ToolTipRole)) {
        // On a faulty row the tooltip of every column is the fault text, so the date column's
        // years tooltip below is never reached for it.
        if (const unsigned faults = event->RowFaults(); faults != NoRowFault) {
            if (role == Qt::ToolTipRole) return RowFaultText(faults);
            if (index.column() == colTitle) return QString(QStringLiteral("⚠ ") + event->Title());
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() == colDate)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    // With the shown day in 2024, an event of 2020 gives "4年前" and one of 2024 gives "今年"; a later
    // year gives negative years and falls through to the date text.
    if (role == Qt::ToolTipRole && index.column() == colDate && FShownDay.isValid()) {
        const int years = FShownDay.year() - event->Year();
        if (years >= 1) return QStringLiteral("%1年前").arg(years);
        if (years == 0) return QStringLiteral("今年");
    }
    switch (index.column()) {
    case colDate: return DateText(*event, FDatePattern);
    case colCategory: return event->CategoryName();
    case colTitle: return event->Title();
    // After every Reset, FOccasions is exactly as long as FEvents, so a row that passed EventAt
    // indexes it directly.
    case colOccasion: return FOccasions[size_t(index.row())];
    default: return {};
    }
}

QVariant TEventListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case colDate: return QStringLiteral("日付");
    case colCategory: return QStringLiteral("カテゴリー");
    case colTitle: return QStringLiteral("タイトル");
    // Column 3 has a heading only while the occasion column is shown.
    case colOccasion: return FShowOccasions ? QVariant(QStringLiteral("節目")) : QVariant();
    default: return {};
    }
}
