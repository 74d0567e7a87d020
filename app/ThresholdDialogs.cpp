/*
 * Two small dialogs. TdlgATLevel asks modally for the AT detection level. TdlgExtrap shows a
 * test's anaerobic threshold and peak heart rate and VO2, and it fills in the VO2 extrapolated to
 * the estimated maximal heart rate. The estimate is computed again whenever any value is edited.
 * TdlgExtrap is shown without waiting: its Execute returns while the window stays open.
 */
#include "ThresholdDialogs.h"

#include "platform/ui/Prompts.h"

#include "platform/core/NumberFormat.h"
#include "records/GeneralFunctions.h"
#include "records/PatientInformation.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TdlgATLevel::TdlgATLevel(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgATLevel"));
    setWindowTitle(QStringLiteral("AT Level"));
    auto *box = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("AT Detection Level:")));
    eATLevel = new QDoubleSpinBox;
    eATLevel->setObjectName(QStringLiteral("eATLevel"));
    // The C locale always uses a decimal point, whatever the system locale.
    eATLevel->setLocale(QLocale::c());
    // The level ranges from 0.5 to 2.5 in steps of 0.25, and 2.0 is the default.
    eATLevel->setRange(0.5, 2.5);
    eATLevel->setSingleStep(0.25);
    eATLevel->setDecimals(2);
    eATLevel->setValue(2.0);
    row->addWidget(eATLevel);
    box->addLayout(row);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    box->addWidget(buttons);
}

bool TdlgATLevel::Execute(float level)
{
    // Level is set first, so that on Cancel it still holds the value the caller passed in.
    Level = level;
    eATLevel->setValue(level);
    if (Prompter().RunDialog(this) != QDialog::Accepted)
        return false;
    Level = static_cast<float>(eATLevel->value());
    return true;
}

TdlgExtrap::TdlgExtrap(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgExtrap"));
    setWindowTitle(QStringLiteral("VO2 Max Extrapolation"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *grid = new QGridLayout(this);
    auto head = [](const char *a, const char *b) {
        auto *l = new QLabel(QString::fromLatin1(a) + QLatin1Char('\n') + QString::fromLatin1(b));
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    grid->addWidget(head("Heart Rate", "beats/min"), 0, 1);
    grid->addWidget(head("VO2", "ml/min/kg"), 0, 2);
    // A heart-rate box takes 0 to 250 beats/min, and each change recomputes the estimate.
    auto hr = [this](const char *name) {
        auto *s = new QSpinBox;
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(0, 250);
        connect(s, &QSpinBox::valueChanged, this, [this]() { UpdateEstimate(); });
        return s;
    };
    auto vo2 = [this](const char *name) {
        auto *s = new QDoubleSpinBox;
        s->setObjectName(QString::fromLatin1(name));
        s->setLocale(QLocale::c());
        s->setRange(0, 120);
        s->setDecimals(1);
        connect(s, &QDoubleSpinBox::valueChanged, this, [this]() { UpdateEstimate(); });
        return s;
    };
    eATHR = hr("eATHR");
    eATVO2 = vo2("eATVO2");
    eMaxHR = hr("eMaxHR");
    eMaxVO2 = vo2("eMaxVO2");
    eEstMaxHR = hr("eEstMaxHR");
    eExtrVO2 = new QLabel;
    eExtrVO2->setObjectName(QStringLiteral("eExtrVO2"));
    QFont bold = eExtrVO2->font();
    bold.setBold(true);
    eExtrVO2->setFont(bold);
    grid->addWidget(new QLabel(QStringLiteral("Anaerobic Threshold")), 1, 0);
    grid->addWidget(eATHR, 1, 1);
    grid->addWidget(eATVO2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Measured Peak")), 2, 0);
    grid->addWidget(eMaxHR, 2, 1);
    grid->addWidget(eMaxVO2, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("Estimated Maximal Heart Rate")), 3, 0);
    grid->addWidget(eEstMaxHR, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Extrapolated VO2 at Estimated Maximum Heart Rate")), 4, 0, 1, 2);
    grid->addWidget(eExtrVO2, 4, 2);
    auto *ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("btnOK"));
    // OK sets the Accepted result and hides the window, because Execute shows it without a modal
    // loop.
    connect(ok, &QPushButton::clicked, this, [this]() {
        setResult(QDialog::Accepted);
        hide();
    });
    grid->addWidget(ok, 5, 2);
}

// VO2 is stored in tenths: 352 is shown as 35.2. The estimated maximal heart rate starts at 220
// minus the age, so 180 for age 40. Updating blocks the five recomputes that filling the boxes
// would trigger, and one estimate is made after them.
bool TdlgExtrap::Execute(TPatientInformation &test)
{
    const TPulsavoTestRecord &r = test.TestRecord;
    Updating = true;
    eATHR->setValue(r.AT_HeartRate);
    eATVO2->setValue(r.AT_VO2 * 0.1);
    eMaxHR->setValue(r.MAX_HeartRate);
    eMaxVO2->setValue(r.MAX_VO2 * 0.1);
    eEstMaxHR->setValue(220 - r.Age);
    Updating = false;
    UpdateEstimate();
    // show() does not wait for the user, so Execute returns while the window is still open.
    show();
    raise();
    return result() == QDialog::Accepted;
}

void TdlgExtrap::UpdateEstimate()
{
    if (Updating)
        return;
    const float atHR = float(eATHR->value()), maxHR = float(eMaxHR->value()), estHR = float(eEstMaxHR->value());
    const float atVO2 = float(eATVO2->value()), maxVO2 = float(eMaxVO2->value());
    // The estimate is shown only when the threshold is positive and below the peak in both heart
    // rate and VO2, and the estimated heart rate is above the threshold. For example, with a
    // threshold heart rate of 120 and a peak of 160, an estimated maximum of 180 is computed, but
    // 110 leaves the field blank. The result has one decimal.
    if (atHR > 0 && maxHR > atHR && atVO2 > 0 && maxVO2 > atVO2 && estHR > atHR)
        eExtrVO2->setText(FormatFloat(QStringLiteral("0.0"), LinearInterpolate(estHR, atHR, maxHR, atVO2, maxVO2)));
    else
        eExtrVO2->setText(QStringLiteral("  "));
}
