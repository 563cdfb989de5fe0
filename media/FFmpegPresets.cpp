// FFmpeg: targets and named presets. The tables of the targets and of the built-in presets are not part of
// this unit yet: every target is unknown and a preset is looked for as a file only.
#include "FFmpeg.h"

void TCustomFFmpeg::SetTarget(const std::string& AValue)
{
    if (!AValue.empty())
        Raise("Unknown target type");
}

void TCustomFFmpeg::ApplyPreset(const std::string&, const std::string& AValue)
{
    if (!AValue.empty())
        Raise(Format("Preset \"%s\" not found", AValue));
}
