// FFmpegPresetTable: built-in presets, norm frame rates and target settings.
//
// The libx264 presets are written in the option names the current libx264 wrapper accepts: the direct
// prediction mode as "direct-pred", the constant quantiser as "qp", each switch of the old second flag set
// as an option of its own (b-pyramid, mixed-refs, weightb, 8x8dct, fast-pskip, mbtree) in the place of that
// line, the partitions as a list of the ones switched on ("none" for none: the wrapper looks for
// substrings, so naming the ones switched off would switch them on), and the switched-off loop filter as
// "deblock=false" (the wrapper ignores the generic flag).
#include "FFmpegPresetTable.h"

#include <cmath>
#include <strings.h>

// One row is one preset: its name, then the option lines that ApplyPreset feeds to the option
// setters from top to bottom. A row must keep the form key=value with neither side empty, since
// ApplyPreset raises an error on the first line that breaks it. The split is at the first equals
// sign, so "flags=+loop" gives the key "flags" and the value "+loop". The array bound is
// BuiltinPresetCount: a row added without raising it does not compile, and a count raised without
// a row leaves a null Name that FindBuiltinPreset would read.
const TOptionsPreset BuiltinPresets[BuiltinPresetCount] = {
    {"libx264-baseline",
        "coder=0\nbf=0\nweightb=0\n8x8dct=0\nwpredp=0\n"},
    {"libx264-default",
        "coder=1\nflags=+loop\ncmp=+chroma\npartitions=i8x8,i4x4,p8x8,b8x8\nme_method=hex\nsubq=7\n"
        "me_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\n"
        "qmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=3\ndirect-pred=1\ntrellis=1\nmixed-refs=1\nweightb=1\n"
        "8x8dct=1\nfast-pskip=1\nwpredp=2\n"},
    {"libx264-fast",
        "coder=1\nflags=+loop\ncmp=+chroma\npartitions=i8x8,i4x4,p8x8,b8x8\nme_method=hex\nsubq=6\n"
        "me_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\n"
        "qmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=2\ndirect-pred=1\ntrellis=1\nb-pyramid=normal\n"
        "mixed-refs=1\nweightb=1\n8x8dct=1\nfast-pskip=1\nwpredp=2\n"},
    {"libx264-fast_firstpass",
        "coder=1\nflags=+loop\ncmp=+chroma\npartitions=none\nme_method=dia\nsubq=2\nme_range=16\ng=250\n"
        "keyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\n"
        "qdiff=4\nbf=3\nrefs=1\ndirect-pred=1\ntrellis=0\nb-pyramid=normal\nmixed-refs=0\nweightb=1\n"
        "8x8dct=0\nfast-pskip=1\nwpredp=2\n"},
    {"libx264-faster",
        "coder=1\nflags=+loop\ncmp=+chroma\npartitions=i8x8,i4x4,p8x8,b8x8\nme_method=hex\nsubq=4\n"
        "me_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\n"
        "qmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=2\ndirect-pred=1\ntrellis=1\nb-pyramid=normal\n"
        "mixed-refs=0\nweightb=1\n8x8dct=1\nfast-pskip=1\nwpredp=1\n"},
    {"libx264-faster_firstpass",
        "coder=1\nflags=+loop\ncmp=+chroma\npartitions=none\nme_method=dia\nsubq=2\nme_range=16\ng=250\n"
        "keyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\n"
        "qdiff=4\nbf=3\nrefs=1\ndirect-pred=1\ntrellis=0\nb-pyramid=normal\nmixed-refs=0\nweightb=1\n"
        "8x8dct=0\nfast-pskip=1\nwpredp=1\n"},
    {"libx264-fastfirstpass",
        "coder=1\nflags=+loop\ncmp=+chroma\npartitions=none\nme_method=dia\nsubq=2\nme_range=16\ng=250\n"
        "keyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\n"
        "qdiff=4\nbf=3\nrefs=1\ndirect-pred=3\ntrellis=0\nb-pyramid=none\nweightb=0\nmixed-refs=0\n"
        "8x8dct=0\nfast-pskip=1\nwpredp=2\n"},
    {"libx264-hq",
        "coder=1\nflags=+loop\ncmp=+chroma\npartitions=i8x8,i4x4,p8x8,b8x8\nme_method=umh\nsubq=8\n"
        "me_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\n"
        "qmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=4\ndirect-pred=3\ntrellis=1\nweightb=1\nmixed-refs=1\n"
        "8x8dct=1\nfast-pskip=1\nwpredp=2\n"},
    {"libx264-ipod320",
        "coder=0\nbf=0\nweightb=0\n8x8dct=0\nlevel=13\nmaxrate=768000\nbufsize=3000000\nwpredp=0\n"},
    {"libx264-ipod640",
        "coder=0\nbf=0\nrefs=1\nweightb=0\n8x8dct=0\nlevel=30\nmaxrate=10000000\nbufsize=10000000\n"
        "wpredp=0\n"},
    {"libx264-lossless_fast",
        "coder=0\nflags=+loop\ncmp=+chroma\npartitions=i4x4,p8x8\nme_method=hex\nsubq=3\nme_range=16\n"
        "g=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\n"
        "qmax=51\nqdiff=4\ndirect-pred=1\nfast-pskip=1\nqp=0\nwpredp=0\n"},
    {"libx264-lossless_max",
        "coder=1\nflags=+loop\ncmp=+chroma\npartitions=i8x8,i4x4,p8x8,p4x4\nme_method=esa\nsubq=8\n"
        "me_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\n"
        "qmin=10\nqmax=51\nqdiff=4\nrefs=16\ndirect-pred=1\nmixed-refs=1\n8x8dct=1\nfast-pskip=1\nqp=0\n"
        "wpredp=2\n"},
    {"libx264-lossless_medium",
        "coder=1\nflags=+loop\ncmp=+chroma\npartitions=i4x4,p8x8,p4x4\nme_method=hex\nsubq=5\n"
        "me_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\n"
        "qmin=10\nqmax=51\nqdiff=4\ndirect-pred=1\nfast-pskip=1\nqp=0\nwpredp=2\n"},
    {"libx264-lossless_slow",
        "coder=1\nflags=+loop\ncmp=+chroma\npartitions=i8x8,i4x4,p8x8,p4x4\nme_method=umh\nsubq=6\n"
        "me_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\n"
        "qmin=10\nqmax=51\nqdiff=4\nrefs=2\ndirect-pred=1\n8x8dct=1\nfast-pskip=1\nqp=0\nwpredp=2\n"},
    {"libx264-lossless_slower",
        "coder=1\nflags=+loop\ncmp=+chroma\npartitions=i8x8,i4x4,p8x8,p4x4\nme_method=umh\nsubq=8\n"
        "me_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\n"
        "qmin=10\nqmax=51\nqdiff=4\nrefs=4\ndirect-pred=1\nmixed-refs=1\n8x8dct=1\nfast-pskip=1\nqp=0\n"
        "wpredp=2\n"},
    {"libx264-lossless_ultrafast",
        "coder=0\nflags=+loop\ncmp=+chroma\npartitions=none\nme_method=dia\nsubq=0\nme_range=16\ng=250\n"
        "keyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\n"
        "qdiff=4\ndirect-pred=1\nfast-pskip=1\nqp=0\n"},
    {"libx264-main",
        "8x8dct=0\n"},
    {"libx264-max",
        "coder=1\nflags=+loop\ncmp=+chroma\npartitions=i8x8,i4x4,p8x8,p4x4,b8x8\nme_method=tesa\n"
        "subq=10\nme_range=24\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\n"
        "qcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=16\ndirect-pred=3\ntrellis=2\nweightb=1\n"
        "mixed-refs=1\n8x8dct=1\nfast-pskip=0\nwpredp=2\n"},
    {"libx264-medium",
        "coder=1\nflags=+loop\ncmp=+chroma\npartitions=i8x8,i4x4,p8x8,b8x8\nme_method=hex\nsubq=7\n"
        "me_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\n"
        "qmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=3\ndirect-pred=1\ntrellis=1\nb-pyramid=normal\n"
        "mixed-refs=1\nweightb=1\n8x8dct=1\nfast-pskip=1\nwpredp=2\n"},
    {"libx264-medium_firstpass",
        "coder=1\nflags=+loop\ncmp=+chroma\npartitions=none\nme_method=dia\nsubq=2\nme_range=16\ng=250\n"
        "keyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\n"
        "qdiff=4\nbf=3\nrefs=1\ndirect-pred=1\ntrellis=0\nb-pyramid=normal\nmixed-refs=0\nweightb=1\n"
        "8x8dct=0\nfast-pskip=1\nwpredp=2\n"},
    {"libx264-normal",
        "coder=1\nflags=+loop\ncmp=+chroma\npartitions=i8x8,i4x4,p8x8,b8x8\nme_method=hex\nsubq=6\n"
        "me_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\n"
        "qmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=2\ndirect-pred=3\ntrellis=0\nweightb=1\n8x8dct=1\n"
        "fast-pskip=1\nwpredp=2\n"},
    {"libx264-placebo",
        "coder=1\nflags=+loop\ncmp=+chroma\npartitions=i8x8,i4x4,p8x8,p4x4,b8x8\nme_method=tesa\n"
        "subq=10\nme_range=24\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\n"
        "qcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=16\nrefs=16\ndirect-pred=3\ntrellis=2\n"
        "b-pyramid=normal\nmixed-refs=1\nweightb=1\n8x8dct=1\nfast-pskip=0\nwpredp=2\n"},
    {"libx264-placebo_firstpass",
        "coder=1\nflags=+loop\ncmp=+chroma\npartitions=i8x8,i4x4,p8x8,p4x4,b8x8\nme_method=tesa\n"
        "subq=10\nme_range=24\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\n"
        "qcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=16\nrefs=16\ndirect-pred=3\ntrellis=2\n"
        "b-pyramid=normal\nmixed-refs=1\nweightb=1\n8x8dct=1\nfast-pskip=0\nwpredp=2\n"},
    {"libx264-slow",
        "coder=1\nflags=+loop\ncmp=+chroma\npartitions=i8x8,i4x4,p8x8,b8x8\nme_method=umh\nsubq=8\n"
        "me_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\n"
        "qmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=5\ndirect-pred=3\ntrellis=1\nb-pyramid=normal\n"
        "mixed-refs=1\nweightb=1\n8x8dct=1\nfast-pskip=1\nwpredp=2\n"},
    {"libx264-slow_firstpass",
        "coder=1\nflags=+loop\ncmp=+chroma\npartitions=none\nme_method=dia\nsubq=2\nme_range=16\ng=250\n"
        "keyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\nqmax=51\n"
        "qdiff=4\nbf=3\nrefs=1\ndirect-pred=3\ntrellis=0\nb-pyramid=normal\nmixed-refs=0\nweightb=1\n"
        "8x8dct=0\nfast-pskip=1\nwpredp=2\n"},
    {"libx264-slower",
        "coder=1\nflags=+loop\ncmp=+chroma\npartitions=i8x8,i4x4,p8x8,p4x4,b8x8\nme_method=umh\nsubq=9\n"
        "me_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\n"
        "qmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=8\ndirect-pred=3\ntrellis=2\nb-pyramid=normal\n"
        "mixed-refs=1\nweightb=1\n8x8dct=1\nfast-pskip=1\nwpredp=2\n"},
    {"libx264-slower_firstpass",
        "coder=1\nflags=+loop\ncmp=+chroma\npartitions=none\nme_method=dia\nsubq=2\nme_range=16\ng=250\n"
        "keyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\nqmax=51\n"
        "qdiff=4\nbf=3\nrefs=1\ndirect-pred=3\ntrellis=0\nb-pyramid=normal\nmixed-refs=0\nweightb=1\n"
        "8x8dct=0\nfast-pskip=1\nwpredp=2\n"},
    {"libx264-slowfirstpass",
        "coder=1\nflags=+loop\ncmp=+chroma\npartitions=i8x8,i4x4,p8x8,b8x8\nme_method=hex\nsubq=6\n"
        "me_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\n"
        "qmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=1\ndirect-pred=3\ntrellis=0\nweightb=1\n8x8dct=1\n"
        "fast-pskip=1\nwpredp=2\n"},
    {"libx264-superfast",
        "coder=1\nflags=+loop\ncmp=+chroma\npartitions=i8x8,i4x4\nme_method=dia\nsubq=1\nme_range=16\n"
        "g=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\n"
        "qmax=51\nqdiff=4\nbf=3\nrefs=1\ndirect-pred=1\ntrellis=0\nb-pyramid=normal\nmixed-refs=0\n"
        "weightb=1\n8x8dct=1\nfast-pskip=1\nmbtree=0\nwpredp=0\n"},
    {"libx264-superfast_firstpass",
        "coder=1\nflags=+loop\ncmp=+chroma\npartitions=none\nme_method=dia\nsubq=1\nme_range=16\ng=250\n"
        "keyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\n"
        "qdiff=4\nbf=3\nrefs=1\ndirect-pred=1\ntrellis=0\nb-pyramid=normal\nmixed-refs=0\nweightb=1\n"
        "8x8dct=0\nfast-pskip=1\nmbtree=0\nwpredp=0\n"},
    {"libx264-ultrafast",
        "coder=0\ndeblock=false\ncmp=+chroma\npartitions=none\nme_method=dia\nsubq=0\nme_range=16\n"
        "g=250\nkeyint_min=25\nsc_threshold=0\ni_qfactor=0.71\nb_strategy=0\nqcomp=0.6\nqmin=10\n"
        "qmax=51\nqdiff=4\nbf=0\nrefs=1\ndirect-pred=1\ntrellis=0\nb-pyramid=none\nmixed-refs=0\n"
        "weightb=0\n8x8dct=0\nfast-pskip=1\nmbtree=0\nwpredp=0\n"},
    {"libx264-ultrafast_firstpass",
        "coder=0\ndeblock=false\ncmp=+chroma\npartitions=none\nme_method=dia\nsubq=0\nme_range=16\n"
        "g=250\nkeyint_min=25\nsc_threshold=0\ni_qfactor=0.71\nb_strategy=0\nqcomp=0.6\nqmin=10\n"
        "qmax=51\nqdiff=4\nbf=0\nrefs=1\ndirect-pred=1\ntrellis=0\nb-pyramid=none\nmixed-refs=0\n"
        "weightb=0\n8x8dct=0\nfast-pskip=1\nmbtree=0\nwpredp=0\n"},
    {"libx264-veryfast",
        "coder=1\nflags=+loop\ncmp=+chroma\npartitions=i8x8,i4x4,p8x8,b8x8\nme_method=hex\nsubq=2\n"
        "me_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\n"
        "qmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=1\ndirect-pred=1\ntrellis=0\nb-pyramid=normal\n"
        "mixed-refs=0\nweightb=1\n8x8dct=1\nfast-pskip=1\nmbtree=0\nwpredp=0\n"},
    {"libx264-veryfast_firstpass",
        "coder=1\nflags=+loop\ncmp=+chroma\npartitions=none\nme_method=dia\nsubq=2\nme_range=16\ng=250\n"
        "keyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\n"
        "qdiff=4\nbf=3\nrefs=1\ndirect-pred=1\ntrellis=0\nb-pyramid=normal\nmixed-refs=0\nweightb=1\n"
        "8x8dct=0\nfast-pskip=1\nmbtree=0\nwpredp=0\n"},
    {"libx264-veryslow",
        "coder=1\nflags=+loop\ncmp=+chroma\npartitions=i8x8,i4x4,p8x8,p4x4,b8x8\nme_method=umh\nsubq=10\n"
        "me_range=24\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\n"
        "qmin=10\nqmax=51\nqdiff=4\nbf=8\nrefs=16\ndirect-pred=3\ntrellis=2\nb-pyramid=normal\n"
        "mixed-refs=1\nweightb=1\n8x8dct=1\nfast-pskip=1\nwpredp=2\n"},
    {"libx264-veryslow_firstpass",
        "coder=1\nflags=+loop\ncmp=+chroma\npartitions=none\nme_method=dia\nsubq=2\nme_range=24\ng=250\n"
        "keyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\nqmax=51\n"
        "qdiff=4\nbf=8\nrefs=1\ndirect-pred=3\ntrellis=0\nb-pyramid=normal\nmixed-refs=0\nweightb=1\n"
        "8x8dct=0\nfast-pskip=1\nwpredp=2\n"},
};

// Walks the table from its first row and returns a copy of the matching Value, so the caller may
// trim and rewrite the text without touching the table. ApplyPreset calls it up to twice, first
// with the name as given and then with the encoder's name in front, as in "libx264-slow" for
// "slow".
std::string FindBuiltinPreset(std::string_view AName)
{
    for (const TOptionsPreset& preset : BuiltinPresets) {
        std::string_view name(preset.Name);
        // The lengths are compared first because AName need not end in a null and because a
        // bounded comparison alone would accept a prefix. Asked for "libx264-faster" (14
        // characters), the earlier row "libx264-fast" (12 characters) would match on its 12
        // characters and the wrong preset would be returned. Equal lengths also keep strncasecmp
        // inside both texts.
        if (name.size() == AName.size() && strncasecmp(name.data(), AName.data(), name.size()) == 0)
            return preset.Value;
    }
    // An empty text is the only sign of a missing preset, and ApplyPreset then goes on to look for
    // a file. A row with an empty Value could therefore not be told from an absent one.
    return {};
}

// The rate is given as text because ApplyTarget hands it to SetFrameRate like any other option
// value. The two fractions keep the rates exact: 30000/1001 is 29.97002997 and so on, which a
// short decimal such as 29.97 only comes near. The returned pointers are string literals, so
// nobody frees them.
const char* TargetFrameRate(TTargetNorm ANorm)
{
    // There is no default case, so a compiler that checks enum switches can point here when a norm
    // is added.
    switch (ANorm) {
    case TTargetNorm::PAL: return "25";
    case TTargetNorm::NTSC: return "30000/1001";
    case TTargetNorm::FILM: return "24000/1001";
    }
    // Reached only with a value outside the three enumerators.
    return "";
}

// Recognises a norm by comparing the rate in whole thousandths. ANorm is written only when the
// result is true, so a caller's earlier value survives a failed try. ApplyTarget uses it both for
// the frame rate option and for the time base of an input stream's codec, the latter with its two
// parts swapped.
bool NormOfFrameRate(double ANumerator, double ADenominator, TTargetNorm& ANorm)
{
    // Stops a rate that is not set, such as 0/0, before the division, which would give a NaN or an
    // infinity.
    if (ADenominator == 0)
        return false;
    // Rounding makes the exact comparisons below possible. 30000/1001 gives 30000 * 1000 / 1001 =
    // 29970.03, which becomes 29970, and 2997/100 arrives at the same number; 24000/1001 gives
    // 23976.02 and becomes 23976. The product is taken in double, so large numerators do not
    // overflow as they could in int.
    const double fr = std::nearbyint(ANumerator * 1000 / ADenominator);
    // Only rates that round to 25.000 pass: 25/1 does, while 50/1 gives 50000 and names no norm.
    if (fr == 25000) {
        ANorm = TTargetNorm::PAL;
        return true;
    }
    // The film rate counts as NTSC here, so FILM is never the result of detection. An input at
    // 24000/1001 gets the NTSC settings, and with them the rate 30000/1001; FILM has to be asked
    // for by the "film" norm or come from the caller's default norm.
    if (fr == 29970 || fr == 23976) {
        ANorm = TTargetNorm::NTSC;
        return true;
    }
    // Whole rates such as 24/1 (24000) and 30/1 (30000) end here, and the caller has to look
    // elsewhere for a norm.
    return false;
}

namespace {

using S = TTargetStep;

// Columns are the step, its name, the PAL value and the value for NTSC and FILM. The FrameRate row
// holds nulls because its text comes from TargetFrameRate, the one value for which FILM differs
// from NTSC. The "g" values keep the key frame distance near 0.6 s in both television norms: 15 /
// 25 = 0.6 and 18 / 29.97 = 0.6006. Equal "b", "maxrate" and "minrate" ask for a constant bit
// rate. In the DefaultAspect row the name field carries the log message, not an option name.
const TTargetSetting VcdSettings[] = {
    {S::VideoCodec, nullptr, "mpeg1video", "mpeg1video"},
    {S::AudioCodec, nullptr, "mp2", "mp2"},
    {S::Format, nullptr, "vcd", "vcd"},
    {S::FrameSize, nullptr, "352x288", "352x240"},
    {S::FrameRate, nullptr, nullptr, nullptr},
    {S::LibOption, "g", "15", "18"},
    {S::LibOption, "b", "1150000", "1150000"},
    {S::LibOption, "maxrate", "1150000", "1150000"},
    {S::LibOption, "minrate", "1150000", "1150000"},
    {S::LibOption, "bufsize", "327680", "327680"},
    {S::LibOption, "ab", "224000", "224000"},
    {S::SampleRate, nullptr, "44100", "44100"},
    {S::Channels, nullptr, "2", "2"},
    {S::LibOption, "packetsize", "2324", "2324"},
    {S::LibOption, "muxrate", "1411200", "1411200"},
    {S::MuxPreload, nullptr, "0.44", "0.44"},
    {S::DefaultAspect, "Assuming 4:3 for aspect ratio", "4:3", "4:3"},
};

// The MPEG-2 encoder's scan offset is a private switch of its own in the current libraries.
const TTargetSetting SvcdSettings[] = {
    {S::VideoCodec, nullptr, "mpeg2video", "mpeg2video"},
    {S::AudioCodec, nullptr, "mp2", "mp2"},
    {S::Format, nullptr, "svcd", "svcd"},
    {S::FrameSize, nullptr, "480x576", "480x480"},
    {S::FrameRate, nullptr, nullptr, nullptr},
    {S::LibOption, "g", "15", "18"},
    {S::LibOption, "b", "2040000", "2040000"},
    {S::LibOption, "maxrate", "2516000", "2516000"},
    {S::LibOption, "minrate", "0", "0"},
    {S::LibOption, "bufsize", "1835008", "1835008"},
    {S::LibOption, "scan_offset", "1", "1"},
    {S::LibOption, "ab", "224000", "224000"},
    {S::SampleRate, nullptr, "44100", "44100"},
    {S::LibOption, "packetsize", "2324", "2324"},
    {S::MonoToStereo, nullptr, nullptr, nullptr},
    {S::DefaultAspect, "Assuming 4:3 for aspect ratio", "4:3", "4:3"},
};

// Unlike the VCD table, "maxrate" lies above "b" and "minrate" is 0, so the bit rate may vary. The
// mux rate has to hold both streams: 9000000 for the video peak plus 448000 for the sound is
// 9448000, which leaves 632000 of the 10080000 for packet overhead. Raising either rate eats into
// that margin. MonoToStereo stands in place of a fixed channel count, so a source with six
// channels keeps them and only mono is widened.
const TTargetSetting DvdSettings[] = {
    {S::VideoCodec, nullptr, "mpeg2video", "mpeg2video"},
    {S::AudioCodec, nullptr, "ac3", "ac3"},
    {S::Format, nullptr, "dvd", "dvd"},
    {S::FrameSize, nullptr, "720x576", "720x480"},
    {S::FrameRate, nullptr, nullptr, nullptr},
    {S::LibOption, "g", "15", "18"},
    {S::LibOption, "b", "6000000", "6000000"},
    {S::LibOption, "maxrate", "9000000", "9000000"},
    {S::LibOption, "minrate", "0", "0"},
    {S::LibOption, "bufsize", "1835008", "1835008"},
    {S::LibOption, "packetsize", "2048", "2048"},
    {S::LibOption, "muxrate", "10080000", "10080000"},
    {S::LibOption, "ab", "448000", "448000"},
    {S::SampleRate, nullptr, "48000", "48000"},
    {S::MonoToStereo, nullptr, nullptr, nullptr},
    {S::DefaultAspect, "Assuming 16:9 for aspect ratio", "16:9", "16:9"},
};

// This table has no codec rows, so the target itself calls neither codec setter. The pixel format
// is the one that depends on the norm: 4:2:0 for PAL and 4:1:1 for NTSC, so the two columns must
// not be merged. Channels forces two channels whatever the source has, where the SVCD and DVD
// tables only widen mono.
const TTargetSetting DvSettings[] = {
    {S::Format, nullptr, "dv", "dv"},
    {S::FrameSize, nullptr, "720x576", "720x480"},
    {S::PixelFormat, nullptr, "yuv420p", "yuv411p"},
    {S::FrameRate, nullptr, nullptr, nullptr},
    {S::SampleRate, nullptr, "48000", "48000"},
    {S::Channels, nullptr, "2", "2"},
};

// Differs from the table above only in its pixel format, which is 4:2:2 in both norms. The output
// format is "dv" here as well, so "dv50" is a name for the target and not for a muxer.
const TTargetSetting Dv50Settings[] = {
    {S::Format, nullptr, "dv", "dv"},
    {S::FrameSize, nullptr, "720x576", "720x480"},
    {S::PixelFormat, nullptr, "yuv422p", "yuv422p"},
    {S::FrameRate, nullptr, nullptr, nullptr},
    {S::SampleRate, nullptr, "48000", "48000"},
    {S::Channels, nullptr, "2", "2"},
};

}  // namespace

// The names are compared whole and with their case, so "dv" does not catch "dv50" and "DVD" finds
// nothing. A norm prefix such as "pal-" must be gone already; SetTarget cuts it off. The span
// points into static tables, so it stays valid for the whole run and is not owned by the caller. A
// new target needs its own table and a line here.
std::span<const TTargetSetting> TargetSettings(std::string_view ATarget)
{
    if (ATarget == "vcd") return VcdSettings;
    if (ATarget == "svcd") return SvcdSettings;
    if (ATarget == "dvd") return DvdSettings;
    if (ATarget == "dv") return DvSettings;
    if (ATarget == "dv50") return Dv50Settings;
    // Each table above has rows, so an empty span can only mean an unknown name, and ApplyTarget
    // raises an error on it.
    return {};
}
