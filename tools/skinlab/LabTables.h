// LabTables: the tables of script properties and methods the lab's control sets share. An entry names a
// property or method and applies to the controls of one class; a lookup tries every entry of that name
// until one takes the control, so several classes can carry the same name.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Lab.h"
#include "ScriptInput.h"

namespace skinlab {

struct TLabProp {
    const char* Name;
    std::function<bool(TControl*, const std::string&)> Set;   // false: not this control's
    std::function<bool(TControl*, std::string&)> Get;
};

struct TLabMethod {
    const char* Name;
    std::function<bool(TControl*, const std::vector<std::string>&)> Call;
};

// A control set's script tables: the properties, then the methods.
struct TLabTables {
    std::vector<TLabProp> Props;
    std::vector<TLabMethod> Methods;
};

// The properties the given functions add, in their order.
inline std::vector<TLabProp> PropsOf(std::initializer_list<void (*)(std::vector<TLabProp>&)> Adders)
{
    std::vector<TLabProp> d;
    for (auto add : Adders)
        add(d);
    return d;
}

// A property of the controls of class C, set and read by the given callables.
template <class C, class S, class G>
TLabProp P(const char* name, S set, G get)
{
    return TLabProp{name,
                    [set](TControl* c, const std::string& v) {
                        if (auto* x = dynamic_cast<C*>(c)) {
                            set(x, v);
                            return true;
                        }
                        return false;
                    },
                    [get](TControl* c, std::string& out) {
                        if (auto* x = dynamic_cast<C*>(c)) {
                            out = get(x);
                            return true;
                        }
                        return false;
                    }};
}

template <class C, class G>
TLabProp R(const char* name, G get)
{
    return P<C>(name, [](C*, const std::string&) { throw TScriptError("read-only property"); }, get);
}

template <class C, class S>
TLabProp W(const char* name, S set)
{
    return P<C>(name, set, [](C*) -> std::string { throw TScriptError("write-only property"); });
}

// A method of the controls of class C; the callable gets the control and the script's arguments.
template <class C, class F>
TLabMethod M(const char* name, F f)
{
    return TLabMethod{name, [f](TControl* c, const std::vector<std::string>& a) {
                          if (auto* x = dynamic_cast<C*>(c)) {
                              f(x, a);
                              return true;
                          }
                          return false;
                      }};
}

// ---- script values ----

inline bool Bool(const std::string& v) { return v == "1" || v == "true" || v == "True" || v == "yes"; }

// A whole number (decimal, 0x hexadecimal or 0 octal), clamped to int; anything else is a script error.
inline int Int(const std::string& v)
{
    try {
        size_t used = 0;
        const long long n = std::stoll(v, &used, 0);
        if (used != v.size())
            throw std::invalid_argument(v);
        return int(std::clamp<long long>(n, INT32_MIN, INT32_MAX));
    } catch (...) {
        throw TScriptError("not a number: " + v);
    }
}

inline std::string B(bool v) { return v ? "1" : "0"; }
inline std::string I(int v) { return std::to_string(v); }
inline std::string RectText(const TRect& r)
{
    return I(r.Left) + "," + I(r.Top) + "," + I(r.Right) + "," + I(r.Bottom);
}

// Argument I of a method call, unescaped; a missing one is a script error.
inline std::string Arg(const std::vector<std::string>& a, size_t i)
{
    if (i >= a.size())
        throw TScriptError("missing argument");
    return toolscript::Unescape(a[i]);
}

inline bool SetTableProperty(const std::vector<TLabProp>& Table, TControl* C, const std::string& Prop,
                             const std::string& Value)
{
    for (const TLabProp& d : Table)
        if (Prop == d.Name && d.Set(C, Value))
            return true;
    return false;
}

inline bool GetTableProperty(const std::vector<TLabProp>& Table, TControl* C, const std::string& Prop,
                             std::string& Out)
{
    for (const TLabProp& d : Table)
        if (Prop == d.Name && d.Get(C, Out))
            return true;
    return false;
}

inline bool CallTableMethod(const std::vector<TLabMethod>& Table, TControl* C, const std::string& Method,
                            const std::vector<std::string>& Args)
{
    for (const TLabMethod& d : Table)
        if (Method == d.Name && d.Call(C, Args))
            return true;
    return false;
}

// The table's names, each once, in table order, joined by Separator.
template <class T>
std::string TableNames(const std::vector<T>& Table, const char* Separator)
{
    std::vector<std::string> names;
    std::string s;
    for (const T& d : Table)
        if (std::find(names.begin(), names.end(), d.Name) == names.end()) {
            names.push_back(d.Name);
            s += (s.empty() ? "" : Separator) + std::string(d.Name);
        }
    return s;
}

}   // namespace skinlab
