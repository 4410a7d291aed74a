#pragma once
// The import table: the rows read from an import file, as Unicode text, shown and
// edited in the import dialog's list. Column 0 is the row's position from 1 and
// read-only; the date, title, detail, 29 February rule, kind and notice cells are editable. Values are kept whole
// whatever their length; the column widths only size the list.
#include "formats/UCsvImport.h"

#include <QAbstractTableModel>
#include <vector>

class TImportTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn {
        colNumber = 0,
        colDate = 1,
        colTitle = 2,
        colContent = 3,
        colLeapRule = 4,
        colKind = 5,
        colNotice = 6
    };
    static constexpr int ColumnCount = 7;

    explicit TImportTable(QObject* parent = nullptr);

    // Replaces every row.
    void SetRows(std::vector<TImportRecord> rows);
    void Clear();
    void RemoveRow(int row);

    int Count() const { return int(FRows.size()); }
    const TImportRecord& Row(int row) const { return FRows[std::size_t(row)]; }
    const std::vector<TImportRecord>& Rows() const { return FRows; }
    // The text of a cell; the Number column gives the row's position from 1.
    QString CellText(int row, int column) const;
    // Writes a text cell (date, title or detail) and reports it with CellEdited.
    void SetCellText(int row, int column, const QString& text);

    // The field header and the width in characters of each column.
    static QString Header(int column);
    static int DisplayWidth(int column);

    // Why a cell is faulty: the one rule of the error list and of the painting. A date
    // must be given and be a calendar date (a month and day alone, --MM-DD, lacks its
    // year); a title must be given (blanks are a title); the 29 February rule and the kind
    // must be one of their texts, the notice days 通知しない, 当日 or a number of days. The
    // Number and detail cells are never faulty.
    enum class TFault { None, NoDate, WrongDate, NoTitle, NoYear, WrongLeapRule, WrongKind, WrongNotice };
    static TFault CellFault(int column, const QString& text);
    // The error list's message for a faulty cell. A long value is quoted by its first
    // QuotedLength characters and "…", so a message stays short whatever the file holds.
    static QString FaultMessage(TFault fault, const QString& text);
    static constexpr int QuotedLength = 50;
    // A cell shows at most this many characters (more than the widest column can show),
    // so painting and sizing never measure a whole long value; editing gets it whole.
    static constexpr int ShownLength = 1000;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

Q_SIGNALS:
    // A cell's text was written by an edit.
    void CellEdited(int row, int column);

private:
    QString* Field(int row, int column);

    std::vector<TImportRecord> FRows;
};
