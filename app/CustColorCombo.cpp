#include "CustColorCombo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {

constexpr TColor kSystemColor = TColor(0x80000000u);

const QList<TColorIdent> kIdents = {
    {0x000000, "clBlack"}, {0x000080, "clMaroon"}, {0x008000, "clGreen"}, {0x008080, "clOlive"},
    {0x800000, "clNavy"}, {0x800080, "clPurple"}, {0x808000, "clTeal"}, {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"}, {0x0000FF, "clRed"}, {0x00FF00, "clLime"}, {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"}, {0xFF00FF, "clFuchsia"}, {0xFFFF00, "clAqua"}, {0xFFFFFF, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"}, {0xF0CAA6, "clSkyBlue"}, {0xF0FBFF, "clCream"}, {0xA4A0A0, "clMedGray"},
    {kSystemColor | 10, "clActiveBorder"}, {kSystemColor | 2, "clActiveCaption"},
    {kSystemColor | 12, "clAppWorkSpace"}, {kSystemColor | 1, "clBackground"},
    {kSystemColor | 15, "clBtnFace"}, {kSystemColor | 20, "clBtnHighlight"},
    {kSystemColor | 16, "clBtnShadow"}, {kSystemColor | 18, "clBtnText"},
    {kSystemColor | 9, "clCaptionText"}, {0x20000000, "clDefault"},
    {kSystemColor | 27, "clGradientActiveCaption"}, {kSystemColor | 28, "clGradientInactiveCaption"},
    {kSystemColor | 17, "clGrayText"}, {kSystemColor | 13, "clHighlight"},
    {kSystemColor | 14, "clHighlightText"}, {kSystemColor | 26, "clHotLight"},
    {kSystemColor | 11, "clInactiveBorder"}, {kSystemColor | 3, "clInactiveCaption"},
    {kSystemColor | 19, "clInactiveCaptionText"}, {kSystemColor | 24, "clInfoBk"},
    {kSystemColor | 23, "clInfoText"}, {kSystemColor | 4, "clMenu"}, {kSystemColor | 30, "clMenuBar"},
    {kSystemColor | 29, "clMenuHighlight"}, {kSystemColor | 7, "clMenuText"}, {clNone, "clNone"},
    {kSystemColor | 0, "clScrollBar"}, {kSystemColor | 21, "cl3DDkShadow"}, {kSystemColor | 22, "cl3DLight"},
    {kSystemColor | 5, "clWindow"}, {kSystemColor | 6, "clWindowFrame"}, {kSystemColor | 8, "clWindowText"},
};

const QString kDefaultEntry = QStringLiteral("Default");
const QString kCustomEntry = QStringLiteral("Custom");

// Each entry is painted by the combo box itself, so the list and the closed box look alike.
class TColorItemDelegate : public QStyledItemDelegate
{
public:
    explicit TColorItemDelegate(TCustColorCombo *combo)
        : QStyledItemDelegate(combo), m_combo(combo)
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        m_combo->DrawItem(*painter, index.row(), option.rect);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(m_combo->ItemHeight());
        return s;
    }

private:
    TCustColorCombo *m_combo;
};

} // namespace

const QList<TColorIdent> &ColorIdents()
{
    return kIdents;
}

bool IdentToColor(const QString &name, TColor &color)
{
    for (const TColorIdent &i : kIdents)
        if (name.compare(QLatin1String(i.Name), Qt::CaseInsensitive) == 0) {
            color = i.Value;
            return true;
        }
    return false;
}

bool ColorToIdent(TColor color, QString &name)
{
    for (const TColorIdent &i : kIdents)
        if (i.Value == color) {
            name = QLatin1String(i.Name);
            return true;
        }
    return false;
}

QColor ColorToPaint(TColor color)
{
    if ((color & kSystemColor) == kSystemColor) {
        const QPalette p = QApplication::palette();
        switch (color & 0xFF) {
        case 2: case 13: case 26: case 27: case 29: return p.color(QPalette::Highlight);
        case 5: return p.color(QPalette::Base);
        case 7: case 8: case 18: case 23: return p.color(QPalette::Text);
        case 9: case 14: return p.color(QPalette::HighlightedText);
        case 16: case 21: return p.color(QPalette::Dark);
        case 17: return p.color(QPalette::Disabled, QPalette::Text);
        case 20: case 22: return p.color(QPalette::Light);
        case 24: return p.color(QPalette::ToolTipBase);
        default: return p.color(QPalette::Window);
        }
    }
    return TColorToQColor(color);
}

TCustColorCombo::TCustColorCombo(QWidget *parent)
    : QComboBox(parent)
{
    setItemDelegate(new TColorItemDelegate(this));
    m_boxHeight = m_itemHeight - 6;
    m_boxWidth = 14;
    SetColorList();
}

void TCustColorCombo::SetItemHeight(int height)
{
    m_itemHeight = height;
    update();
}

void TCustColorCombo::SetColorList()
{
    clear();
    if (m_colorStyle == csBasic) {
        for (int i = 0; i < 16; ++i)
            AddColorToCombo(QLatin1String(kIdents[i].Name));
    } else {
        for (const TColorIdent &i : kIdents)
            AddColorToCombo(QLatin1String(i.Name));
    }
    if (m_options & cboUseDefault)
        addItem(kDefaultEntry);
    if (m_options & cboUseCustom)
        addItem(kCustomEntry);
    // Nothing stays selected until a colour is set.
    setCurrentIndex(-1);
}

void TCustColorCombo::AddColorToCombo(const QString &name)
{
    addItem(name.startsWith(QLatin1String("cl")) ? name.mid(2) : name);
}

TColor TCustColorCombo::GetSelection() const
{
    const int index = currentIndex();
    if (index < 0)
        return clBlack;
    const QString text = itemText(index);
    if (text == kCustomEntry && (m_options & cboUseCustom))
        return m_customColor;
    if (text == kDefaultEntry && (m_options & cboUseDefault))
        return clNone;
    TColor color = clBlack;
    return IdentToColor(QStringLiteral("cl") + text, color) ? color : clBlack;
}

void TCustColorCombo::SetSelection(TColor color)
{
    int selected = -1;
    int customIndex = -1;
    // A later match wins, so a basic colour equal to the custom colour selects "Custom".
    // "Default" is looked at before the identifiers, as GetSelection reads it: "clDefault"
    // is an identifier too, and would otherwise keep the entry from ever being selected.
    for (int i = 0; i < count(); ++i) {
        const QString text = itemText(i);
        TColor entry;
        if (text == kDefaultEntry && (m_options & cboUseDefault)) {
            if (color == clNone)
                selected = i;
        } else if (IdentToColor(QStringLiteral("cl") + text, entry)) {
            if (entry == color)
                selected = i;
        } else if (text == kCustomEntry && (m_options & cboUseCustom)) {
            customIndex = i;
            if (m_customColor == color)
                selected = i;
        }
    }
    if (selected < 0) {
        m_customColor = color;
        selected = customIndex;
    }
    setCurrentIndex(selected);
    update();
}

bool TCustColorCombo::IsCustom() const
{
    return (m_options & cboUseCustom) && GetSelection() == m_customColor;
}

bool TCustColorCombo::IsDefault() const
{
    return (m_options & cboUseDefault) && GetSelection() == clNone;
}

void TCustColorCombo::SetColorStyle(TColorStyle style)
{
    m_colorStyle = style;
    SetColorList();
}

void TCustColorCombo::SetColorBoxHeight(int height)
{
    m_boxHeight = (height > 3 && height < m_itemHeight - 2) ? height : m_itemHeight;
    update();
}

void TCustColorCombo::SetColorBoxWidth(int width)
{
    m_boxWidth = (width >= 6 && width < 50) ? width : 14;
    update();
}

TColor TCustColorCombo::EntryColor(int index, bool &hasColor) const
{
    hasColor = true;
    const QString text = itemText(index);
    TColor color;
    if (text == kDefaultEntry && (m_options & cboUseDefault))
        return clWhite;
    if (IdentToColor(QStringLiteral("cl") + text, color))
        return color;
    if (text == kCustomEntry)
        return m_customColor;
    hasColor = false;
    return clBlack;
}

void TCustColorCombo::DrawItem(QPainter &painter, int index, const QRect &rect) const
{
    if (index < 0 || index >= count())
        return;
    const int d = (rect.height() - m_boxHeight) / 2;
    const QRect box(rect.left() + 3, rect.top() + d, m_boxWidth, rect.height() - 2 * d);
    bool hasColor = false;
    const TColor color = EntryColor(index, hasColor);
    if (hasColor)
        painter.fillRect(box, ColorToPaint(color));
    painter.save();
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.restore();
    const QRect textRect = rect.adjusted(m_boxWidth + 6 + 2, 0, 0, 0);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, itemText(index));
}

void TCustColorCombo::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    DrawItem(painter, currentIndex(), field);
}
