// The ribbon's probe skin: the entries the ribbon, its application button and its application menu read
// ("officetab", "officeribbonbutton", "officemenubutton", "appmenu", "resizetoolbutton"), each face and
// state a solid rectangle of its own colour in one probe picture, laid over a loaded skin. A pixel then
// tells which face was drawn there.
#pragma once

#include <cstdint>
#include <string>

#include "bsSkinData.h"

namespace ribbonprobe {

// The colours, 0xRRGGBB.
constexpr uint32_t Frame = 0x604020, Client = 0xE0D0C0, TabsBand = 0xA0A0A0, TabActive = 0x802080,
                   TabFocus = 0x8040C0, TabHot = 0x202080, Divider = 0x00FF00;
constexpr uint32_t TabFont = 0xF0F0F0, TabActiveFont = 0xFFFF80, TabFocusFont = 0x80FFFF, TabHotFont = 0xFF80FF;
constexpr uint32_t MDIClose = 0xC00000, MDICloseHot = 0xC04000, MDICloseDown = 0xC08000, MDIRestore = 0x00C000,
                   MDIRestoreHot = 0x40C000, MDIRestoreDown = 0x80C000, MDIMin = 0x0000C0, MDIMinHot = 0x0040C0,
                   MDIMinDown = 0x0080C0;
constexpr uint32_t ItemHot = 0x30C0C0, ItemDown = 0xC030C0;
constexpr uint32_t ToolFace = 0x336699, ToolHot = 0x669933, ToolDown = 0x993366;
constexpr uint32_t AppButtonFace = 0x204060, AppButtonHot = 0x406080, AppButtonDown = 0x6080A0;
constexpr uint32_t MenuFrame = 0x402060, MenuClient = 0xF0E8F8, MenuColumn = 0xD8D8F0, MenuPageArea = 0xC8E0C8,
                   MenuItem = 0xF0C040, MenuPageItem = 0x40C0F0, MenuPageItemActive = 0x4080F0,
                   BackButton = 0x900000, BackButtonHot = 0xF00000, TopLine = 0x009090, Gripper = 0x905000,
                   Caption = 0x0050A0;
constexpr uint32_t MenuFont = 0x101010, MenuActiveFont = 0x000080, MenuDisabledFont = 0x909090,
                   MenuPageFont = 0x202020, MenuActivePageFont = 0x800000;

// The tab row: tab faces 22 pixels high (row 23), the frame 3 pixels wide all round.
constexpr int TabHeight = 22, FrameWidth = 3;
// The menu: command items 24 high, page items 40 (active 44), back button 30 x 20, caption part 60 x 18.
constexpr int ItemHeight = 24, PageItemHeight = 40, PageItemActiveHeight = 44, BackWidth = 30, BackHeight = 20,
              CaptionLeftOffset = 4, CaptionTopOffset = 2;

// Variants: "" (back button and caption part), "plain" (neither), "same" (the menu's page item rectangle
// equals its item rectangle), "nomdihot" (MDI buttons without hot and pressed faces). Returns false for an
// unknown variant. The change is announced to the controls as a skin change.
bool ApplyRibbonProbe(TbsSkinData* SD, const std::string& Variant = std::string());

}   // namespace ribbonprobe
