// TMethod: the type of every event. It holds an object with one of its member functions, or a callable
// with an identity of its own, and compares like the design's method pointers: two bound methods are
// equal when object and member are equal; two callables when they are copies of one FromCallable.
#pragma once

#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "Object.h"

template <class Signature>
class TMethod;

template <class R, class... Args>
class TMethod<R(Args...)> {
public:
    TMethod() noexcept = default;
    TMethod(std::nullptr_t) noexcept {}

    // Binds Member of Obj. A null object makes an unassigned method.
    template <class C, class D, class M>
    TMethod(C* Obj, M D::*Member) noexcept
    {
        static_assert(std::is_function_v<M>, "TMethod binds member functions only");
        static_assert(std::is_base_of_v<D, std::remove_cv_t<C>>, "the member belongs to another class");
        using MemberPtr = M D::*;
        static_assert(sizeof(MemberPtr) <= sizeof(FMember), "member pointer does not fit");
        if (!Obj || !Member)
            return;
        FObject = const_cast<void*>(static_cast<const void*>(Obj));
        if constexpr (std::is_base_of_v<TObject, C>)
            FData = const_cast<TObject*>(static_cast<const TObject*>(Obj));
        std::memcpy(FMember, &Member, sizeof(MemberPtr));
        FThunk = &CallMember<C, MemberPtr>;
    }

    // Wraps a callable. Every call makes a new identity; copies of the result share it.
    template <class F>
    static TMethod FromCallable(F&& Fn)
    {
        TMethod m;
        m.FCallable = std::make_shared<TCallable<std::decay_t<F>>>(std::forward<F>(Fn));
        return m;
    }

    bool Assigned() const noexcept { return FThunk || FCallable; }
    explicit operator bool() const noexcept { return Assigned(); }

    // The bound object, or null for a callable, an unassigned method or an object outside TObject.
    TObject* Data() const noexcept { return FData; }

    // Calls the target; an unassigned method does nothing and returns R{}.
    R operator()(Args... A) const
    {
        if (FThunk)
            return FThunk(*this, std::forward<Args>(A)...);
        if (FCallable)
            return FCallable->Call(std::forward<Args>(A)...);
        if constexpr (!std::is_void_v<R>)
            return R{};
    }

    friend bool operator==(const TMethod& L, const TMethod& R2) noexcept
    {
        if (L.FThunk || R2.FThunk)
            return L.FObject == R2.FObject && std::memcmp(L.FMember, R2.FMember, sizeof L.FMember) == 0 &&
                   !L.FCallable && !R2.FCallable && L.FThunk && R2.FThunk;
        return L.FCallable == R2.FCallable;
    }

private:
    struct ICallable {
        virtual ~ICallable() = default;
        virtual R Call(Args... A) = 0;
    };
    template <class F>
    struct TCallable final : ICallable {
        template <class G>
        explicit TCallable(G&& g) : Fn(std::forward<G>(g))
        {
        }
        R Call(Args... A) override { return Fn(std::forward<Args>(A)...); }
        F Fn;
    };

    using Thunk = R (*)(const TMethod&, Args...);

    template <class C, class MemberPtr>
    static R CallMember(const TMethod& m, Args... A)
    {
        MemberPtr p;
        std::memcpy(&p, m.FMember, sizeof p);
        return (static_cast<C*>(m.FObject)->*p)(std::forward<Args>(A)...);
    }

    void* FObject = nullptr;
    TObject* FData = nullptr;
    alignas(void*) unsigned char FMember[2 * sizeof(void*)] = {};
    Thunk FThunk = nullptr;
    std::shared_ptr<ICallable> FCallable;
};

// The events of the core layer; the windowing and control layers add theirs next to their types.
using TNotifyEvent = TMethod<void(TObject* Sender)>;
using TThreadMethod = TMethod<void()>;
