#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <QStringList>

class QDialog;
class QWidget;

// The one way the program asks the user something or tells them something modally.
// Tests install a scripted prompter so no box ever blocks them.
enum class PromptKind { Information, Warning, Error, Confirmation };

enum PromptButton : int {
    PromptOk = 0x1,
    PromptCancel = 0x2,
    PromptYes = 0x4,
    PromptNo = 0x8,
    PromptYesToAll = 0x10,
    PromptNoToAll = 0x20,
    // Opens the box's help topic; the box stays until another button is chosen.
    PromptHelp = 0x40,
};

// What a question answers when it was closed before the user answered it.
constexpr int PromptClosed = 0;

// Closes the questions about something that can end while they are open (a live run the
// device ends on its own): each question asked with a closer registers itself while it is
// open, and CloseOpen() closes every one still open, which then answers PromptClosed.
class TPromptCloser
{
public:
    TPromptCloser() = default;
    TPromptCloser(const TPromptCloser &) = delete;
    TPromptCloser &operator=(const TPromptCloser &) = delete;

    void CloseOpen();

    // One open question: how it closes (nothing for a question that only learns of it when
    // it returns) and whether it was closed.
    class TOpen
    {
    public:
        TOpen(TPromptCloser &closer, std::function<void()> close);
        ~TOpen();
        TOpen(const TOpen &) = delete;
        TOpen &operator=(const TOpen &) = delete;
        bool Closed() const { return m_closed; }

    private:
        friend class TPromptCloser;
        TPromptCloser &m_closer;
        std::function<void()> m_close;
        bool m_closed = false;
    };

private:
    QList<TOpen *> m_open;
};

class TPrompter
{
public:
    virtual ~TPrompter() = default;
    // Shows a message box with the given buttons (a PromptButton mask); returns the button chosen.
    virtual int Ask(QWidget *parent, PromptKind kind, const QString &caption, const QString &text, int buttons) = 0;
    // The same question, closed by closer when its point is gone; it then answers PromptClosed.
    virtual int AskClosable(TPromptCloser &closer, QWidget *parent, PromptKind kind, const QString &caption,
                            const QString &text, int buttons);
    // One showing of a box that also has a Help button for the help topic helpContext;
    // PromptHelp when that was pressed.
    virtual int AskWithHelp(QWidget *parent, PromptKind kind, const QString &caption, const QString &text,
                            int buttons, int helpContext);
    // Asks where to save a file, proposing a path; an empty text when the user cancelled.
    // An existing file is confirmed before it is chosen.
    virtual QString AskSaveFileName(QWidget *parent, const QString &caption, const QString &filter,
                                    const QString &proposed);
    // Asks which existing files to open, starting in a folder; several only when allowed.
    // An empty list when the user cancelled.
    virtual QStringList AskOpenFileNames(QWidget *parent, const QString &caption, const QString &filter,
                                         const QString &folder, bool several);
    // Runs a modal dialog that the program opens on its own (not on a user's command);
    // returns its QDialog result.
    virtual int RunDialog(QDialog *dialog);
};

// The prompter in use: real message boxes unless a test installed its own.
TPrompter &Prompter();
// Installs a prompter (nullptr restores the real message boxes); the caller keeps ownership.
void SetPrompter(TPrompter *prompter);

// Keeps a window off every box asked while it lives. A window that stays on top of the others
// (an import's progress window) would lie over a box and its buttons: it hides while each box
// of the prompter in use is open and shows again after it.
class TWindowAsideWhileAsking
{
public:
    explicit TWindowAsideWhileAsking(QWidget *window);
    ~TWindowAsideWhileAsking();
    TWindowAsideWhileAsking(const TWindowAsideWhileAsking &) = delete;
    TWindowAsideWhileAsking &operator=(const TWindowAsideWhileAsking &) = delete;

private:
    class TAside;
    std::unique_ptr<TAside> m_aside;
    TPrompter *m_previous;
};

// A message box with a Help button besides the given ones: Help opens the help topic and
// leaves the box up; returns the other button chosen.
int AskWithHelp(QWidget *parent, PromptKind kind, const QString &caption, const QString &text, int buttons,
                int helpContext);
// What opens a help topic (the program's help file); none: Help does nothing.
void SetHelpHandler(std::function<void(int helpContext)> handler);

// Short forms for the usual boxes.
void ShowInformation(QWidget *parent, const QString &text, const QString &caption = QString());
void ShowError(QWidget *parent, const QString &text, const QString &caption = QString());
// Refuses a file far beyond any real size with an error naming it; true when it was refused.
bool RefuseTooLargeFile(QWidget *parent, const QString &path);
// The save-file question of the prompter in use.
QString AskSaveFileName(QWidget *parent, const QString &caption, const QString &filter, const QString &proposed);

// The open-files question of the prompter in use.
QStringList AskOpenFileNames(QWidget *parent, const QString &caption, const QString &filter, const QString &folder,
                             bool several);

// Yes/No question; true for Yes.
bool AskYesNo(QWidget *parent, const QString &text, const QString &caption = QString());
// Yes/No/Cancel question; returns PromptYes, PromptNo or PromptCancel.
int AskYesNoCancel(QWidget *parent, const QString &text, const QString &caption = QString());

// A prompter that answers from a script and records what it was asked (for tests).
class TScriptedPrompter : public TPrompter
{
public:
    struct Asked {
        PromptKind kind;
        QString caption;
        QString text;
        int buttons;
        int helpContext = 0;   // of a box with a Help button
    };
    QList<int> answers;          // taken from the front; when empty, the default answer
    int defaultAnswer = PromptOk;
    QList<Asked> asked;
    // Dialogs the program opened on its own: their titles, and what runs them (none: rejected
    // at once, so a test never blocks on a dialog it did not expect).
    QStringList dialogs;
    std::function<int(QDialog *)> runDialog;
    int RunDialog(QDialog *dialog) override;
    QList<QStringList> openFileNames;   // chosen files per question, from the front; when empty, cancelled
    QStringList openFilters;            // the filter of each open-files question
    QStringList AskOpenFileNames(QWidget *, const QString &, const QString &filter, const QString &, bool) override
    {
        openFilters.append(filter);
        return openFileNames.isEmpty() ? QStringList() : openFileNames.takeFirst();
    }
    QStringList saveFileNames;   // chosen paths, taken from the front; when empty, cancelled
    QStringList proposedSaveFileNames;
    QString AskSaveFileName(QWidget *, const QString &, const QString &, const QString &proposed) override
    {
        proposedSaveFileNames.append(proposed);
        return saveFileNames.isEmpty() ? QString() : saveFileNames.takeFirst();
    }

    int AskWithHelp(QWidget *parent, PromptKind kind, const QString &caption, const QString &text, int buttons,
                    int helpContext) override
    {
        const int answer = Ask(parent, kind, caption, text, buttons | PromptHelp);
        asked.last().helpContext = helpContext;
        return answer;
    }
    int Ask(QWidget *, PromptKind kind, const QString &caption, const QString &text, int buttons) override
    {
        asked.append({kind, caption, text, buttons});
        if (!answers.isEmpty())
            return answers.takeFirst();
        if (defaultAnswer & buttons)
            return defaultAnswer;
        for (int b : {PromptOk, PromptYes, PromptNo, PromptCancel})
            if (b & buttons)
                return b;
        return PromptOk;
    }
};
