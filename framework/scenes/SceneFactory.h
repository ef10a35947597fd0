// Makes the scene of a scene id for the scene manager.
#pragma once

#include "engine/base/RefPtr.h"

namespace Brim::Task {

class ITaskList;

class CSceneFactory {
public:
    virtual ~CSceneFactory() = default;
    // An owning holder of a new scene; empty for an id the factory does not know.
    virtual Tamberlo::DTL::CRefPtr<ITaskList> CreateScene(int id) = 0;
};

} // namespace Brim::Task
