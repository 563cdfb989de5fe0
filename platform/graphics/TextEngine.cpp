// Fonts and glyphs: fontconfig matching with per-character fallback, FreeType rendering, the glyph
// cache and the built-in test font. One lock guards fontconfig, FreeType and every cache; the text
// calls hold it for the length of one call.
#include "TextEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <list>
#include <map>
#include <unordered_map>

#include "SysUtils.h"
#include "TextInternal.h"

// Turns a LOGFONT into pixel metrics and its characters into grey glyph bitmaps. Constructing a
// TTextLock takes the lock and loads the libraries once; Resolve then picks a face and scales its
// metrics, CharInfo finds the face and glyph index for a code point, and Glyph renders or fetches
// the bitmap. CharInfo itself calls Glyph for the advance, so measuring also fills the glyph
// cache. All of it shares the one TState, whose opened faces and sorted font lists are never
// removed, so the raw pointers kept in resolved fonts and glyph keys stay valid.
struct TFace {
    FT_Face Face = nullptr;
    std::string Family, Style;
    int Weight = FC_WEIGHT_REGULAR;
    int Slant = FC_SLANT_ROMAN;
    // One FT_Size per em, created by RenderFreeType, so a face used at several sizes need not be
    // rescaled on each switch.
    std::map<int, FT_Size> Sizes;
};

struct TFallback {
    std::string File;
    int Index = 0;
    // A counted reference that outlives the fontconfig result it came from; null when the pattern
    // has no character set, and CharInfo then skips the font.
    FcCharSet* CharSet = nullptr;
    TFace* Face = nullptr;   // opened on first use
};

struct TFontSet {
    std::vector<TFallback> Fonts;   // best match first
};

namespace {

constexpr int MaxFontPixels = 2048;
constexpr const char* TestFamily = "PlatformTest";

// Everything that changes the pixels of a glyph. Underline and strikeout are absent because the
// bitmap does not hold them.
struct TGlyphKey {
    const void* Face;
    int Em;
    int Flags;
    uint32_t Glyph;
    bool operator==(const TGlyphKey&) const = default;
};

struct TGlyphKeyHash {
    size_t operator()(const TGlyphKey& k) const
    {
        size_t h = std::hash<const void*>()(k.Face);
        h = h * 1000003u ^ size_t(k.Em);
        h = h * 1000003u ^ size_t(k.Flags);
        return h * 1000003u ^ size_t(k.Glyph);
    }
};

struct TState {
    std::mutex Lock;
    bool Ready = false;
    FT_Library Library = nullptr;
    FcConfig* Config = nullptr;
    // Keyed by file and face index. A null entry records a file that failed to open, so it is not
    // tried again.
    std::map<std::pair<std::string, int>, std::unique_ptr<TFace>> Faces;
    std::map<std::string, std::unique_ptr<TFontSet>> Sets;
    // Depends on Substitutes and is cleared when they change; Sets is keyed by the name after
    // substitution and can stay.
    std::map<std::string, std::shared_ptr<TResolvedFont>> Resolved;
    std::map<std::string, std::string> Substitutes;
    // Glyph cache: least recently used at the back.
    std::list<std::pair<TGlyphKey, std::shared_ptr<const TGlyph>>> Lru;
    // Holds iterators into Lru. List iterators survive insertion, splicing and removal of other
    // nodes, so an entry goes stale only when its own node is removed; both must be erased
    // together.
    std::unordered_map<TGlyphKey, decltype(Lru)::iterator, TGlyphKeyHash> Glyphs;
    // Sum of Bytes() over the entries in Lru; each insertion and eviction must adjust it.
    size_t GlyphBytes = 0;
    size_t GlyphLimit = size_t(16) << 20;
    unsigned Generation = 1;
};

TState& State()
{
    // Never deleted, so the lock and caches still exist for code that runs during static
    // destruction.
    static auto* s = new TState();
    return *s;
}

std::string ProgramFolder()
{
    char buf[4096];
    // readlink adds no terminating zero, hence the byte held back for the one written below.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "";
    buf[n] = 0;
    return std::filesystem::path(buf).parent_path().string();
}

void InitLocked(TState& s)
{
    if (s.Ready)
        return;
    // Set before the work, so a failed start is not repeated; Library or Config may then stay
    // null, and OpenFace tests Library for this.
    s.Ready = true;
    FT_Init_FreeType(&s.Library);
    // An explicit FONTCONFIG_FILE wins over the fonts.conf beside the program; fontconfig's own
    // loader reads the variable.
    if (getenv("FONTCONFIG_FILE")) {
        s.Config = FcInitLoadConfigAndFonts();
        return;
    }
    std::string own = ProgramFolder() + "/fonts.conf";
    if (!ProgramFolder().empty() && std::filesystem::exists(own)) {
        FcConfig* c = FcConfigCreate();
        if (c && FcConfigParseAndLoad(c, reinterpret_cast<const FcChar8*>(own.c_str()), FcTrue) && FcConfigBuildFonts(c)) {
            s.Config = c;
            return;
        }
        if (c)
            FcConfigDestroy(c);
    }
    std::fprintf(stderr, "fonts.conf not found beside the program; using the system font configuration\n");
    s.Config = FcInitLoadConfigAndFonts();
}

TFace* OpenFace(TState& s, const std::string& file, int index)
{
    auto key = std::make_pair(file, index);
    auto it = s.Faces.find(key);
    if (it != s.Faces.end())
        return it->second.get();
    auto f = std::make_unique<TFace>();
    if (!s.Library || FT_New_Face(s.Library, file.c_str(), index, &f->Face) != 0) {
        s.Faces[key] = nullptr;
        return nullptr;
    }
    f->Family = f->Face->family_name ? f->Face->family_name : "";
    f->Style = f->Face->style_name ? f->Face->style_name : "";
    TFace* raw = f.get();
    s.Faces[key] = std::move(f);
    return raw;
}

// fontconfig's sorted list for family, weight and slant (cached per pattern).
TFontSet* SortedFonts(TState& s, const std::string& family, bool bold, bool italic)
{
    // The newline keeps the family apart from the style letters: bold italic Arial gives "Arial",
    // a newline, then "bi".
    std::string key = family + '\n' + (bold ? "b" : "") + (italic ? "i" : "");
    auto it = s.Sets.find(key);
    if (it != s.Sets.end())
        return it->second.get();
    auto set = std::make_unique<TFontSet>();
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // Configuration rules go first and defaults second; fontconfig expects both to be applied
    // before a sort.
    FcConfigSubstitute(s.Config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    // FcFalse turns trimming off, so fonts that add no new characters to the earlier ones stay in
    // the list.
    FcFontSet* fs = FcFontSort(s.Config, pat, FcFalse, nullptr, &result);
    if (fs) {
        for (int i = 0; i < fs->nfont; ++i) {
            FcChar8* file = nullptr;
            int index = 0;
            FcCharSet* cs = nullptr;
            if (FcPatternGetString(fs->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
                continue;
            FcPatternGetInteger(fs->fonts[i], FC_INDEX, 0, &index);
            FcPatternGetCharSet(fs->fonts[i], FC_CHARSET, 0, &cs);
            TFallback fb;
            // The file name and character set belong to the font set destroyed below, so the
            // string is copied and the set gets its own reference.
            fb.File = reinterpret_cast<const char*>(file);
            fb.Index = index;
            fb.CharSet = cs ? FcCharSetCopy(cs) : nullptr;
            int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
            FcPatternGetInteger(fs->fonts[i], FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(fs->fonts[i], FC_SLANT, 0, &slant);
            fb.Face = nullptr;
            set->Fonts.push_back(fb);
            // Weight and slant of the face as fontconfig saw them decide synthesis later.
            if (TFace* f = OpenFace(s, set->Fonts.back().File, index); f && i == 0) {
                f->Weight = weight;
                f->Slant = slant;
            }
        }
        FcFontSetDestroy(fs);
    }
    FcPatternDestroy(pat);
    TFontSet* raw = set.get();
    s.Sets[key] = std::move(set);
    return raw;
}

// Rounds up for num >= 0 and den > 0: Ceil(25956, 2048) is 13, from 12.67. A negative num would
// not round correctly.
int Ceil(int64_t num, int64_t den) { return int((num + den - 1) / den); }

bool IsWideTest(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Derives all metrics from the cell height alone, so they do not depend on installed fonts. A cell
// of 13 gives descent 2, ascent 11, average width 7 and strike position -5.
void ResolveTest(TResolvedFont& f, int cell)
{
    f.Test = true;
    f.Em = cell;
    f.Descent = cell / 5;
    f.Ascent = cell - f.Descent;
    f.Height = cell;
    f.InternalLeading = 0;
    f.AveCharWidth = (cell + 1) / 2;
    f.MaxCharWidth = cell;
    f.UnderlinePos = 0;   // the row below the baseline
    f.UnderlineThickness = 1;
    f.StrikePos = -(f.Ascent / 2);
    f.StrikeThickness = 1;
}

// The key must not be cached yet, or the list would hold two nodes for it; Glyph calls this only
// after FindCached has missed. The new entry goes to the front, so eviction reaches it last.
void AddToCache(TState& s, const TGlyphKey& key, std::shared_ptr<const TGlyph> g)
{
    // Counted before the move below, which leaves g empty.
    s.GlyphBytes += g->Bytes();
    s.Lru.emplace_front(key, std::move(g));
    s.Glyphs[key] = s.Lru.begin();
    // A glyph larger than the whole bound is used once and not kept.
    while (s.GlyphBytes > s.GlyphLimit && !s.Lru.empty()) {
        auto& last = s.Lru.back();
        s.GlyphBytes -= last.second->Bytes();
        // The map entry goes before the node, because last refers into that node.
        s.Glyphs.erase(last.first);
        s.Lru.pop_back();
    }
}

std::shared_ptr<const TGlyph> FindCached(TState& s, const TGlyphKey& key)
{
    auto it = s.Glyphs.find(key);
    if (it == s.Glyphs.end())
        return nullptr;
    // Splicing moves the node to the front without copying it or invalidating the iterator stored
    // in Glyphs.
    s.Lru.splice(s.Lru.begin(), s.Lru, it->second);
    return it->second->second;
}

// Returns a glyph even on failure: an empty one, with advance 0 if loading failed. The caller
// caches that result too, so the failure is not retried while the entry lasts.
std::shared_ptr<const TGlyph> RenderFreeType(TState& s, TFace* face, int em, int flags, uint32_t gi)
{
    auto g = std::make_shared<TGlyph>();
    FT_Size& size = face->Sizes[em];
    if (!size) {
        if (FT_New_Size(face->Face, &size) != 0) {
            size = nullptr;
            return g;
        }
        // FT_Set_Pixel_Sizes changes the face's active size, so the new one must be activated
        // first or another em's size would be overwritten.
        FT_Activate_Size(size);
        FT_Set_Pixel_Sizes(face->Face, 0, FT_UInt(em));
    }
    // The face is shared by all ems, and the last call may have left a different size active.
    FT_Activate_Size(size);
    FT_GlyphSlot slot = face->Face->glyph;
    // FT_LOAD_NO_BITMAP skips embedded bitmaps, so scalable glyphs arrive as outlines that the
    // synthesis below can alter.
    if (FT_Load_Glyph(face->Face, gi, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0)
        return g;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (flags & 1)
            FT_GlyphSlot_Embolden(slot);
        if (flags & 2) {
            // In 16.16 fixed point 0x3333 is about 0.2: a point 10 pixels above the baseline moves
            // 2 pixels right, and the baseline stays put.
            FT_Matrix shear{0x10000, 0x3333, 0, 0x10000};   // x += 0.2 y
            FT_Outline_Transform(&slot->outline, &shear);
        }
    }
    // Rounds 26.6 fixed point to whole pixels: 480 (7.5) becomes 8. Read after emboldening, which
    // can widen the advance, and before rendering, so a glyph without pixels, such as a space,
    // still moves the pen.
    g->Advance = int((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return g;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0)
        return g;
    g->Left = slot->bitmap_left;
    g->Top = slot->bitmap_top;
    g->W = int(bm.width);
    g->H = int(bm.rows);
    g->Coverage.resize(size_t(g->W) * size_t(g->H));
    for (int y = 0; y < g->H; ++y) {
        // Rows are copied one by one because FreeType's pitch may differ from the width, while
        // Coverage is packed at W bytes a row.
        const uint8_t* src = bm.buffer + int64_t(y) * bm.pitch;
        std::memcpy(g->Coverage.data() + size_t(y) * size_t(g->W), src, size_t(g->W));
    }
    (void)s;
    return g;
}

} // namespace

// Must give the same value on insertion and eviction, which holds because cached glyphs are const.
// The fixed part makes blank glyphs count toward the bound too.
size_t TGlyph::Bytes() const { return sizeof(TGlyph) + Coverage.size() + 64; }

// The guard is a member, so the lock is held before the body runs. The mutex is not recursive: a
// thread that has a TTextLock must not make another or call the free functions below, which each
// make one.
TTextLock::TTextLock() : FGuard(State().Lock) { InitLocked(State()); }

std::shared_ptr<TResolvedFont> TTextLock::Resolve(const LOGFONT& lf)
{
    TState& s = State();
    std::string family = lf.lfFaceName;
    {
        // An exact family entry wins over "*". The lookup runs once, so substitutions do not
        // chain.
        auto sub = s.Substitutes.find(family);
        if (sub == s.Substitutes.end())
            sub = s.Substitutes.find("*");
        if (sub != s.Substitutes.end())
            family = sub->second;
    }
    if (family.empty())
        family = "Tahoma";
    int height = lf.lfHeight;
    // The clamp also keeps the later negation and abs of the height from overflowing.
    height = std::clamp(height, -MaxFontPixels, MaxFontPixels);
    bool bold = lf.lfWeight >= 600, italic = lf.lfItalic != 0;
    std::string key = family + '\n' + std::to_string(height) + (bold ? "b" : "") + (italic ? "i" : "") +
                      (lf.lfUnderline ? "u" : "") + (lf.lfStrikeOut ? "s" : "");
    auto it = s.Resolved.find(key);
    if (it != s.Resolved.end())
        return it->second;
    auto f = std::make_shared<TResolvedFont>();
    f->Underline = lf.lfUnderline != 0;
    f->StrikeOut = lf.lfStrikeOut != 0;
    f->Charset = lf.lfCharSet;
    if (SameText(family, TestFamily)) {
        ResolveTest(*f, height == 0 ? 13 : std::abs(height));
        f->FaceName = TestFamily;
    } else {
        TFontSet* set = SortedFonts(s, family, bold, italic);
        f->Set = set;
        TFace* primary = nullptr;
        if (set && !set->Fonts.empty())
            primary = OpenFace(s, set->Fonts[0].File, set->Fonts[0].Index);
        f->Primary = primary;
        if (!primary) {
            // With no usable face the built-in boxes stand in, so callers still get a font with
            // metrics.
            ResolveTest(*f, height == 0 ? 13 : std::abs(height));   // no font at all: boxes
            f->Test = true;
            f->FaceName = TestFamily;
        } else {
            FT_Face face = primary->Face;
            int upm = face->units_per_EM ? face->units_per_EM : 2048;
            int asc = face->ascender, desc = face->descender;   // desc is negative
            // Without usable vertical metrics, the em is split into 4/5 ascent and 1/5 descent.
            if (asc - desc <= 0) {
                asc = upm * 4 / 5;
                desc = -upm / 5;
            }
            int em;
            // A negative height is the em size itself; a positive one is the cell, ascent plus
            // descent. With 2048 units per em, ascender 1854 and descender -434, height 16 gives
            // 16 * 2048 / 2288 = 14.3, so em 14. Zero counts as a cell of 13.
            if (height < 0)
                em = -height;
            else
                em = int(std::lround(double(height == 0 ? 13 : height) * upm / double(asc - desc)));
            em = std::clamp(em, 1, MaxFontPixels);
            f->Em = em;
            // Synthesis is used only where the matched face lacks the style, or a real bold or
            // italic would be thickened or slanted twice.
            f->SynthBold = bold && primary->Weight < FC_WEIGHT_DEMIBOLD;
            f->SynthItalic = italic && primary->Slant == FC_SLANT_ROMAN;
            // Both parts round up, so the cell does not cut off fractions of a row. In the example
            // above they give 13 and 3, height 16 and internal leading 2.
            f->Ascent = Ceil(int64_t(asc) * em, upm);
            f->Descent = Ceil(-int64_t(desc) * em, upm);
            f->Height = f->Ascent + f->Descent;
            f->InternalLeading = f->Height - em;
            f->MaxCharWidth = Ceil(int64_t(face->max_advance_width) * em, upm);
            f->UnderlineThickness = std::max(1, int(std::lround(double(face->underline_thickness) * em / upm)));
            // Font units grow upward, hence the sign change. The minus 1 makes 0 the first row
            // below the baseline: position -200 at em 14 is 1.4 rows, so 1, stored as 0.
            f->UnderlinePos = std::max(1, int(std::lround(-double(face->underline_position) * em / upm))) - 1;
            auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            if (os2 && os2->yStrikeoutSize > 0) {
                f->StrikeThickness = std::max(1, int(std::lround(double(os2->yStrikeoutSize) * em / upm)));
                f->StrikePos = -int(std::lround(double(os2->yStrikeoutPosition) * em / upm));
            } else {
                f->StrikeThickness = f->UnderlineThickness;
                f->StrikePos = -(f->Ascent / 3);
            }
            f->FaceName = primary->Family + " " + primary->Style;
            // Must come last: CharInfo renders the glyph and needs Primary, Set, Em and the
            // synthesis flags already in place.
            f->AveCharWidth = CharInfo(*f, U'x').Advance;
        }
    }
    s.Resolved[key] = f;
    return f;
}

// Looks up a code point once per font and remembers it. c must not exceed BadByte's page, because
// the page table is sized for exactly that range. The returned reference lives as long as the
// font, since pages are never moved or freed earlier.
const TCharInfo& TTextLock::CharInfo(TResolvedFont& f, char32_t c)
{
    size_t page = size_t(c >> 8);
    if (f.CharPages.size() <= page)
        f.CharPages.resize(size_t(BadByte >> 8) + 1);
    auto& p = f.CharPages[page];
    if (!p)
        p = std::make_unique<std::array<TCharInfo, 256>>();
    TCharInfo& slot = (*p)[c & 0xFF];
    if (slot.Known)
        return slot;
    TState& s = State();
    TCharInfo info;
    if (f.Test) {
        bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
        info.Kind = (c == U' ' || control) ? 0 : 1;
        info.Advance = (c != BadByte && IsWideTest(c)) ? f.Em : (f.Em + 1) / 2;
        // The kind follows the width, not the character: at em 1 both widths are 1, so a narrow
        // character is also kind 2.
        if (info.Kind)
            info.Kind = info.Advance == f.Em ? 2 : 1;
    } else {
        TFace* face = f.Primary;
        // Index 0 is the missing glyph. It stays with the primary face for BadByte and for
        // characters no font covers.
        FT_UInt gi = 0;
        if (c != BadByte) {
            gi = FT_Get_Char_Index(face->Face, FT_ULong(c));
            if (!gi && f.Set) {
                // Starts at 1 because entry 0 is the primary face already tried; list order
                // decides between several candidates.
                for (size_t i = 1; i < f.Set->Fonts.size(); ++i) {
                    TFallback& fb = f.Set->Fonts[i];
                    if (!fb.CharSet || !FcCharSetHasChar(fb.CharSet, FcChar32(c)))
                        continue;
                    if (!fb.Face)
                        fb.Face = OpenFace(s, fb.File, fb.Index);
                    if (!fb.Face)
                        continue;
                    FT_UInt g = FT_Get_Char_Index(fb.Face->Face, FT_ULong(c));
                    // The face's own character map has the last word; if it lacks the character
                    // despite the character set, the search goes on.
                    if (g) {
                        face = fb.Face;
                        gi = g;
                        break;
                    }
                }
            }
        }
        info.Face = face;
        info.Glyph = gi;
        info.Flags = (f.SynthBold ? 1 : 0) | (f.SynthItalic ? 2 : 0);
        if (face != f.Primary) {
            // A fallback face synthesises on its own account.
            info.Flags = 0;
        }
        // Taken from the rendered glyph, so measuring and drawing agree on the width, synthetic
        // bold included.
        info.Advance = Glyph(f, info)->Advance;
    }
    info.Known = true;
    slot = info;
    return slot;
}

std::shared_ptr<const TGlyph> TTextLock::Glyph(const TResolvedFont& f, const TCharInfo& info)
{
    TState& s = State();
    // Test glyphs depend only on em and kind, so all characters of one kind share a single entry
    // under a null face.
    TGlyphKey key{f.Test ? nullptr : info.Face, f.Em, f.Test ? 0 : info.Flags, f.Test ? uint32_t(info.Kind) : info.Glyph};
    if (auto g = FindCached(s, key))
        return g;
    std::shared_ptr<const TGlyph> g;
    if (f.Test) {
        auto t = std::make_shared<TGlyph>();
        t->Advance = info.Kind == 2 ? f.Em : (f.Em + 1) / 2;
        // The box leaves one column free on each side and stands on the baseline. At em 13 with
        // ascent 11, a narrow box advances 7 and is 5 wide and 10 high. Fonts too small for this
        // get an empty glyph.
        if (info.Kind && t->Advance > 2 && f.Ascent > 1) {
            t->Left = 1;
            t->W = t->Advance - 2;
            t->Top = f.Ascent - 1;
            t->H = f.Ascent - 1;
            t->Coverage.assign(size_t(t->W) * size_t(t->H), 255);
        }
        g = t;
    } else {
        g = RenderFreeType(s, static_cast<TFace*>(info.Face), f.Em, info.Flags, info.Glyph);
    }
    // This may evict g at once if it exceeds the bound; the local shared pointer keeps it alive
    // for the caller.
    AddToCache(s, key, g);
    return g;
}

std::string TTextLock::FaceName(const TResolvedFont& f, const TCharInfo& info)
{
    if (f.Test || !info.Face)
        return f.FaceName;
    auto* face = static_cast<TFace*>(info.Face);
    return face->Family + " " + face->Style;
}

unsigned TTextLock::Generation() const { return State().Generation; }

void SetFontSubstitute(const std::string& from, const std::string& to)
{
    TTextLock lock;
    TState& s = State();
    if (to.empty())
        s.Substitutes.erase(from);
    else
        s.Substitutes[from] = to;
    // Fonts already handed out survive through their shared pointers; the new generation tells
    // their holders to resolve again.
    s.Resolved.clear();
    ++s.Generation;
}

std::vector<std::string> InstalledFontFamilies()
{
    TTextLock lock;
    TState& s = State();
    std::vector<std::string> names;
    if (!s.Config)
        return names;
    FcPattern* pat = FcPatternCreate();
    FcObjectSet* props = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fs = (pat && props) ? FcFontList(s.Config, pat, props) : nullptr;
    if (fs) {
        for (int i = 0; i < fs->nfont; ++i) {
            // A font may name its family in several languages: every name is one the program can ask for.
            FcChar8* family = nullptr;
            for (int k = 0; FcPatternGetString(fs->fonts[i], FC_FAMILY, k, &family) == FcResultMatch; ++k)
                names.emplace_back(reinterpret_cast<const char*>(family));
        }
        FcFontSetDestroy(fs);
    }
    if (props)
        FcObjectSetDestroy(props);
    if (pat)
        FcPatternDestroy(pat);
    // std::unique drops only adjacent duplicates, so the sort must come first.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

size_t GlyphCacheBytes()
{
    TTextLock lock;
    return State().GlyphBytes;
}

size_t GlyphCacheLimit()
{
    TTextLock lock;
    return State().GlyphLimit;
}

void SetGlyphCacheLimit(size_t bytes)
{
    TTextLock lock;
    TState& s = State();
    // Requests below 4096 bytes, zero included, are raised to 4096. The loop then evicts at once
    // instead of waiting for the next insertion.
    s.GlyphLimit = std::max<size_t>(bytes, 4096);
    while (s.GlyphBytes > s.GlyphLimit && !s.Lru.empty()) {
        auto& last = s.Lru.back();
        s.GlyphBytes -= last.second->Bytes();
        s.Glyphs.erase(last.first);
        s.Lru.pop_back();
    }
}
