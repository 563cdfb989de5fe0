// The alpha images of the button objects (when the skin draws its frame as layered windows) and of the
// layer frame: parts of the skin's pictures as 32-bit bitmaps whose alpha comes from the grey levels of a
// mask picture.
#include "bsSkinData.h"

#include <memory>
#include <vector>

namespace {

// A 32-bit bitmap of R of Picture, alpha 0; R must lie inside the picture.
TbsBitmap* CopyOut(TBitmap* Picture, const TRect& R)
{
    auto b = std::make_unique<TbsBitmap>();
    b->SetSize(R.Width(), R.Height());
    std::vector<uint32_t> row(size_t(Picture->Width()));
    for (int y = 0; y < R.Height(); ++y) {
        Picture->Surface()->ReadRow(R.Top + y, row.data());
        TbsColor* out = b->GetRowPtr(y);
        for (int x = 0; x < R.Width(); ++x)
            out[x] = row[size_t(R.Left + x)] & 0x00FFFFFF;
    }
    return b.release();
}

// The alpha of each pixel := the rounded mean of red, green and blue of the mask's pixel at the same
// place (the mask's top-left corner over the bitmap's); where the mask is smaller, alpha 0.
void AlphaFromMask(TbsBitmap* B, TBitmap* Mask)
{
    int mw = Mask->Width(), mh = Mask->Height();
    std::vector<uint32_t> row(static_cast<size_t>(mw));
    for (int y = 0; y < B->Height(); ++y) {
        TbsColor* out = B->GetRowPtr(y);
        if (y < mh)
            Mask->Surface()->ReadRow(y, row.data());
        for (int x = 0; x < B->Width(); ++x) {
            uint32_t alpha = 0;
            if (y < mh && x < mw) {
                uint32_t m = row[size_t(x)];
                alpha = ((m & 0xFF) + ((m >> 8) & 0xFF) + ((m >> 16) & 0xFF) + 1) / 3;
            }
            out[x] = (out[x] & 0x00FFFFFF) | (alpha << 24);
        }
    }
}

bool Inside(const TRect& R, TBitmap* Picture)
{
    return R.Left >= 0 && R.Top >= 0 && R.Right <= Picture->Width() && R.Bottom <= Picture->Height();
}

} // namespace

// ---- button objects ----

void TbsDataSkinButton::FreeAlphaImages()
{
    FreeAndNil(FAlphaNormalImage);
    FreeAndNil(FAlphaActiveImage);
    FreeAndNil(FAlphaDownImage);
    FreeAndNil(FAlphaInActiveImage);
}

void TbsDataSkinStdButton::FreeAlphaImages()
{
    TbsDataSkinButton::FreeAlphaImages();
    FreeAndNil(FAlphaRestoreNormalImage);
    FreeAndNil(FAlphaRestoreActiveImage);
    FreeAndNil(FAlphaRestoreDownImage);
    FreeAndNil(FAlphaInActiveRestoreImage);
}

void TbsDataSkinButton::InitAlphaImage(TbsSkinData* ASkinData, TbsBitmap*& AImage, const TRect& ARect,
                                       int AMaskPictureIndex)
{
    FreeAndNil(AImage);
    TBitmap* picture = ASkinData->ActivePicture(ActivePictureIndex);
    // A rectangle that is empty or leaves its picture builds nothing.
    if (ARect.IsEmpty() || !picture || picture->Empty() || !Inside(ARect, picture))
        return;
    AImage = CopyOut(picture, ARect);
    TBitmap* mask = ASkinData->ActivePicture(AMaskPictureIndex);
    if (!mask || mask->Empty())
        AImage->SetAlpha(255);
    else {
        AlphaFromMask(AImage, mask);
        AImage->CheckRGBA2();
    }
    AImage->SetAlphaBlend(true);
}

void TbsDataSkinButton::InitAlphaImages(TbsSkinData* ASkinData)
{
    if (ASkinData->LayerFrame->PictureIndex == -1 || !ASkinData->LayerFrame->FullBorder) {
        FreeAlphaImages();
        return;
    }
    InitAlphaImage(ASkinData, FAlphaNormalImage, SkinRect, AlphaMaskPictureIndex);
    InitAlphaImage(ASkinData, FAlphaActiveImage, ActiveSkinRect, AlphaMaskActivePictureIndex);
    InitAlphaImage(ASkinData, FAlphaDownImage, DownRect, AlphaMaskActivePictureIndex);
    InitAlphaImage(ASkinData, FAlphaInActiveImage, InActiveSkinRect, AlphaMaskInActivePictureIndex);
}

void TbsDataSkinStdButton::InitAlphaImages(TbsSkinData* ASkinData)
{
    TbsDataSkinButton::InitAlphaImages(ASkinData);
    if (ASkinData->LayerFrame->PictureIndex == -1 || !ASkinData->LayerFrame->FullBorder) {
        FreeAlphaImages();
        return;
    }
    InitAlphaImage(ASkinData, FAlphaRestoreNormalImage, RestoreRect, AlphaMaskPictureIndex);
    InitAlphaImage(ASkinData, FAlphaRestoreActiveImage, RestoreActiveRect, AlphaMaskActivePictureIndex);
    InitAlphaImage(ASkinData, FAlphaRestoreDownImage, RestoreDownRect, AlphaMaskActivePictureIndex);
    InitAlphaImage(ASkinData, FAlphaInActiveRestoreImage, RestoreInActiveRect, AlphaMaskInActivePictureIndex);
}

// ---- the layer frame ----

void TbsDataSkinLayerFrame::FreeImages()
{
    FreeAndNil(FSourceBitmap);
    FreeAndNil(FSourceInActiveBitMap);
}

void TbsDataSkinLayerFrame::InitAlphaImages(TbsSkinData* ASkinData)
{
    FreeImages();
    auto build = [ASkinData](int PictureIndex, int MaskIndex) -> TbsBitmap* {
        TBitmap* picture = ASkinData->ActivePicture(PictureIndex);
        TBitmap* mask = ASkinData->ActivePicture(MaskIndex);
        if (!picture || !mask || picture->Empty() || mask->Empty())
            return nullptr;
        TbsBitmap* b = CopyOut(picture, TRect{0, 0, picture->Width(), picture->Height()});
        AlphaFromMask(b, mask);
        b->CheckingAlphaBlend();
        return b;
    };
    FSourceBitmap = build(PictureIndex, MaskPictureIndex);
    FSourceInActiveBitMap = build(InActivePictureIndex, InActiveMaskPictureIndex);
}
