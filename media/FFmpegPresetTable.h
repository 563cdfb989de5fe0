// FFmpegPresetTable: the data behind the conversion's targets and named presets. The built-in libx264
// presets (in the option names of the current libraries), the frame rate of each television norm, the
// settings each target applies in order, and the detection of a norm from a frame rate. The conversion
// object applies them through its option setters.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

struct TOptionsPreset {
    const char* Name;
    const char* Value;   // key=value lines, each ended by a line feed
};

constexpr size_t BuiltinPresetCount = 36;
extern const TOptionsPreset BuiltinPresets[BuiltinPresetCount];

// The Value of the first built-in preset whose name equals AName ignoring case; empty when there is none.
std::string FindBuiltinPreset(std::string_view AName);

enum class TTargetNorm { PAL, NTSC, FILM };

// Frame rate text by norm: "25", "30000/1001", "24000/1001".
const char* TargetFrameRate(TTargetNorm ANorm);

// A frame rate in thousandths (rounded to the nearest, halves to even) that names a norm: 25000 is PAL,
// 29970 and 23976 are NTSC. False for any other rate and for a zero denominator.
bool NormOfFrameRate(double ANumerator, double ADenominator, TTargetNorm& ANorm);

// One setting of a target. Pal is the value for PAL, Ntsc the value for NTSC and FILM.
enum class TTargetStep {
    VideoCodec,            // the video encoder
    AudioCodec,            // the audio encoder
    Format,                // the output format
    FrameSize,             // Pal / Ntsc
    FrameRate,             // the norm's frame rate (FILM has its own)
    LibOption,             // library option Name = Pal / Ntsc
    SampleRate,            // audio sample rate := Pal (decimal)
    Channels,              // audio channels := Pal (decimal)
    MonoToStereo,          // one audio channel becomes two, other counts stay
    MuxPreload,            // initial demux-decode delay := Pal (seconds)
    PixelFormat,           // Pal / Ntsc
    DefaultAspect,         // when no aspect ratio is set: log Name and set the aspect ratio Pal
};

struct TTargetSetting {
    TTargetStep Step;
    const char* Name;
    const char* Pal;
    const char* Ntsc;
};

// The settings of the target "vcd", "svcd", "dvd", "dv" or "dv50" (exact, lower case), in the order they
// are applied; empty for any other name.
std::span<const TTargetSetting> TargetSettings(std::string_view ATarget);
