// bsPngImageList: an image list whose images are PNG pictures with per-pixel alpha. The platform list
// underneath holds one placeholder per PNG, so its count and size stay right for every control that takes
// an image list; the per-image draw step paints the PNG, and a disabled image at half opacity.
#pragma once

#include <string>

#include "Classes.h"
#include "ImgList.h"
#include "PngImage.h"

class TbsPngImageList;

// The PNG object held by an item.
class TbsPngImage : public TPngImage {
    DECLARE_CLASS(TbsPngImage, TPngImage)
public:
    TbsPngImage() = default;
};

class TbsPngImageItem : public TCollectionItem {
    DECLARE_CLASS(TbsPngImageItem, TCollectionItem)
public:
    // Joins the collection as its last item, named "PngImage<index>", with a placeholder in the list.
    explicit TbsPngImageItem(TCollection* Collection);
    ~TbsPngImageItem() override;
    void Assign(TPersistent* Source) override;
    std::string DisplayName() const override;

    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    TbsPngImage* PngImage() const { return FPngImage; }
    // Copies the image, then tells the collection that all items changed.
    void SetPngImage(TPngImage* Value);

protected:
    void AssignTo(TPersistent* Dest) override { TCollectionItem::AssignTo(Dest); }

private:
    TbsPngImageList* List() const;
    TbsPngImage* FPngImage = nullptr;
    std::string FName;
};

class TbsPngImageItems : public TCollection {
    DECLARE_CLASS(TbsPngImageItems, TCollection)
public:
    explicit TbsPngImageItems(TbsPngImageList* APNGImageList);
    TbsPngImageItem* GetItem(int Index) const { return static_cast<TbsPngImageItem*>(Items(Index)); }
    TbsPngImageItem* AddItem() { return static_cast<TbsPngImageItem*>(Add()); }
    // The owning list, so that streaming sees the list as the collection's owner.
    TPersistent* GetOwner() override;
    TbsPngImageList* PngImageList() const { return FPngImageList; }

private:
    TbsPngImageList* FPngImageList;
};

class TbsPngImageList : public TCustomImageList {
    DECLARE_CLASS(TbsPngImageList, TCustomImageList)
public:
    explicit TbsPngImageList(TComponent* AOwner);
    ~TbsPngImageList() override;

    TbsPngImageItems* PngImages() const { return FPngImages; }
    // Copies the given collection (items recreated, each copying its source item).
    void SetPngImages(TbsPngImageItems* Value);
    int PngWidth() const { return Width(); }
    int PngHeight() const { return Height(); }
    // A new size empties the platform list and, outside loading, the collection.
    void SetPngWidth(int Value);
    void SetPngHeight(int Value);

    // Adds a placeholder for the item at Index (the item's constructor does this).
    void InsertPlaceholder(int Index);

protected:
    // Draws PNG item Index at (X, Y) with its alpha; disabled, a copy at alpha reduced to 127.
    void DoDraw(int Index, TCanvas* Canvas, int X, int Y, UINT Style, bool Enabled) override;
    // "PngImages[i].PngImage.Data" per item (the PNG's bytes), beside the inherited "Bitmap".
    void DefineProperties(TFiler& Filer) override;
    // One placeholder per item when the stored data brought none.
    void Loaded() override;

private:
    void SetPngSize(int W, int H);
    TbsPngImageItems* FPngImages = nullptr;
    TSurfacePtr FPlaceholder;   // the pixels every placeholder of the list's size shares
};

// Reduces a PNG's alpha to V (0..255): images without alpha get an alpha channel, bit-transparent pixels
// become fully transparent, the others alpha·(V + 1)/256 rounded (halves to even).
void ReducePngAlpha(TPngImage* Png, uint8_t V);
