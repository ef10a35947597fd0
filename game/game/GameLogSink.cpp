#include "game/game/GameLogSink.h"

#include "game/game/GameFrame.h"
#include "platform/DebugOutput.h"
#include "platform/MemoryShortage.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ArcBolt::Game {

CGameLogSink::CGameLogSink() {
    const char* value = std::getenv(kDebugLogVariable);
    m_showDebugLog = value && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

void CGameLogSink::Printf(const char* format, ...) {
    char buffer[kBufferSize];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (n < 0) buffer[0] = '\0';
    // A game that ends for want of memory says so in one line: what the shortage made fail
    // on the way (a picture, a surface, a script) is not told.
    if (Platform::IsEndingForShortage() &&
        std::strcmp(buffer, CGameFrame::kOutOfMemoryMessage) != 0 &&
        std::strcmp(buffer, CGameFrame::kOutOfMemoryNoSaveMessage) != 0)
        return;
    OutputDebugStringA(buffer);
}

void CGameLogSink::Trace(const char* text) {
    if (m_showDebugLog) OutputDebugStringA(text);
}

void CGameLogSink::Install() {
    Tamberlo::CDebugLog::GetInstance().SetSink(
        Tamberlo::DTL::CRefPtr<Tamberlo::ILogSink>(new CGameLogSink));
}

} // namespace ArcBolt::Game
