// The views' probe skin: the entries the list and tree views, the slider, the page control and the up-down
// read, each face, state and mark a solid rectangle of its own colour in one probe picture, laid over a
// loaded skin (the other entries, the scroll bars' among them, stay the loaded skin's). A pixel of a control
// then tells which face, state or mark was drawn there.
#pragma once

#include <cstdint>

#include "bsSkinData.h"

namespace viewprobe {

// The colours, 0xRRGGBB. The images drawn transparent (check marks, expand buttons, slider thumbs) have a
// one-pixel frame of 0xFF00FF around their colour.
constexpr uint32_t ListViewFont = 0x101010, ListViewBack = 0xFAFAF0;
constexpr uint32_t HeaderFace = 0x2060A0, HeaderDown = 0xA02060, HeaderActive = 0x60A020, HeaderFont = 0xFFFFFF,
                   HeaderDownFont = 0xFFFF00;
constexpr uint32_t ItemActive = 0x30C030, ItemFocus = 0xC03030, ItemFace = 0xE8E8E8, ItemActiveFont = 0x002000,
                   ItemFocusFont = 0xFFFFF0;
constexpr uint32_t CheckOn = 0xE01010, CheckOff = 0x1010E0;
constexpr uint32_t TreeFont = 0x202020, TreeBack = 0xF4F8FC, TreeExpand = 0x900090, TreeNoExpand = 0x009090;
constexpr uint32_t SliderBack = 0xDCE4EC, SliderRuler = 0x4040C0, SliderThumb = 0xC08000, SliderThumbDown = 0x0080C0,
                   SliderPoints = 0x803000;
constexpr uint32_t TabFrame = 0x707020, TabClient = 0xD0D0B0, TabNormal = 0x208080, TabActive = 0x802080,
                   TabFocus = 0x8040C0, TabHot = 0x202080, TabStrip = 0xB0B0B0, TabFont = 0xF0F0F0,
                   TabActiveFont = 0xFFFF80, TabFocusFont = 0x80FFFF, TabHotFont = 0xFF80FF;
constexpr uint32_t UpDownFace = 0x505050, UpActive = 0xF0A000, UpDown = 0x00A0F0, DownActive = 0xA0F000,
                   DownDown = 0xF000A0;
constexpr uint32_t ToolFace = 0x336699, ToolActive = 0x669933, ToolDown = 0x993366, ToolFont = 0xEEEEEE,
                   ToolActiveFont = 0x111111, ToolDownFont = 0xFFEE00;
constexpr uint32_t ResizeFace = 0x445566, ResizeActive = 0x556644, ResizeDown = 0x664455;

// The tab entry's faces: the active face is 3 px taller than the normal one.
constexpr int TabHeight = 20, ActiveTabHeight = 23;

// Replaces the view entries of SD (the loaded skin) with the probe's and adds the probe picture; the
// change is announced to the forms as a skin change.
void ApplyViewProbe(TbsSkinData* SD);

}   // namespace viewprobe
