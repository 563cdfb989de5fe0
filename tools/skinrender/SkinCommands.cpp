// The commands that read a stored skin: one control face at a size, the identity check of every face, and
// the window frame with its region.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SkinRender.h"
#include "SysUtils.h"
#include "bsEffects.h"
#include "bsSkinData.h"
#include "bsUtils.h"

namespace {

using TSkin = std::unique_ptr<TbsSkinData, void (*)(TbsSkinData*)>;

TSkin LoadSkin(const std::string& File)
{
    TSkin skin(new TbsSkinData(nullptr), [](TbsSkinData* s) { s->Free(); });
    skin->LoadFromCompressedFile(File);
    if (skin->Empty)
        throw Exception("no skin in " + File);
    return skin;
}

enum class TMode { Fixed, Nine, Horz, Vert };

const char* ModeName(TMode m)
{
    switch (m) {
    case TMode::Nine: return "nine";
    case TMode::Horz: return "horz";
    case TMode::Vert: return "vert";
    default: return "fixed";
    }
}

// How a control sizes its face: nine parts when RBPoint has both coordinates, three across when RTPoint
// has one, three down when LBPoint has one, else the fixed size of SkinRect.
TMode ModeOf(const TbsDataSkinControl* Entry)
{
    auto* c = dynamic_cast<const TbsDataSkinCustomControl*>(Entry);
    if (!c)
        return TMode::Fixed;
    if (c->RBPoint.X != 0 && c->RBPoint.Y != 0)
        return TMode::Nine;
    if (c->RTPoint.X != 0 || c->RTPoint.Y != 0)
        return TMode::Horz;
    if (c->LBPoint.X != 0 || c->LBPoint.Y != 0)
        return TMode::Vert;
    return TMode::Fixed;
}

// The face of the state: a button's state faces where the skin gives them, else the normal face.
TRect StateRect(const TbsDataSkinControl* Entry, const std::string& State, bool& Known)
{
    Known = true;
    auto* b = dynamic_cast<const TbsDataSkinButtonControl*>(Entry);
    const TRect* r = nullptr;
    if (State == "normal")
        return Entry->SkinRect;
    if (State == "active")
        r = b ? &b->ActiveSkinRect : nullptr;
    else if (State == "down")
        r = b ? &b->DownSkinRect : nullptr;
    else if (State == "disabled")
        r = b ? &b->DisabledSkinRect : nullptr;
    else if (State == "focused")
        r = b ? &b->FocusedSkinRect : nullptr;
    else
        Known = false;
    return r && !RectIsEmpty(*r) ? *r : Entry->SkinRect;
}

// Composes Entry's face from the rectangle Face of its picture at W x H, by the entry's sizing; the points
// and the client move by the growth (the right-hand ones by the width's, the lower ones by the height's).
void ComposeFace(const TbsDataSkinControl* Entry, TBitmap* Picture, const TRect& Face, int W, int H, TBitmap& Out,
                 bool LeftStretch, bool TopStretch, bool RightStretch, bool BottomStretch, bool StretchEffect,
                 TbsStretchType Type)
{
    const int fw = Face.Right - Face.Left, fh = Face.Bottom - Face.Top;
    auto* c = dynamic_cast<const TbsDataSkinCustomControl*>(Entry);
    switch (ModeOf(Entry)) {
    case TMode::Nine: {
        const int dw = W - fw, dh = H - fh;
        const TPoint nrt{c->RTPoint.X + dw, c->RTPoint.Y}, nlb{c->LBPoint.X, c->LBPoint.Y + dh},
            nrb{c->RBPoint.X + dw, c->RBPoint.Y + dh};
        const TRect ncl{c->ClRect.Left, c->ClRect.Top, c->ClRect.Right + dw, c->ClRect.Bottom + dh};
        ComposeSkinImage(c->LTPoint, c->RTPoint, c->LBPoint, c->RBPoint, c->ClRect, c->LTPoint, nrt, nlb, nrb, ncl,
                         &Out, Picture, Face, W, H, true, LeftStretch, TopStretch, RightStretch, BottomStretch,
                         StretchEffect, Type);
        break;
    }
    case TMode::Horz:
        ComposeHorzSkinImage(c->LTPoint.X, fw - c->RTPoint.X, &Out, Picture, Face, W, H, StretchEffect);
        break;
    case TMode::Vert:
        ComposeVertSkinImage(c->LTPoint.Y, fh - c->LBPoint.Y, &Out, Picture, Face, W, H, StretchEffect);
        break;
    case TMode::Fixed:
        Out.SetPixelFormat(pf32bit);
        Out.SetSize(fw, fh);
        if (!Out.Empty())
            Out.Canvas()->CopyRect(TRect{0, 0, fw, fh}, Picture->Canvas(), Face);
        break;
    }
}

TBitmap* PictureOf(TbsSkinData& Skin, const TbsDataSkinControl* Entry) { return Skin.ActivePicture(Entry->PictureIndex); }

} // namespace

int FaceCommand(const std::string& SkinFile, const TOptions& o)
{
    int w, h;
    if (!o.count("--entry") || !o.count("--size") || !o.count("--out") || !ParseSize(o.at("--size"), w, h))
        return Usage();
    const std::string state = o.count("--state") ? o.at("--state") : "normal";
    TSkin skin = LoadSkin(SkinFile);
    const int index = skin->GetControlIndex(o.at("--entry"));
    if (index < 0)
        throw Exception("no entry " + o.at("--entry"));
    const TbsDataSkinControl* entry = skin->CtrlList->Items(index);
    bool known;
    const TRect face = StateRect(entry, state, known);
    if (!known)
        return Usage();
    TBitmap* picture = PictureOf(*skin, entry);
    if (!picture || RectIsEmpty(face))
        throw Exception("entry " + entry->IDName + " has no face");
    auto* c = dynamic_cast<const TbsDataSkinCustomControl*>(entry);
    TBitmap out;
    out.SetPixelFormat(pf32bit);
    ComposeFace(entry, picture, face, w, h, out, c && c->LeftStretch, c && c->TopStretch, c && c->RightStretch,
                c && c->BottomStretch, c && c->StretchEffect, c ? c->StretchType : bsstFull);
    std::printf("entry %s kind=%s mode=%s size=%dx%d\n", entry->IDName.c_str(),
                std::string(SkinControlKindWord(entry)).c_str(), ModeName(ModeOf(entry)), out.Width(), out.Height());
    SavePng(out, o.at("--out"), false);
    return 0;
}

namespace {

// The 13 pieces of a nine-part face (face coordinates), as the composers cut it.
std::vector<TRect> NinePieces(const TbsDataSkinCustomControl& c, int W, int H)
{
    const TPoint lt = c.LTPoint, rt = c.RTPoint, lb = c.LBPoint, rb = c.RBPoint;
    const TRect cl = c.ClRect;
    return {{lt.X, 0, rt.X, cl.Top},         {lb.X, cl.Bottom, rb.X, H},       {0, lt.Y, cl.Left, lb.Y},
            {cl.Right, rt.Y, W, rb.Y},       {0, 0, lt.X, cl.Top},             {0, cl.Top, cl.Left, lt.Y},
            {rt.X, 0, W, cl.Top},            {cl.Right, cl.Top, W, rt.Y},      {0, lb.Y, cl.Left, H},
            {cl.Left, cl.Bottom, lb.X, H},   {rb.X, cl.Bottom, W, H},          {cl.Right, rb.Y, W, cl.Bottom},
            cl};
}

// Pixels of Out that differ from the face in the picture, counted where the pieces cover the face.
int Differing(TBitmap& Out, TBitmap& Picture, const TRect& Face, const std::vector<TRect>& Pieces)
{
    const int w = Face.Right - Face.Left, h = Face.Bottom - Face.Top;
    if (Out.Width() != w || Out.Height() != h)
        return w * h;
    std::vector<bool> covered(size_t(w) * h, false);
    for (const TRect& p : Pieces)
        for (int y = std::max(p.Top, 0); y < std::min(p.Bottom, h); ++y)
            for (int x = std::max(p.Left, 0); x < std::min(p.Right, w); ++x)
                covered[size_t(y) * w + x] = true;
    TBitmap face;
    face.SetPixelFormat(pf32bit);
    face.SetSize(w, h);
    face.Canvas()->CopyRect(TRect{0, 0, w, h}, Picture.Canvas(), Face);
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (covered[size_t(y) * w + x] &&
                reinterpret_cast<uint32_t*>(Out.ScanLine(y))[x] != reinterpret_cast<uint32_t*>(face.ScanLine(y))[x])
                ++n;
    return n;
}

// Tiles the part AClient of APicture over ATarget of AFrame. Only what the tiles show is taken from the
// picture, which may be far larger than the frame drawn from it: the tiles start at the part's top left
// corner, so no more of it shows than ATarget's size.
void TileClientPart(TBitmap& APicture, const TRect& AClient, const TRect& ATarget, TbsBitmap& AFrame)
{
    TRect part = AClient;
    part.Right = part.Left + std::min(part.Right - part.Left, std::max(0, ATarget.Right - ATarget.Left));
    part.Bottom = part.Top + std::min(part.Bottom - part.Top, std::max(0, ATarget.Bottom - ATarget.Top));
    if (RectIsEmpty(part))
        return;
    // In the picture's own kind of pixels (32 bits keep their alpha, others come out opaque).
    TBitmap piece;
    piece.SetPixelFormat(APicture.PixelFormat() == pf32bit ? pf32bit : pf24bit);
    piece.SetSize(part.Right - part.Left, part.Bottom - part.Top);
    piece.Canvas()->CopyRect(TRect{0, 0, piece.Width(), piece.Height()}, APicture.Canvas(), part);
    TbsBitmap client;
    client.Assign(&piece);
    client.Tile(&AFrame, ATarget, TRect{0, 0, client.Width(), client.Height()});
}

} // namespace

int IdentityCommand(const std::string& SkinFile)
{
    TSkin skin = LoadSkin(SkinFile);
    int total = 0, faces = 0;
    for (int i = 0; i < skin->CtrlList->Count(); ++i) {
        const TbsDataSkinControl* entry = skin->CtrlList->Items(i);
        auto* c = dynamic_cast<const TbsDataSkinCustomControl*>(entry);
        TBitmap* picture = PictureOf(*skin, entry);
        const TMode mode = ModeOf(entry);
        if (!c || !picture || mode == TMode::Fixed)
            continue;
        std::vector<TRect> states{entry->SkinRect};
        if (auto* b = dynamic_cast<const TbsDataSkinButtonControl*>(entry))
            for (const TRect& r : {b->ActiveSkinRect, b->DownSkinRect, b->DisabledSkinRect, b->FocusedSkinRect})
                if (!RectIsEmpty(r))
                    states.push_back(r);
        for (const TRect& face : states) {
            if (RectIsEmpty(face))
                continue;
            const int w = face.Right - face.Left, h = face.Bottom - face.Top;
            const std::vector<TRect> pieces =
                mode == TMode::Nine ? NinePieces(*c, w, h) : std::vector<TRect>{TRect{0, 0, w, h}};
            int differing = 0, modes = 0;
            // Every stretch mode: the four edge flags, the client stretched or tiled, the three stretch types.
            for (int m = 0; m < 16 * 2 * 3; ++m) {
                TBitmap out;
                out.SetPixelFormat(pf32bit);
                ComposeFace(entry, picture, face, w, h, out, m & 1, m & 2, m & 4, m & 8, m & 16, TbsStretchType(m / 32));
                differing += Differing(out, *picture, face, pieces);
                ++modes;
            }
            std::printf("%s %d,%d,%d,%d mode=%s modes=%d differing=%d\n", entry->IDName.c_str(), face.Left, face.Top,
                        face.Right, face.Bottom, ModeName(mode), modes, differing);
            total += differing;
            ++faces;
        }
    }
    std::printf("faces %d\ndiffering pixels %d\n", faces, total);
    return 0;
}

int FrameCommand(const std::string& SkinFile, const TOptions& o)
{
    int w, h;
    if (!o.count("--size") || !o.count("--out") || !ParseSize(o.at("--size"), w, h))
        return Usage();
    TSkin skin = LoadSkin(SkinFile);
    TBitmap* picture = skin->FPicture;
    if (!picture || picture->Empty())
        throw Exception("the skin has no frame picture");
    const TRect skinRect{0, 0, picture->Width(), picture->Height()};
    const int dw = w - picture->Width(), dh = h - picture->Height();
    const TPoint lt = skin->LTPoint, rt = skin->RTPoint, lb = skin->LBPoint, rb = skin->RBPoint;
    const TRect cl = skin->ClRect;
    const TPoint nrt{rt.X + dw, rt.Y}, nlb{lb.X, lb.Y + dh}, nrb{rb.X + dw, rb.Y + dh};
    const TRect ncl{cl.Left, cl.Top, cl.Right + dw, cl.Bottom + dh};

    TBitmap left, top, right, bottom;
    ComposeSkinFrame(lt, rt, lb, rb, cl, lt, nrt, nlb, nrb, ncl, &left, &top, &right, &bottom, picture, skinRect, w, h,
                     skin->LeftStretch, skin->TopStretch, skin->RightStretch, skin->BottomStretch);
    std::printf("strips top=%dx%d bottom=%dx%d left=%dx%d right=%dx%d\n", top.Width(), top.Height(), bottom.Width(),
                bottom.Height(), left.Width(), left.Height(), right.Width(), right.Height());

    // The strips in place, the client tiled from the picture's client part.
    TbsBitmap frame;
    frame.SetSize(w, h);
    TileClientPart(*picture, cl, ncl, frame);
    auto place = [&](TBitmap& strip, int x, int y) {
        if (strip.Empty())
            return;
        TbsBitmap s;
        s.Assign(&strip);
        s.Draw(&frame, x, y);
    };
    place(top, 0, 0);
    place(bottom, 0, h - bottom.Height());
    place(left, 0, top.Height());
    place(right, w - right.Width(), top.Height());
    frame.SetAlpha(255);

    if (o.count("--region")) {
        HRGN rgn = 0;
        ComposeSkinRegion(rgn, lt, rt, lb, rb, cl, lt, nrt, nlb, nrb, ncl, skin->FMask, w, h);
        if (!rgn)
            throw Exception("the skin gives no region at this size");
        TRect box{};
        GetRgnBox(rgn, &box);
        const DWORD size = GetRegionData(rgn, 0, nullptr);
        std::vector<uint8_t> data(size);
        GetRegionData(rgn, size, reinterpret_cast<RGNDATA*>(data.data()));
        RGNDATAHEADER hdr{};
        std::memcpy(&hdr, data.data(), sizeof hdr);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (!PtInRegion(rgn, x, y))
                    *frame.GetPixelPtr(x, y) &= 0x00FFFFFF;
        std::printf("region rects=%u bounds=%d,%d,%d,%d\n", unsigned(hdr.nCount), box.Left, box.Top, box.Right,
                    box.Bottom);
        DeleteObject(rgn);
    }
    TBitmap out;
    out.SetPixelFormat(pf32bit);
    out.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.ScanLine(y), frame.GetRowPtr(y), size_t(w) * 4);
    SavePng(out, o.at("--out"), o.count("--region") > 0);
    return 0;
}
