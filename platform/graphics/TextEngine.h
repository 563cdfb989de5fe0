// Text: font matching through fontconfig with per-character fallback, glyphs from FreeType (light
// hinting, grey coverage, whole-pixel advances) in a cache bounded in bytes, the built-in test font
// "PlatformTest", and the text calls. Text is UTF-8; counts are code points.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "GdiTypes.h"

int DrawText(HDC dc, std::string_view text, int count, TRect* r, UINT flags);
int DrawTextEx(HDC dc, std::string_view text, int count, TRect* r, UINT flags, DRAWTEXTPARAMS* params);
// One line of text as DrawText with DT_SINGLELINE | DT_NOPREFIX and the ellipsis of `flags`
// (DT_END_ELLIPSIS, DT_PATH_ELLIPSIS) draws it in `width` pixels with the DC's font; the text as it is when
// it fits or no ellipsis is asked for.
std::string EllipsisText(HDC dc, std::string_view text, int width, UINT flags);
BOOL TextOut(HDC dc, int x, int y, std::string_view text);
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const TRect* r, std::string_view text, const int* dx);
BOOL GetTextExtentPoint32(HDC dc, std::string_view text, TSize* size);
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* tm);
// Returns the extent (height << 16 | width), 0 on failure.
long TabbedTextOut(HDC dc, int x, int y, std::string_view text, int nStops, const int* stops, int origin);
inline UINT DrawTextBiDiModeFlags(UINT flags) { return flags; }

// Routes a requested family (or every family, "*") to another before matching; an empty `to` removes
// the substitution.
void SetFontSubstitute(const std::string& from, const std::string& to);

// The families of the installed fonts, each name once, in byte order.
std::vector<std::string> InstalledFontFamilies();

// The face that draws code point c with the DC's font: "Family Style" ("" for an invalid DC).
std::string GetFontFaceForChar(HDC dc, char32_t c);

// Glyph cache figures (bytes now and the bound), for benchmarks and tests.
size_t GlyphCacheBytes();
size_t GlyphCacheLimit();
void SetGlyphCacheLimit(size_t bytes);
