/*
 * SetText only widens the read-out, never narrows it, and counts the places of a text without its
 * decimal points: "12.34" takes 4.
 */
#include "LedReadout.h"

TLedReadout::TLedReadout(int digits, QWidget *parent)
    : QLCDNumber(digits, parent)
{
    setSmallDecimalPoint(true);
}

int TLedReadout::DigitPlaces(const QString &text)
{
    return int(text.size() - text.count(QLatin1Char('.')));
}

void TLedReadout::SetText(const QString &text)
{
    const int places = DigitPlaces(text);
    if (places > digitCount())
        setDigitCount(places);
    m_text = text;
    display(text);
}
