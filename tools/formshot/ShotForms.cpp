// The program's forms as formshot builds them (caption, client area and the skin frame's properties of
// each), their skin, and what formshot tells and saves about them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "Codecs.h"
#include "FormShot.h"
#include "Headless.h"
#include "ImgList.h"
#include "MessageLoop.h"
#include "SysUtils.h"
#include "bsDefaultSkin.h"

namespace {

// One row per program form. BuildShotForm reads caption, sizes, position and icons from it;
// ClientWidth and ClientHeight first serve as outer bounds and are applied as client sizes once
// the window exists.
struct TFormKind {
    const char* Name;
    const char* Caption;
    int ClientWidth, ClientHeight;
    TPosition Position;
    TbsBorderIcons Icons;
};

// Every form is bsSingle without border icons of its own; the frame's icons differ.
const TFormKind Kinds[] = {
    {"main", "澜岳rOde格式视频转换器", 827, 489, poDesktopCenter, biMinimize},
    {"about", "关于", 368, 238, poDesigned, 0},
    {"options", "选项", 526, 464, poMainFormCenter, 0},
    {"preset", "选项设置", 510, 418, poMainFormCenter, 0},
    {"legacy", "设置选项", 1078, 474, poMainFormCenter, biSystemMenu | biMinimize | biMaximize | biRollUp},
};

// Compares names exactly, case included, and returns a pointer into the static table, so the
// caller must not free it. Null means no row: ParseShotOption accepts that for "plain" alone, and
// BuildShotForm then builds a generic form.
const TFormKind* KindOf(const std::string& Name)
{
    for (const TFormKind& k : Kinds)
        if (Name == k.Name)
            return &k;
    return nullptr;
}

// The caption and menu fonts every form of the program stores.
void SetProgramFonts(TbsSkinForm* F)
{
    TFont font;
    font.SetName("Arial");
    font.SetHeight(14);
    font.SetStyle(TFontStyles{fsBold});
    font.SetColor(clBtnText);
    F->SetDefCaptionFont(&font);
    // The inactive caption font reuses the same object, so it keeps face, height and bold and
    // differs in colour alone.
    font.SetColor(clBtnShadow);
    F->SetDefInActiveCaptionFont(&font);
    TFont menu;
    menu.SetName("Arial");
    menu.SetHeight(14);
    menu.SetColor(clWindowText);
    F->SetDefMenuItemFont(&menu);
    F->SetDefMenuItemHeight(20);
    F->SetUseSkinFontInMenu(true);
    F->SetUseSkinSizeInMenu(true);
}

// A form nobody shows: the application's main form when a script or the command line builds another.
const char* PlaceholderCaption = "formshot";

TForm* PlaceholderMainForm()
{
    // The first form made through CreateForm becomes the main form, so this must run before any
    // other form needs one. With a main form already there, nothing is created.
    if (!Application->MainForm()) {
        TForm* f = nullptr;
        Application->CreateForm(f);
        f->SetCaption(PlaceholderCaption);
    }
    return Application->MainForm();
}

// Where a form goes at its first show: its own rule, or the desktop's centre for a form that is to be
// centred over a main window that is not shown.
TPosition PositionOf(const TFormKind* Kind, const TShotOptions& O)
{
    // An explicit position, or a form without a table row, keeps the bounds that BuildShotForm
    // sets itself.
    if (O.Position || !Kind)
        return poDesigned;
    // The placeholder is recognised by its caption. MainForm() is dereferenced unchecked, so a
    // main form must exist by now; BuildShotForm creates one in both of its branches before it
    // calls this.
    if (Kind->Position == poMainFormCenter && Application->MainForm()->Caption() == PlaceholderCaption)
        return poDesktopCenter;
    return Kind->Position;
}

// Images of the quick buttons: squares of distinct colours.
TCustomImageList* QuickImages(TComponent* Owner, int Count)
{
    auto* il = new TCustomImageList(Owner);
    il->SetWidth(16);
    il->SetHeight(16);
    static const TColor colours[] = {0x3050E0, 0x30B040, 0xE08020, 0x9040C0, 0x20A0C0, 0x606060};
    for (int i = 0; i < Count; ++i) {
        TBitmap b;
        b.SetPixelFormat(pf32bit);
        b.SetSize(16, 16);
        // Six colours go round: the seventh image has the colour of the first.
        b.Canvas()->Brush()->SetColor(colours[i % 6]);
        b.Canvas()->FillRect(TRect{2, 2, 14, 14});
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Alpha is written by hand after the fill and must cover the same square. FillRect
                // excludes the right and bottom edges, so pixels 2 to 13 become opaque and a
                // margin of two pixels stays transparent.
                uint8_t* p = b.ScanLine(y) + x * 4;
                p[3] = (x >= 2 && x < 14 && y >= 2 && y < 14) ? 255 : 0;
            }
        il->Add(&b, nullptr);
    }
    return il;
}

}   // namespace

// ---------------------------------------------------------------------------------------------------------
// Options

bool ParseSize(const std::string& Text, TSize& Out)
{
    // Splits at the first x, so "640x480" gives 640 and 480. The npos test must come first,
    // because x + 1 would wrap to 0. Zero is accepted, negative numbers are not, and Out is left
    // alone on failure.
    const size_t x = Text.find('x');
    int w = 0, h = 0;
    if (x == std::string::npos || !TryStrToInt(Text.substr(0, x), w) || !TryStrToInt(Text.substr(x + 1), h) || w < 0 ||
        h < 0)
        return false;
    Out = TSize{w, h};
    return true;
}

// Flags take no value. A caller has to ask this before ParseShotOption, or the argument after the
// flag would be swallowed as its value.
bool IsShotFlag(const std::string& Arg) { return Arg == "--show-icon"; }

// The result tells whether Arg is a known option, not whether Value was good: a bad value still
// returns true and sets Error. Callers must test both, start with an empty Error, since success
// does not clear it, and drop O after an error, since it may already be changed.
bool ParseShotOption(const std::string& Arg, const std::string& Value, TShotOptions& O, std::string& Error)
{
    if (Arg == "--form") {
        // "plain" is the one accepted name without a row in Kinds.
        if (Value != "plain" && !KindOf(Value))
            Error = "unknown form " + Value;
        O.Form = Value;
    } else if (Arg == "--skin")
        O.Skin = Value;
    else if (Arg == "--client" || Arg == "--size") {
        TSize s;
        if (!ParseSize(Value, s))
            Error = "bad size " + Value;
        (Arg == "--client" ? O.Client : O.Size) = s;
    } else if (Arg == "--caption")
        O.Caption = Value;
    else if (Arg == "--border-icons") {
        static const std::map<std::string, TbsBorderIcons> names{
            {"sysmenu", biSystemMenu}, {"minimize", biMinimize}, {"maximize", biMaximize},
            {"rollup", biRollUp},      {"tray", biMinimizeToTray}};
        TbsBorderIcons icons = 0;
        if (Value == "all")
            icons = biSystemMenu | biMinimize | biMaximize | biRollUp | biMinimizeToTray;
        else if (Value != "none")
            for (size_t p = 0; p <= Value.size();) {
                // Walks the comma list; min turns "not found" into the end of the text. For
                // "sysmenu,tray" the pieces are 0 to 7 and 8 to 12, then p is 13 and the loop
                // ends. Because the loop runs while p <= size, an empty value or a trailing comma
                // yields an empty name, which is reported as unknown.
                const size_t comma = std::min(Value.find(',', p), Value.size());
                auto it = names.find(Value.substr(p, comma - p));
                if (it == names.end()) {
                    Error = "unknown border icon " + Value.substr(p, comma - p);
                    break;
                }
                icons |= it->second;
                p = comma + 1;
            }
        // Stored even when zero: "none" then takes away the icons of the form kind, while an
        // option not given leaves them as they are.
        O.BorderIcons = icons;
    } else if (Arg == "--border-style") {
        static const std::map<std::string, TFormBorderStyle> names{
            {"none", bsNone},     {"single", bsSingle},           {"sizeable", bsSizeable},
            {"dialog", bsDialog}, {"toolwindow", bsToolWindow},   {"sizetoolwin", bsSizeToolWin}};
        auto it = names.find(Value);
        if (it == names.end())
            Error = "unknown border style " + Value;
        else
            O.BorderStyle = it->second;
    } else if (Arg == "--quick-buttons") {
        int n = 0;
        // Accepts 0 to 16. Zero adds neither buttons nor an image list.
        if (!TryStrToInt(Value, n) || n < 0 || n > 16)
            Error = "bad quick-button count " + Value;
        O.QuickButtons = n;
    } else if (Arg == "--at") {
        TSize s;
        const size_t c = Value.find(',');
        int x = 0, y = 0;
        // Unlike a size, a position may be negative, which puts the form left of or above the
        // origin.
        if (c == std::string::npos || !TryStrToInt(Value.substr(0, c), x) || !TryStrToInt(Value.substr(c + 1), y))
            Error = "bad position " + Value;
        O.Position = TPoint{x, y};
    } else
        return false;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Building

void LoadShotSkin(TbsSkinData* Skin, const std::string& Source)
{
    // The two reserved words are tested before the text is taken as a file name, so a file called
    // "none" or "default" has to be given with a path.
    if (Source == "none") {
        Skin->ClearSkin();
        return;
    }
    if (Source == "default") {
        // Created without an owner, so no component would free it. The guard does so on the normal
        // return and also when loading throws.
        auto* stored = new TbsCompressedStoredSkin(nullptr);
        struct TFree {
            TbsCompressedStoredSkin* S;
            ~TFree() { TObject::Free(S); }
        } guard{stored};
        const std::span<const uint8_t> bytes = DefaultSkinData();
        TMemoryStream m;
        m.WriteBuffer(bytes.data(), bytes.size());
        // Writing leaves the stream at its end; without the rewind the load would find nothing to
        // read.
        m.SetPosition(0);
        stored->LoadFromCompressStream(&m);
        Skin->LoadCompressedStoredSkin(stored);
        return;
    }
    // The extension is compared in lower case, so ".SKN" also takes the compressed path. Any other
    // extension is loaded as an uncompressed skin.
    if (LowerCase(ExtractFileExt(Source)) == ".skn")
        Skin->LoadFromCompressedFile(Source);
    else
        Skin->LoadFromFile(Source);
}

// Works in a fixed order: create the form, set its properties in the loading scope, create the
// window, load the skin, then apply the requested sizes. The form is returned unshown. The form
// belongs to Application, and skin data, frame, hint and tray icon belong to the form, so the
// caller frees none of them.
TShotForm BuildShotForm(const TShotOptions& O)
{
    const TFormKind* kind = KindOf(O.Form);
    TShotForm s;
    // A "main" form becomes the application's main form if none exists yet. After "legacy", for
    // example, the placeholder already holds that role, and a later "main" is an ordinary form
    // owned by Application.
    if (O.Form == "main" && !Application->MainForm())
        Application->CreateForm(s.Form);
    else {
        PlaceholderMainForm();
        s.Form = new TForm(Application);
    }
    {
        TLoadingScope scope(s.Form);
        s.Form->SetBorderStyle(kind ? bsSingle : bsSizeable);
        // The form itself has no border icons; those to be seen come from the skin frame, set
        // below.
        s.Form->SetBorderIcons(0);
        s.Form->SetCaption(kind ? kind->Caption : "Form");
        s.Form->SetPosition(PositionOf(kind, O));
        // The client size stands in as the outer size here. It is put right after HandleNeeded,
        // when the window and its borders exist.
        s.Form->SetBounds(O.Position ? O.Position->X : 100, O.Position ? O.Position->Y : 80,
                          kind ? kind->ClientWidth : 400, kind ? kind->ClientHeight : 300);
        s.Skin = new TbsSkinData(s.Form);
        s.Skin->SetName("bsSkinData1");
        s.Frame = new TbsSkinForm(s.Form);
        s.Frame->SetName("bsSkinForm1");
        SetProgramFonts(s.Frame);
        if (kind)
            s.Frame->SetBorderIcons(kind->Icons);
        if (O.Form == "main") {
            auto* hint = new TbsSkinHint(s.Form);
            auto* tray = new TbsTrayIcon(s.Form);
            s.Frame->SetSkinHint(hint);
            s.Frame->SetTrayIcon(tray);
            s.Frame->SetMenusSkinData(s.Skin);
        } else if (O.Form == "about") {
            s.Frame->SetPositionInMonitor(bspDesktopCenter);
            // This client size differs from the 368 x 238 of the table. Being above zero, it makes
            // the checks after the skin load leave the form's size to the frame.
            s.Frame->SetClientWidth(350);
            s.Frame->SetClientHeight(230);
            s.Frame->SetShowIcon(true);
            s.Frame->SetAlphaBlendValue(0);
            s.Frame->SetMenusAlphaBlendValue(0);
            s.Frame->SetMagnetic(true);
            s.Frame->SetMagneticSize(10);
        }
        // The command-line choices follow the settings of the form kind so that they win over
        // them.
        if (O.BorderStyle)
            s.Form->SetBorderStyle(*O.BorderStyle);
        if (O.BorderIcons)
            s.Frame->SetBorderIcons(*O.BorderIcons);
        if (O.Caption)
            s.Form->SetCaption(*O.Caption);
        // The option can switch the icon on but not off; "about" has it on already.
        if (O.ShowIcon)
            s.Frame->SetShowIcon(true);
        if (O.QuickButtons > 0) {
            s.Frame->SetQuickImageList(QuickImages(s.Form, O.QuickButtons));
            for (int i = 0; i < O.QuickButtons; ++i) {
                TbsQuickButtonItem* q = s.Frame->QuickButtons()->Add();
                // Button i shows image i, so the list must hold at least as many images as there
                // are buttons; both loops run to O.QuickButtons. The hints count from 1.
                q->SetImageIndex(i);
                q->SetHint("Quick " + std::to_string(i + 1));
            }
        }
        // The reference is given by name, so the text must match the name set on s.Skin above.
        scope.Ref(s.Frame, &TbsSkinForm::SetSkinData, "bsSkinData1");
        // Ends loading before the window is created, so that HandleNeeded finds the properties
        // complete.
        scope.End();
    }
    s.Form->HandleNeeded();
    if (kind) {
        s.Form->SetClientWidth(kind->ClientWidth);
        s.Form->SetClientHeight(kind->ClientHeight);
    }
    LoadShotSkin(s.Skin, O.Skin);
    // The form's client area stands as designed, unless the frame keeps a client size of its own.
    if (kind && s.Frame->ClientWidth() <= 0)
        s.Form->SetClientWidth(kind->ClientWidth);
    if (kind && s.Frame->ClientHeight() <= 0)
        s.Form->SetClientHeight(kind->ClientHeight);
    // The client size comes first and the outer size second, so with both options given --size
    // decides the final window.
    if (O.Client) {
        s.Form->SetClientWidth(O.Client->cx);
        s.Form->SetClientHeight(O.Client->cy);
    }
    if (O.Size)
        s.Form->SetBounds(s.Form->Left(), s.Form->Top(), O.Size->cx, O.Size->cy);
    return s;
}

HWND MakeActivationSink()
{
    // The window is kept between calls. IsWindow is false for the initial 0 and for a window
    // destroyed since, so both cases create it anew.
    static HWND sink = 0;
    if (!IsWindow(sink)) {
        RegisterClass("TFormShotSink", 0, &DefWindowProc);
        sink = CreateWindowEx(0, "TFormShotSink", "", WS_POPUP, 0, 0, 1, 1, 0);
        ShowWindow(sink, SW_SHOWNOACTIVATE);
    }
    // Runs on every call, not just after creation. Showing the window did not activate it; this
    // takes the activation away from the program's forms, so that they can be seen inactive.
    SetForegroundWindow(sink);
    return sink;
}

// ---------------------------------------------------------------------------------------------------------
// What formshot tells

std::string SizeLine(TForm* Form)
{
    return "window " + std::to_string(Form->Width()) + "x" + std::to_string(Form->Height()) + " client " +
           std::to_string(Form->ClientWidth()) + "x" + std::to_string(Form->ClientHeight());
}

namespace {

// Prints the four edges, not a size. The helper of the same name in ShotX11.cpp prints width and
// height instead.
std::string RectText(const TRect& R)
{
    return std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) + "," +
           std::to_string(R.Bottom);
}

}   // namespace

std::vector<std::string> ObjectLines(TbsSkinForm* Frame)
{
    std::vector<std::string> out;
    for (int i = 0; i < Frame->ObjectCount(); ++i) {
        TbsActiveSkinObject* o = Frame->Objects(i);
        out.push_back(o->IDName + " " + RectText(o->ObjectRect) + (o->Visible ? " visible" : " hidden") +
                      (o->Enabled ? " enabled" : " disabled"));
    }
    // Without skin support the caption is not taken from the object list, so a line for it is
    // added from the default caption rectangle. A frame with no objects at all gets no such line.
    if (!Frame->FSkinSupport && Frame->ObjectCount() > 0)
        out.push_back("caption " + RectText(Frame->NewDefCaptionRect) + " visible enabled");
    return out;
}

std::vector<std::string> MenuLines(TbsSkinForm* Frame)
{
    std::vector<std::string> out;
    TbsSkinMenu* m = Frame->SkinMenu;
    // Either list may be null. Items appear in menu order, hidden ones are left out, and submenus
    // are not descended into.
    for (TMenuItem* list : {m->ShownItem(), m->ShownItem2()}) {
        if (!list)
            continue;
        for (int i = 0; i < list->Count(); ++i) {
            TMenuItem* it = list->Items(i);
            if (!it->Visible())
                continue;
            std::string line = it->Caption();
            // A shortcut of zero means that the item has none.
            if (it->ShortCut())
                line += " " + ShortCutToText(it->ShortCut());
            out.push_back(line);
        }
    }
    return out;
}

std::string StateLine(TShotForm& S)
{
    // Indexed by the window state, so the order must follow wsNormal, wsMinimized, wsMaximized.
    static const char* states[] = {"normal", "minimized", "maximized"};
    // Handle() would create a missing window, and asking for the state would then change it. With
    // h at 0, iconic and visible are reported as 0.
    const HWND h = S.Form->HandleAllocated() ? S.Form->Handle() : 0;
    return std::string("state=") + states[S.Frame->WindowState()] + " form=" + states[S.Form->WindowState()] +
           " rollup=" + (S.Frame->RollUpState() ? "1" : "0") + " iconic=" + (h && IsIconic(h) ? "1" : "0") +
           " visible=" + (h && IsWindowVisible(h) ? "1" : "0") + " active=" + (S.Form->Active() ? "1" : "0") +
           " bounds=" + std::to_string(S.Form->Left()) + "," + std::to_string(S.Form->Top()) + "," +
           std::to_string(S.Form->Width()) + "," + std::to_string(S.Form->Height());
}

int HitCodeAt(TbsSkinForm* Frame, TPoint P)
{
    // P counts from the window's top left corner, but WM_NCHITTEST carries screen coordinates: for
    // a form at 100,80 the point 5,3 is sent as 105,83. The frame's own tests below take P
    // unchanged.
    if (!Frame->SkinnableForm())
        return int(DefWindowProc(Frame->FForm->Handle(), WM_NCHITTEST, 0,
                                 PointToLParam(TPoint{P.X + Frame->FForm->Left(), P.Y + Frame->FForm->Top()})));
    return Frame->FSkinSupport ? Frame->SkinHitTest(P) : Frame->DefaultHitTest(P);
}

bool ObjectCentre(TbsSkinForm* Frame, const std::string& IDName, TPoint& Screen)
{
    // Object rectangles are relative to the window, the result is on the screen: a rectangle
    // 10,4,30,20 in a form at 100,80 gives 120,92. An unknown name returns false and leaves Screen
    // untouched.
    const int i = Frame->GetIndex(IDName);
    if (i < 0)
        return false;
    const TRect& r = Frame->Objects(i)->ObjectRect;
    Screen = TPoint{Frame->FForm->Left() + (r.Left + r.Right) / 2, Frame->FForm->Top() + (r.Top + r.Bottom) / 2};
    return true;
}

bool QuickButtonCentre(TbsSkinForm* Frame, int Index, TPoint& Screen)
{
    TbsQuickButtonItems* items = Frame->QuickButtons();
    if (Index < 0 || Index >= items->Count() || !items->Items(Index)->Visible())
        return false;
    const TRect& r = items->Items(Index)->ItemRect;
    // A button can be visible and still have an empty rectangle, which offers no point to aim at.
    if (r.Width() <= 0 || r.Height() <= 0)
        return false;
    Screen = TPoint{Frame->FForm->Left() + (r.Left + r.Right) / 2, Frame->FForm->Top() + (r.Top + r.Bottom) / 2};
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Pictures

namespace {

bool WritePng(const TSurface& S, const std::vector<uint8_t>& Alpha, const std::string& File)
{
    TBytes png;
    try {
        // Encoding comes before the file is opened, so a failure here leaves an existing file as
        // it was.
        png = EncodePng(S, Alpha.data(), 6);
    } catch (...) {
        return false;
    }
    std::ofstream f(File, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    // A file that could not be opened also ends up here as false, since writing to it sets the
    // stream's error state.
    return bool(f);
}

// Collects the fourth byte of each pixel, row by row without padding. The surface must therefore
// have 32 bits per pixel.
std::vector<uint8_t> AlphaOf(const TSurface& S)
{
    std::vector<uint8_t> alpha(size_t(S.Width()) * S.Height());
    for (int y = 0; y < S.Height(); ++y)
        for (int x = 0; x < S.Width(); ++x)
            alpha[size_t(y) * S.Width() + x] = S.ScanLine(y)[x * 4 + 3];
    return alpha;
}

// One colour per hit code (0x00RRGGBB).
uint32_t HitColour(int Code)
{
    switch (Code) {
    case HTCLIENT: return 0xF0F0F0;
    case HTCAPTION: return 0x3060C0;
    case HTLEFT: return 0xC03030;
    case HTRIGHT: return 0xE07070;
    case HTTOP: return 0x30A030;
    case HTBOTTOM: return 0x70D070;
    case HTTOPLEFT: return 0xC0C030;
    case HTTOPRIGHT: return 0xE0A020;
    case HTBOTTOMLEFT: return 0x30C0C0;
    case HTBOTTOMRIGHT: return 0xA030C0;
    case 19: return 0x202020;
    // Any code without a case of its own shows as magenta.
    default: return 0xFF00FF;
    }
}

}   // namespace

TSurfacePtr WindowPicture(HWND Window) { return CaptureWindowSurface(Window); }

TSurfacePtr HitMapPicture(TbsSkinForm* Frame)
{
    // The capture supplies the size and the alpha; its colours are not used. Null is passed on
    // when there is no capture.
    TSurfacePtr shot = CaptureWindowSurface(Frame->FForm->Handle());
    if (!shot)
        return nullptr;
    TSurfacePtr map = TSurface::Create(shot->Width(), shot->Height(), 32, true);
    for (int y = 0; y < shot->Height(); ++y)
        for (int x = 0; x < shot->Width(); ++x) {
            const uint32_t c = HitColour(HitCodeAt(Frame, TPoint{x, y}));
            uint8_t* p = map->ScanLine(y) + x * 4;
            // Bytes lie in the order blue, green, red: HTCAPTION's 0x3060C0 is stored as C0, 60,
            // 30.
            p[0] = uint8_t(c);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c >> 16);
            // Taking over the window's alpha gives the map the same outline as the picture of the
            // window.
            p[3] = shot->ScanLine(y)[x * 4 + 3];
        }
    return map;
}

bool SavePicture(const TSurface& Picture, const std::string& File) { return WritePng(Picture, AlphaOf(Picture), File); }

// Error is set when the golden file cannot be read or decoded. False with an empty Error means
// that too many pixels differ.
bool ComparePicture(const TSurface& Picture, const std::string& Golden, std::string& Error)
{
    std::ifstream f(Golden, std::ios::binary);
    if (!f) {
        Error = "cannot read " + Golden;
        return false;
    }
    const TBytes bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    TPngData g;
    try {
        g = DecodePng(bytes.data(), bytes.size());
    } catch (const std::exception& e) {
        Error = Golden + ": " + e.what();
        return false;
    }
    const TSurface* s = &Picture;
    const int w = s->Width(), h = s->Height();
    // The total spans the larger width and the larger height. Sizes 100 x 50 and 90 x 60 give
    // 6000, and the 1500 pixels outside the 90 x 50 overlap count as differing.
    const int64_t total = int64_t(std::max(w, g.Width)) * std::max(h, g.Height);
    int64_t differing = 0;
    for (int y = 0; y < std::max(h, g.Height); ++y)
        for (int x = 0; x < std::max(w, g.Width); ++x) {
            if (x >= w || y >= h || x >= g.Width || y >= g.Height) {
                ++differing;
                continue;
            }
            const uint8_t* p = s->ScanLine(y) + x * 4;
            // The golden picture has three bytes per pixel and a separate alpha array, the surface
            // has four. A golden file without alpha counts as opaque.
            const uint8_t* q = g.Pixels->ScanLine(y) + x * 3;
            const int ga = g.Alpha.empty() ? 255 : g.Alpha[size_t(y) * g.Width + x];
            // A channel may be off by 8; a difference of 9 in any one, alpha included, makes the
            // pixel differ, and it is counted once.
            if (std::abs(p[0] - q[0]) > 8 || std::abs(p[1] - q[1]) > 8 || std::abs(p[2] - q[2]) > 8 ||
                std::abs(p[3] - ga) > 8)
                ++differing;
        }
    std::printf("differing pixels %lld of %lld\n", static_cast<long long>(differing), static_cast<long long>(total));
    // Passes up to 0.2 percent, in whole numbers: of 60000 pixels 120 may differ, 121 may not.
    return differing * 1000 <= total * 2;
}
