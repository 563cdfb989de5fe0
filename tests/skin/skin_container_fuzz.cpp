// skin_container_fuzz [--first F] [--runs N] [--seed S] SKN: mutates a skin container N times (its bytes,
// its payload deflated again, or lines of its description) and loads each into one skin data component.
// Mutant number r is made from the seed and r alone, so runs F...F+N-1 are the same whichever process
// makes them (the suite splits one range between several tests) and a failing run is reproduced alone
// with --first r --runs 1. A load either
// succeeds or raises; after a raise the skin loaded before is still there, and (checked on every tenth)
// a skin that loaded writes a description that reads back as itself. Prints "runs=N ok".
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <zlib.h>

#include "SysUtils.h"
#include "bsSkinData.h"
#include "bszlibcompress.h"

namespace {

int32_t GetInt32(const std::string& s, size_t at)
{
    int32_t v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

// A container (version 3, the length, zlib data at level 0) of Payload. Stored blocks are valid and cheap
// enough for thousands of runs; the container is made in one block, the harness's own cost being no
// part of what is tested.
std::string Container(const std::string& Payload)
{
    uLongf size = compressBound(uLong(Payload.size()));
    std::string out(8 + size_t(size), '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data() + 8), &size, reinterpret_cast<const Bytef*>(Payload.data()),
                  uLong(Payload.size()), 0) != Z_OK)
        throw std::runtime_error("cannot deflate");
    out.resize(8 + size_t(size));
    const int32_t head[2] = {3, int32_t(size)};
    std::memcpy(out.data(), head, 8);
    return out;
}

std::string Inflate(const std::string& Bytes)
{
    TMemoryStream in, out;
    in.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    DecompressStream(&out, &in);
    return std::string(reinterpret_cast<const char*>(out.Memory()), size_t(out.Size()));
}

// The offset of the description text in a payload.
size_t TextOffset(const std::string& P)
{
    size_t at = 4;
    for (int i = 0; i < 3; ++i)
        if (P[at++] == 0)
            at += size_t(GetInt32(P, at + 2));
    int32_t n = GetInt32(P, at);
    at += 4;
    for (int i = 0; i < n; ++i)
        at += size_t(GetInt32(P, at + 2));
    return at;
}

class TFuzzer {
public:
    TFuzzer(const std::string& File, uint32_t Seed) : FSeed(Seed)
    {
        TMemoryStream f;
        f.LoadFromFile(File);
        FFile.assign(reinterpret_cast<const char*>(f.Memory()), size_t(f.Size()));
        FPayload = Inflate(FFile.substr(8));
        FText = FPayload.substr(TextOffset(FPayload));
        FLines.SetText(FText);
    }

    // Mutated container number Run.
    std::string Mutant(int Run)
    {
        std::seed_seq seed{FSeed, uint32_t(Run)};
        FRng.seed(seed);
        switch (Pick(3)) {
        case 0: return MutateBytes(FFile, 8);
        case 1: return Container(MutateBytes(FPayload, 6));
        default: {
            std::string payload = MutateLines();
            payload.insert(0, FPayload, 0, FPayload.size() - FText.size());
            return Container(payload);
        }
        }
    }

private:
    uint32_t Pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(FRng); }

    std::string MutateBytes(std::string s, int MaxEdits)
    {
        int edits = 1 + int(Pick(uint32_t(MaxEdits)));
        for (int e = 0; e < edits && !s.empty(); ++e) {
            size_t at = Pick(uint32_t(s.size()));
            switch (Pick(5)) {
            case 0: s[at] = char(Pick(256)); break;
            case 1: s[at] = char(s[at] ^ (1 << Pick(8))); break;
            case 2: s.resize(at); break;
            case 3: s.insert(at, std::string(1 + Pick(8), char(Pick(256)))); break;
            default: {
                static const int32_t odd[] = {-1, 0, 1, 2, 3, 4, 30, 0x7FFFFFFF, int32_t(0x80000000), 1000000};
                if (at + 4 <= s.size()) {
                    int32_t v = odd[Pick(10)];
                    std::memcpy(&s[at], &v, 4);
                }
            }
            }
        }
        return s;
    }

    std::string MutateLines()
    {
        static const char* pieces[] = {"-", ",", "=", "99999999999", "0x7fffffff", "-2147483648", "", ":", "button",
                                       "count=1000000000", "[", "]", "fsbold", "-5", "1,2", ",,,", "stvert", "menubutton"};
        TStringList lines;
        lines.Assign(&FLines);
        int edits = 1 + int(Pick(6));
        for (int e = 0; e < edits && lines.Count() > 0; ++e) {
            int i = int(Pick(uint32_t(lines.Count())));
            std::string line = lines.Strings(i);
            switch (Pick(5)) {
            case 0: lines.Delete(i); break;
            case 1: lines.Insert(i, lines.Strings(int(Pick(uint32_t(lines.Count()))))); break;
            case 2: {
                size_t eq = line.find('=');
                lines.SetStrings(i, (eq == std::string::npos ? line : line.substr(0, eq + 1)) + pieces[Pick(18)]);
                break;
            }
            case 3:
                if (!line.empty())
                    line.insert(Pick(uint32_t(line.size())), pieces[Pick(18)]);
                lines.SetStrings(i, line);
                break;
            default:
                if (!line.empty())
                    line.erase(Pick(uint32_t(line.size())), 1 + Pick(4));
                lines.SetStrings(i, line);
            }
        }
        return lines.Text();
    }

    uint32_t FSeed;
    std::mt19937 FRng;
    std::string FFile, FPayload, FText;
    TStringList FLines;
};

// A skin's description after packing it (as LoadFromSkinData does, but stored without compression) and
// loading it again into Into.
std::string Reloaded(TbsSkinData* SD, TbsSkinData* Into)
{
    TMemoryStream payload;
    payload.WriteInt32(3);
    for (TBitmap* b : {SD->FPicture, SD->FInActivePicture, SD->FMask}) {
        uint8_t flag = b->Empty() ? 1 : 0;
        payload.WriteBuffer(&flag, 1);
        if (!flag)
            b->SaveToStream(&payload);
    }
    payload.WriteInt32(SD->FActivePictures->Count());
    for (int i = 0; i < SD->FActivePictures->Count(); ++i)
        SD->FActivePictures->Items(i)->SaveToStream(&payload);
    std::string text = SD->DescriptionText();
    payload.WriteBuffer(text.data(), int64_t(text.size()));
    std::string container =
        Container(std::string(reinterpret_cast<const char*>(payload.Memory()), size_t(payload.Size())));
    TReadOnlyMemoryStream s(container.data(), int64_t(container.size()));
    TbsCompressedStoredSkin* stored = new TbsCompressedStoredSkin(nullptr);
    try {
        stored->LoadFromCompressStream(&s);
        Into->LoadCompressedStoredSkin(stored);
    } catch (...) {
        stored->Free();
        throw;
    }
    stored->Free();
    return Into->DescriptionText();
}

int Run(int First, int Runs, uint32_t Seed, const std::string& File)
{
    TFuzzer fuzzer(File, Seed);
    TbsSkinData* sd = new TbsSkinData(nullptr);
    sd->LoadFromCompressedFile(File);
    TbsCompressedStoredSkin* stored = new TbsCompressedStoredSkin(nullptr);
    TbsSkinData* second = new TbsSkinData(nullptr);
    TbsSkinData* third = new TbsSkinData(nullptr);
    int failures = 0, successes = 0;
    for (int run = First; run < First + Runs && failures == 0; ++run) {
        std::string bytes = fuzzer.Mutant(run);
        TReadOnlyMemoryStream s(bytes.data(), int64_t(bytes.size()));
        TObjectList<TbsDataSkinControl>* entries = sd->CtrlList;
        bool loaded = false;
        try {
            stored->LoadFromCompressStream(&s);
            if (stored->Empty())
                continue;
            sd->LoadCompressedStoredSkin(stored);
            loaded = true;
        } catch (const Exception&) {
        }
        if (!loaded) {
            // A load is all or nothing: the previous skin's very entries are still in place.
            if (sd->Empty || sd->ChangeSkinDataProcess || sd->CtrlList != entries) {
                std::fprintf(stderr, "run %d: a failed load changed the skin\n", run);
                ++failures;
            }
            continue;
        }
        // Whatever loaded writes a description that reads back as itself (once the readers' own
        // corrections of the first reading are in it); checked on every tenth skin that loads, which
        // keeps a run's cost near that of one load.
        if (successes++ % 10 != 0)
            continue;
        try {
            std::string a = Reloaded(sd, second);
            std::string b = Reloaded(second, third);
            if (a != b) {
                std::fprintf(stderr, "run %d: the loaded skin does not read back as itself\n", run);
                ++failures;
            }
        } catch (const Exception& e) {
            std::fprintf(stderr, "run %d: the loaded skin does not read back: %s\n", run, e.what());
            ++failures;
        }
    }
    third->Free();
    second->Free();
    stored->Free();
    sd->Free();
    if (failures)
        return 1;
    std::printf("runs=%d ok\n", Runs);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 1000, first = 0;
    uint32_t seed = 1;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--first" && i + 1 < argc)
            first = std::atoi(argv[++i]);
        else if (a == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (a == "--seed" && i + 1 < argc)
            seed = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else if (file.empty() && a.rfind("--", 0) != 0)
            file = a;
        else
            runs = -1;
    }
    if (file.empty() || runs < 0 || first < 0) {
        std::fputs("usage: skin_container_fuzz [--first F] [--runs N] [--seed S] SKN\n", stderr);
        return 2;
    }
    try {
        return Run(first, runs, seed, file);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
