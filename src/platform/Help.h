#pragma once
// The help-popup rule every control callback follows: a right click shows the control's help
// text in a modal popup and the callback does nothing else for that event.

inline constexpr const char* kHelpPopupTitle = "INFO!";

// Shows helpText under title when event is a right click; true when it did (the caller
// then returns 0 at once).
bool ShowHelpOnRightClick(int event, const char* helpText, const char* title = kHelpPopupTitle);
