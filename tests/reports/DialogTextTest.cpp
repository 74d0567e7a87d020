/*
 * Exercises TdlgText, the office-information editor, and the way the report window uses its text
 * file and logo. Most tests run on the ReportWindow fixture, under the alias OfficeInformation.
 * There, prompter.runDialog decides what each modal run of a dialog does and what result it
 * returns, prompter.asked records the messages shown, and ProgramFilePath names files in the
 * program folder. The tests cover three things: saving and copying only on OK; refusing files that
 * are too large, unreadable or not regular files; and what the printed tabular report then holds.
 * A plain test checks the colour names and the colour menu.
 */
#include "ReportWindow.h"
#include "common/FileBytes.h"
#include "common/QtPrinters.h"
#include "common/Watchdog.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/Rtf.h"
#include "records/TarvexDataModule.h"
#include "reports/DialogText.h"
#include "reports/ReportCommon.h"
#include "reports/TabularReport.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace {

void WritePicture(const QString &path, int w, int h)
{
    // A solid image whose pixel size sets the aspect ratio the report must keep. ASSERT_TRUE in
    // this void helper ends only the helper, not the calling test.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(path));
}

} // namespace

using OfficeInformation = ReportWindow;

// The editor writes its text beside the program on OK only; the text comes back formatted.
TEST_F(OfficeInformation, EditorSavesOnOkOnly)
{
    // The same dialog object serves every Execute below, so TextLines set by one run is what
    // ExecutePlainText later edits.
    TdlgText &dialog = form->Dialog<TdlgText>();
    const QString file = ProgramFilePath(QStringLiteral("Signature.rtf"));
    // The text is changed but the run is cancelled, so Execute returns false and the file is never
    // created.
    prompter.runDialog = [](QDialog *d) {
        auto *dlg = qobject_cast<TdlgText *>(d);
        dlg->Editor->setPlainText(QStringLiteral("Fit Clinic\nMain Street 1"));
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(dialog.Execute(file, form->LogoFile));
    EXPECT_FALSE(QFile::exists(file));
    // There is no file yet, so the editor opens empty. Moving to the end of the first block with
    // KeepAnchor selects "Fit Clinic" alone, which the bold button then formats.
    prompter.runDialog = [](QDialog *d) {
        auto *dlg = qobject_cast<TdlgText *>(d);
        EXPECT_TRUE(dlg->SpeedBar->isVisibleTo(dlg));
        EXPECT_TRUE(dlg->Editor->toPlainText().isEmpty());
        dlg->Editor->setPlainText(QStringLiteral("Fit Clinic\nMain Street 1"));
        QTextCursor c(dlg->Editor->document());
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        dlg->Editor->setTextCursor(c);
        dlg->BoldBtn->click();
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(dialog.Execute(file, form->LogoFile));
    EXPECT_EQ(dialog.TextLines, (QStringList{QStringLiteral("Fit Clinic"), QStringLiteral("Main Street 1")}));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QTextDocument doc;
    ASSERT_TRUE(RtfToDocument(f.readAll(), doc));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("Fit Clinic\nMain Street 1"));
    QTextCursor at(&doc);
    // Position 2 lies inside the bold first line. "Fit Clinic\n" is 11 characters long, so
    // position 14 falls in "Main Street 1", which must not be bold.
    at.setPosition(2);
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
    at.setPosition(14);
    EXPECT_NE(at.charFormat().fontWeight(), QFont::Bold);

    // The next run loads the file; the plain-text mode hides the bar and does not leak.
    prompter.runDialog = [](QDialog *d) {
        auto *dlg = qobject_cast<TdlgText *>(d);
        EXPECT_EQ(dlg->Editor->toPlainText(), QStringLiteral("Fit Clinic\nMain Street 1"));
        return int(QDialog::Rejected);
    };
    // The result is ignored; this run only checks that the saved file is loaded into the editor.
    dialog.Execute(file, form->LogoFile);
    dialog.TextLines = {QStringLiteral("Week 1: easy")};
    prompter.runDialog = [](QDialog *d) {
        auto *dlg = qobject_cast<TdlgText *>(d);
        EXPECT_FALSE(dlg->SpeedBar->isVisibleTo(dlg));
        EXPECT_EQ(dlg->Editor->toPlainText(), QStringLiteral("Week 1: easy"));
        // append starts a new paragraph, which becomes a second entry in TextLines.
        dlg->Editor->append(QStringLiteral("Week 2: harder"));
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(dialog.ExecutePlainText());
    EXPECT_EQ(dialog.TextLines, (QStringList{QStringLiteral("Week 1: easy"), QStringLiteral("Week 2: harder")}));
}

// The logo copy is made on OK and only an earlier logo copy in the program folder goes.
TEST_F(OfficeInformation, LogoIsCopiedOnOkAndOnlyOldCopiesGo)
{
    QTemporaryDir pictures;
    const QString chosen = pictures.filePath(QStringLiteral("clinic.bmp"));
    WritePicture(chosen, 300, 150);
    const QString oldLogo = ProgramFilePath(QStringLiteral("Logo.jpg"));
    WritePicture(oldLogo, 40, 10);
    form->LogoFile = oldLogo;
    auto pick = [&](int answer) {
        // answer is captured by value because pick returns before the dialog runs, while chosen
        // lives for the whole test. The empty AskLogoFile result keeps the dialog from prompting
        // for a file itself.
        prompter.runDialog = [&, answer](QDialog *d) {
            auto *dlg = qobject_cast<TdlgText *>(d);
            dlg->AskLogoFile = [](QWidget *, const QString &) { return QString(); };
            dlg->ChooseLogo(chosen);
            return answer;
        };
    };
    pick(QDialog::Rejected);
    // On cancel, the old logo, the LogoFile field and the program folder stay as they were.
    form->actnReportSignature->trigger();
    EXPECT_TRUE(QFile::exists(oldLogo));
    EXPECT_FALSE(QFile::exists(ProgramFilePath(QStringLiteral("logo.bmp"))));
    EXPECT_EQ(form->LogoFile, oldLogo);

    // On OK, the chosen picture is copied into the program folder as logo.bmp, here keeping the
    // pick's .bmp extension. The older Logo.jpg copy there is removed, the source file stays, and
    // the new path is stored under the Reports "Logo File" setting.
    pick(QDialog::Accepted);
    form->actnReportSignature->trigger();
    EXPECT_FALSE(QFile::exists(oldLogo));
    EXPECT_TRUE(QFile::exists(ProgramFilePath(QStringLiteral("logo.bmp"))));
    EXPECT_TRUE(QFile::exists(chosen));
    EXPECT_EQ(form->LogoFile, ProgramFilePath(QStringLiteral("logo.bmp")));
    EXPECT_EQ(DBase->ReadSettingString(QStringLiteral("Reports"), QStringLiteral("Logo File"), QString()),
              ProgramFilePath(QStringLiteral("logo.bmp")));

    // A logo a setting names outside the program folder is the user's own file: it stays.
    const QString outside = pictures.filePath(QStringLiteral("logo.jpg"));
    WritePicture(outside, 20, 20);
    form->LogoFile = outside;
    // runDialog still holds the accepting pick of clinic.bmp, so this run replaces the logo again;
    // the user's file outside the program folder must survive that.
    form->actnReportSignature->trigger();
    EXPECT_TRUE(QFile::exists(outside));
}

// An office-information file far beyond any real size is neither read nor written over: the
// editor and a report being filled say so, naming it.
TEST_F(OfficeInformation, FarTooLargeFileIsRefused)
{
    const QString file = ProgramFilePath(QStringLiteral("Signature.rtf"));
    // One byte over kMaxReadFileBytes, as the size check below confirms; the exact message names
    // the file.
    WriteTooLargeFile(file, "{\\rtf1 Fit Clinic}");
    const QString said = file + QStringLiteral(" cannot be opened.  The file is too large.");
    prompter.runDialog = [](QDialog *) {
        ADD_FAILURE() << "the editor opened";
        return int(QDialog::Accepted);
    };
    // The editor never opens; the refusal is the only message asked.
    EXPECT_FALSE(form->Dialog<TdlgText>().Execute(file, form->LogoFile));
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].text, said);
    EXPECT_EQ(QFileInfo(file).size(), kMaxReadFileBytes + 1);

    TReportRichText rich(0, 0, 100, 100);
    try {
        // The report path gives the same refusal, raising TReportError with the identical text
        // instead of reading the file.
        LoadOfficeInformation(rich, file);
        ADD_FAILURE() << "read";
    } catch (const TReportError &e) {
        EXPECT_EQ(QString::fromStdString(e.what()), said);
    }
}

// An office-information file that is there but cannot be read (here a folder of that name) is
// not shown empty and then written over: the editor says so and does not open.
TEST_F(OfficeInformation, UnreadableFileIsNeitherShownEmptyNorWrittenOver)
{
    const QString file = ProgramFilePath(QStringLiteral("Signature.rtf"));
    // A directory at the file's path exists but cannot be read as a file; it must still be a
    // directory afterwards, not replaced by a saved file.
    ASSERT_TRUE(QDir().mkpath(file));
    prompter.runDialog = [](QDialog *) {
        ADD_FAILURE() << "the editor opened";
        return int(QDialog::Accepted);
    };
    EXPECT_FALSE(form->Dialog<TdlgText>().Execute(file, form->LogoFile));
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].text, file + QStringLiteral(" cannot be opened."));
    EXPECT_TRUE(QFileInfo(file).isDir());
}

// Office information and logo names that are no regular files are never waited on: a report
// prints with their areas empty, as for missing files, and the editor says it cannot open the
// file and leaves it as it is.
TEST_F(OfficeInformation, NoRegularFileIsEverWaitedOn)
{
    Show(ExerciseFixture(true), true);
    QTemporaryDir dir;
    // Each kind in kSpecialFiles creates something at a path that is not a regular file. Each step
    // that could block runs inside a named Watchdog scope.
    for (const SpecialFileKind &kind : kSpecialFiles) {
        SCOPED_TRACE(kind.name);
        const QString signature = ProgramFilePath(QStringLiteral("Signature.rtf"));
        const QString logo = ProgramFilePath(QStringLiteral("Logo.jpg"));
        // The previous kind's entry is removed first, so that make can create this one at the same
        // path.
        QFile::remove(signature);
        QFile::remove(logo);
        kind.make(signature);
        kind.make(logo);
        form->SignatureFile = signature;
        form->LogoFile = logo;
        prompter.asked.clear();
        printDialogs = 0;
        // Kind names may contain '/', which is replaced so the PDF stays directly in the temporary
        // folder.
        const QString pdf = dir.filePath(QString::fromLatin1(kind.name).replace(QLatin1Char('/'), QLatin1Char('_')) + QStringLiteral(".pdf"));
        PrintToFile(pdf);
        {
            const Watchdog guard(std::string("printing with a ") + kind.name);
            form->FilePrintResults->trigger();
        }
        // Printing must ask nothing, show exactly one print dialog and produce a non-empty PDF,
        // leaving the office area empty and the logo hidden.
        EXPECT_TRUE(prompter.asked.isEmpty());
        EXPECT_EQ(printDialogs, 1);
        EXPECT_GT(QFileInfo(pdf).size(), 0);
        TTabularRpt &report = form->ReportForm<TTabularRpt>();
        EXPECT_TRUE(!report.rmOfficeInfo->Document() || report.rmOfficeInfo->Document()->isEmpty());
        EXPECT_FALSE(report.imgLogo->Visible);

        prompter.runDialog = [](QDialog *) {
            ADD_FAILURE() << "the editor opened";
            return int(QDialog::Accepted);
        };
        {
            const Watchdog guard(std::string("the editor on a ") + kind.name);
            EXPECT_FALSE(form->Dialog<TdlgText>().Execute(signature, logo));
        }
        ASSERT_EQ(prompter.asked.size(), 1);
        EXPECT_EQ(prompter.asked[0].text, signature + QStringLiteral(" cannot be opened."));
        // The special entry is still there and still not a regular file, so the editor left it
        // alone.
        EXPECT_FALSE(QFileInfo(signature).isFile());
        EXPECT_TRUE(QFileInfo(signature).exists());

        // Nor is one picked as the logo: the logo stays as it was.
        const QString picked = dir.filePath(QStringLiteral("picked.jpg"));
        QFile::remove(picked);
        kind.make(picked);
        // The signature is removed so the editor can open and reach the logo pick.
        QFile::remove(signature);
        prompter.runDialog = [&](QDialog *d) {
            qobject_cast<TdlgText *>(d)->ChooseLogo(picked);
            return int(QDialog::Accepted);
        };
        {
            const Watchdog guard(std::string("a logo picked that is a ") + kind.name);
            form->actnReportSignature->trigger();
        }
        // A special entry picked as the logo is not copied, and LogoFile keeps its earlier value.
        EXPECT_EQ(form->LogoFile, logo);
        EXPECT_FALSE(QFileInfo::exists(ProgramFilePath(QStringLiteral("logo.jpg"))));
    }
}

TEST(OfficeInformationEditor, ColourNamesAndMenu)
{
    // The low byte is red: 0x000080 is Maroon and 0xFFFF00 is Aqua. Values with flag bits in the
    // top byte read "Automatic", and any colour not in the table is written as "$" followed by
    // eight hex digits.
    const std::pair<TColor, const char *> names[] = {{0x000000, "Black"},
                                                     {0x000080, "Maroon"},
                                                     {0xFFFF00, "Aqua"},
                                                     {0x20000000, "Automatic"},
                                                     {int32_t(0xFF000008), "Automatic"},
                                                     {int32_t(0xFF000005), "Automatic"},
                                                     {0x123456, "$00123456"}};
    for (const auto &[color, name] : names)
        EXPECT_EQ(TdlgText::ColorName(color), QString::fromLatin1(name));
    TdlgText dialog(nullptr);
    // The menu holds 17 entries, with Navy at index 4, red at index 9 and Automatic last.
    ASSERT_EQ(dialog.ColorMenu->actions().size(), 17);
    EXPECT_EQ(dialog.ColorMenu->actions()[4]->text(), QStringLiteral("Navy"));
    EXPECT_EQ(dialog.ColorMenu->actions()[16]->text(), QStringLiteral("Automatic"));
    dialog.Editor->setPlainText(QStringLiteral("abc"));
    dialog.Editor->selectAll();
    dialog.ColorMenu->actions()[9]->trigger();   // red
    // Showing the menu checks the entry that matches the selection's colour. A colour such as (1,
    // 2, 3), which no entry matches, leaves every entry unchecked.
    emit dialog.ColorMenu->aboutToShow();
    EXPECT_TRUE(dialog.ColorMenu->actions()[9]->isChecked());
    QTextCharFormat odd;
    odd.setForeground(QColor(1, 2, 3));
    dialog.Editor->textCursor().mergeCharFormat(odd);
    emit dialog.ColorMenu->aboutToShow();
    for (QAction *a : dialog.ColorMenu->actions())
        EXPECT_FALSE(a->isChecked()) << a->text().toStdString();
}

// The office information and the logo on the plain-paper report; the office information as the
// editor writes it, or as plain text from an older version (Windows-1252).
TEST_F(OfficeInformation, ReportCarriesOfficeTextAndFittedLogo)
{
    const QString logo = ProgramFilePath(QStringLiteral("Logo.jpg"));
    // A 40 × 10 logo fitted to a width of 100 gets a height of 25, keeping its 4:1 ratio.
    WritePicture(logo, 40, 10);
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("Fit Clinic\n12 Harbour Road\nPhone 555-0100"));
    const struct {
        QByteArray file;
        QString shown;
        const char *pdf;   // the PDF kept for looking at; null for none
    } rows[] = {
        {DocumentToRtf(doc), QStringLiteral("Fit Clinic\n12 Harbour Road\nPhone 555-0100"), "TabularWithLogo"},
        {"Caf\xE9 Fit \x96 Clinic\n12 Harbour Road", QString::fromUtf8("Café Fit – Clinic\n12 Harbour Road"), nullptr},
    };
    Show(ExerciseFixture(false), false);
    prompter.runDialog = nullptr;
    TTabularRpt &report = form->ReportForm<TTabularRpt>();
    for (const auto &r : rows) {
        WriteFileBytes(form->SignatureFile, r.file);
        form->FilePrintResults->trigger();
        EXPECT_EQ(report.rmOfficeInfo->Document()->toPlainText(), r.shown);
        EXPECT_TRUE(report.imgLogo->Visible);
        EXPECT_EQ(report.imgLogo->Width, 100);
        EXPECT_EQ(report.imgLogo->Height, 25);
        if (r.pdf)
            KeepPdf(report.Report, QString::fromLatin1(r.pdf));
    }
    // With both files gone, the next report hides the logo and leaves the office area empty.
    QFile::remove(logo);
    QFile::remove(form->SignatureFile);
    form->FilePrintResults->trigger();
    EXPECT_FALSE(report.imgLogo->Visible);
    EXPECT_TRUE(report.rmOfficeInfo->Document()->isEmpty());
}

// OK leaves the office information as the user's word processor wrote it unless the text was
// changed; a changed text keeps its paragraph alignment and its picture, also on the report.
// The editor's caption reads "Description" in both of its modes.
TEST_F(OfficeInformation, OkKeepsWhatTheFileHolds)
{
    QImage picture(30, 12, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // A right-aligned line, a centred PNG picture and a plain line. The picture's goal sizes of
    // 450 and 180 twips are 30 and 12 pixels at 15 twips per pixel, matching the image.
    const QByteArray written = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}{\\stylesheet{\\s0 Normal;}}\r\n"
                               "\\pard\\qr\\f0\\fs20 Fit Clinic\\par\r\n\\pard\\qc {\\pict\\pngblip\\picwgoal450\\pichgoal180 "
                               + png.toHex() + "}\\par\r\n\\pard 12 Harbour Road\\par}";
    const QString file = form->SignatureFile;
    WriteFileBytes(file, written);
    TdlgText &dialog = form->Dialog<TdlgText>();
    QStringList captions;
    prompter.runDialog = [&](QDialog *d) {
        captions << d->windowTitle();
        return int(QDialog::Accepted);
    };
    // Accepting without any edit must leave the file byte for byte as written.
    form->actnReportSignature->trigger();
    EXPECT_EQ(ReadFileBytes(file), written);

    // An edit makes OK rewrite the file. The picture survives as an object replacement character
    // between the lines, and both paragraph alignments are kept.
    prompter.runDialog = [&](QDialog *d) {
        captions << d->windowTitle();
        auto *dlg = qobject_cast<TdlgText *>(d);
        QTextCursor end(dlg->Editor->document());
        end.movePosition(QTextCursor::End);
        end.insertText(QStringLiteral(", Suite 4"));
        return int(QDialog::Accepted);
    };
    form->actnReportSignature->trigger();
    QTextDocument doc;
    ASSERT_TRUE(RtfToDocument(ReadFileBytes(file), doc));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("Fit Clinic\n%1\n12 Harbour Road, Suite 4").arg(QChar(QChar::ObjectReplacementCharacter)));
    EXPECT_EQ(doc.begin().blockFormat().alignment(), Qt::AlignRight);
    EXPECT_EQ(doc.begin().next().blockFormat().alignment(), Qt::AlignHCenter);

    // A fresh report loads the rewritten file and still shows the picture at 30 pixels wide, with
    // its 30 × 12 image resource.
    Show(ExerciseFixture(false), false);
    prompter.runDialog = nullptr;
    form->FilePrintResults->trigger();
    const QTextDocument *office = form->ReportForm<TTabularRpt>().rmOfficeInfo->Document();
    const QTextBlock pictureBlock = office->begin().next();
    ASSERT_TRUE(pictureBlock.begin().fragment().charFormat().isImageFormat());
    const QTextImageFormat image = pictureBlock.begin().fragment().charFormat().toImageFormat();
    EXPECT_EQ(image.width(), 30);
    EXPECT_EQ(office->resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>().size(), QSize(30, 12));

    prompter.runDialog = [&](QDialog *d) {
        captions << d->windowTitle();
        return int(QDialog::Rejected);
    };
    // The plain-text mode is the third run recorded, and all three captions must be "Description".
    dialog.ExecutePlainText();
    EXPECT_EQ(captions, QStringList(3, QStringLiteral("Description")));
}
