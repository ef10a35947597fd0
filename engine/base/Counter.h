// The common interface of the engine's value counters.
#pragma once

#include "engine/base/Serializer.h"

namespace Tamberlo {

class ICounter : public ISerializable {
public:
    static constexpr int KIND_STEP = 1;
    static constexpr int KIND_LERP = 3;

    virtual int Get() const = 0;
    virtual void Set(int value) = 0;
    // One step towards the end.
    virtual void Inc() = 0;
    // One step back towards the start.
    virtual void Dec() = 0;
    virtual bool IsBegin() const = 0;
    virtual bool IsEnd() const = 0;
    virtual int GetKind() const = 0;
};

} // namespace Tamberlo
