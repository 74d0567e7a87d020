/*
 * Draws and sizes the label from its elided text, and offers the full text as a tip only when
 * eliding shortened it.
 */
#include "ElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

QString TElidedLabel::ShownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize TElidedLabel::minimumSizeHint() const
{
    // Room for a few letters and the ellipsis; the layout gives it more when it has more.
    QSize size = QLabel::minimumSizeHint();
    // Takes the smaller of the plain label's hint and the width of a few letters, so a long text
    // never widens the minimum.
    size.setWidth(qMin(size.width(), fontMetrics().horizontalAdvance(QStringLiteral("Wwww…"))));
    return size;
}

void TElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), ShownText(),
                          foregroundRole());
}

bool TElidedLabel::event(QEvent *event)
{
    // A tip set on the label wins; otherwise the full text shows only when the label shortened it.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && ShownText() != text()) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(event);
}
