#pragma once

#include "app/Main.h"
#include "common/TempProgramFolder.h"
#include "platform/ui/Prompts.h"

#include <gtest/gtest.h>
#include <memory>

// A real main window on a fresh program folder, with scripted answers to every question.
class MainFormFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetPrompter(&prompter);
        form = std::make_unique<TMainForm>();
    }
    void TearDown() override
    {
        form.reset();
        SetPrompter(nullptr);
    }

    TempProgramFolder folder;
    TScriptedPrompter prompter;
    std::unique_ptr<TMainForm> form;
};
