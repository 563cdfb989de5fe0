// The built-in preset table and the target tables, checked as data: the rows must be accepted by the
// current libx264 wrapper (no option names of the old libraries), lookups ignore case, and each target
// carries its norm-dependent values.
#include "FFmpegPresetTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Compares what the preset and target lookups return with literal values. The preset tests either
// match a whole text built by Join, or cut a row with Lines and examine it one key=value line at a
// time. The target tests fetch single settings through Find, by step and sometimes by name, and
// compare their PAL and NTSC values. The tests share no state, so their order does not matter, but
// a change to a table row they quote needs the same change here.
std::vector<std::string> Lines(const std::string& AText)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // For "a=1\nb=2\n" the feeds are at 3 and 7, so start goes 0, 4, 8 and the loop ends at the
    // size, with no empty line after the last feed.
    while (start < AText.size()) {
        size_t end = AText.find('\n', start);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function with
        // a result cannot do.
        EXPECT_NE(end, std::string::npos) << "every line ends with a line feed";
        // Without this, end + 1 would wrap from npos to 0 and the loop would start over for ever.
        if (end == std::string::npos)
            end = AText.size();
        lines.push_back(AText.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Puts a feed after the last line too, as the table's texts have it, so the result can be compared
// whole: a line missing, added or out of order fails.
std::string Join(const std::vector<std::string>& ALines)
{
    std::string text;
    for (const std::string& line : ALines)
        text += line + "\n";
    return text;
}

TEST(TargetsPresets, DefaultPresetIsTheTranslatedDefaultInItsOrder)
{
    EXPECT_EQ(FindBuiltinPreset("libx264-default"),
        Join({"coder=1", "flags=+loop", "cmp=+chroma", "partitions=i8x8,i4x4,p8x8,b8x8", "me_method=hex", "subq=7",
            "me_range=16", "g=250", "keyint_min=25", "sc_threshold=40", "i_qfactor=0.71", "b_strategy=1",
            "qcomp=0.6", "qmin=10", "qmax=51", "qdiff=4", "bf=3", "refs=3", "direct-pred=1", "trellis=1",
            "mixed-refs=1", "weightb=1", "8x8dct=1", "fast-pskip=1", "wpredp=2"}));
}

// An override keeps the position of the line it replaces: in ultrafast, deblock=false stands
// second, where the default has flags=+loop. Baseline and main hold just their own few lines,
// without the default's.
TEST(TargetsPresets, RowsReplaceTheDefaultsLinesInPlace)
{
    EXPECT_EQ(FindBuiltinPreset("libx264-ultrafast"),
        Join({"coder=0", "deblock=false", "cmp=+chroma", "partitions=none", "me_method=dia", "subq=0", "me_range=16",
            "g=250", "keyint_min=25", "sc_threshold=0", "i_qfactor=0.71", "b_strategy=0", "qcomp=0.6", "qmin=10",
            "qmax=51", "qdiff=4", "bf=0", "refs=1", "direct-pred=1", "trellis=0", "b-pyramid=none", "mixed-refs=0",
            "weightb=0", "8x8dct=0", "fast-pskip=1", "mbtree=0", "wpredp=0"}));
    EXPECT_EQ(FindBuiltinPreset("libx264-baseline"), Join({"coder=0", "bf=0", "weightb=0", "8x8dct=0", "wpredp=0"}));
    EXPECT_EQ(FindBuiltinPreset("libx264-main"), "8x8dct=0\n");
    EXPECT_EQ(FindBuiltinPreset("libx264-lossless_ultrafast"),
        Join({"coder=0", "flags=+loop", "cmp=+chroma", "partitions=none", "me_method=dia", "subq=0", "me_range=16",
            "g=250", "keyint_min=25", "sc_threshold=40", "i_qfactor=0.71", "b_strategy=1", "qcomp=0.6", "qmin=10",
            "qmax=51", "qdiff=4", "direct-pred=1", "fast-pskip=1", "qp=0"}));
    // Only the partitions switched on are named.
    EXPECT_NE(FindBuiltinPreset("libx264-lossless_fast").find("partitions=i4x4,p8x8\n"), std::string::npos);
    EXPECT_NE(FindBuiltinPreset("libx264-superfast").find("partitions=i8x8,i4x4\n"), std::string::npos);
}

TEST(TargetsPresets, EveryRowUsesOnlyCurrentOptionNames)
{
    std::set<std::string> names;
    for (const TOptionsPreset& preset : BuiltinPresets) {
        SCOPED_TRACE(preset.Name);
        EXPECT_TRUE(names.insert(preset.Name).second) << "duplicate name";
        std::vector<std::string> lines = Lines(preset.Value);
        EXPECT_FALSE(lines.empty());
        for (const std::string& line : lines) {
            // The first equals sign parts key from value.
            size_t eq = line.find('=');
            ASSERT_NE(eq, std::string::npos) << line;
            EXPECT_GT(eq, 0u) << line;
            // The value may not be empty: "qp=0" gives 3 < 4, while "qp=" would give 3 < 3 and
            // fail.
            EXPECT_LT(eq + 1, line.size()) << line;
            std::string key = line.substr(0, eq);
            for (const char* old : {"directpred", "cqp", "flags2"})
                EXPECT_NE(key, old) << line;
            // Either the line starts with "partitions=", and "part" is found at 0, or "part"
            // occurs nowhere in it. A flag such as "+parti4x4" inside a value would fail.
            EXPECT_EQ(line.find("part"), line.rfind("partitions=", 0) == 0 ? 0u : std::string::npos) << line;
            EXPECT_EQ(line.find("-loop"), std::string::npos) << line;
        }
        const bool lossless = std::string(preset.Name).find("lossless") != std::string::npos;
        // The feed put in front lets a first line match as well, and the feeds on both sides keep
        // "cqp=0" from counting. The equality works both ways: a lossless row must have the line,
        // another row must not.
        EXPECT_EQ(("\n" + std::string(preset.Value)).find("\nqp=0\n") != std::string::npos, lossless);
    }
    // Counts distinct names, so a row added or removed needs a new number here.
    EXPECT_EQ(names.size(), 36u);
}

// Apart from case the name must match in full: the "libx264-" prefix is not supplied and a
// trailing space is not trimmed. An unknown name gives an empty text.
TEST(TargetsPresets, FindBuiltinPresetIgnoresCaseAndKnowsTheAliases)
{
    EXPECT_EQ(FindBuiltinPreset("LIBX264-DEFAULT"), FindBuiltinPreset("libx264-default"));
    EXPECT_FALSE(FindBuiltinPreset("LibX264-Hq").empty());
    EXPECT_TRUE(FindBuiltinPreset("default").empty());
    EXPECT_TRUE(FindBuiltinPreset("libx264-default ").empty());
    EXPECT_TRUE(FindBuiltinPreset("").empty());
    const std::pair<const char*, const char*> aliases[] = {
        {"libx264-medium_firstpass", "libx264-fast_firstpass"},
        {"libx264-placebo_firstpass", "libx264-placebo"},
        {"libx264-slower_firstpass", "libx264-slow_firstpass"},
        {"libx264-ultrafast_firstpass", "libx264-ultrafast"},
    };
    for (auto [alias, row] : aliases)
        EXPECT_EQ(FindBuiltinPreset(alias), FindBuiltinPreset(row)) << alias;
}

TEST(TargetsPresets, FrameRatesNameTheirNorms)
{
    struct TCase {
        double Num, Den;
        bool Found;
        TTargetNorm Norm;
    };
    // The quotient counts, not the pair: 50/2 is 25 and so PAL. Whole 24 and 30 are not taken for
    // 23.976 and 29.97, and a zero denominator finds nothing.
    const TCase cases[] = {
        {25, 1, true, TTargetNorm::PAL},
        {50, 2, true, TTargetNorm::PAL},
        {30000, 1001, true, TTargetNorm::NTSC},
        {24000, 1001, true, TTargetNorm::NTSC},   // film rates count as NTSC when detected
        {24, 1, false, TTargetNorm::PAL},
        {30, 1, false, TTargetNorm::PAL},
        {0, 0, false, TTargetNorm::PAL},
        {25, 0, false, TTargetNorm::PAL},
    };
    for (const TCase& c : cases) {
        TTargetNorm norm = TTargetNorm::PAL;
        EXPECT_EQ(NormOfFrameRate(c.Num, c.Den, norm), c.Found) << c.Num << "/" << c.Den;
        // The norm is compared just when one was found; PAL in the other rows is a filler.
        if (c.Found) {
            EXPECT_EQ(norm, c.Norm) << c.Num << "/" << c.Den;
        }
    }
    EXPECT_STREQ(TargetFrameRate(TTargetNorm::PAL), "25");
    EXPECT_STREQ(TargetFrameRate(TTargetNorm::NTSC), "30000/1001");
    // FILM has a rate of its own here, although detecting 24000/1001 above yields NTSC.
    EXPECT_STREQ(TargetFrameRate(TTargetNorm::FILM), "24000/1001");
}

// Returns the first setting of that step, in table order, or null; without AName any name will do.
// The result points into the rows TargetSettings gives, so it relies on them outliving the call.
const TTargetSetting* Find(std::string_view ATarget, TTargetStep AStep, const char* AName = nullptr)
{
    // A setting's name may be null, and a string_view must not be made from null, hence the test
    // before the comparison.
    for (const TTargetSetting& s : TargetSettings(ATarget))
        if (s.Step == AStep && (!AName || (s.Name && std::string_view(s.Name) == AName)))
            return &s;
    return nullptr;
}

TEST(TargetsPresets, TargetsCarryTheirNormValues)
{
    // Unlike the preset lookup, this one heeds case, and the norm is not part of a target's name.
    EXPECT_TRUE(TargetSettings("DVD").empty());
    EXPECT_TRUE(TargetSettings("pal-dvd").empty());
    struct TCase {
        const char* Target;
        const char* PalSize;
        const char* NtscSize;
        const char* VideoCodec;   // null: none named
    };
    const TCase cases[] = {
        {"vcd", "352x288", "352x240", "mpeg1video"},
        {"svcd", "480x576", "480x480", "mpeg2video"},
        {"dvd", "720x576", "720x480", "mpeg2video"},
        {"dv", "720x576", "720x480", nullptr},
        {"dv50", "720x576", "720x480", nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Target);
        const TTargetSetting* size = Find(c.Target, TTargetStep::FrameSize);
        ASSERT_NE(size, nullptr);
        EXPECT_STREQ(size->Pal, c.PalSize);
        EXPECT_STREQ(size->Ntsc, c.NtscSize);
        const TTargetSetting* codec = Find(c.Target, TTargetStep::VideoCodec);
        if (c.VideoCodec) {
            ASSERT_NE(codec, nullptr);
            EXPECT_STREQ(codec->Pal, c.VideoCodec);
            // The group length follows the norm: 15 pictures at 25 a second and 18 at 30000/1001
            // both last about 0.6 seconds.
            const TTargetSetting* gop = Find(c.Target, TTargetStep::LibOption, "g");
            ASSERT_NE(gop, nullptr);
            EXPECT_STREQ(gop->Pal, "15");
            EXPECT_STREQ(gop->Ntsc, "18");
        } else {
            // For the dv targets the absence of a codec setting is itself the expected result.
            EXPECT_EQ(codec, nullptr);
        }
        EXPECT_NE(Find(c.Target, TTargetStep::FrameRate), nullptr);
    }
    EXPECT_STREQ(Find("dv", TTargetStep::PixelFormat)->Ntsc, "yuv411p");
    EXPECT_STREQ(Find("dv50", TTargetStep::PixelFormat)->Ntsc, "yuv422p");
    EXPECT_STREQ(Find("dvd", TTargetStep::DefaultAspect)->Pal, "16:9");
    // In this step Name holds a message, not an option's name.
    EXPECT_STREQ(Find("svcd", TTargetStep::DefaultAspect)->Name, "Assuming 4:3 for aspect ratio");
    EXPECT_NE(Find("svcd", TTargetStep::LibOption, "scan_offset"), nullptr);
    EXPECT_EQ(Find("svcd", TTargetStep::LibOption, "flags"), nullptr);
    EXPECT_NE(Find("svcd", TTargetStep::MonoToStereo), nullptr);
    EXPECT_EQ(Find("vcd", TTargetStep::MonoToStereo), nullptr);
    EXPECT_STREQ(Find("vcd", TTargetStep::Channels)->Pal, "2");
}

}  // namespace
