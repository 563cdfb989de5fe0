// Bitmap subtitles: decoded on a thread of their own into a four-slot ring, their palettes turned into
// studio-range YUV with alpha once, and blended into the picture on screen. Text subtitles are decoded but
// never shown.
#include "FFPlayEngine.h"

#include "FFmpegEntries.h"

#include <algorithm>

namespace FFPlay {

uint32_t RGBAToYUVA(uint32_t ARGBA)
{
    const int a = static_cast<int>(ARGBA >> 24);
    const int r = static_cast<int>((ARGBA >> 16) & 0xFF);
    const int g = static_cast<int>((ARGBA >> 8) & 0xFF);
    const int b = static_cast<int>(ARGBA & 0xFF);
    // ITU-R BT.601, luma 16-235 and chroma 16-240, in 1/1024 steps (arithmetic shifts keep the sign).
    const int y = (263 * r + 517 * g + 101 * b + 16896) >> 10;
    const int u = ((-152 * r - 298 * g + 450 * b + 511) >> 10) + 128;
    const int v = ((450 * r - 377 * g - 74 * b + 511) >> 10) + 128;
    return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(y & 0xFF) << 16) |
           (static_cast<uint32_t>(u & 0xFF) << 8) | static_cast<uint32_t>(v & 0xFF);
}

namespace {

// old scaled by 2^s against new weighted by the alpha.
inline int Blend(int AAlpha, int AOld, int ANew, int AShift)
{
    return ((AOld << AShift) * (255 - AAlpha) + ANew * AAlpha) / (255 << AShift);
}

// Whether the picture on screen is at ATime (seconds) or later.
bool ShownPictureReached(TVideoState* is, double ATime)
{
    std::lock_guard<std::mutex> lock(is->pictq_mutex);
    return is->pictq_shown >= 0 && is->pictq[is->pictq_shown].pts >= ATime;
}

}  // namespace

void BlendSubtitleRect(const TAVPicture& APicture, const AVSubtitleRect& ARect, int AImageWidth, int AImageHeight)
{
    if (AImageWidth <= 0 || AImageHeight <= 0 || !ARect.data[0] || !ARect.data[1])
        return;
    const int w = std::clamp(ARect.w, 0, AImageWidth);
    const int h = std::clamp(ARect.h, 0, AImageHeight);
    const int x = std::clamp(ARect.x, 0, AImageWidth - w);
    const int y = std::clamp(ARect.y, 0, AImageHeight - h);
    if (w == 0 || h == 0)
        return;
    const auto* palette = reinterpret_cast<const uint32_t*>(ARect.data[1]);
    // The colour of a pixel of the rectangle (left, top relative to the clipped area); an index outside the
    // palette is transparent.
    auto colour = [&](int ALeft, int ATop) -> uint32_t {
        const int index = ARect.data[0][static_cast<ptrdiff_t>(ATop) * ARect.linesize[0] + ALeft];
        return index < ARect.nb_colors ? palette[index] : 0;
    };

    for (int j = 0; j < h; ++j) {
        uint8_t* row = APicture.data[0] + static_cast<ptrdiff_t>(y + j) * APicture.linesize[0];
        for (int i = 0; i < w; ++i) {
            const uint32_t c = colour(i, j);
            row[x + i] = static_cast<uint8_t>(Blend(static_cast<int>(c >> 24), row[x + i], (c >> 16) & 0xFF, 0));
        }
    }

    // Chroma: one sample per 2 x 2 block of luma, the grid at even coordinates. A block the rectangle
    // covers partly blends the pixels it covers, weighted by their share of the block.
    for (int cy = y >> 1; cy <= (y + h - 1) >> 1; ++cy) {
        uint8_t* rowU = APicture.data[1] + static_cast<ptrdiff_t>(cy) * APicture.linesize[1];
        uint8_t* rowV = APicture.data[2] + static_cast<ptrdiff_t>(cy) * APicture.linesize[2];
        for (int cx = x >> 1; cx <= (x + w - 1) >> 1; ++cx) {
            int sumA = 0, sumU = 0, sumV = 0, count = 0;
            for (int ly = std::max(2 * cy, y); ly <= std::min(2 * cy + 1, y + h - 1); ++ly) {
                for (int lx = std::max(2 * cx, x); lx <= std::min(2 * cx + 1, x + w - 1); ++lx) {
                    const uint32_t c = colour(lx - x, ly - y);
                    sumA += static_cast<int>(c >> 24);
                    sumU += static_cast<int>((c >> 8) & 0xFF);
                    sumV += static_cast<int>(c & 0xFF);
                    ++count;
                }
            }
            const int shift = count == 4 ? 2 : count == 2 ? 1 : 0;
            rowU[cx] = static_cast<uint8_t>(Blend(sumA >> 2, rowU[cx], sumU, shift));
            rowV[cx] = static_cast<uint8_t>(Blend(sumA >> 2, rowV[cx], sumV, shift));
        }
    }
}

void TEngine::FreeSubtitlePicture(TSubtitleSlot& ASlot)
{
    if (ff::avsubtitle_free)
        ff::avsubtitle_free(&ASlot.sub);
    ASlot.sub = AVSubtitle{};
}

int TEngine::SubtitleDecodeThread(void* AArg)
{
    auto* is = static_cast<TVideoState*>(AArg);
    const TPacketPtr packet(ff::av_packet_alloc());
    AVPacket* pkt = packet.get();
    // Subtitles are decoded as their packets come, paused or not: the ring bounds how many wait, and a
    // picture shown while paused (a step, a seek) finds its subtitle there.
    while (pkt) {
        TPacketKind kind = pkData;
        if (GetPacket(is->subtitleq, pkt, true, kind) < 0)
            break;
        if (kind == pkFlush)
            ff::avcodec_flush_buffers(is->subtitle_dec.get());
        if (kind != pkData)
            continue;
        {
            std::unique_lock<std::mutex> lock(is->subpq_mutex);
            while (is->subpq_size >= SubPictureQueueSize && !is->subtitleq.abort_request)
                is->subpq_cond.wait(lock);
        }
        if (is->subtitleq.abort_request) {
            ff::av_packet_unref(pkt);
            break;
        }
        TSubtitleSlot& slot = is->subpq[is->subpq_windex];
        const double pts = pkt->pts != AV_NOPTS_VALUE
                               ? static_cast<double>(pkt->pts) * av_q2d(is->subtitle_st.load()->time_base)
                               : 0.0;
        int got = 0;
        if (ff::avcodec_decode_subtitle2(is->subtitle_dec.get(), &slot.sub, &got, pkt) >= 0 && got) {
            if (slot.sub.format == 0) {
                slot.pts = pts;
                const double start = pts + static_cast<double>(slot.sub.start_display_time) / 1000;
                for (unsigned i = 0; i < slot.sub.num_rects; ++i) {
                    AVSubtitleRect* rect = slot.sub.rects[i];
                    if (!rect || !rect->data[1])
                        continue;
                    auto* palette = reinterpret_cast<uint32_t*>(rect->data[1]);
                    for (int k = 0; k < rect->nb_colors && k < 256; ++k)
                        palette[k] = RGBAToYUVA(palette[k]);
                }
                is->subpq_windex = (is->subpq_windex + 1) % SubPictureQueueSize;
                {
                    std::lock_guard<std::mutex> lock(is->subpq_mutex);
                    ++is->subpq_size;
                }
                // A subtitle that comes after the picture of its time was drawn (still being decoded when a
                // step or a seek showed it, decoded late on a busy machine, or muxed after it) is drawn into
                // the picture on screen at once, paused or playing: a next picture may never come (the
                // last one, the end of a step). Looked at once the subtitle is queued, so a picture drawn
                // meanwhile either has it or is drawn again.
                if (ShownPictureReached(is, start))
                    RequestRedraw(is);
            } else {
                // Text subtitles are never shown; the next one takes the same slot.
                FreeSubtitlePicture(slot);
            }
        }
        ff::av_packet_unref(pkt);
    }
    return 0;
}

}  // namespace FFPlay
