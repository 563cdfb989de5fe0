// TMetafile and what the WMF and EMF readers share: the checked byte reader, the refusal and the log, text
// in the fonts' code pages, embedded DIBs.
#include "Metafile.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "Exceptions.h"
#include "GraphicsInternal.h"
#include "MetafileInternal.h"
#include "SysUtils.h"

namespace metafile {

// The result applies f first and this transform second. If this one doubles and adds 10 and f adds
// 3, Dx is 2 * 3 + 10 = 16: a point at 1 goes to 4 and then 18, which is 2 * 1 + 16.
TXform TXform::After(const TXform& f) const
{
    TXform r;
    r.M11 = M11 * f.M11 + M21 * f.M12;
    r.M12 = M12 * f.M11 + M22 * f.M12;
    r.M21 = M11 * f.M21 + M21 * f.M22;
    r.M22 = M12 * f.M21 + M22 * f.M22;
    r.Dx = M11 * f.Dx + M21 * f.Dy + Dx;
    r.Dy = M12 * f.Dx + M22 * f.Dy + Dy;
    return r;
}

TMetaOp& TMetaPicture::Add(TOp kind, std::initializer_list<int32_t> v)
{
    TMetaOp& op = Ops.emplace_back();
    op.Kind = kind;
    // v must not hold more values than V has places; places not named keep their defaults.
    size_t i = 0;
    for (int32_t x : v)
        op.V[i++] = x;
    return op;
}

// The points must already be in Points. The operation covers everything from first to the end:
// with first 10 and 14 points stored, Index is 10 and Count is 4.
void TMetaPicture::AddPoints(TOp kind, size_t first)
{
    TMetaOp& op = Add(kind);
    op.Index = uint32_t(first);
    op.Count = uint32_t(Points.size() - first);
}

void TCharsetTracker::Restored(int level)
{
    const int64_t depth = int64_t(FStack.size());
    // Negative levels count back from the newest saved state, positive ones from the oldest,
    // starting at 1. With 3 saved, -1 takes entry 2 and keeps two, while 1 takes entry 0 and keeps
    // none. Level 0 or a level beyond the stack is ignored.
    const int64_t keep = level < 0 ? depth + level : int64_t(level) - 1;
    if (keep < 0 || keep >= depth)
        return;
    FCurrent = FStack[size_t(keep)];
    FStack.resize(size_t(keep));
}

void Log(const std::string& line) { std::fprintf(stderr, "metafile: %s\n", line.c_str()); }

// Logs the reason and always throws; callers depend on it not returning.
void Damaged(const std::string& why)
{
    Log("refused: " + why);
    throw EInvalidGraphic::InvalidMetafile();
}

// Writes one line for each distinct reason, with how often it occurred.
void TSkipLog::Flush(const char* format) const
{
    for (const auto& [what, n] : FCounts)
        Log(Format("%s: %s (%d)", format, what, n));
}

uint8_t TByteReader::U8(size_t at) const
{
    if (!Has(at, 1))
        Damaged("a record reads past its end");
    return FP[at];
}

// Multi-byte values are put together from single bytes, low byte first, so neither alignment nor
// the machine's byte order matters: 34 12 in hex gives 0x1234.
uint16_t TByteReader::U16(size_t at) const
{
    if (!Has(at, 2))
        Damaged("a record reads past its end");
    return uint16_t(FP[at] | (FP[at + 1] << 8));
}

uint32_t TByteReader::U32(size_t at) const
{
    if (!Has(at, 4))
        Damaged("a record reads past its end");
    // Each byte is widened before its shift, since shifting a promoted int by 24 could reach the
    // sign bit.
    return uint32_t(FP[at]) | (uint32_t(FP[at + 1]) << 8) | (uint32_t(FP[at + 2]) << 16) | (uint32_t(FP[at + 3]) << 24);
}

float TByteReader::F32(size_t at) const
{
    const uint32_t bits = U32(at);
    float f;
    // Copies the bit pattern; casting the pointer would break the aliasing rules.
    std::memcpy(&f, &bits, 4);
    return f;
}

// The part shares the bytes without copying them. Its offsets start at 0 and its reads stop at n,
// so a record cannot read into the next one.
TByteReader TByteReader::Sub(size_t at, size_t n) const
{
    if (!Has(at, n))
        Damaged("a record reads past its end");
    return TByteReader(FP + at, n);
}

namespace {

// The code page of a font's character set.
const char* CodePage(int charset)
{
    // The names are those iconv_open expects. A character set not listed, 0 included, is read as
    // CP1252.
    switch (charset) {
    case 77: return "MACINTOSH";
    case 128: return "CP932";
    case 129: return "CP949";
    case 130: return "JOHAB";
    case 134: return "CP936";
    case 136: return "CP950";
    case 161: return "CP1253";
    case 162: return "CP1254";
    case 163: return "CP1258";
    case 177: return "CP1255";
    case 178: return "CP1256";
    case 186: return "CP1257";
    case 204: return "CP1251";
    case 222: return "CP874";
    case 238: return "CP1250";
    case 255: return "CP437";
    default: return "CP1252";
    }
}

// Converters from code pages to UTF-8, opened once each; a converter is used by one thread at a time.
class TConverters {
public:
    ~TConverters()
    {
        for (auto& [name, cd] : FOpen)
            if (cd != iconv_t(-1))
                iconv_close(cd);
    }
    // The UTF-8 of the code point at p (n bytes available): its bytes used, 0 when p holds only part of one.
    // A byte no character starts with gives U+FFFD.
    size_t Next(const char* page, const uint8_t* p, size_t n, std::string& out)
    {
        // Held for the whole conversion, because an iconv converter carries state between calls.
        std::lock_guard<std::mutex> guard(FLock);
        iconv_t cd = Open(page);
        // The length of a character is not known beforehand, so longer pieces are tried until one
        // converts. In CP932 the byte 82 hex alone is incomplete, but 82 A0 converts and 2 is
        // returned.
        for (size_t len = 1; len <= n && len <= 4; ++len) {
            if (cd == iconv_t(-1))
                break;
            // Clears any state the previous attempt left in the converter.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            char in[4];
            std::memcpy(in, p, len);
            char buf[32];
            char* ip = in;
            char* op = buf;
            size_t il = len, ol = sizeof buf;
            if (iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && il == 0) {
                out.append(buf, size_t(op - buf));
                return len;
            }
            // EINVAL means the input stops inside a character, so one more byte may help; after
            // any other error it would not.
            if (errno != EINVAL)
                break;
        }
        // Without a converter, or a byte of no character: Latin-1 for a converter that is missing.
        out += cd == iconv_t(-1) ? Utf8Encode(char32_t(p[0])) : Utf8Encode(char32_t(0xFFFD));
        // One byte counts as used, so the caller's loop moves on. A character cut off at the end
        // of the text comes here as well, and its first byte gives U+FFFD.
        return 1;
    }

private:
    iconv_t Open(const char* page)
    {
        auto it = FOpen.find(page);
        if (it != FOpen.end())
            return it->second;
        iconv_t cd = iconv_open("UTF-8", page);
        if (cd == iconv_t(-1))
            Log(std::string("no converter from ") + page + "; its text is read as Latin-1");
        // A failed open is remembered too, so the message appears once per code page.
        FOpen[page] = cd;
        return cd;
    }
    std::mutex FLock;
    std::map<std::string, iconv_t> FOpen;
};

TConverters& Converters()
{
    static auto* c = new TConverters();
    return *c;
}

// Adds one code point's UTF-8 and its advance (the sum of its units' advances) to a text.
void Put(TMetaText& t, const std::string& utf8, const std::vector<int>& dx, size_t from, size_t to)
{
    t.Text += utf8;
    if (dx.empty())
        return;
    // A non-empty dx must reach up to index to. A two-byte character with advances 7 and 5 gets
    // 12, which keeps one Dx entry per code point of Text.
    int sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += dx[i];
    // Characters a unit makes more than one of take their advance on the first.
    for (int k = Utf8Length(utf8); k > 0; --k, sum = 0)
        t.Dx.push_back(sum);
}

TSurfacePtr Widened(TSurfacePtr s)
{
    // Drawn as 32-bit pixels with alpha 0 whatever the depth: the colour table resolved once.
    TSurfacePtr out = TSurface::Create(s->Width(), s->Height(), 32, true, false);
    if (!out)
        Damaged("a bitmap is too large");
    for (int y = 0; y < s->Height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(out->ScanLine(y));
        s->ReadRow(y, row);
        // Clears whatever ReadRow left in the top byte.
        for (int x = 0; x < s->Width(); ++x)
            row[x] &= 0xFFFFFF;
    }
    return out;
}

// Decoding errors come out as the metafile's own error, with a line in the log. Damaged throws, so
// no return is needed after it.
template <class F>
TSurfacePtr CheckedDib(F decode)
{
    try {
        return Widened(decode());
    } catch (const EInvalidGraphic&) {
        Damaged("a bitmap is not valid");
    }
}

}   // namespace

TMetaText DecodeAnsiText(const uint8_t* p, size_t n, int charset, const std::vector<int>& dx)
{
    TMetaText t;
    const char* page = CodePage(charset);
    for (size_t i = 0; i < n;) {
        std::string cp;
        size_t used;
        // Bytes below 0x80 are taken as ASCII whatever the character set, without iconv or its
        // lock.
        if (p[i] < 0x80) {
            cp.assign(1, char(p[i]));
            used = 1;
        } else {
            used = Converters().Next(page, p + i, n - i, cp);
        }
        // dx is indexed by bytes of the source here, not by characters.
        Put(t, cp, dx, i, i + used);
        i += used;
    }
    return t;
}

// units counts 16-bit units, so p must hold twice as many bytes.
TMetaText DecodeUtf16Text(const uint8_t* p, size_t units, const std::vector<int>& dx)
{
    TMetaText t;
    auto unit = [&](size_t i) { return char32_t(p[2 * i] | (p[2 * i + 1] << 8)); };
    for (size_t i = 0; i < units;) {
        char32_t c = unit(i);
        size_t used = 1;
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000) {
            // A surrogate pair forms one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            used = 2;
        } else if (c >= 0xD800 && c < 0xE000) {
            // Half a pair on its own becomes U+FFFD and uses up one unit.
            c = 0xFFFD;
        }
        Put(t, Utf8Encode(c), dx, i, i + used);
        i += used;
    }
    return t;
}

TSurfacePtr ReadDib(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize)
{
    return CheckedDib([&] { return DecodeDib(info, infoSize, bits, bitsSize); });
}

TSurfacePtr ReadPackedDib(const uint8_t* dib, size_t size)
{
    return CheckedDib([&] { return DecodePackedDib(dib, size); });
}

}   // namespace metafile

using namespace metafile;

// ---- TMetafile ----

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

void TMetafile::Assign(TPersistent* Source)
{
    if (auto* m = dynamic_cast<TMetafile*>(Source)) {
        // The picture is shared, not copied. Width and height belong to each object, so resizing
        // one does not affect the other.
        FPicture = m->FPicture;
        FWidth = m->FWidth;
        FHeight = m->FHeight;
        Changed(this);
        return;
    }
    if (!Source) {
        Clear();
        return;
    }
    TGraphic::Assign(Source);
}

void TMetafile::AssignTo(TPersistent* Dest)
{
    if (auto* b = dynamic_cast<TBitmap*>(Dest)) {
        // Empties the bitmap first, so a metafile without a picture leaves it empty.
        b->Assign(nullptr);
        if (FPicture) {
            b->SetPixelFormat(pf24bit);
            b->SetSize(FWidth, FHeight);
            TCanvas* c = b->Canvas();
            // The page is painted white before playing, because the picture need not cover every
            // pixel.
            c->Brush()->SetColor(clWhite);
            c->Brush()->SetStyle(bsSolid);
            c->FillRect(Rect(0, 0, FWidth, FHeight));
            Draw(c, Rect(0, 0, FWidth, FHeight));
        }
        return;
    }
    TGraphic::AssignTo(Dest);
}

// Changes only the nominal size, which AssignTo uses for its bitmap; the picture stays as it is.
// Negative or unchanged values send no notice.
void TMetafile::SetWidth(int v)
{
    if (v == FWidth || v < 0)
        return;
    FWidth = v;
    Changed(this);
}

void TMetafile::SetHeight(int v)
{
    if (v == FHeight || v < 0)
        return;
    FHeight = v;
    Changed(this);
}

bool TMetafile::Enhanced() const { return FPicture && FPicture->Enhanced; }

void TMetafile::Clear()
{
    FPicture.reset();
    FWidth = FHeight = 0;
    Changed(this);
}

void TMetafile::Draw(TCanvas* canvas, const TRect& r)
{
    if (!canvas || !FPicture)
        return;
    // The target rectangle alone decides the scale; FWidth and FHeight play no part here.
    PlayMetafile(canvas->Handle(), *FPicture, r);
}

void TMetafile::LoadFromStream(TStream* stream)
{
    TBytes data = ReadRest(stream, [] { return EInvalidGraphic::InvalidMetafile(); });
    const TByteReader r(data.data(), data.size());
    std::shared_ptr<TMetaPicture> p;
    // r points into data, so nothing may be read through it once data has been moved to a reader.
    // The three tests exclude each other: a first dword of 1 has 0 as its second word, never the 9
    // the last test wants. Each length check comes first, so a short file falls through to the
    // refusal.
    if (r.Has(0, 4) && r.U32(0) == 0x9AC6CDD7)
        p = ReadWmf(std::move(data));
    else if (r.Has(0, 44) && r.U32(0) == 1 && r.U32(40) == 0x464D4520)
        p = ReadEmf(std::move(data));
    else if (r.Has(0, 4) && (r.U16(0) == 1 || r.U16(0) == 2) && r.U16(2) == 9)
        p = ReadWmf(std::move(data));
    else
        Damaged("neither a WMF nor an EMF header");
    // Reached only after a reader has succeeded, so a refused file leaves the previous picture and
    // size unchanged.
    FPicture = p;
    FWidth = p->Width;
    FHeight = p->Height;
    Changed(this);
}

// Writes the picture's stored bytes as they are; a width or height set on the object is not saved.
void TMetafile::SaveToStream(TStream* stream)
{
    if (FPicture && !FPicture->Bytes.empty())
        stream->WriteBuffer(FPicture->Bytes.data(), int64_t(FPicture->Bytes.size()));
}
