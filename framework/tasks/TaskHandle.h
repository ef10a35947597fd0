// A bound call {object, member function taking the task context} shared by every copy of the
// handle. The object is not owned: whoever binds it clears the handle before the object goes,
// and a cleared or empty handle calls nothing.
#pragma once

#include "engine/base/RefPtr.h"

namespace Brim::Task {

class CTaskContext;

class CTaskHandle {
public:
    CTaskHandle() = default;
    template <class T> CTaskHandle(T* object, void (T::*member)(CTaskContext&)) {
        if (object && member) m_call.Reset(new CMemberCall<T>(object, member));
    }

    // Calls the bound member with the context; nothing when empty or cleared.
    void Invoke(CTaskContext& context) const {
        if (IsBound()) m_call->Call(context);
    }
    // Unbinds every copy of this handle.
    void Clear() {
        if (!m_call.IsNull()) m_call->live = false;
    }
    bool IsBound() const { return !m_call.IsNull() && m_call->live; }
    // Whether both handles share one bound call.
    bool IsSameAs(const CTaskHandle& other) const {
        return !m_call.IsNull() && m_call.GetPointer() == other.m_call.GetPointer();
    }

private:
    struct SCall {
        virtual ~SCall() = default;
        virtual void Call(CTaskContext& context) = 0;
        bool live = true;
    };
    template <class T> struct CMemberCall final : SCall {
        CMemberCall(T* o, void (T::*m)(CTaskContext&)) : object(o), member(m) {}
        void Call(CTaskContext& context) override { (object->*member)(context); }
        T* object;
        void (T::*member)(CTaskContext&);
    };

    Tamberlo::DTL::CRefPtr<SCall> m_call;
};

} // namespace Brim::Task
