// The gallery: an 800 x 600 form with every control of the lab in its telling states, captioned with the
// texts of the main window and the options dialog.
#include "Lab.h"

#include "TextEngine.h"

namespace skinlab {

namespace {

// Builds one control and hands it back for further set-up. Owner decides its lifetime by the usual
// component rule (here the form, even for controls nested in a panel), while Parent decides where
// it sits, so X and Y count from the parent's corner. The parent is set before the bounds.
template <class T>
T* Put(TWinControl* Parent, TComponent* Owner, int X, int Y, int W, int H, const std::string& Caption = std::string())
{
    T* c = new T(Owner);
    c->SetParent(Parent);
    c->SetBounds(X, Y, W, H);
    // An empty Caption means "don't touch it": the control keeps whatever caption its constructor
    // gave it.
    if (!Caption.empty())
        c->SetCaption(Caption);
    return c;
}

// Skinned controls take the lab's skin once placed (their entry may fix their size).
template <class T>
T* Skinned(TWinControl* Parent, TComponent* Owner, int X, int Y, int W, int H, const std::string& Caption = std::string())
{
    // The skin is attached while the control still has its default entry. A caller that then picks
    // another one with SetSkinDataName must follow it with ChangeSkinData, as the callers below
    // do.
    T* c = Put<T>(Parent, Owner, X, Y, W, H, Caption);
    c->SetSkinData(LabSkin());
    return c;
}

// A vertical bar: kind, entry and default size are set before it takes the skin (which applies them).
TbsSkinScrollBar* VerticalBar(TWinControl* Parent, TComponent* Owner, int X, int Y, int H)
{
    // Put rather than Skinned, because Skinned would attach the skin before the kind, entry and
    // default size are known. The width is 19 in both the bounds and the default width; change
    // them together.
    auto* v = Put<TbsSkinScrollBar>(Parent, Owner, X, Y, 19, H);
    v->SetKind(sbVertical);
    v->SetSkinDataName("vscrollbar");
    v->SetDefaultWidth(19);
    v->SetDefaultHeight(0);
    v->SetSkinData(LabSkin());
    return v;
}

}   // namespace

// Makes an image list owned by Owner with one Size x Size image per colour, in the order given, so
// an image index is the colour's position in the list. Framed puts a dark 2 pixel border round
// each square: at Size 24 the colour then fills 2 to 22, 20 pixels across. AddToolBar leaves
// Framed out and relies on the default in the function's declaration.
TImageList* SquareList(TComponent* Owner, int Size, std::initializer_list<uint32_t> Colours, bool Framed)
{
    auto* il = new TImageList(Owner);
    il->SetWidth(Size);
    il->SetHeight(Size);
    for (uint32_t rgb : Colours) {
        TBitmap b;
        b.SetPixelFormat(pf24bit);
        b.SetSize(Size, Size);
        TCanvas* c = b.Canvas();
        const int inset = Framed ? 2 : 0;
        if (Framed) {
            c->Brush()->SetColor(TColor(RGB(40, 40, 40)));
            c->FillRect(Rect(0, 0, Size, Size));
        }
        // The colours are written 0xRRGGBB, but a TColor keeps red in its lowest byte, so the
        // channels are taken apart and passed to RGB: 0x3A7BD5 gives 0x3A, 0x7B, 0xD5 and ends up
        // as 0xD57B3A.
        c->Brush()->SetColor(TColor(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF)));
        c->FillRect(Rect(inset, inset, Size - inset, Size - inset));
        il->Add(&b, nullptr);
    }
    return il;
}

namespace {

// The main window's tool bar: flat speed buttons with the bar's images, a divider, skinned buttons.
void AddToolBar(TLabForm* f)
{
    TImageList* tools = SquareList(f, 24, {0x3A7BD5, 0x2E9E44, 0xD5503A, 0x9B59B6, 0xE6A100, 0x16A0A0});
    // Runs parallel to the normal list: the same index holds a lighter shade of the same colour,
    // so keep both lists in the same order.
    TImageList* hot = SquareList(f, 24, {0x7FB2FF, 0x6FD884, 0xFF8C78, 0xC79AE0, 0xFFCE5A, 0x5FD6D6});
    TImageList* small = SquareList(f, 16, {0x3A7BD5, 0xD5503A, 0x2E9E44});
    auto* bar = Skinned<TbsSkinToolBar>(f, f, 0, 0, 800, 69);
    bar->SetSkinDataName("resizetoolpanel");
    bar->SetImages(tools);
    bar->SetHotImages(hot);
    bar->ChangeSkinData();
    const char* names[] = {"添加", "删除", "清空", "设置", "帮助"};
    TbsSkinSpeedButton* speed[5];
    for (int i = 0; i < 5; ++i) {
        // Buttons are 56 wide on a 58 pitch, leaving 2 pixels between them. The last one starts at
        // 4 + 4 * 58 = 236 and ends at 292, just short of the divider at 296.
        speed[i] = Skinned<TbsSkinSpeedButton>(bar, f, 4 + i * 58, 4, 56, 60, names[i]);
        speed[i]->SetSkinDataName("resizetoolbutton");
        speed[i]->SetLayout(blGlyphTop);
        // Only an index is set here; the pictures come from the two lists given to the bar above.
        speed[i]->SetImageIndex(i);
        speed[i]->SetFlat(true);
        speed[i]->ChangeSkinData();
    }
    speed[1]->SetTransparentNoRepaint(false);
    // The hover flag is set by hand, so the button counts as hot without a real pointer over it.
    // The same trick serves the other hot controls in the gallery.
    speed[1]->FMouseIn = true;
    // The group comes before Down: in the VCL a speed button with group index 0 doesn't stay down.
    speed[2]->SetGroupIndex(1);
    speed[2]->SetDown(true);
    speed[2]->SetTransparentNoRepaint(false);
    speed[3]->SetEnabled(false);
    auto* divider = Put<TbsSkinBevel>(bar, f, 296, 0, 25, 50);
    divider->SetShape(bsLeftLine);
    divider->SetDividerMode(true);
    divider->SetSkinData(LabSkin());
    const char* runs[] = {"开始", "暂停", "停止"};
    TbsSkinButton* run[3];
    for (int i = 0; i < 3; ++i) {
        run[i] = Skinned<TbsSkinButton>(bar, f, 326 + i * 82, 0, 78, 30, runs[i]);
        run[i]->SetSkinDataName("resizetoolbutton");
        // Unlike the speed buttons, these get an image list of their own, with 16 pixel images to
        // suit the 30 pixel height.
        run[i]->SetImageList(small);
        run[i]->SetImageIndex(i);
        run[i]->SetCanFocused(false);
        run[i]->ChangeSkinData();
    }
    run[1]->SetEnabled(false);
    run[2]->FMouseIn = true;
    auto* transparentRun = Skinned<TbsSkinButton>(bar, f, 580, 0, 78, 30, "继续");
    transparentRun->SetSkinDataName("resizetoolbutton");
    transparentRun->SetTransparent(true);
    transparentRun->SetCanFocused(false);
    transparentRun->ChangeSkinData();
}

// A narrow tool bar whose content scrolls, one step along.
void AddScrollingToolBar(TLabForm* f)
{
    auto* scroller = Skinned<TbsSkinToolBar>(f, f, 0, 72, 380, 34);
    scroller->CanScroll = true;
    scroller->SetScrollOffset(30);
    // Nine buttons on a 56 pitch end at 2 + 8 * 56 + 54 = 504, well past the bar's width of 380,
    // so there is something to scroll.
    for (int i = 0; i < 9; ++i) {
        auto* b = Skinned<TbsSkinSpeedButton>(scroller, f, 2 + i * 56, 4, 54, 26, "按钮" + std::to_string(i + 1));
        b->ChangeSkinData();
    }
    // The range is worked out after the buttons are placed and before the step, since both depend
    // on how far the content reaches.
    scroller->UpdateScrollRange();
    scroller->ScrollStep(1);
}

// Push buttons: normal, hot, pressed, focused, default, disabled, grouped, checked, glyph strip.
void AddPushButtons(TLabForm* f)
{
    auto* browse = Skinned<TbsSkinButton>(f, f, 390, 76, 80, 25, "浏览...");
    browse->SetSkinDataName("resizebutton");
    browse->ChangeSkinData();
    auto* open = Skinned<TbsSkinButton>(f, f, 476, 76, 80, 25, "打开(&O)");
    open->SetSkinDataName("resizebutton");
    open->ChangeSkinData();
    open->FMouseIn = true;
    auto* pressed = Skinned<TbsSkinButton>(f, f, 562, 76, 75, 25, "确定");
    pressed->FMouseIn = true;
    pressed->SetDown(true);
    auto* def = Skinned<TbsSkinButton>(f, f, 643, 76, 75, 25, "设置");
    def->SetDefault(true);
    def->FMouseIn = true;
    auto* disabled = Skinned<TbsSkinButton>(f, f, 724, 76, 72, 25, "退出");
    disabled->SetEnabled(false);
    auto* cancel = Skinned<TbsSkinButton>(f, f, 390, 108, 80, 25, "取消");
    cancel->SetCancel(true);
    auto* g1 = Skinned<TbsSkinButton>(f, f, 476, 108, 56, 25, "视频");
    auto* g2 = Skinned<TbsSkinButton>(f, f, 536, 108, 56, 25, "音频");
    // Both buttons join the group before one is pressed, so that SetDown acts on a complete group.
    g1->SetGroupIndex(2);
    g2->SetGroupIndex(2);
    g2->SetDown(true);
    auto* checked = Skinned<TbsSkinButton>(f, f, 598, 108, 60, 25, "静音");
    checked->SetCheckedMode(true);
    checked->SetDown(true);
    auto* glyph = Skinned<TbsSkinButton>(f, f, 664, 108, 132, 25, "播放");
    // Four 16 x 16 frames side by side, each a 10 x 10 square on magenta. The second is grey,
    // matching the VCL order in which the second glyph is the disabled one. The magenta reaches
    // the corners, where the VCL looks for a bitmap's transparent colour.
    TBitmap strip;
    strip.SetPixelFormat(pf24bit);
    strip.SetSize(64, 16);
    for (int i = 0; i < 4; ++i) {
        static const uint32_t colours[] = {0x2E9E44, 0x9A9A9A, 0x1F5FBF, 0xE6A100};
        strip.Canvas()->Brush()->SetColor(TColor(RGB(255, 0, 255)));
        strip.Canvas()->FillRect(Rect(i * 16, 0, i * 16 + 16, 16));
        const uint32_t c = colours[i];
        strip.Canvas()->Brush()->SetColor(TColor(RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF)));
        strip.Canvas()->FillRect(Rect(i * 16 + 3, 3, i * 16 + 13, 13));
    }
    glyph->SetGlyph(&strip);
    // Tells the button to cut the 64 pixel strip into four frames of 16 rather than treat it as
    // one wide picture.
    glyph->SetNumGlyphs(4);
}

// Panels: plain, captioned group box, rolled up, check caption, group frame over the parent.
void AddPanels(TLabForm* f)
{
    auto* plain = Skinned<TbsSkinPanel>(f, f, 4, 112, 180, 90);
    auto* plainLabel = Put<TbsSkinStdLabel>(plain, f, 10, 10, 120, 17, "输出格式：");
    plainLabel->SetSkinData(LabSkin());
    auto* plainLabel2 = Put<TbsSkinStdLabel>(plain, f, 10, 34, 120, 17, "输出目录：");
    plainLabel2->SetSkinData(LabSkin());
    plainLabel2->SetEnabled(false);
    auto* text = Put<TbsSkinTextLabel>(plain, f, 10, 56, 160, 30);
    TStringList lines;
    lines.Add("视频缩放：");
    lines.Add("视频帧率：");
    text->SetLines(&lines);
    text->SetSkinData(LabSkin());
    auto* preview = Skinned<TbsSkinPanel>(f, f, 190, 112, 190, 90, "视频预览");
    preview->SetSkinDataName("groupbox");
    preview->SetCaptionMode(true);
    preview->ChangeSkinData();
    auto* inPreview = Skinned<TbsSkinCheckRadioBox>(preview, f, 12, 30, 160, 22, "无视频");
    inPreview->SetChecked(true);
    auto* rolled = Skinned<TbsSkinPanel>(f, f, 4, 208, 180, 90, "预置选项");
    rolled->SetSkinDataName("groupbox");
    rolled->SetCaptionMode(true);
    rolled->SetRollUpMode(true);
    rolled->ChangeSkinData();
    Skinned<TbsSkinCheckRadioBox>(rolled, f, 12, 30, 150, 22, "静音");
    // Rolled up once its child is in place. The layout depends on it: at its full height of 90 the
    // panel would reach 298 and collide with the next one, which starts at 240.
    rolled->SetRollUpState(true);
    auto* checkPanel = Skinned<TbsSkinPanel>(f, f, 4, 240, 180, 92, "转换选项");
    checkPanel->SetSkinDataName("groupbox");
    checkPanel->SetCaptionMode(true);
    checkPanel->SetCheckedMode(true);
    checkPanel->ChangeSkinData();
    Skinned<TbsSkinCheckRadioBox>(checkPanel, f, 12, 30, 160, 22, "自动音频采样率");
    Skinned<TbsSkinCheckRadioBox>(checkPanel, f, 12, 56, 160, 22, "自动音频比特率");
    // Cleared after both children are added, so the unchecked state applies to a panel that
    // already has content.
    checkPanel->SetChecked(false);
    auto* frame = Skinned<TbsSkinPanel>(f, f, 190, 208, 190, 124, "转换工作完成后");
    frame->SetTransparentMode(true);
    frame->SetCaptionMode(true);
    const char* after[] = {"自动打开输出文件夹", "自动关闭计算机", "不进行任何操作"};
    for (int i = 0; i < 3; ++i) {
        auto* r = Skinned<TbsSkinCheckRadioBox>(frame, f, 10, 24 + i * 30, 176, 24, after[i]);
        r->SetSkinDataName("radiobox");
        r->SetRadio(true);
        // The radio mode and group are set before any button is checked, so checking acts within
        // the right group. This one is 3; the priority buttons in AddOptionsGroups use 1.
        r->GroupIndex = 3;
        r->ChangeSkinData();
        if (i == 2)
            r->SetChecked(true);
    }
}

// The options dialog: radio groups and check boxes in group boxes, with hover, grayed, disabled.
TbsSkinCheckRadioBox* AddOptionsGroups(TLabForm* f)
{
    auto* priority = Skinned<TbsSkinPanel>(f, f, 390, 140, 200, 148, "转换优先级");
    priority->SetSkinDataName("groupbox");
    priority->SetCaptionMode(true);
    priority->ChangeSkinData();
    const char* prio[] = {"正常优先级进行", "较低优先级进行", "最低优先级进行", "系统空闲时进行"};
    // One state per row: 0 is checked, 1 is left plain, 2 is hot and 3 is disabled.
    for (int i = 0; i < 4; ++i) {
        auto* r = Skinned<TbsSkinCheckRadioBox>(priority, f, 10, 24 + i * 30, 180, 24, prio[i]);
        r->SetSkinDataName("radiobox");
        r->SetRadio(true);
        r->GroupIndex = 1;
        r->ChangeSkinData();
        if (i == 0)
            r->SetChecked(true);
        if (i == 2)
            r->FMouseIn = true;
        if (i == 3)
            r->SetEnabled(false);
    }
    auto* files = Skinned<TbsSkinPanel>(f, f, 596, 140, 200, 148, "输出文件");
    files->SetSkinDataName("groupbox");
    files->SetCaptionMode(true);
    files->ChangeSkinData();
    auto* overwrite = Skinned<TbsSkinCheckRadioBox>(files, f, 10, 24, 184, 24, "直接覆盖输出文件");
    overwrite->SetChecked(true);
    auto* grayed = Skinned<TbsSkinCheckRadioBox>(files, f, 10, 54, 184, 24, "自动重命名输出文件");
    // The third state is allowed before it is selected.
    grayed->SetAllowGrayed(true);
    grayed->SetState(cbGrayed);
    auto* openAfter = Skinned<TbsSkinCheckRadioBox>(files, f, 10, 84, 184, 24, "转换后打开文件夹");
    auto* nonFlat = Skinned<TbsSkinCheckRadioBox>(files, f, 10, 114, 150, 22, "静音");
    nonFlat->SetFlat(false);
    nonFlat->SetChecked(true);
    return openAfter;
}

// Scroll bars: with a page, vertical, the two of a list sharing the corner, disabled, focused.
void AddScrollBars(TLabForm* f)
{
    auto* h1 = Skinned<TbsSkinScrollBar>(f, f, 4, 340, 376, 19);
    // The arguments are minimum, maximum, position and page size: position 40 in 0 to 100 with a
    // page of 20. A last argument of 0, as for v1, means no page.
    h1->SetRange(0, 100, 40, 20);
    auto* v1 = VerticalBar(f, f, 390, 296, 180);
    v1->SetRange(0, 200, 150, 0);
    auto* list = Put<TbsSkinPanel>(f, f, 420, 296, 376, 180);
    list->SetSkinData(LabSkin());
    list->SetSkinDataName("panel");
    list->ChangeSkinData();
    // The bars fit the 376 x 180 panel with a 2 pixel margin: this one covers y 159 to 178 and the
    // full width, while the vertical one stops at 2 + 157 = 159, right where this begins. The 19
    // pixel corner at the right therefore belongs to this bar, and SetBoth tells it that a second
    // bar is present.
    auto* lh = Skinned<TbsSkinScrollBar>(list, f, 2, 159, 372, 19);
    lh->SetBoth(true);
    lh->SetRange(0, 300, 0, 120);
    auto* lv = VerticalBar(list, f, 355, 2, 157);
    lv->SetRange(0, 99, 10, 25);
    auto* off = Skinned<TbsSkinScrollBar>(f, f, 4, 364, 376, 19);
    off->SetEnabled(false);
    auto* keys = Skinned<TbsSkinScrollBar>(f, f, 4, 388, 376, 19);
    keys->SetCanFocused(true);
    keys->SetRange(0, 100, 70, 0);
}

// A box bevel and a raised paint panel.
void AddBevelAndRaisedPanel(TLabForm* f)
{
    auto* box = Put<TbsSkinBevel>(f, f, 4, 414, 376, 60);
    box->SetShape(bsFrame);
    box->SetSkinData(LabSkin());
    // A child of the form, not of the bevel, so its position is in form coordinates: (14, 434)
    // falls inside the box, which spans y 414 to 474.
    auto* label = Put<TbsSkinStdLabel>(f, f, 14, 434, 300, 17, "澜岳rOde格式视频转换器");
    label->SetSkinData(LabSkin());
    auto* raised = Skinned<TbsSkinPanel>(f, f, 4, 480, 792, 116);
    raised->SetBorderStyle(TbsSkinBorderStyle::bvRaised);
    // 300 wide letters can't fit in 380 pixels, which shows how a button treats a caption that is
    // far too long.
    auto* longCaption = Skinned<TbsSkinButton>(raised, f, 8, 8, 380, 25, std::string(300, 'W') + "开始");
    longCaption->SetSkinDataName("resizebutton");
    longCaption->ChangeSkinData();
    // The bytes 0xFF and 0xFE never occur in valid UTF-8, so this shows how undecodable text is
    // drawn. Keep the space after \xfe: it ends the hex escape, which would otherwise take in the
    // following "b".
    auto* invalid = Skinned<TbsSkinButton>(raised, f, 396, 8, 200, 25, "bad \xff\xfe bytes");
    invalid->SetSkinDataName("resizebutton");
    invalid->ChangeSkinData();
    auto* transparentOn = Skinned<TbsSkinButton>(raised, f, 604, 8, 180, 25, "透明按钮");
    transparentOn->SetTransparent(true);
    auto* wrapped = Skinned<TbsSkinCheckRadioBox>(raised, f, 8, 40, 380, 40, "直接覆盖输出文件，自动重命名输出文件，转换后打开文件夹");
    // The height of 40, against 22 or 24 for the other check boxes, leaves room for the caption to
    // wrap.
    wrapped->SetWordWrap(true);
}

} // namespace

// Builds the form, fills it area by area at fixed positions, and returns it already shown. The
// controls are owned by the form, so they go when it is destroyed.
TForm* BuildGallery(bool TestFont)
{
    TLabForm* f = NewGalleryForm(TestFont);
    AddToolBar(f);
    AddScrollingToolBar(f);
    AddPushButtons(f);
    AddPanels(f);
    TbsSkinCheckRadioBox* openAfter = AddOptionsGroups(f);
    AddScrollBars(f);
    AddBevelAndRaisedPanel(f);

    // Shown only after the states are set, and before SetFocus, since the VCL refuses focus to a
    // control in a window that isn't visible.
    f->Show();
    // The focus on a check box: its focus rectangle shows, and the default button is hot.
    openAfter->SetFocus();
    // Handles the messages queued by showing and focusing, so the caller gets a form that has
    // already reacted to both.
    ProcessPendingMessages();
    return f;
}

}   // namespace skinlab
