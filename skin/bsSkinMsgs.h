// The window messages of the skin components: their numbers, the fixed values they carry and answer, and a
// table that describes each for tools and tests.
#pragma once

#include <cstdint>
#include <string_view>

// ---------------------------------------------------------------------------------------------------------
// Window messages of the skin components

constexpr unsigned SKINMSG_BEFORE_CHANGE = 1225;
constexpr unsigned SKINMSG_CHANGE = 1226;
constexpr unsigned SKINMSG_AFTER_CHANGE = 1227;
constexpr unsigned SKINMSG_MENU_CLOSED = 1228;
constexpr unsigned SKINMSG_MENU_COMMAND_DONE = 1229;
constexpr unsigned SKINMSG_MDI_FIT_CHILD = 1230;
constexpr unsigned SKINMSG_MDI_MAXIMIZE_ALL = 1231;
constexpr unsigned SKINMSG_MDI_CHILD_RESTORED = 1232;
constexpr unsigned SKINMSG_MDI_CHILD_MOVED = 1233;
constexpr unsigned SKINMSG_MDI_RESTORE_ALL = 1234;
constexpr unsigned SKINMSG_MDI_RESTORE_ALL_EXCEPT = 1235;
constexpr unsigned SKINMSG_MDI_QUERY_MAXIMIZED = 1236;
constexpr unsigned SKINMSG_RESSTRINGS_CHANGED = 1274;
constexpr unsigned SKINMSG_PARENT_BG_CHANGED = 1284;
constexpr unsigned SKINMSG_SKINNABLE_CHANGED = 1294;
constexpr unsigned SKINMSG_SHOW_BUTTON_LAYER = 1424;
constexpr unsigned SKINMSG_HIDE_BUTTON_LAYER = 1425;
constexpr unsigned SKINMSG_TRAY_RESTORE = 1426;
constexpr unsigned SKINMSG_LAYERED_BORDERS_CHANGED = 1427;
constexpr unsigned SKINMSG_AERO_BLUR_CHANGED = 1428;
constexpr unsigned SKINMSG_QUERY_SKINNED = 0xB1B2;
constexpr unsigned SKINMSG_SMART_SHOW_BEGIN = 0xB1B3;
constexpr unsigned SKINMSG_SMART_SHOW_END = 0xB1B4;
constexpr unsigned SKINMSG_PAINT_HEADER_TO_DC = 0xB1C8;
constexpr unsigned SKINMSG_PAINT_NC_TO_DC = 0xB1C9;
constexpr unsigned SKINMSG_PAINT_FRAME_TO_DC = 0xBC4B;

// The lParam of every message the skin data broadcasts (its wParam is the sending TbsSkinData).
constexpr intptr_t SKINMSG_SKINDATA_LPARAM = 1000;

// The mark a SKINMSG_PAINT_FRAME_TO_DC (and a list's background paint) carries in lParam, and the answer
// of a window that painted for it.
constexpr intptr_t SKINMSG_PAINT_TO_DC_MARK = 16802;
// The answer of a window that painted its frame for SKINMSG_PAINT_NC_TO_DC.
constexpr intptr_t SKINMSG_NC_PAINTED = 12851;
// The answers to SKINMSG_QUERY_SKINNED: the frame is skinned, or the system draws it.
constexpr intptr_t SKINMSG_SKINNED = 12853;
constexpr intptr_t SKINMSG_NOT_SKINNED = 12852;

enum class TSkinMsgDelivery : uint8_t { Sent, Posted };

// One message: number, name, what wParam and lParam carry, the answer, how it travels.
struct TSkinMessageInfo {
    unsigned Number;
    std::string_view Name;
    std::string_view WParam;
    std::string_view LParam;
    std::string_view Result;
    TSkinMsgDelivery Delivery;
};

inline constexpr TSkinMessageInfo SkinMessages[] = {
    {SKINMSG_BEFORE_CHANGE, "SKINMSG_BEFORE_CHANGE", "skin data", "1000", "none", TSkinMsgDelivery::Sent},
    {SKINMSG_CHANGE, "SKINMSG_CHANGE", "skin data", "1000", "none", TSkinMsgDelivery::Sent},
    {SKINMSG_AFTER_CHANGE, "SKINMSG_AFTER_CHANGE", "skin data", "1000", "none", TSkinMsgDelivery::Sent},
    {SKINMSG_MENU_CLOSED, "SKINMSG_MENU_CLOSED", "0", "0", "none", TSkinMsgDelivery::Sent},
    {SKINMSG_MENU_COMMAND_DONE, "SKINMSG_MENU_COMMAND_DONE", "0", "0", "none", TSkinMsgDelivery::Sent},
    {SKINMSG_MDI_FIT_CHILD, "SKINMSG_MDI_FIT_CHILD", "0", "0", "none", TSkinMsgDelivery::Sent},
    {SKINMSG_MDI_MAXIMIZE_ALL, "SKINMSG_MDI_MAXIMIZE_ALL", "0", "0", "none", TSkinMsgDelivery::Sent},
    {SKINMSG_MDI_CHILD_RESTORED, "SKINMSG_MDI_CHILD_RESTORED", "0", "0", "none", TSkinMsgDelivery::Sent},
    {SKINMSG_MDI_CHILD_MOVED, "SKINMSG_MDI_CHILD_MOVED", "child window or 0", "0", "none", TSkinMsgDelivery::Sent},
    {SKINMSG_MDI_RESTORE_ALL, "SKINMSG_MDI_RESTORE_ALL", "0", "0", "none", TSkinMsgDelivery::Sent},
    {SKINMSG_MDI_RESTORE_ALL_EXCEPT, "SKINMSG_MDI_RESTORE_ALL_EXCEPT", "child window", "0", "none",
     TSkinMsgDelivery::Sent},
    {SKINMSG_MDI_QUERY_MAXIMIZED, "SKINMSG_MDI_QUERY_MAXIMIZED", "0", "0", "1 or 0", TSkinMsgDelivery::Sent},
    {SKINMSG_RESSTRINGS_CHANGED, "SKINMSG_RESSTRINGS_CHANGED", "skin data", "1000", "none", TSkinMsgDelivery::Sent},
    {SKINMSG_PARENT_BG_CHANGED, "SKINMSG_PARENT_BG_CHANGED", "0", "0", "none", TSkinMsgDelivery::Sent},
    {SKINMSG_SKINNABLE_CHANGED, "SKINMSG_SKINNABLE_CHANGED", "skin data", "1000", "none", TSkinMsgDelivery::Sent},
    {SKINMSG_SHOW_BUTTON_LAYER, "SKINMSG_SHOW_BUTTON_LAYER", "0", "0", "none", TSkinMsgDelivery::Posted},
    {SKINMSG_HIDE_BUTTON_LAYER, "SKINMSG_HIDE_BUTTON_LAYER", "0", "0", "none", TSkinMsgDelivery::Posted},
    {SKINMSG_TRAY_RESTORE, "SKINMSG_TRAY_RESTORE", "0", "0", "none", TSkinMsgDelivery::Posted},
    {SKINMSG_LAYERED_BORDERS_CHANGED, "SKINMSG_LAYERED_BORDERS_CHANGED", "skin data", "1000", "none",
     TSkinMsgDelivery::Sent},
    {SKINMSG_AERO_BLUR_CHANGED, "SKINMSG_AERO_BLUR_CHANGED", "skin data", "1000", "none", TSkinMsgDelivery::Sent},
    {SKINMSG_QUERY_SKINNED, "SKINMSG_QUERY_SKINNED", "0", "0", "12853 or 12852", TSkinMsgDelivery::Sent},
    {SKINMSG_SMART_SHOW_BEGIN, "SKINMSG_SMART_SHOW_BEGIN", "0", "0", "none", TSkinMsgDelivery::Sent},
    {SKINMSG_SMART_SHOW_END, "SKINMSG_SMART_SHOW_END", "0", "0", "none", TSkinMsgDelivery::Sent},
    {SKINMSG_PAINT_HEADER_TO_DC, "SKINMSG_PAINT_HEADER_TO_DC", "device context", "0", "none", TSkinMsgDelivery::Sent},
    {SKINMSG_PAINT_NC_TO_DC, "SKINMSG_PAINT_NC_TO_DC", "device context", "0", "12851 when painted",
     TSkinMsgDelivery::Sent},
    {SKINMSG_PAINT_FRAME_TO_DC, "SKINMSG_PAINT_FRAME_TO_DC", "device context", "16802", "16802",
     TSkinMsgDelivery::Sent},
};

// The entry of a message number, null for a number the skin components do not use.
const TSkinMessageInfo* FindSkinMessage(unsigned Number);
