// The text engine's internal model: resolved fonts, per-character information and glyph bitmaps, and
// the lock every text call holds while it measures and draws. Internal to platform/graphics.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "GdiTypes.h"

// A byte outside a valid UTF-8 sequence: drawn as one missing-glyph box.
constexpr char32_t BadByte = 0x110000;

struct TGlyph {
    int Advance = 0;
    int Left = 0, Top = 0;   // bitmap origin relative to the pen position on the baseline (Top: rows above)
    int W = 0, H = 0;
    std::vector<uint8_t> Coverage;
    size_t Bytes() const;
};

struct TCharInfo {
    void* Face = nullptr;   // the FreeType face that draws it (null for the test font)
    uint32_t Glyph = 0;
    int Flags = 0;          // 1 synthetic bold, 2 synthetic italic
    int Advance = 0;
    int Kind = 0;           // test font: 0 empty, 1 narrow box, 2 wide box
    bool Known = false;
};

struct TFace;
struct TFontSet;

struct TResolvedFont {
    bool Test = false;
    int Em = 13, Ascent = 0, Descent = 0, Height = 0, InternalLeading = 0, AveCharWidth = 0, MaxCharWidth = 0;
    bool Underline = false, StrikeOut = false, SynthBold = false, SynthItalic = false;
    int UnderlinePos = 0, UnderlineThickness = 1;   // rows below the baseline
    int StrikePos = 0, StrikeThickness = 1;         // negative: above the baseline
    uint8_t Charset = 1;
    std::string FaceName;
    TFace* Primary = nullptr;
    TFontSet* Set = nullptr;
    // Per code point, in pages of 256 made on first use.
    std::vector<std::unique_ptr<std::array<TCharInfo, 256>>> CharPages;
};

class TTextLock {
public:
    TTextLock();
    std::shared_ptr<TResolvedFont> Resolve(const LOGFONT& lf);
    const TCharInfo& CharInfo(TResolvedFont& f, char32_t c);
    std::shared_ptr<const TGlyph> Glyph(const TResolvedFont& f, const TCharInfo& info);
    std::string FaceName(const TResolvedFont& f, const TCharInfo& info);
    // Advanced whenever substitutions change (resolved fonts made before are stale).
    unsigned Generation() const;

private:
    std::lock_guard<std::mutex> FGuard;
};
