/*
 * Finds the dialog owner of a widget by walking up its parent chain, and stops the program when no
 * owner is found.
 */
#include "DialogOwner.h"

#include <QWidget>

TDialogOwner &TDialogOwner::Of(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget())
        if (auto *owner = dynamic_cast<TDialogOwner *>(p))
            return *owner;
    qFatal("TDialogOwner::Of: %s was not made by a dialog owner", w ? w->metaObject()->className() : "nullptr");
}
