// The clipboard object: pictures encoded for other programs and decoded from theirs, text passed through.
#include "Clipbrd.h"

#include <memory>

#include "Codecs.h"
#include "Exceptions.h"
#include "Graphics.h"
#include "Streams.h"
#include "Window.h"

namespace {

// The types read back, in the order tried, with the file extension that picks their graphic class.
constexpr struct {
    const char* Type;
    const char* Extension;
} PictureTypes[] = {{"image/png", "x.png"}, {"image/bmp", "x.bmp"}, {"image/jpeg", "x.jpg"}, {"image/gif", "x.gif"}};

std::string AsString(const TBytes& Bytes) { return std::string(Bytes.begin(), Bytes.end()); }

}   // namespace

void TClipboard::Assign(TPersistent* Source)
{
    TGraphic* graphic = dynamic_cast<TGraphic*>(Source);
    if (auto* picture = dynamic_cast<TPicture*>(Source))
        graphic = picture->Graphic();
    else if (!graphic) {
        TPersistent::Assign(Source);
        return;
    }
    if (!graphic || graphic->Empty()) {
        SetClipboardText(std::string());
        return;
    }
    // A bitmap of 24 or 32 bits gives its pixels as they are (the fourth byte is no alpha here); any other
    // graphic is drawn onto a 32-bit bitmap first.
    TSurfacePtr pixels;
    if (auto* b = dynamic_cast<TBitmap*>(graphic); b && b->Surface() && b->Surface()->BitCount() >= 24)
        pixels = b->Surface();
    else {
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf32bit);
        bitmap.SetSize(graphic->Width(), graphic->Height());
        bitmap.Canvas()->Draw(0, 0, graphic);
        pixels = bitmap.Surface();
    }
    SetClipboardData({{"image/png", AsString(EncodePng(*pixels, nullptr, 6))}, {"image/bmp", AsString(EncodeBmp(*pixels))}});
}

void TClipboard::AssignTo(TPersistent* Dest)
{
    auto* picture = dynamic_cast<TPicture*>(Dest);
    auto* bitmap = dynamic_cast<TBitmap*>(Dest);
    if (!picture && !bitmap) {
        TPersistent::AssignTo(Dest);
        return;
    }
    for (const auto& t : PictureTypes) {
        std::string data;
        if (!GetClipboardData(t.Type, data))
            continue;
        std::unique_ptr<TGraphic> graphic = TPicture::CreateForExtension(t.Extension);
        TReadOnlyMemoryStream stream(data.data(), int64_t(data.size()));
        graphic->LoadFromStream(&stream);
        if (picture)
            picture->SetGraphic(graphic.get());
        else if (auto* b = dynamic_cast<TBitmap*>(graphic.get()))
            bitmap->Assign(b);
        else {
            bitmap->SetPixelFormat(pf32bit);
            bitmap->SetSize(graphic->Width(), graphic->Height());
            bitmap->Canvas()->Draw(0, 0, graphic.get());
        }
        return;
    }
    throw EInvalidGraphic("Unsupported clipboard format");
}

std::string TClipboard::AsText() const { return GetClipboardText(); }

void TClipboard::SetAsText(const std::string& Text) { SetClipboardText(Text); }

bool TClipboard::HasPicture() const
{
    std::string data;
    for (const auto& t : PictureTypes)
        if (GetClipboardData(t.Type, data))
            return true;
    return false;
}

TClipboard* Clipboard()
{
    static TClipboard clipboard;
    return &clipboard;
}
