// An integer that moves from a start value to an end value in a fixed number of steps.
#pragma once

#include "engine/base/Counter.h"

namespace Tamberlo {

class CLerpCounter : public ICounter {
public:
    CLerpCounter() = default;

    void Init(int start, int end, int steps);

    void Serialize(CSerialStream& stream) override;
    int Get() const override { return m_value; }
    // Restarts from the value; end and steps stay.
    void Set(int value) override;
    void Inc() override;
    void Dec() override;
    bool IsBegin() const override { return m_value == m_start; }
    bool IsEnd() const override { return m_value == m_end; }
    int GetKind() const override { return KIND_LERP; }

    int GetStart() const { return m_start; }
    int GetEnd() const { return m_end; }
    int GetSteps() const { return m_steps; }
    int GetStepIndex() const { return m_index; }

private:
    void Recompute();

    int m_value = 0;
    int m_start = 0;
    int m_end = 0;
    int m_steps = 0;
    int m_index = 0;
};

} // namespace Tamberlo
