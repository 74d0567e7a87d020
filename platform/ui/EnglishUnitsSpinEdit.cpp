/*
 * Reads and writes one value, counted in small units, as a large-unit and a small-unit text.
 * Typing is left alone until Enter, Tab, leaving the control or a spin step reformats it. GetValue
 * parses whatever text is there, and SetValue clamps the value and rebuilds the text. The Typing
 * flag keeps SetValue from rewriting the text while the user is in the middle of an entry.
 */
#include "EnglishUnitsSpinEdit.h"

#include "platform/core/NumberFormat.h"
#include "platform/ui/Prompts.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <cmath>

namespace {

// Whole number without decimals, optionally with thousands separators.
QString PlainNumber(double value, bool thousands)
{
    QString text = FormatFloat(QStringLiteral("0"), value);
    if (!thousands)
        return text;
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    // Commas go in every three digits from the right, after the sign is taken off: "1234567" gets
    // one at 4 and then one at 1, giving "1,234,567".
    for (int i = static_cast<int>(text.size()) - 3; i > 0; i -= 3)
        text.insert(i, QLatin1Char(','));
    return negative ? QLatin1Char('-') + text : text;
}

bool IsNumberChar(QChar c)
{
    // Signs and the decimal point count as number characters, so "1.5" or "-3" stays one run.
    return c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.') || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

} // namespace

TJvEnglishUnitsSpinEdit::TJvEnglishUnitsSpinEdit(QWidget *parent)
    : QAbstractSpinBox(parent)
{
    setKeyboardTracking(false);
}

bool TJvEnglishUnitsSpinEdit::IsValidChar(QChar) const
{
    return true;
}

QValidator::State TJvEnglishUnitsSpinEdit::validate(QString &, int &) const
{
    // Every text is acceptable; GetValue makes sense of it when the value is taken.
    return QValidator::Acceptable;
}

double TJvEnglishUnitsSpinEdit::CheckValue(double value) const
{
    if (CheckMinValue && value < MinValue)
        return MinValue;
    if (CheckMaxValue && value > MaxValue)
        return MaxValue;
    return value;
}

double TJvEnglishUnitsSpinEdit::GetValue() const
{
    // The first run of number characters is the large unit; every number character after
    // it, wherever it stands, makes the small unit. A lone number counts in the small unit.
    const QString text = lineEdit()->text();
    QString part1, part2;
    bool inFirst = true;
    for (const QChar c : text) {
        const bool number = IsNumberChar(c);
        if (inFirst) {
            if (number)
                part1 += c;
            else if (!part1.isEmpty())
                inFirst = false;
        } else if (number) {
            part2 += c;
        }
    }
    const double divisor = Divisor == 0 ? 1 : Divisor;
    double a = 0, b = 0;
    // A text with no number characters, or with a run that does not parse, reads as MinValue. For
    // example, "5' 10"" with Divisor 12 splits into "5" and "10" and gives 70.
    if (part1.isEmpty() && part2.isEmpty())
        return MinValue;
    if (!part1.isEmpty() && !TryStrToFloat(part1, a))
        return MinValue;
    if (!part2.isEmpty() && !TryStrToFloat(part2, b))
        return MinValue;
    if (part2.isEmpty())
        return a;
    if (part1.isEmpty())
        return b;
    return a * divisor + b;
}

void TJvEnglishUnitsSpinEdit::SetValue(double value)
{
    if (Typing)
        return;
    // A Divisor of 0 is set to 1 here for good, before it divides.
    if (Divisor == 0)
        Divisor = 1;
    const double v = CheckValue(value);
    // trunc rounds toward zero: 150 seconds with Divisor 60 gives major 2 and minor 30, which
    // shows as "2:30" with the pattern "00".
    const double major = std::trunc(v / Divisor);
    const double minor = v - major * Divisor;
    QString text = DisplayFormat.isEmpty() ? PlainNumber(major, Thousands) : FormatFloat(DisplayFormat, major);
    text += Unit1;
    text += DisplayFormatU2.isEmpty() ? PlainNumber(minor, Thousands) : FormatFloat(DisplayFormatU2, minor);
    text += Unit2;
    // The line edit's modified flag is kept as it was, so a reformat does not count as an edit.
    const bool modified = lineEdit()->isModified();
    lineEdit()->setText(text);
    lineEdit()->setModified(modified);
}

void TJvEnglishUnitsSpinEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || event->text() == QStringLiteral("\n")) {
        Typing = false;
        SetValue(GetValue());
    } else if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_PageUp && key != Qt::Key_PageDown) {
        Typing = true;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void TJvEnglishUnitsSpinEdit::focusOutEvent(QFocusEvent *event)
{
    Typing = false;
    QAbstractSpinBox::focusOutEvent(event);
    DoExit();
}

void TJvEnglishUnitsSpinEdit::DoExit()
{
    Typing = false;
    if (!(CheckOptions & coCheckOnExit))
        return;
    const double v = GetValue();
    const bool outside = (CheckMinValue && v < MinValue) || (CheckMaxValue && v > MaxValue);
    // A value beyond a limit, when cropping is off, stays as text; it is selected, the error is
    // shown and the focus is taken back.
    if (outside && !(CheckOptions & coCropBeyondLimit)) {
        lineEdit()->selectAll();
        ShowError(this, FormatC("Value must be between %g and %g", MinValue, MaxValue));
        if (isEnabled() && isVisible())
            setFocus();
        return;
    }
    SetValue(CheckValue(GetValue()));
}

void TJvEnglishUnitsSpinEdit::stepBy(int steps)
{
    Typing = false;
    // SetValue clamps the sum: at 7190 seconds with Increment 10, two steps up give 7200.
    SetValue(GetValue() + steps * Increment);
}

QAbstractSpinBox::StepEnabled TJvEnglishUnitsSpinEdit::stepEnabled() const
{
    return StepUpEnabled | StepDownEnabled;
}

TJvEnglishUnitsSpinEdit *NewStepTimeEdit(QWidget *parent)
{
    auto *e = new TJvEnglishUnitsSpinEdit(parent);
    // Seconds show as minutes, a colon and two-digit seconds: 10 reads "0:10" and 7200 reads
    // "120:00".
    e->Divisor = 60;
    e->Unit1 = QStringLiteral(":");
    e->DisplayFormatU2 = QStringLiteral("00");
    e->MinValue = 10;
    e->MaxValue = 7200;
    e->Increment = 10;
    return e;
}
