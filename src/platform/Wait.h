#pragma once
// Event processing for the single-threaded sensor loops. Waiting never spins a core: the
// thread sleeps in the event dispatcher until an event arrives or the deadline passes.

// Runs the events that are pending now and returns.
void ProcessSystemEvents();

// Sleeps in the event loop until at least one event has been processed or the monotonic
// clock (Timer()) reaches deadline, whichever comes first. Returns at once when the
// deadline has already passed (after running the pending events); an infinite deadline waits
// for the next event alone.
void WaitForEventsUntil(double deadline);

// Keeps processing events until Timer() reaches deadline (a plain delay that keeps the UI alive).
void DelayWithEvents(double seconds);
