// skininfo's shared parts: a skin loaded from a container or a description, its rectangles with the
// pictures they lie in, and the lint and map built on them.
#pragma once

#include <string>
#include <vector>

#include "bsSkinData.h"

// A named rectangle of a picture: "entry.key", the rectangle, and the picture (-2 the frame picture,
// 0... a numbered picture, -1 none).
struct TNamedRect {
    std::string Name;
    TRect R;
    int Picture;
};

constexpr int FramePicture = -2;

// Every rectangle of the skin that names a part of a picture: the frame geometry, the single entries,
// and each object's and control entry's faces and images.
std::vector<TNamedRect> SkinPictureRects(TbsSkinData* SD);
// The picture a TNamedRect names (null for none or an index outside the list).
TBitmap* RectPicture(TbsSkinData* SD, int Picture);
// The lint's problems, one line each.
std::vector<std::string> LintSkin(TbsSkinData* SD);
// Draws every picture at twice its size, each rectangle outlined and labelled, into a PNG file.
void MapSkin(TbsSkinData* SD, const std::string& PngFile);
