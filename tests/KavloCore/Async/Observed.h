#pragma once
// The async kit's tests drive coroutines with the helpers every test executable shares.

#include "tests/support/CoroutineRun.h"
