#include "TColor.h"

#include <QGuiApplication>
#include <QPalette>

QColor TColorToQColor(TColor color, const QColor &fallback)
{
    if (color < 0 || color > 0xFFFFFF) {
        if (fallback.isValid())
            return fallback;
        return QGuiApplication::palette().color(QPalette::Window);
    }
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TColor QColorToTColor(const QColor &color)
{
    if (!color.isValid())
        return clNone;
    return TColor(color.red() | (color.green() << 8) | (color.blue() << 16));
}
