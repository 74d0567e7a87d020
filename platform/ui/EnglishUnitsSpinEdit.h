#pragma once

#include <QAbstractSpinBox>
#include <QString>

// When the value is checked: on leaving the control, and whether a value beyond the limits
// is cropped (otherwise it is refused with a message and the focus stays).
enum TJvCheckOption { coCheckOnExit = 0x1, coCropBeyondLimit = 0x2 };
using TJvCheckOptions = int;

// A spin edit that shows one value, counted in a small unit (inches, seconds), as a
// large-unit and a small-unit number: 5' 10" or 2:30. Any text can be typed; it is read
// when the value is taken, and reformatted by Enter, Tab, leaving or the spin buttons.
class TJvEnglishUnitsSpinEdit : public QAbstractSpinBox
{
    Q_OBJECT
public:
    explicit TJvEnglishUnitsSpinEdit(QWidget *parent = nullptr);

    double GetValue() const;
    void SetValue(double value);
    bool IsValidChar(QChar c) const;

    double Divisor = 12;           // small units per large unit; 0 acts as 1
    QString Unit1;                 // after the large-unit number
    QString Unit2;                 // after the small-unit number
    QString DisplayFormatU2;       // pattern of the small-unit number; empty: plain
    QString DisplayFormat;         // pattern of the large-unit number; empty: plain
    bool Thousands = false;
    double MinValue = 0;
    double MaxValue = 0;
    bool CheckMinValue = true;
    bool CheckMaxValue = true;
    double Increment = 1;
    TJvCheckOptions CheckOptions = coCheckOnExit | coCropBeyondLimit;
    bool Typing = false;           // the user is typing; the text is left alone meanwhile

    static QString Version() { return QStringLiteral("1.00.07"); }

    // The value clamped to the limits whose check is on.
    double CheckValue(double value) const;

    void stepBy(int steps) override;
    QValidator::State validate(QString &input, int &pos) const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    StepEnabled stepEnabled() const override;
    void DoExit();
};

// A step time in minutes and seconds, "m:ss": 10 to 7200 seconds in steps of 10.
TJvEnglishUnitsSpinEdit *NewStepTimeEdit(QWidget *parent = nullptr);
