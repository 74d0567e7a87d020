#pragma once

#include <QLabel>

// A one-line label that keeps to the room it is given: a text too long for it ends in "…" and
// shows whole as the label's tip.
class TElidedLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

    // The text as it shows in the label's present width.
    QString ShownText() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
};
