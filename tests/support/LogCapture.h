// Installs a recording sink on the process-wide CDebugLog for the life of the object and puts
// the previous sink back afterwards. Messages are kept as the raw (Shift-JIS) bytes: failure
// messages and debug-log notes in the order they came, and apart.
#pragma once

#include "engine/base/DebugLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace TestSupport {

class CRecordingSink : public Tamberlo::ILogSink {
public:
    void Printf(const char* format, ...) override {
        va_list args;
        va_start(args, format);
        va_list copy;
        va_copy(copy, args);
        int n = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
        if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
        va_end(args);
        std::lock_guard<std::mutex> lock(m_lock);
        m_failures.push_back(text);
        m_messages.push_back(std::move(text));
    }
    void Trace(const char* text) override {
        std::lock_guard<std::mutex> lock(m_lock);
        m_traces.push_back(text);
        m_messages.push_back(text);
    }

    // Both kinds.
    std::vector<std::string> Messages() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_messages;
    }
    std::vector<std::string> Failures() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_failures;
    }
    std::vector<std::string> Traces() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_traces;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_messages, m_failures, m_traces;
};

class CLogCapture {
public:
    CLogCapture()
        : m_previous(Tamberlo::CDebugLog::GetInstance().GetSink()), m_sink(new CRecordingSink) {
        Tamberlo::CDebugLog::GetInstance().SetSink(
            Tamberlo::DTL::CRefPtr<Tamberlo::ILogSink>(m_sink));
    }
    ~CLogCapture() { Tamberlo::CDebugLog::GetInstance().SetSink(m_previous); }
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    std::vector<std::string> Messages() const { return m_sink->Messages(); }
    std::vector<std::string> Failures() const { return m_sink->Failures(); }
    std::vector<std::string> Traces() const { return m_sink->Traces(); }

private:
    Tamberlo::DTL::CRefPtr<Tamberlo::ILogSink> m_previous;
    Tamberlo::DTL::CRefPtr<CRecordingSink> m_sink;
};

} // namespace TestSupport
