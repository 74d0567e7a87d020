#pragma once

#include <QDialog>

class QPushButton;
class QTextEdit;

// "Recovery Mode": whether recovery starts from the peak heart rate or now.
class TdlgRecoveryMode : public QDialog
{
    Q_OBJECT
public:
    // The buttons' results.
    enum { mrCancel = 2, mrYes = 6, mrNo = 7 };

    explicit TdlgRecoveryMode(QWidget *parent = nullptr);

    // The device key of the answer: 10 for Peak, 9 for Now, 8 for Cancel or a closed dialog.
    int Execute();

    QTextEdit *Memo = nullptr;
    QPushButton *NowBtn = nullptr;
    QPushButton *PeakBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
};
