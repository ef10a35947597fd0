// Operating-system thread ids (the kernel's tid), the key of every per-thread value.
#pragma once

#include "platform/WinTypes.h"

// The calling thread's id; never 0 and never -1.
DWORD GetCurrentThreadId();
