// MDI support of the skin component: the children's window-menu items, tiling both ways, cascading, the
// family commands, the client rectangle left by aligned controls, the scroll bars over the client, where
// minimized children park, the active child's frame shown active again by a click into it, menus of the
// active child closed by the main form, the skin reaching the client, its bars and the children, the
// skinnable switch of the main form, and the MDI child buttons of the menu bar and the ribbon with real
// children.
#include "PeriphTestSupport.h"

#include <memory>

#include "ExtCtrls.h"
#include "Menus.h"
#include "bsSkinCtrls.h"
#include "bsSkinForm.h"
#include "bsSkinForm_MenuBar.h"
#include "bsSkinMDITabs.h"
#include "bsSkinMenus.h"
#include "bsribbon.h"

namespace {

class SkinMDI : public TCtlFixture {
protected:
    void SetUp() override
    {
        TCtlFixture::SetUp();
        SetFontSubstitute("*", "PlatformTest");
        Application->CreateForm(Main);
        Main->SetFormStyle(fsMDIForm);
        Main->SetBorderStyle(bsNone);
        Main->SetBounds(0, 0, 600, 400);
        Frame = new TbsSkinForm(Main);
        Menu = new TMainMenu(Main);
        WindowItem = new TMenuItem(Menu);
        WindowItem->SetCaption("Window");
        Menu->Items()->Add(WindowItem);
        Main->SetWindowMenu(WindowItem);
        Main->Show();
        Pump();
    }
    void TearDown() override
    {
        SetFontSubstitute("*", "");
        TCtlFixture::TearDown();
    }
    TForm* Child(const std::string& Name, TRect R = TRect{10, 10, 210, 160}, TFormBorderStyle Border = bsSizeable,
                 bool PumpAfter = true)
    {
        auto* f = new TForm(Application);
        f->SetName(Name);
        f->SetCaption(Name + " caption");
        f->SetFormStyle(fsMDIChild);
        f->SetBorderStyle(Border);
        f->SetBounds(R.Left, R.Top, R.Width(), R.Height());
        new TbsSkinForm(f);
        f->Show();
        if (PumpAfter)
            Pump();
        return f;
    }
    static TbsSkinForm* C(TCustomForm* f) { return GetSkinFormComponent(f); }
    // A left click in the middle of R, a rectangle of Control's client area, after the pointer came there.
    void ClickIn(TControl* Control, const TRect& R)
    {
        const TPoint p = Control->ClientToScreen(TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
        H().MouseMove(p);
        Pump();
        H().MouseDown(mbiLeft, p);
        H().MouseUp(mbiLeft, p);
        Pump();
    }
    std::vector<std::string> ItemNames() const
    {
        std::vector<std::string> v;
        for (int i = 0; i < WindowItem->Count(); ++i)
            v.push_back(WindowItem->Items(i)->Name() + (WindowItem->Items(i)->Checked() ? "*" : ""));
        return v;
    }
    TForm* Main = nullptr;
    TbsSkinForm* Frame = nullptr;
    TMainMenu* Menu = nullptr;
    TMenuItem* WindowItem = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(SkinMDI, ChildrenComeAndGoInTheWindowMenuWithTheirCaptionAndTheActiveOneChecked)
{
    TForm* a = Child("A");
    TForm* b = Child("B");
    EXPECT_EQ(ItemNames(), (Names{"A_BSFCHILDITEM", "B_BSFCHILDITEM*"}));
    EXPECT_EQ(WindowItem->Items(0)->Caption(), "A caption");
    a->SetCaption("Renamed");
    Pump();
    EXPECT_EQ(WindowItem->Items(0)->Caption(), "Renamed");
    // Choosing an item shows its child, restoring it when minimized.
    C(a)->SetWindowState(wsMinimized);
    Pump();
    WindowItem->Items(0)->Click();
    Pump();
    EXPECT_EQ(C(a)->WindowState(), wsNormal);
    EXPECT_EQ(Main->ActiveMDIChild(), a);
    EXPECT_EQ(ItemNames(), (Names{"A_BSFCHILDITEM*", "B_BSFCHILDITEM"}));
    b->Hide();
    Pump();
    EXPECT_EQ(ItemNames(), (Names{"A_BSFCHILDITEM*"}));
    a->Free();
    Pump();
    EXPECT_EQ(ItemNames(), Names{});
}

TEST_F(SkinMDI, ARenamedChildKeepsAStaleItemUntilItGoes)
{
    TForm* a = Child("A");
    a->SetName("Other");
    a->Hide();
    Pump();
    // The item no longer matches its child: hiding leaves it; it goes with the child's component.
    ASSERT_EQ(WindowItem->Count(), 1);
    EXPECT_EQ(WindowItem->Items(0)->Name(), "A_BSFCHILDITEM");
    a->Free();
    Pump();
    EXPECT_EQ(WindowItem->Count(), 0);
}

TEST_F(SkinMDI, WithoutWindowMenuOrMainFormNothingHappens)
{
    Main->SetWindowMenu(nullptr);
    TForm* a = Child("A");
    EXPECT_EQ(WindowItem->Count(), 0);
    TRect r{1, 2, 3, 4};
    Frame->GetMDIClientRect(r);
    EXPECT_EQ(r, (TRect{0, 0, 600, 400}));
    // Commands on a form that is no MDI main form do nothing.
    C(a)->Tile();
    C(a)->Cascade();
    C(a)->CloseAll();
    EXPECT_EQ(a->BoundsRect(), (TRect{10, 10, 210, 160}));
}

TEST_F(SkinMDI, TheClientRectangleIsWhatTheAlignedControlsLeave)
{
    struct {
        TAlign Align;
        int Size;
    } bars[] = {{alTop, 30}, {alLeft, 40}, {alBottom, 20}, {alRight, 50}};
    for (const auto& b : bars) {
        auto* p = new TPanel(Main);
        p->SetParent(Main);
        p->SetAlign(b.Align);
        p->SetWidth(b.Size);
        p->SetHeight(b.Size);
    }
    auto* hidden = new TPanel(Main);
    hidden->SetParent(Main);
    hidden->SetAlign(alTop);
    hidden->SetHeight(99);
    hidden->SetVisible(false);
    Pump();
    EXPECT_EQ(Frame->GetMDIClientRect(), (TRect{40, 30, 550, 380}));
}

TEST_F(SkinMDI, TileArrangesTheChildrenInColumnsBothWays)
{
    struct {
        TTileMode Mode;
        int Count;
        std::vector<TRect> Bounds;
    } cases[] = {
        {tbHorizontal, 3, {{0, 1, 600, 134}, {0, 134, 600, 267}, {0, 267, 600, 400}}},
        {tbVertical,
         5,
         {{0, 0, 300, 200}, {0, 200, 300, 400}, {300, 0, 600, 133}, {300, 133, 600, 266}, {300, 266, 600, 399}}},
        {tbHorizontal, 4, {{0, 0, 300, 200}, {0, 200, 300, 400}, {300, 0, 600, 200}, {300, 200, 600, 400}}},
        {tbVertical, 1, {{0, 0, 600, 400}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Count);
        std::vector<TForm*> kids;
        for (int i = 0; i < k.Count; ++i)
            kids.push_back(Child("K" + std::to_string(i)));
        C(kids[0])->SetWindowState(wsMaximized);
        Pump();
        Frame->SetTileMode(k.Mode);
        Frame->Tile();
        Pump();
        for (int i = 0; i < k.Count; ++i) {
            EXPECT_EQ(kids[size_t(i)]->BoundsRect(), k.Bounds[size_t(i)]) << i;
            EXPECT_EQ(C(kids[size_t(i)])->WindowState(), wsNormal);
        }
        for (TForm* f : kids)
            f->Free();
        Pump();
    }
}

TEST_F(SkinMDI, TileSurvivesManyChildrenAndAnEmptyClientArea)
{
    for (int i = 0; i < 200; ++i)
        Child("K" + std::to_string(i), TRect{0, 0, 50, 40}, bsSizeable, false);
    Frame->Tile();
    Frame->SetTileMode(tbVertical);
    Frame->Tile();
    Main->SetBounds(0, 0, 0, 0);
    Pump();
    Frame->Tile();
    Frame->SetTileMode(tbHorizontal);
    Frame->Tile();
    Frame->Cascade();
    EXPECT_EQ(Main->MDIChildCount(), 200);
}

TEST_F(SkinMDI, CascadeStepsByTheCaptionAndRestartsAtTheCorner)
{
    // Unskinned: step = caption height 19 + 3; m = (600 - 480) div 22 = 5 steps, so seven children are
    // 600 - 110 by 400 - 110. From the last child: a single-border child keeps its size; the first child
    // would leave the client area at 132 and starts at the corner again.
    std::vector<TForm*> kids;
    for (int i = 0; i < 6; ++i)
        kids.push_back(Child("K" + std::to_string(i)));
    kids.push_back(Child("S", TRect{0, 0, 100, 80}, bsSingle));
    Frame->Cascade();
    const TRect expected[] = {{0, 0, 490, 290},       {110, 110, 600, 400}, {88, 88, 578, 378}, {66, 66, 556, 356},
                              {44, 44, 534, 334}, {22, 22, 512, 312},   {0, 0, 100, 80}};
    for (size_t i = 0; i < kids.size(); ++i)
        EXPECT_EQ(kids[i]->BoundsRect(), expected[i]) << i;
    // A tiny client area never makes a child smaller than the minimum size.
    Main->SetBounds(0, 0, 30, 30);
    Pump();
    Frame->Cascade();
    EXPECT_GE(kids[0]->Width(), Frame->GetMinWidth());
    EXPECT_GE(kids[0]->Height(), Frame->GetMinHeight());
}

TEST_F(SkinMDI, CascadeWithACaptionlessSkinStepsByOnePixel)
{
    TForm* a = Child("A");
    Child("B");
    // A skin whose client part starts at the top would divide by a step of 0.
    Frame->SetSkinData(LoadDefaultSkinData(Main));
    Pump();
    Frame->FSkinSupport = true;
    Frame->NewClRect = TRect{0, 0, 600, 400};
    Frame->Cascade();
    Frame->FSkinSupport = false;
    EXPECT_EQ(a->Left(), 1);
}

TEST_F(SkinMDI, FamilyCommandsReachEveryChild)
{
    TForm* a = Child("A");
    TForm* b = Child("B");
    Frame->MinimizeAll();
    EXPECT_EQ(C(a)->WindowState(), wsMinimized);
    EXPECT_EQ(C(b)->WindowState(), wsMinimized);
    Frame->RestoreAllExcept(a->Handle());
    EXPECT_EQ(C(a)->WindowState(), wsMinimized);
    EXPECT_EQ(C(b)->WindowState(), wsNormal);
    Frame->RestoreAll();
    EXPECT_EQ(C(a)->WindowState(), wsNormal);
    C(b)->SetBorderIcons(biSystemMenu);
    Frame->MaximizeAll();
    Pump();
    EXPECT_EQ(C(a)->WindowState(), wsMaximized);
    EXPECT_EQ(a->BoundsRect(), (TRect{0, 0, 600, 400}));
    EXPECT_EQ(C(b)->WindowState(), wsNormal);
    EXPECT_EQ(Frame->GetMaximizedMDIChild(), a);
    EXPECT_TRUE(Frame->GetMDIChildMaximized());
    // Restoring the maximized child clears the main form's state.
    C(a)->SetWindowState(wsNormal);
    Pump();
    EXPECT_FALSE(Frame->GetMDIChildMaximized());
    EXPECT_EQ(Frame->GetMaximizedMDIChild(), nullptr);
}

TEST_F(SkinMDI, AMaximizedChildFitsTheClientWhenItChanges)
{
    TForm* a = Child("A");
    C(a)->SetWindowState(wsMaximized);
    Pump();
    auto* top = new TPanel(Main);
    top->SetParent(Main);
    top->SetAlign(alTop);
    top->SetHeight(30);
    Main->SetBounds(0, 0, 500, 300);
    Pump();
    Frame->FitMDIChildren();
    EXPECT_EQ(a->BoundsRect(), (TRect{0, 0, 500, 270}));
}

TEST_F(SkinMDI, CloseAllSurvivesChildrenThatCloseOthers)
{
    TForm* a = Child("A");
    TForm* b = Child("B");
    TForm* c = Child("C");
    std::vector<std::string> closed;
    auto closing = [&](TForm* f, TForm* victim) {
        f->OnClose = TCloseEvent::FromCallable([&closed, f, victim](TObject*, TCloseAction& Action) {
            closed.push_back(f->Name());
            Action = caFree;
            if (victim)
                victim->Free();
        });
    };
    closing(a, nullptr);
    closing(b, nullptr);
    // The last child frees the middle one while it closes.
    closing(c, b);
    Frame->CloseAll();
    Pump();
    EXPECT_EQ(closed, (std::vector<std::string>{"C", "A"}));
    EXPECT_EQ(Main->MDIChildCount(), 0);
}

TEST_F(SkinMDI, ScrollBarsShowForChildrenOutsideTheClientAndScrollThem)
{
    TbsSkinScrollBar* h = Frame->MDIHScrollBar();
    TbsSkinScrollBar* v = Frame->MDIVScrollBar();
    ASSERT_TRUE(h && v);
    TForm* a = Child("A", TRect{10, 10, 210, 160});
    EXPECT_FALSE(h->Visible());
    EXPECT_FALSE(v->Visible());
    // Only past the right edge: the horizontal bar, and the vertical one is not needed.
    a->SetBounds(500, 10, 200, 150);
    Pump();
    EXPECT_TRUE(h->Visible());
    EXPECT_FALSE(v->Visible());
    EXPECT_EQ(h->BoundsRect(), (TRect{0, 383, 600, 400}));
    EXPECT_EQ(h->Max(), 699);
    EXPECT_EQ(h->PageSize(), 600);
    EXPECT_EQ(h->Position(), 0);
    // Past the bottom too: both, the horizontal bar with its corner square.
    a->SetBounds(500, 300, 200, 150);
    Pump();
    EXPECT_TRUE(v->Visible());
    EXPECT_TRUE(h->Both());
    EXPECT_EQ(v->BoundsRect(), (TRect{583, 0, 600, 383}));
    EXPECT_EQ(h->PageSize(), 583);
    // Scrolling the bar moves the children by the difference.
    h->SetPosition(40);
    Frame->SyncMDIHScroll();
    Pump();
    EXPECT_EQ(a->Left(), 460);
    // Left of the origin: the position starts there.
    a->SetBounds(-50, 10, 100, 100);
    Pump();
    EXPECT_TRUE(h->Visible());
    EXPECT_FALSE(v->Visible());
    EXPECT_EQ(h->Position(), 50);
    // Back inside: no bar.
    a->SetBounds(10, 10, 100, 100);
    Pump();
    EXPECT_FALSE(h->Visible());
    EXPECT_FALSE(v->Visible());
}

TEST_F(SkinMDI, ScrollBarsStayHiddenWhenSwitchedOffOrWhileAChildIsMaximized)
{
    Frame->SetShowMDIScrollBars(false);
    TForm* a = Child("A", TRect{500, 300, 700, 450});
    Frame->UpdateMDIScrollBars(true);
    EXPECT_FALSE(Frame->MDIHScrollBar()->Visible());
    Frame->SetShowMDIScrollBars(true);
    Frame->UpdateMDIScrollBars(true);
    EXPECT_TRUE(Frame->MDIHScrollBar()->Visible());
    C(a)->SetWindowState(wsMaximized);
    Pump();
    EXPECT_FALSE(Frame->MDIHScrollBar()->Visible());
    EXPECT_FALSE(Frame->MDIVScrollBar()->Visible());
}

TEST_F(SkinMDI, TabsFollowTheChildrenAndTheAcceptEvent)
{
    auto* bar = new TbsSkinMDITabsBar(Main);
    bar->SetParent(Main);
    Frame->SetMDITabsBar(bar);
    TForm* a = Child("A");
    bool accept = false;
    TbsSkinForm* refusing = nullptr;
    {
        auto* f = new TForm(Application);
        f->SetName("B");
        f->SetFormStyle(fsMDIChild);
        refusing = new TbsSkinForm(f);
        refusing->OnAcceptToMDITabsBar = TbsAcceptToMDITabsBarEvent::FromCallable([&](bool& Accept) { Accept = accept; });
        f->Show();
        Pump();
    }
    ASSERT_EQ(bar->TabCount(), 1);
    EXPECT_EQ(bar->Tabs(0)->Child, a);
    // The refused child became the active one.
    EXPECT_FALSE(bar->Tabs(0)->Active);
    a->Hide();
    Pump();
    EXPECT_EQ(bar->TabCount(), 0);
    // A bar freed while linked is forgotten.
    bar->Free();
    a->Show();
    Pump();
    EXPECT_EQ(Frame->MDITabsBar(), nullptr);
}

// A form's top-left corner in its parent's coordinates.
TPoint Corner(const TForm* F) { return TPoint{F->Left(), F->Top()}; }

// The pixel of a top-level window at its own (X, Y), 0xRRGGBB.
uint32_t WindowPixel(HWND H, int X, int Y)
{
    TSurfacePtr s = CaptureWindowSurface(H);
    if (!s || X < 0 || Y < 0 || X >= s->Width() || Y >= s->Height())
        return 0xFFFFFFFF;
    const uint8_t* p = s->ScanLine(Y) + X * 4;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// What a window's procedure paints as its background, over a magenta bitmap: the pixel at (X, Y).
uint32_t ErasedPixel(HWND H, int X, int Y)
{
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(X + 1, Y + 1);
    b.Canvas()->Brush()->SetColor(TColor(RGB(255, 0, 255)));
    b.Canvas()->FillRect(TRect{0, 0, X + 1, Y + 1});
    SendMessage(H, WM_ERASEBKGND, WPARAM(b.Canvas()->Handle()), 0);
    const COLORREF c = ColorToRGB(b.Canvas()->Pixels(X, Y));
    return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

TEST_F(SkinMDI, AMinimizedChildParksAlongTheBottomOfTheClientArea)
{
    TbsSkinData* sd = LoadDefaultSkinData(Main);
    // A minimized top-level form that stands where the first slot of the client would be takes no slot
    // there: only the children count among themselves.
    auto* plain = new TForm(Application);
    plain->SetBorderStyle(bsSizeable);
    auto* plainFrame = new TbsSkinForm(plain);
    plainFrame->SetSkinData(sd);
    plain->Show();
    plainFrame->SetWindowState(wsMinimized);
    Pump();
    EXPECT_EQ(plain->Top() + plain->Height(), Screen->WorkAreaRect().Bottom);
    plain->SetBounds(0, 366, plain->Width(), plain->Height());
    std::vector<TForm*> kids;
    for (int i = 0; i < 8; ++i) {
        kids.push_back(Child("K" + std::to_string(i)));
        C(kids.back())->SetSkinData(sd);
    }
    Pump();
    C(kids[0])->SetWindowState(wsMinimized);
    Pump();
    // Slots are the collapsed size; the first is the client's bottom-left corner.
    const int mw = C(kids[0])->GetMinWidth(), mh = C(kids[0])->GetMinHeight();
    EXPECT_EQ(mh, 34);
    EXPECT_EQ(kids[0]->BoundsRect(), (TRect{0, 366, mw, 400}));
    // Along the row while a slot fits, then the row above.
    const int perRow = 600 / mw;
    ASSERT_LT(perRow, int(kids.size()));
    for (int i = 1; i <= perRow; ++i) {
        C(kids[size_t(i)])->SetWindowState(wsMinimized);
        Pump();
    }
    for (int i = 1; i < perRow; ++i)
        EXPECT_EQ(Corner(kids[size_t(i)]), (TPoint{i * mw, 366})) << i;
    EXPECT_EQ(Corner(kids[size_t(perRow)]), (TPoint{0, 366 - mh}));
    // With the bars off the minimized children follow the client's bottom when it changes.
    Frame->SetShowMDIScrollBars(false);
    Main->SetBounds(0, 0, 600, 300);
    Pump();
    EXPECT_EQ(Corner(kids[0]), (TPoint{0, 266}));
    EXPECT_EQ(Corner(kids[size_t(perRow)]), (TPoint{0, 266 - mh}));
}

TEST_F(SkinMDI, AMagneticChildSticksToTheEdgesOfTheClientArea)
{
    TForm* a = Child("A", TRect{10, 10, 210, 160});
    C(a)->SetMagnetic(true);
    C(a)->SetMagneticSize(5);
    // Dragged by its caption to 2 pixels short of the client's bottom right corner: it sticks there,
    // not to the edges of the screen.
    TRect w;
    GetWindowRect(a->Handle(), &w);
    const TPoint from{w.Left + 40, w.Top + 8};
    H().Drag(from, TPoint{from.X + 388, from.Y + 238});
    Pump();
    EXPECT_EQ(a->BoundsRect(), (TRect{400, 250, 600, 400}));
    // Five pixels short is not near.
    TForm* b = Child("B", TRect{10, 10, 210, 160});
    C(b)->SetMagnetic(true);
    C(b)->SetMagneticSize(5);
    GetWindowRect(b->Handle(), &w);
    const TPoint at{w.Left + 40, w.Top + 8};
    H().Drag(at, TPoint{at.X + 385, at.Y + 235});
    Pump();
    EXPECT_EQ(b->BoundsRect(), (TRect{395, 245, 595, 395}));
}

TEST_F(SkinMDI, AfterASkinChangeMinimizedChildrenParkAtTheirNewSize)
{
    Frame->SetShowMDIScrollBars(false);
    auto* sd = new TbsSkinData(Main);
    Frame->SetSkinData(sd);
    TForm* a = Child("A");
    TForm* b = Child("B");
    for (TForm* f : {a, b}) {
        C(f)->SetSkinData(sd);
        C(f)->SetWindowState(wsMinimized);
        Pump();
    }
    // Unskinned slots are 120 x 25.
    EXPECT_EQ(a->BoundsRect(), (TRect{0, 375, 120, 400}));
    EXPECT_EQ(b->BoundsRect(), (TRect{120, 375, 240, 400}));
    LoadDefaultSkinInto(sd);
    Pump();
    const int mw = C(a)->GetMinWidth(), mh = C(a)->GetMinHeight();
    ASSERT_NE(mh, 25);
    EXPECT_EQ(a->BoundsRect(), (TRect{0, 400 - mh, mw, 400}));
    EXPECT_EQ(b->BoundsRect(), (TRect{mw, 400 - mh, 2 * mw, 400}));
}

// The active child's frame goes inactive with the main form; a click into the child's client area shows it
// active again at once, on the mouse-activation message, before the main form is active again; so does a
// click into an active child whose frame was left inactive while the main form is active. A child that is
// not the active one is left to the activation the press brings.
TEST_F(SkinMDI, AClickIntoTheActiveChildsClientAreaShowsItsFrameActiveAgain)
{
    TForm* a = Child("A", TRect{10, 10, 210, 160});
    TForm* b = Child("B", TRect{300, 10, 500, 160});
    ASSERT_EQ(Main->ActiveMDIChild(), b);
    ASSERT_TRUE(C(b)->FFormActive);
    // The child's caption strip as the main window shows it.
    auto pixels = [&] {
        TRect c, m;
        GetWindowRect(b->Handle(), &c);
        GetWindowRect(Main->Handle(), &m);
        std::vector<uint32_t> px;
        TSurfacePtr s = CaptureWindowSurface(Main->Handle());
        for (int y = c.Top - m.Top; s && y < c.Top - m.Top + 12; ++y)
            for (int x = c.Left - m.Left; x < c.Right - m.Left; ++x)
                px.push_back(reinterpret_cast<const uint32_t*>(s->ScanLine(y))[x] & 0xFFFFFF);
        return px;
    };
    const std::vector<uint32_t> active = pixels();
    ASSERT_FALSE(active.empty());
    auto* other = new TForm(Application);
    other->SetBounds(700, 500, 100, 100);
    other->Show();
    Pump();
    ASSERT_EQ(GetActiveWindow(), other->Handle());
    EXPECT_FALSE(C(b)->FFormActive);
    EXPECT_NE(pixels(), active);
    // What the child shows when the main form hears of its activation.
    int mainActivations = 0;
    bool childActiveFirst = false;
    const THookToken hook = PushWindowHook(Main->Handle(), [&](TMessage& m, const TWindowHookNext& next) {
        if (m.Msg == WM_NCACTIVATE && m.WParam && mainActivations++ == 0)
            childActiveFirst = C(b)->FFormActive;
        next(m);
    });
    ClickIn(b, b->ClientRect());
    RemoveWindowHook(hook);
    EXPECT_EQ(GetActiveWindow(), Main->Handle());
    EXPECT_EQ(mainActivations, 1);
    EXPECT_TRUE(childActiveFirst);
    EXPECT_TRUE(C(b)->FFormActive);
    EXPECT_EQ(pixels(), active);
    // A frame left inactive while the main form is active.
    SendMessage(b->Handle(), WM_NCACTIVATE, 0, 0);
    ASSERT_FALSE(C(b)->FFormActive);
    ClickIn(b, b->ClientRect());
    EXPECT_TRUE(C(b)->FFormActive);
    EXPECT_EQ(pixels(), active);
    // The message alone does nothing for a child that is not the active one.
    SendMessage(a->Handle(), WM_MOUSEACTIVATE, WPARAM(Main->Handle()), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    EXPECT_FALSE(C(a)->FFormActive);
    EXPECT_EQ(Main->ActiveMDIChild(), b);
}

TEST_F(SkinMDI, TheMainFormsCancellingMessagesCloseTheActiveChildsMenu)
{
    TForm* a = Child("A");
    TForm* b = Child("B");
    std::vector<std::string> closed;
    TPopupMenu* menus[2] = {};
    for (TForm* f : {a, b}) {
        auto* popup = new TPopupMenu(f);
        auto* item = new TMenuItem(popup);
        item->SetCaption("Item");
        popup->Items()->Add(item);
        menus[f == b] = popup;
        C(f)->OnSkinMenuClose = TNotifyEvent::FromCallable([&closed, f](TObject*) { closed.push_back(f->Name()); });
    }
    a->Show();
    Pump();
    ASSERT_EQ(Main->ActiveMDIChild(), a);
    // The open menu of the active child hides; an inactive child's menu is not the main form's business.
    C(a)->PopupSkinMenu(menus[0], TPoint{50, 50});
    C(b)->PopupSkinMenu(menus[1], TPoint{300, 50});
    ASSERT_TRUE(C(a)->SkinMenu->Visible());
    ASSERT_TRUE(C(b)->SkinMenu->Visible());
    SendMessage(Main->Handle(), WM_CANCELMODE, 0, 0);
    Pump();
    EXPECT_FALSE(C(a)->SkinMenu->Visible());
    EXPECT_FALSE(C(a)->InMenu);
    EXPECT_TRUE(C(b)->SkinMenu->Visible());
    C(b)->SkinMenu->Hide();
    Pump();
    // A menu state without an open menu ends too, on every message that cancels menus.
    for (UINT msg : {UINT(WM_MOVE), UINT(WM_SIZE), UINT(WM_LBUTTONDOWN), UINT(WM_PARENTNOTIFY)}) {
        closed.clear();
        C(a)->SkinMenuOpen();
        SendMessage(Main->Handle(), msg, 0, 0);
        EXPECT_EQ(closed, (std::vector<std::string>{"A"})) << msg;
        EXPECT_FALSE(C(a)->InMenu) << msg;
    }
    // Other messages, and a hidden main form, leave it.
    closed.clear();
    C(a)->SkinMenuOpen();
    SendMessage(Main->Handle(), WM_SETTEXT, 0, LPARAM("x"));
    Main->Hide();
    SendMessage(Main->Handle(), WM_CANCELMODE, 0, 0);
    EXPECT_TRUE(C(a)->InMenu);
    EXPECT_TRUE(closed.empty());
    C(a)->SkinMenuClose();
}

TEST_F(SkinMDI, TheSkinReachesTheClientWindowAndItsScrollBarsAtOnce)
{
    const HWND client = Main->ClientHandle();
    ASSERT_NE(client, HWND(0));
    TbsSkinData* sd = LoadDefaultSkinData(Main);
    const uint32_t plain = WindowPixel(Main->Handle(), 300, 200);
    EXPECT_EQ(plain, ErasedPixel(client, 300, 200));
    Frame->SetSkinData(sd);
    EXPECT_EQ(Frame->MDIHScrollBar()->SkinData(), sd);
    EXPECT_EQ(Frame->MDIVScrollBar()->SkinData(), sd);
    Pump();
    // The client window shows the skin's background, not what it showed before.
    const uint32_t skinned = ErasedPixel(client, 300, 200);
    EXPECT_NE(skinned, plain);
    EXPECT_EQ(WindowPixel(Main->Handle(), 300, 200), skinned);
    // A bar over the client draws from the skin.
    Child("A", TRect{500, 300, 700, 450});
    Pump();
    ASSERT_TRUE(Frame->MDIHScrollBar()->Visible());
    EXPECT_TRUE(Frame->MDIHScrollBar()->Skinned());
}

TEST_F(SkinMDI, TheMainFormSwitchesItsFrameOnlyWithoutChildrenAndItsNewClientKeepsTheSkin)
{
    Main->SetBorderStyle(bsSizeable);
    Frame->SetSkinData(LoadDefaultSkinData(Main));
    Pump();
    const uint32_t skinned = ErasedPixel(Main->ClientHandle(), 10, 10);
    TForm* a = Child("A");
    Frame->SetSkinnableForm(false);
    EXPECT_TRUE(Frame->SkinnableForm());
    EXPECT_EQ(GetParent(a->Handle()), Main->ClientHandle());
    a->Free();
    Pump();
    // Switched while hidden: no show comes to put the client procedure on the new client window.
    Main->Hide();
    Frame->SetSkinnableForm(false);
    Pump();
    EXPECT_FALSE(Frame->SkinnableForm());
    // The client window came again with the form's window and paints the skin's background as before.
    const HWND client = Main->ClientHandle();
    ASSERT_TRUE(IsWindow(client));
    EXPECT_EQ(ErasedPixel(client, 10, 10), skinned);
    Main->Show();
    Pump();
    // And back: a skinned frame around the same kind of client, which takes new children.
    Frame->SetSkinnableForm(true);
    Pump();
    EXPECT_TRUE(Frame->SkinnableForm());
    EXPECT_EQ(ErasedPixel(Main->ClientHandle(), 10, 10), skinned);
    TForm* b = Child("B");
    EXPECT_EQ(GetParent(b->Handle()), Main->ClientHandle());
    C(b)->SetWindowState(wsMaximized);
    Pump();
    EXPECT_EQ(b->BoundsRect(), Frame->GetMDIClientRect());
}

TEST_F(SkinMDI, AMaximizedChildHidesItsStatusBarsGripAndTheGripSizesTheChild)
{
    TForm* a = Child("A", TRect{10, 10, 310, 210});
    auto* bar = new TbsSkinStatusBar(a);
    bar->SetParent(a);
    bar->SetSizeGrip(true);
    C(a)->SetStatusBar(bar);
    Pump();
    C(a)->SetWindowState(wsMaximized);
    Pump();
    EXPECT_FALSE(bar->HasGrip());
    C(a)->SetWindowState(wsNormal);
    Pump();
    EXPECT_TRUE(bar->HasGrip());
    // The grip sizes the child inside the client; the main form stays.
    const TRect g = bar->GetGripRect();
    const TPoint from = bar->ClientToScreen(TPoint{g.Right - 4, g.Bottom - 4});
    H().Drag(from, TPoint{from.X + 40, from.Y + 30});
    Pump();
    EXPECT_EQ(a->BoundsRect(), (TRect{10, 10, 350, 240}));
    EXPECT_EQ(Main->BoundsRect(), (TRect{0, 0, 600, 400}));
}

TEST_F(SkinMDI, TheMenuBarsChildButtonsActOnTheMaximizedChild)
{
    auto* bar = new TbsSkinMainMenuBar(Main);
    bar->SetParent(Main);
    bar->SetAlign(alTop);
    bar->SetMainMenu(Menu);
    bar->SetbsSkinForm(Frame);
    Frame->SetMainMenuBar(bar);
    TForm* a = Child("A");
    TForm* b = Child("B");
    C(a)->SetWindowState(wsMaximized);
    Pump();
    ASSERT_TRUE(bar->FMDIChildMax);
    auto click = [&](TbsStdCommand Command) {
        bar->Repaint();
        for (int i = 0; i < bar->ObjectCount(); ++i)
            if (auto* o = dynamic_cast<TbsSkinMainMenuBarButton*>(bar->Objects(i)); o && o->Command == Command) {
                ClickIn(bar, o->ObjectRect);
                return true;
            }
        return false;
    };
    // The maximize button restores the family; the buttons go with the last maximized child.
    ASSERT_TRUE(click(cmMaximize));
    EXPECT_EQ(C(a)->WindowState(), wsNormal);
    EXPECT_EQ(C(b)->WindowState(), wsNormal);
    EXPECT_FALSE(bar->FMDIChildMax);
    // The minimize button minimizes the maximized child only.
    C(b)->SetWindowState(wsMaximized);
    Pump();
    ASSERT_TRUE(click(cmMinimize));
    EXPECT_EQ(C(b)->WindowState(), wsMinimized);
    EXPECT_EQ(b->Top(), Frame->GetMDIClientRect().Height() - C(b)->GetMinHeight());
    // The close button frees the maximized child; the family stays maximized while a child is left.
    for (TForm* f : {a, b})
        f->OnClose = TCloseEvent::FromCallable([](TObject*, TCloseAction& Action) { Action = caFree; });
    C(a)->SetWindowState(wsMaximized);
    Pump();
    ASSERT_EQ(C(b)->WindowState(), wsMaximized);
    ASSERT_TRUE(click(cmClose));
    ASSERT_EQ(Main->MDIChildCount(), 1);
    EXPECT_TRUE(bar->FMDIChildMax);
    ASSERT_TRUE(click(cmClose));
    EXPECT_EQ(Main->MDIChildCount(), 0);
    EXPECT_FALSE(bar->FMDIChildMax);
    // With the last maximized child gone, a new child comes in its own size.
    EXPECT_FALSE(Frame->GetMDIChildMaximized());
    TForm* c = Child("C");
    EXPECT_EQ(C(c)->WindowState(), wsNormal);
    EXPECT_EQ(c->BoundsRect(), (TRect{10, 10, 210, 160}));
}

TEST_F(SkinMDI, TheRibbonsChildButtonsActOnTheMaximizedChild)
{
    auto* ribbon = new TbsRibbon(Main);
    ribbon->SetParent(Main);
    ribbon->SetAlign(alTop);
    Frame->SetSkinRibbon(ribbon);
    Frame->SetUseRibbon(true);
    ribbon->SetSkinData(LoadDefaultSkinData(Main));
    ribbon->Tabs()->Add()->Page()->SetCaption("Home");
    TForm* a = Child("A");
    Pump();
    EXPECT_EQ(ribbon->MDIButtons()->Count(), 0);
    C(a)->SetWindowState(wsMaximized);
    Pump();
    ASSERT_EQ(ribbon->MDIButtons()->Count(), 3);
    auto click = [&](int Code) {
        ribbon->Repaint();
        Pump();
        for (int i = 0; i < ribbon->MDIButtons()->Count(); ++i)
            if (TbsRibbonButtonItem* item = ribbon->MDIButtons()->GetItem(i); item->Code == Code) {
                ClickIn(ribbon, item->ItemRect);
                return true;
            }
        return false;
    };
    // Restore (code 2): the child is normal again and the buttons go.
    ASSERT_TRUE(click(2));
    EXPECT_EQ(C(a)->WindowState(), wsNormal);
    EXPECT_EQ(ribbon->MDIButtons()->Count(), 0);
    // Minimize (code 3) parks the child in the client.
    C(a)->SetWindowState(wsMaximized);
    Pump();
    ASSERT_TRUE(click(3));
    EXPECT_EQ(C(a)->WindowState(), wsMinimized);
    EXPECT_EQ(ribbon->MDIButtons()->Count(), 0);
    // Close (code 1).
    C(a)->SetWindowState(wsMaximized);
    Pump();
    a->OnClose = TCloseEvent::FromCallable([](TObject*, TCloseAction& Action) { Action = caFree; });
    ASSERT_TRUE(click(1));
    EXPECT_EQ(Main->MDIChildCount(), 0);
    EXPECT_EQ(ribbon->MDIButtons()->Count(), 0);
}

// ---- the tab bar ----

class SkinMDITabs : public SkinMDI {
protected:
    void SetUp() override
    {
        SkinMDI::SetUp();
        Bar = new TbsSkinMDITabsBar(Main);
        Bar->SetAlign(alNone);
        Bar->SetBounds(0, 0, 450, 25);
        Bar->SetParent(Main);
        Bar->SetbsSkinForm(Frame);
        Frame->SetMDITabsBar(Bar);
        Pump();
    }
    std::vector<TForm*> Children(int N)
    {
        std::vector<TForm*> v;
        for (int i = 0; i < N; ++i)
            v.push_back(Child(std::string(1, char('A' + i))));
        Pump();
        return v;
    }
    std::vector<TRect> TabRects() const
    {
        std::vector<TRect> v;
        for (int i = 0; i < Bar->TabCount(); ++i)
            v.push_back(Bar->Tabs(i)->ObjectRect);
        return v;
    }
    std::string Order() const
    {
        std::string s;
        for (int i = 0; i < Bar->TabCount(); ++i)
            s += Bar->Tabs(i)->Child->Name();
        return s;
    }
    void Down(int X, int Y)
    {
        H().MouseMove(TPoint{X, Y});
        H().MouseDown(mbiLeft, TPoint{X, Y});
        Pump();
    }
    void MoveTo(int X, int Y)
    {
        H().MouseMove(TPoint{X, Y});
        Pump();
    }
    void Up(int X, int Y)
    {
        H().MouseUp(mbiLeft, TPoint{X, Y});
        Pump();
    }
    TbsSkinMDITabsBar* Bar = nullptr;
};

TEST_F(SkinMDITabs, TabsShareTheBarUpToTheirDefaultWidth)
{
    struct {
        int Count;
        int MinTabWidth;
        bool AddButton;
        std::vector<TRect> Rects;
        int Hidden;
        TRect Add;
    } cases[] = {
        // Four tabs: min(435 div 4, 100) = 100 each, from 15 to 415.
        {4, 0, false, {{15, 0, 115, 25}, {115, 0, 215, 25}, {215, 0, 315, 25}, {315, 0, 415, 25}}, 0, {417, 4, 431, 18}},
        // Five tabs are narrower than the default: the last one reaches the end.
        {5, 0, false, {{15, 0, 102, 25}, {102, 0, 189, 25}, {189, 0, 276, 25}, {276, 0, 363, 25}, {363, 0, 450, 25}}, 0,
         {452, 4, 466, 18}},
        // With the add button 19 px are kept for it.
        {5, 0, true, {{15, 0, 98, 25}, {98, 0, 181, 25}, {181, 0, 264, 25}, {264, 0, 347, 25}, {347, 0, 431, 25}}, 0,
         {433, 4, 447, 18}},
        // Ten tabs below a minimum width of 80: (450 - 30) div 80 = 5 shown, 5 hidden.
        {10, 80, false,
         {{15, 0, 95, 25}, {95, 0, 175, 25}, {175, 0, 255, 25}, {255, 0, 335, 25}, {335, 0, 415, 25}, {}, {}, {}, {}, {}},
         5, {417, 4, 431, 18}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Count);
        Bar->SetMinTabWidth(k.MinTabWidth);
        Bar->SetShowAddButton(k.AddButton);
        std::vector<TForm*> kids = Children(k.Count);
        Bar->CalcTabRects();
        EXPECT_EQ(TabRects(), k.Rects);
        EXPECT_EQ(Bar->FInVisibleCount, k.Hidden);
        EXPECT_EQ(Bar->FAddButtonRect, k.Add);
        EXPECT_NE(Bar->FListButton, nullptr);
        // The bar's paint makes the right list button exactly while tabs are hidden.
        Bar->Repaint();
        EXPECT_EQ(Bar->FHideListButton != nullptr, k.Hidden > 0);
        for (TForm* f : kids)
            f->Free();
        Pump();
        EXPECT_EQ(Bar->TabCount(), 0);
        EXPECT_EQ(Bar->FListButton, nullptr);
    }
    Bar->CalcTabRects();
    EXPECT_EQ(Bar->FAddButtonRect, (TRect{2, 4, 16, 18}));
}

TEST_F(SkinMDITabs, ATabClickShowsItsChildAndADragReordersTheTabs)
{
    std::vector<TForm*> kids = Children(3);
    C(kids[0])->SetWindowState(wsMinimized);
    Pump();
    Down(65, 12);
    EXPECT_EQ(Main->ActiveMDIChild(), kids[0]);
    EXPECT_EQ(C(kids[0])->WindowState(), wsNormal);
    // Past the centre of the second tab (165): dropped behind it.
    MoveTo(100, 12);
    MoveTo(146, 12);
    EXPECT_EQ(Bar->GetDropIndex(), 1);
    Up(146, 12);
    EXPECT_EQ(Order(), "BAC");
    // Not past it: nothing moves.
    Down(65, 12);
    MoveTo(80, 12);
    Up(80, 12);
    EXPECT_EQ(Order(), "BAC");
    // Leftwards past the centre of the tab before: in front of it.
    Down(265, 12);
    MoveTo(180, 12);
    Up(180, 12);
    EXPECT_EQ(Order(), "BCA");
}

TEST_F(SkinMDITabs, AReleaseOnACloseButtonClosesThatChildWhereverThePressBegan)
{
    Bar->SetShowCloseButtons(true);
    Bar->SetMoveTabs(false);
    std::vector<TForm*> kids = Children(3);
    for (TForm* f : kids)
        f->OnClose = TCloseEvent::FromCallable([](TObject*, TCloseAction& Action) { Action = caFree; });
    Bar->Repaint();
    const TRect b = Bar->Tabs(0)->ButtonRect;
    EXPECT_EQ(b, (TRect{81, 5, 95, 19}));
    // Pressed on the second tab, released on the first tab's close button.
    Down(165, 12);
    Up(15 + 88, 12);
    EXPECT_EQ(Main->MDIChildCount(), 2);
    EXPECT_EQ(Order(), "BC");
    // A child that frees the bar itself while it closes.
    kids[1]->OnClose = TCloseEvent::FromCallable([this](TObject*, TCloseAction& Action) {
        Action = caFree;
        Frame->SetMDITabsBar(nullptr);
        Bar->Free();
        Bar = nullptr;
    });
    Down(15 + 88, 12);
    Up(15 + 88, 12);
    EXPECT_EQ(Main->MDIChildCount(), 1);
}

TEST_F(SkinMDITabs, HoverEventsAndTheAddButton)
{
    Bar->SetShowAddButton(true);
    std::vector<TForm*> kids = Children(2);
    std::vector<std::string> log;
    Bar->OnTabMouseEnter = TbsMDITabMouseEvent::FromCallable([&](TbsMDITab* t) { log.push_back("enter " + t->Child->Name()); });
    Bar->OnTabMouseLeave = TbsMDITabMouseEvent::FromCallable([&](TbsMDITab* t) { log.push_back("leave " + t->Child->Name()); });
    Bar->OnAddButtonClick = TNotifyEvent::FromCallable([&](TObject*) { log.push_back("add"); });
    Bar->Repaint();
    MoveTo(50, 12);
    MoveTo(150, 12);
    MoveTo(500, 200);
    const TRect a = Bar->FAddButtonRect;
    MoveTo(a.Left + 5, a.Top + 5);
    EXPECT_TRUE(Bar->FAddButtonActive);
    Down(a.Left + 5, a.Top + 5);
    EXPECT_TRUE(Bar->FAddButtonDown);
    Up(a.Left + 5, a.Top + 5);
    EXPECT_EQ(log, (std::vector<std::string>{"enter A", "leave A", "enter B", "leave B", "add"}));
    // A hovered child that goes away reports its leave first.
    log.clear();
    MoveTo(50, 12);
    kids[0]->Free();
    Pump();
    EXPECT_EQ(log, (std::vector<std::string>{"enter A", "leave A"}));
}

TEST_F(SkinMDITabs, TheCloseButtonLooksFallBackInTheBarNotInTheSkin)
{
    TbsSkinData* sd = LoadDefaultSkinData(Main);
    const int i = sd->GetControlIndex("tab");
    ASSERT_NE(i, -1);
    auto* e = dynamic_cast<TbsDataSkinTabControl*>(sd->CtrlList->Items(i));
    ASSERT_NE(e, nullptr);
    e->CloseButtonRect = TRect{0, 0, 12, 12};
    e->CloseButtonActiveRect = TRect{0, 0, 0, 0};
    e->CloseButtonDownRect = TRect{0, 0, 0, 0};
    Bar->SetSkinData(sd);
    Bar->GetSkinData();
    EXPECT_EQ(Bar->CloseButtonActiveRect, (TRect{0, 0, 12, 12}));
    EXPECT_EQ(Bar->CloseButtonDownRect, (TRect{0, 0, 12, 12}));
    EXPECT_EQ(Bar->GetCloseSize(), 12);
    EXPECT_EQ(e->CloseButtonActiveRect, (TRect{0, 0, 0, 0}));
    EXPECT_EQ(e->CloseButtonDownRect, (TRect{0, 0, 0, 0}));
    // Skinned, a tab kind bar is as high as the skin's tab plus the strip under it.
    Bar->ChangeSkinData();
    EXPECT_EQ(Bar->Height(), GetRectHeight(e->TabRect) + e->ClRect.Top);
    Bar->SetTabKind(bstkButton);
    EXPECT_EQ(Bar->Height(), GetRectHeight(e->TabRect));
    // Faces of every look draw without touching anything outside the pictures.
    Children(3);
    Bar->SetShowCloseButtons(true);
    Bar->SetShowChildIcon(true);
    for (TbsSkinMDITabKind kind : {bstkTab, bstkButton})
        for (bool skinSize : {true, false}) {
            Bar->SetTabKind(kind);
            Bar->SetUseSkinSize(skinSize);
            Bar->Repaint();
        }
}

}   // namespace
