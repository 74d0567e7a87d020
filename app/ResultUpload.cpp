/*
 * Sends a test's results to the results service, over https only. A dialog confirms the e-mail,
 * and a temporary results file is written through the hooks, posted and deleted. The reply's
 * e-mail and PIN go onto the test and, through a hook, onto its customer. DatabaseUploadHooks
 * supplies hooks that load and save the customer record by the test's P_KEY. Writing the file
 * through them first runs PrepareTestForUpload, which copies the customer's activity factor onto
 * the test and, for an RMR test, recomputes the calorie budget.
 */
#include "ResultUpload.h"

#include "HttpClients.h"
#include "UploadAddr.h"
#include "platform/core/NumberFormat.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/Prompts.h"
#include "records/PatientInformation.h"
#include "records/Patientdetails.h"
#include "records/TestAnalysis.h"

#include <QDir>
#include <QFile>

void PrepareTestForUpload(TPatientInformation &test, const TAnalysisSettings &analysis)
{
    TPatientData customer;
    customer.LoadFromDataBase(test.P_KEY);
    // The activity factor is narrowed to the record's 16-bit field.
    test.TestRecord.Activity_Fact = static_cast<uint16_t>(customer.P_ACTIVITY_FACTOR);
    if (test.TestRecord.Test_Type != ttRMR)
        return;
    // Only an RMR test gets a budget, taken against the customer's newest exercise test.
    CalcRMRBudgetFromNewestExercise(test, analysis);
}

TUploadHooks DatabaseUploadHooks(TPatientInformation &test, const TAnalysisSettings &analysis)
{
    TUploadHooks hooks;
    // Each hook holds the test by reference, so the test must outlive the hooks. The analysis
    // settings are copied in, so later changes to the caller's settings are not seen.
    hooks.CustomerEmail = [&test] {
        TPatientData customer;
        customer.LoadFromDataBase(test.P_KEY);
        return customer.APP_ID;
    };
    // The test is prepared right before it is written, so the file carries the customer's current
    // values.
    hooks.WriteUploadFile = [&test, analysis](const QString &path) {
        PrepareTestForUpload(test, analysis);
        return test.WriteUploadFile(path);
    };
    // The customer is loaded fresh and only its e-mail and PIN are replaced, so its other stored
    // fields are kept as they are.
    hooks.StoreReply = [&test](const QString &email, const QString &pin) {
        TPatientData customer;
        customer.LoadFromDataBase(test.P_KEY);
        customer.APP_ID = email;
        customer.APP_PIN = pin;
        // A test without customer has nobody to store it with; the record refuses it.
        customer.SaveToDataBase(false);
    };
    return hooks;
}

bool ExecuteUpload(QWidget *parent, TdlgUploadAddr &dialog, const QString &serviceUrl,
                   TPatientInformation &test, const TUploadHooks &hooks)
{
    // A non-https address is refused before any question is asked or any file is written.
    if (!IsHttpsUrl(serviceUrl)) {
        ShowError(parent, NotHttpsMessage(serviceUrl));
        return false;
    }
    // Without the hook, the dialog proposes an empty e-mail.
    dialog.Email = hooks.CustomerEmail ? hooks.CustomerEmail() : QString();
    // Answering No to the re-upload question ends the upload quietly.
    if (test.T_UPLOADED && !AskYesNo(parent, QStringLiteral("This test has already been uploaded.  Upload again?")))
        return false;
    if (!dialog.Execute())
        return false;
    // The e-mail the user confirmed in the dialog, which may differ from the proposed one, is the
    // one posted.
    const QString email = dialog.Email;

    THTTPPostFile post(serviceUrl + kUploadPath);
    const QString path = ProgramFilePath(kUploadFileName);
    // A file left from an earlier upload must never go out in place of this test's.
    QFile::remove(path);
    // A missing hook counts as a file that was not written, and then nothing is posted.
    const bool written = hooks.WriteUploadFile && hooks.WriteUploadFile(path);
    if (written)
        post.PostTestFile(path, email, test.TestRecord.Test_Type == ttRMR);
    // The file holds the customer's data: it does not stay behind, whatever came of the upload.
    QFile::remove(path);

    bool uploaded = false;
    QString message;
    // Failures are checked in this order: a file failure first, then success, then a 200 reply
    // that lacked a value, then any other code. For example, a reply code of 500 reads "Upload
    // Failed:  Error Code 500".
    if (!written || post.FileFailed) {
        message = QStringLiteral("Upload Failed:  The results file %1 could not be written.").arg(QDir::toNativeSeparators(path));
    } else if (post.Succeeded()) {
        // The customer record gets the reply before the test takes it, and both hold the same
        // e-mail and PIN.
        if (hooks.StoreReply)
            hooks.StoreReply(post.ReplyEmail, post.ReplyPin);
        test.T_UPLOADED = 1;
        test.APP_ID = post.ReplyEmail;
        test.APP_PIN = post.ReplyPin;
        uploaded = true;
        message = QStringLiteral("Test uploaded successfully \r\nEmail:  ") + post.ReplyEmail +
                  QStringLiteral("\r\nPin:  ") + post.ReplyPin;
    } else if (post.ResponseCode == 200) {
        // Without both values the customer could not reach the results in the app.
        message = QStringLiteral("Upload Failed:  The reply did not hold the email and the pin.");
    } else {
        message = FormatC("Upload Failed:  Error Code %d", post.ResponseCode);
    }

    // Menus are refreshed before the message box, so they already show the uploaded state while it
    // is open.
    if (hooks.RefreshMenus)
        hooks.RefreshMenus();
    if (uploaded)
        ShowInformation(parent, message);
    else
        ShowError(parent, message);
    return uploaded;
}
