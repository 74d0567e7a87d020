#pragma once

#include "platform/ui/Prompts.h"
#include "records/TarvexDataModule.h"

// Tells the user that a change to the stored records did not happen, with the database's
// reason (a full disk, a read-only file), so a failed delete or purge is never silent.
inline void ShowDatabaseFailure(QWidget *parent, const QString &text)
{
    const QString reason = DBase->LastError();
    ShowError(parent, reason.isEmpty() ? text : text + QStringLiteral("\n\n") + reason);
}
