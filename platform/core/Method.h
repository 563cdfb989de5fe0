// TMethod: the type of every event. It holds an object with one of its member functions, or a callable
// with an identity of its own, and compares like the design's method pointers: two bound methods are
// equal when object and member are equal; two callables when they are copies of one FromCallable.
//
// A method is two pointers: the object (or the shared callable) and a binding. A binding is made once per
// class and member and shared by every method that binds that member, so events cost little in objects
// that have many of them and assigning one allocates nothing.
#pragma once

#include <atomic>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <utility>

#include "Object.h"

namespace MethodDetail {
// Guards the creation of bindings (lookups go without it: the lists only grow and are published
// atomically).
inline std::mutex& BindingLock()
{
    static std::mutex* lock = new std::mutex();   // lives to the end of the process, like the bindings
    return *lock;
}
}   // namespace MethodDetail

template <class Signature>
class TMethod;

template <class R, class... Args>
class TMethod<R(Args...)> {
public:
    TMethod() noexcept = default;
    TMethod(std::nullptr_t) noexcept {}

    // Binds Member of Obj. A null object makes an unassigned method.
    template <class C, class D, class M>
    TMethod(C* Obj, M D::*Member)
    {
        static_assert(std::is_function_v<M>, "TMethod binds member functions only");
        static_assert(std::is_base_of_v<D, std::remove_cv_t<C>>, "the member belongs to another class");
        if (!Obj || !Member)
            return;
        FObject = const_cast<void*>(static_cast<const void*>(Obj));
        FBinding = BindingFor<C, M D::*>(Member);
    }

    TMethod(const TMethod& Other) noexcept : FObject(Other.FObject), FBinding(Other.FBinding) { Retain(); }
    TMethod(TMethod&& Other) noexcept : FObject(Other.FObject), FBinding(Other.FBinding)
    {
        Other.FObject = nullptr;
        Other.FBinding = nullptr;
    }
    TMethod& operator=(const TMethod& Other) noexcept
    {
        if (this != &Other) {
            TMethod copy(Other);
            Swap(copy);
        }
        return *this;
    }
    TMethod& operator=(TMethod&& Other) noexcept
    {
        if (this != &Other) {
            TMethod moved(std::move(Other));
            Swap(moved);
        }
        return *this;
    }
    ~TMethod() { Release(); }

    // Wraps a callable. Every call makes a new identity; copies of the result share it.
    template <class F>
    static TMethod FromCallable(F&& Fn)
    {
        TMethod m;
        m.FObject = static_cast<ICallable*>(new TCallable<std::decay_t<F>>(std::forward<F>(Fn)));
        m.FBinding = &CallableBinding;
        return m;
    }

    bool Assigned() const noexcept { return FBinding != nullptr; }
    explicit operator bool() const noexcept { return Assigned(); }

    // The bound object, or null for a callable, an unassigned method or an object outside TObject.
    TObject* Data() const noexcept { return FBinding && FBinding->DataOf ? FBinding->DataOf(FObject) : nullptr; }

    // Calls the target; an unassigned method does nothing and returns R{}.
    R operator()(Args... A) const
    {
        if (FBinding)
            return FBinding->Invoke(FObject, FBinding, std::forward<Args>(A)...);
        if constexpr (!std::is_void_v<R>)
            return R{};
    }

    friend bool operator==(const TMethod& L, const TMethod& R2) noexcept
    {
        if (!L.FBinding || !R2.FBinding)
            return L.FBinding == R2.FBinding;
        const bool lc = L.FBinding == &CallableBinding, rc = R2.FBinding == &CallableBinding;
        if (lc || rc)
            return lc && rc && L.FObject == R2.FObject;
        return L.FObject == R2.FObject &&
               (L.FBinding == R2.FBinding ||
                std::memcmp(L.FBinding->Member, R2.FBinding->Member, sizeof L.FBinding->Member) == 0);
    }

private:
    struct ICallable {
        virtual ~ICallable() = default;
        virtual R Call(Args... A) = 0;
        std::atomic<long> Refs{1};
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

    // What a method needs beyond its object: how to call it, the member it names and, for classes of
    // TObject, how to reach the TObject.
    struct TBinding {
        R (*Invoke)(void* Obj, const TBinding* Self, Args... A);
        TObject* (*DataOf)(void* Obj);
        const TBinding* Next;   // the next binding of the same class and member type
        alignas(void*) unsigned char Member[2 * sizeof(void*)];
    };

    template <class C, class MemberPtr>
    static R CallMember(void* Obj, const TBinding* Self, Args... A)
    {
        MemberPtr p;
        std::memcpy(&p, Self->Member, sizeof p);
        return (static_cast<C*>(Obj)->*p)(std::forward<Args>(A)...);
    }

    template <class C>
    static TObject* DataOfObject(void* Obj)
    {
        return const_cast<TObject*>(static_cast<const TObject*>(static_cast<C*>(Obj)));
    }

    static R CallCallable(void* Obj, const TBinding*, Args... A)
    {
        return static_cast<ICallable*>(Obj)->Call(std::forward<Args>(A)...);
    }

    // The one binding of Member for class C: looked up without a lock, made under one.
    template <class C, class MemberPtr>
    static const TBinding* BindingFor(MemberPtr Member)
    {
        static_assert(sizeof(MemberPtr) <= sizeof(TBinding::Member), "member pointer does not fit");
        static std::atomic<const TBinding*> head{nullptr};
        auto find = [&](const TBinding* b) -> const TBinding* {
            for (; b; b = b->Next) {
                MemberPtr p;
                std::memcpy(&p, b->Member, sizeof p);
                if (p == Member)
                    return b;
            }
            return nullptr;
        };
        if (const TBinding* b = find(head.load(std::memory_order_acquire)))
            return b;
        std::lock_guard<std::mutex> guard(MethodDetail::BindingLock());
        const TBinding* first = head.load(std::memory_order_acquire);
        if (const TBinding* b = find(first))
            return b;
        auto* b = new TBinding{};   // kept for the life of the process: methods may outlive any owner
        b->Invoke = &CallMember<C, MemberPtr>;
        if constexpr (std::is_base_of_v<TObject, std::remove_cv_t<C>>)
            b->DataOf = &DataOfObject<C>;
        b->Next = first;
        std::memcpy(b->Member, &Member, sizeof Member);
        head.store(b, std::memory_order_release);
        return b;
    }

    static inline const TBinding CallableBinding{&CallCallable, nullptr, nullptr, {}};

    // Callables are counted out of line: the common bound methods pay one compare.
    [[gnu::noinline]] static void RetainCallable(void* Obj) noexcept
    {
        static_cast<ICallable*>(Obj)->Refs.fetch_add(1, std::memory_order_relaxed);
    }
    [[gnu::noinline]] static void ReleaseCallable(void* Obj) noexcept
    {
        if (static_cast<ICallable*>(Obj)->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete static_cast<ICallable*>(Obj);
    }
    void Retain() const noexcept
    {
        if (FBinding == &CallableBinding)
            RetainCallable(FObject);
    }
    void Release() noexcept
    {
        if (FBinding == &CallableBinding)
            ReleaseCallable(FObject);
        FObject = nullptr;
        FBinding = nullptr;
    }
    void Swap(TMethod& Other) noexcept
    {
        std::swap(FObject, Other.FObject);
        std::swap(FBinding, Other.FBinding);
    }

    void* FObject = nullptr;
    const TBinding* FBinding = nullptr;
};

// The events of the core layer; the windowing and control layers add theirs next to their types.
using TNotifyEvent = TMethod<void(TObject* Sender)>;
using TThreadMethod = TMethod<void()>;
