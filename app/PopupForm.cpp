#include "PopupForm.h"

#include "platform/core/EventLoopWait.h"
#include "platform/core/ProgramFolder.h"

#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QSoundEffect>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

TPopupShape::TPopupShape(QWidget *parent, QPalette::ColorRole role)
    : QWidget(parent), m_role(role)
{
}

void TPopupShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::Shadow), 1));
    p.setBrush(palette().color(m_role));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

TDlgPopupForm::TDlgPopupForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DlgPopupForm"));
    setAttribute(Qt::WA_TranslucentBackground);
    shpShadow = new TPopupShape(this, QPalette::Mid);
    shpShadow->setObjectName(QStringLiteral("shpShadow"));
    shpShadow->move(2, 2);
    shpForeground = new TPopupShape(this, QPalette::ToolTipBase);
    shpForeground->setObjectName(QStringLiteral("shpForeground"));
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    lblMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    JvXPToolButton1 = new QToolButton(this);
    JvXPToolButton1->setObjectName(QStringLiteral("JvXPToolButton1"));
    JvXPToolButton1->setText(QStringLiteral("X"));
    JvXPToolButton1->setAutoRaise(true);
    connect(JvXPToolButton1, &QToolButton::clicked, this, &TDlgPopupForm::JvXPToolButton1Click);
    tmrClose = new QTimer(this);
    tmrClose->setInterval(10000);
    connect(tmrClose, &QTimer::timeout, this, &TDlgPopupForm::tmrCloseTimer);
    hide();
}

void TDlgPopupForm::ShowPopup(QWidget *panel, const QString &message, const QString &title, int ms)
{
    tmrClose->stop();
    if (panel && parentWidget())
        move(parentWidget()->mapFromGlobal(panel->mapToGlobal(QPoint(0, 0))));
    StartHeight = panel ? panel->height() : 0;
    StartWidth = panel ? panel->width() : 0;
    tmrClose->setInterval(ms);
    lblTitle->setText(title);
    lblMessage->setText(message);
    // A zero interval would fire at once and for ever: such a notice stays until closed.
    if (ms > 0)
        tmrClose->start();

    const QString wave = ProgramFilePath(QStringLiteral("Alert.wav"));
    if (QFileInfo::exists(wave)) {
        if (!AlertPlayer) {
            AlertPlayer = new QSoundEffect(this);
            AlertPlayer->setObjectName(QStringLiteral("AlertPlayer"));
        }
        // Without a sound device the effect stays silent; nothing is reported.
        AlertPlayer->setSource(QUrl::fromLocalFile(wave));
        AlertPlayer->play();
    }
    Open();
}

bool TDlgPopupForm::Step(int dh, int dw, int run)
{
    resize(width() + dw, height() + dh);
    repaint();
    QPointer<TDlgPopupForm> self(this);
    WaitProcessingEvents(Duration / Steps);
    return self && run == m_run;
}

void TDlgPopupForm::Open()
{
    const int run = ++m_run;
    Shown = 1;
    resize(StartWidth, StartHeight);
    show();
    raise();
    const int dh = (FinalHeight - StartHeight) / Steps;
    const int dw = (FinalWidth - StartWidth) / Steps;
    for (int i = 0; i < Steps; ++i)
        if (!Step(dh, dw, run))
            return;
}

void TDlgPopupForm::Close()
{
    tmrClose->stop();
    const int run = ++m_run;
    const int dh = (height() - StartHeight) / Steps;
    const int dw = (width() - StartWidth) / Steps;
    for (int i = 0; i < Steps; ++i)
        if (!Step(-dh, -dw, run))
            return;
    hide();
    Shown = 0;
}

void TDlgPopupForm::tmrCloseTimer()
{
    Close();
}

void TDlgPopupForm::JvXPToolButton1Click()
{
    Close();
}

void TDlgPopupForm::FormResize()
{
    const int h = height() - 2, w = width() - 2;
    shpShadow->resize(w, h);
    shpForeground->resize(w, h);
    JvXPToolButton1->setGeometry(w - 24, 4, 20, 20);
    lblTitle->setGeometry(10, 6, qMax(0, w - 40), 20);
    lblMessage->setGeometry(10, 28, qMax(0, w - 20), qMax(0, h - 34));
}

void TDlgPopupForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}
