#include "app/LastFiles.h"
#include "common/TempProgramFolder.h"

#include <QAction>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {
class LastFilesTest : public ::testing::Test
{
protected:
    void Bind(int n)
    {
        for (int i = 0; i < n; ++i) {
            actions.push_back(std::make_unique<QAction>());
            list.AddAction(actions.back().get());
        }
    }
    TempProgramFolder folder;
    std::vector<std::unique_ptr<QAction>> actions;
    TLastFiles list;
};
}

TEST_F(LastFilesTest, CaptionsNumberTheEntriesAndUnusedActionsStayHidden)
{
    Bind(20);
    list.UpdateActions();
    for (auto &a : actions)
        EXPECT_FALSE(a->isVisible());

    list.AddFile(QStringLiteral("/elsewhere/b.rzw"), QString());
    list.AddFile(folder.filePath(QStringLiteral("a.rzw")), QStringLiteral("Spring plan"));
    EXPECT_EQ(actions[0]->text(), QStringLiteral("1  Spring plan"));
    EXPECT_EQ(actions[0]->statusTip(), folder.filePath(QStringLiteral("a.rzw")));
    // Without a description the file name stands in, bare when it lies beside the program.
    EXPECT_EQ(actions[1]->text(), QStringLiteral("2  /elsewhere/b.rzw"));
    list.AddFile(folder.filePath(QStringLiteral("c.rzw")), QString());
    EXPECT_EQ(actions[0]->text(), QStringLiteral("1  c.rzw"));
    EXPECT_TRUE(actions[2]->isVisible());
    EXPECT_FALSE(actions[3]->isVisible());
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(actions[i]->data().toInt(), i);
}

TEST_F(LastFilesTest, AddingAListedFileMovesItToTheTopWithTheNewDescription)
{
    Bind(20);
    list.AddFile(QStringLiteral("/p/One.rzw"), QStringLiteral("one"));
    list.AddFile(QStringLiteral("/p/two.rzw"), QStringLiteral("two"));
    list.AddFile(QStringLiteral("/p/ONE.rzw"), QStringLiteral("one again"));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Files[0], QStringLiteral("/p/ONE.rzw"));
    EXPECT_EQ(list.Descriptions[0], QStringLiteral("one again"));
    EXPECT_EQ(list.Files[1], QStringLiteral("/p/two.rzw"));

    // Choosing entry 1 moves it up; the same action now shows the other file.
    EXPECT_EQ(list.SelectFile(1), QStringLiteral("/p/two.rzw"));
    EXPECT_EQ(list.Files[0], QStringLiteral("/p/two.rzw"));
    EXPECT_EQ(actions[0]->text(), QStringLiteral("1  two"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("2  one again"));
}

TEST_F(LastFilesTest, TwentyOneFilesKeepAllInMemoryAndShowTheNewestTwenty)
{
    Bind(20);
    for (int i = 1; i <= 21; ++i)
        list.AddFile(QStringLiteral("/p/plan%1.rzw").arg(i), QStringLiteral("plan %1").arg(i));
    EXPECT_EQ(list.Count(), 21);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("1  plan 21"));
    EXPECT_EQ(actions[19]->text(), QStringLiteral("20  plan 2"));
    for (auto &a : actions)
        EXPECT_TRUE(a->isVisible());

    list.SetVisible(false);
    for (auto &a : actions)
        EXPECT_FALSE(a->isVisible());
    list.SetEnabled(false);
    list.SetVisible(true);
    EXPECT_TRUE(actions[5]->isVisible());
    EXPECT_FALSE(actions[5]->isEnabled());
}

TEST_F(LastFilesTest, BindsAtMostTwentyActionsAndShowsOnlyWhatIsBound)
{
    Bind(3);
    for (int i = 1; i <= 5; ++i)
        list.AddFile(QStringLiteral("/p/plan%1.rzw").arg(i), QString());
    EXPECT_EQ(list.Count(), 5);
    EXPECT_TRUE(actions[2]->isVisible());
    EXPECT_EQ(actions[2]->text(), QStringLiteral("3  /p/plan3.rzw"));

    TLastFiles many;
    std::vector<std::unique_ptr<QAction>> more;
    for (int i = 0; i < 25; ++i) {
        more.push_back(std::make_unique<QAction>());
        many.AddAction(more.back().get());
    }
    EXPECT_EQ(many.ActionCount, 20);
}
