// The views gallery: an 800 x 600 form with the main window's job list and its bars, an owner-data list and
// a folder tree drawn from the skin, sliders both ways, page controls with tabs on every side (one with
// its tab scroller, one centred with close buttons) and up-downs. Its controls are named for the self-test.
#include "Lab.h"

#include "TextEngine.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinTabs.h"

namespace skinlab {

namespace {

TbsSkinScrollBar* Bar(TWinControl* Parent, TComponent* Owner, const std::string& Name, int X, int Y, int W, int H,
                      bool Vertical)
{
    auto* b = PutNamed<TbsSkinScrollBar>(Parent, Owner, Name, X, Y, W, H);
    if (Vertical) {
        b->SetKind(sbVertical);
        b->SetSkinDataName("vscrollbar");
        b->SetDefaultWidth(19);
        b->SetDefaultHeight(0);
    }
    b->SetSkinData(LabSkin());
    return b;
}

TbsSkinPageControl* Pages(TWinControl* Parent, TComponent* Owner, const std::string& Name, int X, int Y, int W, int H,
                          TTabPosition Position, std::initializer_list<const char*> Captions)
{
    auto* pc = PutNamed<TbsSkinPageControl>(Parent, Owner, Name, X, Y, W, H);
    pc->SetTabPosition(Position);
    for (const char* caption : Captions) {
        auto* p = new TbsSkinTabSheet(Owner);
        p->SetPageControl(pc);
        p->SetCaption(caption);
    }
    pc->SetActivePageIndex(0);
    pc->SetSkinData(LabSkin());
    return pc;
}

}   // namespace

TForm* BuildViewsGallery(bool TestFont)
{
    TLabForm* f = NewGalleryForm(TestFont);
    Controls["Gallery"] = f;

    // The job list: 25 columns of which 18 are hidden, its header from "resizetoolbutton", two bars.
    auto* jobs = static_cast<TbsSkinListView*>(MakeViewControl("joblist", f));
    jobs->SetParent(f);
    jobs->SetBounds(10, 10, 500, 200);
    Controls["Jobs"] = jobs;
    jobs->Items()->BeginUpdate();
    for (int i = 0; i < 14; ++i) {
        TListItem* it = jobs->Items()->Add();
        const std::string n = std::to_string(i + 1);
        it->SetCaption("/视频/片段" + n + ".mp4");
        for (const std::string& s : {std::string("00:0") + std::to_string(i % 6) + ":1" + std::to_string(i % 10),
                                     std::to_string(10 + i) + ".5MB", "片段" + n + ".3gp",
                                     i < 3 ? std::string("100%") : std::to_string(i * 7) + "%", std::string(),
                                     "00:00:" + std::to_string(10 + i), std::to_string(i) + ".25MB"})
            it->SubItems()->Add(s);
        for (int k = 8; k < 25; ++k)
            it->SubItems()->Add(k == 8 ? std::to_string(i) : std::string("x"));
    }
    jobs->Items()->EndUpdate();
    jobs->SetSkinData(LabSkin());
    jobs->SetVScrollBar(Bar(f, f, "JobsV", 510, 10, 19, 200, true));
    jobs->SetHScrollBar(Bar(f, f, "JobsH", 10, 210, 500, 19, false));
    jobs->SetItemIndex(2);

    // The dialogs' file list: owner data drawn from the skin, focused, with its selected row.
    auto* files = static_cast<TbsSkinListView*>(MakeViewControl("ownerdatalist", f));
    files->SetParent(f);
    files->SetBounds(540, 10, 231, 150);
    Controls["Files"] = files;
    files->SetSkinData(LabSkin());
    files->SetDrawSkinLines(true);
    files->Items()->SetCount(1000);
    files->SetVScrollBar(Bar(f, f, "FilesV", 771, 10, 19, 150, true));

    // The folder tree drawn from the skin.
    auto* tree = PutNamed<TbsSkinCustomTreeView>(f, f, "Folders", 540, 170, 231, 170);
    tree->SetSkinData(LabSkin());
    tree->SetDrawSkin(true);
    TTreeNode* computer = tree->Items()->Add(nullptr, "我的电脑");
    TTreeNode* disk = tree->Items()->AddChild(computer, "本地磁盘 (C:)");
    for (const char* name : {"程序", "文档", "视频"}) {
        TTreeNode* n = tree->Items()->AddChild(disk, name);
        tree->Items()->AddChild(n, "新建文件夹");
    }
    TTreeNode* video = disk->Item(2);
    for (int i = 0; i < 8; ++i)
        tree->Items()->AddChild(video, "片段 " + std::to_string(i + 1));
    tree->Items()->AddChild(computer, "本地磁盘 (D:)")->SetHasChildren(true);
    tree->Items()->Add(nullptr, "网络");
    computer->Expand(false);
    disk->Expand(false);
    video->Expand(false);
    tree->SetVScrollBar(Bar(f, f, "FoldersV", 771, 170, 19, 170, true));
    tree->SetSelected(video->Item(1));

    // Sliders: the preview's seek slider, one with ticks, one upright.
    auto* seek = PutNamed<TbsSkinSlider>(f, f, "Seek", 10, 240, 218, 31);
    seek->SetOptions({soShowFocus, soSmooth});
    seek->SetTransparent(true);
    seek->SetSkinData(LabSkin());
    seek->SetMaxValue(1000);
    seek->SetValue(400);
    auto* ticks = PutNamed<TbsSkinSlider>(f, f, "Ticks", 240, 236, 200, 40);
    ticks->SetSkinData(LabSkin());
    ticks->SetValue(30);
    auto* upright = PutNamed<TbsSkinSlider>(f, f, "Upright", 456, 236, 40, 40);
    upright->SetOrientation(soVertical);
    upright->SetBounds(456, 236, 40, 150);
    upright->SetValue(70);
    upright->SetSkinData(LabSkin());

    // Page controls: tabs on top with the tab scroller, at the bottom, on the left, on the right (captions
    // upright), and centred with close buttons.
    auto* top = Pages(f, f, "TopTabs", 10, 290, 260, 110, tpTop, {"CPU", "常规", "视频", "音频", "字幕", "滤镜", "水印", "输出"});
    top->SetTabWidth(60);
    top->UpDateTabs();
    Pages(f, f, "BottomTabs", 280, 290, 165, 110, tpBottom, {"标准参数设置", "剪辑设置"})->SetActivePageIndex(1);
    Pages(f, f, "LeftTabs", 10, 410, 200, 180, tpLeft, {"CPU", "常规", "滤镜"});
    auto* right = Pages(f, f, "RightTabs", 220, 410, 200, 180, tpRight, {"CPU", "常规", "滤镜"});
    right->SetTextInHorizontal(true);
    auto* centred = Pages(f, f, "CentredTabs", 510, 350, 280, 110, tpTop, {"文字水印", "剪辑"});
    centred->SetTabWidth(90);
    centred->SetShowCloseButtons(true);
    centred->SetTabsInCenter(true);
    centred->UpDateTabs();

    // Up-downs: built-in both ways, from the skin, and the skin's button faces at any size.
    PutNamed<TbsSkinUpDown>(f, f, "PlainH", 440, 410, 50, 25)->SetPosition(3);
    PutNamed<TbsSkinUpDown>(f, f, "PlainV", 500, 410, 20, 40)->SetOrientation(udVertical);
    auto* skinnedH = PutNamed<TbsSkinUpDown>(f, f, "SkinH", 440, 470, 50, 25);
    skinnedH->SetSkinData(LabSkin());
    auto* skinnedV = PutNamed<TbsSkinUpDown>(f, f, "SkinV", 500, 470, 20, 40);
    skinnedV->SetOrientation(udVertical);
    skinnedV->SetSkinDataName("vupdown");
    skinnedV->SetSkinData(LabSkin());
    auto* sized = PutNamed<TbsSkinUpDown>(f, f, "ResizeH", 440, 530, 80, 30);
    sized->SetUseSkinSize(false);
    sized->SetSkinData(LabSkin());

    f->Show();
    files->SetFocus();
    files->SetItemIndex(5);
    SendMessage(files->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 3), 0);
    ProcessPendingMessages();
    return f;
}

}   // namespace skinlab
