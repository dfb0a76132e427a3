/*
 * Defines the single application-wide state object every subsystem shares.
 */
#include "AppState.h"

AppState g_app;
