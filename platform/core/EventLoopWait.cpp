#include "EventLoopWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {
QEventLoop::ProcessEventsFlags Flags(bool userInput)
{
    return userInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
}
}

void WaitProcessingEvents(int milliseconds, bool userInput)
{
    if (milliseconds <= 0) {
        ProcessPendingEvents(userInput);
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(milliseconds);
    loop.exec(Flags(userInput));
}

void ProcessPendingEvents(bool userInput)
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(Flags(userInput));
}
