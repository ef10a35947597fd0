// The start and exit hook lists: callables run in registration order at start-up and at
// shutdown of the application.
#pragma once

#include "engine/base/CriticalSection.h"
#include "engine/base/FunctionCallback.h"

#include <vector>

namespace Tamberlo {

class CAppHookList {
public:
    using Hook = DTL::CRefPtr<function_callback>;

    // The process-wide lists, made on first use.
    static CAppHookList* EnsureInstance();

    void AddStartHook(const Hook& hook);
    void AddExitHook(const Hook& hook);
    // Invoke every entry in order (a null entry raises CNullPointerException); the lists keep
    // their entries. Hooks may register further hooks; those run from the next run on.
    void RunStartHooks();
    void RunExitHooks();

    std::size_t GetStartHookCount() const;
    std::size_t GetExitHookCount() const;

private:
    static void Run(const std::vector<Hook>& hooks);

    mutable CCriticalSection m_lock;
    std::vector<Hook> m_startHooks;
    std::vector<Hook> m_exitHooks;
};

} // namespace Tamberlo
