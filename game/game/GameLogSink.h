// The game's failure-message sink: every failure message goes to the debugger output (the
// terminal); debug-log notes go there only when the environment asks for them.
#pragma once

#include "engine/base/DebugLog.h"

namespace ArcBolt::Game {

class CGameLogSink : public Tamberlo::ILogSink {
public:
    static constexpr int kBufferSize = 2048;
    // Set to anything but "" or "0", it lets the debug log through to the terminal.
    static constexpr char kDebugLogVariable[] = "ARCBOLT_DEBUG_LOG";

    // Reads kDebugLogVariable once.
    CGameLogSink();

    // Formats into a 2048-byte buffer (longer text is cut) and writes it out.
    void Printf(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    // Writes the note out only when the debug log was asked for.
    void Trace(const char* text) override;

    bool IsDebugLogShown() const { return m_showDebugLog; }

    // Installs a new game sink on the process-wide CDebugLog.
    static void Install();

private:
    bool m_showDebugLog = false;
};

} // namespace ArcBolt::Game
