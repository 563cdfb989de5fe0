// Nine-part and three-part composition of skin faces.
#include "bsUtils.h"
#include "bsUtils_Internal.h"

using bsdraw::PiecesWriteWhole;
using bsdraw::TCoverage;
using bsdraw::TileAxis;
using bsdraw::TR64;

namespace {

// The geometry of one composition, in 64-bit coordinates, with the copy from the picture built in. With
// Cover set the pieces are only recorded there (Dst and Src are not used).
struct TComposer {
    TCanvas* Dst;
    TCanvas* Src;
    int64_t OX, OY;            // SkinRect's top-left in the picture
    int64_t DW, DH;            // the destination's size
    TCoverage* Cover = nullptr;

    // Copies the face-relative source rectangle to the destination rectangle.
    void Copy(const TR64& D, const TR64& S) const
    {
        if (Cover)
            Cover->Add(D, bsdraw::Offset(S, OX, OY));
        else
            bsdraw::CopyPiece(Dst, D, Src, bsdraw::Offset(S, OX, OY));
    }

    // A horizontal edge: stretched into D, or tiled with step RX - LX over D.L..D.R (source columns LX..RX
    // of the rows S.T..S.B, destination rows D.T..D.B).
    void HorzEdge(bool Stretch, const TR64& D, int64_t LX, int64_t RX, int64_t ST, int64_t SB) const
    {
        if (Stretch) {
            Copy(D, TR64{LX, ST, RX, SB});
            return;
        }
        TileAxis(D.L, D.R, RX - LX, 0, DW, [&](int64_t x0, int64_t cut) {
            Copy(TR64{x0, D.T, x0 + (RX - LX) - cut, D.B}, TR64{LX, ST, RX - cut, SB});
        });
    }

    // A vertical edge: stretched into D from the source columns SL..SR, rows TY..BY, or tiled with step
    // BY - TY over D.T..D.B, each tile taking the source columns TL..TR.
    void VertEdge(bool Stretch, const TR64& D, int64_t SL, int64_t SR, int64_t TL, int64_t TR, int64_t TY,
                  int64_t BY) const
    {
        if (Stretch) {
            Copy(D, TR64{SL, TY, SR, BY});
            return;
        }
        TileAxis(D.T, D.B, BY - TY, 0, DH, [&](int64_t y0, int64_t cut) {
            Copy(TR64{D.L, y0, D.R, y0 + (BY - TY) - cut}, TR64{TL, TY, TR, BY - cut});
        });
    }

    // The client part: tiled from its top-left corner, or stretched (one copy, or strips repeated across
    // or down under a clip to the client).
    void Client(const TR64& Cl, const TR64& NCl, bool StretchEffect, TbsStretchType StretchType) const
    {
        const int64_t cw = Cl.R - Cl.L, ch = Cl.B - Cl.T;
        if (!StretchEffect) {
            TileAxis(NCl.L, NCl.R, cw, 0, DW, [&](int64_t x0, int64_t cutX) {
                TileAxis(NCl.T, NCl.B, ch, 0, DH, [&](int64_t y0, int64_t cutY) {
                    Copy(TR64{x0, y0, x0 + cw - cutX, y0 + ch - cutY}, TR64{Cl.L, Cl.T, Cl.R - cutX, Cl.B - cutY});
                });
            });
            return;
        }
        if (NCl.R - NCl.L <= 0 || NCl.B - NCl.T <= 0)
            return;
        if (StretchType == bsstFull) {
            Copy(NCl, Cl);
            return;
        }
        // A strip of the piece stretched to the client height (or width), repeated under a saved clip.
        // The clip is cut to the destination first: only that part can be drawn on.
        const auto inW = [&](int64_t v) { return int(std::clamp<int64_t>(v, 0, DW)); };
        const auto inH = [&](int64_t v) { return int(std::clamp<int64_t>(v, 0, DH)); };
        const TR64 clip{inW(NCl.L), inH(NCl.T), inW(NCl.R), inH(NCl.B)};
        HDC dc = 0;
        int saved = 0;
        if (Cover) {
            Cover->SetClip(clip);
        } else {
            dc = Dst->Handle();
            saved = SaveDC(dc);
            IntersectClipRect(dc, int(clip.L), int(clip.T), int(clip.R), int(clip.B));
        }
        if (StretchType == bsstHorz)
            TileAxis(NCl.L, NCl.R, cw, 0, DW, [&](int64_t x0, int64_t) { Copy(TR64{x0, NCl.T, x0 + cw, NCl.B}, Cl); });
        else
            TileAxis(NCl.T, NCl.B, ch, 0, DH, [&](int64_t y0, int64_t) { Copy(TR64{NCl.L, y0, NCl.R, y0 + ch}, Cl); });
        if (Cover)
            Cover->ClearClip();
        else
            RestoreDC(dc, saved);
    }
};

TR64 R64(const TRect& r) { return TR64{r.Left, r.Top, r.Right, r.Bottom}; }

// Gives the destination its new size, with unspecified pixels when the composition writes them all
// (Whole); a size no bitmap can have (from a corrupt face) leaves it empty. False when there is nothing
// to draw into.
bool SizeDest(TBitmap* Dest, int64_t W, int64_t H, bool Whole)
{
    W = std::max<int64_t>(W, 0);
    H = std::max<int64_t>(H, 0);
    if (W > 0 && H > 0 && !TSurface::ValidSize(int(std::min<int64_t>(W, INT32_MAX)), int(std::min<int64_t>(H, INT32_MAX)), 32))
        W = H = 0;
    return bsdraw::ResizeBitmap(Dest, W, H, Whole);
}

// Sizes Dest to W x H for the composition Run(composer) from the picture at (OX, OY), and runs it when
// Draws and the size could be given.
template <class FRun>
void SizeAndCompose(TBitmap* Dest, TBitmap* Picture, int64_t OX, int64_t OY, int64_t W, int64_t H, bool Draws,
                    FRun&& Run)
{
    const bool whole = Draws && PiecesWriteWhole(Dest, W, H, Picture, [&](TCoverage& cover) {
        Run(TComposer{nullptr, nullptr, OX, OY, W, H, &cover});
    });
    if (!SizeDest(Dest, W, H, whole) || !Draws)
        return;
    Run(TComposer{Dest->Canvas(), Picture->Canvas(), OX, OY, W, H});
}

// ComposeSkinImage, and without the right side (the top and bottom edges and the client then run to the
// right end) for ComposeSkinImageLeft. With CheckOnly nothing is sized or drawn: the result tells whether
// the composition would write every pixel of a B sized to NewWidth x NewHeight now (PiecesWriteWhole).
bool ComposeNinePart(const TPoint& LT, const TPoint& RT, const TPoint& LB, const TPoint& RB, const TRect& ClRect,
                     const TPoint& NLT, const TPoint& NRT, const TPoint& NLB, const TPoint& NRB,
                     const TRect& NewClRect, TBitmap* B, TBitmap* Picture, const TRect& R, int NewWidth,
                     int NewHeight, bool DrawClient, bool LeftStretch, bool TopStretch, bool RightStretch,
                     bool BottomStretch, bool StretchEffect, TbsStretchType StretchType, bool NoRight,
                     bool CheckOnly = false)
{
    if (!B)
        return false;
    const bool draws = RB.X != LT.X && RB.Y != LT.Y && Picture && !Picture->Empty();
    const int64_t W = int64_t(R.Right) - R.Left, H = int64_t(R.Bottom) - R.Top, NW = NewWidth, NH = NewHeight;
    const TR64 Cl = R64(ClRect), NCl = R64(NewClRect);
    const int64_t topEnd = NoRight ? NW : NRT.X, bottomEnd = NoRight ? NW : NRB.X;
    const auto run = [&](const TComposer& c) {
        c.HorzEdge(TopStretch, TR64{NLT.X, 0, topEnd, NCl.T}, LT.X, RT.X, 0, Cl.T);
        c.HorzEdge(BottomStretch, TR64{NLB.X, NCl.B, bottomEnd, NH}, LB.X, RB.X, Cl.B, H);
        c.VertEdge(LeftStretch, TR64{0, NLT.Y, NCl.L, NLB.Y}, 0, Cl.L, 0, NCl.L, LT.Y, LB.Y);
        if (!NoRight)
            c.VertEdge(RightStretch, TR64{NCl.R, NRT.Y, NW, NRB.Y}, Cl.R, W, Cl.R, W, RT.Y, RB.Y);

        // The corner bands overwrite whatever the edges put there.
        c.Copy(TR64{0, 0, NLT.X, NCl.T}, TR64{0, 0, LT.X, Cl.T});
        c.Copy(TR64{0, NCl.T, NCl.L, NLT.Y}, TR64{0, Cl.T, Cl.L, LT.Y});
        if (!NoRight) {
            c.Copy(TR64{NRT.X, 0, NW, NCl.T}, TR64{RT.X, 0, W, Cl.T});
            c.Copy(TR64{NCl.R, NCl.T, NW, NRT.Y}, TR64{Cl.R, Cl.T, W, RT.Y});
        }
        c.Copy(TR64{0, NLB.Y, NCl.L, NH}, TR64{0, LB.Y, Cl.L, H});
        c.Copy(TR64{NCl.L, NCl.B, NLB.X, NH}, TR64{Cl.L, Cl.B, LB.X, H});
        if (!NoRight) {
            c.Copy(TR64{NRB.X, NCl.B, NW, NH}, TR64{RB.X, Cl.B, W, H});
            c.Copy(TR64{NCl.R, NRB.Y, NW, NCl.B}, TR64{Cl.R, RB.Y, W, Cl.B});
        }

        if (DrawClient)
            c.Client(Cl, NoRight ? TR64{NCl.L, NCl.T, NW, NCl.B} : NCl, StretchEffect, StretchType);
    };
    if (CheckOnly)
        return draws && PiecesWriteWhole(B, NW, NH, Picture, [&](TCoverage& cover) {
                   run(TComposer{nullptr, nullptr, R.Left, R.Top, NW, NH, &cover});
               });
    SizeAndCompose(B, Picture, R.Left, R.Top, NW, NH, draws, run);
    return true;
}

// The three-part compositions across: caps LO and RO wide (each optional), the middle stretched or
// tiled over MidL..MidR.
void ComposeAcross(int LO, int RO, TBitmap* Dest, TBitmap* Picture, const TRect& R, int NewWidth, bool Stretch,
                   bool LeftCap, bool RightCap, int64_t MidL, int64_t MidR)
{
    if (!Dest)
        return;
    const int64_t W = int64_t(R.Right) - R.Left, H = int64_t(R.Bottom) - R.Top, NW = NewWidth;
    SizeAndCompose(Dest, Picture, R.Left, R.Top, NW, H, Picture && !Picture->Empty(), [&](const TComposer& c) {
        if (LeftCap && LO != 0)
            c.Copy(TR64{0, 0, LO, H}, TR64{0, 0, LO, H});
        if (RightCap && RO != 0)
            c.Copy(TR64{NW - RO, 0, NW, H}, TR64{W - RO, 0, W, H});
        const TR64 M{LO, 0, W - RO, H};
        const int64_t mw = M.R - M.L;
        if (Stretch) {
            c.Copy(TR64{MidL, 0, MidR, H}, M);
            return;
        }
        TileAxis(MidL, MidR, mw, 0, NW,
                 [&](int64_t x0, int64_t cut) { c.Copy(TR64{x0, 0, x0 + mw - cut, H}, TR64{M.L, 0, M.R - cut, H}); });
    });
}

} // namespace

void ComposeSkinImage(const TPoint& LTPoint, const TPoint& RTPoint, const TPoint& LBPoint, const TPoint& RBPoint,
                      const TRect& ClRect, const TPoint& NewLTPoint, const TPoint& NewRTPoint,
                      const TPoint& NewLBPoint, const TPoint& NewRBPoint, const TRect& NewClRect, TBitmap* B,
                      TBitmap* Picture, const TRect& SkinRect, int NewWidth, int NewHeight, bool DrawClient,
                      bool LeftStretch, bool TopStretch, bool RightStretch, bool BottomStretch, bool StretchEffect,
                      TbsStretchType StretchType)
{
    ComposeNinePart(LTPoint, RTPoint, LBPoint, RBPoint, ClRect, NewLTPoint, NewRTPoint, NewLBPoint, NewRBPoint,
                    NewClRect, B, Picture, SkinRect, NewWidth, NewHeight, DrawClient, LeftStretch, TopStretch,
                    RightStretch, BottomStretch, StretchEffect, StretchType, false);
}

bool SkinImageWritesWhole(const TPoint& LTPoint, const TPoint& RTPoint, const TPoint& LBPoint,
                          const TPoint& RBPoint, const TRect& ClRect, const TPoint& NewLTPoint,
                          const TPoint& NewRTPoint, const TPoint& NewLBPoint, const TPoint& NewRBPoint,
                          const TRect& NewClRect, TBitmap* B, TBitmap* Picture, const TRect& SkinRect, int NewWidth,
                          int NewHeight, bool DrawClient, bool LeftStretch, bool TopStretch, bool RightStretch,
                          bool BottomStretch, bool StretchEffect, TbsStretchType StretchType)
{
    return ComposeNinePart(LTPoint, RTPoint, LBPoint, RBPoint, ClRect, NewLTPoint, NewRTPoint, NewLBPoint,
                           NewRBPoint, NewClRect, B, Picture, SkinRect, NewWidth, NewHeight, DrawClient, LeftStretch,
                           TopStretch, RightStretch, BottomStretch, StretchEffect, StretchType, false, true);
}

void ComposeSkinImage2(const TPoint& LTPoint, const TPoint& RTPoint, const TPoint& LBPoint, const TPoint& RBPoint,
                       const TRect& ClRect, const TPoint& NewLTPoint, const TPoint& NewRTPoint,
                       const TPoint& NewLBPoint, const TPoint& NewRBPoint, const TRect& NewClRect, TBitmap* B,
                       TBitmap* Picture, const TRect& SkinRect, int NewWidth, int NewHeight, bool DrawClient,
                       bool LeftStretch, bool TopStretch, bool RightStretch, bool BottomStretch, bool StretchEffect,
                       TbsStretchType StretchType)
{
    // Stretched pieces go straight through the stretch mapping, so both members give the same pixels.
    ComposeSkinImage(LTPoint, RTPoint, LBPoint, RBPoint, ClRect, NewLTPoint, NewRTPoint, NewLBPoint, NewRBPoint,
                     NewClRect, B, Picture, SkinRect, NewWidth, NewHeight, DrawClient, LeftStretch, TopStretch,
                     RightStretch, BottomStretch, StretchEffect, StretchType);
}

void ComposeSkinImageLeft(const TPoint& LTPoint, const TPoint& RTPoint, const TPoint& LBPoint,
                          const TPoint& RBPoint, const TRect& ClRect, const TPoint& NewLTPoint,
                          const TPoint& NewRTPoint, const TPoint& NewLBPoint, const TPoint& NewRBPoint,
                          const TRect& NewClRect, TBitmap* B, TBitmap* Picture, const TRect& SkinRect, int NewWidth,
                          int NewHeight, bool DrawClient, bool LeftStretch, bool TopStretch, bool RightStretch,
                          bool BottomStretch, bool StretchEffect, TbsStretchType StretchType)
{
    ComposeNinePart(LTPoint, RTPoint, LBPoint, RBPoint, ClRect, NewLTPoint, NewRTPoint, NewLBPoint, NewRBPoint,
                    NewClRect, B, Picture, SkinRect, NewWidth, NewHeight, DrawClient, LeftStretch, TopStretch,
                    RightStretch, BottomStretch, StretchEffect, StretchType, true);
}

void ComposeStretchedSkinImage(TBitmap* Dest, TBitmap* Picture, const TRect& SkinRect, const TRect& ClRect,
                               bool DrawClient)
{
    if (!Dest)
        return;
    const TPoint lt{ClRect.Left, ClRect.Top}, rt{ClRect.Right, ClRect.Top}, lb{ClRect.Left, ClRect.Bottom},
        rb{ClRect.Right, ClRect.Bottom};
    const auto lim = [](int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    TRect ncl = ClRect;
    ncl.Right = lim(int64_t(ClRect.Right) + Dest->Width() - (int64_t(SkinRect.Right) - SkinRect.Left));
    ncl.Bottom = lim(int64_t(ClRect.Bottom) + Dest->Height() - (int64_t(SkinRect.Bottom) - SkinRect.Top));
    const TPoint nlt{ncl.Left, ncl.Top}, nrt{ncl.Right, ncl.Top}, nlb{ncl.Left, ncl.Bottom}, nrb{ncl.Right, ncl.Bottom};
    ComposeSkinImage(lt, rt, lb, rb, ClRect, nlt, nrt, nlb, nrb, ncl, Dest, Picture, SkinRect, Dest->Width(),
                     Dest->Height(), DrawClient, true, true, true, true, true, bsstFull);
}

void ComposeHorzSkinImage(int LO, int RO, TBitmap* Dest, TBitmap* Picture, const TRect& SkinRect, int NewWidth,
                          int, bool Stretch)
{
    ComposeAcross(LO, RO, Dest, Picture, SkinRect, NewWidth, Stretch, true, true, LO, int64_t(NewWidth) - RO);
}

void ComposeHorzSkinImageLeft(int LO, int RO, TBitmap* Dest, TBitmap* Picture, const TRect& SkinRect,
                              int NewWidth, int, bool Stretch)
{
    ComposeAcross(LO, RO, Dest, Picture, SkinRect, NewWidth, Stretch, true, false, LO, NewWidth);
}

void ComposeHorzSkinImageMiddle(int LO, int RO, TBitmap* Dest, TBitmap* Picture, const TRect& SkinRect,
                                int NewWidth, int, bool Stretch)
{
    ComposeAcross(LO, RO, Dest, Picture, SkinRect, NewWidth, Stretch, false, false, 0, NewWidth);
}

void ComposeVertSkinImage(int TO, int BO, TBitmap* Dest, TBitmap* Picture, const TRect& SkinRect, int,
                          int NewHeight, bool Stretch)
{
    if (!Dest)
        return;
    const int64_t W = int64_t(SkinRect.Right) - SkinRect.Left, H = int64_t(SkinRect.Bottom) - SkinRect.Top, NH = NewHeight;
    SizeAndCompose(Dest, Picture, SkinRect.Left, SkinRect.Top, W, NH, Picture && !Picture->Empty(), [&](const TComposer& c) {
        if (TO != 0)
            c.Copy(TR64{0, 0, W, TO}, TR64{0, 0, W, TO});
        if (BO != 0)
            c.Copy(TR64{0, NH - BO, W, NH}, TR64{0, H - BO, W, H});
        const TR64 M{0, TO, W, H - BO};
        const int64_t mh = M.B - M.T;
        if (Stretch) {
            c.Copy(TR64{0, TO, W, NH - BO}, M);
            return;
        }
        TileAxis(TO, NH - BO, mh, 0, NH,
                 [&](int64_t y0, int64_t cut) { c.Copy(TR64{0, y0, W, y0 + mh - cut}, TR64{0, M.T, W, M.B - cut}); });
    });
}
