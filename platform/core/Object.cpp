/*
 * Answers ancestry questions by walking the parent chain of class descriptions, and ends objects
 * through their tear-down hook.
 */
#include "Object.h"

#include "Exceptions.h"
#include "SysUtils.h"

const TClassInfo* TObject::StaticClassInfo() noexcept
{
    static const TClassInfo info{"TObject", nullptr};
    return &info;
}

bool TObject::InheritsFrom(std::string_view ClassName) const
{
    for (const TClassInfo* c = ClassInfo(); c; c = c->Parent)
        if (SameText(c->Name, ClassName))
            return true;
    return false;
}

bool TObject::InheritsFrom(const TClassInfo* Class) const noexcept
{
    for (const TClassInfo* c = ClassInfo(); c; c = c->Parent)
        if (c == Class)
            return true;
    return false;
}

void TObject::Free()
{
    // Must come before delete: once the destructors run, a virtual call no longer reaches a
    // derived override.
    BeforeDestruction();
    delete this;
}

void TObject::RaiseInvalidCast()
{
    throw EInvalidCast();
}
