// The text calls: DrawText with all its flags, TextOut, ExtTextOut, TabbedTextOut, extents and metrics.
// Layout adds whole-pixel advances; drawing blends grey coverage in the text colour under the clip.
#include <algorithm>
#include <cstring>

#include "GdiInternal.h"
#include "SysUtils.h"
#include "TextEngine.h"
#include "TextInternal.h"

namespace {

// Decodes UTF-8; each byte outside a valid sequence becomes BadByte. Stops after `count` code points
// (count < 0: all).
std::u32string Decode(std::string_view s, int count)
{
    // The count is in code points, so it is turned into a byte offset before the text is cut.
    return Utf8Decode(count < 0 ? s : s.substr(0, Utf8ByteOffset(s, count)), BadByte);
}

// Ul runs parallel to Text, one entry per code point, so code that cuts or joins one must do the
// same to the other. Width is valid only after the text has been measured.
struct TLine {
    std::u32string Text;
    std::vector<uint8_t> Ul;   // prefix underline per code point
    int Width = 0;
};

// What one text call works with: the lock, the DC and its resolved font, held until the call
// returns. Open must succeed before the measuring methods are used, because they dereference F.
struct TCtx {
    TTextLock Lock;
    std::shared_ptr<TDC> DC;
    std::shared_ptr<TResolvedFont> F;
    bool ExpandTabs = false;

    bool Open(HDC h)
    {
        DC = LookupDC(h);
        if (!DC)
            return false;
        if (TFontObj* fo = DC->S.Font.get()) {
            // The font object keeps its resolved form together with the lock's generation number;
            // once that number differs, the font is resolved again and stored anew.
            if (fo->Resolved && fo->ResolvedGeneration == Lock.Generation()) {
                F = std::static_pointer_cast<TResolvedFont>(fo->Resolved);
            } else {
                F = Lock.Resolve(fo->Log);
                fo->Resolved = F;
                fo->ResolvedGeneration = Lock.Generation();
            }
        } else {
            // With no font object selected, a default LOGFONT of height -11 is resolved on each
            // call, as there is no object to keep the result in.
            LOGFONT lf;
            lf.lfHeight = -11;
            F = Lock.Resolve(lf);
        }
        return bool(F);
    }

    // At least 1, because the tab arithmetic divides by it.
    int TabWidth() const { return std::max(1, 8 * F->AveCharWidth); }

    // The pen position after drawing s[from, to) starting at x (relative to the line start).
    int Advance(const char32_t* s, size_t n, int x)
    {
        // The starting x matters because a tab's width depends on where it begins; widths of
        // pieces with tabs cannot simply be added.
        for (size_t i = 0; i < n; ++i) {
            if (s[i] == U'\t') {
                // With a tab width of 64, x = 70 moves to 128, and x = 64 also moves to 128: a tab
                // at a stop goes on to the next. Without ExpandTabs a tab adds nothing.
                if (ExpandTabs)
                    x = (x / TabWidth() + 1) * TabWidth();
                continue;
            }
            x += Lock.CharInfo(*F, s[i]).Advance;
        }
        return x;
    }
    int Width(const std::u32string& s) { return Advance(s.data(), s.size(), 0); }
};

// Moves each colour channel from dst towards color by a / 255, rounding the size of the step the
// same way in both directions. For d = 200, c = 100 and a = 128 the step is -(12,927 / 255) = -50,
// giving 150. The top byte of the result is 0.
uint32_t Blend(uint32_t dst, uint32_t color, uint32_t a)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int d = int((dst >> shift) & 0xFF), c = int((color >> shift) & 0xFF);
        int diff = (c - d) * int(a);
        int v = d + (diff >= 0 ? (diff + 127) / 255 : -((-diff + 127) / 255));
        out |= uint32_t(v) << shift;
    }
    return out;
}

// Blends coverage row `cov` (n values for target columns x0...) at target row y, within the clip and
// the optional rectangle.
void BlendRow(TDC& dc, int y, int x0, const uint8_t* cov, int n, uint32_t color, const TRect* clip)
{
    TSurface* s = dc.Target();
    if (!s)
        return;
    // The columns form a half-open range; narrowing it to the clip leaves x0 alone, because
    // coverage is still indexed from x0.
    int a0 = x0, a1 = x0 + n;
    if (clip) {
        if (y < clip->Top || y >= clip->Bottom)
            return;
        a0 = std::max(a0, clip->Left);
        a1 = std::min(a1, clip->Right);
    }
    // A 32-bit row is written directly; other depths go through GetPixelBGRA and PutPixel for each
    // pixel, since their pixels may need packing or a palette index.
    uint32_t* const row32 = s->BitCount() == 32 ? reinterpret_cast<uint32_t*>(s->ScanLine(y)) : nullptr;
    ForEachClipSpan(dc, y, a0, a1, [&](int l, int r) {
        for (int x = l; x < r; ++x) {
            uint32_t a = cov[x - x0];
            if (!a)
                continue;
            if (row32) {
                uint32_t* p = row32 + x;
                *p = a == 255 ? color : Blend(*p & 0xFFFFFF, color, a);
            } else {
                uint32_t d = s->GetPixelBGRA(x, y) & 0xFFFFFF;
                PutPixel(*s, x, y, a == 255 ? color : Blend(d, color, a), R2_COPYPEN);
            }
        }
    });
}

// Draws underline and strike-out bars as rows of full coverage, so they go through the same
// clipping as glyphs.
void FillBar(TDC& dc, int y0, int rows, int x0, int x1, uint32_t color, const TRect* clip)
{
    // Also keeps a negative width from turning into a huge size_t below.
    if (x1 <= x0)
        return;
    std::vector<uint8_t> full(size_t(x1 - x0), 255);
    for (int y = y0; y < y0 + rows; ++y)
        BlendRow(dc, y, x0, full.data(), x1 - x0, color, clip);
}

// Draws one line with its top-left at target (x, y). dx: optional per-code-point advances.
void DrawLine(TCtx& c, int x, int y, const std::u32string& text, const std::vector<uint8_t>* ul, const TRect* clip,
              const int* dx, const std::vector<int>* tabStops)
{
    TDC& dc = *c.DC;
    uint32_t color = ColorRefToPixel(dc.S.TextColor);
    const TResolvedFont& f = *c.F;
    int baseline = y + f.Ascent;
    int pen = x;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t ch = text[i];
        // Kept for the prefix underline, which spans from here to the pen after the advance.
        int start = pen;
        if (ch == U'\t') {
            // Stops are measured from the line's start and must be in ascending order, since the
            // first one beyond the pen wins. With stops 50 and 100, a pen at 50 goes to 100; past
            // the last stop the tab is one space wide.
            if (tabStops) {
                int rel = pen - x;
                int next = rel + c.Lock.CharInfo(*c.F, U' ').Advance;
                for (int stop : *tabStops)
                    if (stop > rel) {
                        next = stop;
                        break;
                    }
                pen = x + next;
            } else if (c.ExpandTabs) {
                // The same rule as in TCtx::Advance, so that the drawn line ends where it was
                // measured to end.
                pen = x + ((pen - x) / c.TabWidth() + 1) * c.TabWidth();
            }
            continue;
        }
        const TCharInfo& info = c.Lock.CharInfo(*c.F, ch);
        // The shared pointer keeps the glyph alive while its rows are blended.
        std::shared_ptr<const TGlyph> g = c.Lock.Glyph(f, info);
        for (int row = 0; row < g->H; ++row)
            BlendRow(dc, baseline - g->Top + row, pen + g->Left, g->Coverage.data() + size_t(row) * size_t(g->W), g->W, color, clip);
        // Advanced before the underline is drawn, so that the bar covers the character's whole
        // advance and not just its ink.
        pen += dx ? dx[i] : info.Advance;
        if (ul && i < ul->size() && (*ul)[i])
            FillBar(dc, baseline + f.UnderlinePos, f.UnderlineThickness, start, pen, color, clip);
    }
    // Drawn once over the whole line, so it also runs under spaces and tabs.
    if (f.Underline)
        FillBar(dc, baseline + f.UnderlinePos, f.UnderlineThickness, x, pen, color, clip);
    if (f.StrikeOut)
        FillBar(dc, baseline + f.StrikePos, f.StrikeThickness, x, pen, color, clip);
}

// Fills a target rectangle with the background colour, cut to the clip if one is given; an empty
// intersection draws nothing.
void FillCell(TCtx& c, const TRect& target, const TRect* clip)
{
    TRect r = target;
    if (clip && !IntersectRect(r, r, *clip))
        return;
    FillTargetRect(*c.DC, r, SolidPaint(c.DC->S.BkColor), R2_COPYPEN);
}

// Marks that must not begin a line: WordBreak makes no wide-character cut in front of them.
bool IsClosing(char32_t c) { return std::u32string_view(U"，。！？；：、）》」』】").find(c) != std::u32string_view::npos; }
// Marks that must not end a line: WordBreak makes no wide-character cut after them.
bool IsOpening(char32_t c) { return std::u32string_view(U"（《「『【").find(c) != std::u32string_view::npos; }
bool IsWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Breaks a line at the width: after runs of spaces (dropped at the break) and around wide characters.
void WordBreak(TCtx& c, const TLine& in, int maxWidth, std::vector<TLine>& out)
{
    // Works in two passes: it first collects every position where a break is allowed, then fills
    // lines greedily with the pieces between them.
    const std::u32string& t = in.Text;
    size_t n = t.size();
    std::vector<size_t> cuts;   // piece ends
    for (size_t i = 1; i < n; ++i) {
        bool afterSpaces = t[i - 1] == U' ' && t[i] != U' ';
        // In "中，文" the only cut is before "文": the comma may not start a line, so it stays with
        // the character in front of it.
        bool wide = (IsWide(t[i - 1]) || IsWide(t[i])) && !IsClosing(t[i]) && !IsOpening(t[i - 1]) && t[i] != U' ';
        if (afterSpaces || wide)
            cuts.push_back(i);
    }
    // The end of the text closes the last piece. For an empty line this is the only cut, which
    // leaves one empty output line and so preserves blank lines.
    cuts.push_back(n);
    TLine cur;
    size_t start = 0;
    auto flush = [&]() {
        // Spaces at a break go together with their marks, and the width is measured afterwards so
        // that centred and right-aligned lines do not count them.
        while (!cur.Text.empty() && cur.Text.back() == U' ') {
            cur.Text.pop_back();
            cur.Ul.pop_back();
        }
        cur.Width = c.Width(cur.Text);
        out.push_back(cur);
        cur = TLine();
    };
    for (size_t end : cuts) {
        std::u32string piece = t.substr(start, end - start);
        // The fit test leaves out the piece's trailing spaces, since flush would drop them if the
        // line ended here.
        size_t trimmed = piece.size();
        while (trimmed > 0 && piece[trimmed - 1] == U' ')
            --trimmed;
        int lineW = c.Width(cur.Text);
        // Measured on from the current line's width, so that a tab in the piece expands from its
        // real position.
        int endW = c.Advance(piece.data(), trimmed, lineW);
        // A piece wider than maxWidth gets a line of its own and is not split. The empty check
        // avoids putting a blank line in front of it.
        if (!cur.Text.empty() && endW > maxWidth)
            flush();
        cur.Text += piece;
        cur.Ul.insert(cur.Ul.end(), in.Ul.begin() + long(start), in.Ul.begin() + long(end));
        start = end;
    }
    if (!cur.Text.empty() || out.empty() || true)
        flush();
}

// The line's text from `from` to `to` with its underline marks.
TLine Part(const TLine& line, size_t from, size_t to)
{
    // Width is left at 0; callers measure the result or pass it to Joined, which does.
    TLine p;
    p.Text = line.Text.substr(from, to - from);
    p.Ul.assign(line.Ul.begin() + long(from), line.Ul.begin() + long(to));
    return p;
}

TLine Joined(TCtx& c, const TLine& head, const TLine& tail)
{
    TLine l;
    l.Text = head.Text + U"..." + tail.Text;
    l.Ul = head.Ul;
    // The three dots need marks too, or the tail's marks would shift against its text.
    l.Ul.insert(l.Ul.end(), 3, 0);
    l.Ul.insert(l.Ul.end(), tail.Ul.begin(), tail.Ul.end());
    // Measured as a whole, because a tab in the tail expands differently after the dots.
    l.Width = c.Width(l.Text);
    return l;
}

// The line with its middle left out around "...": the end keeps the characters from `keep` on when they and
// "..." fit, and as many before them as half the room left holds; the start takes what the end leaves. "..."
// alone when nothing fits beside it.
TLine MiddleCut(TCtx& c, const TLine& line, int maxWidth, size_t keep)
{
    const size_t n = line.Text.size();
    const int room = maxWidth - c.Width(U"...");
    if (n == 0 || room <= 0)
        return Joined(c, TLine(), TLine());
    auto widthFrom = [&](size_t i) { return c.Width(line.Text.substr(i)); };
    int kept = keep < n ? widthFrom(keep) : 0;
    // With no kept part, or one too wide for the room, the end starts out empty and is free to
    // take up to half the room.
    if (keep >= n || kept > room) {
        keep = n;
        kept = 0;
    }
    // With room 100 and kept 40, the end may use 40 + 30 = 70, and the start gets at least the
    // other 30.
    const int endRoom = kept + (room - kept) / 2;
    // Widths of the ends grow with their characters: each is found by halving.
    size_t lo = 1, hi = std::max<size_t>(keep, 1);
    // Finds the smallest start index whose end still fits. The search stops at keep, so the kept
    // part is never shortened here, and it begins at 1, so the end never swallows the whole line.
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (widthFrom(mid) <= endRoom)
            hi = mid;
        else
            lo = mid + 1;
    }
    const int tailWidth = lo < n ? widthFrom(lo) : 0;
    // Finds the longest start that fits beside the end; its limit of lo keeps the two parts from
    // overlapping.
    size_t first = 0, last = lo;
    while (first < last) {
        // Rounded up so that the search always moves: with first = 3 and last = 4, rounding down
        // would try 3 again for ever.
        const size_t mid = (first + last + 1) / 2;
        if (c.Width(line.Text.substr(0, mid)) + tailWidth <= room)
            first = mid;
        else
            last = mid - 1;
    }
    TLine cut = Joined(c, Part(line, 0, first), Part(line, lo, n));
    // Tabs move with their position: the whole is checked once more.
    while (first > 0 && cut.Width > maxWidth)
        cut = Joined(c, Part(line, 0, --first), Part(line, lo, n));
    if (cut.Width > maxWidth)
        cut = Joined(c, TLine(), TLine());
    return cut;
}

// DT_END_ELLIPSIS and DT_WORD_ELLIPSIS keep the line's start. DT_PATH_ELLIPSIS leaves out its middle: a path
// (a line with "/") keeps its file name whole, with its "/", after the folder's start and end; a file name
// too wide for that shows alone, its start and its end kept, its extension whole (names of a series differ
// near their ends).
void Ellipsis(TCtx& c, TLine& line, int maxWidth, UINT flags)
{
    // Relies on line.Width being measured already; a line that fits is left as it is.
    if (line.Width <= maxWidth)
        return;
    if (flags & DT_PATH_ELLIPSIS) {
        const size_t slash = line.Text.rfind(U'/');
        // A slash at the very end has no file name after it, so such a line is cut as plain text.
        if (slash != std::u32string::npos && slash + 1 < line.Text.size()) {
            if (c.Width(line.Text.substr(slash)) + c.Width(U"...") <= maxWidth) {
                line = MiddleCut(c, line, maxWidth, slash);
                return;
            }
            // The folder is dropped without dots; a file name that fits alone is shown unchanged.
            line = Part(line, slash + 1, line.Text.size());
            line.Width = c.Width(line.Text);
            if (line.Width <= maxWidth)
                return;
        }
        // A dot at position 0 does not count as the start of an extension, so a name like
        // ".profile" is cut with nothing kept whole.
        const size_t dot = line.Text.rfind(U'.');
        line = MiddleCut(c, line, maxWidth, dot != std::u32string::npos && dot > 0 ? dot : std::u32string::npos);
        return;
    }
    const std::u32string dots = U"...";
    std::u32string prefix = line.Text;
    std::vector<uint8_t> ul = line.Ul;
    // The longest prefix that fits by its running width, then checked as a whole (tabs move with it).
    const int tail = c.Width(dots);
    // With advances of 10, dots 15 wide and maxWidth 50, three characters fit (45) and the fourth
    // would reach 55, so keep is 3.
    size_t keep = 0;
    int x = 0;
    for (size_t i = 0; i < prefix.size(); ++i) {
        x = c.Advance(prefix.data() + i, 1, x);
        if (x + tail > maxWidth)
            break;
        keep = i + 1;
    }
    prefix.resize(keep);
    ul.resize(keep);
    // If even the dots are too wide, the prefix runs out and the dots remain alone, wider than
    // maxWidth.
    while (!prefix.empty() && c.Width(prefix + dots) > maxWidth) {
        prefix.pop_back();
        ul.pop_back();
    }
    line.Text = prefix + dots;
    ul.insert(ul.end(), 3, 0);
    line.Ul = ul;
    line.Width = c.Width(line.Text);
}

// Rounds down for negative a as well, where C++ division rounds towards zero: FloorDiv(-3, 2) is
// -2, not -1. Centring text larger than its rectangle relies on this; b must be positive.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

TRect ToTarget(TDC& dc, const TRect& r) { return TRect{dc.TX(r.Left), dc.TY(r.Top), dc.TX(r.Right), dc.TY(r.Bottom)}; }

int DrawTextImpl(HDC h, std::string_view text, int count, TRect* rect, UINT flags, DRAWTEXTPARAMS* params)
{
    if (!rect)
        return 0;
    TCtx c;
    if (!c.Open(h))
        return 0;
    c.ExpandTabs = (flags & DT_EXPANDTABS) != 0;
    std::u32string s = Decode(text, count < 0 ? -1 : count);
    TRect r = *rect;
    if (params) {
        // The margins narrow the working copy r, so they affect wrapping, alignment and clipping
        // alike, while the caller's rectangle changes only under DT_CALCRECT.
        r.Left += params->iLeftMargin;
        r.Right -= params->iRightMargin;
        // Counted in code points after decoding, with the "&" characters still included.
        params->uiLengthDrawn = UINT(s.size());
    }
    // 1. prefixes
    TLine all;
    all.Text.reserve(s.size());
    all.Ul.reserve(s.size());
    // "&File" becomes "File" with the F marked, and "a&&b" becomes "a&b" with no mark.
    // DT_HIDEPREFIX still removes the "&" but sets no mark.
    for (size_t i = 0; i < s.size(); ++i) {
        if (!(flags & DT_NOPREFIX) && s[i] == U'&') {
            if (i + 1 >= s.size())
                break;   // a final lone "&" is dropped
            ++i;
            all.Text.push_back(s[i]);
            all.Ul.push_back(s[i] != U'&' && !(flags & DT_HIDEPREFIX));
            continue;
        }
        all.Text.push_back(s[i]);
        all.Ul.push_back(0);
    }
    // 2. lines
    std::vector<TLine> lines(1);
    for (size_t i = 0; i < all.Text.size(); ++i) {
        char32_t ch = all.Text[i];
        if (ch == U'\r' || ch == U'\n') {
            if (flags & DT_SINGLELINE)
                continue;
            // A CR LF or LF CR pair is one break, while two equal characters are two breaks, with
            // an empty line between them.
            if (i + 1 < all.Text.size() && (all.Text[i + 1] == U'\r' || all.Text[i + 1] == U'\n') && all.Text[i + 1] != ch)
                ++i;
            // A break at the very end thus leaves a last empty line, which counts towards the
            // height.
            lines.emplace_back();
            continue;
        }
        lines.back().Text.push_back(ch);
        lines.back().Ul.push_back(all.Ul[i]);
    }
    int maxWidth = r.Right - r.Left;
    // 4. word breaks
    if ((flags & DT_WORDBREAK) && !(flags & DT_SINGLELINE)) {
        std::vector<TLine> broken;
        for (const TLine& l : lines)
            WordBreak(c, l, maxWidth, broken);
        lines.swap(broken);
    } else {
        // WordBreak measures its own lines; here the widths must be set before Ellipsis and the
        // alignment below use them.
        for (TLine& l : lines)
            l.Width = c.Width(l.Text);
    }
    // 5. ellipses
    if (flags & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))
        for (TLine& l : lines)
            Ellipsis(c, l, maxWidth, flags);
    const int lineHeight = c.F->Height;
    const int total = int(lines.size()) * lineHeight;
    // 6. measuring only
    if (flags & DT_CALCRECT) {
        int widest = 0;
        for (const TLine& l : lines)
            widest = std::max(widest, l.Width);
        // r.Left already holds the left margin, so the result spans both: with Left 10, margins of
        // 5 and a widest line of 100, Right becomes 120. Left and Top stay as they were.
        rect->Right = r.Left + widest + (params ? params->iRightMargin : 0);
        rect->Bottom = r.Top + total;
        return total;
    }
    // 7. placement, 8. output
    const bool single = (flags & DT_SINGLELINE) != 0;
    // Vertical placement applies to single lines only; otherwise the text starts at the top.
    int y = r.Top;
    if (single && (flags & DT_VCENTER))
        y = r.Top + FloorDiv(r.Height() - lineHeight, 2);
    else if (single && (flags & DT_BOTTOM))
        y = r.Bottom - lineHeight;
    TDC& dc = *c.DC;
    // The clip is the rectangle after its margins are taken off, in target coordinates.
    TRect clip = ToTarget(dc, r);
    const TRect* clipPtr = (flags & DT_NOCLIP) ? nullptr : &clip;
    int ly = y;
    for (const TLine& l : lines) {
        int x = r.Left;
        if (flags & DT_CENTER)
            x = r.Left + FloorDiv(maxWidth - l.Width, 2);
        else if (flags & DT_RIGHT)
            x = r.Right - l.Width;
        // The background is filled just behind the line's own width, before its glyphs, which
        // blend over it.
        if (dc.S.BkMode == OPAQUE)
            FillCell(c, TRect{dc.TX(x), dc.TY(ly), dc.TX(x + l.Width), dc.TY(ly + lineHeight)}, clipPtr);
        DrawLine(c, dc.TX(x), dc.TY(ly), l.Text, &l.Ul, clipPtr, nullptr, nullptr);
        ly += lineHeight;
    }
    // 9. result
    if (single && (flags & (DT_VCENTER | DT_BOTTOM)))
        return y + lineHeight - r.Top;
    return total;
}

// TextOut / ExtTextOut / TabbedTextOut: one line at (x, y) aligned by the DC's text alignment.
int TextLine(HDC h, int x, int y, UINT options, const TRect* rect, std::string_view text, const int* dx,
             const std::vector<int>* tabStops, int* height)
{
    TCtx c;
    // Failure is -1 so that callers can tell it from an empty text, whose width of 0 is a success.
    if (!c.Open(h))
        return -1;
    std::u32string s = Decode(text, -1);
    TDC& dc = *c.DC;
    int width = 0;
    if (tabStops) {
        // Width including the tab positions.
        int pen = 0;
        // Follows the same tab rule as DrawLine, with the pen counted from the line's start; the
        // two must agree, or alignment and background would not match the drawn text.
        for (char32_t ch : s) {
            if (ch == U'\t') {
                int next = pen + c.Lock.CharInfo(*c.F, U' ').Advance;
                for (int stop : *tabStops)
                    if (stop > pen) {
                        next = stop;
                        break;
                    }
                pen = next;
            } else {
                pen += c.Lock.CharInfo(*c.F, ch).Advance;
            }
        }
        width = pen;
    } else if (dx) {
        // dx must hold one entry per decoded code point, not per byte.
        for (size_t i = 0; i < s.size(); ++i)
            width += dx[i];
    } else {
        width = c.Width(s);
    }
    UINT align = dc.S.TextAlign;
    // With TA_UPDATECP the DC's current position replaces the x and y passed in.
    if (align & TA_UPDATECP) {
        x = dc.S.CurPos.X;
        y = dc.S.CurPos.Y;
    }
    int left = x;
    // In GDI the TA_CENTER value contains the TA_RIGHT bit, so the full value is compared first;
    // the same goes for TA_BASELINE and TA_BOTTOM below.
    if ((align & TA_CENTER) == TA_CENTER)
        left = x - width / 2;
    else if (align & TA_RIGHT)
        left = x - width;
    int top = y;
    if ((align & TA_BASELINE) == TA_BASELINE)
        top = y - c.F->Ascent;
    else if (align & TA_BOTTOM)
        top = y - c.F->Height;
    // Declared outside the block because clip points to it until the line is drawn.
    TRect clipRect;
    const TRect* clip = nullptr;
    if (rect && (options & ETO_CLIPPED)) {
        clipRect = ToTarget(dc, *rect);
        clip = &clipRect;
    }
    // The rectangle is filled before the text's own background and glyphs, which would otherwise
    // be painted over.
    if (rect && (options & ETO_OPAQUE))
        FillCell(c, ToTarget(dc, *rect), nullptr);
    if (dc.S.BkMode == OPAQUE)
        FillCell(c, ToTarget(dc, TRect{left, top, left + width, top + c.F->Height}), clip);
    DrawLine(c, dc.TX(left), dc.TY(top), s, nullptr, clip, dx, tabStops);
    if (align & TA_UPDATECP)
        dc.S.CurPos.X = (align & TA_RIGHT) ? x - width : x + width;
    if (height)
        *height = c.F->Height;
    return width;
}

} // namespace

int DrawText(HDC dc, std::string_view text, int count, TRect* r, UINT flags)
{
    return DrawTextImpl(dc, text, count, r, flags, nullptr);
}

int DrawTextEx(HDC dc, std::string_view text, int count, TRect* r, UINT flags, DRAWTEXTPARAMS* params)
{
    return DrawTextImpl(dc, text, count, r, flags, params);
}

std::string EllipsisText(HDC dc, std::string_view text, int width, UINT flags)
{
    TCtx c;
    // Without an ellipsis flag, or when the context cannot be opened, the text comes back
    // unchanged.
    if (!(flags & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) || !c.Open(dc))
        return std::string(text);
    TLine line;
    for (char32_t ch : Decode(text, -1))
        if (ch != U'\r' && ch != U'\n')
            line.Text.push_back(ch);
    // Ellipsis cuts the marks along with the text, so they must have the same length even though
    // none is set.
    line.Ul.assign(line.Text.size(), 0);
    line.Width = c.Width(line.Text);
    // Text that fits is returned as the original bytes, with its line breaks and any invalid
    // sequences kept.
    if (line.Width <= width)
        return std::string(text);
    Ellipsis(c, line, width, flags);
    // What is drawn of a byte outside a valid sequence is the replacement character.
    std::replace(line.Text.begin(), line.Text.end(), BadByte, char32_t(0xFFFD));
    return Utf8Encode(line.Text);
}

BOOL TextOut(HDC dc, int x, int y, std::string_view text)
{
    return TextLine(dc, x, y, 0, nullptr, text, nullptr, nullptr, nullptr) >= 0;
}

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const TRect* r, std::string_view text, const int* dx)
{
    return TextLine(dc, x, y, options, r, text, dx, nullptr, nullptr) >= 0;
}

long TabbedTextOut(HDC dc, int x, int y, std::string_view text, int nStops, const int* stops, int origin)
{
    int ave = 0;
    {
        // The inner block ends this context before TextLine opens its own, so this call does not
        // hold two at once.
        TCtx c;
        if (!c.Open(dc))
            return 0;
        ave = c.F->AveCharWidth;
    }
    // Stops as positions relative to x: 0 stops every 8 average widths, one stop every stops[0], more
    // the listed positions from `origin`; past the last one each tab is one space wide.
    std::vector<int> positions;
    // Stops count from origin but TextLine measures from x: with origin 10, x 30 and a step of 50,
    // the stops lie at 30, 80 and so on. Stops at or before the pen are passed over by the search.
    int rel = origin - x;
    // A step of 0 means that the listed stops are used one by one.
    int step = nStops <= 0 || !stops ? 8 * std::max(ave, 1) : nStops == 1 ? std::max(stops[0], 1) : 0;
    int length = int(text.size()) + 1;
    if (step) {
        // The number of generated stops is bounded by the text's length in bytes plus one, and by
        // 4,096.
        for (int k = 1; k <= length && positions.size() < 4096; ++k)
            positions.push_back(rel + k * step);
    } else {
        for (int i = 0; i < nStops; ++i)
            positions.push_back(rel + stops[i]);
        // The searches for the next stop take the first one beyond the pen, which is the nearest
        // only in ascending order.
        std::sort(positions.begin(), positions.end());
    }
    int height = 0;
    int width = TextLine(dc, x, y, 0, nullptr, text, nullptr, &positions, &height);
    if (width < 0)
        return 0;
    // The height goes in the high 16 bits and the width in the low ones: height 16 and width 100
    // give 0x00100064. A wider width loses its upper bits.
    return long((uint32_t(height) << 16) | (uint32_t(width) & 0xFFFF));
}

BOOL GetTextExtentPoint32(HDC dc, std::string_view text, TSize* size)
{
    if (!size)
        return FALSE;
    TCtx c;
    if (!c.Open(dc))
        return FALSE;
    // ExpandTabs is off in this context, so tabs add nothing to the extent.
    size->cx = c.Width(Decode(text, -1));
    size->cy = c.F->Height;
    return TRUE;
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* tm)
{
    if (!tm)
        return FALSE;
    TCtx c;
    if (!c.Open(dc))
        return FALSE;
    const TResolvedFont& f = *c.F;
    *tm = TEXTMETRIC{};
    tm->tmHeight = f.Height;
    tm->tmAscent = f.Ascent;
    tm->tmDescent = f.Descent;
    tm->tmInternalLeading = f.InternalLeading;
    tm->tmExternalLeading = 0;
    tm->tmAveCharWidth = f.AveCharWidth;
    tm->tmMaxCharWidth = f.MaxCharWidth;
    // The sizes above come from the resolved font, but weight, style and character set are those
    // requested in the LOGFONT, or its defaults when no font is selected.
    LOGFONT lf = c.DC->S.Font ? c.DC->S.Font->Log : LOGFONT{};
    tm->tmWeight = lf.lfWeight;
    tm->tmItalic = lf.lfItalic;
    tm->tmUnderlined = lf.lfUnderline;
    tm->tmStruckOut = lf.lfStrikeOut;
    tm->tmCharSet = lf.lfCharSet;
    return TRUE;
}

std::string GetFontFaceForChar(HDC dc, char32_t ch)
{
    TCtx c;
    if (!c.Open(dc))
        return "";
    return c.Lock.FaceName(*c.F, c.Lock.CharInfo(*c.F, ch));
}
