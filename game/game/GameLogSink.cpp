#include "game/game/GameLogSink.h"

#include "platform/DebugOutput.h"

#include <cstdarg>
#include <cstdio>

namespace ArcBolt::Game {

void CGameLogSink::Printf(const char* format, ...) {
    char buffer[kBufferSize];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (n < 0) buffer[0] = '\0';
    OutputDebugStringA(buffer);
}

void CGameLogSink::Install() {
    Tamberlo::CDebugLog::GetInstance().SetSink(
        Tamberlo::DTL::CRefPtr<Tamberlo::ILogSink>(new CGameLogSink));
}

} // namespace ArcBolt::Game
