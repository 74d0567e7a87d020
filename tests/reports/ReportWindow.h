#pragma once

#include "ReportFixtures.h"
#include "common/PageChecks.h"
#include "app/Main.h"
#include "app/MainFormFixture.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

// A main window showing a fixture test; the print dialog is answered "print to file".
class ReportWindow : public MainFormFixture
{
protected:
    void Show(const TPatientInformation &test, bool co2)
    {
        form->SetCO2Mode(co2, false);
        form->OpenTest().Test() = test;
        // The window computes and draws a test only once it counts as loaded.
        form->OpenTest().SetLoaded(true);
        form->ShowLoadedTest(false);
    }
    // Answers every print dialog by choosing the PDF file target, as a user would.
    void PrintToFile(const QString &path)
    {
        prompter.runDialog = [path, this](QDialog *d) {
            auto *dialog = qobject_cast<QPrintDialog *>(d);
            if (!dialog)
                return int(QDialog::Rejected);
            ++printDialogs;
            dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog->printer()->setOutputFileName(path);
            return int(QDialog::Accepted);
        };
    }
    int printDialogs = 0;
};
