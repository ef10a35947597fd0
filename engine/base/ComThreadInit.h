// Per-thread COM use counting. There is no COM here: initializing always succeeds, and only
// the counts are kept.
#pragma once

namespace Tamberlo {

class CComThreadInit {
public:
    // Counts one use by the calling thread: 0 ok, 1 failed.
    static int Init();
    // Counts one use down: 0 ok, 1 the thread never counted.
    static int Release();
    // The calling thread's count (0 without a cell).
    static int GetCount();
};

} // namespace Tamberlo
