#pragma once

#include <QDialog>

class QSpinBox;

// "Select Test": the test ID to bring out of the device, from the oldest stored to the newest.
class TdlgRecordNumber : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgRecordNumber(QWidget *parent = nullptr);

    // Records back from the newest for the chosen test ID, or -1 when cancelled.
    int Execute(int topId, int count);

    QSpinBox *eRecordNumber;
};
