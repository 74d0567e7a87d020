#pragma once

#include "app/MainFormFixture.h"

#include <QDialog>
#include <functional>

// A main window owning the dialogs, on a fresh database, whose dialogs are answered by
// the handler of their type; a dialog nobody answers is rejected.
class DialogsFixture : public MainFormFixture
{
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        prompter.runDialog = [this](QDialog *d) {
            for (const auto &answer : answers)
                if (const int result = answer(d); result >= 0)
                    return result;
            return int(QDialog::Rejected);
        };
    }

    // Adds an answer for dialogs of type T: the action fills it, the result closes it.
    template <class T>
    void Answer(std::function<int(T *)> action)
    {
        answers.append([action](QDialog *d) {
            auto *t = qobject_cast<T *>(d);
            return t ? action(t) : -1;
        });
    }

    QList<std::function<int(QDialog *)>> answers;
};
