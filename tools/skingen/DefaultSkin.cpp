// The default skin: a light face with a blue caption. Every picture is painted here pixel by pixel and
// every entry is filled in code; the entries name the rectangles the sheets return, so a face and the
// description always agree.
#include "DefaultSkin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

#include "SkinArt.h"
#include "bsSkinData.h"

namespace {

// ---- colours ----

const TRgb White = Rgb(255, 255, 255);
const TRgb Black = Rgb(0, 0, 0);
// The key colour. It is the background of sheets 0, 2, 3 and 4 and is named as the transparent
// colour by many entries, so a visible part must not be painted with it. Sheet 1 has the menu
// colour as its background instead.
const TRgb Magenta = Rgb(255, 0, 255);
// The common background of panels, labels, check boxes and flat tool buttons, also given to the
// skin's button face colour. Parts meant to vanish into a panel are filled with exactly this
// colour, so changing it here moves them all together.
const TRgb Face = Rgb(236, 238, 242);
const TRgb FaceLight = Rgb(248, 249, 251);
const TRgb FaceDark = Rgb(214, 219, 227);
const TRgb Border = Rgb(142, 152, 168);
const TRgb BorderLight = Rgb(190, 197, 208);
const TRgb Text = Rgb(28, 32, 38);
const TRgb GrayText = Rgb(150, 154, 160);
// Marks selection and focus: list rows, combo items, grid cells and the frames of hovered fields.
// Text on it is drawn white, which needs it to stay dark enough.
const TRgb Accent = Rgb(51, 122, 204);
const TRgb AccentDark = Rgb(36, 92, 164);
const TRgb AccentLight = Rgb(206, 226, 250);
const TRgb AccentBorder = Rgb(110, 160, 220);
// Top and bottom of the caption's gradient. Painters should take caption colours through
// CaptionColor and not mix these two themselves, or a button's background would no longer match
// the frame behind it.
const TRgb CapTop = Rgb(76, 130, 198);
const TRgb CapBottom = Rgb(42, 88, 158);
const TRgb FrameDark = Rgb(28, 60, 112);
const TRgb MenuBack = Rgb(250, 250, 251);
const TRgb MenuColumn = Rgb(238, 241, 246);
const TRgb MenuBorder = Rgb(118, 128, 142);
const TRgb CloseRed = Rgb(212, 60, 56);
const TRgb CloseRedDark = Rgb(164, 36, 34);
const TRgb Progress1 = Rgb(116, 196, 104);
const TRgb Progress2 = Rgb(58, 150, 62);

// ---- texts ----

// The skin's texts for the skinned controls and dialogs, one for every name the skin engine asks for
// (the system menu, caption buttons, edit menu, message boxes, file and folder dialogs and the rest), and
// the names of the desktop, the computer, the home folder and the file system in the dialogs' views, and the
// shell views' menu, properties window and messages.
constexpr std::pair<std::string_view, std::string_view> Texts[] = {
    {"MI_MINCAPTION", "最小化(&N)"},
    {"MI_MAXCAPTION", "最大化(&X)"},
    {"MI_CLOSECAPTION", "关闭(&C)"},
    {"MI_RESTORECAPTION", "还原(&R)"},
    {"MI_MINTOTRAYCAPTION", "最小化到托盘(&T)"},
    {"MI_ROLLUPCAPTION", "卷起(&L)"},
    {"MINBUTTON_HINT", "最小化"},
    {"MAXBUTTON_HINT", "最大化"},
    {"CLOSEBUTTON_HINT", "关闭"},
    {"TRAYBUTTON_HINT", "最小化到托盘"},
    {"ROLLUPBUTTON_HINT", "卷起"},
    {"MENUBUTTON_HINT", "系统菜单"},
    {"RESTORE_HINT", "还原"},
    {"EDIT_UNDO", "撤销"},
    {"EDIT_COPY", "复制"},
    {"EDIT_CUT", "剪切"},
    {"EDIT_PASTE", "粘贴"},
    {"EDIT_DELETE", "删除"},
    {"EDIT_SELECTALL", "全选"},
    {"MSG_BTN_YES", "是(&Y)"},
    {"MSG_BTN_NO", "否(&N)"},
    {"MSG_BTN_OK", "确定"},
    {"MSG_BTN_CANCEL", "取消"},
    {"MSG_BTN_ABORT", "中止(&A)"},
    {"MSG_BTN_RETRY", "重试(&R)"},
    {"MSG_BTN_IGNORE", "忽略(&I)"},
    {"MSG_BTN_ALL", "全部(&A)"},
    {"MSG_BTN_NOTOALL", "全否(&O)"},
    {"MSG_BTN_YESTOALL", "全是(&Y)"},
    {"MSG_BTN_HELP", "帮助(&H)"},
    {"MSG_BTN_OPEN", "打开(&O)"},
    {"MSG_BTN_SAVE", "保存(&S)"},
    {"MSG_BTN_CLOSE", "关闭"},
    {"MSG_BTN_BACK_HINT", "返回上次访问的文件夹"},
    {"MSG_BTN_UP_HINT", "向上一级"},
    {"MSG_BTN_NEWFOLDER_HINT", "新建文件夹"},
    {"MSG_BTN_VIEWMENU_HINT", "查看菜单"},
    {"MSG_BTN_STRETCH_HINT", "拉伸图片"},
    {"MSG_FILENAME", "文件名:"},
    {"MSG_FILETYPE", "文件类型:"},
    {"MSG_NEWFOLDER", "新建文件夹"},
    {"MSG_LV_DETAILS", "详细信息"},
    {"MSG_LV_ICON", "大图标"},
    {"MSG_LV_SMALLICON", "小图标"},
    {"MSG_LV_LIST", "列表"},
    {"MSG_PREVIEWSKIN", "预览"},
    {"MSG_PREVIEWBUTTON", "按钮"},
    {"MSG_OVERWRITE", "文件已经存在，要覆盖原来的文件吗？"},
    {"MSG_CAP_WARNING", "警告"},
    {"MSG_CAP_ERROR", "错误"},
    {"MSG_CAP_INFORMATION", "信息"},
    {"MSG_CAP_CONFIRM", "确认"},
    {"MSG_CAP_SHOWFLAG", "不再显示此消息"},
    {"CALC_CAP", "计算器"},
    {"ERROR", "错误"},
    {"COLORGRID_CAP", "基本颜色"},
    {"CUSTOMCOLORGRID_CAP", "自定义颜色"},
    {"ADDCUSTOMCOLORBUTTON_CAP", "添加到自定义颜色"},
    {"FONTDLG_COLOR", "颜色:"},
    {"FONTDLG_NAME", "字体:"},
    {"FONTDLG_SIZE", "大小:"},
    {"FONTDLG_HEIGHT", "高度:"},
    {"FONTDLG_EXAMPLE", "示例:"},
    {"FONTDLG_STYLE", "字形:"},
    {"FONTDLG_SCRIPT", "字符集:"},
    {"DB_DELETE_QUESTION", "删除这条记录吗？"},
    {"DB_MULTIPLEDELETE_QUESTION", "删除选中的所有记录吗？"},
    {"NODISKINDRIVE", "驱动器中没有磁盘，或驱动器没有准备好"},
    {"NOVALIDDRIVEID", "不是有效的驱动器标识"},
    {"FLV_NAME", "名称"},
    {"FLV_SIZE", "大小"},
    {"FLV_TYPE", "类型"},
    {"FLV_LOOKIN", "查找范围："},
    {"FLV_MODIFIED", "修改日期"},
    {"FLV_ATTRIBUTES", "属性"},
    {"FLV_DISKSIZE", "总大小"},
    {"FLV_FREESPACE", "可用空间"},
    {"PRNDLG_NAME", "名称:"},
    {"PRNDLG_PRINTER", "打印机"},
    {"PRNDLG_PROPERTIES", "属性..."},
    {"PRNDLG_TYPE", "类型:"},
    {"PRNDLG_STATUS", "状态:"},
    {"PRNDLG_WHERE", "位置:"},
    {"PRNDLG_COMMENT", "备注:"},
    {"PRNDLG_PRINTRANGE", "打印范围"},
    {"PRNDLG_COPIES", "副本"},
    {"PRNDLG_NUMCOPIES", "份数:"},
    {"PRNDLG_COLLATE", "逐份打印"},
    {"PRNDLG_ALL", "全部"},
    {"PRNDLG_PAGES", "页码范围"},
    {"PRNDLG_SELECTION", "选定范围"},
    {"PRNDLG_PRINTTOFILE", "打印到文件"},
    {"PRNDLG_FROM", "从:"},
    {"PRNDLG_TO", "到:"},
    {"PRNDLG_ORIENTATION", "方向"},
    {"PRNDLG_PAPER", "纸张"},
    {"PRNDLG_PORTRAIT", "纵向"},
    {"PRNDLG_LANDSCAPE", "横向"},
    {"PRNDLG_SOURCE", "来源:"},
    {"PRNDLG_SIZE", "大小:"},
    {"PRNDLG_MARGINS", "页边距(毫米)"},
    {"PRNDLG_MARGINS_INCHES", "页边距(英寸)"},
    {"PRNDLG_LEFT", "左:"},
    {"PRNDLG_RIGHT", "右:"},
    {"PRNDLG_TOP", "上:"},
    {"PRNDLG_BOTTOM", "下:"},
    {"PRNDLG_WARNING", "系统中没有安装打印机！"},
    {"FIND_NEXT", "查找下一个"},
    {"FIND_WHAT", "查找内容:"},
    {"FIND_DIRECTION", "方向"},
    {"FIND_DIRECTIONUP", "向上"},
    {"FIND_DIRECTIONDOWN", "向下"},
    {"FIND_MATCH_CASE", "区分大小写"},
    {"FIND_MATCH_WHOLE_WORD_ONLY", "全字匹配"},
    {"FIND_REPLACE_WITH", "替换为:"},
    {"FIND_REPLACE", "替换"},
    {"FIND_REPLACE_All", "全部替换"},
    {"FIND_REPLACE_CLOSE", "关闭"},
    {"MORECOLORS", "其他颜色..."},
    {"AUTOCOLOR", "自动"},
    {"CUSTOMCOLOR", "自定义..."},
    {"DBNAV_FIRST", "第一条"},
    {"DBNAV_PRIOR", "上一条"},
    {"DBNAV_NEXT", "下一条"},
    {"DBNAV_LAST", "最后一条"},
    {"DBNAV_INSERT", "插入"},
    {"DBNAV_DELETE", "删除"},
    {"DBNAV_EDIT", "编辑"},
    {"DBNAV_POST", "保存"},
    {"DBNAV_CANCEL", "取消"},
    {"DBNAV_REFRESH", "刷新"},
    {"SHELL_DESKTOP", "桌面"},
    {"SHELL_COMPUTER", "计算机"},
    {"SHELL_HOME", "主文件夹"},
    {"SHELL_FILESYSTEM", "文件系统"},
    {"SHELL_OPEN", "打开"},
    {"SHELL_CUT", "剪切"},
    {"SHELL_COPY", "复制"},
    {"SHELL_PASTE", "粘贴"},
    {"SHELL_RENAME", "重命名"},
    {"SHELL_DELETE", "移到回收站"},
    {"SHELL_PROPERTIES", "属性"},
    {"SHELL_TRASH_FAILED", "无法将“%s”移到回收站：%s"},
    {"SHELL_RENAME_FAILED", "无法重命名为“%s”"},
    {"SHELL_PASTE_INTO", "无法粘贴到“%s”：%s"},
    {"SHELL_PASTE_SOURCE", "无法粘贴“%s”：%s"},
    {"SHELL_PASTE_ITSELF", "无法将“%s”粘贴到它自身之中"},
    {"SHELL_PASTE_MOVE", "无法移动“%s”：%s"},
    {"SHELL_PASTE_NOTFILE", "无法粘贴“%s”：“%s”不是文件或文件夹"},
    {"SHELL_PASTE_COPY", "无法粘贴“%s”：%s：%s"},
    {"SHELL_PASTE_ORIGINAL", "“%s”已复制，但无法删除原来的项目：%s"},
    {"SHELL_PROP_CAPTION", "%s 属性"},
    {"SHELL_PROP_NAME", "名称:"},
    {"SHELL_PROP_TYPE", "类型:"},
    {"SHELL_PROP_SIZE", "大小:"},
    {"SHELL_PROP_CONTAINS", "包含:"},
    {"SHELL_PROP_CREATED", "创建时间:"},
    {"SHELL_PROP_MODIFIED", "修改时间:"},
    {"SHELL_PROP_ACCESSED", "访问时间:"},
    {"SHELL_PROP_PERMISSIONS", "权限:"},
    {"SHELL_PROP_LINK", "指向 %s 的链接"},
    {"SHELL_PROP_FOLDER", "文件夹"},
    {"SHELL_PROP_FILE", "文件"},
    {"SHELL_PROP_FILE_OF_TYPE", "%s 文件 (%s)"},
    {"SHELL_PROP_BYTE", "%s 字节"},
    {"SHELL_PROP_BYTES", "%s 字节"},
    {"SHELL_PROP_SIZE_BYTES", "%s (%s 字节)"},
    {"SHELL_PROP_AT_LEAST", "至少 %s"},
    {"SHELL_PROP_CONTENTS", "%s 个文件，%s 个文件夹"},
    {"SHELL_PROP_MODE", "%s (%s)，所有者 %s，组 %s"},
};

std::string TextOf(std::string_view Name)
{
    // A linear search for an exact, case-sensitive match, the first one winning. An unknown name
    // comes back as itself, so a missing text shows up as its key and not as a blank.
    for (const auto& [name, text] : Texts)
        if (name == Name)
            return std::string(text);
    return std::string(Name);
}

// ---- the frame ----

constexpr int FrameW = 160, FrameH = 120;
// The caption takes rows 0 to 29, and the border is 4 pixels at the left, right and bottom. With
// the 160 x 120 frame this gives the client {4, 30, 156, 116}.
constexpr int CaptionH = 30, BorderW = 4;
const TRect FrameClient{BorderW, CaptionH, FrameW - BorderW, FrameH - BorderW};
// Caption buttons hang from this rectangle's right edge, its top being theirs.
const TRect FrameCaption{6, 5, FrameW - 6, 25};
// The height equals that of FrameCaption (25 - 5 = 20). CaptionButton relies on this when it
// paints button row j with the colour of caption row 5 + j.
constexpr int CapButtonW = 26, CapButtonH = 20;
constexpr int MenuBarButtonW = 16, MenuBarButtonH = 14;

// The weight runs from 0 at row 0 to 256 at row 29; row 5 gives 5 * 256 / 29 = 44. Rows outside
// the caption are clamped, so a larger y yields the bottom colour.
TRgb CaptionColor(int y)
{
    return Mix(CapTop, CapBottom, std::clamp(y, 0, CaptionH - 1) * 256 / (CaptionH - 1));
}

// True for the pixels cut away at the rounded outer corners of the frame.
bool OutsideRoundCorner(int x, int y)
{
    // Takes the distances dx and dy from a corner and tests the pixel's centre against a circle of
    // radius r whose centre lies r pixels in from both edges. With r = 7, pixel (0, 3) gives 6.5²
    // + 3.5² = 54.5, more than 49, and is cut; (0, 4) gives 48.5 and stays.
    auto outside = [](int dx, int dy, int r) {
        if (dx >= r || dy >= r)
            return false;
        double cx = r - dx - 0.5, cy = r - dy - 0.5;
        return cx * cx + cy * cy > double(r) * r;
    };
    // The top corners have radius 7, the bottom ones 4. Counting from the far edge with FrameW - 1
    // - x mirrors the test, so left and right lose the same pixels; each bottom corner loses
    // three.
    return outside(x, y, 7) || outside(FrameW - 1 - x, y, 7) || outside(x, FrameH - 1 - y, 4) ||
           outside(FrameW - 1 - x, FrameH - 1 - y, 4);
}

// Paints from the back to the front: caption gradient, side borders, client, separating lines,
// outline and last the corners. Each step covers parts of earlier ones, so reordering them loses
// lines; the client fill, for example, has to come after the border colour it leaves standing at
// the sides.
TSurfacePtr PaintFrame()
{
    TSurfacePtr s = TSurface::Create(FrameW, FrameH, 24, true);
    TArt a(s);
    a.Fill(TRect{0, 0, FrameW, FrameH}, CapBottom);
    for (int y = 0; y < CaptionH; ++y)
        a.HLine(0, FrameW, y, CaptionColor(y));
    a.Fill(TRect{0, CaptionH, FrameW, FrameH}, Mix(CapBottom, FaceDark, 96));
    a.HLine(1, FrameW - 1, 1, Mix(CapTop, White, 70));
    a.Fill(FrameClient, Face);
    a.HLine(BorderW - 1, FrameW - BorderW + 1, CaptionH - 1, Mix(CapBottom, FrameDark, 128));
    // The client grown by one pixel, {3, 29, 157, 117}, so the line falls on the last caption row
    // and the innermost border pixels and leaves the client itself untouched.
    a.Frame(TRect{BorderW - 1, CaptionH - 1, FrameW - BorderW + 1, FrameH - BorderW + 1}, Mix(CapBottom, FrameDark, 128));
    a.Frame(TRect{0, 0, FrameW, FrameH}, FrameDark);
    // Uses the same test as PaintMask, so the pixels painted here are exactly those the window's
    // shape cuts away.
    for (int y = 0; y < FrameH; ++y)
        for (int x = 0; x < FrameW; ++x)
            if (OutsideRoundCorner(x, y))
                a.Pixel(x, y, FrameDark);
    return s;
}

// The window's shape: black inside, white where the rounded corners are cut away.
TSurfacePtr PaintMask()
{
    // A 1-bit surface of the frame's size, so frame and mask match pixel for pixel. Index 1 stands
    // for a cut pixel, 0 for one that stays.
    TSurfacePtr s = TSurface::Create(FrameW, FrameH, 1, true);
    for (int y = 0; y < FrameH; ++y)
        for (int x = 0; x < FrameW; ++x)
            s->SetIndex(x, y, OutsideRoundCorner(x, y) ? 1 : 0);
    return s;
}

// ---- glyphs ----

#define G_CLOSE {"##....##", "###..###", ".######.", "..####..", "..####..", ".######.", "###..###", "##....##"}
// These are macros because a braced list is no expression and cannot be kept in a variable of its
// own type; this way one list can be handed to GlyphOf and to TArt::Glyph alike. A '#' is painted,
// a '.' leaves the background as it is.
#define G_MAX {"#########", "#########", "#.......#", "#.......#", "#.......#", "#.......#", "#.......#", "#########"}
// Serves the restore looks of both the maximize and the minimize button.
#define G_RESTORE                                                                                           \
    {"..#######", "..#######", "..#.....#", "#######.#", "#######.#", "#.....###", "#.....#..", "#.....#..", \
     "#######.."}
#define G_MIN {".........", ".........", ".........", ".........", ".........", ".........", "#########", "#########"}
#define G_ROLLUP {"....#....", "...###...", "..##.##..", ".##...##.", "##.....##"}
#define G_ROLLDOWN {"##.....##", ".##...##.", "..##.##..", "...###...", "....#...."}
#define G_TRAY {"....#....", "....#....", "....#....", "..#.#.#..", "...###...", "....#....", ".........", "#########", "#########"}
// Eight by six pixels, small enough for the 11 x 11 inside of a check box; the 16 x 16 menu marks
// use it as well.
#define G_CHECK {".......#", "......##", "#....##.", "##..##..", ".####...", "..##...."}
#define G_DOT {".####.", "######", "######", "######", "######", ".####."}
#define G_RIGHT {"#...", "##..", "###.", "####", "###.", "##..", "#..."}
#define G_LEFT {"...#", "..##", ".###", "####", ".###", "..##", "...#"}
#define G_DOWN {"#######", ".#####.", "..###..", "...#..."}
#define G_UP {"...#...", "..###..", ".#####.", "#######"}
#define G_GRIPH {"########", "........", "########", "........", "########"}
#define G_GRIPV {"#.#.#", "#.#.#", "#.#.#", "#.#.#", "#.#.#", "#.#.#", "#.#.#", "#.#.#"}
#define G_DOTS {"##.##.##", "##.##.##"}
#define G_SMALLLEFT                                                                                                    \
    {                                                                                                                  \
        "..#", ".##", "###", ".##", "..#"                                                                              \
    }
#define G_SMALLRIGHT                                                                                                   \
    {                                                                                                                  \
        "#..", "##.", "###", "##.", "#.."                                                                              \
    }
#define G_SMALLX {"#...#", ".#.#.", "..#..", ".#.#.", "#...#"}

// One set of states for all painters, but not each painter knows every state, and some use a state
// for something near it: the tabs take stActive for the selected tab and stInActive for the one
// under the mouse. Look at the painter before passing a new state to it.
enum TState { stNormal, stActive, stDown, stInActive, stFocused, stDisabled };

// ---- sheet 0: caption buttons and menu bar buttons ----

struct TLooks {
    // Rectangles on the sheet the looks were placed on, of use only together with that sheet's
    // picture index. There is no disabled look: AddStdButton gives the inactive one for it.
    TRect Normal, Active, Down, InActive;
};

// One caption button look: the caption behind it (rows FrameCaption.Top on), a hover or pressed box,
// and the glyph.
template <class TGlyph>
TRect CaptionButton(TSheet& sheet, TState st, bool close, TGlyph glyph)
{
    // The painter captures its values by copy, so it does not depend on this function's locals
    // whenever the sheet runs it. Place returns where the look went, and that rectangle is what
    // the skin entry stores.
    return sheet.Place(CapButtonW, CapButtonH, [=](TArt& a, const TRect& r) {
        for (int j = 0; j < r.Height(); ++j) {
            // Row j gets the colour of caption row 5 + j, weights 44 for the first row and 211 for
            // the last, so an unhovered button blends into the caption without an edge.
            TRgb bg = CaptionColor(FrameCaption.Top + j);
            if (st == stActive)
                bg = close ? Mix(CloseRed, White, j * 3) : Mix(bg, White, 72);
            else if (st == stDown)
                bg = close ? CloseRedDark : Mix(bg, Black, 56);
            a.HLine(r.Left, r.Right, r.Top + j, bg);
        }
        if (st == stActive || st == stDown)
            a.SoftFrame(r, Mix(CaptionColor(FrameCaption.Top + r.Height() / 2), White, 150), CaptionColor(FrameCaption.Top));
        // An inactive window's glyph is mixed from the caption colour and white, so it looks
        // faded; all other states draw it in pure white.
        TRgb ink = st == stInActive ? Mix(CaptionColor(FrameCaption.Top + 10), White, 120) : White;
        TRect g = r;
        // The pressed glyph moves one pixel right and down while its box stays, which makes the
        // button look pushed in.
        if (st == stDown)
            OffsetRect(g, 1, 1);
        glyph(a, g, ink);
    });
}

template <class TGlyph>
TLooks CaptionButtonLooks(TSheet& sheet, bool close, TGlyph glyph)
{
    TLooks l;
    l.Normal = CaptionButton(sheet, stNormal, close, glyph);
    l.Active = CaptionButton(sheet, stActive, close, glyph);
    l.Down = CaptionButton(sheet, stDown, close, glyph);
    l.InActive = CaptionButton(sheet, stInActive, close, glyph);
    return l;
}

// A small button of the menu bar (maximized child windows): bar colour behind, dark glyph.
template <class TGlyph>
TLooks MenuBarButtonLooks(TSheet& sheet, TGlyph glyph)
{
    // Captures by reference, since it is called only within this function; the painter inside it
    // copies its values.
    auto one = [&](TState st) {
        return sheet.Place(MenuBarButtonW, MenuBarButtonH, [=](TArt& a, const TRect& r) {
            a.VGradient(r, FaceLight, Face);
            if (st == stActive) {
                // Hover and press cover the bar gradient completely. The inactive look differs
                // from the normal one in the glyph's colour alone.
                a.Fill(r, AccentLight);
                a.SoftFrame(r, AccentBorder, Face);
            } else if (st == stDown) {
                a.Fill(r, Mix(AccentLight, Accent, 80));
                a.SoftFrame(r, Accent, Face);
            }
            glyph(a, r, st == stInActive ? GrayText : Text);
        });
    };
    // Initializers in braces are evaluated from left to right, so the looks are placed in the
    // order of TLooks' fields: normal, active, down, inactive.
    TLooks l{one(stNormal), one(stActive), one(stDown), one(stInActive)};
    return l;
}

// Expects the background to be painted already: it leaves a one-pixel ring of r untouched round
// the box. Inactive turns the orange into a dull tone, hover lightens it and press darkens it.
void SysMenuIcon(TArt& a, const TRect& r, TState st)
{
    TRect box{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    TRgb fill = st == stInActive ? Rgb(196, 186, 170) : Rgb(250, 178, 60);
    if (st == stActive)
        fill = Mix(fill, White, 60);
    if (st == stDown)
        fill = Mix(fill, Black, 40);
    a.Fill(box, fill);
    // The pixel at r's own top-left corner lies outside the box, so it still holds the background
    // and can be handed on as the colour surrounding the box.
    a.SoftFrame(box, Mix(fill, Black, 90), a.PixelAt(r.Left, r.Top));
    a.Glyph(box, {"#...", "##..", "###.", "####", "###.", "##..", "#..."}, White);
}

// ---- faces shared by several sheets ----

// A bordered push-button face in a state.
void PushFace(TArt& a, const TRect& r, TState st)
{
    // Focused and disabled return early and skip the highlight drawn at the end. The focused face
    // has an inner frame on that very row, which the highlight would cover. A state without a case
    // of its own, such as stInActive, looks like the normal one.
    switch (st) {
    case stActive:
        a.VGradient(r, White, AccentLight);
        a.SoftFrame(r, AccentBorder, Magenta);
        break;
    case stDown:
        a.VGradient(r, Mix(AccentLight, Accent, 70), AccentLight);
        a.SoftFrame(r, Accent, Magenta);
        break;
    case stFocused:
        a.VGradient(r, White, FaceDark);
        a.SoftFrame(r, Accent, Magenta);
        a.Frame(TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, AccentLight);
        return;
    case stDisabled:
        a.Fill(r, Face);
        a.SoftFrame(r, BorderLight, Magenta);
        return;
    default:
        a.VGradient(r, White, FaceDark);
        a.SoftFrame(r, Border, Magenta);
        break;
    }
    // The second row, just inside the border, is lit to make the face look raised; on a pressed
    // face it is tinted blue instead.
    a.HLine(r.Left + 1, r.Right - 1, r.Top + 1, st == stDown ? Mix(Accent, White, 120) : White);
}

// A flat tool-button face: nothing but the face colour until the mouse comes.
void ToolFace(TArt& a, const TRect& r, TState st)
{
    // Filling with the panel's own colour makes the button invisible at rest. Hovered, pressed and
    // focused get the same face as a push button, so both kinds react alike.
    if (st == stNormal || st == stDisabled || st == stInActive) {
        a.Fill(r, Face);
        return;
    }
    PushFace(a, r, st);
}

// A white field with a border: edits, lists, combo boxes.
void FieldFace(TArt& a, const TRect& r, bool active)
{
    // Two nested one-pixel frames on white. Entries that use this face set borders of 3 pixels, so
    // both frames lie in the part that is not scaled across its thickness.
    a.Fill(r, White);
    a.Frame(r, active ? Accent : Border);
    a.Frame(TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, active ? AccentLight : Rgb(246, 247, 249));
}

// A small button drawn inside a field (drop-down, spin, edit button) in a state, with its glyph.
template <class TGlyph>
void FieldButton(TArt& a, const TRect& r, TState st, TGlyph glyph)
{
    // Disabled, and any state without a branch here, is filled flat with Face and so loses its
    // gradient. The frame and the glyph then pick their colours separately.
    if (st == stNormal)
        a.VGradient(r, FaceLight, FaceDark);
    else if (st == stActive)
        a.VGradient(r, White, AccentLight);
    else if (st == stDown)
        a.VGradient(r, Mix(AccentLight, Accent, 80), AccentLight);
    else
        a.Fill(r, Face);
    a.Frame(r, st == stActive ? AccentBorder : st == stDown ? Accent : st == stDisabled ? BorderLight : Border);
    TRect g = r;
    // Shifts the glyph alone, as CaptionButton does for a pressed button.
    if (st == stDown)
        OffsetRect(g, 1, 1);
    glyph(a, g, st == stDisabled ? GrayText : Text);
}

// A check box mark inside a ring of the transparent colour: the control takes the colour of a mark's
// bottom-left pixel for transparent, which must not be the box's frame.
void CheckMark(TArt& a, const TRect& r, TState st, int kind /* 0 unchecked, 1 checked, 2 grayed */)
{
    TRgb bg = st == stActive ? Rgb(234, 243, 253) : st == stDisabled ? Face : White;
    TRgb frame = st == stActive ? Accent : st == stDisabled ? BorderLight : Border;
    TRgb ink = st == stDisabled ? GrayText : AccentDark;
    // For the 13 x 13 marks this is {1, 1, 12, 12} within r. The ring left over stays Magenta, so
    // the bottom-left pixel (0, 12) is the transparent colour and not the frame.
    const TRect box{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    a.Fill(r, Magenta);
    a.Fill(box, bg);
    a.Frame(box, frame);
    // The grayed mark is a square three pixels inside the box, 5 x 5 for a 13 x 13 mark, in ink
    // mixed with the box colour. Kind 0 leaves the box empty.
    if (kind == 1)
        a.Glyph(box, G_CHECK, ink);
    else if (kind == 2)
        a.Fill(TRect{box.Left + 3, box.Top + 3, box.Right - 3, box.Bottom - 3}, Mix(ink, bg, 110));
}

// Each pixel outside the circle is filled with back, so the mark is opaque and has to be given the
// colour of the face it lies on.
void RadioMark(TArt& a, const TRect& r, TState st, bool checked, TRgb back)
{
    TRgb bg = st == stActive ? Rgb(234, 243, 253) : st == stDisabled ? Face : White;
    TRgb frame = st == stActive ? Accent : st == stDisabled ? BorderLight : Border;
    TRgb ink = st == stDisabled ? GrayText : AccentDark;
    // The centre in pixel indices, 6.0 for a width of 13. It is used for both directions, so r
    // must be square.
    double c = (r.Width() - 1) / 2.0;
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x) {
            double d = std::hypot(x - c, y - c);
            // Tested from the outside inwards. For 13 pixels: beyond 6.3 the background, beyond
            // 5.2 the ring, below 2.7 the dot if checked, and the rest is the disc's fill.
            TRgb p = d > c + 0.3 ? back : d > c - 0.8 ? frame : (checked && d < 2.7) ? ink : bg;
            a.Pixel(r.Left + x, r.Top + y, p);
        }
}

// Turns a list of rows into a painter that can be copied into other painters. The vector is needed
// because the initializer list's array dies with the call; the pointers in it stay good, as they
// point to string literals.
auto GlyphOf = [](std::initializer_list<const char*> rows) {
    std::vector<const char*> v(rows);
    return [v](TArt& a, const TRect& r, TRgb ink) {
        // Re-centres the stored rows.
        int w = 0;
        // The widest row decides the centring.
        for (const char* s : v)
            w = std::max(w, int(std::strlen(s)));
        // Integer halves put an odd spare pixel at the right or the bottom: an 8 x 8 glyph in a 26
        // x 20 button starts at (9, 6), and a 9-pixel wide one at x = 8.
        int x = r.Left + (r.Width() - w) / 2, y = r.Top + (r.Height() - int(v.size())) / 2;
        for (size_t j = 0; j < v.size(); ++j)
            for (int i = 0; v[j][i]; ++i)
                if (v[j][i] == '#')
                    a.Pixel(x + i, y + int(j), ink);
    };
};

// ---- entries ----

template <class T>
T* AddControl(TbsSkinData* SD, const std::string& Name, int Picture)
{
    // The entry is handed to CtrlList and returned for the caller to fill in; nothing here deletes
    // it. Picture is the index of a sheet in the order BuildDefaultSkin adds them, or -1 for an
    // entry with colours and fonts but no picture.
    T* e = new T(Name);
    e->PictureIndex = Picture;
    SD->CtrlList->Add(e);
    return e;
}

template <class T>
T* AddObject(TbsSkinData* SD, const std::string& Name)
{
    // Takes no picture index, unlike AddControl: objects drawn from a sheet set ActivePictureIndex
    // themselves.
    T* o = new T(Name);
    SD->ObjectList->Add(o);
    return o;
}

// Nine parts: borders of B pixels, edges and client stretched.
void NinePart(TbsDataSkinCustomControl* e, const TRect& face, int B)
{
    // The points are measured from the face's own corner, not from the sheet's. A 64 x 24 button
    // with B = 3 gets the corners {3, 3}, {61, 3}, {3, 21}, {61, 21} and the client {3, 3, 61,
    // 21}. Callers with a button or caption in the border overwrite some of these afterwards, so
    // this call has to come first.
    int w = face.Width(), h = face.Height();
    e->SkinRect = face;
    e->LTPoint = TPoint{B, B};
    e->RTPoint = TPoint{w - B, B};
    e->LBPoint = TPoint{B, h - B};
    e->RBPoint = TPoint{w - B, h - B};
    e->ClRect = TRect{B, B, w - B, h - B};
    e->LeftStretch = e->TopStretch = e->RightStretch = e->BottomStretch = true;
    e->StretchEffect = true;
    e->StretchType = bsstFull;
}

// Three parts across: a left cap of LO and a right cap of RO pixels, the middle stretched.
void ThreeAcross(TbsDataSkinCustomControl* e, const TRect& face, int LO, int RO)
{
    // A gauge of 100 x 18 with caps of 2 gets the client {2, 0, 98, 18}. Zero as the y of both
    // points means there is no top border, and the bottom points are left as the entry has them.
    int w = face.Width(), h = face.Height();
    e->SkinRect = face;
    e->LTPoint = TPoint{LO, 0};
    e->RTPoint = TPoint{w - RO, 0};
    e->ClRect = TRect{LO, 0, w - RO, h};
    e->StretchEffect = true;
}

// Three parts down: a top cap of TO and a bottom cap of BO pixels.
void ThreeDown(TbsDataSkinCustomControl* e, const TRect& face, int TO, int BO)
{
    // The upright counterpart of ThreeAcross: a trough of 24 x 100 with caps of 8 gets LTPoint {0,
    // 8}, LBPoint {0, 92} and the client {0, 8, 24, 92}.
    int w = face.Width(), h = face.Height();
    e->SkinRect = face;
    e->LTPoint = TPoint{0, TO};
    e->LBPoint = TPoint{0, h - BO};
    e->ClRect = TRect{0, TO, w, h - BO};
    e->StretchEffect = true;
}

template <class T>
void Font(T* e, TRgb color, int height = 13)
{
    // Sets the three base fields that the entries have in common. Colours for hover, press, focus
    // and disabled are up to the caller, since the entry types differ in which of them they have.
    e->FontName = "Tahoma";
    e->FontHeight = height;
    e->FontColor = ColorOf(color);
}

// ---- sheet 0 ----

struct TCaptionButtons {
    // Filled by PaintSheet0 and read by BuildDefaultSkin, which pairs each button with its restore
    // looks: Max with Restore, Min with MinRestore, RollUp with RollDown. The Bar names are the
    // same for the menu bar's smaller buttons.
    TLooks Close, Max, Restore, Min, MinRestore, RollUp, RollDown, Tray, Sys;
    TLooks BarSys, BarClose, BarMax, BarRestore, BarMin, BarMinRestore;
};

// Returns the picture and, through b, where each look lies on it. It has to end up as picture 0,
// the index AddStdButton writes into its entries.
TSurfacePtr PaintSheet0(TCaptionButtons& b)
{
    // Allows 28 pixels for each of four 26-pixel looks plus 2 more, 114 in all, which is the width
    // of one button's four states side by side.
    TSheet sheet(4 * (CapButtonW + 2) + 2, Magenta);
    b.Close = CaptionButtonLooks(sheet, true, GlyphOf(G_CLOSE));
    b.Max = CaptionButtonLooks(sheet, false, GlyphOf(G_MAX));
    b.Restore = CaptionButtonLooks(sheet, false, GlyphOf(G_RESTORE));
    b.Min = CaptionButtonLooks(sheet, false, GlyphOf(G_MIN));
    b.MinRestore = CaptionButtonLooks(sheet, false, GlyphOf(G_RESTORE));
    b.RollUp = CaptionButtonLooks(sheet, false, GlyphOf(G_ROLLUP));
    b.RollDown = CaptionButtonLooks(sheet, false, GlyphOf(G_ROLLDOWN));
    b.Tray = CaptionButtonLooks(sheet, false, GlyphOf(G_TRAY));
    auto sys = [&](TState st) {
        return sheet.Place(16, 16, [st](TArt& a, const TRect& r) {
            // The icon is 16 rows high in a caption rectangle of 20 beginning at row 5; centred,
            // it starts at row 7, so the gradient behind it is taken from there.
            for (int j = 0; j < r.Height(); ++j)
                a.HLine(r.Left, r.Right, r.Top + j, CaptionColor(7 + j));
            SysMenuIcon(a, r, st);
        });
    };
    b.Sys = TLooks{sys(stNormal), sys(stActive), sys(stDown), sys(stInActive)};
    // Ignores the ink it is handed and draws the icon in its normal state; the states show in the
    // background behind it. Taking one pixel off each side turns the 16 x 14 button into a square
    // for the icon.
    b.BarSys = MenuBarButtonLooks(sheet, [](TArt& a, const TRect& r, TRgb) {
        SysMenuIcon(a, TRect{r.Left + 1, r.Top, r.Right - 1, r.Bottom}, stNormal);
    });
    b.BarClose = MenuBarButtonLooks(sheet, GlyphOf(G_SMALLX));
    b.BarMax = MenuBarButtonLooks(sheet, GlyphOf({"#######", "#######", "#.....#", "#.....#", "#.....#", "#######"}));
    b.BarRestore = MenuBarButtonLooks(sheet, GlyphOf({"..#####", "..#####", "#####.#", "#####.#", "#...###", "#...#..", "#####.."}));
    b.BarMin = MenuBarButtonLooks(sheet, GlyphOf({".......", ".......", ".......", ".......", "#######", "#######"}));
    // Shares the rectangles of the maximize button's restore looks instead of placing equal
    // pictures twice.
    b.BarMinRestore = b.BarRestore;
    return sheet.Render();
}

// A caption or menu bar button (T) with its looks, and with the restore looks where it has them.
template <class T>
T* AddStdButton(TbsSkinData* SD, const std::string& Name, TbsStdCommand Command, const std::string& Hint,
                const TLooks& l, const TLooks* Restore)
{
    auto* o = AddObject<T>(SD, Name);
    o->Hint = Hint;
    o->Command = Command;
    // The looks all come from sheet 0, and the rectangles below are positions on that picture, not
    // on the frame.
    o->ActivePictureIndex = 0;
    o->SkinRectInAPicture = true;
    o->SkinRect = l.Normal;
    o->ActiveSkinRect = l.Active;
    o->DownRect = l.Down;
    o->InActiveSkinRect = l.InActive;
    // A disabled button shows the faded look of an inactive window, since no picture of its own is
    // painted for it.
    o->DisableSkinRect = l.InActive;
    // Null for a button that does not toggle, like close; its restore fields are then left as the
    // entry created them.
    if (Restore) {
        o->RestoreRect = Restore->Normal;
        o->RestoreActiveRect = Restore->Active;
        o->RestoreDownRect = Restore->Down;
        o->RestoreInActiveRect = Restore->InActive;
        o->RestoreHint = TextOf("RESTORE_HINT");
    }
    return o;
}

void AddCaptionButton(TbsSkinData* SD, const std::string& Name, TbsStdCommand Command, const std::string& Hint,
                      const TLooks& l, const TLooks* Restore)
{
    // MorphKind is set here and not in AddStdButton because only the caption buttons give it;
    // AddMenuBarButton leaves it out.
    AddStdButton<TbsDataSkinStdButton>(SD, Name, Command, Hint, l, Restore)->MorphKind = mkDefault;
}

void AddMenuBarButton(TbsSkinData* SD, const std::string& Name, TbsStdCommand Command, const std::string& Hint,
                      const TLooks& l, const TLooks* Restore)
{
    AddStdButton<TbsDataSkinMainMenuBarButton>(SD, Name, Command, Hint, l, Restore);
}

// ---- sheet 1: menus, popup window and hint ----

constexpr int Sheet1W = 200;
// Popup and hint windows compose the whole sheet: a thin border round an interior of the menu colour.
// The band below the top border stays plain, so a hint (which takes its client from the interior's
// top-left corner) shows nothing of the images further down.
constexpr int Sheet1Inner = 3, Sheet1PlainBand = 50;

TSurfacePtr PaintSheet1(TbsSkinData* SD)
{
    // The background is the menu's colour and not Magenta, because the whole sheet doubles as the
    // face of popup and hint windows and what shows between the parts must look like an empty
    // menu.
    TSheet sheet(Sheet1W, MenuBack);
    // The first part is placed below the plain band and clear of the border that is drawn round
    // the sheet at the end.
    sheet.SetOrigin(6, Sheet1PlainBand);
    // Column is the width of the strip at the left of a menu row that holds check marks and
    // images. The text, divider and image rectangles below are all derived from it.
    constexpr int RowW = 120, RowH = 22, Column = 26;
    auto row = [&](TState st) {
        return sheet.Place(RowW, RowH, [st](TArt& a, const TRect& r) {
            a.Fill(r, MenuBack);
            a.Fill(TRect{r.Left, r.Top, r.Left + Column, r.Bottom}, MenuColumn);
            if (st == stActive) {
                // Inset by two pixels at the sides and one above and below, and drawn over the
                // column strip too, so the highlight spans the row.
                TRect box{r.Left + 2, r.Top + 1, r.Right - 2, r.Bottom - 1};
                a.VGradient(box, Mix(AccentLight, White, 90), AccentLight);
                a.SoftFrame(box, AccentBorder, MenuBack);
            }
        });
    };
    TRect itemNormal = row(stNormal);
    TRect itemActive = row(stActive);
    TRect divider = sheet.Place(RowW, 7, [](TArt& a, const TRect& r) {
        a.Fill(r, MenuBack);
        a.Fill(TRect{r.Left, r.Top, r.Left + Column, r.Bottom}, MenuColumn);
        // Runs from x = 30 to 118 on the middle one of the 7 rows, leaving the column strip
        // unbroken.
        a.HLine(r.Left + Column + 4, r.Right - 2, r.Top + 3, Rgb(212, 216, 222));
    });
    // A mark brings its own flat background, chosen to match what it will lie on: the highlight,
    // the column strip for checks and dots, or the plain menu for the submenu arrow.
    auto mark = [&](bool active, bool column, auto glyph) {
        return sheet.Place(16, 16, [=](TArt& a, const TRect& r) {
            a.Fill(r, active ? AccentLight : column ? MenuColumn : MenuBack);
            glyph(a, r, active ? AccentDark : Text);
        });
    };
    TRect check = mark(false, true, GlyphOf(G_CHECK));
    TRect checkActive = mark(true, true, GlyphOf(G_CHECK));
    TRect radio = mark(false, true, GlyphOf(G_DOT));
    TRect radioActive = mark(true, true, GlyphOf(G_DOT));
    TRect arrow = mark(false, false, GlyphOf(G_RIGHT));
    TRect arrowActive = mark(true, false, GlyphOf(G_RIGHT));
    // The menu bar and its items.
    TRect bar = sheet.Place(RowW, 22, [](TArt& a, const TRect& r) {
        a.VGradient(r, FaceLight, Face);
        a.HLine(r.Left, r.Right, r.Bottom - 1, FaceDark);
    });
    // Paints the same gradient and bottom line as the bar first, so an item at rest cannot be told
    // from the bar. Hover and press add a box inside it.
    auto barItem = [&](TState st) {
        return sheet.Place(40, 22, [st](TArt& a, const TRect& r) {
            a.VGradient(r, FaceLight, Face);
            a.HLine(r.Left, r.Right, r.Bottom - 1, FaceDark);
            TRect box{r.Left + 1, r.Top + 2, r.Right - 1, r.Bottom - 2};
            if (st == stActive) {
                a.VGradient(box, White, AccentLight);
                a.SoftFrame(box, AccentBorder, Face);
            } else if (st == stDown) {
                a.Fill(box, Mix(AccentLight, Accent, 60));
                a.SoftFrame(box, Accent, Face);
            }
        });
    };
    TRect barNormal = barItem(stNormal), barActive = barItem(stActive), barDown = barItem(stDown);
    TRect header = sheet.Place(RowW, 20, [](TArt& a, const TRect& r) {
        a.VGradient(r, Rgb(232, 236, 243), Rgb(218, 224, 234));
        a.HLine(r.Left, r.Right, r.Bottom - 1, BorderLight);
    });

    // The menu item object.
    auto* mi = AddObject<TbsDataSkinMenuItem>(SD, "menuitem");
    // The rectangles of this object are positions on sheet 1, so this has to stay equal to that
    // sheet's place in BuildDefaultSkin. The text and image rectangles are relative to the row
    // instead.
    mi->ActivePictureIndex = 1;
    mi->SkinRect = itemNormal;
    mi->ActiveSkinRect = itemActive;
    // The left 28 pixels are kept out of the stretching, so the column strip and its edge stay the
    // same width however wide the menu gets.
    mi->ItemLO = Column + 2;
    mi->ItemRO = 4;
    mi->DividerRect = divider;
    mi->DividerLO = Column + 2;
    mi->DividerRO = 4;
    // Gives {32, 0, 116, 22} for the text and {2, 0, 24, 22} for the image, both inside the 120 x
    // 22 row and on either side of the strip's edge at 26.
    mi->TextRct = TRect{Column + 6, 0, RowW - 4, RowH};
    mi->ImageRct = TRect{2, 0, Column - 2, RowH};
    Font(mi, Text);
    mi->ActiveFontColor = ColorOf(Text);
    mi->UnEnabledFontColor = ColorOf(GrayText);
    mi->StretchEffect = true;
    mi->InActiveStretchEffect = true;
    mi->DividerStretchEffect = true;
    mi->AnimateInterval = 25;
    mi->CheckImageRect = check;
    mi->ActiveCheckImageRect = checkActive;
    mi->RadioImageRect = radio;
    mi->ActiveRadioImageRect = radioActive;
    mi->ArrowImageRect = arrow;
    mi->ActiveArrowImageRect = arrowActive;

    // The menu bar item object.
    auto* bi = AddObject<TbsDataSkinMainMenuBarItem>(SD, "mainmenubaritem");
    bi->ActivePictureIndex = 1;
    bi->SkinRectInAPicture = true;
    bi->SkinRect = barNormal;
    bi->ActiveSkinRect = barActive;
    bi->DownRect = barDown;
    bi->ItemLO = 4;
    bi->ItemRO = 4;
    // Six pixels free at each side of the 40-pixel item, two more than the caps of 4, so text does
    // not touch the box drawn for hover.
    bi->TextRct = TRect{6, 0, 34, 22};
    Font(bi, Text);
    bi->ActiveFontColor = ColorOf(Text);
    bi->DownFontColor = ColorOf(Text);
    bi->UnEnabledFontColor = ColorOf(GrayText);
    bi->StretchEffect = true;
    bi->AnimateInterval = 25;

    auto* mb = AddControl<TbsDataSkinMainMenuBar>(SD, "mainmenubar", 1);
    mb->SkinRect = bar;
    mb->ItemsRect = TRect{2, 0, RowW - 2, 22};
    // Links by name. The item object is added just above, but the four buttons are added in
    // BuildDefaultSkin after this function returns, so a renamed button has to be changed in both
    // places.
    mb->MenuBarItem = "mainmenubaritem";
    mb->CloseButton = "menubarclosebutton";
    mb->MinButton = "menubarminbutton";
    mb->MaxButton = "menubarmaxbutton";
    mb->SysMenuButton = "menubarsysmenubutton";
    mb->TrackMarkColor = ColorOf(Border);
    mb->TrackMarkActiveColor = ColorOf(Accent);
    mb->StretchEffect = true;

    auto* mh = AddControl<TbsDataSkinLabelControl>(SD, "menuheader", 1);
    ThreeAcross(mh, header, 4, 4);
    Font(mh, Text);
    mh->FontStyle = TFontStyles{fsBold};

    // Popup and hint windows.
    int h = 0;
    // The sheet's height is known only when it is rendered, so the window border is drawn in this
    // callback and the height is carried out in h. The popup's bottom points need it, hence
    // rendering comes before the entries are filled.
    TSurfacePtr s = sheet.Render([&](TArt& a, int w, int height) {
        h = height;
        a.Frame(TRect{0, 0, w, height}, MenuBorder);
        a.Frame(TRect{1, 1, w - 1, height - 1}, White);
    });
    TbsDataSkinPopupWindow* pw = SD->PopupWindow;
    pw->WindowPictureIndex = 1;
    // Corners of 10 pixels contain the two border lines and plain background, none of the parts,
    // which start at y = 50. They can therefore be drawn unscaled at the corners of a popup of
    // another size.
    pw->LTPoint = TPoint{10, 10};
    pw->RTPoint = TPoint{Sheet1W - 10, 10};
    pw->LBPoint = TPoint{10, h - 10};
    pw->RBPoint = TPoint{Sheet1W - 10, h - 10};
    // Three pixels in: the dark line, the white line and one pixel of space.
    pw->ItemsRect = TRect{Sheet1Inner, Sheet1Inner, Sheet1W - Sheet1Inner, h - Sheet1Inner};
    pw->ScrollMarkerColor = ColorOf(GrayText);
    pw->ScrollMarkerActiveColor = ColorOf(Text);
    pw->LeftStretch = pw->TopStretch = pw->RightStretch = pw->BottomStretch = true;

    // Shares the popup's picture and copies its points and interior, so the popup entry has to be
    // complete before this.
    TbsDataSkinHintWindow* hw = SD->HintWindow;
    hw->WindowPictureIndex = 1;
    hw->LTPoint = pw->LTPoint;
    hw->RTPoint = pw->RTPoint;
    hw->LBPoint = pw->LBPoint;
    hw->RBPoint = pw->RBPoint;
    hw->ClRect = pw->ItemsRect;
    hw->FontName = "Tahoma";
    hw->FontHeight = 13;
    hw->FontColor = ColorOf(Text);
    hw->LeftStretch = hw->TopStretch = hw->RightStretch = hw->BottomStretch = true;
    return s;
}

// ---- sheet 2: buttons, check boxes, radio buttons ----

struct TFaces {
    // Unlike TLooks this has a focused and a disabled face but no inactive one. The rectangles lie
    // on sheet 2.
    TRect Normal, Active, Down, Focused, Disabled;
};

TSurfacePtr PaintSheet2(TbsSkinData* SD)
{
    TSheet sheet(200, Magenta);
    constexpr int BW = 64, BH = 24;
    // Takes any painter called as (art, rectangle, state), so PushFace and ToolFace go through the
    // same five steps and give sets that can be swapped for each other.
    auto faces = [&](auto painter) {
        TFaces f;
        f.Normal = sheet.Place(BW, BH, [=](TArt& a, const TRect& r) { painter(a, r, stNormal); });
        f.Active = sheet.Place(BW, BH, [=](TArt& a, const TRect& r) { painter(a, r, stActive); });
        f.Down = sheet.Place(BW, BH, [=](TArt& a, const TRect& r) { painter(a, r, stDown); });
        f.Focused = sheet.Place(BW, BH, [=](TArt& a, const TRect& r) { painter(a, r, stFocused); });
        f.Disabled = sheet.Place(BW, BH, [=](TArt& a, const TRect& r) { painter(a, r, stDisabled); });
        return f;
    };
    TFaces push = faces(PushFace);
    TFaces tool = faces(ToolFace);
    auto marker = [&](TState st) {
        return sheet.Place(9, 6, [st](TArt& a, const TRect& r) {
            a.Fill(r, Magenta);
            a.Glyph(r, G_DOWN, st == stActive ? Accent : st == stDown ? AccentDark : Text);
        });
    };
    // The flat and the normal marker are drawn alike but placed as two rectangles, because the
    // entries have a field for each.
    TRect markFlat = marker(stNormal), mark = marker(stNormal), markActive = marker(stActive), markDown = marker(stDown);

    // Check box and radio button: a plain face the width of the text, the marks beside.
    constexpr int CW = 100, CH = 20, M = 13;
    TRect checkFace = sheet.Place(CW, CH, [](TArt& a, const TRect& r) { a.Fill(r, Face); });
    TRect radioFace = sheet.Place(CW, CH, [](TArt& a, const TRect& r) { a.Fill(r, Face); });
    auto check = [&](TState st, int kind) {
        return sheet.Place(M, M, [=](TArt& a, const TRect& r) { CheckMark(a, r, st, kind); });
    };
    TRect cOn = check(stNormal, 1), cOff = check(stNormal, 0), cOnA = check(stActive, 1), cOffA = check(stActive, 0),
          cOnD = check(stDisabled, 1), cOffD = check(stDisabled, 0), cGray = check(stNormal, 2), cGrayA = check(stActive, 2);
    auto radio = [&](TState st, bool on) {
        return sheet.Place(M, M, [=](TArt& a, const TRect& r) { RadioMark(a, r, st, on, Face); });
    };
    TRect rOn = radio(stNormal, true), rOff = radio(stNormal, false), rOnA = radio(stActive, true),
          rOffA = radio(stActive, false), rOnD = radio(stDisabled, true), rOffD = radio(stDisabled, false);

    // The entry's type follows menu: only menu buttons are created as
    // TbsDataSkinMenuButtonControl. All variants share a set of faces and the same markers, so the
    // names below differ in look only by push or tool.
    auto button = [&](const std::string& name, const TFaces& f, bool menu, bool track) {
        TbsDataSkinButtonControl* b = menu ? AddControl<TbsDataSkinMenuButtonControl>(SD, name, 2)
                                           : AddControl<TbsDataSkinButtonControl>(SD, name, 2);
        NinePart(b, f.Normal, 3);
        b->ActiveSkinRect = f.Active;
        b->DownSkinRect = f.Down;
        b->FocusedSkinRect = f.Focused;
        b->DisabledSkinRect = f.Disabled;
        Font(b, Text);
        b->ActiveFontColor = ColorOf(Text);
        b->DownFontColor = ColorOf(Text);
        b->DisabledFontColor = ColorOf(GrayText);
        b->AnimateInterval = 25;
        b->MenuMarkerFlatRect = markFlat;
        b->MenuMarkerRect = mark;
        b->MenuMarkerActiveRect = markActive;
        b->MenuMarkerDownRect = markDown;
        b->MenuMarkerTransparentColor = ColorOf(Magenta);
        // The cast is valid because menu being true means the object was created as that type
        // above. The area is the right 14 pixels of the face, {50, 0, 64, 24}.
        if (menu && track)
            static_cast<TbsDataSkinMenuButtonControl*>(b)->TrackButtonRect = TRect{BW - 14, 0, BW, BH};
        return b;
    };
    // Of all the names listed here, only "button" asks for a focus mark.
    button("button", push, false, false)->ShowFocus = true;
    button("resizebutton", push, false, false);
    button("editbutton", push, false, false);
    button("combobutton", push, false, false);
    button("toolbutton", tool, false, false);
    button("bigtoolbutton", tool, false, false);
    button("resizetoolbutton", tool, false, false);
    button("vtracktoolbutton", tool, false, false);
    button("htracktoolbutton", tool, false, false);
    button("menuitembutton", tool, false, false);
    button("toolmenubutton", tool, true, false);
    button("toolmenutrackbutton", tool, true, true);
    button("bigtoolmenubutton", tool, true, false);
    button("bigtoolmenutrackbutton", tool, true, true);

    auto checkRadio = [&](const std::string& name, const TRect& face) {
        auto* c = AddControl<TbsDataSkinCheckRadioControl>(SD, name, 2);
        // The left cap of 18 pixels covers the mark, which ends at x = 15, so the mark's
        // surroundings are not stretched with the text part.
        ThreeAcross(c, face, 18, 4);
        // The face is the same with and without the mouse; hovering shows in the mark's picture.
        c->ActiveSkinRect = face;
        // Centres the 13-pixel mark in the 20-pixel face: (20 - 13) / 2 = 3 gives {2, 3, 15, 16}.
        // The text begins four pixels after it, at x = 19.
        c->CheckImageArea = TRect{2, (CH - M) / 2, 2 + M, (CH - M) / 2 + M};
        c->TextArea = TRect{19, 0, CW - 2, CH};
        Font(c, Text);
        c->FrameFontColor = ColorOf(Text);
        c->ActiveFontColor = ColorOf(Text);
        c->UnEnabledFontColor = ColorOf(GrayText);
        return c;
    };
    auto* cb = checkRadio("checkbox", checkFace);
    cb->CheckImageRect = cOn;
    cb->UnCheckImageRect = cOff;
    cb->ActiveCheckImageRect = cOnA;
    cb->ActiveUnCheckImageRect = cOffA;
    cb->UnEnabledCheckImageRect = cOnD;
    cb->UnEnabledUnCheckImageRect = cOffD;
    // Grayed marks belong to the check box alone; the radio button below has two states and leaves
    // these fields unset.
    cb->GrayedCheckImageRect = cGray;
    cb->ActiveGrayedCheckImageRect = cGrayA;
    auto* rb = checkRadio("radiobox", radioFace);
    rb->CheckImageRect = rOn;
    rb->UnCheckImageRect = rOff;
    rb->ActiveCheckImageRect = rOnA;
    rb->ActiveUnCheckImageRect = rOffA;
    rb->UnEnabledCheckImageRect = rOnD;
    rb->UnEnabledUnCheckImageRect = rOffD;
    return sheet.Render();
}

// ---- sheet 3: edits, lists, bars, slider, up-down ----

// The size of a one-line field and of the button at its right.
constexpr int EW = 80, EH = 22, BtnW = 17;

// A field button of w x h in the state st with glyph, alone on the sheet.
template <class TGlyph>
TRect SmallButton(TSheet& sheet, int w, int h, TState st, TGlyph glyph)
{
    // Drawn without a field round it, for states that replace a button already painted into a
    // field. The size has to equal the place it will cover.
    return sheet.Place(w, h, [=](TArt& a, const TRect& r) { FieldButton(a, r, st, glyph); });
}

// Edits: a plain field, and one with a button at its right.
void PaintEdits(TSheet& sheet, TbsSkinData* SD)
{
    auto dots = GlyphOf(G_DOTS);
    auto right = GlyphOf(G_SMALLRIGHT);
    TRect edit = sheet.Place(EW, EH, [](TArt& a, const TRect& r) { FieldFace(a, r, false); });
    TRect editActive = sheet.Place(EW, EH, [](TArt& a, const TRect& r) { FieldFace(a, r, true); });
    // Relative to the field: {61, 2, 78, 20}, inside the two frame lines and 17 x 18 in size. The
    // separate state pictures below are made 17 x EH - 4 = 18 to fit it exactly.
    const TRect editButtonArea{EW - 2 - BtnW, 2, EW - 2, EH - 2};
    auto buttonField = [&](bool active) {
        return sheet.Place(EW, EH, [=](TArt& a, const TRect& r) {
            FieldFace(a, r, active);
            TRect b = editButtonArea;
            // The area is measured from the field's corner, so it is moved to where the field lies
            // on the sheet before painting.
            OffsetRect(b, r.Left, r.Top);
            FieldButton(a, b, stNormal, dots);
        });
    };
    TRect bedit = buttonField(false), beditActive = buttonField(true);
    TRect ebActive = SmallButton(sheet, BtnW, EH - 4, stActive, dots),
          ebDown = SmallButton(sheet, BtnW, EH - 4, stDown, dots),
          ebDisabled = SmallButton(sheet, BtnW, EH - 4, stDisabled, dots);

    auto addEdit = [&](const std::string& name, bool withButton) {
        // The same entry type serves with and without the button; the rectangles decide. Without
        // it the button fields are left as created.
        auto* e = AddControl<TbsDataSkinEditControl>(SD, name, 3);
        NinePart(e, withButton ? bedit : edit, 3);
        e->ActiveSkinRect = withButton ? beditActive : editActive;
        Font(e, Text);
        e->ActiveFontColor = ColorOf(Text);
        e->DisabledFontColor = ColorOf(GrayText);
        if (withButton) {
            // The button keeps its place at the right: the right border holds it.
            e->RTPoint = TPoint{editButtonArea.Left, 3};
            e->RBPoint = TPoint{editButtonArea.Left, EH - 3};
            e->ClRect.Right = editButtonArea.Left;
            // Mixed coordinates: ButtonRect is measured from the field's corner, as the normal
            // button is part of the field's picture, while the other three are positions on the
            // sheet. The up-down, list, combo and scroll bar entries follow the same rule.
            e->ButtonRect = editButtonArea;
            e->ActiveButtonRect = ebActive;
            e->DownButtonRect = ebDown;
            e->UnEnabledButtonRect = ebDisabled;
        }
        return e;
    };
    addEdit("edit", false);
    addEdit("buttonedit", true);
    addEdit("statusedit", false);
    addEdit("statusbuttonedit", true);
    addEdit("tooledit", false);
    addEdit("toolbuttonedit", true);
    auto* memo = AddControl<TbsDataSkinMemoControl>(SD, "memo", 3);
    // Reuses the pictures of the one-line edit. With all borders 3 pixels wide, the field can be
    // drawn at any height.
    NinePart(memo, edit, 3);
    memo->ActiveSkinRect = editActive;
    Font(memo, Text);
    memo->ActiveFontColor = ColorOf(Text);
    memo->DisabledFontColor = ColorOf(GrayText);
    // White like the inside of the painted field, so no seam shows between the border and the text
    // area.
    memo->BGColor = ColorOf(White);
    memo->ActiveBGColor = ColorOf(White);
}

// Spin edits: two half-height buttons at the right.
void PaintSpinEdits(TSheet& sheet, TbsSkinData* SD)
{
    auto arrowDown = GlyphOf(G_DOWN);
    auto arrowUp = GlyphOf(G_UP);
    // The two halves meet at row 11: {63, 2, 78, 11} and {63, 11, 78, 20}, both 9 pixels high.
    // Each half carries its own frame, so the line between them is two pixels thick.
    const TRect spinUp{EW - 2 - 15, 2, EW - 2, EH / 2};
    const TRect spinDown{EW - 2 - 15, EH / 2, EW - 2, EH - 2};
    auto spinField = [&](bool active) {
        return sheet.Place(EW, EH, [=](TArt& a, const TRect& r) {
            FieldFace(a, r, active);
            TRect u = spinUp, d = spinDown;
            OffsetRect(u, r.Left, r.Top);
            OffsetRect(d, r.Left, r.Top);
            FieldButton(a, u, stNormal, arrowUp);
            FieldButton(a, d, stNormal, arrowDown);
        });
    };
    TRect spin = spinField(false), spinActive = spinField(true);
    TRect upA = SmallButton(sheet, 15, spinUp.Height(), stActive, arrowUp),
          upD = SmallButton(sheet, 15, spinUp.Height(), stDown, arrowUp),
          dnA = SmallButton(sheet, 15, spinDown.Height(), stActive, arrowDown),
          dnD = SmallButton(sheet, 15, spinDown.Height(), stDown, arrowDown);
    // One set of pictures for the three names; the loop exists because controls in a status bar or
    // tool bar look their entry up under another name.
    for (const char* name : {"spinedit", "statusspinedit", "toolspinedit"}) {
        auto* s = AddControl<TbsDataSkinSpinEditControl>(SD, name, 3);
        NinePart(s, spin, 3);
        // Moves the right-hand corners to the buttons' left edge, so widening the edit stretches
        // the field and not the buttons. The client ends there too.
        s->RTPoint = TPoint{spinUp.Left, 3};
        s->RBPoint = TPoint{spinUp.Left, EH - 3};
        s->ClRect.Right = spinUp.Left;
        s->ActiveSkinRect = spinActive;
        Font(s, Text);
        s->ActiveFontColor = ColorOf(Text);
        s->DisabledFontColor = ColorOf(GrayText);
        s->UpButtonRect = spinUp;
        s->ActiveUpButtonRect = upA;
        s->DownUpButtonRect = upD;
        s->DownButtonRect = spinDown;
        s->ActiveDownButtonRect = dnA;
        s->DownDownButtonRect = dnD;
    }
}

// Up-down buttons: vertical (up above down) and across (down at the left, up at the right).
void PaintUpDowns(TSheet& sheet, TbsSkinData* SD)
{
    auto arrowDown = GlyphOf(G_DOWN);
    auto arrowUp = GlyphOf(G_UP);
    auto left = GlyphOf(G_SMALLLEFT);
    auto right = GlyphOf(G_SMALLRIGHT);
    // Both buttons are baked into the face, split at row 11. The rectangles given to the entry
    // below repeat this split and have to change with it.
    TRect vud = sheet.Place(16, 22, [=](TArt& a, const TRect& r) {
        FieldButton(a, TRect{r.Left, r.Top, r.Right, r.Top + 11}, stNormal, arrowUp);
        FieldButton(a, TRect{r.Left, r.Top + 11, r.Right, r.Bottom}, stNormal, arrowDown);
    });
    TRect vudUpA = SmallButton(sheet, 16, 11, stActive, arrowUp), vudUpD = SmallButton(sheet, 16, 11, stDown, arrowUp),
          vudDnA = SmallButton(sheet, 16, 11, stActive, arrowDown),
          vudDnD = SmallButton(sheet, 16, 11, stDown, arrowDown);
    TRect hud = sheet.Place(32, 16, [=](TArt& a, const TRect& r) {
        FieldButton(a, TRect{r.Left, r.Top, r.Left + 16, r.Bottom}, stNormal, left);
        FieldButton(a, TRect{r.Left + 16, r.Top, r.Right, r.Bottom}, stNormal, right);
    });
    TRect hudRA = SmallButton(sheet, 16, 16, stActive, right), hudRD = SmallButton(sheet, 16, 16, stDown, right),
          hudLA = SmallButton(sheet, 16, 16, stActive, left), hudLD = SmallButton(sheet, 16, 16, stDown, left);
    auto* vu = AddControl<TbsDataSkinUpDownControl>(SD, "vupdown", 3);
    vu->SkinRect = vud;
    vu->UpButtonRect = TRect{0, 0, 16, 11};
    vu->ActiveUpButtonRect = vudUpA;
    vu->DownUpButtonRect = vudUpD;
    vu->DownButtonRect = TRect{0, 11, 16, 22};
    vu->ActiveDownButtonRect = vudDnA;
    vu->DownDownButtonRect = vudDnD;
    auto* hu = AddControl<TbsDataSkinUpDownControl>(SD, "hupdown", 3);
    hu->SkinRect = hud;
    // The up button is the right half here, so its hover and pressed pictures are the ones with
    // the right arrow.
    hu->UpButtonRect = TRect{16, 0, 32, 16};
    hu->ActiveUpButtonRect = hudRA;
    hu->DownUpButtonRect = hudRD;
    hu->DownButtonRect = TRect{0, 0, 16, 16};
    hu->ActiveDownButtonRect = hudLA;
    hu->DownDownButtonRect = hudLD;
}

// List boxes: a field; the caption list box has a caption bar with two buttons.
void PaintListBoxes(TSheet& sheet, TbsSkinData* SD)
{
    auto arrowDown = GlyphOf(G_DOWN);
    auto arrowUp = GlyphOf(G_UP);
    auto right = GlyphOf(G_SMALLRIGHT);
    constexpr int LW = 100, LH = 80, RowH = 18;
    TRect list = sheet.Place(LW, LH, [](TArt& a, const TRect& r) { FieldFace(a, r, false); });
    // Positions within the 100 x 100 caption list: the bar is {2, 2, 98, 20}, the up button {64,
    // 3, 80, 19}, the down button {81, 3, 97, 19}, and the area holding both {64, 2, 98, 20}.
    const TRect capBar{2, 2, LW - 2, 20};
    const TRect capUp{LW - 2 - 34, 3, LW - 2 - 18, 19}, capDown{LW - 2 - 17, 3, LW - 3, 19};
    const TRect capButtons{capUp.Left, 2, LW - 2, 20};
    TRect capList = sheet.Place(LW, LH + 20, [=](TArt& a, const TRect& r) {
        FieldFace(a, r, false);
        TRect bar = capBar;
        OffsetRect(bar, r.Left, r.Top);
        a.VGradient(bar, Rgb(232, 236, 243), Rgb(214, 221, 232));
        a.HLine(bar.Left, bar.Right, bar.Bottom - 1, BorderLight);
        TRect u = capUp, d = capDown;
        OffsetRect(u, r.Left, r.Top);
        OffsetRect(d, r.Left, r.Top);
        FieldButton(a, u, stNormal, arrowUp);
        FieldButton(a, d, stNormal, arrowDown);
    });
    TRect capUpA = SmallButton(sheet, capUp.Width(), capUp.Height(), stActive, arrowUp),
          capUpD = SmallButton(sheet, capUp.Width(), capUp.Height(), stDown, arrowUp),
          capDnA = SmallButton(sheet, capDown.Width(), capDown.Height(), stActive, arrowDown),
          capDnD = SmallButton(sheet, capDown.Width(), capDown.Height(), stDown, arrowDown);
    // One picture for the whole button area, with the bar's gradient behind, so both buttons are
    // shown disabled together. It is as large as capButtons, whose place it takes.
    TRect capDisabled = sheet.Place(capButtons.Width(), capButtons.Height(), [=](TArt& a, const TRect& r) {
        a.VGradient(r, Rgb(232, 236, 243), Rgb(214, 221, 232));
        FieldButton(a, TRect{r.Left, r.Top + 1, r.Left + 16, r.Top + 17}, stDisabled, arrowUp);
        FieldButton(a, TRect{r.Left + 17, r.Top + 1, r.Left + 32, r.Top + 17}, stDisabled, arrowDown);
    });
    // The focused row has the full accent colour, the active one a slightly lighter mix with a
    // darker frame. White text is set for both below.
    auto listRow = [&](TState st) {
        return sheet.Place(60, RowH, [st](TArt& a, const TRect& r) {
            if (st == stNormal)
                a.Fill(r, White);
            else {
                a.Fill(r, st == stFocused ? Accent : Mix(Accent, White, 60));
                a.Frame(r, st == stFocused ? AccentDark : Accent);
            }
        });
    };
    TRect rowNormal = listRow(stNormal), rowActive = listRow(stActive), rowFocus = listRow(stFocused);
    auto listMark = [&](int kind) {
        return sheet.Place(13, 13, [kind](TArt& a, const TRect& r) { CheckMark(a, r, stNormal, kind); });
    };
    TRect lcOn = listMark(1), lcOff = listMark(0);

    auto addList = [&](const std::string& name, bool caption, bool checks) {
        // Both results are held through the list box type; checks decides whether the object also
        // has the check fields, and the cast further down depends on the same flag.
        TbsDataSkinListBox* l = checks ? AddControl<TbsDataSkinCheckListBox>(SD, name, 3)
                                       : AddControl<TbsDataSkinListBox>(SD, name, 3);
        NinePart(l, caption ? capList : list, 3);
        if (caption) {
            // The caption bar is the top border; its buttons stay in the top-right corner.
            l->ClRect = TRect{3, capBar.Bottom + 1, LW - 3, LH + 20 - 3};
            // Overrides what NinePart set: the top border is now 21 pixels, so the caption bar
            // keeps its height. The top-right corner starts at x = 64, left of the buttons, while
            // the bottom-right one stays at 97.
            l->LTPoint = TPoint{3, capBar.Bottom + 1};
            l->RTPoint = TPoint{capButtons.Left, capBar.Bottom + 1};
            l->LBPoint = TPoint{3, LH + 20 - 3};
            l->RBPoint = TPoint{LW - 3, LH + 20 - 3};
            l->CaptionRect = TRect{capBar.Left + 4, capBar.Top, capButtons.Left - 2, capBar.Bottom};
            l->CaptionFontStyle = TFontStyles{fsBold};
            l->UpButtonRect = capUp;
            l->ActiveUpButtonRect = capUpA;
            l->DownUpButtonRect = capUpD;
            l->DownButtonRect = capDown;
            l->ActiveDownButtonRect = capDnA;
            l->DownDownButtonRect = capDnD;
            l->DisabledButtonsRect = capDisabled;
            l->ButtonsArea = capButtons;
        }
        l->SItemRect = rowNormal;
        l->ActiveItemRect = rowActive;
        l->FocusItemRect = rowFocus;
        l->ItemLeftOffset = 1;
        l->ItemRightOffset = 1;
        // With checks the text starts at 20, past the mark, which occupies x = 3 to 16; without
        // them it starts at 4.
        l->ItemTextRect = TRect{checks ? 20 : 4, 0, 58, RowH};
        Font(l, Text);
        l->ActiveFontColor = ColorOf(White);
        l->FocusFontColor = ColorOf(White);
        l->CaptionFontName = "Tahoma";
        l->CaptionFontHeight = 13;
        l->CaptionFontColor = ColorOf(Text);
        // Names of the entries that PaintScrollBars adds to the same sheet later on. They are
        // plain strings at this point, so the order does not matter but the spelling does.
        l->VScrollBarName = "vscrollbar";
        l->HScrollBarName = "hscrollbar";
        l->BothScrollBarName = "bothhscrollbar";
        l->ShowFocus = true;
        if (checks) {
            auto* c = static_cast<TbsDataSkinCheckListBox*>(l);
            // Centred in the 18-pixel row: (18 - 13) / 2 = 2 gives {3, 2, 16, 15}.
            c->ItemCheckRect = TRect{3, (RowH - 13) / 2, 16, (RowH - 13) / 2 + 13};
            c->CheckImageRect = lcOn;
            c->UnCheckImageRect = lcOff;
        }
    };
    addList("listbox", false, false);
    addList("captionlistbox", true, false);
    addList("checklistbox", false, true);
    addList("captionchecklistbox", true, true);
}

// Combo boxes: a field with the drop-down button at its right.
void PaintComboBoxes(TSheet& sheet, TbsSkinData* SD)
{
    auto arrowDown = GlyphOf(G_DOWN);
    constexpr int CW = 100;
    // Relative to the combo: {81, 2, 98, 20}, the same 17 x 18 button as on the edits, moved to
    // the wider field's right end.
    const TRect comboButton{CW - 2 - BtnW, 2, CW - 2, EH - 2};
    auto comboField = [&](bool active) {
        return sheet.Place(CW, EH, [=](TArt& a, const TRect& r) {
            FieldFace(a, r, active);
            TRect b = comboButton;
            OffsetRect(b, r.Left, r.Top);
            FieldButton(a, b, stNormal, arrowDown);
        });
    };
    TRect combo = comboField(false), comboActive = comboField(true);
    TRect cbA = SmallButton(sheet, BtnW, EH - 4, stActive, arrowDown),
          cbD = SmallButton(sheet, BtnW, EH - 4, stDown, arrowDown),
          cbX = SmallButton(sheet, BtnW, EH - 4, stDisabled, arrowDown);
    // Normal and active items share this plain white picture, so on the combo's own field only
    // focus changes the background.
    TRect comboItem = sheet.Place(60, EH - 6, [](TArt& a, const TRect& r) { a.Fill(r, White); });
    TRect comboFocus = sheet.Place(60, EH - 6, [](TArt& a, const TRect& r) { a.Fill(r, Accent); });
    // The second argument names the list box entry used for the dropped-down list;
    // "captioncombobox" is the one that opens a list with a caption bar.
    auto addCombo = [&](const std::string& name, const std::string& listName) {
        auto* c = AddControl<TbsDataSkinComboBox>(SD, name, 3);
        NinePart(c, combo, 3);
        // Keeps the button inside the right border, from x = 81 on, so it does not stretch with
        // the field.
        c->RTPoint = TPoint{comboButton.Left, 3};
        c->RBPoint = TPoint{comboButton.Left, EH - 3};
        c->ClRect.Right = comboButton.Left;
        c->ActiveSkinRect = comboActive;
        c->SItemRect = comboItem;
        c->ActiveItemRect = comboItem;
        c->FocusItemRect = comboFocus;
        c->ItemLeftOffset = 1;
        c->ItemRightOffset = 1;
        c->ItemTextRect = TRect{3, 0, 58, EH - 6};
        Font(c, Text);
        c->FocusFontColor = ColorOf(White);
        c->ActiveFontColor = ColorOf(Text);
        c->ButtonRect = comboButton;
        c->ActiveButtonRect = cbA;
        c->DownButtonRect = cbD;
        c->UnEnabledButtonRect = cbX;
        c->ListBoxName = listName;
        c->ItemStretchEffect = true;
        c->FocusItemStretchEffect = true;
        c->ShowFocus = true;
    };
    addCombo("combobox", "listbox");
    addCombo("captioncombobox", "captionlistbox");
    addCombo("statuscombobox", "listbox");
    addCombo("toolcombobox", "listbox");
}

// Scroll bars: the trough with its two arrow buttons baked in; thumbs and glyphs beside.
void PaintScrollBars(TSheet& sheet, TbsSkinData* SD)
{
    auto arrowDown = GlyphOf(G_DOWN);
    auto arrowUp = GlyphOf(G_UP);
    auto left = GlyphOf(G_SMALLLEFT);
    auto right = GlyphOf(G_SMALLRIGHT);
    constexpr int SB = 17, SL = 100;
    const TRgb trough = Rgb(232, 234, 238);
    // The buttons take a square of 17 pixels at each end, leaving 66 of the 100 pixels as trough
    // between them.
    TRect hbar = sheet.Place(SL, SB, [=](TArt& a, const TRect& r) {
        a.Fill(r, trough);
        a.HLine(r.Left, r.Right, r.Top, Rgb(220, 223, 228));
        FieldButton(a, TRect{r.Left, r.Top, r.Left + SB, r.Bottom}, stNormal, left);
        FieldButton(a, TRect{r.Right - SB, r.Top, r.Right, r.Bottom}, stNormal, right);
    });
    TRect vbar = sheet.Place(SB, SL, [=](TArt& a, const TRect& r) {
        a.Fill(r, trough);
        a.VLine(r.Left, r.Top, r.Bottom, Rgb(220, 223, 228));
        FieldButton(a, TRect{r.Left, r.Top, r.Right, r.Top + SB}, stNormal, arrowUp);
        FieldButton(a, TRect{r.Left, r.Bottom - SB, r.Right, r.Bottom}, stNormal, arrowDown);
    });
    auto thumb = [&](int w, int h, TState st) {
        return sheet.Place(w, h, [=](TArt& a, const TRect& r) {
            // The longer side tells the direction. A 40 x 17 thumb becomes {0, 2, 40, 15} and a 17
            // x 40 one {2, 0, 15, 40}: two pixels of trough stay visible along its length.
            TRect t{r.Left + (w > h ? 0 : 2), r.Top + (w > h ? 2 : 0), r.Right - (w > h ? 0 : 2), r.Bottom - (w > h ? 2 : 0)};
            a.Fill(r, trough);
            TRgb fill = st == stActive ? Rgb(196, 212, 234) : st == stDown ? Rgb(160, 186, 222) : Rgb(204, 209, 217);
            a.Fill(t, fill);
            a.SoftFrame(t, st == stNormal ? Border : Accent, trough);
        });
    };
    TRect hthumb = thumb(40, SB, stNormal), hthumbA = thumb(40, SB, stActive), hthumbD = thumb(40, SB, stDown);
    TRect vthumb = thumb(SB, 40, stNormal), vthumbA = thumb(SB, 40, stActive), vthumbD = thumb(SB, 40, stDown);
    auto grip = [&](bool horz, TState st) {
        return sheet.Place(horz ? 8 : 5, horz ? 5 : 8, [=](TArt& a, const TRect& r) {
            // The same three colours as the thumb's fill, so the glyph shows no patch of its own
            // on it. Change both together.
            TRgb fill = st == stActive ? Rgb(196, 212, 234) : st == stDown ? Rgb(160, 186, 222) : Rgb(204, 209, 217);
            a.Fill(r, fill);
            if (horz)
                a.Glyph(r, G_GRIPH, st == stNormal ? Rgb(150, 158, 170) : AccentDark);
            else
                a.Glyph(r, {"#.#.#", "#.#.#", "#.#.#", "#.#.#", "#.#.#", "#.#.#", "#.#.#", "#.#.#"},
                        st == stNormal ? Rgb(150, 158, 170) : AccentDark);
        });
    };
    // A horizontal thumb shows vertical grip lines, a vertical one horizontal lines.
    TRect hglyph = grip(false, stNormal), hglyphA = grip(false, stActive), hglyphD = grip(false, stDown);
    TRect vglyph = grip(true, stNormal), vglyphA = grip(true, stActive), vglyphD = grip(true, stDown);
    TRect hBtnLA = SmallButton(sheet, SB, SB, stActive, left), hBtnLD = SmallButton(sheet, SB, SB, stDown, left),
          hBtnRA = SmallButton(sheet, SB, SB, stActive, right), hBtnRD = SmallButton(sheet, SB, SB, stDown, right),
          vBtnUA = SmallButton(sheet, SB, SB, stActive, arrowUp), vBtnUD = SmallButton(sheet, SB, SB, stDown, arrowUp),
          vBtnDA = SmallButton(sheet, SB, SB, stActive, arrowDown),
          vBtnDD = SmallButton(sheet, SB, SB, stDown, arrowDown);
    // Fills either direction from the matching set of pictures. Both branches set the same fields,
    // so a field added to one is needed in the other as well.
    auto addScroll = [&](const std::string& name, bool horz) {
        auto* s = AddControl<TbsDataSkinScrollBarControl>(SD, name, 3);
        const TRect& face = horz ? hbar : vbar;
        int w = face.Width(), h = face.Height();
        s->SkinRect = face;
        if (horz) {
            s->LTPoint = TPoint{SB, 2};
            s->RTPoint = TPoint{w - SB, 2};
            s->LBPoint = TPoint{SB, h - 2};
            s->RBPoint = TPoint{w - SB, h - 2};
            s->ClRect = TRect{SB, 2, w - SB, h - 2};
            s->TrackArea = TRect{SB, 0, w - SB, h};
            // "Down" is the button at the start and "up" the one at the end: down lies at the
            // left, {0, 0, 17, 17}, and up at the right, {83, 0, 100, 17}. The upright bar has
            // down at the top, with the upward arrow on it.
            s->DownButtonRect = TRect{0, 0, SB, h};
            s->UpButtonRect = TRect{w - SB, 0, w, h};
            s->ActiveDownButtonRect = hBtnLA;
            s->DownDownButtonRect = hBtnLD;
            s->ActiveUpButtonRect = hBtnRA;
            s->DownUpButtonRect = hBtnRD;
            s->ThumbRect = hthumb;
            s->ActiveThumbRect = hthumbA;
            s->DownThumbRect = hthumbD;
            s->GlyphRect = hglyph;
            s->ActiveGlyphRect = hglyphA;
            s->DownGlyphRect = hglyphD;
        } else {
            s->LTPoint = TPoint{2, SB};
            s->RTPoint = TPoint{w - 2, SB};
            s->LBPoint = TPoint{2, h - SB};
            s->RBPoint = TPoint{w - 2, h - SB};
            s->ClRect = TRect{2, SB, w - 2, h - SB};
            s->TrackArea = TRect{0, SB, w, h - SB};
            s->DownButtonRect = TRect{0, 0, w, SB};
            s->UpButtonRect = TRect{0, h - SB, w, h};
            s->ActiveDownButtonRect = vBtnUA;
            s->DownDownButtonRect = vBtnUD;
            s->ActiveUpButtonRect = vBtnDA;
            s->DownUpButtonRect = vBtnDD;
            s->ThumbRect = vthumb;
            s->ActiveThumbRect = vthumbA;
            s->DownThumbRect = vthumbD;
            s->GlyphRect = vglyph;
            s->ActiveGlyphRect = vglyphA;
            s->DownGlyphRect = vglyphD;
        }
        s->LeftStretch = s->TopStretch = s->RightStretch = s->BottomStretch = true;
        s->StretchEffect = true;
        s->ThumbOffset1 = 4;
        s->ThumbOffset2 = 4;
        s->ThumbStretchEffect = true;
        s->ThumbTransparentColor = ColorOf(Magenta);
        s->GlyphTransparentColor = ColorOf(Magenta);
        s->ThumbMinSize = 0;
        s->ThumbMinPageSize = 20;
    };
    addScroll("hscrollbar", true);
    addScroll("vscrollbar", false);
    // The same pictures as "hscrollbar" under a second name, which the list boxes give as their
    // BothScrollBarName.
    addScroll("bothhscrollbar", true);
}

// Track bars: a groove and a thumb, vertical ("trackbar") and across ("htrackbar").
void PaintTrackBars(TSheet& sheet, TbsSkinData* SD)
{
    auto groove = [&](bool horz) {
        return sheet.Place(horz ? 100 : 24, horz ? 24 : 100, [horz](TArt& a, const TRect& r) {
            a.Fill(r, Face);
            // A groove four pixels thick that stops 6 pixels before each end: {6, 10, 94, 14}
            // across, {10, 6, 14, 94} upright.
            TRect g = horz ? TRect{r.Left + 6, r.Top + 10, r.Right - 6, r.Top + 14}
                           : TRect{r.Left + 10, r.Top + 6, r.Left + 14, r.Bottom - 6};
            a.Fill(g, Rgb(210, 215, 223));
            a.Bevel(g, Rgb(160, 168, 180), White);
        });
    };
    TRect tgv = groove(false);
    TRect tgh = groove(true);
    auto tthumb = [&](bool horz, TState st) {
        // The thumb lies across its groove: 11 wide and 20 high for the horizontal bar, the other
        // way round for the vertical one. It fits the 24-pixel face with 4 pixels to spare.
        return sheet.Place(horz ? 11 : 20, horz ? 20 : 11, [=](TArt& a, const TRect& r) {
            a.Fill(r, Face);
            a.VGradient(r, st == stActive ? White : FaceLight, st == stActive ? AccentLight : FaceDark);
            a.SoftFrame(r, st == stActive ? AccentBorder : Border, Face);
        });
    };
    TRect tthV = tthumb(false, stNormal), tthVA = tthumb(false, stActive);
    TRect tthH = tthumb(true, stNormal), tthHA = tthumb(true, stActive);
    auto* tv = AddControl<TbsDataSkinTrackBarControl>(SD, "trackbar", 3);
    ThreeDown(tv, tgv, 8, 8);
    // No separate hover face, so hovering shows in the thumb alone.
    tv->ActiveSkinRect = tgv;
    // Covers the groove's length, 6 to 94, over the full width of the face. It repeats the numbers
    // used when painting the groove.
    tv->TrackArea = TRect{0, 6, 24, 94};
    tv->ButtonRect = tthV;
    tv->ActiveButtonRect = tthVA;
    tv->Vertical = true;
    tv->ButtonTransparentColor = ColorOf(Magenta);
    auto* th = AddControl<TbsDataSkinTrackBarControl>(SD, "htrackbar", 3);
    // Caps of 8 pixels take in the groove's ends, which begin at 6, so their bevel keeps its shape
    // while the middle is stretched.
    ThreeAcross(th, tgh, 8, 8);
    th->ActiveSkinRect = tgh;
    th->TrackArea = TRect{6, 0, 94, 24};
    th->ButtonRect = tthH;
    th->ActiveButtonRect = tthHA;
    th->ButtonTransparentColor = ColorOf(Magenta);
}

// The slider: rulers and thumbs only.
void PaintSlider(TSheet& sheet, TbsSkinData* SD)
{
    TRect hruler = sheet.Place(100, 6, [](TArt& a, const TRect& r) {
        a.Fill(r, Rgb(210, 215, 223));
        a.Bevel(r, Rgb(160, 168, 180), White);
    });
    TRect hsthumb = sheet.Place(11, 18, [](TArt& a, const TRect& r) {
        a.VGradient(r, White, FaceDark);
        a.SoftFrame(r, Border, Face);
    });
    TRect vruler = sheet.Place(6, 100, [](TArt& a, const TRect& r) {
        a.Fill(r, Rgb(210, 215, 223));
        a.Bevel(r, Rgb(160, 168, 180), White);
    });
    TRect vsthumb = sheet.Place(18, 11, [](TArt& a, const TRect& r) {
        // Shaded across and not down, the horizontal thumb's look turned on its side.
        a.HGradient(r, White, FaceDark);
        a.SoftFrame(r, Border, Face);
    });
    // Has no face at all: the entry names rulers and thumbs, and BGColor gives the panel's colour
    // for what lies round them.
    auto* sl = AddControl<TbsDataSkinSlider>(SD, "slider", 3);
    sl->HRulerRect = hruler;
    sl->HThumbRect = hsthumb;
    sl->VRulerRect = vruler;
    sl->VThumbRect = vsthumb;
    sl->EdgeSize = 3;
    sl->BGColor = ColorOf(Face);
    sl->PointsColor = ColorOf(GrayText);
}

// Splitters: a thin bar with a grip in its middle.
void PaintSplitters(TSheet& sheet, TbsSkinData* SD)
{
    TRect vsplit = sheet.Place(6, 40, [](TArt& a, const TRect& r) {
        a.Fill(r, Face);
        a.Bevel(r, White, FaceDark);
    });
    TRect hsplit = sheet.Place(40, 6, [](TArt& a, const TRect& r) {
        a.Fill(r, Face);
        a.Bevel(r, White, FaceDark);
    });
    TRect vgripper = sheet.Place(2, 16, [](TArt& a, const TRect& r) { a.Glyph(r, {"#", ".", "#", ".", "#", ".", "#", ".", "#", ".", "#", ".", "#", ".", "#", "."}, GrayText); a.Fill(TRect{r.Left + 1, r.Top, r.Right, r.Bottom}, Face); });
    TRect hgripper = sheet.Place(16, 2, [](TArt& a, const TRect& r) { a.Fill(r, Face); a.Glyph(r, {"#.#.#.#.#.#.#.#."}, GrayText); });
    auto* vs = AddControl<TbsDataSkinSplitterControl>(SD, "vsplitter", 3);
    // Caps of 2 pixels keep the bevel's corners at both ends while the 40-pixel bar is stretched
    // to the splitter's length. The grip is a separate picture and so is not stretched with it.
    ThreeDown(vs, vsplit, 2, 2);
    vs->GripperRect = vgripper;
    vs->GripperTransparent = true;
    vs->GripperTransparentColor = ColorOf(Magenta);
    auto* hs = AddControl<TbsDataSkinSplitterControl>(SD, "hsplitter", 3);
    ThreeAcross(hs, hsplit, 2, 2);
    hs->GripperRect = hgripper;
    hs->GripperTransparent = true;
    hs->GripperTransparentColor = ColorOf(Magenta);
}

// Positions come from the sheet, so the order of these calls changes the layout but not whether
// the entries are right. What they share is the picture index 3, which has to match this sheet's
// place in BuildDefaultSkin, and the names by which they refer to each other.
TSurfacePtr PaintSheet3(TbsSkinData* SD)
{
    TSheet sheet(256, Magenta);
    PaintEdits(sheet, SD);
    PaintSpinEdits(sheet, SD);
    PaintUpDowns(sheet, SD);
    PaintListBoxes(sheet, SD);
    PaintComboBoxes(sheet, SD);
    PaintScrollBars(sheet, SD);
    PaintTrackBars(sheet, SD);
    PaintSlider(sheet, SD);
    PaintSplitters(sheet, SD);
    return sheet.Render();
}

// ---- sheet 4: panels, tabs, gauges, header ----

// The panels, the status bar, the group box and the scroll box.
void PaintPanels(TSheet& sheet, TbsSkinData* SD)
{
    TRect panel = sheet.Place(64, 48, [](TArt& a, const TRect& r) {
        a.Fill(r, Face);
        a.Bevel(r, White, BorderLight);
    });
    TRect toolpanel = sheet.Place(64, 28, [](TArt& a, const TRect& r) {
        a.VGradient(r, FaceLight, Face);
        a.HLine(r.Left, r.Right, r.Bottom - 1, FaceDark);
        a.HLine(r.Left, r.Right, r.Top, White);
    });
    TRect gripper = sheet.Place(4, 18, [](TArt& a, const TRect& r) {
        a.Fill(r, Face);
        // A gray dot every three rows with a white one diagonally below it, which reads as an
        // engraved grip. For 18 rows y runs 1, 4, ... 16, so the last white pixel falls on row 17,
        // still inside.
        for (int y = r.Top + 1; y < r.Bottom; y += 3) {
            a.Pixel(r.Left + 1, y, GrayText);
            a.Pixel(r.Left + 2, y + 1, White);
        }
    });
    TRect statusbar = sheet.Place(64, 22, [](TArt& a, const TRect& r) {
        a.VGradient(r, Face, FaceDark);
        a.HLine(r.Left, r.Right, r.Top, BorderLight);
        a.HLine(r.Left, r.Right, r.Top + 1, White);
    });
    TRect sizegrip = sheet.Place(12, 12, [](TArt& a, const TRect& r) {
        a.Fill(r, Magenta);
        // Six dots of 2 x 2 in a triangle towards the bottom-right corner. In the 12 x 12 picture
        // k = 0 gives (9, 9), k = 1 gives (9, 5) and (5, 9), and k = 2 gives (9, 1), (5, 5) and
        // (1, 9).
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j <= k; ++j) {
                int x = r.Right - 3 - 4 * j, y = r.Bottom - 3 - 4 * (k - j);
                a.Fill(TRect{x, y, x + 2, y + 2}, GrayText);
            }
    });
    TRect groupbox = sheet.Place(100, 64, [](TArt& a, const TRect& r) {
        a.Fill(r, Face);
        // The frame begins at row 8, the middle of the 16-row caption strip, so the caption's text
        // sits on the top line.
        a.SoftFrame(TRect{r.Left, r.Top + 8, r.Right, r.Bottom}, BorderLight, Face);
    });
    TRect scrollbox = sheet.Place(64, 48, [](TArt& a, const TRect& r) {
        a.Fill(r, Face);
        a.Bevel(r, BorderLight, White);
    });

    // Returns the entry so that callers can add a gripper or change the alignment. Several names
    // share the tool panel's face and differ in such extras only.
    auto addPanel = [&](const std::string& name, const TRect& face, int B) {
        auto* p = AddControl<TbsDataSkinPanelControl>(SD, name, 4);
        NinePart(p, face, B);
        Font(p, Text);
        p->Alignment = taCenter;
        p->GripperTransparentColor = ColorOf(Magenta);
        p->ButtonTransparentColor = ColorOf(Magenta);
        return p;
    };
    addPanel("panel", panel, 2);
    addPanel("toolpanel", toolpanel, 2);
    addPanel("bigtoolpanel", toolpanel, 2);
    addPanel("resizetoolpanel", toolpanel, 2)->GripperRect = gripper;
    auto* st = addPanel("statusbar", statusbar, 2);
    st->GripperRect = sizegrip;
    // The size grip's gaps are Magenta, the transparent colour set in addPanel, so the bar's
    // gradient shows between its dots.
    st->GripperTransparent = true;
    auto* gb = addPanel("groupbox", groupbox, 0);
    NinePart(gb, groupbox, 0);
    // Replaces the zero borders: 12 pixels at the top enclose the frame line at row 8, and 4 on
    // the other sides the rest of the frame. The client starts at 16, below the caption strip.
    gb->LTPoint = TPoint{4, 12};
    gb->RTPoint = TPoint{96, 12};
    gb->LBPoint = TPoint{4, 60};
    gb->RBPoint = TPoint{96, 60};
    gb->ClRect = TRect{2, 16, 98, 62};
    gb->CaptionRect = TRect{8, 0, 92, 16};
    gb->Alignment = taLeftJustify;

    auto* sbx = AddControl<TbsDataSkinScrollBoxControl>(SD, "scrollbox", 4);
    NinePart(sbx, scrollbox, 2);
}

// The roll-up panel: a caption bar with close and roll buttons, and its two rolled faces.
void PaintRollUpPanel(TSheet& sheet, TbsSkinData* SD)
{
    TRect expanel = sheet.Place(100, 80, [](TArt& a, const TRect& r) {
        a.Fill(r, Face);
        // The caption bar is the top 20 rows. The same gradient fills the 100 x 20 face for the
        // panel rolled up vertically, which is thus the caption bar alone.
        a.VGradient(TRect{r.Left, r.Top, r.Right, r.Top + 20}, Rgb(232, 236, 243), Rgb(214, 221, 232));
        a.SoftFrame(r, BorderLight, Magenta);
    });
    TRect rollv = sheet.Place(100, 20, [](TArt& a, const TRect& r) {
        a.VGradient(r, Rgb(232, 236, 243), Rgb(214, 221, 232));
        a.SoftFrame(r, BorderLight, Magenta);
    });
    TRect rollh = sheet.Place(20, 80, [](TArt& a, const TRect& r) {
        // Rolled horizontally the bar stands upright, so the gradient runs across it.
        a.HGradient(r, Rgb(232, 236, 243), Rgb(214, 221, 232));
        a.SoftFrame(r, BorderLight, Magenta);
    });
    auto exButton = [&](TState st, auto glyph) {
        return sheet.Place(12, 12, [=](TArt& a, const TRect& r) {
            // A flat colour about midway between the ends of the caption's gradient, so a resting
            // button hardly stands out from the bar.
            a.Fill(r, Rgb(224, 229, 237));
            if (st != stNormal) {
                a.Fill(r, st == stActive ? AccentLight : Mix(AccentLight, Accent, 80));
                a.SoftFrame(r, st == stActive ? AccentBorder : Accent, Rgb(224, 229, 237));
            }
            glyph(a, r, Text);
        });
    };
    // Places the normal, hover and pressed picture of one glyph and writes the rectangles straight
    // into the entry's fields through the references.
    auto trio = [&](auto glyph, TRect& n, TRect& ac, TRect& dn) {
        n = exButton(stNormal, glyph);
        ac = exButton(stActive, glyph);
        dn = exButton(stDown, glyph);
    };
    auto* ep = AddControl<TbsDataSkinExPanelControl>(SD, "expanel", 4);
    NinePart(ep, expanel, 2);
    // The top corners end at row 22, two pixels below the caption bar, so the bar is part of the
    // border and keeps its height. NinePart's bottom corners stay as they were.
    ep->LTPoint = TPoint{4, 22};
    ep->RTPoint = TPoint{96, 22};
    ep->ClRect = TRect{2, 20, 98, 78};
    ep->RollHSkinRect = rollh;
    ep->RollVSkinRect = rollv;
    ep->RollLeftOffset = 4;
    ep->RollRightOffset = 4;
    ep->RollTopOffset = 4;
    ep->RollBottomOffset = 4;
    // Stops at x = 70 and leaves the right 30 pixels of the bar for the buttons. On the upright
    // face the caption leaves out the top 20 rows in the same way.
    ep->RollVCaptionRect = TRect{4, 0, 70, 20};
    ep->RollHCaptionRect = TRect{0, 20, 20, 76};
    trio(GlyphOf(G_SMALLX), ep->CloseButtonRect, ep->CloseButtonActiveRect, ep->CloseButtonDownRect);
    trio(GlyphOf({"#..", "##.", "###", "##.", "#.."}), ep->HRollButtonRect, ep->HRollButtonActiveRect, ep->HRollButtonDownRect);
    trio(GlyphOf({"..#", ".##", "###", ".##", "..#"}), ep->HRestoreButtonRect, ep->HRestoreButtonActiveRect, ep->HRestoreButtonDownRect);
    trio(GlyphOf({"...#...", "..###..", ".#####."}), ep->VRollButtonRect, ep->VRollButtonActiveRect, ep->VRollButtonDownRect);
    trio(GlyphOf({".#####.", "..###..", "...#..."}), ep->VRestoreButtonRect, ep->VRestoreButtonActiveRect, ep->VRestoreButtonDownRect);
    ep->CaptionRect = TRect{4, 0, 70, 20};
    Font(ep, Text);
    ep->FontStyle = TFontStyles{fsBold};
}

// The control bar: bands with grips.
void PaintControlBar(TSheet& sheet, TbsSkinData* SD)
{
    TRect cbar = sheet.Place(64, 40, [](TArt& a, const TRect& r) { a.VGradient(r, FaceLight, Face); });
    TRect band = sheet.Place(60, 26, [](TArt& a, const TRect& r) {
        a.VGradient(r, White, Face);
        a.SoftFrame(r, BorderLight, Magenta);
    });
    // Dots of 2 x 2 every three rows, at 2, 5, ... 17, on the transparent colour so the band shows
    // between them. The other grip is the same pattern turned sideways.
    TRect hgrip = sheet.Place(6, 22, [](TArt& a, const TRect& r) {
        a.Fill(r, Magenta);
        for (int y = r.Top + 2; y < r.Bottom - 2; y += 3)
            a.Fill(TRect{r.Left + 2, y, r.Left + 4, y + 2}, GrayText);
    });
    TRect vgrip = sheet.Place(22, 6, [](TArt& a, const TRect& r) {
        a.Fill(r, Magenta);
        for (int x = r.Left + 2; x < r.Right - 2; x += 3)
            a.Fill(TRect{x, r.Top + 2, x + 2, r.Top + 4}, GrayText);
    });
    auto* ctb = AddControl<TbsDataSkinControlBar>(SD, "controlbar", 4);
    NinePart(ctb, cbar, 2);
    ctb->ItemRect = band;
    ctb->HGripRect = hgrip;
    ctb->VGripRect = vgrip;
    ctb->GripOffset1 = 2;
    ctb->GripOffset2 = 2;
    ctb->ItemOffset1 = 3;
    ctb->ItemOffset2 = 3;
    ctb->ItemStretchEffect = true;
    // Band and grips are both keyed on Magenta, so pixels of that colour let the bar behind show
    // through.
    ctb->ItemTransparent = true;
    ctb->ItemTransparentColor = ColorOf(Magenta);
    ctb->GripTransparent = true;
    ctb->GripTransparentColor = ColorOf(Magenta);
}

// Tabs and the page under them.
void PaintTabs(TSheet& sheet, TbsSkinData* SD)
{
    constexpr int TW = 64, TH = 22;
    // The states are used in a sense of their own: stActive and stFocused are the selected tab
    // without and with the focus, and stInActive is the tab under the mouse, as the entry's fields
    // below show.
    auto tab = [&](TState st) {
        return sheet.Place(TW, TH, [st](TArt& a, const TRect& r) {
            a.Fill(r, Face);
            // Unselected tabs start two rows lower, so the selected one stands taller than its
            // neighbours.
            TRect t{r.Left, r.Top + (st == stActive || st == stFocused ? 0 : 2), r.Right, r.Bottom};
            TRgb top = st == stActive || st == stFocused ? White : st == stNormal ? Rgb(228, 232, 238) : Rgb(240, 246, 254);
            a.VGradient(t, top, st == stActive || st == stFocused ? Face : Rgb(214, 220, 230));
            a.HLine(t.Left + 1, t.Right - 1, t.Top, st == stNormal ? BorderLight : st == stFocused ? Accent : Border);
            a.VLine(t.Left, t.Top + 1, t.Bottom, st == stNormal ? BorderLight : Border);
            a.VLine(t.Right - 1, t.Top + 1, t.Bottom, st == stNormal ? BorderLight : Border);
            // Unselected tabs get the page's border line along their bottom. The selected one goes
            // without it, so it seems to open into the page.
            if (st != stActive && st != stFocused)
                a.HLine(r.Left, r.Right, r.Bottom - 1, Border);
        });
    };
    TRect tabN = tab(stNormal), tabA = tab(stActive), tabF = tab(stFocused), tabM = tab(stInActive);
    // Fills the row beside the tabs. Its bottom line lies on the same row as that of the tabs, so
    // the page's border runs on without a step.
    TRect tabsBG = sheet.Place(16, TH, [](TArt& a, const TRect& r) {
        a.Fill(r, Face);
        a.HLine(r.Left, r.Right, r.Bottom - 1, Border);
    });
    TRect page = sheet.Place(100, 80, [](TArt& a, const TRect& r) {
        a.Fill(r, Face);
        a.Frame(r, Border);
        a.HLine(r.Left + 1, r.Right - 1, r.Top + 1, White);
    });
    TRect tclose, tcloseA, tcloseD;
    tclose = sheet.Place(10, 10, [](TArt& a, const TRect& r) { a.Fill(r, Magenta); a.Glyph(r, G_SMALLX, GrayText); });
    tcloseA = sheet.Place(10, 10, [](TArt& a, const TRect& r) { a.Fill(r, Magenta); a.Glyph(r, G_SMALLX, CloseRed); });
    tcloseD = sheet.Place(10, 10, [](TArt& a, const TRect& r) { a.Fill(r, Magenta); a.Glyph(r, G_SMALLX, CloseRedDark); });
    auto* tc = AddControl<TbsDataSkinTabControl>(SD, "tab", 4);
    tc->SkinRect = page;
    tc->TabRect = tabN;
    tc->ActiveTabRect = tabA;
    tc->FocusTabRect = tabF;
    tc->MouseInTabRect = tabM;
    tc->ClRect = TRect{2, 2, 98, 78};
    // Corners of 3 pixels hold the page's frame and the white line under its top edge, so both
    // keep their thickness when the page is stretched.
    tc->LTPoint = TPoint{3, 3};
    tc->RTPoint = TPoint{97, 3};
    tc->LBPoint = TPoint{3, 77};
    tc->RBPoint = TPoint{97, 77};
    tc->TabLeftOffset = 4;
    tc->TabRightOffset = 4;
    tc->TabsBGRect = tabsBG;
    tc->TabStretchEffect = true;
    tc->LeftStretch = tc->TopStretch = tc->RightStretch = tc->BottomStretch = true;
    tc->StretchEffect = true;
    Font(tc, Text);
    tc->ActiveFontColor = ColorOf(Text);
    tc->FocusFontColor = ColorOf(Text);
    tc->MouseInFontColor = ColorOf(AccentDark);
    // The entry from sheet 3, found by name, for the buttons that scroll the tabs.
    tc->UpDown = "hupdown";
    tc->FocusOffsetX = 3;
    tc->FocusOffsetY = 3;
    tc->CloseButtonRect = tclose;
    tc->CloseButtonActiveRect = tcloseA;
    tc->CloseButtonDownRect = tcloseD;
    tc->ButtonTransparent = true;
    tc->ButtonTransparentColor = ColorOf(Magenta);
    tc->DividerTransparentColor = ColorOf(Magenta);
    tc->MDIButtonsTransparentColor = ColorOf(Magenta);
}

// Gauges: a trough and a fill, across, upright and slim.
void PaintGauges(TSheet& sheet, TbsSkinData* SD)
{
    auto trough = [&](int w, int h) {
        return sheet.Place(w, h, [](TArt& a, const TRect& r) {
            a.Fill(r, Rgb(226, 229, 234));
            a.Frame(r, Border);
        });
    };
    auto fill = [&](int w, int h, bool vert) {
        return sheet.Place(w, h, [vert](TArt& a, const TRect& r) {
            if (vert)
                a.HGradient(r, Progress1, Progress2);
            else
                a.VGradient(r, Progress1, Progress2);
            a.Frame(r, Mix(Progress2, Black, 40));
        });
    };
    // Each fill is four pixels thinner than its trough, 14 for 18, 10 for 14, so it fits exactly
    // inside the two-pixel margin of ProgressArea without being scaled in that direction.
    TRect gface = trough(100, 18), gfill = fill(40, 14, false);
    TRect sface = trough(100, 14), sfill = fill(40, 10, false);
    TRect vface = trough(18, 100), vfill = fill(14, 40, true);
    auto addGauge = [&](const std::string& name, const TRect& face, const TRect& fillRect, bool vert) {
        auto* g = AddControl<TbsDataSkinGaugeControl>(SD, name, 4);
        // The caps have to lie along the direction in which the gauge grows, hence the two
        // helpers.
        if (vert)
            ThreeDown(g, face, 2, 2);
        else
            ThreeAcross(g, face, 2, 2);
        // For the 100 x 18 trough this is {2, 2, 98, 16}, relative to the gauge's face. The fill's
        // own rectangle is a position on the sheet.
        g->ProgressArea = TRect{2, 2, face.Width() - 2, face.Height() - 2};
        g->ProgressRect = fillRect;
        g->BeginOffset = 2;
        g->EndOffset = 2;
        g->Vertical = vert;
        Font(g, Text);
        g->ProgressTransparentColor = ColorOf(Magenta);
        g->ProgressStretch = true;
    };
    addGauge("gauge", gface, gfill, false);
    addGauge("statusgauge", sface, sfill, false);
    addGauge("vgauge", vface, vfill, true);
}

// Column header, labels and the status panel.
void PaintHeaderAndLabels(TSheet& sheet, TbsSkinData* SD)
{
    auto header = [&](TState st) {
        return sheet.Place(64, 20, [st](TArt& a, const TRect& r) {
            a.VGradient(r, st == stActive ? White : FaceLight, st == stDown ? FaceDark : st == stActive ? AccentLight : Face);
            a.HLine(r.Left, r.Right, r.Bottom - 1, Border);
            // The divider between two columns stops three pixels short of the top and the bottom,
            // so it reads as a separator and not as a button's frame.
            a.VLine(r.Right - 1, r.Top + 3, r.Bottom - 3, BorderLight);
        });
    };
    TRect hN = header(stNormal), hA = header(stActive), hD = header(stDown);
    TRect labelFace = sheet.Place(48, 18, [](TArt& a, const TRect& r) { a.Fill(r, Face); });
    TRect statusPanel = sheet.Place(60, 20, [](TArt& a, const TRect& r) {
        a.Fill(r, Face);
        a.Bevel(r, BorderLight, White);
    });
    auto* hb = AddControl<TbsDataSkinButtonControl>(SD, "header", 4);
    NinePart(hb, hN, 2);
    hb->ActiveSkinRect = hA;
    hb->DownSkinRect = hD;
    // Neither focus nor disabling has a picture of its own here; for a disabled header only the
    // text colour changes.
    hb->FocusedSkinRect = hN;
    hb->DisabledSkinRect = hN;
    Font(hb, Text);
    hb->ActiveFontColor = ColorOf(Text);
    hb->DownFontColor = ColorOf(Text);
    hb->DisabledFontColor = ColorOf(GrayText);
    hb->AnimateInterval = 25;
    auto* lab = AddControl<TbsDataSkinLabelControl>(SD, "label", 4);
    ThreeAcross(lab, labelFace, 2, 2);
    Font(lab, Text);
    auto* sp = AddControl<TbsDataSkinLabelControl>(SD, "statuspanel", 4);
    // A label entry like the one above, but with its bevel kept in two-pixel borders on all four
    // sides instead of caps at the ends.
    NinePart(sp, statusPanel, 2);
    Font(sp, Text);
}

// The grid's cells.
void PaintGrid(TSheet& sheet, TbsSkinData* SD)
{
    auto cell = [&](TState st) {
        return sheet.Place(60, 20, [st](TArt& a, const TRect& r) {
            // The normal state is the raised look of the fixed cells, not that of ordinary ones:
            // those have no picture and get BGColor and LinesColor.
            if (st == stNormal) {
                a.VGradient(r, FaceLight, Face);
                a.Bevel(r, White, BorderLight);
            } else {
                a.Fill(r, st == stFocused ? Accent : Mix(Accent, White, 60));
                a.Frame(r, AccentDark);
            }
        });
    };
    TRect fixedCell = cell(stNormal), selCell = cell(stActive), focusCell = cell(stFocused);
    auto* gr = AddControl<TbsDataSkinGridControl>(SD, "grid", 4);
    gr->FixedCellRect = fixedCell;
    gr->SelectCellRect = selCell;
    gr->FocusCellRect = focusCell;
    gr->FixedCellLeftOffset = 2;
    gr->FixedCellRightOffset = 2;
    gr->FixedCellTextRect = TRect{3, 0, 57, 20};
    gr->CellLeftOffset = 1;
    gr->CellRightOffset = 1;
    gr->CellTextRect = TRect{3, 0, 57, 20};
    gr->LinesColor = ColorOf(Rgb(216, 220, 226));
    gr->BGColor = ColorOf(White);
    Font(gr, Text);
    gr->SelectFontColor = ColorOf(White);
    gr->FocusFontColor = ColorOf(White);
    // The fixed cells have font fields of their own, which the Font helper does not touch, so they
    // are filled here.
    gr->FixedFontName = "Tahoma";
    gr->FixedFontHeight = 13;
    gr->FixedFontColor = ColorOf(Text);
    gr->CellStretchEffect = true;
    gr->FixedCellStretchEffect = true;
    gr->ShowFocus = true;
}

// The same scheme as PaintSheet3, for picture index 4. The tabs' "hupdown" comes from that other
// sheet, which works because it is named and not pointed to.
TSurfacePtr PaintSheet4(TbsSkinData* SD)
{
    TSheet sheet(256, Magenta);
    PaintPanels(sheet, SD);
    PaintRollUpPanel(sheet, SD);
    PaintControlBar(sheet, SD);
    PaintTabs(sheet, SD);
    PaintGauges(sheet, SD);
    PaintHeaderAndLabels(sheet, SD);
    PaintGrid(sheet, SD);
    return sheet.Render();
}

// Wraps a surface for the picture list. The bitmap is created with new and goes straight into
// FActivePictures at the one place that calls this.
TBitmap* PictureOf(TSurfacePtr s)
{
    auto* b = new TBitmap;
    b->SetSurface(std::move(s));
    return b;
}

} // namespace

// Fills SD from nothing: frame and mask, geometry, caption and buttons, then the sheets with their
// entries, the pictures, the palette and the texts. SD must not be null, and its picture, mask,
// popup and hint objects must exist, since they are used without a check.
void BuildDefaultSkin(TbsSkinData* SD)
{
    // Drops what an earlier skin left. The entries below are appended to lists, so without this a
    // second call would add every name twice.
    SD->ClearAll();
    SD->SkinName = "Default";
    SD->SkinComments = "Drawn in code by skingen";

    SD->FPictureName = "frame.bmp";
    SD->FMaskName = "mask.bmp";
    SD->FPicture->SetSurface(PaintFrame());
    SD->FMask->SetSurface(PaintMask());

    // The frame geometry.
    SD->LTPoint = TPoint{40, 40};
    // The corners cut out of the 160 x 120 frame are 40 x 40 at the top and 40 x 20 at the bottom.
    // They enclose the whole caption height and the rounded edges, so neither is distorted when
    // the window is resized.
    SD->RTPoint = TPoint{FrameW - 40, 40};
    SD->LBPoint = TPoint{40, FrameH - 20};
    SD->RBPoint = TPoint{FrameW - 40, FrameH - 20};
    SD->ClRect = FrameClient;
    // The client rectangle again: the cut corners all lie in the border outside it, so inside it
    // the mask is solid.
    SD->MaskRectArea = FrameClient;
    SD->HitTestLTPoint = TPoint{10, 10};
    SD->HitTestRTPoint = TPoint{FrameW - 10, 10};
    SD->HitTestLBPoint = TPoint{10, FrameH - 10};
    SD->HitTestRBPoint = TPoint{FrameW - 10, FrameH - 10};
    SD->CaptionRect = FrameCaption;
    SD->ButtonsOffset = 1;
    SD->BorderW = BorderW;
    SD->LeftStretch = SD->RightStretch = SD->TopStretch = SD->BottomStretch = true;
    // No inactive frame is painted. This flag and the brightness effect ask for that look to be
    // derived from the active picture.
    SD->AutoRenderingInActiveImage = true;
    SD->InActiveEffect = ieBrightness;

    // The caption text.
    auto* cap = AddObject<TbsDataSkinCaption>(SD, "caption");
    // One row more than FrameCaption above and below, {6, 4, 154, 26}. The text rectangle is
    // relative to it: {4, 0, 144, 22}.
    cap->SkinRect = TRect{FrameCaption.Left, 4, FrameCaption.Right, 26};
    cap->TextRct = TRect{4, 0, FrameCaption.Width() - 4, 22};
    Font(cap, Rgb(206, 220, 240));
    cap->FontStyle = TFontStyles{fsBold};
    cap->ActiveFontColor = ColorOf(White);
    cap->Alignment = taLeftJustify;
    cap->ShadowColor = ColorOf(FrameDark);
    cap->ActiveShadowColor = ColorOf(FrameDark);
    cap->Shadow = true;
    cap->AnimateInterval = 25;
    cap->GlowSize = 3;
    // No picture is supplied for this mask, which -1 says as it does in the entries without a
    // sheet.
    cap->QuickButtonAlphaMaskPictureIndex = -1;

    // Sheet 0 is painted first because the calls below copy the rectangles it writes into b.
    TCaptionButtons b;
    TSurfacePtr sheet0 = PaintSheet0(b);
    AddCaptionButton(SD, "closebutton", cmClose, TextOf("CLOSEBUTTON_HINT"), b.Close, nullptr);
    AddCaptionButton(SD, "minbutton", cmMinimize, TextOf("MINBUTTON_HINT"), b.Min, &b.MinRestore);
    AddCaptionButton(SD, "maxbutton", cmMaximize, TextOf("MAXBUTTON_HINT"), b.Max, &b.Restore);
    AddCaptionButton(SD, "rollupbutton", cmRollUp, TextOf("ROLLUPBUTTON_HINT"), b.RollUp, &b.RollDown);
    // The normal look is 16 x 16, smaller than the 26 x 20 of the other caption buttons.
    AddCaptionButton(SD, "sysmenubutton", cmSysMenu, TextOf("MENUBUTTON_HINT"), b.Sys, nullptr);
    AddCaptionButton(SD, "traybutton", cmMinimizeToTray, TextOf("TRAYBUTTON_HINT"), b.Tray, nullptr);

    // The position in this array becomes the picture's index in the skin, and the painters have
    // written those numbers into their entries already. Sheets cannot be swapped or left out
    // without changing the painters.
    TSurfacePtr sheets[5];
    sheets[0] = sheet0;
    sheets[1] = PaintSheet1(SD);
    // Although sheet 1's menu bar names these buttons, their pictures are on sheet 0, so they are
    // built from b.
    AddMenuBarButton(SD, "menubarsysmenubutton", cmSysMenu, TextOf("MENUBUTTON_HINT"), b.BarSys, nullptr);
    AddMenuBarButton(SD, "menubarclosebutton", cmClose, TextOf("CLOSEBUTTON_HINT"), b.BarClose, nullptr);
    AddMenuBarButton(SD, "menubarmaxbutton", cmMaximize, TextOf("MAXBUTTON_HINT"), b.BarMax, &b.BarRestore);
    AddMenuBarButton(SD, "menubarminbutton", cmMinimize, TextOf("MINBUTTON_HINT"), b.BarMin, &b.BarMinRestore);
    sheets[2] = PaintSheet2(SD);
    sheets[3] = PaintSheet3(SD);
    sheets[4] = PaintSheet4(SD);

    // Controls drawn by the platform: colours and fonts only.
    auto* std = AddControl<TbsDataSkinStdLabelControl>(SD, "stdlabel", -1);
    // The variable does not hide the namespace: a name in front of :: is looked up among
    // namespaces and types only, so std::to_string and std::string below still work.
    Font(std, Text);
    std->ActiveFontColor = ColorOf(Accent);
    auto* tv = AddControl<TbsDataSkinTreeView>(SD, "treeview", -1);
    // The tree and list views, like the rich edit, get a text colour and a background only; the
    // index -1 stands for no sheet.
    Font(tv, Text);
    tv->BGColor = ColorOf(White);
    auto* lv = AddControl<TbsDataSkinListView>(SD, "listview", -1);
    Font(lv, Text);
    lv->BGColor = ColorOf(White);
    auto* re = AddControl<TbsDataSkinRichEdit>(SD, "richedit", -1);
    Font(re, Text, 13);
    re->BGColor = ColorOf(White);
    auto* bv = AddControl<TbsDataSkinBevel>(SD, "bevel", -1);
    bv->LightColor = ColorOf(White);
    bv->DarkColor = ColorOf(BorderLight);

    // Adds pictures and names in step, so entry i of one list describes entry i of the other and
    // both follow the indices the entries use.
    for (int i = 0; i < 5; ++i) {
        SD->FActivePictures->Add(PictureOf(sheets[i]));
        SD->FActivePicturesNames->Add("sheet" + std::to_string(i) + ".bmp");
    }

    // Repeats the colours of the painted faces as a palette, so things coloured from it match the
    // skinned parts: selection, for instance, is the same Accent with white text as in the lists.
    TbsSkinColors* c = SD->SkinColors();
    c->SetcBtnFace(ColorOf(Face));
    c->SetcBtnText(ColorOf(Text));
    c->SetcWindow(ColorOf(White));
    c->SetcWindowText(ColorOf(Text));
    c->SetcHighLight(ColorOf(Accent));
    c->SetcHighLightText(ColorOf(White));
    c->SetcBtnHighLight(ColorOf(White));
    c->SetcBtnShadow(ColorOf(Border));
    // Exports the table as NAME=text lines. Names therefore must not contain an equals sign.
    for (const auto& [name, text] : Texts)
        SD->ResStringLines.push_back(std::string(name) + "=" + std::string(text));
    // Cleared last, once pictures, entries and texts are all in place.
    SD->Empty = false;
}
