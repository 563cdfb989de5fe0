// AppArt: the pictures of the program's forms, drawn in code: the job buttons' on and off glyphs, the tool
// bar's glyphs and background, the empty list's splash picture, the preview panel's picture, the About box's logo and
// the pictures of the device group and format combos.
#pragma once

#include "GdiTypes.h"

class TBitmap;

// The colour the glyphs and the group and format pictures are drawn on, where they are transparent.
constexpr TColor PictureKey = TColor(RGB(255, 0, 255));

enum TGlyphKind {
    gkRemove,
    gkRename,
    gkClear,
    gkStart,
    gkStop,
    gkPause,
    gkResume,
    gkMoveUp,
    gkMoveDown,
    gkSound,
    gkMute,
    gkSnapshot,
    gkSettings,
    gkFullScreen,
    gkAdd,
};

// A glyph in its on (coloured) or off (grey) look; Size is its side in pixels. The caller owns it.
TBitmap* MakeGlyph(TGlyphKind Kind, bool On, int Size);
// The glyph of Kind in the given look, made from Drawn, the same glyph already drawn in either look: every
// pixel that is not PictureKey takes the look's colour (a glyph is drawn in one colour on PictureKey).
TBitmap* RecolourGlyph(TBitmap* Drawn, TGlyphKind Kind, bool On);
// A horizontal band of Width x Height for the tool bar.
TBitmap* MakeToolBarBackground(int Width, int Height);
// The picture the empty job list shows.
TBitmap* MakeSplashPicture(int Width, int Height);
// The picture of the preview panel while nothing plays.
TBitmap* MakePreviewPicture(int Width, int Height);
// The About box's logo.
TBitmap* MakeLogoPicture(int Width, int Height);
// The picture of a device group (by its GroupCode, 0 to GroupPictureCount - 1) and of a format item (0 to
// FormatPictureCount - 1): 32-bit bitmaps of Size x Size whose background is transparent.
constexpr int GroupPictureCount = 24;
constexpr int FormatPictureCount = 3;
TBitmap* MakeGroupPicture(int GroupCode, int Size);
TBitmap* MakeFormatPicture(int Index, int Size);
// The same pictures as drawn: 24-bit, their background in PictureKey, which is their transparent colour.
TBitmap* DrawGroupPicture(int GroupCode, int Size);
TBitmap* DrawFormatPicture(int Index, int Size);
