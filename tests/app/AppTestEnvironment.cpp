#include "app/HttpClients.h"

namespace {
// Windows shown by these tests check for updates at start; the discard port on the loopback
// address refuses at once, so no test ever reaches out to the real service.
const bool kLoopbackService = [] {
    SetDefaultResultsService(QStringLiteral("https://127.0.0.1:9"));
    return true;
}();
}
