// The lab's layer frame: a picture and a grey mask made in code and put into the lab skin as its layer
// frame entry, so forms wear a layered border (a dark outline, then a soft shadow fading outwards).
#include <algorithm>
#include <cmath>

#include "Clock.h"
#include "Headless.h"
#include "Lab.h"
#include "MessageLoop.h"
#include "bsSkinData.h"
#include "bsSkinForm.h"

namespace skinlab {

namespace {

// The picture: W x H with the form's part at ClRect; Ink colours the outline.
struct TLayerLook {
    int W, H;
    TRect ClRect;
};

// Both looks keep a 40 x 40 form part with 12 pixels beside and below it; the top margin is 12, or
// 32 with the full border, which makes the height 84 instead of 64.
TLayerLook LookFor(bool FullBorder)
{
    // The full border carries the caption: a taller top.
    return FullBorder ? TLayerLook{64, 84, TRect{12, 32, 52, 72}} : TLayerLook{64, 64, TRect{12, 12, 52, 52}};
}

// Distance of (X, Y) outside R in pixels (0 inside).
int Outside(const TRect& R, int X, int Y)
{
    // Right and Bottom are exclusive, and the first pixel beyond an edge still counts 0: with Left
    // 12, X 11 gives 0 and X 9 gives 2; with Right 52, X 52 gives 0 and X 54 gives 2.
    const int dx = std::max({R.Left - X - 1, X - R.Right, 0});
    const int dy = std::max({R.Top - Y - 1, Y - R.Bottom, 0});
    return std::max(dx, dy);
}

void AddPicture(TbsSkinData* Sd, TBitmap* B, const std::string& Name)
{
    Sd->FActivePictures->Add(B);
    Sd->FActivePicturesNames->Add(Name);
}

}   // namespace

// Each call appends four pictures and points the skin's layer frame at them. The alpha images are
// initialised last, once the pictures, indices and points are set.
void AddLabLayerFrame(TbsSkinData* Sd, bool FullBorder)
{
    const TLayerLook look = LookFor(FullBorder);
    const TRect& cl = look.ClRect;
    // The outline is 2 pixels wide around the form's part; the shadow fades over the 10 beyond it. The
    // full border's caption strip above the form is opaque.
    auto alphaAt = [&](int X, int Y) {
        const int d = Outside(cl, X, Y);
        // In the full border this covers columns 2 to 61 of rows 2 to 31; rows 0 and 1 drop
        // through to the shadow formula, which gives 0 there because they are at least 30 rows
        // away.
        if (FullBorder && Y < cl.Top && Y >= 2 && X >= 2 && X < look.W - 2)
            return 255;
        if (d <= 2)
            return 255;
        // The shadow starts at 99 for d 3 and loses 11 per pixel: the picture's edge column, d 11,
        // gets 11. From d 12 on the value would fall to 0 or below, so it is held at 0.
        return std::max(0, 110 - (d - 2) * 11);
    };
    auto picture = [&](TColor Ink, TColor Strip) {
        auto* b = new TBitmap;
        b->SetPixelFormat(pf24bit);
        b->SetSize(look.W, look.H);
        for (int y = 0; y < look.H; ++y)
            for (int x = 0; x < look.W; ++x) {
                const int d = Outside(cl, x, y);
                TColor c = d <= 2 ? Ink : clBlack;
                // Beyond the outline an alpha of 255 occurs in the caption strip alone, since the
                // shadow reaches 99 at most, so this test finds the strip's pixels without
                // repeating its bounds.
                if (FullBorder && y < cl.Top && d > 2 && alphaAt(x, y) == 255)
                    c = Strip;
                b->Canvas()->SetPixels(x, y, c);
            }
        return b;
    };
    auto* mask = new TBitmap;
    mask->SetPixelFormat(pf24bit);
    mask->SetSize(look.W, look.H);
    for (int y = 0; y < look.H; ++y)
        for (int x = 0; x < look.W; ++x) {
            const int a = alphaAt(x, y);
            mask->Canvas()->SetPixels(x, y, TColor(RGB(a, a, a)));
        }
    auto* inactiveMask = new TBitmap;
    inactiveMask->Assign(mask);

    // Taken before the pictures go in, as the four indices below count from it in the order of the
    // AddPicture calls: with 7 pictures already there they are 7, 8, 9 and 10.
    const int first = Sd->FActivePictures->Count();
    AddPicture(Sd, picture(TColor(RGB(0x2B, 0x57, 0x9A)), TColor(RGB(0x3C, 0x6E, 0xB4))), "layer.bmp");
    AddPicture(Sd, mask, "layermask.bmp");
    AddPicture(Sd, picture(TColor(RGB(0x80, 0x80, 0x80)), TColor(RGB(0xA0, 0xA0, 0xA0))), "layerinactive.bmp");
    AddPicture(Sd, inactiveMask, "layerinactivemask.bmp");

    TbsDataSkinLayerFrame* l = Sd->LayerFrame;
    l->PictureIndex = first;
    l->MaskPictureIndex = first + 1;
    l->InActivePictureIndex = first + 2;
    l->InActiveMaskPictureIndex = first + 3;
    l->LTPoint = TPoint{cl.Left, cl.Top};
    l->RTPoint = TPoint{cl.Right, cl.Top};
    l->LBPoint = TPoint{cl.Left, cl.Bottom};
    l->RBPoint = TPoint{cl.Right, cl.Bottom};
    l->ClRect = cl;
    l->AlphaBlendValue = 200;
    l->InActiveAlphaBlendValue = 100;
    // The sizing band: 6 pixels outside the form on each side, corners of 12.
    l->BorderRect = TRect{cl.Left - 6, FullBorder ? 2 : cl.Top - 6, cl.Right + 6, cl.Bottom + 6};
    l->HitTestEnable = true;
    l->HitTestSize = 6;
    // The corner points lie 12 pixels inside BorderRect. The plain border's rectangle is
    // 6,6,58,58, giving corners at 18 and 46; the full border's is 6,2,58,78, giving rows 14 and
    // 66.
    l->HitTestLTPoint = TPoint{l->BorderRect.Left + 12, l->BorderRect.Top + 12};
    l->HitTestRTPoint = TPoint{l->BorderRect.Right - 12, l->BorderRect.Top + 12};
    l->HitTestLBPoint = TPoint{l->BorderRect.Left + 12, l->BorderRect.Bottom - 12};
    l->HitTestRBPoint = TPoint{l->BorderRect.Right - 12, l->BorderRect.Bottom - 12};
    l->FullBorder = FullBorder;
    l->CaptionRect = FullBorder ? TRect{6, 6, 58, 30} : TRect{cl.Left, cl.Top - 6, cl.Right, cl.Top};
    l->RollUpFormHeight = 0;
    l->InitAlphaImages(Sd);
    // A full border draws the caption buttons with their alpha looks.
    for (int i = 0; i < Sd->ObjectList->Count(); ++i)
        Sd->ObjectList->Items(i)->InitAlphaImages(Sd);
}


// ---------------------------------------------------------------------------------------------------------
// Script commands

const char* LayerCommandUsage =
    "  layer form NAME X Y W H              a sizeable form wearing the lab skin through a skin frame, shown\n"
    "                                       (headless: layered windows reported available)\n"
    "  layer quick NAME N | layer alpha NAME A   N quick buttons on its caption (a click prints\n"
    "                                       QuickClick INDEX); the border's alphas scaled by the form's A\n"
    "  print layer NAME                     its layered border: shown, activity, sizes, alphas, the four\n"
    "                                       windows (- when hidden) and the quick buttons' screen centres\n";

namespace {

std::string Num(int V) { return std::to_string(V); }

std::string Bounds(TbsFormLayerWindow* W)
{
    // A window without a handle is told apart before Handle() is asked, which in the VCL would
    // create it, so printing does not bring a border window into being.
    if (!W || !W->HandleAllocated() || !IsWindowVisible(W->Handle()))
        return "-";
    TRect r;
    GetWindowRect(W->Handle(), &r);
    return Num(r.Left) + "," + Num(r.Top) + "," + Num(r.Right) + "," + Num(r.Bottom);
}

TbsSkinForm* FrameOf(const std::string& Name)
{
    auto* f = dynamic_cast<TForm*>(NeedControl(Name));
    TbsSkinForm* frame = f ? GetSkinFormComponent(f) : nullptr;
    if (!frame)
        throw TScriptError(Name + " is no layer form");
    return frame;
}

// A missing argument makes at() throw and a bad or too large number makes stoi throw; both become
// the script error, with empty quotes for the missing one. stoi stops at the first character that
// is no digit, so 12px reads as 12.
int Arg(const std::vector<std::string>& T, size_t I)
{
    try {
        return std::stoi(T.at(I));
    } catch (const std::exception&) {
        throw TScriptError("'" + (I < T.size() ? T[I] : std::string()) + "' is not a valid integer value");
    }
}

// Layered windows on the headless backend: reported available, their pictures taken and dropped.
void ReportLayeredWindows()
{
    if (!Headless())
        return;
    bsBindings.LayeredWindowsAvailable = [] { return true; };
    bsBindings.UpdateLayeredWindow = [](HWND, HDC, const TPoint*, const TSize*, HDC, const TPoint*, COLORREF,
                                        const BLENDFUNCTION*, DWORD) -> BOOL { return TRUE; };
    bsBindings.SetLayeredWindowAttributes = [](HWND, COLORREF, BYTE, DWORD) -> BOOL { return TRUE; };
}

}   // namespace

// False means the line is no layer command, so the caller may try it elsewhere; a layer command
// with a wrong operation or too few words throws instead. The print form is tested first because
// its first word is not layer.
bool RunLayerCommand(const std::vector<std::string>& T)
{
    if (T.size() == 3 && T[0] == "print" && T[1] == "layer") {
        TbsSkinForm* frame = FrameOf(T[2]);
        TbsFormLayerBorder* b = frame->FBorderLayer;
        std::string line = "layer " + T[2] + " visible=" + Num(b->FVisible) + " active=" + Num(b->FActive) +
                           " sizes=" + Num(b->LeftSize) + "," + Num(b->TopSize) + "," + Num(b->RightSize) + "," +
                           Num(b->BottomSize) + " alpha=" + Num(b->FCurrentAlphaBlendValue) + "/" +
                           Num(b->FCurrentInActiveAlphaBlendValue) + " left=" + Bounds(b->LeftBorder) +
                           " top=" + Bounds(b->TopBorder) + " right=" + Bounds(b->RightBorder) +
                           " bottom=" + Bounds(b->BottomBorder);
        TbsQuickButtonItems* items = frame->QuickButtons();
        for (int i = 0; i < items->Count(); ++i) {
            // ItemRect is relative to the window that carries the buttons, so the centre needs
            // that window's screen origin: a rectangle from 10 to 26 in a window at 100 gives 118.
            const TRect& r = items->Items(i)->ItemRect;
            // A full border carries the buttons in its top window, else the form's frame does.
            TPoint o{frame->FForm->Left(), frame->FForm->Top()};
            if (frame->FullBorderVisible() && b->TopBorder)
                o = TPoint{b->TopBorder->Left(), b->TopBorder->Top()};
            line += " quick" + Num(i) + "=" + Num(o.X + (r.Left + r.Right) / 2) + "," + Num(o.Y + (r.Top + r.Bottom) / 2);
        }
        Out(line);
        return true;
    }
    if (T.empty() || T[0] != "layer")
        return false;
    const std::string op = T.size() > 1 ? T[1] : std::string();
    if (op == "form" && T.size() >= 7) {
        // Must come before the form and its frame are made, so that they find layered windows
        // reported as available.
        ReportLayeredWindows();
        auto* f = new TLabForm(Application);
        f->SetBorderStyle(bsSizeable);
        f->SetCaption(T[2]);
        f->SetBounds(Arg(T, 3), Arg(T, 4), Arg(T, 5), Arg(T, 6));
        auto* frame = new TbsSkinForm(f);
        frame->SetBorderIcons(biSystemMenu | biMinimize | biMaximize);
        frame->SetSkinData(LabSkin());
        f->HandleNeeded();
        // The bounds are given again now that the skin frame is attached and the window exists, so
        // the script's numbers have the last word over changes made on the way.
        f->SetBounds(Arg(T, 3), Arg(T, 4), Arg(T, 5), Arg(T, 6));
        Controls[T[2]] = f;
        f->Show();
        // The form and its border fade in on the frame's timer.
        AdvanceTime(100);
        ProcessPendingMessages();
        return true;
    }
    if (op == "quick" && T.size() >= 4) {
        TbsSkinForm* frame = FrameOf(T[2]);
        const int n = Arg(T, 3);
        auto* il = new TCustomImageList(frame->FForm);
        il->SetWidth(16);
        il->SetHeight(16);
        for (int i = 0; i < n; ++i) {
            TBitmap b;
            b.SetPixelFormat(pf24bit);
            b.SetSize(16, 16);
            b.Canvas()->Brush()->SetColor(TColor(RGB(0x30 + 0x40 * i, 0x80, 0xC0)));
            b.Canvas()->FillRect(TRect{0, 0, 16, 16});
            il->Add(&b, nullptr);
        }
        frame->SetQuickImageList(il);
        // The click handlers run after this command has returned, so they carry copies of the name
        // and index instead of references into T or the loop.
        const std::string name = T[2];
        for (int i = 0; i < n; ++i) {
            TbsQuickButtonItem* q = frame->QuickButtons()->Add();
            q->SetImageIndex(i);
            q->OnClick = TNotifyEvent::FromCallable([name, i](TObject*) { PrintEvent(name, "QuickClick", Num(i)); });
        }
        ProcessPendingMessages();
        return true;
    }
    if (op == "alpha" && T.size() >= 4) {
        FrameOf(T[2])->FBorderLayer->CheckFormAlpha(Arg(T, 3), true);
        return true;
    }
    throw TScriptError("usage: layer form NAME X Y W H | layer quick NAME N | layer alpha NAME A");
}

}   // namespace skinlab
