#include "DialogText.h"

#include "platform/core/ProgramFolder.h"
#include "platform/core/TextCodec.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/Rtf.h"

#include <QActionGroup>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QMenu>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr TColor clDefault = 0x20000000;
constexpr TColor clWindow = int32_t(0xFF000005);
constexpr TColor clWindowText = int32_t(0xFF000008);

QString AskLogoByDialog(QWidget *parent, const QString &current)
{
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Select Logo File"), current,
                                        QStringLiteral("All (*.jpg *.jpeg *.bmp);;JPEG Image File (*.jpg) (*.jpg);;"
                                                       "JPEG Image File (*.jpeg) (*.jpeg);;Bitmaps (*.bmp) (*.bmp)"));
}

QColor ToQColor(TColor c)
{
    if (c == clWindowText || c == clDefault)
        return QColor(Qt::black);
    return TColorToQColor(c, Qt::black);
}

} // namespace

const TColor TdlgText::ColorTable[17] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                         0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                         0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF, clWindowText};

QString TdlgText::ColorName(TColor color)
{
    if (color == clDefault || color == clWindow || color == clWindowText)
        return QStringLiteral("Automatic");
    static const struct {
        TColor color;
        const char *name;
    } names[] = {{0x000000, "Black"},   {0x000080, "Maroon"},   {0x008000, "Green"},    {0x008080, "Olive"},
                 {0x800000, "Navy"},    {0x800080, "Purple"},   {0x808000, "Teal"},     {0x808080, "Gray"},
                 {0xC0C0C0, "Silver"},  {0x0000FF, "Red"},      {0x00FF00, "Lime"},     {0x00FFFF, "Yellow"},
                 {0xFF0000, "Blue"},    {0xFF00FF, "Fuchsia"},  {0xFFFF00, "Aqua"},     {0xFFFFFF, "White"},
                 {0xC0DCC0, "MoneyGreen"}, {0xF0CAA6, "SkyBlue"}, {0xF0FBFF, "Cream"}, {0xA4A0A0, "MedGray"}};
    for (const auto &n : names)
        if (n.color == color)
            return QString::fromLatin1(n.name);
    return QStringLiteral("$%1").arg(uint32_t(color), 8, 16, QLatin1Char('0')).toUpper();
}

TdlgText::TdlgText(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgText"));
    setWindowTitle(QStringLiteral("Description"));
    resize(512, 366);
    auto *layout = new QVBoxLayout(this);
    SpeedBar = new QToolBar(this);
    FontName = new QFontComboBox(SpeedBar);
    FontSize = new QSpinBox(SpeedBar);
    FontSize->setMinimum(1);
    FontSize->setMaximum(999);
    auto toggle = [&](const QString &text, const QString &hint) {
        auto *b = new QToolButton(SpeedBar);
        b->setText(text);
        b->setToolTip(hint);
        b->setCheckable(true);
        return b;
    };
    BoldBtn = toggle(QStringLiteral("B"), QStringLiteral("Bold"));
    ItalicBtn = toggle(QStringLiteral("I"), QStringLiteral("Italic"));
    UnderlineBtn = toggle(QStringLiteral("U"), QStringLiteral("Underline"));
    ColorBtn = new QToolButton(SpeedBar);
    ColorBtn->setText(QStringLiteral("Color"));
    ColorBtn->setToolTip(QStringLiteral("Color|Formats the selection with a color"));
    ColorBtn->setPopupMode(QToolButton::InstantPopup);
    ColorMenu = new QMenu(ColorBtn);
    auto *group = new QActionGroup(ColorMenu);
    for (TColor c : ColorTable) {
        QAction *item = ColorMenu->addAction(ColorName(c));
        item->setCheckable(true);
        item->setData(int(c));
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, c, item]() {
            item->setChecked(true);
            if (m_updating)
                return;
            QTextCharFormat f;
            f.setForeground(ToQColor(c));
            ApplyFormat(f);
        });
    }
    ColorBtn->setMenu(ColorMenu);
    connect(ColorMenu, &QMenu::aboutToShow, this, [this]() { ColorMenuShow(); });
    LogoBtn = new QToolButton(SpeedBar);
    LogoBtn->setText(QStringLiteral("Logo"));
    LogoBtn->setToolTip(QStringLiteral("Select Logo"));
    SpeedBar->addWidget(FontName);
    SpeedBar->addWidget(FontSize);
    for (QToolButton *b : {BoldBtn, ItalicBtn, UnderlineBtn, ColorBtn, LogoBtn})
        SpeedBar->addWidget(b);
    layout->addWidget(SpeedBar);
    Editor = new QTextEdit(this);
    Editor->setLineWrapMode(QTextEdit::NoWrap);
    Editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(Editor);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    connect(Editor, &QTextEdit::cursorPositionChanged, this, [this]() { SelectionChange(); });
    connect(Editor, &QTextEdit::selectionChanged, this, [this]() { SelectionChange(); });
    connect(FontName, &QFontComboBox::currentFontChanged, this, [this](const QFont &font) {
        if (m_updating)
            return;
        QTextCharFormat f;
        f.setFontFamilies({font.family()});
        ApplyFormat(f);
    });
    connect(FontSize, &QSpinBox::valueChanged, this, [this](int size) {
        if (m_updating || size <= 0)
            return;
        QTextCharFormat f;
        f.setFontPointSize(size);
        ApplyFormat(f);
    });
    connect(BoldBtn, &QToolButton::toggled, this, [this](bool down) {
        if (m_updating)
            return;
        QTextCharFormat f;
        f.setFontWeight(down ? QFont::Bold : QFont::Normal);
        ApplyFormat(f);
    });
    connect(ItalicBtn, &QToolButton::toggled, this, [this](bool down) {
        if (m_updating)
            return;
        QTextCharFormat f;
        f.setFontItalic(down);
        ApplyFormat(f);
    });
    connect(UnderlineBtn, &QToolButton::toggled, this, [this](bool down) {
        if (m_updating)
            return;
        QTextCharFormat f;
        f.setFontUnderline(down);
        ApplyFormat(f);
    });
    connect(LogoBtn, &QToolButton::clicked, this, [this]() {
        const QString chosen = (AskLogoFile ? AskLogoFile : AskLogoByDialog)(this, LogoFileName);
        ChooseLogo(chosen);
    });
}

void TdlgText::Reset(bool richText)
{
    Editor->clear();
    Editor->setAcceptRichText(richText);
    // The office information keeps its lines as laid out; a plan's description is prose,
    // wrapped as its report prints it.
    Editor->setLineWrapMode(richText ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
    QFont font(QStringLiteral("Arial"), 10);
    Editor->document()->setDefaultFont(font);
    Editor->setCurrentFont(font);
    SpeedBar->setVisible(richText);
    m_pendingLogo.clear();
}

bool TdlgText::Execute(const QString &richTextFile, const QString &logoPath)
{
    QByteArray bytes;
    const TFileRead read = ReadWholeFile(richTextFile, bytes);
    // A file that is there but is not read (far too large, no regular file, unreadable) is
    // never shown empty and then written over.
    if (read != TFileRead::Read && read != TFileRead::Missing) {
        ShowError(this, FileRefusedMessage(richTextFile, read));
        return false;
    }
    const bool existed = read == TFileRead::Read;
    Reset(true);
    if (existed && !RtfToDocument(bytes, *Editor->document()))
        Editor->setPlainText(DecodeText(bytes));
    // What the file holds as this editor would write it: OK without a change leaves the file
    // as it is, with whatever it holds that the editor does not show.
    const QByteArray loaded = DocumentToRtf(*Editor->document());
    LogoFileName = logoPath;
    m_startLogo = logoPath;
    SelectionChange();
    if (Prompter().RunDialog(this) != QDialog::Accepted) {
        LogoFileName = m_startLogo;
        m_pendingLogo.clear();
        return false;
    }
    TextLines = Editor->toPlainText().split(QLatin1Char('\n'));
    CommitLogo();
    const QByteArray edited = DocumentToRtf(*Editor->document());
    if (!existed || edited != loaded)
        WriteFileReplacing(richTextFile, edited);
    return true;
}

bool TdlgText::ExecutePlainText()
{
    Reset(false);
    Editor->setPlainText(TextLines.join(QLatin1Char('\n')));
    if (Prompter().RunDialog(this) != QDialog::Accepted)
        return false;
    TextLines = Editor->toPlainText().split(QLatin1Char('\n'));
    return true;
}

void TdlgText::SelectionChange()
{
    m_updating = true;
    const QTextCharFormat f = Editor->textCursor().hasSelection() ? Editor->textCursor().charFormat()
                                                                  : Editor->currentCharFormat();
    const QFont font = f.font();
    BoldBtn->setChecked(font.bold());
    ItalicBtn->setChecked(font.italic());
    UnderlineBtn->setChecked(font.underline());
    FontSize->setValue(qRound(font.pointSizeF() > 0 ? font.pointSizeF() : 10));
    FontName->setCurrentFont(font);
    m_updating = false;
}

void TdlgText::ApplyFormat(const QTextCharFormat &format)
{
    QTextCursor cursor = Editor->textCursor();
    if (cursor.hasSelection())
        cursor.mergeCharFormat(format);
    Editor->mergeCurrentCharFormat(format);
}

void TdlgText::ColorMenuShow()
{
    const QTextCharFormat f = Editor->textCursor().hasSelection() ? Editor->textCursor().charFormat()
                                                                  : Editor->currentCharFormat();
    const QColor current = f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor(Qt::black);
    for (QAction *item : ColorMenu->actions())
        item->setChecked(false);
    for (QAction *item : ColorMenu->actions()) {
        const TColor c = item->data().toInt();
        // The window-text entry stands for text without a colour of its own.
        const bool same = c == ColorTable[16] ? !f.hasProperty(QTextFormat::ForegroundBrush) : ToQColor(c) == current
                                                                                                 && f.hasProperty(QTextFormat::ForegroundBrush);
        if (same) {
            item->setChecked(true);
            break;
        }
    }
}

void TdlgText::ChooseLogo(const QString &chosenFile)
{
    // Only a regular file is a logo: a FIFO or a device would hold up the copy for ever.
    if (chosenFile.isEmpty() || !QFileInfo(chosenFile).isFile())
        return;
    m_pendingLogo = chosenFile;
    const QString suffix = chosenFile.mid(chosenFile.lastIndexOf(QLatin1Char('.')));
    LogoFileName = chosenFile.lastIndexOf(QLatin1Char('.')) > chosenFile.lastIndexOf(QLatin1Char('/'))
                       ? ProgramFilePath(QStringLiteral("logo") + suffix)
                       : ProgramFilePath(QStringLiteral("logo"));
}

void TdlgText::CommitLogo()
{
    if (m_pendingLogo.isEmpty())
        return;
    const QString chosen = QFileInfo(m_pendingLogo).absoluteFilePath();
    const QString target = QFileInfo(LogoFileName).absoluteFilePath();
    // Only an earlier logo copy in the program folder goes; a file elsewhere that a setting
    // named is the user's own.
    const QFileInfo old(m_startLogo);
    if (!m_startLogo.isEmpty() && old.exists() && old.absoluteFilePath() != chosen
        && old.absoluteDir() == QDir(ProgramFolder()) && old.completeBaseName().compare(QLatin1String("logo"), Qt::CaseInsensitive) == 0)
        QFile::remove(old.absoluteFilePath());
    if (chosen != target) {
        QFile::remove(target);
        QByteArray bytes;
        if (ReadWholeFile(chosen, bytes) == TFileRead::Read)
            WriteFileReplacing(target, bytes);
    }
    m_pendingLogo.clear();
}
