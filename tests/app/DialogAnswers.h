#pragma once

#include "platform/ui/Prompts.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

// Answers the dialogs the program runs through the scripted prompter, headless: each handler
// takes the dialogs of its own type, sets their controls and returns the dialog's result
// (usually the result() left by a click on its OK or Cancel button). The newest handler of a
// type answers; a dialog no handler takes is rejected.
class DialogAnswers
{
public:
    explicit DialogAnswers(TScriptedPrompter &prompter)
        : m_prompter(prompter)
    {
        prompter.runDialog = [this](QDialog *d) { return Run(d); };
    }
    ~DialogAnswers() { m_prompter.runDialog = nullptr; }
    DialogAnswers(const DialogAnswers &) = delete;
    DialogAnswers &operator=(const DialogAnswers &) = delete;

    template <class T>
    DialogAnswers &On(std::function<int(T *)> act)
    {
        m_handlers.push_back([act](QDialog *d) -> std::optional<int> {
            if (auto *t = qobject_cast<T *>(d))
                return act(t);
            return std::nullopt;
        });
        return *this;
    }
    // How many dialogs were run.
    int Shown() const { return m_shown; }

private:
    int Run(QDialog *d)
    {
        ++m_shown;
        d->setResult(0);   // a result left from an earlier showing never counts
        // The newest handler first; a copy, since a handler may add handlers for the
        // dialogs its own dialog opens.
        const auto handlers = m_handlers;
        for (auto h = handlers.rbegin(); h != handlers.rend(); ++h)
            if (const std::optional<int> r = (*h)(d))
                return *r;
        return QDialog::Rejected;
    }

    TScriptedPrompter &m_prompter;
    std::vector<std::function<std::optional<int>(QDialog *)>> m_handlers;
    int m_shown = 0;
};
