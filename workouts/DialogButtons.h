#pragma once

class QDialog;
class QDialogButtonBox;

// The OK and Cancel buttons of a dialog, bound to accept and reject.
QDialogButtonBox *MakeOkCancelButtons(QDialog *dialog);
