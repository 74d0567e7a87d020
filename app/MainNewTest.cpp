// The main window's side of the new-test dialog in its edit mode.

#include "Main.h"
#include "NewTestDialog2.h"

// The current test's customer, trainer, category and body values: true when confirmed.
bool TMainForm::ExecuteEditTestInformation()
{
    return Dialog<TNewTestDlg2>().Execute(m_openTest.Test(), false, UseMetricUnits,
                                          m_openTest.Test().TestRecord.Test_Type == ttRMR);
}
