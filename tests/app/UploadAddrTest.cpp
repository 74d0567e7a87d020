/*
 * Tests TdlgUploadAddr. The first test types address pairs into the two edits and checks whether
 * OK is enabled and which text colours are shown. The second runs Execute with a scripted handler
 * that presses OK on a bad address and then on a good one.
 */
#include "app/UploadAddr.h"

#include "DialogAnswers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {
// The text colour the dialog sets as a red or black hint.
QColor TextColor(const QLineEdit *e)
{
    return e->palette().color(QPalette::Text);
}
} // namespace

TEST(UploadAddr, UploadEnabledOnlyForMatchingAddresses)
{
    TdlgUploadAddr d;
    struct Row {
        const char *first;
        const char *second;
        bool enabled;
        bool firstRed;
    };
    // The second row matches despite case and blanks. The fourth row, which has no at sign, still
    // enables OK because only the match is judged while typing.
    const Row rows[] = {
        {"a@b.com", "a@b.com", true, false},
        {"a@b.com", " A@B.COM ", true, false},
        {"a@b.com", "a@b.org", false, false},
        {"ab.com", "ab.com", true, false},   // both black once they match; OK checks later
        {"a@b.com", "", false, false},
    };
    for (const Row &row : rows) {
        d.eEmail->setText(row.first);
        d.eEmail2->setText(row.second);
        EXPECT_EQ(d.OKBtn->isEnabled(), row.enabled) << row.first << " / " << row.second;
        if (!row.enabled)
            EXPECT_EQ(TextColor(d.eEmail2), QColor(Qt::red)) << row.first << " / " << row.second;
        else
            EXPECT_EQ(TextColor(d.eEmail2), QColor(Qt::black));
    }
    // Typing in the first edit: red while it does not look like an address.
    d.eEmail2->setText("x");
    // eEmail2 was set to x first, so the pair does not match and OK stays disabled while the first
    // edit's colour is checked on its own.
    d.eEmail->setText("no-at-sign");
    EXPECT_EQ(TextColor(d.eEmail), QColor(Qt::red));
    d.eEmail->setText("me@home.net");
    EXPECT_EQ(TextColor(d.eEmail), QColor(Qt::black));
    EXPECT_FALSE(d.OKBtn->isEnabled());
}

TEST(UploadAddr, RefusesAddressWithoutAtOrDot)
{
    TdlgUploadAddr d;
    d.Email = "nobody";
    QString error;
    bool stillOpen = false;
    TScriptedPrompter prompter;
    SetPrompter(&prompter);
    DialogAnswers answers(prompter);
    // Runs when the dialog is shown modally. The first OK, with the address nobody, must leave the
    // dialog open with an error; the second, with matching addresses, closes it.
    answers.On<TdlgUploadAddr>([&](TdlgUploadAddr *dlg) {
        dlg->OKBtn->click();
        error = dlg->lblError->text();
        stillOpen = dlg->result() != QDialog::Accepted;
        dlg->eEmail->setText("some@one.de");
        dlg->eEmail2->setText("some@one.de");
        dlg->OKBtn->click();
        return dlg->result();
    });
    // Execute returns true once OK is accepted, and Email holds the new address.
    EXPECT_TRUE(d.Execute());
    SetPrompter(nullptr);
    EXPECT_EQ(error, QString("Error:  Please check the email address provided"));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(d.Email, QString("some@one.de"));
    EXPECT_EQ(d.windowTitle(), QString("Upload"));
}
