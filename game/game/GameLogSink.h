// The game's failure-message sink: every message goes to the debugger output.
#pragma once

#include "engine/base/DebugLog.h"

namespace ArcBolt::Game {

class CGameLogSink : public Tamberlo::ILogSink {
public:
    static constexpr int kBufferSize = 2048;

    // Formats into a 2048-byte buffer (longer text is cut) and writes it out.
    void Printf(const char* format, ...) override __attribute__((format(printf, 2, 3)));

    // Installs a new game sink on the process-wide CDebugLog.
    static void Install();
};

} // namespace ArcBolt::Game
