#pragma once

// Waits the given milliseconds while the event loop keeps running, so timers, port
// events and painting go on. Callers must expect any handler to run meanwhile. Without
// userInput, clicks and keys wait until the wait is over, so no command (and no box of one)
// can start inside it.
void WaitProcessingEvents(int milliseconds, bool userInput = true);

// Handles pending events once, so a long piece of work keeps the window painting.
void ProcessPendingEvents(bool userInput = true);
