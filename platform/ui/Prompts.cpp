/*
 * Routes every question, file question and modal dialog through one prompter. That is a
 * message-box prompter by default, or one put in place by SetPrompter or by a
 * TWindowAsideWhileAsking. A TPromptCloser keeps a list of open questions so that code elsewhere
 * can close them, and a closed question answers PromptClosed. A Help answer runs the help handler
 * and then asks the question again. The ask functions below go through Prompter(), so whatever
 * prompter is installed answers them.
 */
#include "Prompts.h"

#include "platform/core/TextCodec.h"

#include <QFileDialog>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>

#include <optional>

namespace {
class TMessageBoxPrompter : public TPrompter
{
public:
    int Ask(QWidget *parent, PromptKind kind, const QString &caption, const QString &text, int buttons) override
    {
        return Show(nullptr, parent, kind, caption, text, buttons);
    }
    int AskClosable(TPromptCloser &closer, QWidget *parent, PromptKind kind, const QString &caption,
                    const QString &text, int buttons) override
    {
        return Show(&closer, parent, kind, caption, text, buttons);
    }

private:
    static int Show(TPromptCloser *closer, QWidget *parent, PromptKind kind, const QString &caption,
                    const QString &text, int buttons)
    {
        QMessageBox::Icon icon = QMessageBox::Information;
        switch (kind) {
        case PromptKind::Information: icon = QMessageBox::Information; break;
        case PromptKind::Warning: icon = QMessageBox::Warning; break;
        case PromptKind::Error: icon = QMessageBox::Critical; break;
        case PromptKind::Confirmation: icon = QMessageBox::Question; break;
        }
        QMessageBox::StandardButtons std;
        // Each prompt flag maps to its standard button; flags not listed add none.
        if (buttons & PromptOk) std |= QMessageBox::Ok;
        if (buttons & PromptCancel) std |= QMessageBox::Cancel;
        if (buttons & PromptYes) std |= QMessageBox::Yes;
        if (buttons & PromptNo) std |= QMessageBox::No;
        if (buttons & PromptYesToAll) std |= QMessageBox::YesToAll;
        if (buttons & PromptNoToAll) std |= QMessageBox::NoToAll;
        if (buttons & PromptHelp) std |= QMessageBox::Help;
        const QString title = caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
        QMessageBox box(icon, title, text, std, parent);
        std::optional<TPromptCloser::TOpen> open;
        // While the box runs, a close from the closer ends it with PromptClosed; the TOpen entry
        // leaves the list when the function returns.
        if (closer)
            open.emplace(*closer, [&box] { box.done(PromptClosed); });
        const int result = box.exec();
        // The closed mark wins over whatever exec returned.
        if (open && open->Closed())
            return PromptClosed;
        switch (result) {
        case QMessageBox::Yes: return PromptYes;
        case QMessageBox::No: return PromptNo;
        case QMessageBox::Cancel: return PromptCancel;
        case QMessageBox::YesToAll: return PromptYesToAll;
        case QMessageBox::NoToAll: return PromptNoToAll;
        case QMessageBox::Help: return PromptHelp;
        // Any other result, Ok included, reads as PromptOk.
        default: return PromptOk;
        }
    }
};

TPrompter *&installed()
{
    // Null until a prompter is installed; Prompter() then falls back to the message-box prompter.
    static TPrompter *p = nullptr;
    return p;
}

TPrompter &realPrompter()
{
    // Made on first use and kept for the run.
    static TMessageBoxPrompter real;
    return real;
}

// A window off the screen for one box: hidden when it was shown, and shown again after.
class THiddenForBox
{
public:
    explicit THiddenForBox(QWidget *window)
        : m_window(window)
        , m_shown(window && window->isVisible())
    {
        // Only a window that is visible at the start is hidden, and only that window is shown
        // again afterwards.
        if (m_shown)
            m_window->hide();
    }
    ~THiddenForBox()
    {
        if (m_shown && m_window)
            m_window->show();
    }
    THiddenForBox(const THiddenForBox &) = delete;
    THiddenForBox &operator=(const THiddenForBox &) = delete;

private:
    // A guarded pointer, so a window destroyed while the box is up is not shown again.
    QPointer<QWidget> m_window;
    bool m_shown;
};

std::function<void(int)> &helpHandler()
{
    // Empty until SetHelpHandler is called; with an empty handler, Help just reopens the question.
    static std::function<void(int)> handler;
    return handler;
}
}

void TPromptCloser::CloseOpen()
{
    // Closing runs code of its own; a question that returns meanwhile leaves the list.
    const QList<TOpen *> open = m_open;
    for (TOpen *question : open) {
        // A question that is already closed, or that left the list while an earlier close ran, is
        // skipped. Marking it closed before calling its close keeps a nested CloseOpen from
        // closing it twice.
        if (!m_open.contains(question) || question->m_closed)
            continue;
        question->m_closed = true;
        if (question->m_close)
            question->m_close();
    }
}

TPromptCloser::TOpen::TOpen(TPromptCloser &closer, std::function<void()> close)
    : m_closer(closer)
    , m_close(std::move(close))
{
    // Each TOpen stays listed for exactly its lifetime, so it must not outlive its closer.
    m_closer.m_open.append(this);
}

TPromptCloser::TOpen::~TOpen()
{
    m_closer.m_open.removeOne(this);
}

int TPrompter::AskClosable(TPromptCloser &closer, QWidget *parent, PromptKind kind, const QString &caption,
                           const QString &text, int buttons)
{
    // With no close function, CloseOpen can only mark this question: the box stays open until it
    // is answered, and the answer is then replaced by PromptClosed.
    TPromptCloser::TOpen open(closer, {});
    const int answer = Ask(parent, kind, caption, text, buttons);
    return open.Closed() ? PromptClosed : answer;
}

TPrompter &Prompter()
{
    return installed() ? *installed() : realPrompter();
}

// The prompter in use, each of its boxes asked with the window hidden.
class TWindowAsideWhileAsking::TAside : public TPrompter
{
public:
    // Wraps the prompter in use when the guard was made, not any prompter installed later.
    TAside(TPrompter &inner, QWidget *window)
        : m_inner(inner)
        , m_window(window)
    {
    }
    // Each call hides the window only for its own duration, and the inner prompter answers as
    // before.
    int Ask(QWidget *parent, PromptKind kind, const QString &caption, const QString &text, int buttons) override
    {
        THiddenForBox hidden(m_window);
        return m_inner.Ask(parent, kind, caption, text, buttons);
    }
    int AskClosable(TPromptCloser &closer, QWidget *parent, PromptKind kind, const QString &caption,
                    const QString &text, int buttons) override
    {
        THiddenForBox hidden(m_window);
        return m_inner.AskClosable(closer, parent, kind, caption, text, buttons);
    }
    int AskWithHelp(QWidget *parent, PromptKind kind, const QString &caption, const QString &text, int buttons,
                    int helpContext) override
    {
        THiddenForBox hidden(m_window);
        return m_inner.AskWithHelp(parent, kind, caption, text, buttons, helpContext);
    }
    QString AskSaveFileName(QWidget *parent, const QString &caption, const QString &filter,
                            const QString &proposed) override
    {
        THiddenForBox hidden(m_window);
        return m_inner.AskSaveFileName(parent, caption, filter, proposed);
    }
    QStringList AskOpenFileNames(QWidget *parent, const QString &caption, const QString &filter,
                                 const QString &folder, bool several) override
    {
        THiddenForBox hidden(m_window);
        return m_inner.AskOpenFileNames(parent, caption, filter, folder, several);
    }
    int RunDialog(QDialog *dialog) override
    {
        THiddenForBox hidden(m_window);
        return m_inner.RunDialog(dialog);
    }

private:
    TPrompter &m_inner;
    QPointer<QWidget> m_window;
};

// Takes the prompter in use before installing its own, and restores the previous one when
// destroyed. Guards must end in the reverse order they began, or an older prompter comes back too
// early.
TWindowAsideWhileAsking::TWindowAsideWhileAsking(QWidget *window)
    : m_aside(std::make_unique<TAside>(Prompter(), window))
    , m_previous(installed())
{
    installed() = m_aside.get();
}

TWindowAsideWhileAsking::~TWindowAsideWhileAsking()
{
    installed() = m_previous;
}

void SetPrompter(TPrompter *prompter)
{
    // Null puts the message-box prompter back.
    installed() = prompter;
}

int TPrompter::AskWithHelp(QWidget *parent, PromptKind kind, const QString &caption, const QString &text,
                           int buttons, int)
{
    // The base version only adds a Help button; the caller's loop deals with the help context.
    return Ask(parent, kind, caption, text, buttons | PromptHelp);
}

int AskWithHelp(QWidget *parent, PromptKind kind, const QString &caption, const QString &text, int buttons,
                int helpContext)
{
    // Asks again after each Help answer, so only an answer other than Help ends the loop.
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

bool RefuseTooLargeFile(QWidget *parent, const QString &path)
{
    // Returns true only when the file was refused, after telling the user why.
    if (!IsFileTooLarge(path))
        return false;
    ShowError(parent, FileTooLargeMessage(path));
    return true;
}

bool AskYesNo(QWidget *parent, const QString &text, const QString &caption)
{
    // Any answer but Yes counts as no.
    return Prompter().Ask(parent, PromptKind::Confirmation, caption, text, PromptYes | PromptNo) == PromptYes;
}

int AskYesNoCancel(QWidget *parent, const QString &text, const QString &caption)
{
    return Prompter().Ask(parent, PromptKind::Confirmation, caption, text, PromptYes | PromptNo | PromptCancel);
}

QString TPrompter::AskSaveFileName(QWidget *parent, const QString &caption, const QString &filter,
                                   const QString &proposed)
{
    // The proposed name goes in as the dialog's start path, so it may hold a folder and a file
    // name; cancelling gives an empty string.
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

QStringList TPrompter::AskOpenFileNames(QWidget *parent, const QString &caption, const QString &filter,
                                       const QString &folder, bool several)
{
    if (several)
        return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
    // A single choice is wrapped in a list, and a cancel gives an empty list, as in the several
    // case.
    const QString file = QFileDialog::getOpenFileName(parent, caption, folder, filter);
    return file.isEmpty() ? QStringList() : QStringList{file};
}

int TPrompter::RunDialog(QDialog *dialog)
{
    // The real prompter runs the dialog modally with exec(); an installed prompter can answer it
    // without showing it.
    return dialog->exec();
}

int TScriptedPrompter::RunDialog(QDialog *dialog)
{
    // Records each dialog's title in order and then lets the script answer; with no script, every
    // dialog is rejected.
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
