#include "MainFormFixture.h"
#include "app/LiveRun.h"
#include "app/PCECGSetupDialog.h"
#include "platform/ui/FilenameEdit.h"
#include "app/PopupForm.h"
#include "app/RecoveryDialog.h"
#include "common/FileBytes.h"
#include "common/WaitUntil.h"
#include "device/Pcecglinkmodule.h"
#include "platform/core/EventLoopWait.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <QToolButton>
#include <QtEndian>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QtMath>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using LiveRunParts = MainFormFixture;

TEST_F(LiveRunParts, EcgLinkIsMadeAtStartUpAndStaysSwitchedOff)
{
    auto *dialog = form->findChild<TdlgPCECGSetup *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(&form->Dialog<TdlgPCECGSetup>(), dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("PC ECG Setup"));
    EXPECT_EQ(dialog->eTRNSF->text(), QStringLiteral("trnsf.txt"));
    EXPECT_EQ(dialog->cbUsePCECG->text(), QStringLiteral("Use PC ECG for Heart Rate"));
    EXPECT_EQ(dialog->cbAutoControl->text(), QStringLiteral("Auto Control PC ECG"));
    EXPECT_TRUE(dialog->Text.isEmpty());
    ASSERT_NE(dialog->Link, nullptr);
    EXPECT_TRUE(dialog->Link->TransferFilePath.isEmpty());
    EXPECT_FALSE(dialog->Link->PollTimer->isActive());
    // The transfer file is a file name, typed or chosen among text files; choosing one still
    // switches nothing on.
    prompter.openFileNames = {{QStringLiteral("/opt/PCECG/trnsf.txt")}};
    dialog->eTRNSF->BrowseButton->click();
    EXPECT_EQ(prompter.openFilters, QStringList{"Text (*.txt)"});
    EXPECT_EQ(dialog->eTRNSF->text(), QStringLiteral("/opt/PCECG/trnsf.txt"));
    EXPECT_TRUE(dialog->Link->TransferFilePath.isEmpty());

    EXPECT_FALSE(form->actnPC_ECG->isVisible());
    EXPECT_FALSE(form->actnPC_ECG->isEnabled());
    form->actnPC_ECGExecute();
    EXPECT_TRUE(prompter.dialogs.isEmpty());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->Link->PollTimer->isActive());
}

TEST_F(LiveRunParts, RecoveryQuestionGivesTheDeviceKeyOfEachAnswer)
{
    TdlgRecoveryMode &dialog = form->Dialog<TdlgRecoveryMode>();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Recovery Mode"));
    EXPECT_EQ(dialog.Memo->toPlainText(),
              QStringLiteral("Do you want to start Recovery Mode from the Peak Heart Rate, or starting Now?"));
    EXPECT_TRUE(dialog.Memo->isReadOnly());
    EXPECT_TRUE(dialog.NowBtn->isDefault());
    // Each answer is given the way a user gives it: a click, the Enter key on the default
    // button, Esc, or closing the window.
    const struct { const char *how; std::function<void(TdlgRecoveryMode *)> answer; int key; } cases[] = {
        {"Peak", [](TdlgRecoveryMode *d) { d->PeakBtn->click(); }, 10},
        {"Now", [](TdlgRecoveryMode *d) { d->NowBtn->click(); }, 9},
        {"Enter", [](TdlgRecoveryMode *d) {
             QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
             QApplication::sendEvent(d, &enter);
         }, 9},
        {"Cancel", [](TdlgRecoveryMode *d) { d->CancelBtn->click(); }, 8},
        {"Esc", [](TdlgRecoveryMode *d) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(d, &esc);
         }, 8},
        {"close", [](TdlgRecoveryMode *d) { d->close(); }, 8},
    };
    for (const auto &c : cases) {
        bool shown = false;
        prompter.runDialog = [&](QDialog *d) {
            auto *recovery = qobject_cast<TdlgRecoveryMode *>(d);
            if (!recovery)
                return int(QDialog::Rejected);
            shown = true;
            d->show();
            d->setResult(-1);
            c.answer(recovery);
            return d->result();
        };
        EXPECT_EQ(dialog.Execute(), c.key) << c.how;
        EXPECT_TRUE(shown) << c.how;
    }
    prompter.runDialog = nullptr;
}

// The question wraps as one sentence ("Peak" never stands on a line of its own) and its box
// is as high as its lines: every line shows, and no empty band is left below them.
TEST_F(LiveRunParts, RecoveryQuestionWrapsAsASentenceInABoxOfItsHeight)
{
    TdlgRecoveryMode &dialog = form->Dialog<TdlgRecoveryMode>();
    dialog.show();
    for (int i = 0; i < 5; ++i)
        ProcessPendingEvents();
    QTextDocument *document = dialog.Memo->document();
    EXPECT_EQ(document->blockCount(), 1);
    QStringList lines;
    const QTextBlock block = document->firstBlock();
    for (int i = 0; i < block.layout()->lineCount(); ++i) {
        const QTextLine line = block.layout()->lineAt(i);
        lines << block.text().mid(line.textStart(), line.textLength()).trimmed();
    }
    EXPECT_GE(lines.size(), 1);
    EXPECT_FALSE(lines.contains(QStringLiteral("Peak"))) << lines.join('|').toStdString();
    const int needed = qCeil(document->size().height());
    EXPECT_GE(dialog.Memo->viewport()->height(), needed);
    EXPECT_LE(dialog.Memo->viewport()->height(), needed + 2);
    EXPECT_TRUE(dialog.rect().contains(dialog.Memo->geometry()));
    dialog.hide();
}

// The pop-up over a panel of a shown window, recording every size it takes.
class PopupNotice : public MainFormFixture
{
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        form->resize(1000, 700);
        form->show();
        popup = form->LiveRun().DlgPopupForm;
        ASSERT_NE(popup, nullptr);
        popup->installEventFilter(&recorder);
    }
    // The grow or shrink runs from a timer: done once it has stopped.
    void Settle() { ASSERT_TRUE(WaitUntil([&] { return !popup->Animating(); }, 10000)); }
    QWidget *Panel(const QRect &geometry)
    {
        auto *panel = new QWidget(form.get());
        panel->setGeometry(geometry);
        panel->show();
        return panel;
    }

    struct Recorder : QObject {
        QList<QSize> sizes;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Resize)
                sizes.append(static_cast<QResizeEvent *>(e)->size());
            return false;
        }
    } recorder;
    TDlgPopupForm *popup = nullptr;
};

QList<QSize> Sizes(std::initializer_list<int> widthHeight)
{
    QList<QSize> out;
    for (auto it = widthHeight.begin(); it != widthHeight.end(); it += 2)
        out.append(QSize(*it, *(it + 1)));
    return out;
}

TEST_F(PopupNotice, GrowsFromThePanelInFiveStepsAndShrinksBackOnTheCloseButton)
{
    const struct { QRect panel; QList<QSize> grow; QList<QSize> shrink; } cases[] = {
        // Each step adds a fifth of the difference, truncated.
        {QRect(30, 40, 180, 60), Sizes({180, 60, 199, 73, 218, 86, 237, 99, 256, 112, 275, 125}),
         Sizes({256, 112, 237, 99, 218, 86, 199, 73, 180, 60})},
        {QRect(12, 300, 183, 58), Sizes({183, 58, 201, 71, 219, 84, 237, 97, 255, 110, 273, 123}),
         Sizes({255, 110, 237, 97, 219, 84, 201, 71, 183, 58})},
        // A panel larger than the notice: it narrows to the final size and widens back.
        {QRect(0, 0, 300, 150), Sizes({300, 150, 295, 145, 290, 140, 285, 135, 280, 130, 275, 125}),
         Sizes({280, 130, 285, 135, 290, 140, 295, 145, 300, 150})},
    };
    for (const auto &c : cases) {
        QWidget *panel = Panel(c.panel);
        recorder.sizes.clear();
        popup->ShowPopup(panel, QStringLiteral("Please set your Lode to: \nWatts 100"),
                         QStringLiteral("Adjust Equipment Settings"), 60000);
        Settle();
        EXPECT_EQ(recorder.sizes, c.grow) << c.panel.width();
        EXPECT_TRUE(popup->isVisible());
        EXPECT_EQ(popup->Shown, 1);
        EXPECT_EQ(popup->pos(), c.panel.topLeft());
        EXPECT_EQ(popup->lblTitle->text(), QStringLiteral("Adjust Equipment Settings"));
        EXPECT_EQ(popup->lblMessage->text(), QStringLiteral("Please set your Lode to: \nWatts 100"));
        EXPECT_TRUE(popup->tmrClose->isActive());
        EXPECT_EQ(popup->tmrClose->interval(), 60000);
        // The shapes follow the form, two pixels smaller.
        EXPECT_EQ(popup->shpShadow->size(), c.grow.last() - QSize(2, 2));
        EXPECT_EQ(popup->shpForeground->size(), c.grow.last() - QSize(2, 2));

        recorder.sizes.clear();
        popup->JvXPToolButton1->click();
        Settle();
        EXPECT_EQ(recorder.sizes, c.shrink) << c.panel.width();
        EXPECT_FALSE(popup->isVisible());
        EXPECT_EQ(popup->Shown, 0);
        EXPECT_FALSE(popup->tmrClose->isActive());
        delete panel;
    }
}

TEST_F(PopupNotice, ClosesWhenItsTimeIsOver)
{
    QWidget *panel = Panel(QRect(30, 40, 180, 60));
    popup->ShowPopup(panel, QStringLiteral("m"), QStringLiteral("t"), 60000);
    Settle();
    recorder.sizes.clear();
    // The time runs out now rather than in a minute.
    popup->tmrClose->setInterval(1);
    ASSERT_TRUE(WaitUntil([&] { return popup->Shown == 0; }, 10000));
    EXPECT_EQ(recorder.sizes, Sizes({256, 112, 237, 99, 218, 86, 199, 73, 180, 60}));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_FALSE(popup->tmrClose->isActive());
}

TEST_F(PopupNotice, ANewNoticeWhileShownStartsAgainOverTheNewPanel)
{
    QWidget *first = Panel(QRect(30, 40, 180, 60));
    QWidget *second = Panel(QRect(500, 200, 200, 100));
    popup->ShowPopup(first, QStringLiteral("first"), QStringLiteral("one"), 60000);
    Settle();
    recorder.sizes.clear();
    popup->ShowPopup(second, QStringLiteral("second"), QStringLiteral("two"), 45000);
    Settle();
    EXPECT_EQ(recorder.sizes, Sizes({200, 100, 215, 105, 230, 110, 245, 115, 260, 120, 275, 125}));
    EXPECT_EQ(popup->pos(), QPoint(500, 200));
    EXPECT_EQ(popup->lblMessage->text(), QStringLiteral("second"));
    EXPECT_EQ(popup->lblTitle->text(), QStringLiteral("two"));
    EXPECT_TRUE(popup->tmrClose->isActive());
    EXPECT_EQ(popup->tmrClose->interval(), 45000);

    // A new notice that arrives in the middle of a growth takes over: the old growth stops
    // and the notice ends at its final size, not beyond.
    popup->JvXPToolButton1->click();
    Settle();
    popup->ShowPopup(second, QStringLiteral("second"), QStringLiteral("two"), 45000);
    ASSERT_TRUE(popup->Animating());
    popup->ShowPopup(first, QStringLiteral("third"), QStringLiteral("three"), 45000);
    Settle();
    EXPECT_EQ(popup->lblMessage->text(), QStringLiteral("third"));
    EXPECT_EQ(popup->size(), QSize(275, 125));
    EXPECT_EQ(popup->pos(), QPoint(30, 40));
    EXPECT_EQ(popup->Shown, 1);
    // And a close in the middle of a growth leaves it closed.
    popup->ShowPopup(second, QStringLiteral("second"), QStringLiteral("two"), 45000);
    ASSERT_TRUE(popup->Animating());
    popup->JvXPToolButton1->click();
    Settle();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(popup->Shown, 0);
}

// The quit the window's close posts reaches the program's main loop even when it comes while
// the notice grows or shrinks: the notice runs no event loop of its own, which would take the
// posted quit away, and the program would stay alive without its window.
TEST_F(PopupNotice, AQuitPostedWhileItGrowsOrShrinksIsNotTakenAway)
{
    struct QuitCounter : QObject {
        int quits = 0;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (o == qApp && e->type() == QEvent::Quit) {
                ++quits;
                return true;   // the test program goes on
            }
            return false;
        }
    } counter;
    qApp->installEventFilter(&counter);
    QWidget *panel = Panel(QRect(30, 40, 180, 60));
    const std::function<void()> moves[] = {
        [&] { popup->ShowPopup(panel, QStringLiteral("m"), QStringLiteral("t"), 60000); },
        [&] { popup->JvXPToolButton1->click(); },
    };
    for (const auto &move : moves) {
        counter.quits = 0;
        QTimer::singleShot(30, qApp, [] { QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit)); });
        move();
        // Only the main loop's way of taking events: no event loop of the test's own.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 1000 && (counter.quits == 0 || popup->Animating()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(counter.quits, 1);
    }
    qApp->removeEventFilter(&counter);
}

// A short, valid PCM wave file.
QByteArray WaveFile()
{
    QByteArray data(800, char(0));
    QByteArray w;
    auto u32 = [&w](quint32 v) { w.append(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&w](quint16 v) { w.append(reinterpret_cast<const char *>(&v), 2); };
    w.append("RIFF");
    u32(36 + quint32(data.size()));
    w.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    w.append("data");
    u32(quint32(data.size()));
    w.append(data);
    return w;
}

TEST_F(PopupNotice, PlaysTheAlertBesideTheProgramAndIsSilentWithoutIt)
{
    QWidget *panel = Panel(QRect(30, 40, 180, 60));
    popup->ShowPopup(panel, QStringLiteral("m"), QStringLiteral("t"), 60000);
    EXPECT_EQ(popup->AlertPlayer, nullptr);
    EXPECT_TRUE(prompter.asked.isEmpty());

    QFile wave(folder.filePath(QStringLiteral("Alert.wav")));
    ASSERT_TRUE(wave.open(QIODevice::WriteOnly));
    wave.write(WaveFile());
    wave.close();
    popup->ShowPopup(panel, QStringLiteral("m"), QStringLiteral("t"), 60000);
    ASSERT_NE(popup->AlertPlayer, nullptr);
    EXPECT_EQ(popup->AlertPlayer->source(), QUrl::fromLocalFile(wave.fileName()));
    Settle();
    // Without a sound device nothing is heard and nothing is asked.
    EXPECT_TRUE(prompter.asked.isEmpty());
    EXPECT_EQ(popup->size(), QSize(275, 125));
}

// A small uncompressed AVI: a dark bar moving over twelve frames of 40 x 40.
QByteArray AnimationFile()
{
    constexpr int w = 40, h = 40, frames = 12, frameBytes = w * h * 3;
    auto u32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char *>(&v), 2); };
    auto chunk = [&](const char *tag, const QByteArray &data) { return QByteArray(tag) + u32(quint32(data.size())) + data; };
    auto list = [&](const char *tag, const QByteArray &data) {
        return QByteArray("LIST") + u32(quint32(data.size() + 4)) + tag + data;
    };
    QByteArray avih;
    for (quint32 v : {100000u, quint32(frameBytes * 10), 0u, 0x10u, quint32(frames), 0u, 1u, quint32(frameBytes),
                      quint32(w), quint32(h), 0u, 0u, 0u, 0u})
        avih += u32(v);
    QByteArray strh = QByteArray("vidsDIB ") + u32(0) + u16(0) + u16(0) + u32(0) + u32(1) + u32(10) + u32(0)
                      + u32(frames) + u32(frameBytes) + u32(0xFFFFFFFF) + u32(0) + u16(0) + u16(0) + u16(w) + u16(h);
    QByteArray strf = u32(40) + u32(w) + u32(h) + u16(1) + u16(24) + u32(0) + u32(frameBytes) + u32(0) + u32(0)
                      + u32(0) + u32(0);
    QByteArray movi, index;
    for (int f = 0; f < frames; ++f) {
        QByteArray pixels;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels += std::abs(x - f * w / frames) < 4 ? QByteArray("\x00\x00\xc8", 3) : QByteArray(3, char(0xe6));
        index += QByteArray("00db") + u32(0x10) + u32(quint32(4 + movi.size())) + u32(frameBytes);
        movi += chunk("00db", pixels);
    }
    const QByteArray body = QByteArray("AVI ") + list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)))
                            + list("movi", movi) + chunk("idx1", index);
    return QByteArray("RIFF") + u32(quint32(body.size())) + body;
}

TEST_F(PopupNotice, PlaysTheAnimationBesideTheProgramAndIsQuietWithoutIt)
{
    QWidget *panel = Panel(QRect(30, 40, 180, 60));
    popup->ShowPopup(panel, QStringLiteral("m"), QStringLiteral("t"), 60000);
    Settle();
    EXPECT_EQ(popup->AnimationPlayer, nullptr);
    EXPECT_EQ(popup->lblMessage->x(), 10);
    popup->JvXPToolButton1Click();
    Settle();

    // A file the player can read, and one it cannot: neither asks or reports anything.
    const QString path = folder.filePath(QStringLiteral("Animate.avi"));
    for (const QByteArray &bytes : {AnimationFile(), QByteArray("not a video")}) {
        const bool video = bytes.startsWith("RIFF");
        WriteFileBytes(path, bytes);
        popup->ShowPopup(panel, QStringLiteral("m"), QStringLiteral("t"), 60000);
        Settle();
        ASSERT_NE(popup->AnimationPlayer, nullptr);
        EXPECT_EQ(popup->AnimationPlayer->source(), QUrl::fromLocalFile(path));
        EXPECT_TRUE(popup->Animator->isVisible());
        EXPECT_EQ(popup->Animator->geometry(), QRect(10, 28, 40, 40));
        EXPECT_EQ(popup->lblMessage->x(), 58);   // the message moves beside it
        if (video) {   // it plays: pictures reach the box
            EXPECT_TRUE(WaitUntil([&] { return popup->Animator->videoSink()->videoFrame().isValid(); }, 20000));
        } else {
            WaitProcessingEvents(200);
        }
        popup->JvXPToolButton1Click();
        Settle();
        EXPECT_EQ(popup->AnimationPlayer->playbackState(), QMediaPlayer::StoppedState);
        EXPECT_FALSE(popup->Animator->isVisible());
        EXPECT_TRUE(prompter.asked.isEmpty());
    }
    // Gone again: the notice shows without it.
    QFile::remove(path);
    popup->ShowPopup(panel, QStringLiteral("m"), QStringLiteral("t"), 60000);
    Settle();
    EXPECT_FALSE(popup->Animator->isVisible());
    EXPECT_EQ(popup->lblMessage->x(), 10);
}

} // namespace
