// TCustomImageList / TImageList: equally sized images stored as 32-bit B, G, R, A (straight alpha; masks
// become alpha 0/255), drawn with alpha, with HIMAGELIST handles for list and tree views.
#pragma once

#include <vector>

#include "Classes.h"
#include "Graphics.h"
#include "Icon.h"

enum TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };
enum TImageType { itImage, itMask };

class TCustomImageList : public TComponent {
    DECLARE_CLASS(TCustomImageList, TComponent)
public:
    explicit TCustomImageList(TComponent* AOwner);
    ~TCustomImageList() override;
    void Assign(TPersistent* Source) override;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // A new size clears the list.
    void SetWidth(int v);
    void SetHeight(int v);
    int Count() const { return int(FImages.size()); }
    TColor BkColor() const { return FBkColor; }
    void SetBkColor(TColor v) { FBkColor = v; Change(); }
    TDrawingStyle DrawingStyle() const { return FDrawingStyle; }
    void SetDrawingStyle(TDrawingStyle v) { FDrawingStyle = v; Change(); }
    TImageType ImageType() const { return FImageType; }
    void SetImageType(TImageType v) { FImageType = v; Change(); }
    HIMAGELIST Handle();

    // A bitmap wider than the list holds several images side by side. Returns the first index.
    int Add(TBitmap* image, TBitmap* mask);
    int AddMasked(TBitmap* image, TColor maskColor);
    int AddIcon(TIcon* icon);
    void Insert(int index, TBitmap* image, TBitmap* mask);
    void Replace(int index, TBitmap* image, TBitmap* mask);
    void Delete(int index);
    void Clear();
    void Move(int cur, int target);
    // A Width x Height 32-bit bitmap with the image's straight alpha.
    void GetBitmap(int index, TBitmap* image);
    void GetIcon(int index, TIcon* icon);
    void Draw(TCanvas* canvas, int x, int y, int index, bool enabled = true);
    TNotifyEvent OnChange;

    // The platform's own access: image i (32 bpp, straight alpha), null when out of range.
    TSurfacePtr Image(int index) const;
    // The binary "Bitmap" property: int32 count, width, height, then per image int32 length and PNG bytes.
    void ReadData(TStream& stream);
    void WriteData(TStream& stream);

protected:
    virtual void DoDraw(int index, TCanvas* canvas, int x, int y, UINT style, bool enabled);
    // Inserts images already cut to the list's size (32 bpp, straight alpha) at index.
    void InsertImages(int index, const std::vector<TSurfacePtr>& images);
    void DefineProperties(TFiler& Filer) override;
    void Change();

private:
    // Sets both sides (each clamped to 1..2048); a change clears the list.
    void SetSize(int width, int height);
    // Adds images at the end: the first one's index, -1 when there are none.
    int Append(const std::vector<TSurfacePtr>& images);
    std::vector<TSurfacePtr> Slice(TBitmap* image, TBitmap* mask, TColor maskColor, bool useColor);
    int FWidth = 16, FHeight = 16;
    TColor FBkColor = clNone;
    TDrawingStyle FDrawingStyle = dsNormal;
    TImageType FImageType = itImage;
    std::vector<TSurfacePtr> FImages;
    HIMAGELIST FHandle = 0;
};

class TImageList : public TCustomImageList {
    DECLARE_CLASS(TImageList, TCustomImageList)
public:
    using TCustomImageList::TCustomImageList;
};

TCustomImageList* GetImageListObject(HIMAGELIST h);
BOOL ImageList_DrawEx(HIMAGELIST list, int i, HDC dc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg, UINT style);
int ImageList_GetImageCount(HIMAGELIST list);
