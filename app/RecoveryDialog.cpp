/*
 * Builds the "Recovery Mode" question as a dialog and asks it. The question sits in a read-only,
 * frameless text box that fits its height to the wrapped text. Below it are Now, Peak and Cancel
 * buttons, and each button ends the dialog with its own result code. Execute runs the dialog
 * through the program's prompter and turns that result into the device key.
 */
#include "RecoveryDialog.h"

#include "platform/ui/Prompts.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtMath>

TdlgRecoveryMode::TdlgRecoveryMode(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgRecoveryMode"));
    setWindowTitle(QStringLiteral("Recovery Mode"));
    auto *layout = new QVBoxLayout(this);
    Memo = new QTextEdit(this);
    Memo->setReadOnly(true);
    Memo->setFrameShape(QFrame::NoFrame);
    // The height is fitted to the document below, so the text never needs to scroll.
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One sentence, wrapped at the memo's width.
    Memo->setPlainText(QStringLiteral("Do you want to start Recovery Mode from the Peak ")
                       + QStringLiteral("Heart Rate, or starting Now?"));
    // Selecting the whole document lets the centring merge into every block, not just the one
    // under the cursor.
    QTextCursor all(Memo->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    all.mergeBlockFormat(centred);
    // As high as its lines, whatever the font makes of them.
    connect(Memo->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this](const QSizeF &size) {
                // The fixed height is the laid-out text height rounded up, plus the frame on top
                // and bottom. With NoFrame a 37.2-pixel document gives 38. adjustSize then refits
                // the dialog around the new height.
                Memo->setFixedHeight(qCeil(size.height()) + 2 * Memo->frameWidth());
                adjustSize();
            });
    layout->addWidget(Memo);
    auto *row = new QHBoxLayout;
    NowBtn = new QPushButton(QStringLiteral("Now"), this);
    PeakBtn = new QPushButton(QStringLiteral("Peak"), this);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    // As the default button, Now answers Enter.
    NowBtn->setDefault(true);
    row->addWidget(NowBtn);
    row->addWidget(PeakBtn);
    row->addWidget(CancelBtn);
    layout->addLayout(row);
    connect(NowBtn, &QPushButton::clicked, this, [this]() { done(mrNo); });
    connect(PeakBtn, &QPushButton::clicked, this, [this]() { done(mrYes); });
    // Esc and the window's close button end as Cancel does.
    connect(CancelBtn, &QPushButton::clicked, this, [this]() { done(mrCancel); });
    // The dialog is fixed at its natural width plus 40 pixels. The memo then takes the whole inner
    // width, which sets where the text wraps and so fires the height update above.
    setFixedWidth(sizeHint().width() + 40);
    Memo->setFixedWidth(width() - layout->contentsMargins().left() - layout->contentsMargins().right());
}

int TdlgRecoveryMode::Execute()
{
    const int result = Prompter().RunDialog(this);
    // Peak ends with mrYes and Now with mrNo, as the button connections set them. Every other
    // result, including mrCancel, falls to 8.
    return result == mrYes ? 10 : result == mrNo ? 9 : 8;
}
