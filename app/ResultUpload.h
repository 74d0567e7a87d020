#pragma once

#include <QString>
#include <functional>

struct TAnalysisSettings;
class QWidget;
class TdlgUploadAddr;
class TPatientInformation;

// What the upload needs from the rest of the program: the customer's stored address,
// the results file, and where the reply goes.
struct TUploadHooks {
    // The e-mail stored with the test's customer, proposed in the dialog.
    std::function<QString()> CustomerEmail;
    // Brings the test up to date with its customer (activity level, RMR budget) and writes
    // the results file at path; false when the file could not be written.
    std::function<bool(const QString &path)> WriteUploadFile;
    // A successful upload: store the e-mail and PIN with the customer and mark the test modified.
    std::function<void(const QString &email, const QString &pin)> StoreReply;
    // Menus follow the test's new state; runs before the closing message.
    std::function<void()> RefreshMenus;
};

// Brings test up to date with its customer before its results go out: the customer's
// activity level and, for an RMR test, the energy budget against the customer's newest
// exercise test.
void PrepareTestForUpload(TPatientInformation &test, const TAnalysisSettings &analysis);

// Hooks that read and store the test's customer in the program's database.
TUploadHooks DatabaseUploadHooks(TPatientInformation &test, const TAnalysisSettings &analysis);

// Uploads the results of test to the results service at serviceUrl (https only), after the
// user confirms the address in dialog. The results file is removed once the upload ends. On success the test is marked uploaded and takes the reply's e-mail
// and PIN. Every outcome ends in one message box. True when the test was uploaded.
bool ExecuteUpload(QWidget *parent, TdlgUploadAddr &dialog, const QString &serviceUrl,
                   TPatientInformation &test, const TUploadHooks &hooks);
