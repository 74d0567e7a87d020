#include "app/HttpClients.h"

namespace {
// Windows made by these tests never reach the real results service.
const bool kLoopbackService = [] {
    SetDefaultResultsService(QStringLiteral("http://127.0.0.1:9"));
    return true;
}();
}
