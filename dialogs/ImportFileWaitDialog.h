#pragma once

#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QProgressBar;
class QTimer;

// The progress window of an import: a pulse bar for the file in hand, a file counter and
// a line of text. It shows itself without waiting and hides itself after the summary.
class TdlgImportWait : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgImportWait(QWidget *parent = nullptr);

    void ShowProgress(const QString &text, int pulseSteps, int fileCount);
    void UpdateProgress(const QString &text, bool finished);

    void tmrStepTimer();
    void tmrEndDlgTimer();

    QLabel *lblText;
    QProgressBar *ProgressBar1;
    QProgressBar *ProgressBar2;
    QFrame *Bevel1;
    QTimer *tmrStep;
    QTimer *tmrEndDlg;
};
