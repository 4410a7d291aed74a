/*
 * Keeps the category rows in a vector and reports each change to attached views through Qt's
 * begin/end reset, insert and remove calls or through dataChanged. The delegate paints a row and
 * answers clicks from the same three rectangles, so what is drawn and what is hit always agree:
 * the "Delete" picture is anchored at the row's right end, "Edit" is shifted left from it, and the
 * name starts at the left with the width the list last set.
 */
#include "dialogs/UCategoryItems.h"

#include <QApplication>
#include <QPainter>

// A flat list has rows only under the invisible root, so any valid parent has none.
int TCategoryItems::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant TCategoryItems::data(const QModelIndex& index, int role) const
{
    // A row past the end, for example from a stale index, yields an empty QVariant rather than
    // reading out of range.
    if (!index.isValid() || index.row() >= Count()) return {};
    const TCategoryItem& item = Item(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: return item.Name;
    case IdRole: return item.Id;
    default: return {};
    }
}

void TCategoryItems::Clear()
{
    beginResetModel();
    FItems.clear();
    endResetModel();
}

void TCategoryItems::Append(const TCategoryItem& item)
{
    beginInsertRows(QModelIndex(), Count(), Count());
    FItems.push_back(item);
    endInsertRows();
}

void TCategoryItems::SetItem(int row, const TCategoryItem& item)
{
    // at() throws on a bad row before any signal is sent, so views never hear of a change that did
    // not happen.
    FItems.at(static_cast<size_t>(row)) = item;
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed);
}

void TCategoryItems::Remove(int row)
{
    // There is no range check here, so row must exist; beginRemoveRows has to run before the erase
    // so views still see the old row.
    beginRemoveRows(QModelIndex(), row, row);
    FItems.erase(FItems.begin() + row);
    endRemoveRows();
}

TCategoryItemDelegate::TCategoryItemDelegate(QIcon editPicture, QIcon deletePicture, QObject* parent)
    : QStyledItemDelegate(parent), FEditPicture(std::move(editPicture)), FDeletePicture(std::move(deletePicture))
{
}

QRect TCategoryItemDelegate::NameRect(const QRect& row) const
{
    // A very narrow list makes the computed name width negative; it is clamped to an empty
    // rectangle.
    return QRect(row.left() + ItemSpacing, row.top(), qMax(0, FNameWidth), row.height());
}

QRect TCategoryItemDelegate::DeleteRect(const QRect& row)
{
    // For a row from x 0 to 299 that is 36 high: end = 300 - 10 = 290, so Delete spans x 268 to
    // 289 at y 7, and Edit spans x 238 to 259.
    const int end = row.right() + 1 - ItemSpacing;
    return QRect(end - PictureWidth, row.top() + (row.height() - PictureWidth) / 2, PictureWidth, PictureWidth);
}

QRect TCategoryItemDelegate::EditRect(const QRect& row) { return DeleteRect(row).translated(-EditOffset, 0); }

TCategoryItemObject TCategoryItemDelegate::HitTest(const QRect& row, const QPoint& pos) const
{
    if (!row.contains(pos)) return TCategoryItemObject::None;
    // The pictures are tested before the name, so where a wide name rectangle overlaps them the
    // click goes to the picture.
    if (DeleteRect(row).contains(pos)) return TCategoryItemObject::Delete;
    if (EditRect(row).contains(pos)) return TCategoryItemObject::Edit;
    if (NameRect(row).contains(pos)) return TCategoryItemObject::Name;
    return TCategoryItemObject::None;
}

void TCategoryItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The background and selection as the style draws them, without text.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // Text and icon are cleared so the style draws only the background and selection; the elided
    // name is drawn below in its own rectangle.
    background.text.clear();
    background.icon = QIcon();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const QRect row = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    // save and restore keep this font and pen from leaking into the view's later painting.
    painter->save();
    painter->setFont(option.font);
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect nameRect = NameRect(row);
    const QString name =
        option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, nameRect.width());
    painter->drawText(nameRect, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, name);
    FEditPicture.paint(painter, EditRect(row));
    FDeletePicture.paint(painter, DeleteRect(row));
    painter->restore();
}

QSize TCategoryItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), RowHeight);
}

int CategoryNameWidth(int listWidth, int itemSpacing, int scrollBarWidth)
{
    // With listWidth 300, itemSpacing 10 and a 17-wide scroll bar: 300 - 20 - 30 - 22 - 17 = 211.
    return listWidth - (itemSpacing + itemSpacing) - TCategoryItemDelegate::EditOffset -
        TCategoryItemDelegate::PictureWidth - scrollBarWidth;
}
