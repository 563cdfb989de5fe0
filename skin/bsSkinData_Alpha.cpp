// The alpha images of the button objects and of the layer frame.
#include "bsSkinData.h"

void TbsDataSkinButton::FreeAlphaImages()
{
    FAlphaNormalImage = FAlphaActiveImage = FAlphaDownImage = FAlphaInActiveImage = nullptr;
}

void TbsDataSkinStdButton::FreeAlphaImages()
{
    TbsDataSkinButton::FreeAlphaImages();
    FAlphaRestoreNormalImage = FAlphaRestoreActiveImage = FAlphaRestoreDownImage = FAlphaInActiveRestoreImage = nullptr;
}

void TbsDataSkinButton::InitAlphaImage(TbsSkinData*, TbsBitmap*& AImage, const TRect&, int)
{
    AImage = nullptr;
}

void TbsDataSkinButton::InitAlphaImages(TbsSkinData*)
{
    FreeAlphaImages();
}

void TbsDataSkinStdButton::InitAlphaImages(TbsSkinData*)
{
    FreeAlphaImages();
}

void TbsDataSkinLayerFrame::FreeImages()
{
    FSourceBitmap = FSourceInActiveBitMap = nullptr;
}

void TbsDataSkinLayerFrame::InitAlphaImages(TbsSkinData*)
{
    FreeImages();
}
