#include "PopupForm.h"

#include "platform/core/ProgramFolder.h"

#include <QFileInfo>
#include <QLabel>
#include <QMediaPlayer>
#include <QPainter>
#include <QSoundEffect>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVideoWidget>

namespace {
// The animation's box at the left of the message.
constexpr int kAnimationSize = 40;

// Qt Multimedia's FFmpeg backend comes with it; the GStreamer one needs plugins a computer
// may lack, and without them a player crashes the program. Chosen before any player or
// sound exists, unless the user chose otherwise.
void PreferFfmpegMediaBackend()
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}
}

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
    PreferFfmpegMediaBackend();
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
    m_stepTimer = new QTimer(this);
    m_stepTimer->setTimerType(Qt::PreciseTimer);
    connect(m_stepTimer, &QTimer::timeout, this, &TDlgPopupForm::Step);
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
    StartAnimation();
    FormResize();
    Open();
}

void TDlgPopupForm::StartAnimation()
{
    const QString avi = ProgramFilePath(QStringLiteral("Animate.avi"));
    if (!QFileInfo::exists(avi)) {
        StopAnimation();
        return;
    }
    if (!AnimationPlayer) {
        Animator = new QVideoWidget(this);
        Animator->setObjectName(QStringLiteral("Animator"));
        AnimationPlayer = new QMediaPlayer(this);
        AnimationPlayer->setObjectName(QStringLiteral("AnimationPlayer"));
        AnimationPlayer->setVideoOutput(Animator);
        AnimationPlayer->setLoops(QMediaPlayer::Infinite);
    }
    // A file the player cannot read, or no video support at all, leaves the box empty;
    // nothing is reported.
    AnimationPlayer->setSource(QUrl::fromLocalFile(avi));
    Animator->show();
    AnimationPlayer->play();
}

void TDlgPopupForm::StopAnimation()
{
    if (!AnimationPlayer)
        return;
    AnimationPlayer->stop();
    Animator->hide();
}

void TDlgPopupForm::Step()
{
    if (m_stepsLeft <= 0) {
        m_stepTimer->stop();
        return;
    }
    resize(width() + m_dw, height() + m_dh);
    if (--m_stepsLeft > 0)
        return;
    m_stepTimer->stop();
    if (m_closing) {
        StopAnimation();
        hide();
        Shown = 0;
    }
}

void TDlgPopupForm::Open()
{
    Shown = 1;
    m_closing = false;
    resize(StartWidth, StartHeight);
    show();
    raise();
    m_dh = (FinalHeight - StartHeight) / Steps;
    m_dw = (FinalWidth - StartWidth) / Steps;
    m_stepsLeft = Steps;
    Step();
    m_stepTimer->start(Duration / Steps);
}

void TDlgPopupForm::Close()
{
    tmrClose->stop();
    if (isHidden())
        return;
    m_closing = true;
    m_dh = -((height() - StartHeight) / Steps);
    m_dw = -((width() - StartWidth) / Steps);
    m_stepsLeft = Steps;
    Step();
    m_stepTimer->start(Duration / Steps);
}

bool TDlgPopupForm::Animating() const
{
    return m_stepTimer->isActive();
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
    const bool animated = Animator && !Animator->isHidden();
    const int left = animated ? 18 + kAnimationSize : 10;
    if (animated)
        Animator->setGeometry(10, 28, kAnimationSize, kAnimationSize);
    lblMessage->setGeometry(left, 28, qMax(0, w - left - 10), qMax(0, h - 34));
}

void TDlgPopupForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}
