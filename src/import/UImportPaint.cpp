/*
 * Supplies the cell painting and editing of the import table, and the header drawing shared by
 * both lists. ImportCellBackground picks a cell's face from its column and from
 * TImportTable::CellFault on the cell's text. The delegate paints that face under the standard
 * cell content. The header view draws every section through DrawHeader instead of through the
 * style.
 */
#include "import/UImportPaint.h"

#include "import/UImportTable.h"

#include <QLineEdit>
#include <QPainter>
#include <limits>

namespace {

const QColor NumberFace(0xF5, 0xF5, 0xF5);
// The alpha of 0x80 lets the table's own background show through the red.
const QColor FaultyFace(0xFF, 0x00, 0x00, 0x80);
const QColor HeaderLine(0x69, 0x69, 0x69);
const QColor HeaderFace(0xF5, 0xF5, 0xF5);
// This is the width of the edge line: the face is shrunk by this much on the right and bottom.
constexpr qreal HeaderLineWidth = 0.25;

} // namespace

std::optional<QColor> ImportCellBackground(int column, const QString& text)
{
    // The number column always gets its own face, whatever its text; only the other columns are
    // checked for faults.
    if (column == TImportTable::colNumber) return NumberFace;
    if (TImportTable::CellFault(column, text) != TImportTable::TFault::None) return FaultyFace;
    return std::nullopt;
}

void TImportCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The whole value decides, not the part the cell shows.
    const auto face = ImportCellBackground(index.column(), index.data(Qt::EditRole).toString());
    // A cell without a special face is painted entirely in the standard way, selection included.
    if (!face) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The face stays visible in the selected row: the selection is laid over it
    // half-transparent instead of covering it.
    QStyleOptionViewItem plain(option);
    painter->fillRect(option.rect, *face);
    if (option.state & QStyle::State_Selected) {
        QColor highlight = option.palette.color(QPalette::Highlight);
        highlight.setAlpha(0x50);
        painter->fillRect(option.rect, highlight);
        // The selected state is cleared so that the base painting does not cover the face again
        // with an opaque highlight; the alpha of 0x50 keeps the face visible under the highlight.
        plain.state &= ~QStyle::State_Selected;
    }
    QStyledItemDelegate::paint(painter, plain, index);
}

QWidget* TImportCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // A QLineEdit accepts only 32767 characters by default. Raising the limit keeps a longer
    // imported text from being cut off as soon as its cell is opened.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setMaxLength(std::numeric_limits<int>::max());
    return editor;
}

void TImportCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // A cell merely passed through keeps its text exactly, line breaks included.
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && !line->isModified()) return;
    QStyledItemDelegate::setModelData(editor, model, index);
}

TImportHeaderView::TImportHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) { }

void TImportHeaderView::DrawHeader(QPainter& painter, const QRectF& bounds, const QString& headerText)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The whole rect is filled with the line colour, and then the shrunk face over it leaves only
    // a thin line visible on the right and bottom edges.
    painter.fillRect(bounds, HeaderLine);
    painter.fillRect(bounds.adjusted(0, 0, -HeaderLineWidth, -HeaderLineWidth), HeaderFace);
    painter.setPen(Qt::black);
    painter.drawText(bounds, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, u' ' + headerText);
    painter.restore();
}

void TImportHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // Without a model there is no header text, and an invalid rect has nowhere to draw.
    if (!rect.isValid() || !model()) return;
    DrawHeader(*painter, QRectF(rect), model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString());
}

QSize TImportHeaderView::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    // The added width matches the blank that DrawHeader puts before the text, so the header text
    // still fits in the section.
    size.rwidth() += fontMetrics().horizontalAdvance(u' ');
    return size;
}
