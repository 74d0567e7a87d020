#include "MemoryTransport.h"

#include <QCoreApplication>

void TFakeLinkClock::ProcessPending()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
