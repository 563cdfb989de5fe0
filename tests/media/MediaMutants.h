// Seeded damage of media files, for the conversion suites' fixtures and the engine's fuzz check: bit flips,
// cuts, junk, and damaged time stamps of the PES packets of MPEG-TS and MPEG-PS (MPEG-1 and MPEG-2 system
// streams). The same bytes and seed always give the same mutant.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace MediaMutants {

// splitmix64: a small generator whose sequence is the same everywhere (the standard distributions are not).
class TRandom {
public:
    explicit TRandom(uint64_t ASeed) : FState(ASeed) {}
    uint64_t Next()
    {
        uint64_t z = (FState += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 ... ACount-1 (0 for an empty range).
    uint64_t Below(uint64_t ACount) { return ACount ? Next() % ACount : 0; }
    int64_t Between(int64_t ALow, int64_t AHigh) { return ALow + int64_t(Below(uint64_t(AHigh - ALow) + 1)); }

private:
    uint64_t FState;
};

// A 33-bit time stamp field of a PES header (5 bytes: marker bits around 3 + 15 + 15 bits of 90 kHz).
struct TStampField {
    size_t Offset = 0;      // first byte of the field
    int Stream = 0;         // the PES stream id (0xE0... video, 0xC0... audio, 0xBD private)
    int Pes = 0;            // the PES packet's number in the file
    bool Dts = false;       // the decoding time stamp (else the presentation time stamp)
};

inline int64_t ReadStamp(const std::string& ABytes, size_t AOffset)
{
    auto b = [&](size_t i) { return int64_t(uint8_t(ABytes[AOffset + i])); };
    return ((b(0) >> 1) & 7) << 30 | b(1) << 22 | (b(2) >> 1) << 15 | b(3) << 7 | (b(4) >> 1);
}

inline void WriteStamp(std::string& ABytes, size_t AOffset, int64_t AValue)
{
    const uint64_t v = uint64_t(AValue) & ((uint64_t(1) << 33) - 1);
    ABytes[AOffset] = char((uint8_t(ABytes[AOffset]) & 0xF0) | ((v >> 30) & 7) << 1 | 1);
    ABytes[AOffset + 1] = char((v >> 22) & 0xFF);
    ABytes[AOffset + 2] = char(((v >> 15) & 0x7F) << 1 | 1);
    ABytes[AOffset + 3] = char((v >> 7) & 0xFF);
    ABytes[AOffset + 4] = char((v & 0x7F) << 1 | 1);
}

// The time stamp fields of a PES header starting at AAt (00 00 01 id), MPEG-2 or MPEG-1 syntax, appended to
// AFields; the stamps must lie before AEnd.
inline void PesStamps(const std::string& ABytes, size_t AAt, size_t AEnd, int APes, std::vector<TStampField>& AFields)
{
    auto at = [&](size_t i) { return i < AEnd ? int(uint8_t(ABytes[i])) : -1; };
    const int id = at(AAt + 3);
    if (!((id >= 0xC0 && id <= 0xEF) || id == 0xBD))
        return;
    size_t p = AAt + 6;
    int flags = 0;
    if ((at(p) & 0xC0) == 0x80) {            // MPEG-2: flags byte, header length, then the stamps
        flags = at(p + 1) >> 6;
        p += 3;
    } else {                                 // MPEG-1: stuffing, buffer size, then '0010' or '0011'
        while (at(p) == 0xFF)
            ++p;
        if ((at(p) & 0xC0) == 0x40)
            p += 2;
        flags = (at(p) & 0xF0) == 0x20 ? 2 : (at(p) & 0xF0) == 0x30 ? 3 : 0;
    }
    if (!(flags & 2) || p + (flags == 3 ? 10 : 5) > AEnd)
        return;
    AFields.push_back({p, id, APes, false});
    if (flags == 3)
        AFields.push_back({p + 5, id, APes, true});
}

// The PES time stamp fields of an MPEG-TS (188-byte packets) or MPEG-PS file, in file order.
inline std::vector<TStampField> FindStamps(const std::string& ABytes)
{
    std::vector<TStampField> fields;
    int pes = 0;
    const bool ts = ABytes.size() >= 188 * 2 && ABytes[0] == 0x47 && ABytes[188] == 0x47;
    if (ts) {
        for (size_t p = 0; p + 188 <= ABytes.size(); p += 188) {
            const uint8_t* b = reinterpret_cast<const uint8_t*>(ABytes.data()) + p;
            const int afc = (b[3] >> 4) & 3;
            if (b[0] != 0x47 || !(b[1] & 0x40) || !(afc & 1))
                continue;
            const size_t o = p + 4 + ((afc & 2) ? 1 + b[4] : 0);
            if (o + 9 <= p + 188 && ABytes.compare(o, 3, std::string("\0\0\1", 3)) == 0)
                PesStamps(ABytes, o, p + 188, pes++, fields);
        }
        return fields;
    }
    for (size_t p = 0; p + 9 <= ABytes.size(); ++p)
        if (ABytes[p] == 0 && ABytes[p + 1] == 0 && ABytes[p + 2] == 1) {
            const size_t before = fields.size();
            PesStamps(ABytes, p, ABytes.size(), pes, fields);
            if (fields.size() != before)
                ++pes;
        }
    return fields;
}

// The fields of one stream kind (0xE0 video, 0xC0 audio: the high nibble's group), in file order.
inline std::vector<TStampField> StampsOf(const std::vector<TStampField>& AFields, int AStreamGroup)
{
    std::vector<TStampField> out;
    for (const TStampField& f : AFields)
        if ((f.Stream & 0xF0) == AStreamGroup || (AStreamGroup == 0xC0 && (f.Stream & 0xE0) == 0xC0))
            out.push_back(f);
    return out;
}

// Moves the time stamps of the PES packets APes (and ALast >= APes: up to that one) of the stream AStream by
// ADelta ticks of 90 kHz; the number of fields changed.
inline int ShiftStamps(std::string& ABytes, const std::vector<TStampField>& AFields, int AStream, int APes, int ALast,
    int64_t ADelta)
{
    int n = 0;
    for (const TStampField& f : AFields)
        if (f.Stream == AStream && f.Pes >= APes && f.Pes <= ALast) {
            WriteStamp(ABytes, f.Offset, ReadStamp(ABytes, f.Offset) + ADelta);
            ++n;
        }
    return n;
}

enum class TKind { Flip, Cut, Junk, Stamps };
inline const char* KindName(TKind AKind)
{
    switch (AKind) {
    case TKind::Flip: return "flip";
    case TKind::Cut: return "cut";
    case TKind::Junk: return "junk";
    case TKind::Stamps: return "stamps";
    }
    return "?";
}

// A jump of a time stamp: small, around the discontinuity threshold, minutes, hours, or one that wraps.
inline int64_t StampJump(TRandom& ARandom)
{
    const int64_t second = 90000;
    int64_t v = 0;
    switch (ARandom.Below(5)) {
    case 0: v = ARandom.Between(second / 10, 5 * second); break;
    case 1: v = ARandom.Between(8 * second, 12 * second); break;
    case 2: v = ARandom.Between(30 * second, 3600 * second); break;
    case 3: v = ARandom.Between(3600 * second, int64_t(1) << 32); break;
    default: v = (int64_t(1) << 33) - ARandom.Between(0, 60 * second); break;
    }
    return ARandom.Below(2) ? v : -v;
}

// Damages the time stamps: one packet's, one packet's PTS or DTS alone, a jump from one packet on in one
// stream or in all, or a stamp set to any value. A description of what was done is appended to AWhat.
inline bool DamageStamps(std::string& ABytes, TRandom& ARandom, std::string& AWhat)
{
    const std::vector<TStampField> fields = FindStamps(ABytes);
    if (fields.empty())
        return false;
    const int damages = 1 + int(ARandom.Below(3));
    for (int d = 0; d < damages; ++d) {
        const TStampField& f = fields[ARandom.Below(fields.size())];
        const int64_t jump = StampJump(ARandom);
        switch (ARandom.Below(5)) {
        case 0:
            ShiftStamps(ABytes, fields, f.Stream, f.Pes, f.Pes, jump);
            AWhat += " pes" + std::to_string(f.Pes) + "+" + std::to_string(jump);
            break;
        case 1:
            WriteStamp(ABytes, f.Offset, ReadStamp(ABytes, f.Offset) + jump);
            AWhat += std::string(f.Dts ? " dts" : " pts") + std::to_string(f.Pes) + "+" + std::to_string(jump);
            break;
        case 2:
            ShiftStamps(ABytes, fields, f.Stream, f.Pes, INT32_MAX, jump);
            AWhat += " from" + std::to_string(f.Pes) + "+" + std::to_string(jump);
            break;
        case 3:
            for (const TStampField& g : fields)
                if (g.Pes >= f.Pes)
                    WriteStamp(ABytes, g.Offset, ReadStamp(ABytes, g.Offset) + jump);
            AWhat += " allfrom" + std::to_string(f.Pes) + "+" + std::to_string(jump);
            break;
        default: {
            const int64_t v = int64_t(ARandom.Below(uint64_t(1) << 33));
            WriteStamp(ABytes, f.Offset, v);
            AWhat += " set" + std::to_string(f.Pes) + "=" + std::to_string(v);
            break;
        }
        }
    }
    return true;
}

// One mutant of AInput: AKind's damage made with the generator seeded by ASeed. AWhat says what was done.
inline std::string Mutate(const std::string& AInput, TKind AKind, uint64_t ASeed, std::string* AWhat = nullptr)
{
    TRandom random(ASeed * 0x100000001B3ULL + uint64_t(AKind));
    std::string bytes = AInput;
    std::string what = KindName(AKind);
    const size_t size = bytes.size();
    if (size == 0)
        return bytes;
    switch (AKind) {
    case TKind::Flip: {
        // A few bits, or a burst of them in one place.
        const int count = 1 + int(random.Below(random.Below(2) ? 8 : 200));
        const bool burst = random.Below(2);
        const size_t at = random.Below(size);
        for (int i = 0; i < count; ++i) {
            const size_t p = burst ? std::min(size - 1, at + random.Below(256)) : random.Below(size);
            bytes[p] = char(uint8_t(bytes[p]) ^ (1u << random.Below(8)));
        }
        what += " bits=" + std::to_string(count) + (burst ? " at=" + std::to_string(at) : "");
        break;
    }
    case TKind::Cut: {
        // The end cut off, or a piece taken out of the middle.
        const size_t at = random.Below(size);
        if (random.Below(2)) {
            bytes.resize(at);
            what += " end=" + std::to_string(at);
        } else {
            const size_t n = std::min(size - at, size_t(1 + random.Below(64 * 1024)));
            bytes.erase(at, n);
            what += " at=" + std::to_string(at) + " n=" + std::to_string(n);
        }
        break;
    }
    case TKind::Junk: {
        // Random bytes or zeros, written over the file or put into it.
        const size_t at = random.Below(size);
        const size_t n = 1 + random.Below(random.Below(2) ? 64 : 32 * 1024);
        const bool zeros = random.Below(4) == 0;
        std::string junk(n, '\0');
        if (!zeros)
            for (char& c : junk)
                c = char(random.Below(256));
        if (random.Below(2)) {
            bytes.insert(at, junk);
            what += " insert";
        } else {
            bytes.replace(at, std::min(n, size - at), junk);
            what += " over";
        }
        what += (zeros ? " zeros at=" : " at=") + std::to_string(at) + " n=" + std::to_string(n);
        break;
    }
    case TKind::Stamps:
        if (!DamageStamps(bytes, random, what))
            what += " none";
        break;
    }
    if (AWhat)
        *AWhat = what;
    return bytes;
}

}  // namespace MediaMutants
