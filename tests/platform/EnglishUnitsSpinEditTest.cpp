#include "platform/ui/EnglishUnitsSpinEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Gives the test access to the edit's line edit.
struct Edit : TJvEnglishUnitsSpinEdit {
    QLineEdit *line() const { return lineEdit(); }
    void type(const QString &text) { line()->setText(text); }
    void exit() { DoExit(); }
};

void Key(QWidget *w, int key, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

void Type(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        Key(w, c.unicode(), QString(c));
}

void SetUpHeight(Edit &e)
{
    e.Divisor = 12;
    e.Unit1 = "' ";
    e.Unit2 = "\"";
    e.DisplayFormatU2 = "00";
    e.MinValue = 36;
    e.MaxValue = 90;
}

void SetUpTime(Edit &e)
{
    e.Divisor = 60;
    e.Unit1 = ":";
    e.DisplayFormatU2 = "00";
    e.DisplayFormat = "0";
    e.MinValue = 10;
    e.MaxValue = 7200;
    e.Increment = 10;
}

} // namespace

TEST(EnglishUnitsSpinEdit, ReadsTwoUnitTexts)
{
    struct Row {
        double divisor;
        const char *text;
        double value;
    };
    const Row rows[] = {
        {12, "5' 10\"", 70}, {12, "5'10", 70}, {12, "70", 70}, {12, "5'", 5}, {12, "5", 5},
        {12, "x 5 ft 1 0 in", 70},   // every digit after the first number counts
        {60, "2:30", 150}, {60, "-5:30", -270}, {60, "1.5:0", 90},
        {60, "", -3}, {60, "abc", -3}, {60, "1-2:3", -3},   // nothing to read: the minimum
        {0, "5:3", 8},   // a divisor of 0 acts as 1
    };
    for (const Row &row : rows) {
        Edit e;
        e.MinValue = -3;
        e.MaxValue = 10000;
        e.Divisor = row.divisor;
        e.type(row.text);
        EXPECT_DOUBLE_EQ(e.GetValue(), row.value) << row.text << " / " << row.divisor;
    }
}

TEST(EnglishUnitsSpinEdit, ShowsTwoUnitTexts)
{
    Edit time;
    SetUpTime(time);
    struct Row {
        double value;
        const char *text;
    };
    for (const Row &row : {Row{150, "2:30"}, Row{65, "1:05"}, Row{7200, "120:00"}, Row{5, "0:10"}, Row{9000, "120:00"}}) {
        time.SetValue(row.value);
        EXPECT_EQ(time.line()->text(), QString(row.text)) << row.value;
    }
    Edit height;
    SetUpHeight(height);
    height.SetValue(70);
    EXPECT_EQ(height.line()->text(), QString("5' 10\""));
    height.SetValue(72);
    EXPECT_EQ(height.line()->text(), QString("6' 00\""));

    Edit plain;
    plain.Divisor = 1000;
    plain.Unit1 = "k";
    plain.Thousands = true;
    plain.MaxValue = 1e9;
    plain.SetValue(1234567);
    EXPECT_EQ(plain.line()->text(), QString("1,234k567"));
    EXPECT_EQ(TJvEnglishUnitsSpinEdit::Version(), QString("1.00.07"));
}

TEST(EnglishUnitsSpinEdit, LeavingCropsToTheLimits)
{
    Edit height;
    SetUpHeight(height);
    height.type("5");
    height.exit();
    EXPECT_EQ(height.line()->text(), QString("3' 00\""));
    EXPECT_DOUBLE_EQ(height.GetValue(), 36);
    height.type("9' 0");
    height.exit();
    EXPECT_EQ(height.line()->text(), QString("7' 06\""));
    EXPECT_FALSE(height.Typing);

    // Without the check on exit the text stays as typed.
    height.CheckOptions = 0;
    height.type("5");
    height.exit();
    EXPECT_EQ(height.line()->text(), QString("5"));
}

TEST(EnglishUnitsSpinEdit, TypingIsNotReformattedUntilEnter)
{
    Edit time;
    SetUpTime(time);
    time.show();
    time.SetValue(150);
    time.line()->selectAll();
    Type(&time, "200");
    EXPECT_TRUE(time.Typing);
    time.SetValue(300);   // a value set meanwhile leaves the text alone
    EXPECT_EQ(time.line()->text(), QString("200"));
    Key(&time, Qt::Key_Return, "\r");
    EXPECT_FALSE(time.Typing);
    EXPECT_EQ(time.line()->text(), QString("3:20"));
}

TEST(EnglishUnitsSpinEdit, SpinButtonsStepByIncrement)
{
    Edit time;
    SetUpTime(time);
    time.show();
    time.SetValue(150);
    time.stepBy(1);
    EXPECT_EQ(time.line()->text(), QString("2:40"));
    Key(&time, Qt::Key_Down);
    Key(&time, Qt::Key_Down);
    EXPECT_EQ(time.line()->text(), QString("2:20"));
    EXPECT_FALSE(time.Typing);
    time.SetValue(7195);
    time.stepBy(1);
    EXPECT_EQ(time.line()->text(), QString("120:00"));
}
