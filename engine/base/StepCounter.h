// An integer that steps between two bounds and wraps around, optionally moving only once every
// few calls.
#pragma once

#include "engine/base/Counter.h"

#include <climits>

namespace Tamberlo {

class CStepCounter : public ICounter {
public:
    CStepCounter() = default;

    // value = start. A step of 0 or less moves one unit every -step calls (0 acting as 1).
    void Init(int start, int end, int step = 1);

    void Serialize(CSerialStream& stream) override;
    int Get() const override { return m_value; }
    void Set(int value) override { m_value = value; }
    void Inc() override;
    void Dec() override;
    bool IsBegin() const override { return m_value == m_start; }
    bool IsEnd() const override { return m_value == m_end; }
    int GetKind() const override { return KIND_STEP; }

    int GetStart() const { return m_start; }
    int GetEnd() const { return m_end; }
    int GetStep() const { return m_step; }

private:
    void Up();
    void Down();

    int m_value = 0;
    int m_start = 0;
    int m_end = INT_MAX;
    int m_step = 1;
    int m_calls = 0;
};

} // namespace Tamberlo
