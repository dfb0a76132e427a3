/*
 * Defines the one run record that every sensor loop shares.
 */
#include "RunState.h"

RunState g_run;
