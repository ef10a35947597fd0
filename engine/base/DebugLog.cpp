/*
 * Holds the process-wide CDebugLog, which formats messages into a stack buffer and forwards them
 * to a replaceable ILogSink. Each output call takes a copy of the sink holder under a short lock
 * and writes through that copy after the lock is dropped. The lock therefore never covers the
 * sink's own output, and SetSink can swap sinks while another thread is still printing.
 */
#include "engine/base/DebugLog.h"

#include <cstdio>

namespace Tamberlo {

void ILogSink::OutString(const char* text) {
    Printf("%s", text);
}

void ILogSink::OutInt(std::int32_t value) {
    char buffer[16];
    // 16 bytes hold the longest int32 text, "-2147483648", which is 11 characters plus the zero.
    std::snprintf(buffer, sizeof(buffer), "%d", value);
    Printf("%s", buffer);
}

void ILogSink::Printf(const char*, ...) {}

void ILogSink::Trace(const char* text) {
    Printf("%s", text);
}

CDebugLog::CDebugLog() : m_sink(new CNullLogSink) {}

CDebugLog::~CDebugLog() = default;

DTL::CRefPtr<ILogSink> CDebugLog::GetSink() const {
    // The holder is returned by value, so the caller writes through its own copy after the lock is
    // released.
    std::lock_guard<std::mutex> lock(m_sinkLock);
    return m_sink;
}

void CDebugLog::SetSink(const DTL::CRefPtr<ILogSink>& sink) {
    DTL::CRefPtr<ILogSink> old;
    {
        std::lock_guard<std::mutex> lock(m_sinkLock);
        old = std::move(m_sink);
        m_sink = sink;
    }
    // The old sink is released outside the lock.
}

void CDebugLog::Flush() {
    GetSink()->Flush();
}

void CDebugLog::OutString(const char* text) {
    GetSink()->OutString(text);
}

void CDebugLog::OutInt(std::int32_t value) {
    GetSink()->OutInt(value);
}

void CDebugLog::PrintV(const char* format, va_list args) {
    char buffer[kMaxMessage + 1];
    // vsnprintf cuts longer text to kMaxMessage bytes plus the zero. Only a negative result, an
    // encoding error, can leave the buffer undefined, so it is emptied.
    int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    if (n < 0) buffer[0] = '\0';
    // Passing the finished text as the argument of "%s" keeps any '%' in the message from being
    // read again as a directive by the sink.
    GetSink()->Printf("%s", buffer);
}

void CDebugLog::TraceV(const char* format, va_list args) {
    char buffer[kMaxMessage + 1];
    int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    if (n < 0) buffer[0] = '\0';
    GetSink()->Trace(buffer);
}

void CDebugLog::PrintF(const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintV(format, args);
    va_end(args);
}

CDebugLog& CDebugLog::GetInstance() {
    // Never destroyed, so that locks and threads reporting during process exit still find it.
    static CDebugLog* instance = new CDebugLog;
    return *instance;
}

void CDebugLog::Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    GetInstance().PrintV(format, args);
    va_end(args);
}

void CDebugLog::Trace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    GetInstance().TraceV(format, args);
    va_end(args);
}

} // namespace Tamberlo
