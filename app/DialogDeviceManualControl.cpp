#include "DialogDeviceManualControl.h"

#include "EquipmentControls.h"

#include "device/Exercizedeviceunit.h"
#include "device/Testprotocolunit.h"

#include <QFrame>
#include <QPushButton>
#include <QTimer>

namespace {
QFrame *Line(QWidget *parent, int y)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(0, y, TdlgDeviceManualControl::kWidth, 2);
    return line;
}
}

TdlgDeviceManualControl::TdlgDeviceManualControl(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("dlgDeviceManualControl"));
    setWindowTitle(QStringLiteral("Manual Control"));
    setFixedWidth(kWidth);

    pnlTitle = new QWidget(this);
    pnlTitle->setGeometry(0, 0, kWidth, 22);
    lblDevName = new TCaptionLabel(QStringLiteral("Device Name"), pnlTitle);
    lblDevName->setObjectName(QStringLiteral("lblDevName"));
    lblDevName->setGeometry(6, 2, kWidth - 12, 18);
    QFont bold = lblDevName->font();
    bold.setBold(true);
    lblDevName->setFont(bold);
    Line(pnlTitle, 20);

    auto row = [this](const char *name, const char *label, const char *unit, TCaptionLabel *&labelOut,
                      TEquipmentSpinEdit *&editOut, TCaptionLabel *&unitOut, const char *editName) {
        auto *panel = new QWidget(this);
        panel->setObjectName(QString::fromLatin1(name));
        panel->setGeometry(0, 0, kWidth, kRowHeight);
        labelOut = new TCaptionLabel(QString::fromLatin1(label), panel);
        labelOut->setGeometry(4, 5, 70, 19);
        editOut = new TEquipmentSpinEdit(panel);
        editOut->setObjectName(QString::fromLatin1(editName));
        editOut->setGeometry(76, 3, 62, 23);
        unitOut = new TCaptionLabel(QString::fromLatin1(unit), panel);
        unitOut->setGeometry(142, 5, 36, 19);
        connect(editOut, &QDoubleSpinBox::valueChanged, this, [this, e = editOut] { eWattsChange(e); });
        return panel;
    };
    pnlWatts = row("pnlWatts", "Resistance:", "watts", lblWattsLabel, eWatts, lblWattsUnit, "eWatts");
    pnlSpeed = row("pnlSpeed", "Speed:", "mph", lblSpeedLabel, eSpeed, lblSpeedUnit, "eSpeed");
    pnlGrade = row("pnlGrade", "Grade:", "%", lblGradeLabel, eGrade, lblGradeUnit, "eGrade");

    auto buttonRow = [this](const char *name, const char *caption, QPushButton *&button) {
        auto *panel = new QWidget(this);
        panel->setObjectName(QString::fromLatin1(name));
        panel->setGeometry(0, 0, kWidth, kRowHeight);
        Line(panel, 0);
        button = new QPushButton(QString::fromLatin1(caption), panel);
        button->setGeometry(30, 4, kWidth - 60, 22);
        return panel;
    };
    pnlStop = buttonRow("pnlStop", "Stop Device", btnStop);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    pnlPause = buttonRow("pnlPause", "Pause Protocol", btnPause);
    btnPause->setObjectName(QStringLiteral("btnPause"));
    connect(btnStop, &QPushButton::clicked, this, &TdlgDeviceManualControl::btnStopClick);
    connect(btnPause, &QPushButton::clicked, this, &TdlgDeviceManualControl::btnPauseClick);

    Timer1 = new QTimer(this);
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, &TdlgDeviceManualControl::Timer1Timer);
    Timer1->start();
    setFixedHeight(24 + pnlTitle->height());
}

void TdlgDeviceManualControl::ShowFor(TExerciseDevice *driver, TTestProtocol *protocol)
{
    Device = driver;
    Protocol = protocol;
    ChangeCountdown = 0;
    int h = 24 + pnlTitle->height();
    if (!driver)
        return;
    lblDevName->setText(driver->DeviceName);
    driver->SetupLabels(lblSpeedLabel, lblSpeedUnit, lblWattsLabel, lblWattsUnit, lblGradeLabel, lblGradeUnit,
                        protocol);
    const std::pair<QWidget *, bool> rows[] = {
        {pnlWatts, driver->HasWatts}, {pnlSpeed, driver->CanSetSpeed}, {pnlGrade, driver->HasGrade},
        {pnlPause, protocol != nullptr}, {pnlStop, driver->CanStop}};
    int n = 0;
    for (const auto &[panel, shown] : rows) {
        panel->setVisible(shown);
        if (!shown)
            continue;
        ++n;
        // Stacked without gaps below the title.
        panel->move(0, n * kRowHeight + pnlTitle->height() - kRowHeight);
        h += panel->height();
    }
    btnPause->setText(protocol && protocol->Paused ? QStringLiteral("Resume Protocol") : QStringLiteral("Pause Protocol"));
    setFixedHeight(h - 24);
    // It stays on top: placed at the window's right edge, it never covers the run's boxes,
    // which open in the middle of the window.
    if (!isVisible() && parentWidget()) {
        const QRect owner = parentWidget()->window()->frameGeometry();
        move(owner.right() - frameGeometry().width() - 16, owner.top() + 96);
    }
    show();
    raise();
    ChangeCountdown = 0;
}

void TdlgDeviceManualControl::eWattsChange(QObject *sender)
{
    auto *edit = qobject_cast<TEquipmentSpinEdit *>(sender);
    // Values a driver writes while programming the edit are not the user's.
    if (edit && edit->Tag == 0)
        ChangeCountdown = 5;
}

void TdlgDeviceManualControl::Timer1Timer()
{
    if (ChangeCountdown == 0)
        return;
    if (--ChangeCountdown != 0)
        return;
    if (!Device)
        return;
    TWorkLoad load;
    load.Watts = float(eWatts->value());
    load.Speed = float(eSpeed->value());
    load.Grade = float(eGrade->value());
    Device->SetWorkLoad(load, true);
}

void TdlgDeviceManualControl::btnStopClick()
{
    if (!Device)
        return;
    ChangeCountdown = 0;
    // The zero load goes out first; the stop follows it on the wire.
    Device->SetWorkLoad(TWorkLoad(), false);
    Device->StopAfterQueued();
}

void TdlgDeviceManualControl::btnPauseClick()
{
    if (!Protocol)
        return;
    Protocol->Paused = !Protocol->Paused;
    btnPause->setText(Protocol->Paused ? QStringLiteral("Resume Protocol") : QStringLiteral("Pause Protocol"));
}
