/*
 * Holds the imported records as a flat Qt table model: the first column is worked out from the
 * row's position and is read-only. The other six columns map onto a record's text fields through
 * Field, the one place both SetCellText and setData write through. Views get the whole text for
 * editing but only a prefix for display, and every write raises dataChanged before CellEdited.
 * Header, DisplayWidth, CellFault and FaultMessage are static, so checks and messages apply to any
 * text, edited or not.
 */
#include "import/UImportTable.h"

#include "formats/UDateText.h"

namespace {

// A month and day without a year, as a vCard writes a birthday whose year is not known: --MM-DD.
bool IsMonthDayText(const QString& text)
{
    // The fixed shape is checked first, so mid below only reads positions 2–3 and 5–6; the day is
    // bounded by 31 whatever the month, so "--02-31" still counts as a month and day.
    if (text.size() != 7 || !text.startsWith(u"--") || text[4] != u'-') return false;
    bool monthOk = false, dayOk = false;
    const int month = text.mid(2, 2).toInt(&monthOk), day = text.mid(5, 2).toInt(&dayOk);
    return monthOk && dayOk && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// The first length characters of text, never cutting a character of two UTF-16 units in half.
QString Prefix(const QString& text, int length)
{
    if (text.size() <= length) return text;
    // A high surrogate as the last kept unit would be split from its low half, so one unit fewer
    // is kept: with length 50 and a pair at units 49 and 50, the prefix has 49 units.
    if (text.at(length - 1).isHighSurrogate()) --length;
    return text.left(length);
}

// A cell's text quoted in a message: a long value by its first QuotedLength characters and "…".
QString Quoted(const QString& text)
{
    return text.size() > TImportTable::QuotedLength ? Prefix(text, TImportTable::QuotedLength) + u'…' : text;
}

} // namespace

TImportTable::TImportTable(QObject* parent) : QAbstractTableModel(parent) { }

void TImportTable::SetRows(std::vector<TImportRecord> rows)
{
    beginResetModel();
    FRows = std::move(rows);
    endResetModel();
}

void TImportTable::Clear() { SetRows({}); }

void TImportTable::RemoveRow(int row)
{
    if (row < 0 || row >= Count()) return;
    beginRemoveRows({}, row, row);
    FRows.erase(FRows.begin() + row);
    endRemoveRows();
    // Every row after it now shows a number one lower.
    if (row < Count()) Q_EMIT dataChanged(index(row, colNumber), index(Count() - 1, colNumber), {Qt::DisplayRole});
}

QString* TImportTable::Field(int row, int column)
{
    // The pointer points into FRows and stays good only until the rows are replaced or one is
    // removed; the Number column has no field, so it yields null and cannot be written.
    if (row < 0 || row >= Count()) return nullptr;
    TImportRecord& record = FRows[std::size_t(row)];
    switch (column) {
    case colDate: return &record.Date;
    case colTitle: return &record.Title;
    case colContent: return &record.Content;
    case colLeapRule: return &record.LeapRule;
    case colKind: return &record.Kind;
    case colNotice: return &record.Notice;
    default: return nullptr;
    }
}

QString TImportTable::CellText(int row, int column) const
{
    if (row < 0 || row >= Count()) return {};
    const TImportRecord& record = FRows[std::size_t(row)];
    switch (column) {
    // Computed, not stored: row 0 shows "1", and a removal renumbers every row after it.
    case colNumber: return QString::number(row + 1);
    case colDate: return record.Date;
    case colTitle: return record.Title;
    case colContent: return record.Content;
    case colLeapRule: return record.LeapRule;
    case colKind: return record.Kind;
    case colNotice: return record.Notice;
    default: return {};
    }
}

void TImportTable::SetCellText(int row, int column, const QString& text)
{
    QString* field = Field(row, column);
    // An out-of-range row or the Number column is ignored without any signal.
    if (!field) return;
    *field = text;
    const QModelIndex cell = index(row, column);
    Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole, Qt::EditRole});
    // CellEdited follows dataChanged, so a listener that reads CellText already gets the new text.
    Q_EMIT CellEdited(row, column);
}

QString TImportTable::Header(int column)
{
    switch (column) {
    case colNumber: return QStringLiteral("項番");
    case colDate: return QStringLiteral("日付");
    case colTitle: return QStringLiteral("タイトル");
    case colContent: return QStringLiteral("詳細");
    case colLeapRule: return QStringLiteral("2月29日の扱い");
    case colKind: return QStringLiteral("種類");
    case colNotice: return QStringLiteral("通知");
    default: return {};
    }
}

int TImportTable::DisplayWidth(int column)
{
    switch (column) {
    case colNumber: return 4;
    case colDate: return 10;
    case colLeapRule: return 12;
    case colKind: return 10;
    case colNotice: return 10;
    // The title and detail columns, and any unknown column, take this default width.
    default: return 30;
    }
}

TImportTable::TFault TImportTable::CellFault(int column, const QString& text)
{
    switch (column) {
    // The order decides the fault: an empty date is NoDate, a text IsValidDateText accepts passes,
    // only a rejected text of the --MM-DD shape is NoYear, and any other rejected text is
    // WrongDate.
    case colDate:
        if (text.isEmpty()) return TFault::NoDate;
        if (IsValidDateText(text)) return TFault::None;
        return IsMonthDayText(text) ? TFault::NoYear : TFault::WrongDate;
    case colTitle: return text.isEmpty() ? TFault::NoTitle : TFault::None;
    case colLeapRule: return LeapRuleFromText(text) ? TFault::None : TFault::WrongLeapRule;
    case colKind: return OccasionKindFromText(text) ? TFault::None : TFault::WrongKind;
    case colNotice: return ParseNoticeDays(text) ? TFault::None : TFault::WrongNotice;
    default: return TFault::None;
    }
}

QString TImportTable::FaultMessage(TFault fault, const QString& text)
{
    switch (fault) {
    case TFault::NoDate: return QStringLiteral("日付を入力してください。");
    case TFault::WrongDate: {
        const QString quoted = text.size() > QuotedLength ? Prefix(text, QuotedLength) + u'…' : text;
        return QStringLiteral("正しい日付を入力してください。[%1]").arg(quoted);
    }
    case TFault::NoTitle: return QStringLiteral("タイトルを入力してください。");
    case TFault::NoYear: return QStringLiteral("年が不明です。年を含めた日付を入力してください。[%1]").arg(text);
    case TFault::WrongLeapRule:
        return QStringLiteral("2月29日の扱いは「スキップ」「2月28日」「3月1日」のいずれかを入力してください。[%1]")
            .arg(Quoted(text));
    case TFault::WrongKind:
        return QStringLiteral(
                   "種類は「誕生日」「記念日」「結婚記念日」「命日」「その他」のいずれかを入力してください。[%1]")
            .arg(Quoted(text));
    case TFault::WrongNotice:
        return QStringLiteral("通知は「通知しない」「当日」または1～365の日数を入力してください。[%1]")
            .arg(Quoted(text));
    default: return {};
    }
}

int TImportTable::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

int TImportTable::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TImportTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    switch (role) {
    // Display gets at most ShownLength units through Prefix: a 5000-character detail shows its
    // first 1000, while EditRole hands the editor the whole text.
    case Qt::DisplayRole: return Prefix(CellText(index.row(), index.column()), ShownLength);
    case Qt::EditRole: return CellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        if (index.column() == colNumber) return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

bool TImportTable::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Field is asked first, so a write to the Number column or to a row out of range is refused
    // with false and raises no signal.
    if (!index.isValid() || role != Qt::EditRole || !Field(index.row(), index.column())) return false;
    SetCellText(index.row(), index.column(), value.toString());
    return true;
}

Qt::ItemFlags TImportTable::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Every column but Number is editable, matching the columns Field gives a pointer for.
    if (index.isValid() && index.column() != colNumber) flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant TImportTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return Header(section);
}
