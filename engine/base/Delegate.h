// A callback value with one int argument: an adapter function plus a counted callable record
// {bound object, function}. An empty delegate calls nothing and yields 0.
#pragma once

#include "engine/base/RefPtr.h"

#include <type_traits>

namespace Tamberlo::DTL {

// The callable record behind a delegate.
class CDelegateRecord {
public:
    virtual ~CDelegateRecord() = default;
    virtual int Call(int arg) = 0;
};

template <class C, class R> class CDelegateMember final : public CDelegateRecord {
public:
    using Function = R (C::*)(int);
    CDelegateMember(C* object, Function function) : m_object(object), m_function(function) {}
    int Call(int arg) override {
        if constexpr (std::is_void_v<R>) {
            (m_object->*m_function)(arg);
            return 0;
        } else {
            return static_cast<int>((m_object->*m_function)(arg));
        }
    }

private:
    C* m_object;
    Function m_function;
};

class CDelegate {
public:
    CDelegate() = default;
    template <class C, class R> CDelegate(C* object, R (C::*function)(int)) {
        Bind(object, function);
    }

    // Binds a member function of an object; the object must outlive every call.
    template <class C, class R> void Bind(C* object, R (C::*function)(int)) {
        CRefPtr<CDelegateRecord> record;
        record.Reset(new CDelegateMember<C, R>(object, function));
        Assign(record);
    }

    // Takes a holder of a callable record; an empty or out-of-range holder makes this the
    // empty delegate. Never throws.
    template <class R> void Assign(const CRefPtr<R>& holder) {
        if (holder.IsValid()) {
            CRefPtr<CDelegateRecord> converted;
            holder.Convert(converted);
            m_holder.Assign(converted);
            m_invoke = &CallAdapter;
        } else {
            m_holder.Release();
            m_invoke = &NoOpAdapter;
        }
    }

    int Invoke(int arg) { return m_invoke(m_holder, arg); }
    int operator()(int arg) { return Invoke(arg); }

    bool IsEmpty() const { return m_invoke == &NoOpAdapter; }
    const CRefPtr<CDelegateRecord>& GetHolder() const { return m_holder; }

private:
    using Adapter = int (*)(CRefPtr<CDelegateRecord>&, int);
    static int NoOpAdapter(CRefPtr<CDelegateRecord>&, int) { return 0; }
    static int CallAdapter(CRefPtr<CDelegateRecord>& holder, int arg) {
        return holder.Get()->Call(arg);
    }

    Adapter m_invoke = &NoOpAdapter;
    CRefPtr<CDelegateRecord> m_holder;
};

} // namespace Tamberlo::DTL
