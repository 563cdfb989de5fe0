// The periphery gallery: an 800 x 600 form with the hyperlink labels in their states, splitters both ways,
// group boxes, status bars with and without a size grip, a scroll box with its two bars, the skin's layer
// frame active and inactive, the two inactive overlays, and the skinned hint in each layout (plain box,
// skin frame, bold title with an image, over a rectangle). The hints are windows of their own: the picture
// shows them where they stand over the form.
#include "Headless.h"
#include "Lab.h"
#include "Menus.h"
#include "PngImage.h"
#include "TextEngine.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinExCtrls.h"
#include "bsSkinForm_Overlay.h"
#include "bsSkinHint.h"

namespace skinlab {

namespace {

// Pictures of windows over the form (captured while they show what the gallery wants) and where they stand.
struct TOverlay {
    TSurfacePtr Pixels;
    TRect Bounds;
};
std::vector<TOverlay> GOverlays;

} // namespace

namespace {

// Hyperlink labels: plain, hovered, glowing while hovered, without underline, disabled; skinned and not.
void AddLinks(TLabForm* f)
{
    struct TLink {
        const char* Name;
        bool Skinned, Hover, Glow, Underline, Enabled;
    } links[] = {{"Link1", true, false, false, true, true},  {"Link2", true, true, false, true, true},
                 {"Link3", true, true, true, true, true},    {"Link4", true, false, false, false, true},
                 {"Link5", true, false, false, true, false}, {"Link6", false, false, false, true, true},
                 {"Link7", false, true, false, true, true},  {"Link8", false, false, false, true, false}};
    int y = 10;
    for (const TLink& l : links) {
        auto* link = PutNamed<TbsSkinLinkLabel>(f, f, l.Name, 10, y, 150, 24);
        link->SetCaption(l.Skinned ? "访问主页" : "发送邮件");
        link->DefaultFont()->SetHeight(-13);
        link->Font()->SetHeight(-13);
        link->SetGlowEffect(l.Glow);
        link->SetGlowSize(4);
        link->SetUseUnderLine(l.Underline);
        link->SetEnabled(l.Enabled);
        if (l.Skinned)
            link->SetSkinData(LabSkin());
        if (l.Hover)
            link->Perform(CM_MOUSEENTER, 0, 0);
        y += l.Glow ? 30 : 24;
    }
}

// Splitters both ways beside the panels they resize, skinned and (bevelled) plain.
void AddSplitters(TLabForm* f)
{
    auto* across = PutNamed<TPanel>(f, f, "SplitArea1", 180, 10, 150, 200);
    across->SetBevelOuter(bvNone);
    auto* left = PutNamed<TbsSkinPanel>(across, f, "SplitLeft", 0, 0, 80, 200);
    left->SetAlign(alLeft);
    left->SetSkinData(LabSkin());
    auto* vs = PutNamed<TbsSkinSplitter>(across, f, "VSplitter", 80, 0, 10, 200);
    vs->SetAlign(alLeft);
    vs->SetSkinData(LabSkin());
    auto* down = PutNamed<TPanel>(f, f, "SplitArea2", 340, 10, 160, 200);
    down->SetBevelOuter(bvNone);
    auto* top = PutNamed<TbsSkinPanel>(down, f, "SplitTop", 0, 0, 160, 60);
    top->SetAlign(alTop);
    top->SetSkinData(LabSkin());
    auto* hs = PutNamed<TbsSkinSplitter>(down, f, "HSplitter", 0, 60, 160, 10);
    hs->SetAlign(alTop);
    hs->SetSkinDataName("hsplitter");
    hs->SetSkinData(LabSkin());
    auto* middle = PutNamed<TbsSkinPanel>(down, f, "SplitMiddle", 0, 70, 160, 60);
    middle->SetAlign(alTop);
    middle->SetSkinData(LabSkin());
    auto* plainSplit = PutNamed<TbsSkinSplitter>(down, f, "PlainSplitter", 0, 130, 160, 8);
    plainSplit->SetAlign(alTop);
    plainSplit->SetBeveled(true);
    plainSplit->ChangeSkinData();
}

// Group boxes: skinned and plain.
void AddGroupBoxes(TLabForm* f)
{
    auto* g1 = PutNamed<TbsSkinGroupBox>(f, f, "Group1", 510, 10, 280, 100);
    g1->SetCaption("视频选项");
    g1->SetSkinData(LabSkin());
    auto* g2 = PutNamed<TbsSkinGroupBox>(f, f, "Group2", 510, 120, 280, 90);
    g2->SetCaption("音频选项");
}

// A scroll box with a child taller and wider than it, scrolled a little, and its two bars.
void AddScrollBox(TLabForm* f)
{
    auto* box = PutNamed<TbsSkinScrollBox>(f, f, "ScrollBox", 180, 230, 250, 150);
    box->SetSkinData(LabSkin());
    auto* vbar = PutNamed<TbsSkinScrollBar>(f, f, "BoxV", 430, 230, 19, 150);
    vbar->SetKind(sbVertical);
    vbar->SetSkinDataName("vscrollbar");
    vbar->SetSkinData(LabSkin());
    auto* hbar = PutNamed<TbsSkinScrollBar>(f, f, "BoxH", 180, 380, 250, 19);
    hbar->SetSkinData(LabSkin());
    auto* content = PutNamed<TbsSkinPanel>(box, f, "BoxContent", 0, 0, 400, 300);
    content->SetCaption("预览");
    content->SetSkinData(LabSkin());
    box->SetVScrollBar(vbar);
    box->SetHScrollBar(hbar);
    box->UpDateScrollRange();
    box->VScroll(40);
    box->HScroll(30);
}

// Status bars: a skinned one with its grip at the bottom of the form, a plain one above it.
void AddStatusBars(TLabForm* f)
{
    auto* plainBar = PutNamed<TbsSkinStatusBar>(f, f, "StatusPlain", 0, 0, 800, 21);
    plainBar->SetSizeGrip(true);
    plainBar->SetCaption("就绪");
    auto* bar = PutNamed<TbsSkinStatusBar>(f, f, "Status", 0, 0, 800, 21);
    bar->SetSizeGrip(true);
    bar->SetSkinData(LabSkin());
    bar->SetTop(600);
    auto* barText = PutNamed<TbsSkinStdLabel>(bar, f, "StatusText", 6, 3, 200, 16);
    barText->SetCaption("共 3 个任务");
    barText->SetSkinData(LabSkin());
    ProcessPendingMessages();
}

// The skin's layer frame (when it has one) drawn by the border around a 110 x 50 form, active and
// inactive, the form's part white.
void AddLayerFrames(TLabForm* f)
{
    if (LabSkin()->LayerFrame->PictureIndex != -1) {
        auto* border = new TbsFormLayerBorder(f);
        border->InitFrame(LabSkin(), f);
        int top = 230;
        for (bool active : {true, false}) {
            border->SetActive(active, false);
            const TRect outer = border->OuterRect(0, 0, 110, 50);
            TBitmap pic;
            pic.SetPixelFormat(pf24bit);
            pic.SetSize(outer.Width(), outer.Height());
            pic.Canvas()->Brush()->SetColor(f->Color());
            pic.Canvas()->FillRect(TRect{0, 0, outer.Width(), outer.Height()});
            pic.Canvas()->Brush()->SetColor(clWhite);
            pic.Canvas()->FillRect(TRect{-outer.Left, -outer.Top, -outer.Left + 110, -outer.Top + 50});
            border->Draw(pic.Canvas(), 0, 0, outer.Width(), outer.Height());
            auto* img = PutNamed<TImage>(f, f, active ? "LayerActive" : "LayerInActive", 10, top, outer.Width(),
                                         outer.Height());
            img->Picture()->Assign(&pic);
            top += outer.Height() + 8;
        }
    }
}

// The inactive overlays over two small forms: blurred and veiled with the form's background.
void AddInactiveOverlays(TLabForm* f)
{
    int hostLeft = 10;
    for (TbsClientInActiveEffect effect : {bsieBlur, bsieSemiTransparent}) {
        auto* host = new TForm(f);
        host->SetParent(f);
        host->SetBorderStyle(bsNone);
        host->SetColor(TColor(RGB(0xF0, 0xE0, 0xC0)));
        host->SetBounds(hostLeft, 460, 75, 100);
        Controls[effect == bsieBlur ? "OverlayBlur" : "OverlayVeil"] = host;
        auto* inner =
            PutNamed<TbsSkinPanel>(host, f, effect == bsieBlur ? "OverlayBlurPanel" : "OverlayVeilPanel", 8, 8, 59, 40);
        inner->SetCaption("预览");
        inner->SetSkinData(LabSkin());
        auto* mark =
            PutNamed<TPanel>(host, f, effect == bsieBlur ? "OverlayBlurMark" : "OverlayVeilMark", 8, 56, 59, 36);
        mark->SetBevelOuter(bvNone);
        mark->SetColor(TColor(RGB(0x20, 0x60, 0xC0)));
        host->Show();
        ProcessPendingMessages();
        auto* overlay = new TbsClientInActivePanel(host);
        overlay->ShowPanel(host, effect);
        hostLeft += 85;
    }
}

// The hints, one per layout, each its own component on the gallery (the lab's main form).
void ShowHints(TLabForm* f)
{
    auto hint = [&](bool Skinned) {
        auto* h = new TbsSkinHint(f);
        h->SetActive(false);
        h->DefaultFont()->SetHeight(-13);
        if (Skinned)
            h->SetSkinData(LabSkin());
        return h;
    };
    TbsSkinHint* plain = hint(false);
    TbsSkinHint* skinned = hint(true);
    auto* images = new TImageList(f);
    images->SetWidth(16);
    images->SetHeight(16);
    TBitmap icon;
    icon.SetPixelFormat(pf24bit);
    icon.SetSize(16, 16);
    icon.Canvas()->Brush()->SetColor(TColor(RGB(40, 120, 200)));
    icon.Canvas()->FillRect(Rect(0, 0, 16, 16));
    icon.Canvas()->Brush()->SetColor(clWhite);
    icon.Canvas()->FillRect(Rect(5, 3, 11, 13));
    images->Add(&icon, nullptr);
    auto show = [&](TbsSkinHint* h, const std::function<void()>& Activate) {
        h->SetActive(true);
        Activate();
        TRect r;
        GetWindowRect(h->HW->Handle(), &r);
        GOverlays.push_back(TOverlay{CaptureWindowSurface(h->HW->Handle()), r});
        h->HideHint();
        h->SetActive(false);
    };
    show(plain, [&] { plain->ActivateHint(TPoint{480, 240}, "开始转换@F5"); });
    show(skinned, [&] { skinned->ActivateHint(TPoint{480, 300}, "开始转换@F5"); });
    TbsSkinHint* titled = hint(true);
    show(titled, [&] { titled->ActivateHintEx(TPoint{600, 240}, "转换", "把列表中的文件@转换为所选格式", 0, images); });
    TbsSkinHint* framed = hint(true);
    show(framed, [&] { framed->HW->ActivateHintFromRect(Rect(600, 380, 760, 400), "停止", true); });
    TbsSkinHint* plainTitled = hint(false);
    show(plainTitled, [&] { plainTitled->ActivateHintEx(TPoint{480, 420}, "标题", "无皮肤的提示", 0, images); });
    ProcessPendingMessages();
}

} // namespace

TForm* BuildPeripheryGallery(bool TestFont)
{
    if (TestFont)
        SetFontSubstitute("*", "PlatformTest");
    GOverlays.clear();
    TLabForm* f = nullptr;
    if (!Application->MainForm())
        Application->CreateForm(f);
    else
        f = new TLabForm(Application);
    f->SetBorderStyle(bsNone);
    f->SetBounds(0, 0, 800, 600);
    f->Font()->SetHeight(-13);
    f->SetColor(clBtnFace);
    Controls["Gallery"] = f;
    f->Show();
    AddLinks(f);
    AddSplitters(f);
    AddGroupBoxes(f);
    AddScrollBox(f);
    AddStatusBars(f);
    AddLayerFrames(f);
    AddInactiveOverlays(f);
    ShowHints(f);
    return f;
}

bool RenderPeripheryGallery(TForm* Form, const std::string& Path)
{
    TSurfacePtr base = CaptureWindowSurface(Form->Handle());
    if (!base)
        return false;
    TRect fr;
    GetWindowRect(Form->Handle(), &fr);
    // Every overlay window over the form where it stands, with the form's alpha kept.
    for (const TOverlay& o : GOverlays) {
        const TSurface* s = o.Pixels.get();
        if (!s)
            continue;
        const TRect& r = o.Bounds;
        for (int y = 0; y < s->Height(); ++y) {
            const int by = r.Top - fr.Top + y;
            if (by < 0 || by >= base->Height())
                continue;
            const uint8_t* src = s->ScanLine(y);
            uint8_t* dst = base->ScanLine(by);
            for (int x = 0; x < s->Width(); ++x) {
                const int bx = r.Left - fr.Left + x;
                if (bx < 0 || bx >= base->Width() || src[x * 4 + 3] == 0)
                    continue;
                std::copy_n(src + x * 4, 3, dst + bx * 4);
            }
        }
    }
    return SaveSurfacePng(*base, Path);
}

} // namespace skinlab
