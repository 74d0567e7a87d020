#include "EquipmentControls.h"

#include <QLocale>

TEquipmentSpinEdit::TEquipmentSpinEdit(QWidget *parent)
    : QDoubleSpinBox(parent)
{
    // '.' whatever the system's locale.
    setLocale(QLocale::c());
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    setFocusPolicy(Qt::ClickFocus);
}

TEquipmentWarning::TEquipmentWarning(std::function<void(const QString &)> logEvent, QWidget *parent)
    : QLabel(parent)
    , m_logEvent(std::move(logEvent))
{
    setObjectName(QStringLiteral("EquipmentWarning"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    hide();
}

void TEquipmentWarning::Show(const QString &text, bool alarm)
{
    setStyleSheet(alarm ? QStringLiteral("QLabel { color: #b00000; font-weight: bold; }") : QString());
    setText(text);
    setVisible(!text.isEmpty());
}

void TEquipmentWarning::Report(const QString &text)
{
    // While the equipment is silent its unanswered commands say nothing new.
    if (ShowsSilence())
        return;
    Show(text, false);
    if (!m_loggedReports.contains(text)) {
        m_loggedReports.insert(text);
        m_logEvent(text);
    }
}

void TEquipmentWarning::SilenceChanged(const QString &equipment, bool silent)
{
    if (silent) {
        m_silentEquipment = equipment;
        Show(equipment + QStringLiteral(" is not answering: its readings are stored as 0 until it answers again."),
             true);
        m_logEvent(QStringLiteral("Equipment Not Answering [") + equipment + QStringLiteral("]"));
    } else if (m_silentEquipment == equipment) {
        m_silentEquipment.clear();
        Show(QString(), false);
        m_logEvent(QStringLiteral("Equipment Answering Again [") + equipment + QStringLiteral("]"));
    }
}

void TEquipmentWarning::Restarted()
{
    if (!ShowsSilence())
        return;
    m_silentEquipment.clear();
    Show(QString(), false);
}

void TEquipmentWarning::Clear()
{
    m_silentEquipment.clear();
    m_loggedReports.clear();
    Show(QString(), false);
}
