#pragma once

#include "platform/ui/TColor.h"

#include <QComboBox>
#include <QString>
#include <QStringList>

// The named colours of the colour lists ("clBlack", "clBtnFace", ...), in their fixed order.
struct TColorIdent {
    TColor Value;
    const char *Name;
};
const QList<TColorIdent> &ColorIdents();
// "clRed" to its colour; false when the name is no colour identifier (case is ignored).
bool IdentToColor(const QString &name, TColor &color);
// A colour's identifier; false when it has none.
bool ColorToIdent(TColor color, QString &name);
// Any colour value, system colours included, as a QColor to paint with.
QColor ColorToPaint(TColor color);

enum TColorStyle { csBasic, csSystem };
enum TColorBoxOption { cboUseDefault = 0x1, cboUseCustom = 0x2 };
using TColorBoxOptions = int;

// A colour picker: a list of colour names, each drawn with a box of its colour, with
// optional entries "Default" (no colour) and "Custom" (a colour of the user's own).
class TCustColorCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit TCustColorCombo(QWidget *parent = nullptr);

    TColor GetSelection() const;
    void SetSelection(TColor color);
    bool IsCustom() const;
    bool IsDefault() const;
    void SetColorList();
    void AddColorToCombo(const QString &name);

    TColor CustomColor() const { return m_customColor; }
    void SetCustomColor(TColor color) { m_customColor = color; }
    TColorStyle ColorStyle() const { return m_colorStyle; }
    void SetColorStyle(TColorStyle style);
    int ColorBoxHeight() const { return m_boxHeight; }
    void SetColorBoxHeight(int height);
    int ColorBoxWidth() const { return m_boxWidth; }
    void SetColorBoxWidth(int width);
    // Takes effect at the next SetColorList.
    TColorBoxOptions ColorBoxOptions() const { return m_options; }
    void SetColorBoxOptions(TColorBoxOptions options) { m_options = options; }
    int ItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int height);

    // Draws one entry: its colour box, then its name.
    void DrawItem(QPainter &painter, int index, const QRect &rect) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TColor EntryColor(int index, bool &hasColor) const;

    TColor m_customColor = clBlack;
    TColorStyle m_colorStyle = csBasic;
    int m_boxHeight = 10;
    int m_boxWidth = 14;
    TColorBoxOptions m_options = 0;
    int m_itemHeight = 16;
};
