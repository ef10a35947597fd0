// The failure-message sink: the engine reports device, file and window failures as formatted
// text to the process-wide CDebugLog, which hands them to the installed ILogSink. Notes for a
// developer (what a decoder tried, a picture's size) go the same way through Trace, which a
// sink may keep quiet.
#pragma once

#include "engine/base/RefPtr.h"

#include <cstdarg>
#include <cstdint>
#include <mutex>

namespace Tamberlo {

// Output end of the failure messages. The defaults route everything through Printf, which
// itself discards.
class ILogSink {
public:
    virtual ~ILogSink() = default;

    virtual void Flush() {}
    virtual void OutString(const char* text);
    virtual void OutInt(std::int32_t value);
    virtual void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A debug-log note, already formatted; by default output like a failure message.
    virtual void Trace(const char* text);
};

// Discards everything: the sink the process starts with.
class CNullLogSink : public ILogSink {
public:
    void OutString(const char*) override {}
    void OutInt(std::int32_t) override {}
    void Printf(const char*, ...) override {}
    void Trace(const char*) override {}
};

class CDebugLog {
public:
    // Maximum formatted length in bytes, excluding the terminating zero.
    static constexpr int kMaxMessage = 2047;

    CDebugLog();
    virtual ~CDebugLog();
    CDebugLog(const CDebugLog&) = delete;
    CDebugLog& operator=(const CDebugLog&) = delete;

    virtual void Flush();
    virtual void OutString(const char* text);
    virtual void OutInt(std::int32_t value);
    // Formats into a bounded buffer (longer text is cut at kMaxMessage bytes) and passes the
    // text to the sink as the argument of "%s".
    virtual void PrintV(const char* format, va_list args);
    virtual void SetSink(const DTL::CRefPtr<ILogSink>& sink);

    void PrintF(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Formats like PrintV and passes the text to the sink's Trace.
    void TraceV(const char* format, va_list args);
    DTL::CRefPtr<ILogSink> GetSink() const;

    // The process-wide instance; it lives until the process ends.
    static CDebugLog& GetInstance();
    // Reports on the process-wide instance.
    static void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // A debug-log note on the process-wide instance: no failure, nothing a player needs.
    static void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

private:
    mutable std::mutex m_sinkLock; // guards the holder only, never the output
    DTL::CRefPtr<ILogSink> m_sink;
};

} // namespace Tamberlo
