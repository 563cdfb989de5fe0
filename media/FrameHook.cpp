/*
 * Loads plug-in modules, links them into a per-caller chain and prepares the picture they edit.
 * AddFrameHook finds or loads a module through a process-wide locked list, then appends an entry
 * that RunFrameHooks calls and ReleaseFrameHooks frees. The chain itself has no lock, so its
 * callers must not change and run it at the same time. PrepareHookPicture moves a decoded frame
 * onto a reusable buffer, filtering on the way through DeinterlacePicture when asked. PictureOf
 * and SetPictureOf carry plane pointers between frames and the modules' picture type.
 */
#include "FrameHook.h"

#include "FFmpegEntries.h"
#include "FFmpegOwners.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace {

// The modules loaded so far, by path as the callers gave it. Conversions are set up on several threads
// at once, so the list is locked; the modules are never unloaded.
struct THookLibraries {
    std::mutex Lock;
    std::vector<std::pair<std::string, void*>> Items;
};

THookLibraries& HookLibraries()
{
    static THookLibraries libraries;
    return libraries;
}

// Library and module texts are data, never a format.
void LogError(const std::string& AText)
{
    if (ff::av_log)
        ff::av_log(nullptr, AV_LOG_ERROR, "%s\n", AText.c_str());
}

void* LoadHookLibrary(const std::string& APath)
{
    THookLibraries& libraries = HookLibraries();
    // Held across dlopen as well as the search, so two threads asking for the same path cannot
    // both miss it and list it twice.
    std::lock_guard<std::mutex> guard(libraries.Lock);
    for (const auto& item : libraries.Items)
        if (item.first == APath)
            return item.second;
    // Clears any earlier loader error, so the text read below belongs to this dlopen.
    dlerror();
    // RTLD_NOW makes a module with unresolved functions fail here instead of in the middle of a
    // conversion; RTLD_LOCAL keeps the same-named entry points of different modules apart.
    void* handle = dlopen(APath.c_str(), RTLD_NOW | RTLD_LOCAL);
    // A failure is not listed, so a later call with this path tries the load again.
    if (!handle) {
        const char* reason = dlerror();
        LogError(reason ? reason : APath + ": cannot load the module");
        return nullptr;
    }
    libraries.Items.emplace_back(APath, handle);
    return handle;
}

template <class TFn>
TFn EntryOf(void* AHandle, const char* AName)
{
    return reinterpret_cast<TFn>(dlsym(AHandle, AName));
}

}  // namespace

int AddFrameHook(TFrameHookEntry*& AFirst, int argc, char* argv[])
{
    if (argc < 1 || !argv || !argv[0])
        return -2;
    const std::string path = argv[0];
    void* handle = LoadHookLibrary(path);
    if (!handle)
        return -1;
    auto* entry = new (std::nothrow) TFrameHookEntry{};
    if (!entry)
        return -12;
    entry->Configure = EntryOf<TFrameHookConfigureFn>(handle, "Configure");
    entry->Process = EntryOf<TFrameHookProcessFn>(handle, "Process");
    entry->Release = EntryOf<TFrameHookReleaseFn>(handle, "Release");
    int result = 0;
    // Process is the one required entry, which is why RunFrameHooks calls it without a null check.
    if (!entry->Process) {
        LogError("Failed to find Process entrypoint in " + path);
        result = -2;
    } else if (!entry->Configure && argc > 1) {
        // argc counts the path itself, so argc above 1 means real arguments that nobody would
        // read.
        LogError("Failed to find Configure entrypoint in " + path);
        result = -2;
    } else if (entry->Configure && entry->Configure(&entry->ctx, argc, argv) != 0) {
        LogError("Failed to Configure " + path);
        result = -22;
    }
    // The entry is not linked yet, so deleting it leaves the chain as it was; the module stays
    // loaded and listed.
    if (result != 0) {
        delete entry;
        return result;
    }
    // Walking the links rather than the entries lets an empty chain take the same path: tail is
    // then AFirst itself.
    TFrameHookEntry** tail = &AFirst;
    while (*tail)
        tail = &(*tail)->next;
    *tail = entry;
    return 0;
}

void RunFrameHooks(TFrameHookEntry* AFirst, TAVPicture* APicture, int APixFmt, int AWidth, int AHeight,
                   int64_t APts)
{
    // All entries get the same APicture, so a module sees the edits of those before it, changed
    // plane pointers included.
    for (TFrameHookEntry* entry = AFirst; entry; entry = entry->next)
        entry->Process(entry->ctx, APicture, APixFmt, AWidth, AHeight, APts);
}

void ReleaseFrameHooks(TFrameHookEntry*& AFirst)
{
    while (TFrameHookEntry* entry = AFirst) {
        // The head moves on before the entry is released and deleted, so AFirst never points at
        // freed memory and ends as null.
        AFirst = entry->next;
        if (entry->Release)
            entry->Release(entry->ctx);
        delete entry;
    }
}

TAVPicture PictureOf(const AVFrame* AFrame)
{
    // Copies pointers only: the pixels stay owned by the frame, which must outlive the result.
    TAVPicture picture{};
    for (int i = 0; i < 4; ++i) {
        picture.data[i] = AFrame->data[i];
        picture.linesize[i] = AFrame->linesize[i];
    }
    return picture;
}

void SetPictureOf(AVFrame* AFrame, const TAVPicture& APicture)
{
    // The frame's buffer references are not touched, so the memory behind new pointers must be
    // kept alive by other means.
    for (int i = 0; i < 4; ++i) {
        AFrame->data[i] = APicture.data[i];
        AFrame->linesize[i] = APicture.linesize[i];
    }
}

int PrepareHookPicture(AVFrame* AHookFrame, AVFrame* AFrame, bool ADeinterlace)
{
    if (AHookFrame->width != AFrame->width || AHookFrame->height != AFrame->height ||
        AHookFrame->format != AFrame->format || !AHookFrame->buf[0]) {
        // Unref resets the fields as well as the buffer, so it has to come before the new size and
        // format are set.
        ff::av_frame_unref(AHookFrame);
        AHookFrame->width = AFrame->width;
        AHookFrame->height = AFrame->height;
        AHookFrame->format = AFrame->format;
        if (ff::av_frame_get_buffer(AHookFrame, 0) < 0) {
            // Leaves buf[0] null, so the next call allocates afresh.
            ff::av_frame_unref(AHookFrame);
            return -1;
        }
    } else if (ff::av_frame_make_writable(AHookFrame) < 0) {
        // Still held by a picture further down the path: a buffer of its own.
        return -1;
    }
    TAVPicture buffer = PictureOf(AHookFrame);
    if (ADeinterlace) {
        if (DeinterlacePicture(buffer, PictureOf(AFrame), AFrame->format, AFrame->width, AFrame->height) < 0)
            return ff::av_frame_make_writable(AFrame) < 0 ? -1 : 1;
    } else {
        ff::av_image_copy(AHookFrame->data, AHookFrame->linesize, const_cast<const uint8_t**>(AFrame->data),
            AFrame->linesize, AVPixelFormat(AFrame->format), AFrame->width, AFrame->height);
    }
    // AFrame's properties go with the hook buffer's picture; the decoder's picture is let go.
    TFramePtr hooked(ff::av_frame_alloc());
    // Everything that can fail happens before AFrame is released. The properties are copied first
    // because av_frame_ref passes them on to hooked, and AHookFrame keeps its own reference for
    // reuse.
    if (!hooked || ff::av_frame_copy_props(AHookFrame, AFrame) < 0 || ff::av_frame_ref(hooked.get(), AHookFrame) < 0)
        return -1;
    // av_frame_move_ref overwrites its destination without releasing it, so the old picture must
    // go first.
    ff::av_frame_unref(AFrame);
    ff::av_frame_move_ref(AFrame, hooked.get());
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Deinterlacer: two temporal taps and three spatial taps. The lines of the top field are copied; each line
// of the bottom field is (-m2 + 4 m1 + 2 c + 4 p1 - p2 + 4) / 8 over the lines around it, clipped to 0..255.

namespace {

inline uint8_t Clip(int AValue)
{
    return uint8_t(std::clamp(AValue, 0, 255));
}

void DeinterlaceLine(uint8_t* ADst, const uint8_t* AM4, const uint8_t* AM3, const uint8_t* AM2, const uint8_t* AM1,
                     const uint8_t* AL, int ASize)
{
    for (int i = 0; i < ASize; ++i) {
        // The weights add up to 8, so flat areas keep their value: five samples of 100 give 800,
        // and 804 >> 3 is 100. The negative outer taps can leave the byte range: 0, 255, 255, 255,
        // 0 gives 319, clipped to 255.
        const int sum = -AM4[i] + (AM3[i] << 2) + (AM2[i] << 1) + (AM1[i] << 2) - AL[i];
        ADst[i] = Clip((sum + 4) >> 3);
    }
}

// In place: AM4 is a copy of the previous bottom-field line as it was before filtering; the filtered line
// is AM2, whose original goes into AM4 for the next line.
void DeinterlaceLineInPlace(uint8_t* AM4, const uint8_t* AM3, uint8_t* AM2, const uint8_t* AM1, const uint8_t* AL,
                            int ASize)
{
    for (int i = 0; i < ASize; ++i) {
        const int sum = -AM4[i] + (AM3[i] << 2) + (AM2[i] << 1) + (AM1[i] << 2) - AL[i];
        // Saved after the sum has used the old AM4 and before AM2 is overwritten; the next line
        // needs the unfiltered value.
        AM4[i] = AM2[i];
        AM2[i] = Clip((sum + 4) >> 3);
    }
}

void DeinterlaceBottomField(uint8_t* ADst, int ADstWrap, const uint8_t* ASrc, int ASrcWrap, int AWidth, int AHeight)
{
    const uint8_t* m2 = ASrc;
    const uint8_t* m1 = ASrc;
    const uint8_t* c = m1 + ASrcWrap;
    const uint8_t* p1 = c + ASrcWrap;
    const uint8_t* p2 = p1 + ASrcWrap;
    for (int y = 0; y < AHeight - 2; y += 2) {
        std::memcpy(ADst, m1, size_t(AWidth));
        ADst += ADstWrap;
        DeinterlaceLine(ADst, m2, m1, c, p1, p2, AWidth);
        m2 = c;
        m1 = p1;
        c = p2;
        p1 += 2 * ASrcWrap;
        p2 += 2 * ASrcWrap;
        ADst += ADstWrap;
    }
    // The last pair is done outside the loop, repeating the bottom line so that nothing past the
    // plane is read.
    std::memcpy(ADst, m1, size_t(AWidth));
    ADst += ADstWrap;
    DeinterlaceLine(ADst, m2, m1, c, c, c, AWidth);
}

void DeinterlaceBottomFieldInPlace(uint8_t* ASrc, int AWrap, int AWidth, int AHeight)
{
    std::vector<uint8_t> previous(ASrc, ASrc + AWidth);
    uint8_t* m1 = ASrc;
    uint8_t* c = m1 + AWrap;
    uint8_t* p1 = c + AWrap;
    uint8_t* p2 = p1 + AWrap;
    for (int y = 0; y < AHeight - 2; y += 2) {
        DeinterlaceLineInPlace(previous.data(), m1, c, p1, p2, AWidth);
        m1 = p1;
        c = p2;
        p1 += 2 * AWrap;
        p2 += 2 * AWrap;
    }
    DeinterlaceLineInPlace(previous.data(), m1, c, c, c, AWidth);
}

}  // namespace

int DeinterlacePicture(TAVPicture& ADst, const TAVPicture& ASrc, int APixFmt, int AWidth, int AHeight)
{
    int chromaShiftW = 0, chromaShiftH = 0;
    switch (APixFmt) {
    case AV_PIX_FMT_YUV420P: chromaShiftW = 1; chromaShiftH = 1; break;
    case AV_PIX_FMT_YUV422P: chromaShiftW = 1; break;
    case AV_PIX_FMT_YUV444P: break;
    case AV_PIX_FMT_YUV411P: chromaShiftW = 2; break;
    default: return -1;
    }
    // Multiples of 4 keep the chroma division exact and leave an even number of lines per plane: a
    // 4:2:0 picture 8 x 4 has chroma planes of 4 x 2.
    if (AWidth <= 0 || AHeight <= 0 || (AWidth & 3) != 0 || (AHeight & 3) != 0)
        return -1;
    // Judged by the first plane alone, so the two pictures must share either all planes or none.
    const bool inPlace = ADst.data[0] == ASrc.data[0];
    for (int i = 0; i < 3; ++i) {
        const int w = i == 0 ? AWidth : AWidth >> chromaShiftW;
        const int h = i == 0 ? AHeight : AHeight >> chromaShiftH;
        if (inPlace)
            DeinterlaceBottomFieldInPlace(ADst.data[i], ADst.linesize[i], w, h);
        else
            DeinterlaceBottomField(ADst.data[i], ADst.linesize[i], ASrc.data[i], ASrc.linesize[i], w, h);
    }
    return 0;
}
