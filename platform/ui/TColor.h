#pragma once

#include <QColor>
#include <cstdint>

// The colour integers the settings keep: 0x00BBGGRR, blue in the high byte.
using TColor = int32_t;

constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clBlack = 0x000000;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clWhite = 0xFFFFFF;

// To a QColor at the widget edge. "No colour" (and any other value outside the plain
// RGB range) becomes the given fallback, normally the palette's window colour.
QColor TColorToQColor(TColor color, const QColor &fallback = QColor());
// Back to the integer form; an invalid colour gives clNone.
TColor QColorToTColor(const QColor &color);
