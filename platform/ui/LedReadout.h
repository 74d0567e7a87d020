#pragma once

#include <QLCDNumber>
#include <QString>

// A seven-segment read-out that shows every text it is given whole: a decimal point takes
// no digit place of its own, and a text with more digits than the read-out has makes it
// grow instead of losing its leading digits.
class TLedReadout : public QLCDNumber
{
    Q_OBJECT
public:
    explicit TLedReadout(int digits, QWidget *parent = nullptr);

    void SetText(const QString &text);
    QString Text() const { return m_text; }
    // Digit places a text takes on the read-out.
    static int DigitPlaces(const QString &text);

private:
    QString m_text;
};
