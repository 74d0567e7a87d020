#include "WaitUntil.h"

#include "platform/core/EventLoopWait.h"

#include <QElapsedTimer>

bool WaitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        WaitProcessingEvents(10);
    return done();
}
