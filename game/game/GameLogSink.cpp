#include "game/game/GameLogSink.h"

#include "platform/DebugOutput.h"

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
