#pragma once
// The parameter tests that need no panels: the shared link fixture, under the name their
// cases carry.

#include "support/SimLinkFixture.h"

using SimFixture = SimLinkFixture;
