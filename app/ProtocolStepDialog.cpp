#include "ProtocolStepDialog.h"

#include "platform/ui/EnglishUnitsSpinEdit.h"
#include "platform/ui/Prompts.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace {

constexpr int kPanelTop = 28, kPanelHeight = 50;

QWidget *AddPanel(QWidget *parent, const QString &caption, QWidget *&field, QLabel **label, QWidget *editor)
{
    auto *panel = new QWidget(parent);
    auto *l = new QLabel(caption, panel);
    l->setObjectName(QStringLiteral("caption"));
    editor->setParent(panel);
    field = editor;
    if (label)
        *label = l;
    return panel;
}

// Places a panel's caption and field in the panel's width.
void SizePanel(QWidget *panel, int width)
{
    panel->resize(width, kPanelHeight);
    panel->findChild<QLabel *>(QStringLiteral("caption"))->setGeometry(4, 2, width - 6, 20);
    for (QWidget *child : panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->objectName() != QLatin1String("caption"))
            child->setGeometry(4, 22, width - 8, 24);
}

// The room a caption needs in a label: its text and the label's frame and margins.
int CaptionWidth(const QLabel *label)
{
    const QMargins m = label->contentsMargins();
    return label->fontMetrics().horizontalAdvance(label->text()) + m.left() + m.right() + 2 * label->margin() + 1;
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
    const int stepCaptionWidth = CaptionWidth(stepCaption);
    stepCaption->setGeometry(8, 6, stepCaptionWidth, 20);
    lblStepIdValue = new QLabel(this);
    lblStepIdValue->setGeometry(8 + stepCaptionWidth + 2, 6, 40, 20);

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
    messageCaption->setGeometry(10, kPanelTop + kPanelHeight + 4, std::max(80, CaptionWidth(messageCaption)), 18);
    memoMessage = new QPlainTextEdit(this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TdlgProtocolStep::PanelWidth() const
{
    // The designed width, or more where a caption needs it in the dialog's font.
    int width = kPanelWidth;
    for (const QLabel *caption : findChildren<QLabel *>(QStringLiteral("caption")))
        width = std::max(width, CaptionWidth(caption) + 6);
    return width;
}

bool TdlgProtocolStep::Execute()
{
    lblWatts->setText(WattsUnits == 1 ? QStringLiteral("Resistance (%)")
                      : WattsUnits == 2 ? QStringLiteral("Resistance (level)")
                                        : QStringLiteral("Resistance (watts)"));
    lblSpeed->setText(SpeedUnits == 1 ? QStringLiteral("Speed (kph)")
                      : SpeedUnits == 2 ? QStringLiteral("Speed (rpm)")
                                        : QStringLiteral("Speed (mph)"));
    lblGrade->setText(GradeUnits == 1 ? QStringLiteral("Grade (level)") : QStringLiteral("Grade (%)"));

    // Panels of one width side by side, so the fields line up whichever are shown.
    const int panelWidth = PanelWidth();
    QWidget *panels[] = {pnlWatts, pnlSpeed, pnlGrade, pnlTime};
    const bool shown[] = {ShowWatts, ShowSpeed, ShowGrade, ShowTime};
    int count = 0;
    for (int i = 0; i < 4; ++i) {
        panels[i]->hide();
        SizePanel(panels[i], panelWidth);
        if (shown[i]) {
            panels[i]->move(count * panelWidth, kPanelTop);
            panels[i]->show();
            ++count;
        }
    }
    // OK and Cancel at their captions' width, however few panels are shown.
    const int buttonWidth = std::max({75, btnOK->sizeHint().width(), btnCancel->sizeHint().width()});
    const int width = std::max(std::max(1, count) * panelWidth, 2 * (buttonWidth + 3) + 12);
    const int memoTop = kPanelTop + kPanelHeight + 22;
    memoMessage->setGeometry(10, memoTop, width - 20, 60);
    const int middle = width / 2;
    btnOK->setGeometry(middle - 3 - buttonWidth, memoTop + 68, buttonWidth, 26);
    btnCancel->setGeometry(middle + 3, memoTop + 68, buttonWidth, 26);
    setFixedSize(width, memoTop + 100);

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
