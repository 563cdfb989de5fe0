// TObject: the root of the project's class tree, with the design's class names at run time.
#pragma once

#include <string>
#include <string_view>

// Run-time description of a class: its design name and its parent's description.
struct TClassInfo {
    const char* Name;
    const TClassInfo* Parent; // null for TObject
};

// Gives a class its run-time name and parent. Put it first in the class body of every class that
// derives from TObject and carries a name of its own:
//   class TbsSkinButton : public TbsSkinControl { DECLARE_CLASS(TbsSkinButton, TbsSkinControl) ... };
// The access level after the macro is private, as at the start of a class body.
#define DECLARE_CLASS(Name, ParentClass)                                                  \
public:                                                                                  \
    static const TClassInfo* StaticClassInfo() noexcept                                  \
    {                                                                                    \
        static const TClassInfo info{#Name, ParentClass::StaticClassInfo()};             \
        return &info;                                                                    \
    }                                                                                    \
    const TClassInfo* ClassInfo() const noexcept override { return StaticClassInfo(); } \
                                                                                         \
private:

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = default;
    TObject& operator=(const TObject&) = default;
    virtual ~TObject() = default;

    static const TClassInfo* StaticClassInfo() noexcept;
    virtual const TClassInfo* ClassInfo() const noexcept { return StaticClassInfo(); }

    std::string ClassName() const { return ClassInfo()->Name; }
    // The parent class's description, null for TObject itself.
    const TClassInfo* ClassParent() const noexcept { return ClassInfo()->Parent; }
    // True when this object's class or one of its ancestors has the name (ASCII case ignored).
    bool InheritsFrom(std::string_view ClassName) const;
    bool InheritsFrom(const TClassInfo* Class) const noexcept;

    template <class T>
    bool Is() const noexcept
    {
        return dynamic_cast<const T*>(this) != nullptr;
    }
    // Checked cast: raises EInvalidCast when the object is not a T.
    template <class T>
    T* As()
    {
        T* p = dynamic_cast<T*>(this);
        if (!p)
            RaiseInvalidCast();
        return p;
    }
    template <class T>
    const T* As() const
    {
        const T* p = dynamic_cast<const T*>(this);
        if (!p)
            RaiseInvalidCast();
        return p;
    }

    // Ends the object: BeforeDestruction, then delete. Objects that own others (components) hook their
    // ordered tear-down into BeforeDestruction. Use TObject::Free(p) or FreeAndNil(p) for a pointer that
    // may be null.
    void Free();
    static void Free(TObject* Obj)
    {
        if (Obj)
            Obj->Free();
    }

protected:
    // Runs in Free() before any destructor body, while the object is fully alive.
    virtual void BeforeDestruction() {}

private:
    [[noreturn]] static void RaiseInvalidCast();
};

// Frees the object (null-safe) and sets the pointer to null first, like the design's FreeAndNil.
template <class T>
void FreeAndNil(T*& Obj)
{
    T* p = Obj;
    Obj = nullptr;
    TObject::Free(p);
}
