#include "Prompts.h"

#include <QFileDialog>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

namespace {
class TMessageBoxPrompter : public TPrompter
{
public:
    int Ask(QWidget *parent, PromptKind kind, const QString &caption, const QString &text, int buttons) override
    {
        QMessageBox::Icon icon = QMessageBox::Information;
        switch (kind) {
        case PromptKind::Information: icon = QMessageBox::Information; break;
        case PromptKind::Warning: icon = QMessageBox::Warning; break;
        case PromptKind::Error: icon = QMessageBox::Critical; break;
        case PromptKind::Confirmation: icon = QMessageBox::Question; break;
        }
        QMessageBox::StandardButtons std;
        if (buttons & PromptOk) std |= QMessageBox::Ok;
        if (buttons & PromptCancel) std |= QMessageBox::Cancel;
        if (buttons & PromptYes) std |= QMessageBox::Yes;
        if (buttons & PromptNo) std |= QMessageBox::No;
        if (buttons & PromptYesToAll) std |= QMessageBox::YesToAll;
        if (buttons & PromptNoToAll) std |= QMessageBox::NoToAll;
        if (buttons & PromptHelp) std |= QMessageBox::Help;
        const QString title = caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
        QMessageBox box(icon, title, text, std, parent);
        switch (box.exec()) {
        case QMessageBox::Yes: return PromptYes;
        case QMessageBox::No: return PromptNo;
        case QMessageBox::Cancel: return PromptCancel;
        case QMessageBox::YesToAll: return PromptYesToAll;
        case QMessageBox::NoToAll: return PromptNoToAll;
        case QMessageBox::Help: return PromptHelp;
        default: return PromptOk;
        }
    }
};

TPrompter *&installed()
{
    static TPrompter *p = nullptr;
    return p;
}

std::function<void(int)> &helpHandler()
{
    static std::function<void(int)> handler;
    return handler;
}
}

TPrompter &Prompter()
{
    static TMessageBoxPrompter real;
    return installed() ? *installed() : real;
}

void SetPrompter(TPrompter *prompter)
{
    installed() = prompter;
}

int TPrompter::AskWithHelp(QWidget *parent, PromptKind kind, const QString &caption, const QString &text,
                           int buttons, int)
{
    return Ask(parent, kind, caption, text, buttons | PromptHelp);
}

int AskWithHelp(QWidget *parent, PromptKind kind, const QString &caption, const QString &text, int buttons,
                int helpContext)
{
    for (;;) {
        const int answer = Prompter().AskWithHelp(parent, kind, caption, text, buttons, helpContext);
        if (answer != PromptHelp)
            return answer;
        // A message box closes on any button; it comes back until the user answers it.
        if (helpHandler())
            helpHandler()(helpContext);
    }
}

void SetHelpHandler(std::function<void(int helpContext)> handler)
{
    helpHandler() = std::move(handler);
}

void ShowInformation(QWidget *parent, const QString &text, const QString &caption)
{
    Prompter().Ask(parent, PromptKind::Information, caption, text, PromptOk);
}

void ShowError(QWidget *parent, const QString &text, const QString &caption)
{
    Prompter().Ask(parent, PromptKind::Error, caption, text, PromptOk);
}

bool AskYesNo(QWidget *parent, const QString &text, const QString &caption)
{
    return Prompter().Ask(parent, PromptKind::Confirmation, caption, text, PromptYes | PromptNo) == PromptYes;
}

int AskYesNoCancel(QWidget *parent, const QString &text, const QString &caption)
{
    return Prompter().Ask(parent, PromptKind::Confirmation, caption, text, PromptYes | PromptNo | PromptCancel);
}

QString TPrompter::AskSaveFileName(QWidget *parent, const QString &caption, const QString &filter,
                                   const QString &proposed)
{
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

QStringList TPrompter::AskOpenFileNames(QWidget *parent, const QString &caption, const QString &filter,
                                       const QString &folder, bool several)
{
    if (several)
        return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
    const QString file = QFileDialog::getOpenFileName(parent, caption, folder, filter);
    return file.isEmpty() ? QStringList() : QStringList{file};
}

int TPrompter::RunDialog(QDialog *dialog)
{
    return dialog->exec();
}

int TScriptedPrompter::RunDialog(QDialog *dialog)
{
    dialogs.append(dialog->windowTitle());
    return runDialog ? runDialog(dialog) : QDialog::Rejected;
}

QString AskSaveFileName(QWidget *parent, const QString &caption, const QString &filter, const QString &proposed)
{
    return Prompter().AskSaveFileName(parent, caption, filter, proposed);
}

QStringList AskOpenFileNames(QWidget *parent, const QString &caption, const QString &filter, const QString &folder,
                             bool several)
{
    return Prompter().AskOpenFileNames(parent, caption, filter, folder, several);
}
