#include "EquipmentControls.h"

#include <QEvent>
#include <QFont>
#include <QLayout>
#include <QLocale>
#include <QPalette>

#include <algorithm>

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
    setMargin(2);
    hide();
}

bool TEquipmentWarning::event(QEvent *event)
{
    // The status bar it is placed in tells it how much room the other panels leave.
    if (event->type() == QEvent::ParentAboutToChange && parentWidget())
        parentWidget()->removeEventFilter(this);
    if (event->type() == QEvent::ParentChange && parentWidget())
        parentWidget()->installEventFilter(this);
    return QLabel::event(event);
}

bool TEquipmentWarning::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        FitToBar();
    return QLabel::eventFilter(watched, event);
}

void TEquipmentWarning::FitToBar()
{
    QWidget *bar = parentWidget();
    bool twoLines = false;
    if (bar && bar->layout() && !isHidden() && !text().isEmpty()) {
        // The bar's least width holds every other panel at its text's width.
        const int others = bar->layout()->minimumSize().width() - minimumSizeHint().width();
        twoLines = others + WithFrame(OneLineWidth(), 1).width() > bar->width();
    }
    if (twoLines == m_twoLines)
        return;
    m_twoLines = twoLines;
    setWordWrap(twoLines);
    updateGeometry();
}

int TEquipmentWarning::OneLineWidth() const
{
    ensurePolished();
    const QFontMetrics fm = fontMetrics();
    return std::max(fm.horizontalAdvance(text()), fm.boundingRect(text()).width()) + 1;
}

int TEquipmentWarning::TwoLineWidth() const
{
    ensurePolished();
    const QFontMetrics fm = fontMetrics();
    const QString t = text();
    int best = OneLineWidth();
    for (int i = t.indexOf(QLatin1Char(' ')); i > 0; i = t.indexOf(QLatin1Char(' '), i + 1))
        best = std::min(best, std::max(fm.horizontalAdvance(t.left(i)), fm.horizontalAdvance(t.mid(i + 1))) + 1);
    return best;
}

QSize TEquipmentWarning::WithFrame(int textWidth, int lines) const
{
    const QMargins m = contentsMargins();
    const int extra = 2 * margin();
    return QSize(textWidth + m.left() + m.right() + extra,
                 fontMetrics().height() + (lines - 1) * fontMetrics().lineSpacing() + m.top() + m.bottom() + extra);
}

QSize TEquipmentWarning::sizeHint() const
{
    if (text().isEmpty())
        return QLabel::sizeHint();
    return WithFrame(OneLineWidth(), m_twoLines ? 2 : 1);
}

QSize TEquipmentWarning::minimumSizeHint() const
{
    if (text().isEmpty())
        return QLabel::minimumSizeHint();
    return m_twoLines ? WithFrame(TwoLineWidth(), 2) : WithFrame(OneLineWidth(), 1);
}

void TEquipmentWarning::Show(const QString &text, bool alarm)
{
    // Only the colour and the weight are its own; the rest of the font is the status bar's.
    QPalette palette;
    QFont font;
    if (alarm) {
        palette.setColor(QPalette::WindowText, QColor(0xb0, 0x00, 0x00));
        font.setBold(true);
    }
    setPalette(palette);
    setFont(font);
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
