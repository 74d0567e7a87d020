#pragma once

#include <functional>

// Runs the event loop until done() holds or timeoutMs have passed (generous bounds suit a
// loaded machine); returns done().
bool WaitUntil(const std::function<bool()> &done, int timeoutMs);
