/*
 * Shows a frameless, always-on-top, non-modal progress window for file imports. ShowProgress
 * resets both bars and starts a one-second pulse timer; each pulse advances the first bar and
 * wraps it to zero past its maximum. UpdateProgress with finished false counts one more file on
 * the second bar and restarts the pulse; with finished true it fills both bars and arms a
 * two-second single-shot timer that stops the pulse and hides the window.
 */
#include "ImportFileWaitDialog.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QString TextOrWait(const QString &text)
{
    // Empty text falls back to a waiting message so the label is not blank.
    return text.isEmpty() ? QStringLiteral("Please Wait") : text;
}
} // namespace

TdlgImportWait::TdlgImportWait(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("dlgImportWait"));
    setModal(false);
    setFixedSize(281, 92);
    Bevel1 = new QFrame(this);
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar2 = new QProgressBar(this);
    for (QProgressBar *bar : {ProgressBar1, ProgressBar2}) {
        bar->setFixedWidth(272);
        bar->setTextVisible(false);
        bar->setFixedHeight(14);
        layout->addWidget(bar, 0, Qt::AlignHCenter);
    }
    lblText = new QLabel(this);
    lblText->setAlignment(Qt::AlignCenter);
    lblText->setWordWrap(true);
    layout->addWidget(lblText, 1);

    tmrStep = new QTimer(this);
    tmrStep->setInterval(1000);
    connect(tmrStep, &QTimer::timeout, this, &TdlgImportWait::tmrStepTimer);
    tmrEndDlg = new QTimer(this);
    tmrEndDlg->setInterval(2000);
    tmrEndDlg->setSingleShot(true);
    connect(tmrEndDlg, &QTimer::timeout, this, &TdlgImportWait::tmrEndDlgTimer);
}

void TdlgImportWait::ShowProgress(const QString &text, int pulseSteps, int fileCount)
{
    // Stopping the end timer first keeps a hide armed by an earlier finished call from closing
    // this new run.
    tmrEndDlg->stop();
    lblText->setText(TextOrWait(text));
    Bevel1->setGeometry(rect());
    Bevel1->lower();
    ProgressBar1->setRange(0, pulseSteps);
    ProgressBar2->setRange(0, fileCount);
    // The file counter appears only when more than one file is announced.
    ProgressBar2->setVisible(fileCount > 1);
    ProgressBar1->setValue(0);
    ProgressBar2->setValue(0);
    tmrStep->start();
    // Centred on the primary screen's available area; without a screen the window stays where it
    // was.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
}

void TdlgImportWait::UpdateProgress(const QString &text, bool finished)
{
    if (finished) {
        // The final text is shown as given, without the waiting fallback.
        lblText->setText(text);
        ProgressBar1->setValue(ProgressBar1->maximum());
        ProgressBar2->setValue(ProgressBar2->maximum());
        tmrEndDlg->start();
        return;
    }
    lblText->setText(TextOrWait(text));
    ProgressBar1->setValue(0);
    // qMin holds the counter at its maximum if more updates arrive than files announced; with
    // fileCount 3, a fourth update leaves it at 3.
    ProgressBar2->setValue(qMin(ProgressBar2->value() + 1, ProgressBar2->maximum()));
}

void TdlgImportWait::tmrStepTimer()
{
    // A pulse: past its end the bar starts again.
    const int next = ProgressBar1->value() + 1;
    ProgressBar1->setValue(next > ProgressBar1->maximum() ? 0 : next);
}

void TdlgImportWait::tmrEndDlgTimer()
{
    tmrStep->stop();
    tmrEndDlg->stop();
    hide();
}
