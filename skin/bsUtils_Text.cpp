// Text drawing routines, and glow and reflection text.
#include <functional>
#include <unordered_map>

#include "Exceptions.h"
#include "SysUtils.h"
#include "TextEngine.h"
#include "bsUtils.h"

namespace {

bool OddFontHeight(TCanvas* Cnvs) { return Cnvs->Font()->Height() % 2 != 0; }

// A single-line routine: the odd-height rule always, the W rule when asked, then the text with Flags.
void DrawSingleLine(TCanvas* Cnvs, const std::string& Text, const TRect& R, UINT Flags, bool WRule)
{
    if (!Cnvs || Text.empty())
        return;
    TRect r = R;
    if (OddFontHeight(Cnvs))
        --r.Top;
    if (WRule && Text[0] == 'W')
        r.Right += 2;
    DrawWideText(Cnvs, Text, r, Flags);
}

// Byte offsets after each code point.
std::vector<size_t> CodePointEnds(const std::string& Text)
{
    std::vector<size_t> ends;
    for (size_t p = 0; p < Text.size();) {
        p = Utf8NextPos(Text, p);
        ends.push_back(p);
    }
    return ends;
}

// Shortens Text to its longest prefix that fits Width together with "..." ("..." alone when none does).
// Widths grow with the prefix, so the longest fitting prefix is found by bisection.
void FitToWidth(std::string& Text, int Width, const std::function<int(const std::string&)>& Measure)
{
    if (Measure(Text) <= Width)
        return;
    const std::vector<size_t> ends = CodePointEnds(Text);
    auto prefix = [&](size_t n) { return Text.substr(0, n ? ends[n - 1] : 0) + "..."; };
    int64_t lo = 0, hi = int64_t(ends.size()) - 1, best = 0;
    while (lo <= hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (Measure(prefix(size_t(mid))) <= Width) {
            best = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    Text = prefix(size_t(best));
}

int CalcWidth(TCanvas* Cnvs, const std::string& Text)
{
    TRect r{0, 0, 0, 0};
    ::DrawText(Cnvs->Handle(), Text, -1, &r, DT_CALCRECT);
    return r.Right - r.Left;
}

} // namespace

int DrawWideText(TCanvas* Cnvs, const std::string& Text, TRect& R, UINT Flags)
{
    if (!Cnvs)
        return 0;
    return ::DrawText(Cnvs->Handle(), Text, -1, &R, Flags);
}

namespace {

TSize WideTextExtent(TCanvas* Cnvs, const std::string& Text)
{
    TRect r{0, 0, 0, 0};
    DrawWideText(Cnvs, Text, r, DT_CALCRECT);
    return TSize{r.Right - r.Left, r.Bottom - r.Top};
}

} // namespace

int WideTextWidth(TCanvas* Cnvs, const std::string& Text) { return WideTextExtent(Cnvs, Text).cx; }

int WideTextHeight(TCanvas* Cnvs, const std::string& Text) { return WideTextExtent(Cnvs, Text).cy; }

TSize FitWideTextToWidth(TCanvas* Cnvs, std::string& Text, int Width)
{
    if (!Cnvs)
        return TSize{};
    // The text left is the last one measured that fits, unless nothing fit ("..." may not have been measured).
    std::string lastFit;
    TSize lastFitExtent{};
    FitToWidth(Text, Width, [&](const std::string& s) {
        const TSize e = WideTextExtent(Cnvs, s);
        if (e.cx <= Width) {
            lastFit = s;
            lastFitExtent = e;
        }
        return e.cx;
    });
    return lastFit == Text ? lastFitExtent : WideTextExtent(Cnvs, Text);
}

void FitTextToWidth(TCanvas* Cnvs, std::string& Text, int Width)
{
    if (Cnvs)
        FitToWidth(Text, Width, [Cnvs](const std::string& s) { return Cnvs->TextWidth(s); });
}

std::string FitText(TCanvas* Cnvs, const std::string& Text, int Width, TbsTextFit Fit)
{
    // TextWidth puts the canvas's font into its DC, where the text engine measures the cut text.
    if (!Cnvs || Cnvs->TextWidth(Text) <= Width)
        return Text;
    if (Fit == tfMiddle)
        return EllipsisText(Cnvs->Handle(), Text, Width, DT_PATH_ELLIPSIS);
    std::string fitted = Text;
    FitTextToWidth(Cnvs, fitted, Width);
    return fitted;
}

void DrawCenteredText(TCanvas* Cnvs, const std::string& Text, const TRect& R)
{
    DrawSingleLine(Cnvs, Text, R, DT_SINGLELINE | DT_VCENTER | DT_CENTER, true);
}

void DrawLeftAlignedText(TCanvas* Cnvs, const std::string& Text, const TRect& R)
{
    DrawSingleLine(Cnvs, Text, R, DT_SINGLELINE | DT_VCENTER, true);
}

void DrawLeftText(TCanvas* Cnvs, const std::string& Text, const TRect& R)
{
    DrawSingleLine(Cnvs, Text, R, DT_SINGLELINE | DT_VCENTER, false);
}

void DrawAlignedText(TCanvas* Cnvs, const std::string& Text, const TRect& R, TAlignment Alignment)
{
    const UINT align = Alignment == taRightJustify ? DT_RIGHT : Alignment == taCenter ? DT_CENTER : DT_LEFT;
    DrawSingleLine(Cnvs, Text, R, DT_SINGLELINE | DT_VCENTER | align, false);
}

void DrawWrappedCaption(TCanvas* Cnvs, const std::string& Text, const TRect& R, bool BreakWords)
{
    if (!Cnvs || Text.empty())
        return;
    TRect r = R;
    if (OddFontHeight(Cnvs))
        --r.Top;
    const int64_t boxWidth = int64_t(r.Right) - r.Left;

    // L, the part of the current word read so far, and its width. While L holds no character that changes
    // the layout (prefix marks, tabs, line breaks), its width is the sum of its characters' widths, so it
    // grows one measured character at a time.
    std::string word;
    int64_t wordWidth = 0;
    bool plain = true;
    std::unordered_map<std::string, int> charWidths;
    auto charWidth = [&](const std::string& c) {
        auto it = charWidths.find(c);
        if (it == charWidths.end())
            it = charWidths.emplace(c, CalcWidth(Cnvs, c)).first;
        return it->second;
    };
    auto grow = [&](const std::string& c) {
        word += c;
        if (plain && c.find_first_of("&\t\r\n") == std::string::npos) {
            wordWidth += charWidth(c);
        } else {
            plain = false;
            wordWidth = CalcWidth(Cnvs, word);
        }
        return wordWidth <= boxWidth;
    };
    auto emptyWord = [&] {
        word.clear();
        wordWidth = 0;
        plain = true;
    };

    std::string out;
    int outCount = 0;   // code points in out
    bool skipping = false;
    for (size_t p = 0; p < Text.size();) {
        const size_t next = Utf8NextPos(Text, p);
        const std::string c = Text.substr(p, next - p);
        p = next;
        const bool space = c == " ";
        if (skipping) {
            // The rest of a cut word is dropped up to the next space.
            if (!space)
                continue;
            skipping = false;
        }
        const bool fits = grow(c);
        if (fits || space) {
            out += c;
            ++outCount;
            if (space)
                emptyWord();
            continue;
        }
        if (BreakWords) {
            // The space lets word wrapping break the word here; c starts the next part.
            out += " " + c;
            outCount += 2;
            emptyWord();
            continue;
        }
        if (outCount > 3) {
            const std::vector<size_t> ends = CodePointEnds(out);
            out = out.substr(0, ends[ends.size() - 4]) + "...";
        }
        out += " ";
        outCount = Utf8Length(out);
        emptyWord();
        skipping = true;
    }
    DrawWideText(Cnvs, out, r, DT_WORDBREAK | DT_CENTER);
}

void DrawClipText(TCanvas* Cnvs, const std::string& Text, const TRect& R) { DrawClipTextOffset(Cnvs, Text, R, 0); }

void DrawClipTextOffset(TCanvas* Cnvs, const std::string& Text, const TRect& R, int Offset)
{
    if (!Cnvs || Text.empty())
        return;
    int y = R.Top + (R.Bottom - R.Top) / 2 - Cnvs->TextHeight(Text) / 2;
    if (OddFontHeight(Cnvs))
        --y;
    Cnvs->TextRect(R, R.Left + Offset + 2, y, Text);
}

// ---------------------------------------------------------------------------------------------------------
// Glow and reflection

namespace {

// A mask bitmap of the size with the canvas's font in red and a clear brush. False (the text is then drawn
// without its glow) when the size is empty or beyond what a bitmap can hold.
bool PrepareMask(TbsBitmap& B, int64_t W, int64_t H, TCanvas* From)
{
    if (W <= 0 || H <= 0 || W > MaxSurfaceSide || H > MaxSurfaceSide)
        return false;
    try {
        B.SetSize(int(W), int(H));
    } catch (const Exception&) {
        return false;
    }
    TCanvas* c = B.Canvas();
    c->Font()->Assign(From->Font());
    c->Font()->SetColor(clRed);
    c->Brush()->SetStyle(bsClear);
    return true;
}

// Every pixel becomes the colour, its alpha the pixel's red value (coverage); the bitmap is then drawn
// with its alpha.
void ColourMask(TbsBitmap& B, TColor Color)
{
    const TbsColor rgb = ColorToPixel(TColor(ColorToRGB(Color))) & 0xFFFFFF;
    const size_t n = size_t(B.Width()) * B.Height();
    for (size_t i = 0; i < n; ++i)
        B.Bits()[i] = rgb | (((B.Bits()[i] >> 16) & 0xFF) << 24);
    B.SetAlphaBlend(true);
}

void DrawMaskAt(TbsBitmap& B, TCanvas* Cnvs, int64_t X, int64_t Y)
{
    if (X >= INT32_MIN && X <= INT32_MAX && Y >= INT32_MIN && Y <= INT32_MAX)
        B.Draw(Cnvs, int(X), int(Y));
}

int64_t W64(const TRect& r) { return int64_t(r.Right) - r.Left; }
int64_t H64(const TRect& r) { return int64_t(r.Bottom) - r.Top; }

// The glow of DrawGlowText and DrawThickGlowText: the text drawn at each of Shifts into the mask.
void GlowBehind(TCanvas* Cnvs, const TRect& R, const std::string& Text, UINT Flags, int Offset, TColor GlowColor,
                int GlowSize, std::initializer_list<TPoint> Shifts)
{
    const int64_t g = GlowSize;
    TbsBitmap b;
    if (!PrepareMask(b, W64(R) + 2 * g, H64(R) + 2 * g, Cnvs))
        return;
    for (const TPoint& s : Shifts) {
        TRect t{int(g + s.X), int(g + s.Y), int(b.Width() - g + s.X), int(b.Height() - g + s.Y)};
        ::DrawText(b.Canvas()->Handle(), Text, -1, &t, Flags);
    }
    StackBlurBitmap(&b, GlowSize);
    ColourMask(b, GlowColor);
    DrawMaskAt(b, Cnvs, int64_t(R.Left) + Offset - g, int64_t(R.Top) + Offset - g);
}

// The halo of the two Vista-style routines: margin m, a filled block, the text nine times, blurred twice.
void VistaHalo(TCanvas* Cnvs, const TRect& R, const std::string& Text, UINT Flags, TColor Color, int m,
               const TRect& BlockInset)
{
    TbsBitmap b;
    if (!PrepareMask(b, W64(R) + 2 * m, H64(R) + 2 * m, Cnvs))
        return;
    TCanvas* c = b.Canvas();
    const TRect t{m, m, b.Width() - m, b.Height() - m};
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clRed);
    c->FillRect(TRect{t.Left + BlockInset.Left, t.Top + BlockInset.Top, t.Right - BlockInset.Right,
                      t.Bottom - BlockInset.Bottom});
    c->Brush()->SetStyle(bsClear);
    static constexpr TPoint shifts[] = {{-1, -1}, {-2, -2}, {-1, 0}, {-2, 0}, {1, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 0}};
    for (const TPoint& s : shifts) {
        TRect r{t.Left + s.X, t.Top + s.Y, t.Right + s.X, t.Bottom + s.Y};
        DrawWideText(c, Text, r, Flags);
    }
    StackBlurBitmap(&b, m / 2);
    StackBlurBitmap(&b, m / 2);
    ColourMask(b, Color);
    DrawMaskAt(b, Cnvs, int64_t(R.Left) - m, int64_t(R.Top) - m);
}

int DrawTextOnTop(TCanvas* Cnvs, const TRect& R, const std::string& Text, UINT Flags)
{
    Cnvs->Brush()->SetStyle(bsClear);
    TRect r = R;
    return DrawWideText(Cnvs, Text, r, Flags);
}

} // namespace

void DrawThickGlowText(TCanvas* Cnvs, const TRect& R, const std::string& Text, UINT Flags, int Offset,
                       TColor GlowColor, int GlowSize)
{
    if (!Cnvs)
        return;
    GlowBehind(Cnvs, R, Text, Flags, Offset, GlowColor, GlowSize, {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}});
    Cnvs->Brush()->SetStyle(bsClear);
    TRect r = R;
    ::DrawText(Cnvs->Handle(), Text, -1, &r, Flags);
}

int DrawGlowText(TCanvas* Cnvs, const TRect& R, const std::string& Text, UINT Flags, int Offset, TColor GlowColor,
                 int GlowSize)
{
    if (!Cnvs)
        return 0;
    GlowBehind(Cnvs, R, Text, Flags, Offset, GlowColor, GlowSize, {{0, 0}});
    return DrawTextOnTop(Cnvs, R, Text, Flags);
}

int DrawAlphaVistaGlowText(TCanvas* Cnvs, const TRect& R, const std::string& Text, UINT Flags, TColor Color)
{
    if (!Cnvs)
        return 0;
    VistaHalo(Cnvs, R, Text, Flags, Color, 10, TRect{3, 3, 3, 3});
    return DrawTextOnTop(Cnvs, R, Text, Flags);
}

int DrawVistaGlowText(TCanvas* Cnvs, const TRect& R, const std::string& Text, UINT Flags, TColor Color)
{
    if (!Cnvs)
        return 0;
    VistaHalo(Cnvs, R, Text, Flags, Color, 12, TRect{-3, 2, -3, 2});
    return DrawTextOnTop(Cnvs, R, Text, Flags);
}

void DrawReflectionText(TCanvas* Cnvs, const TRect& R, const std::string& Text, UINT Flags, int Offset,
                        TColor Color)
{
    if (!Cnvs)
        return;
    TbsBitmap b;
    if (PrepareMask(b, W64(R), H64(R), Cnvs)) {
        TRect r0{0, 0, b.Width(), b.Height()};
        DrawWideText(b.Canvas(), Text, r0, Flags);
        DrawWideText(b.Canvas(), Text, r0, Flags | DT_CALCRECT);
        TRect c = R;
        DrawWideText(Cnvs, Text, c, Flags | DT_CALCRECT);
        const int64_t th = int64_t(r0.Bottom) - r0.Top;
        if (th > 0) {
            const TbsColor rgb = ColorToPixel(TColor(ColorToRGB(Color))) & 0xFFFFFF;
            for (int y = 0; y < b.Height(); ++y) {
                TbsColor* row = b.GetRowPtr(y);
                if (y < r0.Top || y > r0.Bottom) {
                    std::fill(row, row + b.Width(), 0u);
                    continue;
                }
                float f = 0.7f - float(double(int64_t(r0.Bottom) + r0.Top - y) / double(th));
                if (f < 0.0f)
                    f = 0.0f;
                for (int x = 0; x < b.Width(); ++x) {
                    const uint32_t a = uint32_t(double((row[x] >> 16) & 0xFF) * double(f));
                    row[x] = rgb | (std::min<uint32_t>(a, 255) << 24);
                }
            }
        }
        // Upside down, with its bottom row directly under the text's bottom (moved by Offset).
        b.FlipVert();
        b.SetAlphaBlend(true);
        DrawMaskAt(b, Cnvs, R.Left, int64_t(c.Bottom) - (b.Height() - int64_t(r0.Bottom)) + Offset);
    }
    Cnvs->Brush()->SetStyle(bsClear);
    TRect r = R;
    DrawWideText(Cnvs, Text, r, Flags);
}
