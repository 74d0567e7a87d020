#include "platform/ui/Prompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

// A real message box asked with a closer closes when the closer closes it and answers
// PromptClosed; the user's answer counts while it has not been closed.
TEST(Prompts, ClosableQuestionClosesWithItsCloser)
{
    SetPrompter(nullptr);
    TPromptCloser closer;
    const QString text = QStringLiteral("End the test now?");
    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()) != nullptr;
        closer.CloseOpen();
    });
    EXPECT_EQ(Prompter().AskClosable(closer, nullptr, PromptKind::Confirmation, QString(), text, PromptYes | PromptNo),
              PromptClosed);
    EXPECT_TRUE(shown);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    QTimer::singleShot(0, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(Prompter().AskClosable(closer, nullptr, PromptKind::Confirmation, QString(), text, PromptYes | PromptNo),
              PromptYes);
    // Nothing open any more: closing reaches no question.
    closer.CloseOpen();
}
