// Operating-system thread ids (the kernel's tid), the key of every per-thread value.
#pragma once

#include "platform/WinTypes.h"

// The calling thread's id; never 0 and never -1.
DWORD GetCurrentThreadId();

namespace Platform {

// The calling thread's id, asked of the kernel at each call (in a child forked from the
// program too, whose thread is not its parent's); never 0 and never -1. Async-signal-safe.
long ThisThreadId();

} // namespace Platform
