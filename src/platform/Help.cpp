/*
 * A right click shows title and help text in a message popup; other events pass through.
 */
#include "Help.h"

#include "Events.h"
#include "Popups.h"

bool ShowHelpOnRightClick(int event, const char* helpText, const char* title) {
    if (event != EVENT_RIGHT_CLICK) return false;
    MessagePopup(QString::fromLatin1(title), QString::fromLatin1(helpText));
    return true;
}
