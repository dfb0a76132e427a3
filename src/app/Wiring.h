#pragma once
// The one place where the program's subsystems are connected to each other: every action one
// subsystem starts and another owns is set here, before any callback can run. Binding the
// panels' callbacks may then happen in any order.

class Link;

// The window's pages exchange over link from here on (it outlives them).
void WireSubsystems(Link& link);
