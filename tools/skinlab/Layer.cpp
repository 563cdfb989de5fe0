// The lab's layer frame: a picture and a grey mask made in code and put into the lab skin as its layer
// frame entry, so forms wear a layered border (a dark outline, then a soft shadow fading outwards).
#include <algorithm>
#include <cmath>

#include "Lab.h"
#include "bsSkinData.h"
#include "bsSkinForm.h"

namespace skinlab {

namespace {

// The picture: W x H with the form's part at ClRect; Ink colours the outline.
struct TLayerLook {
    int W, H;
    TRect ClRect;
};

TLayerLook LookFor(bool FullBorder)
{
    // The full border carries the caption: a taller top.
    return FullBorder ? TLayerLook{64, 84, TRect{12, 32, 52, 72}} : TLayerLook{64, 64, TRect{12, 12, 52, 52}};
}

// Distance of (X, Y) outside R in pixels (0 inside).
int Outside(const TRect& R, int X, int Y)
{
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

void AddLabLayerFrame(TbsSkinData* Sd, bool FullBorder)
{
    const TLayerLook look = LookFor(FullBorder);
    const TRect& cl = look.ClRect;
    // The outline is 2 pixels wide around the form's part; the shadow fades over the 10 beyond it. The
    // full border's caption strip above the form is opaque.
    auto alphaAt = [&](int X, int Y) {
        const int d = Outside(cl, X, Y);
        if (FullBorder && Y < cl.Top && Y >= 2 && X >= 2 && X < look.W - 2)
            return 255;
        if (d <= 2)
            return 255;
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

}   // namespace skinlab
