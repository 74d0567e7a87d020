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

    // A grow or shrink is under way.
    bool Animating() const;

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
    // One step of the grow or shrink under way; the last step of a shrink hides the notice.
    void Step();

    // The grow or shrink under way: steps left and their size change. It runs from a timer,
    // so nothing waits inside it; a newer grow or shrink takes over from it.
    QTimer *m_stepTimer = nullptr;
    int m_stepsLeft = 0;
    int m_dh = 0;
    int m_dw = 0;
    bool m_closing = false;
};
