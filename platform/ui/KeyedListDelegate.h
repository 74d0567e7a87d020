#pragma once

#include <QStyledItemDelegate>

// The key a list row carries (Qt::UserRole) when it is a separator.
constexpr int kSeparatorItemKey = -10;

// Draws the keyed name lists: a separator row is a line 5 pixels high across its middle;
// any other row shows its text from a quarter of the row height in, on the highlight colour
// when selected and on white otherwise.
class TKeyedListDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
