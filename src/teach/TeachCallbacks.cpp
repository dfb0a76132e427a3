// The teach subsystem's controls, bound part by part.

#include "Teach.h"
#include "TeachInternal.h"

void BindTeachCallbacks() {
    BindTeachPage();
    BindMeanTeachPanel();
    BindRecordTeachPanel();
}
