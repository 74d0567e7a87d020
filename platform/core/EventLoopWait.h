#pragma once

// Waits the given milliseconds while the event loop keeps running, so timers, port
// events and painting go on. Callers must expect any handler to run meanwhile.
void WaitProcessingEvents(int milliseconds);

// Handles pending events once, so a long piece of work keeps the window painting.
void ProcessPendingEvents();
