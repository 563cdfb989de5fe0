// The rectangles of a skin's pictures, the lint over them and the picture map.
#include "SkinInfo.h"

#include "PngImage.h"
#include "SysUtils.h"

namespace {

// Turns the key views a skin's parts give out into a list of named rectangles, and checks or draws
// that list. One walk visits the form information, the popup, hint and layer windows, then the
// objects and control entries, and says for each which picture its faces and images lie in. The
// rectangle list keeps what is set and belongs to a picture; the lint and the map both start from
// it, so a change there shows in both. The lint then walks the key sets again for picture indexes
// and references by name.
std::string RectText(const TRect& r)
{
    return SkinRectText(r);
}

// The size is added only when the index leads to a picture: a 64x32 picture 3 gives "picture 3
// (64x32)", a missing one just "picture 3".
std::string PictureName(TbsSkinData* SD, int Picture)
{
    if (Picture == FramePicture)
        return "the frame picture";
    TBitmap* b = RectPicture(SD, Picture);
    return "picture " + IntToStr(Picture) + (b ? " (" + IntToStr(b->Width()) + "x" + IntToStr(b->Height()) + ")" : "");
}

// Calls Fn(name prefix, views, picture of faces, picture of images) for every set of keys of the skin.
template <class TFn>
void ForEachKeySet(TbsSkinData* SD, TFn&& Fn)
{
    // One vector serves all the sets and is cleared before each refill, so that views of one entry
    // are not reported under the next name. Fn must be done with the views when it returns.
    TSkinKeyViews keys;
    SD->GetFormInfoKeys(keys);
    Fn(std::string("FORMINFO"), keys, FramePicture, FramePicture);
    keys.clear();
    SD->PopupWindow->GetSkinKeys(keys);
    Fn(std::string("POPUPWINDOW"), keys, SD->PopupWindow->WindowPictureIndex, SD->PopupWindow->WindowPictureIndex);
    keys.clear();
    SD->HintWindow->GetSkinKeys(keys);
    Fn(std::string("HINTWINDOW"), keys, SD->HintWindow->WindowPictureIndex, SD->HintWindow->WindowPictureIndex);
    keys.clear();
    SD->LayerFrame->GetSkinKeys(keys);
    Fn(std::string("LAYERFRAME"), keys, SD->LayerFrame->PictureIndex, SD->LayerFrame->PictureIndex);
    for (int i = 0; i < SD->ObjectList->Count(); ++i) {
        TbsDataSkinObject* obj = SD->ObjectList->Items(i);
        keys.clear();
        obj->GetSkinKeys(keys);
        // An object's face can lie in the frame picture while its images come from a numbered one,
        // which is why Fn takes two pictures. The other sets pass the same picture twice.
        Fn(obj->IDName, keys, SkinObjectFaceInFrame(obj) ? FramePicture : obj->ActivePictureIndex, obj->ActivePictureIndex);
    }
    for (int i = 0; i < SD->CtrlList->Count(); ++i) {
        TbsDataSkinControl* entry = SD->CtrlList->Items(i);
        keys.clear();
        entry->GetSkinKeys(keys);
        Fn(entry->IDName, keys, entry->PictureIndex, entry->PictureIndex);
    }
}

bool Inside(const TRect& r, TBitmap* b)
{
    // Right and Bottom are exclusive bounds, so they may equal the size: in a 10 pixel wide
    // picture Left 0, Right 10 is inside and Right 11 is not.
    return r.Left >= 0 && r.Top >= 0 && r.Right <= b->Width() && r.Bottom <= b->Height();
}

} // namespace

TBitmap* RectPicture(TbsSkinData* SD, int Picture)
{
    if (Picture == FramePicture)
        return SD->FPicture->Empty() ? nullptr : SD->FPicture;
    return SD->ActivePicture(Picture);
}

std::vector<TNamedRect> SkinPictureRects(TbsSkinData* SD)
{
    std::vector<TNamedRect> rects;
    ForEachKeySet(SD, [&](const std::string& Name, const TSkinKeyViews& Keys, int FacePicture, int ImagePicture) {
        for (const TSkinKeyView& k : Keys) {
            if (k.Form != TSkinForm::Rect)
                continue;
            // Field is untyped; the check of Form above is what makes this cast valid.
            const TRect& r = *static_cast<const TRect*>(k.Field);
            // An empty rectangle counts as not set, so it is neither linted nor drawn.
            if (r.IsEmpty())
                continue;
            // -3 marks a role that belongs to no picture and is dropped below. It must differ from
            // -1, which an entry without a picture passes on: such a rectangle stays in the list
            // so that the lint can report it.
            int picture = k.Role == TSkinRole::Face ? FacePicture
                        : k.Role == TSkinRole::Image ? ImagePicture
                        : k.Role == TSkinRole::FrameImage ? FramePicture
                                                         : -3;
            if (picture != -3)
                rects.push_back(TNamedRect{Name + "." + std::string(k.Key), r, picture});
        }
    });
    return rects;
}

std::vector<std::string> LintSkin(TbsSkinData* SD)
{
    std::vector<std::string> problems;
    // The bounds can only be tested against an existing picture, so a missing one is reported
    // first and instead.
    for (const TNamedRect& r : SkinPictureRects(SD)) {
        TBitmap* b = RectPicture(SD, r.Picture);
        if (!b)
            problems.push_back(r.Name + ": rectangle " + RectText(r.R) + " lies in no picture (" + PictureName(SD, r.Picture) + ")");
        else if (!Inside(r.R, b))
            problems.push_back(r.Name + ": rectangle " + RectText(r.R) + " is not inside " + PictureName(SD, r.Picture));
    }
    ForEachKeySet(SD, [&](const std::string& Name, const TSkinKeyViews& Keys, int, int) {
        for (const TSkinKeyView& k : Keys) {
            std::string where = Name + "." + std::string(k.Key);
            if (k.Role == TSkinRole::Picture) {
                // The role tells what Field points at: an int for a picture index, a string for a
                // reference.
                int index = *static_cast<const int*>(k.Field);
                // -1 stands for no picture and is accepted; other indexes have to lead to one.
                if (index != -1 && !SD->ActivePicture(index))
                    problems.push_back(where + ": picture index " + IntToStr(index) + " does not exist");
            } else if (k.Role == TSkinRole::ControlRef || k.Role == TSkinRole::ObjectRef) {
                const std::string& target = *static_cast<const std::string*>(k.Field);
                if (target.empty())
                    continue;
                bool control = k.Role == TSkinRole::ControlRef;
                // Controls and objects are looked up in separate lists, so the index is only
                // meaningful together with the flag.
                int i = control ? SD->GetControlIndex(target) : SD->GetIndex(target);
                TObject* found = i < 0 ? nullptr
                                       : control ? static_cast<TObject*>(SD->CtrlList->Items(i))
                                                 : static_cast<TObject*>(SD->ObjectList->Items(i));
                // InheritsFrom accepts descendants of the wanted class. An entry that exists but
                // has the wrong class is reported like a missing name.
                if (!found || !found->InheritsFrom(k.Target))
                    problems.push_back(where + ": \"" + target + "\" names no " + k.Target->Name +
                                       (control ? " entry" : " object"));
            }
        }
    });
    return problems;
}

void MapSkin(TbsSkinData* SD, const std::string& PngFile)
{
    constexpr int Scale = 2, Margin = 8, Title = 16;
    std::vector<std::pair<int, std::string>> pictures;
    if (!SD->FPicture->Empty())
        pictures.push_back({FramePicture, SD->FPictureName});
    // The name list may be shorter than the picture list; the surplus pictures get an empty name.
    for (int i = 0; i < SD->FActivePictures->Count(); ++i)
        pictures.push_back({i, i < SD->FActivePicturesNames->Count() ? SD->FActivePicturesNames->Strings(i) : ""});
    // This pass must add up the same steps as the drawing pass below, or pictures fall off the
    // map. One 100x50 picture gives width max(200, 100 * 2 + 16) = 216 and height 8 + 16 + 100 + 8
    // = 132.
    int width = 200, height = Margin;
    for (auto& [index, name] : pictures) {
        TBitmap* b = RectPicture(SD, index);
        width = std::max(width, b->Width() * Scale + 2 * Margin);
        height += Title + b->Height() * Scale + Margin;
    }
    TBitmap map;
    map.SetPixelFormat(pf24bit);
    map.SetSize(width, height);
    TCanvas* c = map.Canvas();
    c->Brush()->SetColor(RGB(64, 64, 64));
    c->FillRect(TRect{0, 0, width, height});
    c->Font()->SetName("PlatformTest");
    c->Font()->SetHeight(9);
    std::vector<TNamedRect> rects = SkinPictureRects(SD);
    const TColor colours[] = {RGB(255, 40, 40), RGB(0, 200, 0), RGB(30, 90, 255), RGB(230, 160, 0),
                              RGB(200, 0, 200), RGB(0, 190, 190)};
    int y = Margin;
    for (auto& [index, name] : pictures) {
        TBitmap* b = RectPicture(SD, index);
        c->Brush()->SetStyle(bsClear);
        c->Font()->SetColor(clWhite);
        c->TextOut(Margin, y + 2, (index == FramePicture ? "frame: " : "picture " + IntToStr(index) + ": ") + name);
        y += Title;
        TRect area{Margin, y, Margin + b->Width() * Scale, y + b->Height() * Scale};
        c->StretchDraw(area, b);
        int n = 0;
        for (const TNamedRect& r : rects) {
            if (r.Picture != index)
                continue;
            // n counts only the rectangles drawn in this picture, so the colours start afresh with
            // each picture and repeat after the sixth.
            TColor colour = colours[n++ % std::size(colours)];
            TRect o{area.Left + r.R.Left * Scale, area.Top + r.R.Top * Scale, area.Left + r.R.Right * Scale,
                    area.Top + r.R.Bottom * Scale};
            // FrameRect draws with the brush, so it has to be solid here; it is cleared again so
            // that the label does not cover the picture with a filled box.
            c->Brush()->SetStyle(bsSolid);
            c->Brush()->SetColor(colour);
            c->FrameRect(o);
            c->Brush()->SetStyle(bsClear);
            c->Font()->SetColor(colour);
            c->TextOut(o.Left + 2, o.Top + 1, r.Name);
        }
        y = area.Bottom + Margin;
    }
    TPngImage png;
    png.Assign(&map);
    png.SaveToFile(PngFile);
}
