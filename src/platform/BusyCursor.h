#pragma once
// The wait cursor over every window of the program, for as long as the operator waits.

// true shows it, false restores the cursor shown before. Calls pair up: each true is followed
// by one false.
void ShowBusyCursor(bool busy);
