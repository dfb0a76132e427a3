// The teach subsystem's controls, bound part by part.

#include "ParameterView.h"
#include "Teach.h"
#include "TeachInternal.h"

void BindTeachCallbacks() {
    ShownParameters();  // the parameter model hears a teach-table edit before the page does
    BindTeachPage();
    BindMeanTeachPanel();
    BindRecordTeachPanel();
}
