// The images menu: the layout of cells, headers and button rows, placement, the pick and its events in
// order, keys, the capture and the filter it holds while open, and the ways it can be closed or freed.
#include "MenuTestSupport.h"
#include "Threads.h"
#include "bsSkinHint.h"

namespace {

// An image list of N images of 16 x 16, image i filled with colour 0x0000i0 + 0x101010.
TCustomImageList* MakeImages(TComponent* Owner, int N)
{
    auto* il = new TCustomImageList(Owner);
    il->SetWidth(16);
    il->SetHeight(16);
    for (int i = 0; i < N; ++i) {
        TBitmap b;
        b.SetPixelFormat(pf32bit);
        b.SetSize(16, 16);
        b.Canvas()->Brush()->SetColor(TColor(0x101010 + 0x20 * i));
        b.Canvas()->FillRect(TRect{0, 0, 16, 16});
        il->Add(&b, nullptr);
    }
    return il;
}

}   // namespace

class TImagesFixture : public TMenuFixture {
protected:
    void SetUp() override
    {
        TMenuFixture::SetUp();
        Images = MakeImages(Form, 7);
        Grid = new TbsSkinImagesMenu(Form);
        Grid->SetImages(Images);
        Grid->SetColumnsCount(3);
        auto log = [this](const char* What) {
            return TNotifyEvent::FromCallable([this, What](TObject*) { Log.Add(What); });
        };
        Grid->OnMenuPopup = log("OnMenuPopup");
        Grid->OnInternalMenuClose = log("OnInternalMenuClose");
        Grid->OnMenuClose = log("OnMenuClose");
        Grid->OnItemClick = log("OnItemClick");
        Grid->OnInternalChange = log("OnInternalChange");
        Grid->OnChange = log("OnChange");
    }
    TbsImagesMenuItem* AddCell(int Image, bool Button = false, bool Header = false, const std::string& Caption = "")
    {
        TbsImagesMenuItem* it = Grid->ImagesItems()->Add();
        it->SetImageIndex(Image);
        it->SetButton(Button);
        it->SetHeader(Header);
        it->SetCaption(Caption);
        const int index = it->Index();
        it->OnClick = TNotifyEvent::FromCallable([this, index](TObject*) { Log.Add("cell " + std::to_string(index) + " OnClick"); });
        return it;
    }
    TbsSkinImagesMenuPopupWindow* W() const { return Grid->PopupWindow(); }
    TPoint CellCentre(int I) const
    {
        const TRect r = Grid->ImagesItems()->Items(I)->ItemRect;
        return TPoint{W()->Left() + (r.Left + r.Right) / 2, W()->Top() + (r.Top + r.Bottom) / 2};
    }
    TCustomImageList* Images = nullptr;
    TbsSkinImagesMenu* Grid = nullptr;
};

using SkinImagesMenu = TImagesFixture;

TEST_F(SkinImagesMenu, SevenCellsInThreeColumnsAndTheFullWidthRows)
{
    for (int i = 0; i < 7; ++i)
        AddCell(i);
    Grid->Popup(200, 150);
    ASSERT_NE(W(), nullptr);
    // Cells of 26 x 26 touching in a row, rows 1 px apart: 3, 3, 1.
    auto rect = [this](int i) { return Grid->ImagesItems()->Items(i)->ItemRect; };
    EXPECT_EQ(rect(0), (TRect{5, 5, 31, 31}));
    EXPECT_EQ(rect(2), (TRect{57, 5, 83, 31}));
    EXPECT_EQ(rect(3), (TRect{5, 32, 31, 58}));
    EXPECT_EQ(rect(6), (TRect{5, 59, 31, 85}));
    EXPECT_EQ(W()->Width(), 3 * (16 + 10) + 10);
    EXPECT_EQ(W()->Height(), 85 - 5 + 10);
    EXPECT_EQ((TPoint{W()->Left(), W()->Top()}), (TPoint{200, 150}));
    Grid->Hide();
    Pump();
    // A button after two cells starts a new row across the grid; a header likewise, with the "label"
    // entry's height when the skin has one.
    Grid->ImagesItems()->Clear();
    AddCell(0);
    AddCell(1);
    AddCell(2, true, false, "Button");
    AddCell(-1, false, true, "Header");
    AddCell(3);
    Grid->Popup(200, 150);
    EXPECT_EQ(rect(2), (TRect{5, 32, 83, 58}));
    EXPECT_EQ(rect(3), (TRect{5, 59, 83, 85}));
    EXPECT_EQ(rect(4), (TRect{5, 86, 31, 112}));
    Grid->Hide();
    Pump();
    TbsSkinData* sd = CodedSkin();
    auto* label = new TbsDataSkinLabelControl("label");
    label->SkinRect = TRect{0, 0, 40, 14};
    sd->CtrlList->Add(label);
    Grid->SetSkinData(sd);
    Grid->Popup(200, 150);
    // Skinned: the grid starts at the popup window's items rectangle.
    using namespace menutest;
    EXPECT_EQ((TPoint{rect(0).Left, rect(0).Top}), (TPoint{ItemsRect.Left, ItemsRect.Top}));
    EXPECT_EQ(rect(3).Height(), 14);
    EXPECT_EQ(W()->Width(), WinW + 3 * 26 - ItemsRect.Width());
}

TEST_F(SkinImagesMenu, PickingACellFiresTheEventsInOrder)
{
    for (int i = 0; i < 7; ++i)
        AddCell(i);
    Grid->Popup(200, 150);
    EXPECT_EQ(GetCapture(), W()->Handle());
    Log.Clear();
    H().MouseMove(CellCentre(4));
    H().Click(CellCentre(4));
    Pump();
    EXPECT_EQ(Log.Text(), "OnInternalMenuClose|OnMenuClose|cell 4 OnClick|OnItemClick|OnInternalChange|OnChange");
    EXPECT_EQ(Grid->ItemIndex(), 4);
    EXPECT_EQ(Grid->PopupWindow(), nullptr);
    EXPECT_EQ(GetCapture(), HWND(0));
    // The same cell again: no change events.
    Grid->Popup(200, 150);
    Log.Clear();
    H().MouseMove(CellCentre(4));
    H().Click(CellCentre(4));
    Pump();
    EXPECT_EQ(Log.Text(), "OnInternalMenuClose|OnMenuClose|cell 4 OnClick|OnItemClick");
    // A press outside: closed, nothing picked.
    Grid->Popup(200, 150);
    Log.Clear();
    H().Click(TPoint{600, 500});
    Pump();
    EXPECT_EQ(Log.Text(), "OnInternalMenuClose|OnMenuClose");
    EXPECT_EQ(Grid->ItemIndex(), 4);
    EXPECT_EQ(GetCapture(), HWND(0));
}

TEST_F(SkinImagesMenu, KeysMoveOverTheCellsAndSkipHeaders)
{
    AddCell(-1, false, true, "Top");
    for (int i = 0; i < 5; ++i)
        AddCell(i);   // cells 1..5: rows (1 2 3) (4 5)
    AddCell(5, true, false, "Wide");   // cell 6
    Grid->Popup(200, 150);
    auto key = [this](WORD K) {
        PostMessage(Form->Handle(), WM_KEYDOWN, K, 0);
        Pump();
        return W() ? W()->MouseInItem : -100;
    };
    EXPECT_EQ(key(VK_DOWN), 1);    // none hovered: cell 1, the first being a header
    EXPECT_EQ(key(VK_RIGHT), 2);
    EXPECT_EQ(key(VK_DOWN), 5);    // the cell below at the same left edge
    EXPECT_EQ(key(VK_DOWN), 6);    // then the button row
    EXPECT_EQ(key(VK_UP), 4);      // the nearest earlier above that starts at the same left (the button's left)
    EXPECT_EQ(key(VK_UP), 1);
    EXPECT_EQ(key(VK_UP), 1);      // nothing above but the header
    EXPECT_EQ(key(VK_LEFT), 6);    // on cell 1 with a header first: the last cell
    EXPECT_EQ(key(VK_RIGHT), 1);   // on the last cell: the first pickable
    // Keys never reach the form while the grid is open.
    int keys = 0;
    Form->OnKeyDown = TKeyEvent::FromCallable([&](TObject*, WORD&, TShiftState) { ++keys; });
    key(VK_LEFT);
    EXPECT_EQ(keys, 0);
    // Enter picks the hovered cell; Space without a hovered cell picks the unchanged index.
    Log.Clear();
    key(VK_RETURN);
    EXPECT_EQ(Grid->ItemIndex(), 6);
    EXPECT_EQ(Log.Text(), "OnInternalMenuClose|OnMenuClose|cell 6 OnClick|OnItemClick|OnInternalChange|OnChange");
    Grid->Popup(200, 150);
    Log.Clear();
    key(VK_SPACE);
    EXPECT_EQ(Log.Text(), "OnInternalMenuClose|OnMenuClose|cell 6 OnClick|OnItemClick");
    // Escape: no pick.
    Grid->Popup(200, 150);
    Log.Clear();
    key(VK_ESCAPE);
    EXPECT_EQ(Log.Text(), "OnInternalMenuClose|OnMenuClose");
    // With the grid closed the form has its keys back.
    key(VK_LEFT);
    EXPECT_EQ(keys, 1);
    // Headers cannot be hovered or clicked.
    Grid->Popup(200, 150);
    EXPECT_EQ(W()->ItemAtPos(Grid->ImagesItems()->Items(0)->ItemRect.Left + 2,
                             Grid->ImagesItems()->Items(0)->ItemRect.Top + 2),
              -1);
}

TEST_F(SkinImagesMenu, SettingsAndBadInput)
{
    Grid->SetColumnsCount(0);
    EXPECT_EQ(Grid->ColumnsCount(), 3);
    Grid->SetColumnsCount(51);
    EXPECT_EQ(Grid->ColumnsCount(), 3);
    Grid->SetColumnsCount(50);
    EXPECT_EQ(Grid->ColumnsCount(), 50);
    Grid->SetColumnsCount(3);
    // Images but no cells: no grid, OnMenuPopup fires.
    Log.Clear();
    Grid->Popup(100, 100);
    EXPECT_EQ(Log.Text(), "OnMenuPopup");
    EXPECT_EQ(Grid->PopupWindow(), nullptr);
    // No images: no grid either.
    AddCell(0);
    AddCell(99);   // an image index outside the list draws no image
    AddCell(-5);
    Grid->SetImages(nullptr);
    Grid->Popup(100, 100);
    EXPECT_EQ(Grid->PopupWindow(), nullptr);
    Grid->SetImages(Images);
    Grid->Popup(100, 100);
    ASSERT_NE(Grid->PopupWindow(), nullptr);
    Pump();
    Grid->Hide();
    // ItemIndex outside the cells: no selected item, and a pick fires no cell OnClick.
    Grid->SetItemIndex(7);
    EXPECT_EQ(Grid->SelectedItem(), nullptr);
    Grid->SetItemIndex(-1);
    EXPECT_EQ(Grid->SelectedItem(), nullptr);
    Grid->SetItemIndex(1);
    EXPECT_EQ(Grid->SelectedItem(), Grid->ImagesItems()->Items(1));
    // Assign copies image, caption, button and hint.
    auto* other = new TbsSkinImagesMenu(Form);
    TbsImagesMenuItem* src = Grid->ImagesItems()->Items(0);
    src->SetCaption("C");
    src->SetButton(true);
    src->SetHint("H");
    TbsImagesMenuItem* dst = other->ImagesItems()->Add();
    dst->Assign(src);
    EXPECT_EQ(dst->ImageIndex(), 0);
    EXPECT_EQ(dst->Caption(), "C");
    EXPECT_TRUE(dst->Button());
    EXPECT_EQ(dst->Hint(), "H");
}

TEST_F(SkinImagesMenu, AGridFreedOrReplacedReleasesItsCaptureAndFilter)
{
    for (int i = 0; i < 3; ++i)
        AddCell(i);
    int seen = 0;
    const TFilterToken probe = AddMessageFilter([&](TMsg& M, bool&) {
        if (M.message == WM_USER + 5)
            ++seen;
        return fcContinue;
    });
    Grid->Popup(100, 100);
    PostMessage(Form->Handle(), WM_USER + 5, 0, 0);
    Pump();
    EXPECT_EQ(seen, 0);   // the grid's filter stops the chain
    // Freed while open: no event, capture and filter gone.
    Log.Clear();
    Grid->Free();
    Grid = nullptr;
    EXPECT_EQ(Log.Text(), "");
    EXPECT_EQ(GetCapture(), HWND(0));
    PostMessage(Form->Handle(), WM_USER + 5, 0, 0);
    Pump();
    EXPECT_EQ(seen, 1);
    // A grid opened over an open skin menu: both filters go, in either order.
    TPopupMenu* m = MakeMenu({"A"});
    for (bool gridFirst : {true, false}) {
        SCOPED_TRACE(gridFirst ? "grid closed first" : "menu closed first");
        auto* grid = new TbsSkinImagesMenu(Form);
        grid->SetImages(Images);
        grid->ImagesItems()->Add()->SetImageIndex(0);
        const TFilterToken menuHook = AddMessageFilter([](TMsg& M, bool& Handled) {
            if (M.message == WM_USER + 5)
                Handled = true;
            return fcStop;
        });
        Menu->Popup(nullptr, nullptr, 0, TRect{300, 300, 300, 300}, m->Items(), false);
        grid->Popup(100, 100);
        if (gridFirst) {
            grid->Hide();
            RemoveMessageFilter(menuHook);
        } else {
            RemoveMessageFilter(menuHook);
            grid->Hide();
        }
        Menu->Hide();
        Pump();
        seen = 0;
        PostMessage(Form->Handle(), WM_USER + 5, 0, 0);
        Pump();
        EXPECT_EQ(seen, 1);
        grid->Free();
    }
    RemoveMessageFilter(probe);
}

TEST_F(SkinImagesMenu, AGridClosedWhileItFadesInTakesNoCaptureOrFilter)
{
    struct TSeam {
        static bool Available() { return true; }
        static BOOL SetAlpha(HWND, COLORREF, BYTE, DWORD) { return TRUE; }
    };
    bsBindings.LayeredWindowsAvailable = &TSeam::Available;
    bsBindings.SetLayeredWindowAttributes = &TSeam::SetAlpha;
    for (int i = 0; i < 3; ++i)
        AddCell(i);
    Grid->SetAlphaBlend(true);
    Grid->SetAlphaBlendAnimation(true);
    // The messages handled before the fade close the grid.
    TbsSkinImagesMenu* grid = Grid;
    Dispatcher().Post([grid] { grid->Hide(); });
    Log.Clear();
    Grid->Popup(100, 100);
    BindPlatformServices();
    EXPECT_EQ(Grid->PopupWindow(), nullptr);
    EXPECT_EQ(GetCapture(), HWND(0));
    EXPECT_EQ(Log.Text(), "OnMenuPopup|OnInternalMenuClose|OnMenuClose");
    int seen = 0;
    const TFilterToken probe = AddMessageFilter([&](TMsg& M, bool&) {
        seen += M.message == WM_USER + 5;
        return fcContinue;
    });
    PostMessage(Form->Handle(), WM_USER + 5, 0, 0);
    Pump();
    EXPECT_EQ(seen, 1);
    RemoveMessageFilter(probe);
}

TEST_F(SkinImagesMenu, CellHintsGoThroughTheSkinHint)
{
    AddCell(0)->SetHint("First cell");
    AddCell(1);
    auto* hint = new TbsSkinHint(Form);
    Grid->SetSkinHint(hint);
    Grid->Popup(200, 150);
    H().MouseMove(CellCentre(0));
    Pump();
    EXPECT_TRUE(hint->TimerPending());
    EXPECT_EQ(hint->PendingText(), "First cell");
    // A cell without a hint hides it; so does leaving the cells.
    H().MouseMove(CellCentre(1));
    Pump();
    EXPECT_FALSE(hint->TimerPending());
    H().MouseMove(CellCentre(0));
    Pump();
    EXPECT_TRUE(hint->TimerPending());
    Grid->Hide();
    EXPECT_FALSE(hint->TimerPending());
    // Without ShowHints nothing is asked for; a freed hint component is forgotten.
    Grid->SetShowHints(false);
    Grid->Popup(200, 150);
    H().MouseMove(CellCentre(0));
    Pump();
    EXPECT_FALSE(hint->TimerPending());
    Grid->Hide();
    hint->Free();
    EXPECT_EQ(Grid->SkinHint(), nullptr);
}
