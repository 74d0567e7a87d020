#pragma once

#include "platform/ui/TColor.h"

#include <QDialog>
#include <QStringList>
#include <QTextCharFormat>

class QFontComboBox;
class QMenu;
class QSpinBox;
class QTextEdit;
class QToolBar;
class QToolButton;

// The office-information editor: rich text saved beside the program and printed at the head
// of the plain-paper reports, with the logo choice; in plain-text mode it edits a list of lines.
class TdlgText : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgText(QWidget *parent);

    // Edits the rich-text file (created on OK when missing) and chooses the logo. True on OK.
    bool Execute(const QString &richTextFile, const QString &logoPath);
    // Edits TextLines as plain text. True on OK.
    bool ExecutePlainText();
    // "Automatic" for the default and the window colours, else the colour's name without "cl".
    static QString ColorName(TColor color);
    // The colours of the colour menu, in its order; the last is the window-text colour.
    static const TColor ColorTable[17];

    QString LogoFileName;
    QStringList TextLines;

    // The controls, for the user and for tests.
    QToolBar *SpeedBar = nullptr;
    QFontComboBox *FontName = nullptr;
    QSpinBox *FontSize = nullptr;
    QToolButton *BoldBtn = nullptr, *ItalicBtn = nullptr, *UnderlineBtn = nullptr, *ColorBtn = nullptr,
                *LogoBtn = nullptr;
    QMenu *ColorMenu = nullptr;
    QTextEdit *Editor = nullptr;
    // Runs the logo choice with a picked file (the picture dialog's answer).
    void ChooseLogo(const QString &chosenFile);
    // What the picture dialog would pick; a test sets it, empty asks the user.
    QString (*AskLogoFile)(QWidget *parent, const QString &current) = nullptr;

private:
    void Reset(bool richText);
    void SelectionChange();
    void ApplyFormat(const QTextCharFormat &format);
    void ColorMenuShow();
    // The logo picked in this run of the dialog, copied in on OK.
    void CommitLogo();

    bool m_updating = false;
    QString m_pendingLogo;
    QString m_startLogo;
};
