// Skin data benchmarks, each against a peer measured in the same run (the two alternate, so a busy machine
// slows both alike); the counter "ratio" is ours over the peer's:
//   Load            the embedded default container into a TbsSkinData, against zlib uncompress of the same
//                   bytes + DecodeBmp of its pictures + a TMemIniFile of its description reading each key
//                   once in text order. Also the peak heap of one load against the inflated payload and
//                   the decoded pictures (every allocation counted: malloc, calloc, realloc, new).
//   SaveToFile      the description written to a file, against the same keys written in order into an
//                   empty TMemIniFile plus UpdateFile.
//   LoadFromSkinData  a stored skin packed from the loaded skin, against that peer plus compress2 level 9
//                   of the same payload and EncodeBmp of its pictures.
// Reported alone: GetControlIndex of the last entry, and a whole skingen run (the program beside the tools).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "BenchCompare.h"
#include "Codecs.h"
#include "SysUtils.h"
#include "bsDefaultSkin.h"
#include "bsSkinData.h"

// ---- a counting allocator ----

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace {
std::atomic<int64_t> HeapNow{0}, HeapPeak{0};

void Count(int64_t delta)
{
    int64_t now = HeapNow.fetch_add(delta, std::memory_order_relaxed) + delta;
    int64_t peak = HeapPeak.load(std::memory_order_relaxed);
    while (now > peak && !HeapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}
} // namespace

extern "C" void* malloc(size_t n)
{
    void* p = __libc_malloc(n);
    if (p)
        Count(int64_t(malloc_usable_size(p)));
    return p;
}

extern "C" void* calloc(size_t n, size_t s)
{
    void* p = __libc_calloc(n, s);
    if (p)
        Count(int64_t(malloc_usable_size(p)));
    return p;
}

extern "C" void* realloc(void* old, size_t n)
{
    int64_t before = old ? int64_t(malloc_usable_size(old)) : 0;
    void* p = __libc_realloc(old, n);
    if (p)
        Count(int64_t(malloc_usable_size(p)) - before);
    else if (n == 0)
        Count(-before);
    return p;
}

extern "C" void free(void* p)
{
    if (p)
        Count(-int64_t(malloc_usable_size(p)));
    __libc_free(p);
}

namespace {

int32_t GetInt32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The embedded container taken apart once: payload, picture images and description keys.
struct TParts {
    std::vector<uint8_t> Compressed;
    size_t PayloadSize = 0;
    std::vector<std::pair<size_t, size_t>> Bmps; // offset and length in the payload
    std::string Text;
    std::vector<std::pair<std::string, std::string>> Keys; // section and key, in text order
    std::vector<std::string> Values;
    int64_t PictureBytes = 0; // the decoded pictures' pixels

    TParts()
    {
        std::span<const uint8_t> skn = DefaultSkinData();
        Compressed.assign(skn.begin() + 8, skn.end());
        std::vector<uint8_t> payload = Inflate();
        PayloadSize = payload.size();
        size_t at = 4;
        for (int i = 0; i < 3; ++i)
            if (payload[at++] == 0) {
                Bmps.push_back({at, size_t(GetInt32(&payload[at + 2]))});
                at += Bmps.back().second;
            }
        int n = GetInt32(&payload[at]);
        at += 4;
        for (int i = 0; i < n; ++i) {
            Bmps.push_back({at, size_t(GetInt32(&payload[at + 2]))});
            at += Bmps.back().second;
        }
        Text.assign(reinterpret_cast<const char*>(&payload[at]), payload.size() - at);
        for (auto [o, l] : Bmps) {
            TSurfacePtr s = DecodeBmp(&payload[o], l);
            PictureBytes += int64_t(s->ByteSize());
        }
        TStringList lines, sections, keys;
        lines.SetText(Text);
        TMemIniFile ini("");
        ini.SetStrings(&lines);
        ini.ReadSections(&sections);
        for (int i = 0; i < sections.Count(); ++i) {
            ini.ReadSection(sections.Strings(i), &keys);
            for (int k = 0; k < keys.Count(); ++k) {
                Keys.push_back({sections.Strings(i), keys.Strings(k)});
                Values.push_back(ini.ReadString(sections.Strings(i), keys.Strings(k), ""));
            }
        }
    }

    std::vector<uint8_t> Inflate() const
    {
        std::vector<uint8_t> out(size_t(64) << 20);
        uLongf n = uLongf(out.size());
        if (uncompress(out.data(), &n, Compressed.data(), uLong(Compressed.size())) != Z_OK)
            std::abort();
        out.resize(n);
        return out;
    }
};

const TParts& Parts()
{
    static TParts parts;
    return parts;
}

TbsCompressedStoredSkin* EmbeddedStoredSkin()
{
    TbsCompressedStoredSkin* stored = new TbsCompressedStoredSkin(nullptr);
    TMemoryStream s;
    s.WriteBuffer(DefaultSkinData().data(), int64_t(DefaultSkinData().size()));
    stored->LoadFromCompressStream(&s);
    return stored;
}

// The peer of a load: inflate, decode every picture, parse the description and read each key once.
void PeerLoad(const TParts& P)
{
    std::vector<uint8_t> out(P.PayloadSize);
    uLongf n = uLongf(out.size());
    uncompress(out.data(), &n, P.Compressed.data(), uLong(P.Compressed.size()));
    std::vector<TSurfacePtr> pictures;
    for (auto [o, l] : P.Bmps)
        pictures.push_back(DecodeBmp(&out[o], l));
    TStringList lines;
    lines.SetText(P.Text);
    TMemIniFile ini("");
    ini.SetStrings(&lines);
    for (auto& [section, key] : P.Keys)
        benchmark::DoNotOptimize(ini.ReadString(section, key, ""));
}

// The peer of a save: the same keys written in order into an empty ini, written out.
void PeerSave(const TParts& P, const std::string& File)
{
    TMemIniFile ini(File);
    for (size_t i = 0; i < P.Keys.size(); ++i)
        ini.WriteString(P.Keys[i].first, P.Keys[i].second, P.Values[i]);
    ini.UpdateFile();
}

std::string TempFile(const char* Name)
{
    return "/tmp/skin_data_bench_" + IntToStr(getpid()) + "_" + Name;
}

// Runs Ours and Peer alternately; the benchmark's time is ours, the counters give both and the ratio.
void Compare(benchmark::State& St, const std::function<void()>& Ours, const std::function<void()>& Peer)
{
    const bench::TPairTimes t = bench::TimePair(St, Ours, Peer);
    St.counters["ours_ms"] = 1000 * t.Ours;
    St.counters["peer_ms"] = 1000 * t.Peer;
    St.counters["ratio"] = t.Ours / t.Peer;
}

void BM_Load(benchmark::State& St)
{
    const TParts& p = Parts();
    TbsCompressedStoredSkin* stored = EmbeddedStoredSkin();
    TbsSkinData* sd = new TbsSkinData(nullptr);
    Compare(St, [&] { sd->LoadCompressedStoredSkin(stored); }, [&] { PeerLoad(p); });
    // The peak heap of one load into an empty component, beyond what was in use before it.
    sd->Free();
    sd = new TbsSkinData(nullptr);
    int64_t base = HeapNow.load();
    HeapPeak.store(base);
    sd->LoadCompressedStoredSkin(stored);
    St.counters["peak_kb"] = double(HeapPeak.load() - base) / 1024;
    St.counters["payload_kb"] = double(p.PayloadSize) / 1024;
    St.counters["pictures_kb"] = double(p.PictureBytes) / 1024;
    St.counters["peak_bound"] = double(HeapPeak.load() - base) / double(3 * int64_t(p.PayloadSize) + p.PictureBytes);
    sd->Free();
    stored->Free();
}
BENCHMARK(BM_Load)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SaveToFile(benchmark::State& St)
{
    const TParts& p = Parts();
    TbsCompressedStoredSkin* stored = EmbeddedStoredSkin();
    TbsSkinData* sd = new TbsSkinData(nullptr);
    sd->LoadCompressedStoredSkin(stored);
    std::string ours = TempFile("ours.ini"), peer = TempFile("peer.ini");
    // Both write a new file: the description over an existing file would keep that file's other sections.
    Compare(St, [&] { DeleteFile(ours); sd->SaveToFile(ours); }, [&] { DeleteFile(peer); PeerSave(p, peer); });
    DeleteFile(ours);
    DeleteFile(peer);
    sd->Free();
    stored->Free();
}
BENCHMARK(BM_SaveToFile)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoadFromSkinData(benchmark::State& St)
{
    const TParts& p = Parts();
    TbsCompressedStoredSkin* stored = EmbeddedStoredSkin();
    TbsSkinData* sd = new TbsSkinData(nullptr);
    sd->LoadCompressedStoredSkin(stored);
    std::vector<uint8_t> payload = p.Inflate();
    std::vector<TSurfacePtr> pictures;
    for (auto [o, l] : p.Bmps)
        pictures.push_back(DecodeBmp(&payload[o], l));
    std::string peerFile = TempFile("peer2.ini");
    TbsCompressedStoredSkin* packed = new TbsCompressedStoredSkin(nullptr);
    Compare(
        St, [&] { packed->LoadFromSkinData(sd); },
        [&] {
            DeleteFile(peerFile);
            PeerSave(p, peerFile);
            for (const TSurfacePtr& s : pictures)
                benchmark::DoNotOptimize(EncodeBmp(*s));
            std::vector<uint8_t> out(compressBound(uLong(payload.size())));
            uLongf n = uLongf(out.size());
            compress2(out.data(), &n, payload.data(), uLong(payload.size()), 9);
        });
    DeleteFile(peerFile);
    packed->Free();
    sd->Free();
    stored->Free();
}
BENCHMARK(BM_LoadFromSkinData)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GetControlIndexOfTheLastEntry(benchmark::State& St)
{
    TbsCompressedStoredSkin* stored = EmbeddedStoredSkin();
    TbsSkinData* sd = new TbsSkinData(nullptr);
    sd->LoadCompressedStoredSkin(stored);
    std::string last = sd->CtrlList->Items(sd->CtrlList->Count() - 1)->IDName;
    for (auto _ : St)
        benchmark::DoNotOptimize(sd->GetControlIndex(last));
    sd->Free();
    stored->Free();
}
BENCHMARK(BM_GetControlIndexOfTheLastEntry);

void BM_SkingenRun(benchmark::State& St)
{
    char self[4096];
    ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0) {
        St.SkipWithError("cannot find the program's folder");
        return;
    }
    self[len] = 0;
    std::string skingen = ExtractFilePath(self) + "../../tools/skingen";
    std::string out = TempFile("skingen");
    std::string command = "'" + skingen + "' --out '" + out + "' && rm -rf '" + out + "'";
    for (auto _ : St)
        if (std::system(command.c_str()) != 0) {
            St.SkipWithError("skingen failed");
            return;
        }
}
BENCHMARK(BM_SkingenRun)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
