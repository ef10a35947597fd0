// Callables without arguments through which the runtime runs registered code; always held
// through an owning CRefPtr.
#pragma once

#include "engine/base/Exception.h"
#include "engine/base/RefPtr.h"

namespace Tamberlo {

class function_callback {
public:
    virtual void invoke() = 0;
    virtual ~function_callback() = default;
    // Re-targets a member callback at another object.
    virtual void bind(void* object) = 0;
};

// Calls a plain function; cannot be bound.
class function_callback_plain : public function_callback {
public:
    using Function = void (*)();
    explicit function_callback_plain(Function function) : m_function(function) {}
    void invoke() override { m_function(); }
    void bind(void*) override {
        throw DTL::CRuntimeException("メンバ関数へのfunction_callbackに対してbindを行なった");
    }

private:
    Function m_function;
};

// Calls a member function without arguments on its target object.
template <class T> class function_callback_member : public function_callback {
public:
    using Function = void (T::*)();
    function_callback_member(T* object, Function function)
        : m_object(object), m_function(function) {}
    void invoke() override { (m_object->*m_function)(); }
    void bind(void* object) override { m_object = static_cast<T*>(object); }
    T* GetObject() const { return m_object; }

private:
    T* m_object;
    Function m_function;
};

inline DTL::CRefPtr<function_callback> MakeCallback(void (*function)()) {
    return DTL::CRefPtr<function_callback>(new function_callback_plain(function));
}

template <class T> DTL::CRefPtr<function_callback> MakeCallback(T* object, void (T::*function)()) {
    return DTL::CRefPtr<function_callback>(new function_callback_member<T>(object, function));
}

} // namespace Tamberlo
