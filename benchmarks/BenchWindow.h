#pragma once

#include "app/Main.h"
#include "common/TempProgramFolder.h"
#include "platform/ui/Prompts.h"

#include <memory>

// The main window on a fresh temporary program folder, its questions answered by a script,
// closed as the user closes it when the object goes.
class TBenchWindow
{
public:
    TBenchWindow()
    {
        SetPrompter(&m_prompter);
        form = std::make_unique<TMainForm>();
    }
    ~TBenchWindow()
    {
        form->FormClose();
        form.reset();
        SetPrompter(nullptr);
    }
    TBenchWindow(const TBenchWindow &) = delete;
    TBenchWindow &operator=(const TBenchWindow &) = delete;

    std::unique_ptr<TMainForm> form;

private:
    TempProgramFolder m_folder;
    TScriptedPrompter m_prompter;
};
