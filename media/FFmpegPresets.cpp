// FFmpeg: targets and named presets. A target sets the whole group of settings a disc or tape format
// demands for one television norm; a preset applies a list of key=value lines from the built-in table or
// from a text file. Every setting goes through the option setters, so a later option overrides it.
#include "FFmpeg.h"

#include "FFmpegEntries.h"
#include "FFmpegPresetTable.h"

#include "Classes.h"
#include "Streams.h"
#include "SysUtils.h"

#include <memory>

namespace {

// FILM reads as NTSC too, matching the column of values it shares; ApplyTarget uses the text only
// for its log line.
const char* NormName(TTargetNorm ANorm)
{
    return ANorm == TTargetNorm::PAL ? "PAL" : "NTSC";
}

// Line ends of any kind become line feeds.
std::string NormaliseLineEnds(const std::string& AText)
{
    std::string text;
    text.reserve(AText.size());
    for (size_t i = 0; i < AText.size(); ++i) {
        // A carriage return with a line feed behind it counts as one line end, so
        // "a=1\r\nb=2\rc=3" becomes three lines without blank ones between them.
        if (AText[i] == '\r') {
            text += '\n';
            if (i + 1 < AText.size() && AText[i + 1] == '\n')
                ++i;
        } else {
            text += AText[i];
        }
    }
    return text;
}

}  // namespace

// The norm is settled first: as named by ANorm, else from the frame rate option, else from the
// input streams, else from ADefaultNorm. The table's rows are then applied in order. An unknown
// target raises an error before the first setting is changed.
void TCustomFFmpeg::ApplyTarget(const std::string& ATarget, const std::string& ANorm, const std::string& ADefaultNorm)
{
    TTargetNorm norm = TTargetNorm::PAL;
    if (ANorm == "pal") {
        norm = TTargetNorm::PAL;
    } else if (ANorm == "ntsc") {
        norm = TTargetNorm::NTSC;
    } else if (ANorm == "film") {
        norm = TTargetNorm::FILM;
    } else {
        if (FOptions.Fframe_rate.den == 0)
            Raise("frame_rate is invalid.");
        bool found = NormOfFrameRate(FOptions.Fframe_rate.num, FOptions.Fframe_rate.den, norm);
        // The first video stream of the inputs whose codec rate names a norm decides.
        for (int i = 0; !found && i < Fnb_input_files; ++i)
            for (const TInputStreamSummary& st : Finput_files[i].summary->Streams) {
                if (found)
                    break;
                // A time base is the inverse of a rate, hence the swapped arguments: 1/25 is
                // passed as 25 over 1 and names PAL. A stream whose rate names no norm is passed
                // over and the search goes on.
                if (st.Type == AVMEDIA_TYPE_VIDEO && st.CodecTimeBase.num != 0)
                    found = NormOfFrameRate(st.CodecTimeBase.den, st.CodecTimeBase.num, norm);
            }
        if (!found)
            norm = ADefaultNorm == "film" ? TTargetNorm::FILM
                   : ADefaultNorm == "ntsc" ? TTargetNorm::NTSC
                                            : TTargetNorm::PAL;
        if (FOptions.Fverbose > 0)
            Log(llVerbose, Format("Assuming %s for target.", NormName(norm)));
    }

    const std::span<const TTargetSetting> settings = TargetSettings(ATarget);
    if (settings.empty())
        Raise("Unknown target type");
    for (const TTargetSetting& s : settings) {
        const char* text = norm == TTargetNorm::PAL ? s.Pal : s.Ntsc;
        // Rows without a value, FrameRate and MonoToStereo, hold null here, from which a
        // std::string must not be built.
        const std::string value = text ? text : "";
        switch (s.Step) {
        case TTargetStep::VideoCodec: SetVideoCodec(value); break;
        case TTargetStep::AudioCodec: SetAudioCodec(value); break;
        case TTargetStep::Format: SetFormat(value); break;
        case TTargetStep::FrameSize: SetFrameSize(value); break;
        case TTargetStep::FrameRate: SetFrameRate(TargetFrameRate(norm)); break;
        case TTargetStep::LibOption: SetLibOption(s.Name, value); break;
        case TTargetStep::SampleRate:
            FOptions.Faudio_sample_rate = StrToInt(value);
            // Marks the rate as set by the target instead of taken from the input.
            FOptions.Faudio_sample_rate_from_input = false;
            break;
        case TTargetStep::Channels:
            FOptions.Faudio_channels = StrToInt(value);
            FOptions.Faudio_channels_from_input = false;
            break;
        case TTargetStep::MonoToStereo:
            if (FOptions.Faudio_channels == 1)
                FOptions.Faudio_channels = 2;
            // Channels taken from the input stream that feeds the output follow the rule too.
            FOptions.Faudio_mono_to_stereo = true;
            break;
        case TTargetStep::MuxPreload: FOptions.Fmux_preload = float(StrToFloat(value)); break;
        case TTargetStep::PixelFormat: SetPixelFormat(value); break;
        case TTargetStep::DefaultAspect:
            // Zero means that no aspect ratio was set, so one chosen before the target is kept.
            if (FOptions.Fframe_aspect_ratio == 0) {
                Log(llInfo, s.Name);
                SetAspectRatio(value);
            }
            break;
        }
    }
}

// Splits off the norm: "pal-dvd" becomes target "dvd" with norm "pal", while plain "dvd" keeps
// "auto" and lets ApplyTarget detect it, with NTSC as the last resort.
void TCustomFFmpeg::SetTarget(const std::string& AValue)
{
    const std::string value = Trim(AValue);
    std::string norm = "auto";
    std::string target = value;
    for (const char* prefix : {"pal-", "ntsc-", "film-"}) {
        const std::string p(prefix);
        if (value.compare(0, p.size(), p) == 0) {
            norm = p.substr(0, p.size() - 1);
            target = value.substr(p.size());
            break;
        }
    }
    ApplyTarget(target, norm, "ntsc");
}

// The first letter of AOpt decides where the preset is sought: "f" goes straight to a file, "v"
// and "a" put the video or audio encoder's name in front for the second lookup, and others use the
// subtitle encoder's. Lines applied before a faulty one stay in force when the error is raised.
void TCustomFFmpeg::ApplyPreset(const std::string& AOpt, const std::string& AValue)
{
    if (AOpt.empty() || AValue.empty())
        return;
    std::string name = AValue;
    std::string text;
    bool found = false;
    if (AOpt[0] != 'f') {
        text = FindBuiltinPreset(name);
        if (text.empty()) {
            // Looked up once more under the encoder's name, as "libx264-default" for "default".
            if (AOpt[0] == 'v' && !FOptions.Fvideo_codec_name.empty())
                name = FOptions.Fvideo_codec_name + "-" + AValue;
            else if (AOpt[0] == 'a' && !FOptions.Faudio_codec_name.empty())
                name = FOptions.Faudio_codec_name + "-" + AValue;
            else if (!FOptions.Fsubtitle_codec_name.empty())
                name = FOptions.Fsubtitle_codec_name + "-" + AValue;
            text = FindBuiltinPreset(name);
        }
        found = !text.empty();
    }
    if (!found) {
        if (!FileExists(AValue))
            Raise(Format("Preset \"%s\" not found", AValue));
        TFileStream stream(AValue, fmOpenRead | fmShareDenyWrite);
        const int64_t size = stream.Size();
        if (size > 0) {
            text.resize(size_t(size));
            stream.ReadBuffer(text.data(), size);
        }
    }

    text = NormaliseLineEnds(Trim(text));
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = Trim(std::string_view(text).substr(start, end - start));
        // Moved on before the blank-line test, since the loop would otherwise never leave a blank
        // line.
        start = end + 1;
        if (line.empty())
            continue;
        // Only the first equals sign separates, so a value may contain more of them. A line
        // without one becomes a key with an empty value and is refused below.
        const size_t eq = line.find('=');
        const std::string key = line.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        if (key.empty() || value.empty())
            Raise(Format("%s: Invalid syntax: \"%s\"", name, line));
        // The codec keys go to their own setters; other keys must be known to SetLibOption.
        if (SameText(key, "acodec"))
            SetAudioCodec(value);
        else if (SameText(key, "vcodec"))
            SetVideoCodec(value);
        else if (SameText(key, "scodec"))
            SetSubtitleCodec(value);
        else if (key != Trim(key) || !SetLibOption(key, value))   // a name with blanks names no option
            Raise(Format("%s: Invalid option or argument: \"%s\", parsed as \"%s\" = \"%s\"", name, line, key, value));
    }
}
