#pragma once

#include "platform/core/EventLoopWait.h"

#include <QDir>
#include <QString>
#include <QWidget>

// Shows a widget, lets it settle and saves its picture as name.png in dir, for the picture
// tests that run when PULSAVO_SCREENSHOT_DIR names a folder.
inline void SavePicture(QWidget &widget, const QString &dir, const char *name, int settleMs)
{
    widget.show();
    WaitProcessingEvents(settleMs);
    widget.grab().save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}
