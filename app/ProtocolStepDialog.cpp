#include "ProtocolStepDialog.h"

#include "platform/ui/EnglishUnitsSpinEdit.h"
#include "platform/ui/Prompts.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

constexpr int kPanelTop = 28, kPanelHeight = 50;

QWidget *AddPanel(QWidget *parent, const QString &caption, QWidget *&field, QLabel **label, QWidget *editor)
{
    auto *panel = new QWidget(parent);
    panel->resize(TdlgProtocolStep::kPanelWidth, kPanelHeight);
    auto *l = new QLabel(caption, panel);
    l->setGeometry(4, 2, TdlgProtocolStep::kPanelWidth - 6, 20);
    editor->setParent(panel);
    editor->setGeometry(4, 22, TdlgProtocolStep::kPanelWidth - 8, 24);
    field = editor;
    if (label)
        *label = l;
    return panel;
}

QDoubleSpinBox *OneDecimalField()
{
    auto *s = new QDoubleSpinBox;
    s->setDecimals(1);
    s->setSingleStep(0.5);
    s->setRange(0.0, 9999.0);
    return s;
}

} // namespace

TdlgProtocolStep::TdlgProtocolStep(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Protocol Step"));
    auto *stepCaption = new QLabel(QStringLiteral("Step #"), this);
    stepCaption->setGeometry(8, 6, 44, 20);
    lblStepIdValue = new QLabel(this);
    lblStepIdValue->setGeometry(54, 6, 40, 20);

    eWatts = new QSpinBox;
    eWatts->setRange(0, 99999);
    eSpeed = OneDecimalField();
    eGrade = OneDecimalField();
    eTime = NewStepTimeEdit();
    QWidget *field = nullptr;
    pnlWatts = AddPanel(this, QString(), field, &lblWatts, eWatts);
    pnlSpeed = AddPanel(this, QString(), field, &lblSpeed, eSpeed);
    pnlGrade = AddPanel(this, QString(), field, &lblGrade, eGrade);
    pnlTime = AddPanel(this, QStringLiteral("Time (m:ss)"), field, nullptr, eTime);

    auto *messageCaption = new QLabel(QStringLiteral("Message"), this);
    messageCaption->setGeometry(10, kPanelTop + kPanelHeight + 4, 80, 18);
    memoMessage = new QPlainTextEdit(this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TdlgProtocolStep::Execute()
{
    QWidget *panels[] = {pnlWatts, pnlSpeed, pnlGrade, pnlTime};
    const bool shown[] = {ShowWatts, ShowSpeed, ShowGrade, ShowTime};
    int count = 0;
    for (int i = 0; i < 4; ++i) {
        panels[i]->hide();
        if (shown[i]) {
            panels[i]->move(count * kPanelWidth, kPanelTop);
            panels[i]->show();
            ++count;
        }
    }
    const int width = std::max(1, count) * kPanelWidth;
    const int memoTop = kPanelTop + kPanelHeight + 22;
    memoMessage->setGeometry(10, memoTop, width - 20, 60);
    const int middle = width / 2;
    const int buttonWidth = std::min(75, middle - 6);
    btnOK->setGeometry(middle - 3 - buttonWidth, memoTop + 68, buttonWidth, 26);
    btnCancel->setGeometry(middle + 3, memoTop + 68, buttonWidth, 26);
    setFixedSize(width, memoTop + 100);

    lblWatts->setText(WattsUnits == 1 ? QStringLiteral("Resistance (%)")
                      : WattsUnits == 2 ? QStringLiteral("Resistance (level)")
                                        : QStringLiteral("Resistance (watts)"));
    lblSpeed->setText(SpeedUnits == 1 ? QStringLiteral("Speed (kph)")
                      : SpeedUnits == 2 ? QStringLiteral("Speed (rpm)")
                                        : QStringLiteral("Speed (mph)"));
    lblGrade->setText(GradeUnits == 1 ? QStringLiteral("Grade (level)") : QStringLiteral("Grade (%)"));

    lblStepIdValue->setText(QString::number(StepNumber));
    eWatts->setValue(int(Step.Watts));
    eSpeed->setValue(Step.Speed);
    eGrade->setValue(Step.Grade);
    memoMessage->setPlainText(Step.Desc);
    eTime->SetValue(Step.Time != 0 ? Step.Time : 60);

    if (Prompter().RunDialog(this) != QDialog::Accepted)
        return false;
    Step.Watts = float(eWatts->value());
    Step.Speed = float(eSpeed->value());
    Step.Grade = float(eGrade->value());
    Step.Desc = memoMessage->toPlainText();
    Step.Time = int(eTime->GetValue());
    return true;
}
