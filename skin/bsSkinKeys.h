// The key tables of the skin entries: one constexpr row per key (key, value form, default, member, role),
// bound to an entry's fields as key views and served by the one reader and writer of bsSkinData.
#pragma once

#include <span>
#include <variant>

#include "bsSkinData.h"

// Describes the fields of a class as constant rows, each pairing a text key with a pointer to
// member, so one table serves every object of class C. The row builders fix the form, role and
// default that suit a field's type, and AppendSkinKeys resolves the rows against one object into
// views that hold plain field addresses. The C++ type is lost in that step, so a row's Form must
// agree with the member type held in Field.
template <class C>
struct TSkinKey {
    using TField = std::variant<int C::*, bool C::*, TRect C::*, TPoint C::*, std::string C::*, TFontStyles C::*,
                                TAlignment C::*, TbsStretchType C::*, TbsMorphKind C::*, TbsStdCommand C::*,
                                TbsInActiveEffect C::*>;

    // Key and DefText do not own their characters; string literals meet this, as they live as long
    // as the program.
    std::string_view Key;
    TSkinForm Form;
    TSkinRole Role;
    int DefInt;
    std::string_view DefText;
    // The member pointer's type selects the alternative, so a field of a new type needs its own
    // alternative here before a builder can take it.
    TField Field;
    // A function instead of the class info itself, called when the rows are bound; null means the
    // row names no target class.
    const TClassInfo* (*Target)() noexcept = nullptr;
};

// Row builders, one per value form.
template <class C>
constexpr TSkinKey<C> KInt(std::string_view Key, int C::*F, int Def = 0, TSkinRole Role = TSkinRole::Plain)
{
    return {Key, TSkinForm::Integer, Role, Def, {}, F};
}
template <class C>
constexpr TSkinKey<C> KPic(std::string_view Key, int C::*F)
{
    // The default is -1, not KInt's 0, so an absent picture stays distinct from index 0.
    return {Key, TSkinForm::Integer, TSkinRole::Picture, -1, {}, F};
}
template <class C>
constexpr TSkinKey<C> KColour(std::string_view Key, int C::*F, int Def = 0)
{
    // Colours share the int member type with KInt, so only Form tells the two apart.
    return {Key, TSkinForm::Colour, TSkinRole::Plain, Def, {}, F};
}
template <class C>
constexpr TSkinKey<C> KFlag(std::string_view Key, bool C::*F)
{
    return {Key, TSkinForm::Flag, TSkinRole::Plain, 0, {}, F};
}
template <class C>
constexpr TSkinKey<C> KText(std::string_view Key, std::string C::*F, std::string_view Def = {})
{
    return {Key, TSkinForm::Text, TSkinRole::Plain, 0, Def, F};
}
template <class C>
constexpr TSkinKey<C> KRef(std::string_view Key, std::string C::*F, TSkinRole Role, const TClassInfo* (*Target)() noexcept,
                           std::string_view Def = {})
{
    return {Key, TSkinForm::Text, Role, 0, Def, F, Target};
}
template <class C>
constexpr TSkinKey<C> KPoint(std::string_view Key, TPoint C::*F)
{
    return {Key, TSkinForm::Point, TSkinRole::Plain, 0, "0,0", F};
}
template <class C>
constexpr TSkinKey<C> KRect(std::string_view Key, TRect C::*F, TSkinRole Role = TSkinRole::Plain)
{
    return {Key, TSkinForm::Rect, Role, 0, "0,0,0,0", F};
}
template <class C>
constexpr TSkinKey<C> KImage(std::string_view Key, TRect C::*F)
{
    return KRect(Key, F, TSkinRole::Image);
}
template <class C>
constexpr TSkinKey<C> KArea(std::string_view Key, TRect C::*F)
{
    return KRect(Key, F, TSkinRole::Area);
}
template <class C>
constexpr TSkinKey<C> KStyles(std::string_view Key, TFontStyles C::*F)
{
    return {Key, TSkinForm::Styles, TSkinRole::Plain, 0, {}, F};
}
template <class C>
constexpr TSkinKey<C> KAlign(std::string_view Key, TAlignment C::*F)
{
    return {Key, TSkinForm::Alignment, TSkinRole::Plain, 0, "tacenter", F};
}
template <class C>
constexpr TSkinKey<C> KStretch(std::string_view Key, TbsStretchType C::*F)
{
    return {Key, TSkinForm::Stretch, TSkinRole::Plain, 0, "stfull", F};
}
template <class C>
constexpr TSkinKey<C> KMorph(std::string_view Key, TbsMorphKind C::*F)
{
    return {Key, TSkinForm::Morph, TSkinRole::Plain, 0, "mkdefault", F};
}
template <class C>
constexpr TSkinKey<C> KCommand(std::string_view Key, TbsStdCommand C::*F)
{
    return {Key, TSkinForm::Command, TSkinRole::Plain, 0, "cmdefault", F};
}
template <class C>
constexpr TSkinKey<C> KEffect(std::string_view Key, TbsInActiveEffect C::*F)
{
    return {Key, TSkinForm::Effect, TSkinRole::Plain, 0, "iebrightness", F};
}

// Binds each row of Table to the fields of Obj and appends the views to Keys.
template <class C, size_t N>
void AppendSkinKeys(TSkinKeyViews& Keys, C* Obj, const TSkinKey<C> (&Table)[N])
{
    // Views already in Keys are kept, so several tables can be appended in turn: 10 views and a
    // table of 4 give 14. Growth may move the elements, which invalidates pointers into Keys.
    Keys.reserve(Keys.size() + N);
    for (const TSkinKey<C>& k : Table) {
        // The lambda's explicit void* return gives every alternative the same result type, as
        // std::visit requires. The address points into Obj, so the views must not outlive it.
        void* field = std::visit([Obj](auto member) -> void* { return &(Obj->*member); }, k.Field);
        Keys.push_back(TSkinKeyView{k.Key, k.Form, k.Role, k.DefInt, k.DefText, k.Target ? k.Target() : nullptr, field});
    }
}

// The font group: "fontname", "fontheight", "fontstyle", "fontcolor" (with an optional prefix such as
// "caption"), defaults "Tahoma", 13, none, 0.
#define SKIN_FONT_KEYS(C, Prefix, Name, Height, Style, Color)                                   \
    KText<C>(Prefix "fontname", &C::Name, "Tahoma"), KInt<C>(Prefix "fontheight", &C::Height, 13), \
        KStyles<C>(Prefix "fontstyle", &C::Style), KColour<C>(Prefix "fontcolor", &C::Color)
// The empty prefix joins the literals unchanged, giving "fontname", whereas "caption" gives
// "captionfontname"; the prefix must therefore be a string literal.
#define SKIN_FONT(C) SKIN_FONT_KEYS(C, "", FontName, FontHeight, FontStyle, FontColor)

// The up-down button group of the spin edit, up-down and list box kinds.
#define SKIN_UPDOWN_KEYS(C)                                                                               \
    KArea<C>("upbuttonrect", &C::UpButtonRect), KImage<C>("activeupbuttonrect", &C::ActiveUpButtonRect),  \
        KImage<C>("downupbuttonrect", &C::DownUpButtonRect), KArea<C>("downbuttonrect", &C::DownButtonRect), \
        KImage<C>("activedownbuttonrect", &C::ActiveDownButtonRect),                                      \
        KImage<C>("downdownbuttonrect", &C::DownDownButtonRect)
