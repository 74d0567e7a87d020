#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QMediaPlayer;
class QSoundEffect;
class QVideoWidget;
class QTimer;
class QToolButton;

// A rounded panel of one colour; the pop-up's shadow and foreground.
class TPopupShape : public QWidget
{
    Q_OBJECT
public:
    TPopupShape(QWidget *parent, QPalette::ColorRole role);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPalette::ColorRole m_role;
};

// The timed notice that grows out of a panel of the main window. A window cannot place
// itself on every desktop, so the notice is a child widget laid over the main window.
class TDlgPopupForm : public QWidget
{
    Q_OBJECT
public:
    explicit TDlgPopupForm(QWidget *parent);

    // Shows the notice over the panel, growing from the panel's size, and closes it after ms.
    void ShowPopup(QWidget *panel, const QString &message, const QString &title, int ms);

    void tmrCloseTimer();
    void JvXPToolButton1Click();
    void FormResize();

    TPopupShape *shpShadow = nullptr;
    TPopupShape *shpForeground = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblMessage = nullptr;
    QToolButton *JvXPToolButton1 = nullptr;
    QTimer *tmrClose = nullptr;
    // Made the first time "Alert.wav" is there to play.
    QSoundEffect *AlertPlayer = nullptr;
    // The animation beside the message, made the first time "Animate.avi" is there to play.
    QVideoWidget *Animator = nullptr;
    QMediaPlayer *AnimationPlayer = nullptr;

    int Steps = 5;
    int Duration = 100;
    int FinalHeight = 125;
    int FinalWidth = 275;
    int StartHeight = 0;
    int StartWidth = 0;
    int Shown = 0;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Open();
    void Close();
    // Plays "Animate.avi" when it lies beside the program.
    void StartAnimation();
    void StopAnimation();
    // One step of a grow or shrink: false when the notice went or another grow or shrink
    // took over meanwhile.
    bool Step(int dh, int dw, int run);

    int m_run = 0;   // counts grows and shrinks, so an older one stops when a newer starts
};
