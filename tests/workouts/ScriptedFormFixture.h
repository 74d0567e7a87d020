#pragma once

#include "app/MainFormFixture.h"

#include <QDialog>
#include <deque>
#include <functional>

// A main window whose dialogs are answered in turn by a queue of steps, each for one
// dialog type; a dialog nobody expected fails the test.
class ScriptedFormFixture : public MainFormFixture
{
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        prompter.runDialog = [this](QDialog *d) {
            if (script.empty()) {
                ADD_FAILURE() << "unexpected dialog " << d->windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            auto step = script.front();
            script.pop_front();
            return step(d);
        };
    }
    template <class D>
    void Then(std::function<int(D &)> step)
    {
        script.push_back([step](QDialog *d) {
            D *dlg = qobject_cast<D *>(d);
            EXPECT_TRUE(dlg) << d->windowTitle().toStdString();
            return dlg ? step(*dlg) : int(QDialog::Rejected);
        });
    }
    std::deque<std::function<int(QDialog *)>> script;
};
