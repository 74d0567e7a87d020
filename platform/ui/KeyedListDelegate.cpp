/*
 * Sizes and draws the rows of keyed name lists, telling separators from named rows by the key
 * under Qt::UserRole.
 */
#include "KeyedListDelegate.h"

#include <QPainter>

QSize TKeyedListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (index.data(Qt::UserRole).toInt() == kSeparatorItemKey)
        size.setHeight(5);
    return size;
}

void TKeyedListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    // The whole row is filled first, white when it is not selected, whatever the palette says.
    painter->fillRect(r, selected ? option.palette.highlight() : QBrush(Qt::white));
    if (index.data(Qt::UserRole).toInt() == kSeparatorItemKey) {
        painter->setPen(option.palette.text().color());
        painter->drawLine(r.left(), r.center().y(), r.right(), r.center().y());
        return;
    }
    painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
    // The text is indented by a quarter of the row height: 4 pixels on a 16-pixel row.
    painter->drawText(r.adjusted(r.height() / 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                      index.data(Qt::DisplayRole).toString());
}
