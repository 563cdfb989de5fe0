// CatalogueData: the tables of the output profile catalogue, as data.
#include "Catalogue.h"

#include <algorithm>

namespace {

// ---------------------------------------------------------------------------------------------------------
// Option preset lists (RES resolution, VBR video bitrate, FPS frame rate, ABR audio bitrate, ASR sample
// rate, ASP aspect). Items stay as listed, repeats included.

constexpr std::string_view RES01[] = {
    "保持原分辨率", "128*96", "176*144", "240*176", "320*240", "352*240", "352*288", "384*288", "480*480",
    "480*576", "640*368", "640*480", "704*480", "704*576", "720*480", "720*576", "800*600", "852*480",
    "1024*768", "1280*720", "1280*1024", "1600*1024", "1600*1200", "1920*1080", "1920*1200", "1920*1200",
    "2048*1536", "2560*1600",
};
// Rows 109 and 700 to 703 pick index 4 here, counted from 0, which is "176*144". There is no item
// for keeping the source size at the front, so index 0 is a real size, 112*96, whereas in RES01 it
// means that the source resolution stays. A row moved from one list to the other needs a new
// index.
constexpr std::string_view RES02[] = {
    "112*96", "128*96", "160*112", "160*120", "176*144", "192*144", "208*176", "220*176", "320*208",
    "320*224", "320*240",
};
// The single item says that the format has no video. The audio-only rows of PresetRows point at it
// with index 0, so the resolution cell of such a row still names a real list and a valid item
// instead of needing a special value.
constexpr std::string_view RES03[] = {
    "该格式无视频",
};
// The large sizes of RES01 behind the same keep-the-source item. The high-definition rows use
// index 2, "1280*720", or index 3, "1280*1024". "1920*1200" fills both index 7 and index 8;
// dropping one of the two would move "2048*1536" from 9 to 8, and with it the meaning of an index
// stored for it.
constexpr std::string_view RES04[] = {
    "保持原分辨率", "1024*768", "1280*720", "1280*1024", "1600*1024", "1600*1200", "1920*1080", "1920*1200",
    "1920*1200", "2048*1536", "2560*1600",
};
// The items are not sorted by size: "176*144" stands before "160*120". The position is what
// counts, since rows pick 3 for "320*240" and 6 for "640*480". Sorting the list would silently
// change the defaults of the 400 and 800 rows that use it.
constexpr std::string_view RES05[] = {
    "128*96", "176*144", "160*120", "320*240", "352*288", "368*208", "640*480",
};
// Shares its first six items with RES05 and then adds sizes before "640*480", so that size has
// index 11 here and 6 there. Row 406 therefore holds {LRES05, 6} and row 408 {LRES06, 11} for the
// same resolution.
constexpr std::string_view RES06[] = {
    "128*96", "176*144", "160*120", "320*240", "352*288", "368*208", "480*320", "480*368", "512*384",
    "640*272", "640*353", "640*480",
};
// RES06 with "720*406" appended at index 12. Because the addition is at the end, indexes 0 to 11
// mean the same in both lists. Row 502 picks the added size and pairs it with the 16:9 item of
// ASP01.
constexpr std::string_view RES07[] = {
    "128*96", "176*144", "160*120", "320*240", "352*288", "368*208", "480*320", "480*368", "512*384",
    "640*272", "640*353", "640*480", "720*406",
};
// Serves rows 600 to 604. The defaults picked from it are index 0, "320*240", index 1, "368*208",
// and index 4, "720*480".
constexpr std::string_view RES08[] = {
    "320*240", "368*208", "480*272", "640*480", "720*480",
};
// Starts with the eleven items of RES02 in the same order and appends two larger sizes, so index 4
// is "176*144" in either list. Rows 704 to 707 and 709 to 713 rely on that index.
constexpr std::string_view RES09[] = {
    "112*96", "128*96", "160*112", "160*120", "176*144", "192*144", "208*176", "220*176", "320*208",
    "320*224", "320*240", "352*288", "480*360",
};
// RES05 with "1280*720" appended at index 7. Row 802 uses it because its default is that added
// size, while its neighbours 801 and 803 stay with RES05 and index 6.
constexpr std::string_view RES10[] = {
    "128*96", "176*144", "160*120", "320*240", "352*288", "368*208", "640*480", "1280*720",
};
// Differs from RES05 by "480*272" put in at index 6 and "704*576" added at the end. "640*480"
// moves to index 7 as a result, which is the value rows 900, 903 and 905 carry.
constexpr std::string_view RES11[] = {
    "128*96", "176*144", "160*120", "320*240", "352*288", "368*208", "480*272", "640*480", "704*576",
};
// Rows 901 and 902 start at index 0, "1280*720". With no smaller size in the list, the choice for
// these two formats begins at high definition.
constexpr std::string_view RES12[] = {
    "1280*720", "1440*1080", "1920*1080",
};
// Holds the sizes from "640*480" upward without an item that keeps the source size. Row 904 picks
// index 7, "1280*720". The pair of "1920*1200" items sits at indexes 12 and 13, and the two
// entries after it depend on both being there.
constexpr std::string_view RES13[] = {
    "640*480", "704*576", "720*480", "720*576", "800*600", "852*480", "1024*768", "1280*720", "1280*1024",
    "1600*1024", "1600*1200", "1920*1080", "1920*1200", "1920*1200", "2048*1536", "2560*1600",
};
// RES12 with "704*576" put in front, which moves each later size up by one: "1280*720" is index 0
// in RES12 and index 1 here. An index cannot be carried over between the two lists.
constexpr std::string_view RES14[] = {
    "704*576", "1280*720", "1440*1080", "1920*1080",
};
// Rows 907 and 909 pick index 8, "1280*720". RES16 has one extra small size, so the same
// resolution is index 9 there; compare row 908 before changing the list of one of these rows.
constexpr std::string_view RES15[] = {
    "128*96", "176*144", "160*120", "320*240", "352*288", "368*208", "640*480", "704*576", "1280*720",
    "1440*1080", "1920*1080",
};
// RES15 with "480*272" inserted at index 6. The items from "640*480" on therefore sit one place
// later, and row 908 needs 9 where rows 907 and 909 need 8 for "1280*720".
constexpr std::string_view RES16[] = {
    "128*96", "176*144", "160*120", "320*240", "352*288", "368*208", "480*272", "640*480", "704*576",
    "1280*720", "1440*1080", "1920*1080",
};
// Rows 1000, 1001, 1002 and 1007 each choose a different item: 2 for "480*272", 4 for "720*480", 1
// for "320*240" and 3 for "640*480". A new size is best appended, since an insertion would have to
// be followed by edits to these rows.
constexpr std::string_view RES17[] = {
    "160*120", "320*240", "480*272", "640*480", "720*480",
};
// Rows 1003 to 1006 share this two-item list and start at index 0, "320*240".
constexpr std::string_view RES18[] = {
    "320*240", "640*480",
};
// The first nineteen items of RES01, ending at "1024*768". Row 1100 picks index 4, "320*240",
// which is the same index as in RES01 because the list is cut at the end and not at the front.
constexpr std::string_view RES19[] = {
    "保持原分辨率", "128*96", "176*144", "240*176", "320*240", "352*240", "352*288", "384*288", "480*480",
    "480*576", "640*368", "640*480", "704*480", "704*576", "720*480", "720*576", "800*600", "852*480",
    "1024*768",
};
// Rows 1300 to 1305 start at index 0, "640*480", or index 2, "720*576". There is no
// keep-the-source item, so one of the listed sizes is selected from the start.
constexpr std::string_view RES20[] = {
    "640*480", "720*480", "720*576", "960*540", "1024*768", "1280*720",
};
// The base list of the VBR01, VBR02, VBR03 and VBR05 family. The other three each insert one extra
// rate in the middle, so index 3 is "816 kbps" here, "768 kbps" in VBR02 and "600 kbps" in VBR05.
// Check the list id together with the index when a default is read or changed.
constexpr std::string_view VBR01[] = {
    "128 kbps", "288 kbps", "528 kbps", "816 kbps", "1200 kbps", "1600 kbps", "1800 kbps", "2000 kbps",
};
// VBR01 with "768 kbps" inserted at index 3. Rows 101, 103 and 1403 point at exactly that item;
// "816 kbps" is index 4 here, not 3.
constexpr std::string_view VBR02[] = {
    "128 kbps", "288 kbps", "528 kbps", "768 kbps", "816 kbps", "1200 kbps", "1600 kbps", "1800 kbps",
    "2000 kbps",
};
// VBR01 with "1000 kbps" inserted at index 4. Rows 102, 104, 1400 and 1603 pick the inserted rate,
// while row 1402 picks index 3, which is still "816 kbps" because the insertion comes after it.
constexpr std::string_view VBR03[] = {
    "128 kbps", "288 kbps", "528 kbps", "816 kbps", "1000 kbps", "1200 kbps", "1600 kbps", "1800 kbps",
    "2000 kbps",
};
// Low rates for the small-screen formats. Row 109 and rows 700 to 706 pick index 9, "128 kbps",
// which is the very first item of VBR01. A row that swaps lists without a new index would go from
// 128 to an item that does not exist there, since VBR01 ends at 7.
constexpr std::string_view VBR04[] = {
    "8 kbps", "16 kbps", "24 kbps", "32 kbps", "48 kbps", "56 kbps", "64 kbps", "80 kbps", "96 kbps",
    "128 kbps", "160 kbps", "192 kbps", "256 kbps", "320 kbps", "384 kbps",
};
// VBR01 with "600 kbps" inserted at index 3, the item that rows 110, 1406, 1502 and 1604 select.
constexpr std::string_view VBR05[] = {
    "128 kbps", "288 kbps", "528 kbps", "600 kbps", "816 kbps", "1200 kbps", "1600 kbps", "1800 kbps",
    "2000 kbps",
};
// The one item says that there is no video. It plays the same part for the bitrate cell as RES03
// does for the resolution cell, and audio-only rows refer to it with index 0.
constexpr std::string_view VBR06[] = {
    "无视频",
};
// Starts at "816 kbps", so its indexes are three lower than those of VBR01 for the rates both
// lists hold up to "2000 kbps": "1600 kbps" is 2 here and 5 there. The high-definition rows use
// index 1 or 2.
constexpr std::string_view VBR07[] = {
    "816 kbps", "1200 kbps", "1600 kbps", "1800 kbps", "2000 kbps", "2500 kbps", "3000 kbps", "4000 kbps",
};
// The most spread-out rates of the device rows: index 2 is "600 kbps", 3 is "768 kbps", 4 is "1000
// kbps" and 5 is "1200 kbps". The 400, 500, 800, 900, 1000 and 1300 rows all count in this list,
// so an item inserted near the front would shift the defaults of six groups.
constexpr std::string_view VBR08[] = {
    "192 kbps", "384 kbps", "600 kbps", "768 kbps", "1000 kbps", "1200 kbps", "1500 kbps", "1800 kbps",
    "2000 kbps",
};
// Rows 600 to 604 count in this list. It looks close to VBR08 but has "512 kbps" at index 2 where
// VBR08 has "600 kbps"; from index 3 to 6 the two agree.
constexpr std::string_view VBR09[] = {
    "216 kbps", "384 kbps", "512 kbps", "768 kbps", "1000 kbps", "1200 kbps", "1500 kbps",
};
// VBR04 with "512 kbps" and "600 kbps" appended at indexes 15 and 16. The shared front keeps index
// 9 at "128 kbps" for rows 709 to 713, and row 707 picks index 10, "160 kbps".
constexpr std::string_view VBR10[] = {
    "8 kbps", "16 kbps", "24 kbps", "32 kbps", "48 kbps", "56 kbps", "64 kbps", "80 kbps", "96 kbps",
    "128 kbps", "160 kbps", "192 kbps", "256 kbps", "320 kbps", "384 kbps", "512 kbps", "600 kbps",
};
// Item 0 keeps the source frame rate. Most rows on this list pick 9, "25.00", and some pick 10,
// "29.97". The text "23.97" is spelled "23.98" in FPS05, FPS06 and FPS08, so a value taken from
// one list may not be found by text in another.
constexpr std::string_view FPS01[] = {
    "保持原帧速率", "10.00", "13.00", "15.00", "18.00", "20.00", "23.00", "23.97", "24.00", "25.00", "29.97",
    "30.00",
};
// Whole numbers without decimals, in contrast to "10.00" and "15.00" in FPS01, so the same rate
// does not have the same text across lists. Row 109 and rows 700 to 706 pick index 5, "12".
constexpr std::string_view FPS02[] = {
    "1", "2", "3", "5", "10", "12", "15",
};
// Frame rate counterpart of RES03 and VBR06: one item saying that there is no video, selected with
// index 0 by the audio-only rows.
constexpr std::string_view FPS03[] = {
    "无视频",
};
// Cut down to the keep-the-source item and three rates. The high-definition rows pick index 2,
// "29.97", or index 3, "30.00"; index 1 would be "25.00".
constexpr std::string_view FPS04[] = {
    "保持原帧速率", "25.00", "29.97", "30.00",
};
// Index 7 is "25.00", 8 is "29.97" and 9 is "30.00". The same "25.00" is index 9 in FPS01, so the
// index 9 that stands in so many rows of PresetRows has two meanings, depending on the list id
// beside it.
constexpr std::string_view FPS05[] = {
    "保持原帧速率", "10.00", "12.00", "15.00", "20.00", "23.98", "24.00", "25.00", "29.97", "30.00",
};
// Rows 600 to 604 all select index 2, "29.97". There is no keep-the-source item here, so the
// source frame rate cannot be chosen for this group.
constexpr std::string_view FPS06[] = {
    "15.00", "23.98", "29.97",
};
// FPS02 with "25" appended. Index 5 stays "12" for rows 709 to 713, and row 707 selects index 6,
// "15".
constexpr std::string_view FPS07[] = {
    "1", "2", "3", "5", "10", "12", "15", "25",
};
// FPS05 without its four rates from "10.00" to "20.00". Rows 1300 to 1305 pick index 5, "30.00",
// which would be "23.98" in FPS05.
constexpr std::string_view FPS08[] = {
    "保持原帧速率", "23.98", "24.00", "25.00", "29.97", "30.00",
};
// The general audio list. Index 8 is "96 kbps", 9 is "112 kbps", 10 is "128 kbps", 12 is "160
// kbps" and 13 is "192 kbps"; these are the positions that the rows use. The rates do not rise in
// even steps, so count the items rather than calculate an index.
constexpr std::string_view ABR01[] = {
    "16 kbps", "24 kbps", "32 kbps", "40 kbps", "48 kbps", "56 kbps", "64 kbps", "80 kbps", "96 kbps",
    "112 kbps", "128 kbps", "144 kbps", "160 kbps", "192 kbps", "224 kbps", "256 kbps", "320 kbps",
};
// Used by row 109 and, through LegacyPresetOverrides, by 700, 702 and 704 in the legacy variant.
// Each of them picks the last item, index 5, "12 kbps", so a rate added after it leaves those
// defaults alone and a rate added before it does not.
constexpr std::string_view ABR02[] = {
    "5 kbps", "6 kbps", "7 kbps", "8 kbps", "10 kbps", "12 kbps",
};
constexpr std::string_view ABR03[] = {
    "4.75 kbps", "5.15 kbps", "5.9 kbps", "6.7 kbps", "7.4 kbps", "7.95 kbps", "10.2 kbps", "12.2 kbps",
};
// Nearly all rows on this list take index 2, "128 kbps"; row 1303 takes index 3, "160 kbps". The
// list is short, so the indexes of ABR01 such as 10 or 13 are out of range here.
constexpr std::string_view ABR04[] = {
    "64 kbps", "96 kbps", "128 kbps", "160 kbps", "192 kbps",
};
// Rows 701, 703 and 705 to 707 start at index 0, "48 kbps". The list must keep its lowest rate
// first for that default to hold.
constexpr std::string_view ABR05[] = {
    "48 kbps", "56 kbps", "64 kbps", "80 kbps", "96 kbps", "112 kbps", "116 kbps", "128 kbps",
};
// ABR05 with "32 kbps" put in front. Rows 709 to 713 also store index 0, but here it selects "32
// kbps" and not "48 kbps"; the list id alone makes the difference.
constexpr std::string_view ABR06[] = {
    "32 kbps", "48 kbps", "56 kbps", "64 kbps", "80 kbps", "96 kbps", "112 kbps", "116 kbps", "128 kbps",
};
// Index 4 is "44100" and index 5 is "48000". Rows 1407 and 1605 go lower, with index 3, "32000".
constexpr std::string_view ASR01[] = {
    "11025", "16000", "22050", "32000", "44100", "48000",
};
// A single rate, so the user has no choice to make. It goes with the AMR bitrates of ABR03, and
// with ABR02 in row 109.
constexpr std::string_view ASR02[] = {
    "8000",
};
// Rows that use this list select index 3, "48000". The lower rates of ASR04 are absent, so the
// same rate is index 6 there.
constexpr std::string_view ASR03[] = {
    "22050", "32000", "44100", "48000",
};
// The widest sample rate list. The phone rows that do not use ASR02 select index 4, "32000", which
// in ASR01 would be "44100".
constexpr std::string_view ASR04[] = {
    "8000", "11025", "16000", "22050", "32000", "44100", "48000",
};
// The Flash rows, 1200 to 1203 and 1500 to 1506, all use this list and select index 1, "22050".
// MP3 audio in FLV and SWF is limited to these three rates, so adding 48000 would offer a choice
// that the container does not take.
constexpr std::string_view ASR05[] = {
    "11025", "22050", "44100",
};
// Rows 1300 to 1305 vary within this list: index 1 is "24000", 2 is "32000", 3 is "44100" and 4 is
// "48000". "24000" does not appear in the other sample rate lists.
constexpr std::string_view ASR06[] = {
    "22050", "24000", "32000", "44100", "48000",
};
// Item 0 keeps the source aspect, the others are 4:3, 16:9, 37:20 and 47:20. Rows 411 and 502
// select index 2, 16:9, and the remaining rows on this list start at 0.
constexpr std::string_view ASP01[] = {
    "保持原视频模式", "普通视频4:3模式", "宽屏视频16:9模式", "宽屏视频37:20模式", "宽屏视频47:20模式",
};
// The first two items of ASP01, used by row 109. The wide modes are left off, so indexes above 1
// are out of range.
constexpr std::string_view ASP02[] = {
    "保持原视频模式", "普通视频4:3模式",
};
// The no-video item for the aspect cell. Together with RES03, VBR06 and FPS03 it fills the four
// video cells of an audio-only row.
constexpr std::string_view ASP03[] = {
    "无视频",
};

// List ids for preset cells, in the same order as the rows of PresetListTable, so an id is also a
// table index: LRES01 is 0, LVBR01 is 20, LFPS01 is 30, LABR01 is 38, LASR01 is 44 and LASP03 is
// 52. A new list must be put at the same place in both, otherwise the ids after it name the wrong
// list. The int8_t base leaves room up to 127.
enum TPresetListId : int8_t {
    LRES01, LRES02, LRES03, LRES04, LRES05, LRES06, LRES07, LRES08, LRES09, LRES10, LRES11, LRES12, LRES13,
    LRES14, LRES15, LRES16, LRES17, LRES18, LRES19, LRES20, LVBR01, LVBR02, LVBR03, LVBR04, LVBR05, LVBR06,
    LVBR07, LVBR08, LVBR09, LVBR10, LFPS01, LFPS02, LFPS03, LFPS04, LFPS05, LFPS06, LFPS07, LFPS08, LABR01,
    LABR02, LABR03, LABR04, LABR05, LABR06, LASR01, LASR02, LASR03, LASR04, LASR05, LASR06, LASP01, LASP02,
    LASP03,
};

// Pairs each list with its name. The position of a row is what a cell's list id refers to:
// {LVBR01, 3} is row 20, "VBR01", and there item 3, "816 kbps". The rows hold views of the arrays
// above, which have static storage, so nothing is copied and the views stay valid while the
// program runs.
constexpr TPresetList PresetListTable[] = {
    {"RES01", RES01},
    {"RES02", RES02},
    {"RES03", RES03},
    {"RES04", RES04},
    {"RES05", RES05},
    {"RES06", RES06},
    {"RES07", RES07},
    {"RES08", RES08},
    {"RES09", RES09},
    {"RES10", RES10},
    {"RES11", RES11},
    {"RES12", RES12},
    {"RES13", RES13},
    {"RES14", RES14},
    {"RES15", RES15},
    {"RES16", RES16},
    {"RES17", RES17},
    {"RES18", RES18},
    {"RES19", RES19},
    {"RES20", RES20},
    {"VBR01", VBR01},
    {"VBR02", VBR02},
    {"VBR03", VBR03},
    {"VBR04", VBR04},
    {"VBR05", VBR05},
    {"VBR06", VBR06},
    {"VBR07", VBR07},
    {"VBR08", VBR08},
    {"VBR09", VBR09},
    {"VBR10", VBR10},
    {"FPS01", FPS01},
    {"FPS02", FPS02},
    {"FPS03", FPS03},
    {"FPS04", FPS04},
    {"FPS05", FPS05},
    {"FPS06", FPS06},
    {"FPS07", FPS07},
    {"FPS08", FPS08},
    {"ABR01", ABR01},
    {"ABR02", ABR02},
    {"ABR03", ABR03},
    {"ABR04", ABR04},
    {"ABR05", ABR05},
    {"ABR06", ABR06},
    {"ASR01", ASR01},
    {"ASR02", ASR02},
    {"ASR03", ASR03},
    {"ASR04", ASR04},
    {"ASR05", ASR05},
    {"ASR06", ASR06},
    {"ASP01", ASP01},
    {"ASP02", ASP02},
    {"ASP03", ASP03},
};
// Fails the build when a list is added or dropped without the count being changed. It checks the
// number alone: two swapped rows, or an enumerator placed differently from its row, still compile,
// so the order of the enum and the table has to be compared by hand.
static_assert(std::size(PresetListTable) == 53);

// One row of the option preset table, cells in fill order. SameAs names the key whose cells a row reuses.
struct TPresetRow {
    // The sort key of the table as well as the format's identity: hundreds give GroupCode + 1, the
    // rest the position in the group. The largest key in use is 2013, well inside int16_t.
    int16_t Key;
    // 0 means that the row has cells of its own; this works because 0 is not a key in the table.
    // Otherwise it must be the key of a row that itself has SameAs 0, since GetOptionPresets
    // follows the reference one step and no further.
    int16_t SameAs;
    // Each cell is a list id and the index, from 0, of the item selected at first. The index has
    // to lie inside the list it stands beside; no assertion in this file checks that.
    TPresetCell Resolution, VideoBitrate, FrameRate, AudioBitrate, SampleRate, Aspect;
    // True in the rows whose four video cells point at the no-video lists. In a row with SameAs
    // the flag is ignored: 2008 holds false here but yields true, because the value is read from
    // row 708.
    bool AudioOnly;
};

// Must stay in ascending Key order, because FindRow searches it by halving. Row 100 reads: keep
// the source resolution, "816 kbps", "25.00", "128 kbps", "44100", keep the source aspect. Rows
// 1700 to 1706 and 2000 to 2013 have blank cells and borrow from 1600 to 1606 and 700 to 713, so
// an edit to a lending row changes the borrower too.
constexpr TPresetRow PresetRows[] = {
    // Key       Resolution    Video bitrate Frame rate    Audio bitrate Sample rate   Aspect       audio only
    { 100, 0,    {LRES01,  0}, {LVBR01,  3}, {LFPS01,  9}, {LABR01, 10}, {LASR01,  4}, {LASP01,  0}, false},
    { 101, 0,    {LRES01,  0}, {LVBR02,  3}, {LFPS01,  9}, {LABR01, 10}, {LASR01,  4}, {LASP01,  0}, false},
    { 102, 0,    {LRES01,  0}, {LVBR03,  4}, {LFPS01,  9}, {LABR01, 10}, {LASR01,  4}, {LASP01,  0}, false},
    { 103, 0,    {LRES01,  0}, {LVBR02,  3}, {LFPS01,  9}, {LABR01, 10}, {LASR01,  5}, {LASP01,  0}, false},
    { 104, 0,    {LRES01,  0}, {LVBR03,  4}, {LFPS01,  0}, {LABR01, 10}, {LASR01,  4}, {LASP01,  0}, false},
    { 105, 0,    {LRES01,  0}, {LVBR01,  4}, {LFPS01, 10}, {LABR01, 10}, {LASR01,  4}, {LASP01,  0}, false},
    { 106, 0,    {LRES01,  4}, {LVBR01,  3}, {LFPS01,  9}, {LABR01, 10}, {LASR01,  4}, {LASP01,  0}, false},
    { 107, 0,    {LRES01,  0}, {LVBR01,  3}, {LFPS01,  9}, {LABR01, 10}, {LASR01,  4}, {LASP01,  0}, false},
    { 108, 0,    {LRES01,  0}, {LVBR01,  3}, {LFPS01,  0}, {LABR01, 10}, {LASR01,  5}, {LASP01,  0}, false},
    { 109, 0,    {LRES02,  4}, {LVBR04,  9}, {LFPS02,  5}, {LABR02,  5}, {LASR02,  0}, {LASP02,  0}, false},
    { 110, 0,    {LRES01,  0}, {LVBR05,  3}, {LFPS01,  9}, {LABR01, 10}, {LASR01,  4}, {LASP01,  0}, false},
    { 111, 0,    {LRES01, 12}, {LVBR01,  4}, {LFPS01, 10}, {LABR01, 10}, {LASR01,  4}, {LASP01,  0}, false},
    { 112, 0,    {LRES01,  8}, {LVBR01,  2}, {LFPS01,  9}, {LABR01, 10}, {LASR01,  4}, {LASP01,  0}, false},
    { 113, 0,    {LRES01,  4}, {LVBR01,  2}, {LFPS01,  9}, {LABR01, 10}, {LASR01,  4}, {LASP01,  0}, false},
    { 114, 0,    {LRES01,  4}, {LVBR01,  2}, {LFPS01,  9}, {LABR01, 10}, {LASR01,  4}, {LASP01,  0}, false},
    { 200, 0,    {LRES03,  0}, {LVBR06,  0}, {LFPS03,  0}, {LABR01, 10}, {LASR01,  4}, {LASP03,  0}, true },
    { 201, 0,    {LRES03,  0}, {LVBR06,  0}, {LFPS03,  0}, {LABR01, 10}, {LASR01,  4}, {LASP03,  0}, true },
    { 202, 0,    {LRES03,  0}, {LVBR06,  0}, {LFPS03,  0}, {LABR01, 13}, {LASR01,  5}, {LASP03,  0}, true },
    { 203, 0,    {LRES03,  0}, {LVBR06,  0}, {LFPS03,  0}, {LABR01, 10}, {LASR01,  5}, {LASP03,  0}, true },
    { 204, 0,    {LRES03,  0}, {LVBR06,  0}, {LFPS03,  0}, {LABR01,  9}, {LASR01,  4}, {LASP03,  0}, true },
    { 205, 0,    {LRES03,  0}, {LVBR06,  0}, {LFPS03,  0}, {LABR01, 10}, {LASR01,  4}, {LASP03,  0}, true },
    { 206, 0,    {LRES03,  0}, {LVBR06,  0}, {LFPS03,  0}, {LABR01,  9}, {LASR01,  4}, {LASP03,  0}, true },
    { 207, 0,    {LRES03,  0}, {LVBR06,  0}, {LFPS03,  0}, {LABR01, 10}, {LASR01,  4}, {LASP03,  0}, true },
    { 208, 0,    {LRES03,  0}, {LVBR06,  0}, {LFPS03,  0}, {LABR01, 10}, {LASR01,  4}, {LASP03,  0}, true },
    { 209, 0,    {LRES03,  0}, {LVBR06,  0}, {LFPS03,  0}, {LABR01, 10}, {LASR01,  4}, {LASP03,  0}, true },
    { 210, 0,    {LRES03,  0}, {LVBR06,  0}, {LFPS03,  0}, {LABR01, 13}, {LASR01,  5}, {LASP03,  0}, true },
    { 211, 0,    {LRES03,  0}, {LVBR06,  0}, {LFPS03,  0}, {LABR01, 12}, {LASR01,  5}, {LASP03,  0}, true },
    { 212, 0,    {LRES03,  0}, {LVBR06,  0}, {LFPS03,  0}, {LABR03,  4}, {LASR02,  0}, {LASP03,  0}, true },
    { 300, 0,    {LRES04,  2}, {LVBR07,  2}, {LFPS04,  2}, {LABR01, 10}, {LASR01,  5}, {LASP01,  0}, false},
    { 301, 0,    {LRES04,  2}, {LVBR07,  1}, {LFPS04,  3}, {LABR01, 10}, {LASR01,  5}, {LASP01,  0}, false},
    { 302, 0,    {LRES04,  2}, {LVBR07,  1}, {LFPS04,  2}, {LABR01, 13}, {LASR01,  5}, {LASP01,  0}, false},
    { 303, 0,    {LRES04,  3}, {LVBR07,  2}, {LFPS04,  3}, {LABR01, 13}, {LASR01,  5}, {LASP01,  0}, false},
    { 304, 0,    {LRES04,  3}, {LVBR07,  2}, {LFPS04,  2}, {LABR01, 12}, {LASR01,  5}, {LASP01,  0}, false},
    { 305, 0,    {LRES04,  3}, {LVBR07,  1}, {LFPS04,  2}, {LABR01, 10}, {LASR01,  5}, {LASP01,  0}, false},
    { 306, 0,    {LRES04,  3}, {LVBR07,  2}, {LFPS04,  2}, {LABR01, 10}, {LASR01,  5}, {LASP01,  0}, false},
    { 307, 0,    {LRES04,  2}, {LVBR07,  1}, {LFPS04,  2}, {LABR01, 10}, {LASR01,  5}, {LASP01,  0}, false},
    { 308, 0,    {LRES04,  3}, {LVBR07,  2}, {LFPS04,  2}, {LABR01, 10}, {LASR01,  5}, {LASP01,  0}, false},
    { 309, 0,    {LRES04,  3}, {LVBR07,  2}, {LFPS04,  3}, {LABR01, 10}, {LASR01,  5}, {LASP01,  0}, false},
    { 400, 0,    {LRES05,  3}, {LVBR08,  4}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 401, 0,    {LRES05,  3}, {LVBR08,  2}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 402, 0,    {LRES05,  3}, {LVBR08,  3}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 403, 0,    {LRES05,  6}, {LVBR08,  3}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 404, 0,    {LRES05,  6}, {LVBR08,  3}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 405, 0,    {LRES05,  6}, {LVBR08,  5}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 406, 0,    {LRES05,  6}, {LVBR08,  2}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 407, 0,    {LRES06,  6}, {LVBR08,  3}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 408, 0,    {LRES06, 11}, {LVBR08,  3}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 409, 0,    {LRES06, 11}, {LVBR08,  5}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 410, 0,    {LRES06, 11}, {LVBR08,  2}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 411, 0,    {LRES06,  9}, {LVBR08,  3}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  2}, false},
    { 412, 0,    {LRES06,  3}, {LVBR08,  3}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 413, 0,    {LRES06,  6}, {LVBR08,  3}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 500, 0,    {LRES06,  6}, {LVBR08,  3}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 501, 0,    {LRES06, 11}, {LVBR08,  3}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 502, 0,    {LRES07, 12}, {LVBR08,  3}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  2}, false},
    { 503, 0,    {LRES07, 11}, {LVBR08,  5}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 504, 0,    {LRES07,  3}, {LVBR08,  3}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 505, 0,    {LRES07,  6}, {LVBR08,  3}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 600, 0,    {LRES08,  0}, {LVBR09,  3}, {LFPS06,  2}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 601, 0,    {LRES08,  1}, {LVBR09,  4}, {LFPS06,  2}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 602, 0,    {LRES08,  1}, {LVBR09,  5}, {LFPS06,  2}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 603, 0,    {LRES08,  1}, {LVBR09,  2}, {LFPS06,  2}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 604, 0,    {LRES08,  4}, {LVBR09,  4}, {LFPS06,  2}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 700, 0,    {LRES02,  4}, {LVBR04,  9}, {LFPS02,  5}, {LABR03,  4}, {LASR02,  0}, {LASP01,  0}, false},
    { 701, 0,    {LRES02,  4}, {LVBR04,  9}, {LFPS02,  5}, {LABR05,  0}, {LASR04,  4}, {LASP01,  0}, false},
    { 702, 0,    {LRES02,  4}, {LVBR04,  9}, {LFPS02,  5}, {LABR03,  6}, {LASR02,  0}, {LASP01,  0}, false},
    { 703, 0,    {LRES02,  4}, {LVBR04,  9}, {LFPS02,  5}, {LABR05,  0}, {LASR04,  4}, {LASP01,  0}, false},
    { 704, 0,    {LRES09,  4}, {LVBR04,  9}, {LFPS02,  5}, {LABR03,  4}, {LASR02,  0}, {LASP01,  0}, false},
    { 705, 0,    {LRES09,  4}, {LVBR04,  9}, {LFPS02,  5}, {LABR05,  0}, {LASR04,  4}, {LASP01,  0}, false},
    { 706, 0,    {LRES09,  4}, {LVBR04,  9}, {LFPS02,  5}, {LABR05,  0}, {LASR04,  4}, {LASP01,  0}, false},
    { 707, 0,    {LRES09,  4}, {LVBR10, 10}, {LFPS07,  6}, {LABR05,  0}, {LASR04,  4}, {LASP01,  0}, false},
    { 708, 0,    {LRES03,  0}, {LVBR06,  0}, {LFPS03,  0}, {LABR03,  4}, {LASR02,  0}, {LASP03,  0}, true },
    { 709, 0,    {LRES09,  4}, {LVBR10,  9}, {LFPS07,  5}, {LABR06,  0}, {LASR04,  4}, {LASP01,  0}, false},
    { 710, 0,    {LRES09,  4}, {LVBR10,  9}, {LFPS07,  5}, {LABR06,  0}, {LASR04,  4}, {LASP01,  0}, false},
    { 711, 0,    {LRES09,  4}, {LVBR10,  9}, {LFPS07,  5}, {LABR06,  0}, {LASR04,  4}, {LASP01,  0}, false},
    { 712, 0,    {LRES09,  4}, {LVBR10,  9}, {LFPS07,  5}, {LABR06,  0}, {LASR04,  4}, {LASP01,  0}, false},
    { 713, 0,    {LRES09,  4}, {LVBR10,  9}, {LFPS07,  5}, {LABR06,  0}, {LASR04,  4}, {LASP01,  0}, false},
    { 800, 0,    {LRES05,  3}, {LVBR08,  3}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 801, 0,    {LRES05,  6}, {LVBR08,  3}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 802, 0,    {LRES10,  7}, {LVBR08,  6}, {LFPS05,  8}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 803, 0,    {LRES05,  6}, {LVBR08,  7}, {LFPS05,  8}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 804, 0,    {LRES05,  6}, {LVBR08,  2}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 900, 0,    {LRES11,  7}, {LVBR08,  5}, {LFPS05,  8}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 901, 0,    {LRES12,  0}, {LVBR08,  5}, {LFPS05,  9}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 902, 0,    {LRES12,  0}, {LVBR08,  5}, {LFPS05,  9}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 903, 0,    {LRES11,  7}, {LVBR08,  4}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 904, 0,    {LRES13,  7}, {LVBR08,  5}, {LFPS05,  9}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 905, 0,    {LRES11,  7}, {LVBR08,  5}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 906, 0,    {LRES14,  2}, {LVBR08,  7}, {LFPS05,  9}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 907, 0,    {LRES15,  8}, {LVBR08,  7}, {LFPS05,  9}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 908, 0,    {LRES16,  9}, {LVBR08,  5}, {LFPS05,  8}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    { 909, 0,    {LRES15,  8}, {LVBR08,  7}, {LFPS05,  9}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    {1000, 0,    {LRES17,  2}, {LVBR08,  4}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    {1001, 0,    {LRES17,  4}, {LVBR08,  4}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    {1002, 0,    {LRES17,  1}, {LVBR08,  2}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    {1003, 0,    {LRES18,  0}, {LVBR08,  3}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    {1004, 0,    {LRES18,  0}, {LVBR08,  3}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    {1005, 0,    {LRES18,  0}, {LVBR08,  5}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    {1006, 0,    {LRES18,  0}, {LVBR08,  3}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    {1007, 0,    {LRES17,  3}, {LVBR08,  3}, {LFPS05,  7}, {LABR04,  2}, {LASR03,  3}, {LASP01,  0}, false},
    {1100, 0,    {LRES19,  4}, {LVBR01,  3}, {LFPS01,  9}, {LABR01, 10}, {LASR01,  4}, {LASP01,  0}, false},
    {1101, 0,    {LRES01,  0}, {LVBR01,  4}, {LFPS01,  9}, {LABR01, 10}, {LASR01,  4}, {LASP01,  0}, false},
    {1102, 0,    {LRES01,  0}, {LVBR01,  4}, {LFPS01,  9}, {LABR01, 10}, {LASR01,  4}, {LASP01,  0}, false},
    {1103, 0,    {LRES01,  0}, {LVBR01,  4}, {LFPS01, 10}, {LABR01, 10}, {LASR01,  4}, {LASP01,  0}, false},
    {1104, 0,    {LRES01,  0}, {LVBR01,  4}, {LFPS01, 10}, {LABR01, 10}, {LASR01,  4}, {LASP01,  0}, false},
    {1200, 0,    {LRES01,  0}, {LVBR01,  3}, {LFPS01,  9}, {LABR01, 10}, {LASR05,  1}, {LASP01,  0}, false},
    {1201, 0,    {LRES01,  0}, {LVBR01,  3}, {LFPS01,  9}, {LABR01, 10}, {LASR05,  1}, {LASP01,  0}, false},
    {1202, 0,    {LRES03,  0}, {LVBR06,  0}, {LFPS03,  0}, {LABR01, 10}, {LASR05,  1}, {LASP03,  0}, true },
    {1203, 0,    {LRES03,  0}, {LVBR06,  0}, {LFPS03,  0}, {LABR01, 10}, {LASR05,  1}, {LASP03,  0}, true },
    {1300, 0,    {LRES20,  0}, {LVBR08,  5}, {LFPS08,  5}, {LABR04,  2}, {LASR06,  2}, {LASP01,  0}, false},
    {1301, 0,    {LRES20,  2}, {LVBR08,  5}, {LFPS08,  5}, {LABR04,  2}, {LASR06,  3}, {LASP01,  0}, false},
    {1302, 0,    {LRES20,  0}, {LVBR08,  4}, {LFPS08,  5}, {LABR04,  2}, {LASR06,  2}, {LASP01,  0}, false},
    {1303, 0,    {LRES20,  2}, {LVBR08,  6}, {LFPS08,  5}, {LABR04,  3}, {LASR06,  4}, {LASP01,  0}, false},
    {1304, 0,    {LRES20,  0}, {LVBR08,  4}, {LFPS08,  5}, {LABR04,  2}, {LASR06,  1}, {LASP01,  0}, false},
    {1305, 0,    {LRES20,  0}, {LVBR08,  5}, {LFPS08,  5}, {LABR04,  2}, {LASR06,  3}, {LASP01,  0}, false},
    {1400, 0,    {LRES01,  0}, {LVBR03,  4}, {LFPS01,  9}, {LABR01, 10}, {LASR01,  4}, {LASP01,  0}, false},
    {1401, 0,    {LRES01,  4}, {LVBR01,  3}, {LFPS01,  9}, {LABR01, 10}, {LASR01,  4}, {LASP01,  0}, false},
    {1402, 0,    {LRES01,  0}, {LVBR03,  3}, {LFPS01,  9}, {LABR01, 10}, {LASR01,  4}, {LASP01,  0}, false},
    {1403, 0,    {LRES01,  0}, {LVBR02,  3}, {LFPS01,  9}, {LABR01, 10}, {LASR01,  4}, {LASP01,  0}, false},
    {1404, 0,    {LRES04,  3}, {LVBR07,  2}, {LFPS04,  2}, {LABR01, 10}, {LASR01,  5}, {LASP01,  0}, false},
    {1405, 0,    {LRES04,  3}, {LVBR07,  2}, {LFPS04,  3}, {LABR01, 13}, {LASR01,  5}, {LASP01,  0}, false},
    {1406, 0,    {LRES01, 11}, {LVBR05,  3}, {LFPS01,  9}, {LABR01, 10}, {LASR01,  4}, {LASP01,  0}, false},
    {1407, 0,    {LRES01,  4}, {LVBR01,  2}, {LFPS01,  9}, {LABR01,  8}, {LASR01,  3}, {LASP01,  0}, false},
    {1408, 0,    {LRES01, 12}, {LVBR01,  4}, {LFPS01, 10}, {LABR01, 10}, {LASR01,  4}, {LASP01,  0}, false},
    {1409, 0,    {LRES01,  8}, {LVBR01,  2}, {LFPS01,  9}, {LABR01, 10}, {LASR01,  4}, {LASP01,  0}, false},
    {1410, 0,    {LRES01,  4}, {LVBR01,  2}, {LFPS01,  9}, {LABR01, 10}, {LASR01,  4}, {LASP01,  0}, false},
    {1500, 0,    {LRES01,  0}, {LVBR01,  3}, {LFPS01,  9}, {LABR01, 10}, {LASR05,  1}, {LASP01,  0}, false},
    {1501, 0,    {LRES01, 19}, {LVBR01,  5}, {LFPS01, 10}, {LABR01, 10}, {LASR05,  1}, {LASP01,  0}, false},
    {1502, 0,    {LRES01,  4}, {LVBR05,  3}, {LFPS01,  9}, {LABR01, 10}, {LASR05,  1}, {LASP01,  0}, false},
    {1503, 0,    {LRES01,  4}, {LVBR01,  2}, {LFPS01,  5}, {LABR01,  8}, {LASR05,  1}, {LASP01,  0}, false},
    {1504, 0,    {LRES01,  0}, {LVBR01,  3}, {LFPS01,  9}, {LABR01, 10}, {LASR05,  1}, {LASP01,  0}, false},
    {1505, 0,    {LRES03,  0}, {LVBR06,  0}, {LFPS03,  0}, {LABR01, 10}, {LASR05,  1}, {LASP03,  0}, true },
    {1506, 0,    {LRES03,  0}, {LVBR06,  0}, {LFPS03,  0}, {LABR01, 10}, {LASR05,  1}, {LASP03,  0}, true },
    {1600, 0,    {LRES01,  0}, {LVBR01,  3}, {LFPS01,  9}, {LABR01, 10}, {LASR01,  4}, {LASP01,  0}, false},
    {1601, 0,    {LRES01, 19}, {LVBR07,  2}, {LFPS04,  2}, {LABR01, 10}, {LASR01,  5}, {LASP01,  0}, false},
    {1602, 0,    {LRES01,  4}, {LVBR01,  2}, {LFPS01,  9}, {LABR01, 10}, {LASR01,  4}, {LASP01,  0}, false},
    {1603, 0,    {LRES01,  0}, {LVBR03,  4}, {LFPS01, 10}, {LABR01, 10}, {LASR01,  4}, {LASP01,  0}, false},
    {1604, 0,    {LRES01,  4}, {LVBR05,  3}, {LFPS01,  9}, {LABR01, 10}, {LASR01,  4}, {LASP01,  0}, false},
    {1605, 0,    {LRES01,  0}, {LVBR01,  2}, {LFPS01,  5}, {LABR01,  8}, {LASR01,  3}, {LASP01,  0}, false},
    {1606, 0,    {LRES01, 19}, {LVBR07,  2}, {LFPS04,  2}, {LABR01, 10}, {LASR01,  5}, {LASP01,  0}, false},
    {1700, 1600, {}, {}, {}, {}, {}, {}, false},
    {1701, 1601, {}, {}, {}, {}, {}, {}, false},
    {1702, 1602, {}, {}, {}, {}, {}, {}, false},
    {1703, 1603, {}, {}, {}, {}, {}, {}, false},
    {1704, 1604, {}, {}, {}, {}, {}, {}, false},
    {1705, 1605, {}, {}, {}, {}, {}, {}, false},
    {1706, 1606, {}, {}, {}, {}, {}, {}, false},
    {2000,  700, {}, {}, {}, {}, {}, {}, false},
    {2001,  701, {}, {}, {}, {}, {}, {}, false},
    {2002,  702, {}, {}, {}, {}, {}, {}, false},
    {2003,  703, {}, {}, {}, {}, {}, {}, false},
    {2004,  704, {}, {}, {}, {}, {}, {}, false},
    {2005,  705, {}, {}, {}, {}, {}, {}, false},
    {2006,  706, {}, {}, {}, {}, {}, {}, false},
    {2007,  707, {}, {}, {}, {}, {}, {}, false},
    {2008,  708, {}, {}, {}, {}, {}, {}, false},
    {2009,  709, {}, {}, {}, {}, {}, {}, false},
    {2010,  710, {}, {}, {}, {}, {}, {}, false},
    {2011,  711, {}, {}, {}, {}, {}, {}, false},
    {2012,  712, {}, {}, {}, {}, {}, {}, false},
    {2013,  713, {}, {}, {}, {}, {}, {}, false},
};

// ---------------------------------------------------------------------------------------------------------
// Format lists, one per GroupCode; position i is the format of key i + (GroupCode + 1) * 100.

constexpr std::string_view Formats00[] = {  // 视频格式
    "AVI - 音频视频交错格式(*.avi)",
    "MP4 - MPEG-4视频格式(*.mp4)",
    "DivX - 视频格式(*.avi)",
    "MOV - 苹果QuickTime视频格式(*.mov)",
    "XviD - 视频格式(*.avi)",
    "MKV - Matroska视频格式(*.mkv)",
    "MPEG-1视频格式(*.mpg)",
    "MPEG-2视频格式(*.mpg)",
    "ASF - 高级流视频格式(*.asf)",
    "3GP - 视频格式(*.3gp)",
    "WMV - 视频格式(*.wmv)",
    "DVD - 视频格式(*.mpg)",
    "SVCD - 视频格式(*.mpg)",
    "VCD - 视频格式(*.mpg)",
    "RM - REAL视频格式(*.rm)",
};
// Keys 200 to 212. Position carries the key, so a new format goes at the end: an entry inserted in
// the middle would give each later format the presets and encoder settings of its neighbour. The
// legacy variant shows other titles for positions 2 and 11.
constexpr std::string_view Formats01[] = {  // 音频格式
    "MP3 - MPEG Layer-3音频格式(*.mp3)",
    "WMA - Windows媒体音频格式(*.wma)",
    "WAV - 波形音频格式(*.wav)",
    "AAC - 高级音频格式(*.aac)",
    "M4A - MPEG-4音频格式(*.m4a)",
    "OGG - Ogg Vorbis音频格式(*.ogg)",
    "RA - RealAudio音频格式(*.ra)",
    "AC3 - 杜比数字AC-3音频格式(*.ac3)",
    "AIFF - 音频交换文件格式(*.aiff)",
    "MP2 - MPEG Layer-2音频格式(*.mp2)",
    "FLAC-音频格式(*.flac)",
    "MP4-MP4音频格式(*.m4a)",
    "AMR-手机音频格式(*.amr)",
};
// Keys 300 to 309. The first two captions are identical although the formats differ: 300 encodes
// with mpeg4 and 301 with libxvid. A caption therefore does not identify a format, and code has to
// carry the key instead of searching by text.
constexpr std::string_view Formats02[] = {  // 高清格式
    "高清AVI视频格式(*.avi)",
    "高清AVI视频格式(*.avi)",
    "高清H264视频格式(*.mp4)",
    "高清MPEG-4视频格式(*.mp4)",
    "高清MOV视频格式(*.mov)",
    "高清ASF视频格式(*.asf)",
    "高清WMV视频格式(*.wmv)",
    "高清DVD视频格式(*.vob)",
    "高清MPEG-2视频格式(*.mpg)",
    "高清MKV视频格式(*.mkv)",
};
// Keys 400 to 413. The number of captions has to match the keys of this group in KeyTable,
// PresetRows and SettingsRows; a caption without its rows would be listed, and the lookups for its
// key would return false.
constexpr std::string_view Formats03[] = {  // iPod格式
    "iPod (320X240) 高清晰视频(*.mp4)",
    "iPod (320X240) 高压缩视频(*.mp4)",
    "iPod (320X240) 标准视频(*.mp4)",
    "iPod Video2 TV OutPut视频(*.mp4)",
    "iPod Video2 (640X480)视频(*.mp4)",
    "iPod Video2 (640X480)高清晰视频(*.mp4)",
    "iPod Video2 (640X480)高压缩视频(*.mp4)",
    "iPod touch MPEG-4视频(*.mp4)",
    "iPod touch MPEG-4 480P视频(*.mp4)",
    "iPod touch MPEG-4 480P高清晰视频(*.mp4)",
    "iPod touch MPEG-4 480P高压缩视频(*.mp4)",
    "iPod touch MPEG-4 480P宽屏视频(*.mp4)",
    "iPod touch MPEG-4 (320X240)视频(*.mp4)",
    "iPod touch MPEG-4 (480X320)视频(*.mp4)",
};
// Keys 500 to 505. The position is the last two digits of the key, so position 2, the wide-screen
// entry, is key 502, whose settings carry the aspect "16:9".
constexpr std::string_view Formats04[] = {  // iPhone格式
    "iPhone MPEG-4视频(*.mp4)",
    "iPhone MPEG-4视频480P(*.mp4)",
    "iPhone MPEG-4视频宽屏(*.mp4)",
    "iPhone MPEG-4高清晰视频(*.mp4)",
    "iPhone MPEG-4视频(320X240)(*.mp4)",
    "iPhone MPEG-4视频(480X320)(*.mp4)",
};
// Keys 600 to 604, with the preset cells drawn from RES08, VBR09 and FPS06, lists that no other
// group uses.
constexpr std::string_view Formats05[] = {  // PSP格式
    "PSP MPEG-4视频(*.mp4)",
    "PSP AVC MPEG-4视频(*.mp4)",
    "PSP高清晰MPEG-4视频(*.mp4)",
    "PSP高压缩MPEG-4视频(*.mp4)",
    "PSP Video MPEG-4视频480P(*.mp4)",
};
// Keys 700 to 713. Positions 10 and 13 have the same caption but are separate formats: 710 encodes
// at "352*288" and 713 at "176*144". The presets of this group are also those of keys 2000 to
// 2013.
constexpr std::string_view Formats06[] = {  // 3GP格式
    "3GPP -  第三代合作项目-3GP视频+AMR音频(*.3gp)",
    "3GPP -  第三代合作项目-3GP视频+AAC音频(*.3gp)",
    "3GPP2 -  第三代合作项目2-3G2视频+AMR音频(*.3g2)",
    "3GPP2 -  第三代合作项目2-3G2视频+AAC音频(*.3g2)",
    "黑莓手机3GP视频+AMR音频(*.3gp)",
    "黑莓手机3GP视频+AAC音频(*.3gp)",
    "黑莓手机AVI视频(*.avi)",
    "黑莓手机MPEG-4视频(*.mp4)",
    "黑莓手机AMR音频格式(*.amr)",
    "Symbian智能平台手机专用MP4视频(*.mp4)",
    "各种手机常用的MP4视频(*.mp4)",
    "各种手机常用的AVI视频(*.avi)",
    "各种手机常用的MOV视频(*.mov)",
    "各种手机常用的MP4视频(*.mp4)",
};
// Keys 800 to 804. The sizes in the captions are plain text; the sizes that are really applied
// come from SettingsRows and the preset cells, so a change there needs a matching change here.
constexpr std::string_view Formats07[] = {  // APPLE格式
    "Apple TV H264视频(320X240)(*.mp4)",
    "Apple TV H264视频480P(640X480)(*.mp4)",
    "Apple TV H264视频720P(1280X720)(*.mp4)",
    "Apple TV H264高清晰视频480P(640X480)(*.mp4)",
    "Apple TV MPEG-4高压缩视频480P(640X480)(*.mp4)",
};
// Keys 900 to 909. Positions 1 and 2 share a caption, and so do positions 7 to 9. Keys 901 and
// 902, for example, differ by file extension, ".mpeg" and ".mpg", which the two captions do not
// tell apart.
constexpr std::string_view Formats08[] = {  // XboX格式
    "Xbox360 HD H.264视频(*.mp4)",
    "Xbox360 MCE HD MPEG-2视频(*.mpg)",
    "Xbox360 MCE HD MPEG-2视频(*.mpg)",
    "Xbox360 MPEG-4视频(*.mp4)",
    "Xbox360 MP4高清晰视频(*.mp4)",
    "Xbox360 WMV视频(*.wmv)",
    "Xbox360 WMV HDTV视频(*.wmv)",
    "Xbox360 MCE 高清晰AVI视频(*.avi)",
    "Xbox360 MCE 高清晰AVI视频(*.avi)",
    "Xbox360 MCE 高清晰AVI视频(*.avi)",
};
// Keys 1000 to 1007. Positions 3 and 4 have equal captions and are told apart by key alone: the
// first encodes with mpeg4 at 512000 and the second with libx264 at 768000.
constexpr std::string_view Formats09[] = {  // PMP格式
    "爱可视AV500/GMini402视频(*.avi)",
    "爱可视AV700视频(*.avi)",
    "Creative Zen Vision视频(*.avi)",
    "Zune MPEG-4 AVC视频(*.mp4)",
    "Zune MPEG-4 AVC视频(*.mp4)",
    "Zune MPEG-4视频(*.mp4)",
    "Zune WMV多媒体视频(*.wmv)",
    "iRiver PMP-100视频(*.avi)",
};
// Keys 1100 to 1104. GroupCode 10 gives the first key as (10 + 1) * 100, which is why the list
// numbers in these names are one lower than the hundreds of the keys.
constexpr std::string_view Formats10[] = {  // MP4格式
    "MP4机播放的MP4视频格式(*.mp4)",
    "电脑上使用的MP4视频格式(*.mp4)",
    "MPEG-4视频高清晰视频(*.mp4)",
    "MP4 AVC视频(*.mp4)",
    "MP4 H264编码视频(*.mp4)",
};
// Keys 1200 to 1203: two video formats followed by their audio-only counterparts. This is the last
// group that the legacy variant offers.
constexpr std::string_view Formats11[] = {  // Flash格式
    "FLV在线网络视频(*.flv)",
    "SWF动画视频FLASH动画视频(*.swf)",
    "FLV在线网络音频格式(*.flv)",
    "SWF动画视频FLASH动画音频格式(*.swf)",
};
// Keys 1300 to 1305. The main variant puts this group first in its list even though its GroupCode
// is 12; the order of groups on screen comes from MainGroups and has no effect on the keys.
constexpr std::string_view Formats12[] = {  // rOde格式
    "rOde标准视频格式(*.mp4)",
    "rOde高清视频格式H.264编码(*.mp4)",
    "rOde MPEG-4视频格式 XviD编码 (*.mp4)",
    "rOde 720P HD高清晰视频MPEG-4(*.mp4)",
    "rOde 优化视频方案1(*.mp4)",
    "rOde 优化视频方案2(*.mp4)",
};
// Keys 1400 to 1410. The last three positions correspond to 111 to 113 of the general video group,
// with the same "dvd", "svcd" and "vcd" targets and the norm "PAL" in SettingsRows.
constexpr std::string_view Formats13[] = {  // MPG格式
    "MPG标准视频(*.mpg)",
    "MPEG-1标准视频(*.mpg)",
    "MPEG-2标准视频(*.mpg)",
    "MPEG-4标准视频(*.mp4)",
    "MPEG-2高清HD视频(*.mpg)",
    "MPEG-4高清HD视频(*.mp4)",
    "MPEG-2优化视频(*.mpg)",
    "MPEG-2高压缩视频(*.mpg)",
    "DVD格式高清晰视频(*.mpg)",
    "SVCD格式标清视频(*.mpg)",
    "VCD格式清晰视频(*.mpg)",
};
// Keys 1500 to 1506. The order of SWF and FLV differs from Formats11: the audio-only SWF entry is
// at position 5 and the audio-only FLV entry at 6, so rows cannot be copied across by position.
constexpr std::string_view Formats14[] = {  // SWF格式
    "标准的SWF视频格式(*.swf)",
    "高清的SWF动画视频FLASH动画视频(*.swf)",
    "优化的SWF视频格式(*.swf)",
    "高压缩的SWF视频格式(*.swf)",
    "FLV在线网络视频(*.flv)",
    "SWF动画视频FLASH动画音频格式(*.swf)",
    "FLV在线网络音频格式(*.flv)",
};
// Keys 1600 to 1606. Their preset rows serve the MKV group as well, through SameAs, so both groups
// must keep the same number and order of entries.
constexpr std::string_view Formats15[] = {  // AVI格式
    "AVI标准视频(*.avi)",
    "HD高清晰AVI标准视频(*.avi)",
    "网络上常用的AVI视频(*.avi)",
    "电脑上常用的AVI视频(*.avi)",
    "优化的AVI视频(*.avi)",
    "高压缩的AVI视频(*.avi)",
    "高清的HD AVI视频(*.avi)",
};
// Keys 1700 to 1706, each borrowing the presets of the AVI entry at the same position. The encoder
// settings are not borrowed: SettingsRows has full rows for these keys, with ".mkv" extensions.
constexpr std::string_view Formats16[] = {  // MKV格式
    "MKV标准视频(*.mkv)",
    "HD高清MKV视频(*.mkv)",
    "网络上常用的MKV视频(*.mkv)",
    "电脑上常用的MKV标准视频(*.mkv)",
    "优化的MKV视频(*.mkv)",
    "高压缩的MKV视频(*.mkv)",
    "高清的HD MKV视频(*.mkv)",
};
// Keys 2000 to 2013, the counterpart of Formats06; the captions differ at positions 4 to 8, where
// another device name appears. The number in the name jumps from 16 to 19 because it is the
// GroupCode, and codes 17 and 18 have no formats.
constexpr std::string_view Formats19[] = {  // Android格式
    "3GPP -  第三代合作项目-3GP视频+AMR音频(*.3gp)",
    "3GPP -  第三代合作项目-3GP视频+AAC音频(*.3gp)",
    "3GPP2 -  第三代合作项目2-3G2视频+AMR音频(*.3g2)",
    "3GPP2 -  第三代合作项目2-3G2视频+AAC音频(*.3g2)",
    "Android手机3GP视频+AMR音频(*.3gp)",
    "Android手机3GP视频+AAC音频(*.3gp)",
    "Android手机AVI视频(*.avi)",
    "Android手机MPEG-4视频(*.mp4)",
    "Android手机AMR音频格式(*.amr)",
    "Symbian智能平台手机专用MP4视频(*.mp4)",
    "各种手机常用的MP4视频(*.mp4)",
    "各种手机常用的AVI视频(*.avi)",
    "各种手机常用的MOV视频(*.mov)",
    "各种手机常用的MP4视频(*.mp4)",
};

// Indexed by GroupCode. The two empty entries keep places 17 and 18 so that Formats19 lands on
// index 19 and its keys start at 2000. Without them it would sit at 17, and its captions would be
// found under keys from 1800, for which there are no rows.
constexpr std::span<const std::string_view> FormatLists[] = {
    Formats00,
    Formats01,
    Formats02,
    Formats03,
    Formats04,
    Formats05,
    Formats06,
    Formats07,
    Formats08,
    Formats09,
    Formats10,
    Formats11,
    Formats12,
    Formats13,
    Formats14,
    Formats15,
    Formats16,
    {},
    {},
    Formats19,
};

// The full set of keys in ascending order, group by group. The gap between 1706 and 2000 reflects
// the two empty groups. The table is written out and not derived, so a new format has to be added
// here as well as in its caption list, PresetRows and SettingsRows.
constexpr int16_t KeyTable[] = {
    100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 200, 201, 202, 203, 204, 205,
    206, 207, 208, 209, 210, 211, 212, 300, 301, 302, 303, 304, 305, 306, 307, 308, 309, 400, 401, 402, 403,
    404, 405, 406, 407, 408, 409, 410, 411, 412, 413, 500, 501, 502, 503, 504, 505, 600, 601, 602, 603, 604,
    700, 701, 702, 703, 704, 705, 706, 707, 708, 709, 710, 711, 712, 713, 800, 801, 802, 803, 804, 900, 901,
    902, 903, 904, 905, 906, 907, 908, 909, 1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1100, 1101,
    1102, 1103, 1104, 1200, 1201, 1202, 1203, 1300, 1301, 1302, 1303, 1304, 1305, 1400, 1401, 1402, 1403,
    1404, 1405, 1406, 1407, 1408, 1409, 1410, 1500, 1501, 1502, 1503, 1504, 1505, 1506, 1600, 1601, 1602,
    1603, 1604, 1605, 1606, 1700, 1701, 1702, 1703, 1704, 1705, 1706, 2000, 2001, 2002, 2003, 2004, 2005,
    2006, 2007, 2008, 2009, 2010, 2011, 2012, 2013,
};
// Guards the number of keys. Together with the same count asserted for SettingsRows it catches a
// key entered in one of the two tables alone, but not two different keys entered in each, and
// PresetRows has no such check.
static_assert(std::size(KeyTable) == 161);

// ---------------------------------------------------------------------------------------------------------
// Profile settings map. Fields not listed in a row are assigned "" (VideoFilters, CopyTimestamp,
// FileFormat) and "256" (AudioVolume); NA(...) names the fields a row leaves alone.

constexpr uint32_t NA() { return 0; }
// Builds the mask by recursion: the bit of the first field is combined with the mask of the rest
// until the empty overload returns 0. NA(sfFileExt, sfVideoFilters) thus gives the two bits
// joined. The empty overload has to be declared before this template, because a call without
// arguments finds just what is visible here.
template <typename... T> constexpr uint32_t NA(TSettingsField First, T... Rest) { return SettingsFieldBit(First) | NA(Rest...); }

// Sorted by Key for FindRow. Bitrates are in bits per second, so "816 kbps" is 816000. A blank
// text has two meanings: for key 400 the empty target is assigned, for 403 NA(sfTargetType) leaves
// the target alone. A bitrate of -1 stands where NA names the field, while -1000 in the disc rows
// such as 111 is assigned. There is no SameAs here; each key needs a full row.
constexpr TProfileSettings SettingsRows[] = {
    // Key  OutputExt FileExt   VideoCodec  Tag     Size        Rate     Video b/s  AudioCodec  Audio b/s Ch   Sample   Aspect  Target Norm  NoVideo  not assigned
    { 100, ".avi"  , ".avi" , "mpeg4"     , "XVID", ""         , "25"   ,   816000, "libmp3lame"       , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    { 101, ".mp4"  , ".mp4" , "mpeg4"     , ""    , ""         , "25"   ,   816000, "libmp3lame"       , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    { 102, ".avi"  , ".avi" , "mpeg4"     , "DX50", ""         , "25"   ,   816000, "libmp3lame"       , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    { 103, ".mov"  , ".mov" , ""          , ""    , ""         , "25"   ,   816000, "libfaac"          , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    { 104, ".avi"  , ".avi" , "libxvid"   , ""    , ""         , "25"   ,   816000, "libmp3lame"       , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    { 105, ".mkv"  , ".mkv" , "mpeg4"     , ""    , ""         , "25"   ,  1200000, "libmp3lame"       , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    { 106, ".mpg"  , ".mpg" , "mpeg1video", ""    , ""         , "25"   ,   528000, ""                 , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    { 107, ".mpg"  , ".mpg" , "mpeg2video", ""    , ""         , "25"   ,   816000, ""                 , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    { 108, ".asf"  , ".asf" , "msmpeg4"   , ""    , ""         , "25"   ,   816000, "wmav2"            , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    { 109, ".3gp"  , ".3gp" , "mpeg4"     , ""    , "176*144"  , "12"   ,   128000, "libfaac"          ,  12000, "1", "8000" , "4:3" , ""    , ""   , false, NA()},
    { 110, ".wmv"  , ".wmv" , "wmv2"      , ""    , ""         , "25"   ,   816000, "wmav2"            , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    { 111, ".mpg"  , ""     , ""          , ""    , ""         , ""     ,    -1000, ""                 ,  -1000, "" , ""     , ""    , "dvd" , "PAL", false, NA(sfFileExt, sfVideoFilters, sfCopyTimestamp)},
    { 112, ".mpg"  , ""     , ""          , ""    , ""         , ""     ,    -1000, ""                 ,  -1000, "" , ""     , ""    , "svcd", "PAL", false, NA(sfFileExt, sfVideoFilters, sfCopyTimestamp)},
    { 113, ".mpg"  , ""     , ""          , ""    , ""         , ""     ,    -1000, ""                 ,  -1000, "" , ""     , ""    , "vcd" , "PAL", false, NA(sfFileExt, sfVideoFilters, sfCopyTimestamp)},
    { 114, ".rm"   , ""     , "rv20"      , ""    , "320*240"  , ""     ,       -1, ""                 ,     -1, "" , ""     , ""    , ""    , ""   , false, NA(sfFileExt, sfVideoTag, sfFrameRate, sfFrameAspectRatio, sfVideoBitrate, sfVideoFilters, sfAudioCodec, sfAudioChannels, sfAudioSampleRate, sfAudioVolume, sfAudioBitrate)},
    { 200, ".mp3"  , ".mp3" , ""          , ""    , ""         , ""     ,       -1, "libmp3lame"       , 128000, "2", "48000", ""    , ""    , ""   , true , NA(sfVideoCodec, sfVideoTag, sfFrameRate, sfFrameAspectRatio, sfFrameSize, sfVideoBitrate, sfVideoFilters)},
    { 201, ".wma"  , ".wma" , ""          , ""    , ""         , ""     ,       -1, "wmav2"            , 128000, "2", "48000", ""    , ""    , ""   , true , NA(sfVideoCodec, sfVideoTag, sfFrameRate, sfFrameAspectRatio, sfFrameSize, sfVideoBitrate, sfVideoFilters)},
    { 202, ".wav"  , ".wav" , ""          , ""    , ""         , ""     ,       -1, ""                 , 128000, "2", "48000", ""    , ""    , ""   , true , NA(sfVideoCodec, sfVideoTag, sfFrameRate, sfFrameAspectRatio, sfFrameSize, sfVideoBitrate, sfVideoFilters)},
    { 203, ".aac"  , ".aac" , ""          , ""    , ""         , ""     ,       -1, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , true , NA(sfVideoCodec, sfVideoTag, sfFrameRate, sfFrameAspectRatio, sfFrameSize, sfVideoBitrate, sfVideoFilters)},
    { 204, ".m4a"  , ".m4a" , ""          , ""    , ""         , ""     ,       -1, ""                 , 128000, "2", "48000", ""    , ""    , ""   , true , NA(sfVideoCodec, sfVideoTag, sfFrameRate, sfFrameAspectRatio, sfFrameSize, sfVideoBitrate, sfVideoFilters)},
    { 205, ".ogg"  , ".ogg" , ""          , ""    , ""         , ""     ,       -1, "libvorbis"        , 128000, "2", "48000", ""    , ""    , ""   , true , NA(sfVideoCodec, sfVideoTag, sfFrameRate, sfFrameAspectRatio, sfFrameSize, sfVideoBitrate, sfVideoFilters)},
    { 206, ".ra"   , ".rm"  , ""          , ""    , ""         , ""     ,       -1, ""                 , 128000, "2", "48000", ""    , ""    , ""   , true , NA(sfVideoCodec, sfVideoTag, sfFrameRate, sfFrameAspectRatio, sfFrameSize, sfVideoBitrate, sfVideoFilters)},
    { 207, ".ac3"  , ".ac3" , ""          , ""    , ""         , ""     ,       -1, "ac3"              , 128000, "2", "48000", ""    , ""    , ""   , true , NA(sfVideoCodec, sfVideoTag, sfFrameRate, sfFrameAspectRatio, sfFrameSize, sfVideoBitrate, sfVideoFilters)},
    { 208, ".aiff" , ".aiff", ""          , ""    , ""         , ""     ,       -1, ""                 , 128000, "2", "48000", ""    , ""    , ""   , true , NA(sfVideoCodec, sfVideoTag, sfFrameRate, sfFrameAspectRatio, sfFrameSize, sfVideoBitrate, sfVideoFilters)},
    { 209, ".mp2"  , ".mp2" , ""          , ""    , ""         , ""     ,       -1, ""                 , 128000, "2", "44100", ""    , ""    , ""   , true , NA(sfVideoCodec, sfVideoTag, sfFrameRate, sfFrameAspectRatio, sfFrameSize, sfVideoBitrate, sfVideoFilters)},
    { 210, ".flac" , ".flac", ""          , ""    , ""         , ""     ,       -1, "flac"             , 128000, "2", "48000", ""    , ""    , ""   , true , NA(sfVideoCodec, sfVideoTag, sfFrameRate, sfFrameAspectRatio, sfFrameSize, sfVideoBitrate, sfVideoFilters)},
    { 211, ".m4a"  , ".m4a" , ""          , ""    , ""         , ""     ,       -1, ""                 , 128000, "2", "48000", ""    , ""    , ""   , true , NA(sfVideoCodec, sfVideoTag, sfFrameRate, sfFrameAspectRatio, sfFrameSize, sfVideoBitrate, sfVideoFilters)},
    { 212, ".amr"  , ".amr" , ""          , ""    , ""         , ""     ,       -1, "libopencore_amrnb",   7400, "1", "8000" , ""    , ""    , ""   , true , NA(sfVideoCodec, sfVideoTag, sfFrameRate, sfFrameAspectRatio, sfFrameSize, sfVideoBitrate, sfVideoFilters)},
    { 300, ".avi"  , ".avi" , "mpeg4"     , ""    , "1280*720" , "25"   ,  1600000, "libmp3lame"       , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 301, ".avi"  , ".avi" , "libxvid"   , ""    , "1280*720" , "25"   ,  1600000, "libmp3lame"       , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 302, ".mp4"  , ".mp4" , "libx264"   , ""    , "1280*720" , "25"   ,  1600000, "libmp3lame"       , 256000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 303, ".mp4"  , ".mp4" , "mpeg4"     , ""    , "1280*720" , "25"   ,  1600000, "libmp3lame"       , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 304, ".mov"  , ".mov" , ""          , ""    , "1280*720" , "25"   ,  1600000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 305, ".asf"  , ".asf" , "msmpeg4"   , ""    , "1280*720" , "25"   ,  1600000, "wmav2"            , 128000, "2", "48000", ""    , ""    , ""   , false, NA(sfVideoTag)},
    { 306, ".wmv"  , ".asf" , "wmv2"      , ""    , "1280*720" , "25"   ,  1600000, "wmav2"            , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 307, ".vob"  , ".vob" , ""          , ""    , "1280*720" , "25"   ,  1600000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 308, ".mpg"  , ".mpg" , "mpeg2video", ""    , "1280*720" , "25"   ,  1600000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 309, ".mkv"  , ".mkv" , "mpeg4"     , ""    , "1280*720" , "25"   ,  1600000, "libfaac"          , 192000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 400, ".mp4"  , ".mp4" , "libx264"   , ""    , "320*240"  , "25"   ,   512000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 401, ".mp4"  , ".mp4" , "libxvid"   , ""    , "320*240"  , "25"   ,   768000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 402, ".mp4"  , ".mp4" , "libxvid"   , ""    , "640*480"  , "25"   ,   768000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 403, ".mp4"  , ".mp4" , "libxvid"   , ""    , "640*480"  , "25"   ,   768000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA(sfTargetType)},
    { 404, ".mp4"  , ".mp4" , "mpeg4"     , ""    , "640*480"  , "25"   ,   600000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA(sfTargetType)},
    { 405, ".mp4"  , ".mp4" , "libx264"   , ""    , "640*480"  , "25"   ,  1200000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA(sfTargetType)},
    { 406, ".mp4"  , ".mp4" , "libxvid"   , ""    , "640*480"  , "25"   ,   512000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA(sfTargetType)},
    { 407, ".mp4"  , ".mp4" , "mpeg4"     , ""    , "320*240"  , "25"   ,   600000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 408, ".mp4"  , ".mp4" , "libxvid"   , ""    , "640*480"  , "25"   ,  7680000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    // 409 is offered beside 410 and converts with 410's settings.
    { 409, ".mp4"  , ".mp4" , "libx264"   , ""    , "640*480"  , "25"   ,  1200000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 410, ".mp4"  , ".mp4" , "libx264"   , ""    , "640*480"  , "25"   ,  1200000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 411, ".mp4"  , ".mp4" , "libxvid"   , ""    , "640*480"  , "25"   ,   512000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 412, ".mp4"  , ".mp4" , "libxvid"   , ""    , "640*480"  , "25"   ,  1200000, "libfaac"          , 128000, "2", "48000", "16:9", ""    , ""   , false, NA()},
    { 413, ".mp4"  , ".mp4" , "libxvid"   , ""    , "320*240"  , "25"   ,   768000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 500, ".mp4"  , ".mp4" , "mpeg4"     , ""    , "320*240"  , "25"   ,   600000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 501, ".mp4"  , ".mp4" , "libxvid"   , ""    , "640*480"  , "25"   ,  1000000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 502, ".mp4"  , ".mp4" , "mpeg4"     , ""    , "640*480"  , "25"   ,   600000, "libfaac"          , 128000, "2", "48000", "16:9", ""    , ""   , false, NA()},
    { 503, ".mp4"  , ".mp4" , "libx264"   , ""    , "320*240"  , "25"   ,  1200000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 504, ".mp4"  , ".mp4" , "mpeg4"     , ""    , "320*240"  , "25"   ,   600000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 505, ".mp4"  , ".mp4" , "mpeg4"     , ""    , "480*320"  , "25"   ,   768000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 600, ".mp4"  , ".mp4" , "mpeg4"     , ""    , "320*240"  , "29.97",   600000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 601, ".mp4"  , ".mp4" , "libx264"   , ""    , "320*240"  , "29.97",   768000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 602, ".mp4"  , ".mp4" , "libx264"   , ""    , "320*240"  , "29.97",  1200000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 603, ".mp4"  , ".mp4" , "libxvid"   , ""    , "320*240"  , "29.97",   384000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 604, ".mp4"  , ".mp4" , "libx264"   , ""    , "640*480"  , "29.97",  1000000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 700, ".3gp"  , ".3gp" , "mpeg4"     , ""    , "176*144"  , "12"   ,   128000, "libopencore_amrnb",  10200, "1", "8000" , ""    , ""    , ""   , false, NA()},
    { 701, ".3gp"  , ".3gp" , "h263"      , ""    , "176*144"  , "12"   ,   128000, "libfaac"          ,  48000, "2", "16000", ""    , ""    , ""   , false, NA()},
    { 702, ".3g2"  , ".3g2" , "mpeg4"     , ""    , "176*144"  , "12"   ,   128000, "libopencore_amrnb",  10200, "1", "8000" , ""    , ""    , ""   , false, NA()},
    { 703, ".3g2"  , ".3g2" , "mpeg4"     , ""    , "176*144"  , "12"   ,   128000, "libfaac"          ,  48000, "2", "32000", ""    , ""    , ""   , false, NA()},
    { 704, ".3gp"  , ".3gp" , "mpeg4"     , ""    , "176*144"  , "12"   ,   128000, "libopencore_amrnb",  10200, "1", "8000" , ""    , ""    , ""   , false, NA()},
    { 705, ".3gp"  , ".3gp" , "mpeg4"     , ""    , "320*240"  , "15"   ,   128000, "libfaac"          ,  32000, "2", "16000", ""    , ""    , ""   , false, NA()},
    { 706, ".avi"  , ".avi" , "h263"      , ""    , "352*288"  , "15"   ,   256000, "libmp3lame"       , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    { 707, ".mp4"  , ".mp4" , "mpeg4"     , ""    , "352*288"  , "15"   ,   128000, "libfaac"          , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    { 708, ".amr"  , ".amr" , ""          , ""    , ""         , ""     ,       -1, "libopencore_amrnb",   7400, "1", "8000" , ""    , ""    , ""   , true , NA(sfVideoCodec, sfVideoTag, sfFrameRate, sfFrameAspectRatio, sfFrameSize, sfVideoBitrate, sfVideoFilters)},
    { 709, ".mp4"  , ".mp4" , "mpeg4"     , ""    , "352*288"  , "15"   ,   160000, "libfaac"          ,  64000, "2", "44100", ""    , ""    , ""   , false, NA()},
    { 710, ".mp4"  , ".mp4" , "mpeg4"     , ""    , "352*288"  , "12"   ,   128000, "libfaac"          ,  32000, "2", "32000", ""    , ""    , ""   , false, NA()},
    { 711, ".avi"  , ".avi" , "mpeg4"     , "DX50", "320*240"  , "25"   ,   256000, "libmp3lame"       , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    { 712, ".mov"  , ".mov" , ""          , ""    , "320*240"  , "25"   ,   256000, "libfaac"          , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    { 713, ".mp4"  , ".mp4" , "mpeg4"     , ""    , "176*144"  , "12"   ,   128000, "libfaac"          ,  32000, "2", "32000", ""    , ""    , ""   , false, NA()},
    { 800, ".mp4"  , ".mp4" , "libx264"   , ""    , "320*240"  , "25"   ,   768000, "libfaac"          , 192000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 801, ".mp4"  , ".mp4" , "libx264"   , ""    , "640*480"  , "25"   ,  1000000, "libfaac"          , 192000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 802, ".mp4"  , ".mp4" , "libx264"   , ""    , "1280*720" , "25"   ,  1000000, "libfaac"          , 192000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 803, ".mp4"  , ".mp4" , "mpeg4"     , ""    , "640*480"  , "25"   ,  1200000, "libfaac"          , 192000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 804, ".mp4"  , ".mp4" , "libxvid"   , ""    , "640*480"  , "25"   ,   600000, "libfaac"          , 192000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 900, ".mp4"  , ".mp4" , "libx264"   , ""    , "640*480"  , "29.97",  1200000, "libfaac"          , 192000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 901, ".mpeg" , ".mpeg", "mpeg2video", ""    , "1280*720" , "25"   ,  1200000, "ac3"              , 192000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 902, ".mpg"  , ".mpg" , "mpeg2video", ""    , "1280*720" , "25"   ,  1200000, "ac3"              , 192000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 903, ".mp4"  , ".mp4" , "mpeg4"     , ""    , "640*480"  , "25"   ,  1200000, "libmp3lame"       , 192000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 904, ".mp4"  , ".mp4" , "mpeg4"     , ""    , "1280*720" , "25"   ,  1200000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 905, ".wmv"  , ".wmv" , "wmv2"      , ""    , "640*480"  , "25"   ,  1200000, "wmav2"            , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 906, ".avi"  , ".avi" , "wmv2"      , ""    , "1280*720" , "25"   ,  1200000, "libmp3lame"       , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 907, ".avi"  , ".avi" , "msmpeg4v2" , ""    , "1280*720" , "25"   ,  1200000, "libmp3lame"       , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 908, ".avi"  , ".avi" , "msmpeg4"   , ""    , "1280*720" , "25"   ,  1200000, "libmp3lame"       , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    { 909, ".mp4"  , ".mp4" , "msmpeg4v1" , ""    , "1280*720" , "25"   ,  1200000, "libmp3lame"       , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    {1000, ".avi"  , ".avi" , "mpeg4"     , ""    , "480*272"  , "25"   ,  1000000, "libmp3lame"       , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    {1001, ".avi"  , ".avi" , "mpeg4"     , ""    , "720*480"  , "25"   ,  1000000, "libmp3lame"       , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    {1002, ".avi"  , ".avi" , "mpeg4"     , ""    , "320*240"  , "25"   ,   768000, "libmp3lame"       , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {1003, ".mp4"  , ".mp4" , "mpeg4"     , ""    , "320*240"  , "25"   ,   512000, "libfaac"          , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {1004, ".mp4"  , ".mp4" , "libx264"   , ""    , "320*240"  , "25"   ,   768000, "libfaac"          , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {1005, ".mp4"  , ".mp4" , "libxvid"   , ""    , "320*240"  , "25"   ,   768000, "libfaac"          , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {1006, ".wmv"  , ".wmv" , "wmv2"      , ""    , "320*240"  , "25"   ,  1000000, "wmav2"            , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {1007, ".avi"  , ".avi" , "mpeg4"     , ""    , "640*480"  , "25"   ,  1000000, "libmp3lame"       , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {1100, ".mp4"  , ".mp4" , "mpeg4"     , ""    , "320*240"  , "25"   ,   528000, "libmp3lame"       , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {1101, ".mp4"  , ".mp4" , "mpeg4"     , ""    , ""         , "25"   ,   768000, "libmp3lame"       , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {1102, ".mp4"  , ".mp4" , "libx264"   , ""    , ""         , "25"   ,  1200000, "libmp3lame"       , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {1103, ".mp4"  , ".mp4" , "libx264"   , ""    , "320*240"  , "25"   ,  1200000, "libfaac"          , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {1104, ".mp4"  , ".mp4" , "libx264"   , ""    , ""         , "25"   ,  1200000, "libmp3lame"       , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {1200, ".flv"  , ".flv" , ""          , ""    , ""         , "25"   ,  1200000, "libmp3lame"       , 128000, "2", "22050", ""    , ""    , ""   , false, NA()},
    {1201, ".swf"  , ".swf" , ""          , ""    , ""         , "25"   ,   528000, "libmp3lame"       , 128000, "2", "22050", ""    , ""    , ""   , false, NA()},
    {1202, ".flv"  , ""     , ""          , ""    , ""         , ""     ,       -1, "libmp3lame"       , 128000, "2", "22050", ""    , ""    , ""   , true , NA(sfFileExt, sfVideoCodec, sfVideoTag, sfFrameRate, sfFrameAspectRatio, sfFrameSize, sfVideoBitrate, sfVideoFilters)},
    {1203, ".swf"  , ""     , ""          , ""    , ""         , ""     ,       -1, "libmp3lame"       , 128000, "2", "22050", ""    , ""    , ""   , true , NA(sfFileExt, sfVideoCodec, sfVideoTag, sfFrameRate, sfFrameAspectRatio, sfFrameSize, sfVideoBitrate, sfVideoFilters)},
    {1300, ".mp4"  , ".mp4" , "mpeg4"     , ""    , "640*480"  , "30"   ,  1200000, "libfaac"          , 128000, "2", "32000", ""    , ""    , ""   , false, NA()},
    {1301, ".mp4"  , ".mp4" , "libx264"   , ""    , "720*576"  , "30"   ,  1200000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    {1302, ".mp4"  , ".mp4" , "libxvid"   , ""    , "640*480"  , "30"   ,  1200000, "libfaac"          , 128000, "2", "24000", ""    , ""    , ""   , false, NA()},
    {1303, ".mp4"  , ".mp4" , "libx264"   , ""    , "720*576"  , "30"   ,  1200000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    {1304, ".mp4"  , ".mp4" , "mpeg4"     , ""    , "640*480"  , "25"   ,  1200000, "libfaac"          , 128000, "2", "24000", ""    , ""    , ""   , false, NA()},
    {1305, ".mp4"  , ".mp4" , "mpeg4"     , "DX50", "640*480"  , "25"   ,  1200000, "libfaac"          , 128000, "2", "24000", ""    , ""    , ""   , false, NA()},
    {1400, ".mpg"  , ".mpg" , "mpeg1video", ""    , ""         , "25"   ,   528000, ""                 , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {1401, ".mpg"  , ".mpg" , "mpeg1video", ""    , ""         , "25"   ,   528000, ""                 , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {1402, ".mpg"  , ".mpg" , "mpeg2video", ""    , ""         , "25"   ,   816000, ""                 , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {1403, ".mp4"  , ".mp4" , "mpeg4"     , ""    , ""         , "25"   ,   816000, "libmp3lame"       , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {1404, ".mpg"  , ".mpg" , "mpeg2video", ""    , "1280*720" , "25"   ,  1600000, "libfaac"          , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    {1405, ".mp4"  , ".mp4" , "mpeg4"     , ""    , "1280*720" , "25"   ,  1600000, "libmp3lame"       , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    {1406, ".mpg"  , ".mpg" , "mpeg2video", ""    , ""         , "25"   ,   816000, ""                 , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {1407, ".mpg"  , ".mpg" , "mpeg2video", ""    , ""         , "25"   ,   816000, ""                 , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {1408, ".mpg"  , ""     , ""          , ""    , ""         , ""     ,    -1000, ""                 ,  -1000, "" , ""     , ""    , "dvd" , "PAL", false, NA(sfFileExt, sfVideoFilters, sfCopyTimestamp)},
    {1409, ".mpg"  , ""     , ""          , ""    , ""         , ""     ,    -1000, ""                 ,  -1000, "" , ""     , ""    , "svcd", "PAL", false, NA(sfFileExt, sfVideoFilters, sfCopyTimestamp)},
    {1410, ".mpg"  , ""     , ""          , ""    , ""         , ""     ,    -1000, ""                 ,  -1000, "" , ""     , ""    , "vcd" , "PAL", false, NA(sfFileExt, sfVideoFilters, sfCopyTimestamp)},
    {1500, ".swf"  , ".swf" , ""          , ""    , ""         , "25"   ,   528000, "libmp3lame"       , 128000, "2", "22050", ""    , ""    , ""   , false, NA()},
    {1501, ".swf"  , ".swf" , ""          , ""    , ""         , "25"   ,   528000, "libmp3lame"       , 128000, "2", "22050", ""    , ""    , ""   , false, NA()},
    {1502, ".swf"  , ".swf" , ""          , ""    , ""         , "25"   ,   528000, "libmp3lame"       , 128000, "2", "22050", ""    , ""    , ""   , false, NA()},
    {1503, ".swf"  , ".swf" , ""          , ""    , ""         , "25"   ,   528000, "libmp3lame"       , 128000, "2", "22050", ""    , ""    , ""   , false, NA()},
    {1504, ".flv"  , ".flv" , ""          , ""    , ""         , "25"   ,  1200000, "libmp3lame"       , 128000, "2", "22050", ""    , ""    , ""   , false, NA()},
    {1505, ".swf"  , ""     , ""          , ""    , ""         , ""     ,       -1, "libmp3lame"       , 128000, "2", "22050", ""    , ""    , ""   , true , NA(sfFileExt, sfVideoCodec, sfVideoTag, sfFrameRate, sfFrameAspectRatio, sfFrameSize, sfVideoBitrate, sfVideoFilters)},
    {1506, ".flv"  , ""     , ""          , ""    , ""         , ""     ,       -1, "libmp3lame"       , 128000, "2", "22050", ""    , ""    , ""   , true , NA(sfFileExt, sfVideoCodec, sfVideoTag, sfFrameRate, sfFrameAspectRatio, sfFrameSize, sfVideoBitrate, sfVideoFilters)},
    {1600, ".avi"  , ".avi" , "mpeg4"     , "DX50", ""         , "25"   ,   816000, "libmp3lame"       , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {1601, ".avi"  , ".avi" , "libx264"   , ""    , "1280*720" , "25"   ,  1600000, "libmp3lame"       , 256000, "2", "48000", ""    , ""    , ""   , false, NA()},
    {1602, ".avi"  , ".avi" , "mpeg4"     , "XVID", ""         , "25"   ,   816000, "libmp3lame"       , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {1603, ".avi"  , ".avi" , "libxvid"   , ""    , ""         , "25"   ,   816000, "libmp3lame"       , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {1604, ".avi"  , ".avi" , "mpeg4"     , "DX50", ""         , "25"   ,   816000, "libmp3lame"       , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {1605, ".avi"  , ".avi" , "mpeg4"     , "XVID", ""         , "25"   ,   816000, "libmp3lame"       , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {1606, ".avi"  , ".avi" , "libxvid"   , ""    , "1280*720" , "25"   ,  1600000, "libmp3lame"       , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    {1700, ".mkv"  , ".mkv" , "mpeg4"     , ""    , ""         , "25"   ,   816000, "libmp3lame"       , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {1701, ".mkv"  , ".mkv" , "libx264"   , ""    , "1280*720" , "25"   ,  1600000, "libmp3lame"       , 256000, "2", "48000", ""    , ""    , ""   , false, NA()},
    {1702, ".mkv"  , ".mkv" , "mpeg4"     , "XVID", ""         , "25"   ,   816000, "libmp3lame"       , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {1703, ".mkv"  , ".mkv" , "libxvid"   , ""    , ""         , "25"   ,   816000, "libmp3lame"       , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {1704, ".mkv"  , ".mkv" , "mpeg4"     , "DX50", ""         , "25"   ,   816000, "libmp3lame"       , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {1705, ".mkv"  , ".mkv" , "mpeg4"     , "XVID", ""         , "25"   ,   816000, "libmp3lame"       , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {1706, ".mkv"  , ".mkv" , "libxvid"   , ""    , "1280*720" , "25"   ,  1600000, "libmp3lame"       , 128000, "2", "48000", ""    , ""    , ""   , false, NA()},
    {2000, ".3gp"  , ".3gp" , "mpeg4"     , ""    , "176*144"  , "12"   ,   128000, "libopencore_amrnb",  10200, "1", "8000" , ""    , ""    , ""   , false, NA()},
    {2001, ".3gp"  , ".3gp" , "h263"      , ""    , "176*144"  , "12"   ,   128000, "libfaac"          ,  48000, "2", "16000", ""    , ""    , ""   , false, NA()},
    {2002, ".3g2"  , ".3g2" , "mpeg4"     , ""    , "176*144"  , "12"   ,   128000, "libopencore_amrnb",  10200, "1", "8000" , ""    , ""    , ""   , false, NA()},
    {2003, ".3g2"  , ".3g2" , "mpeg4"     , ""    , "176*144"  , "12"   ,   128000, "libfaac"          ,  48000, "2", "32000", ""    , ""    , ""   , false, NA()},
    {2004, ".3gp"  , ".3gp" , "mpeg4"     , ""    , "176*144"  , "12"   ,   128000, "libopencore_amrnb",  10200, "1", "8000" , ""    , ""    , ""   , false, NA()},
    {2005, ".3gp"  , ".3gp" , "mpeg4"     , ""    , "320*240"  , "15"   ,   128000, "libfaac"          ,  32000, "2", "16000", ""    , ""    , ""   , false, NA()},
    {2006, ".avi"  , ".avi" , "h263"      , ""    , "352*288"  , "15"   ,   256000, "libmp3lame"       , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {2007, ".mp4"  , ".mp4" , "mpeg4"     , ""    , "352*288"  , "15"   ,   128000, "libfaac"          , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {2008, ".amr"  , ".amr" , ""          , ""    , ""         , ""     ,       -1, "libopencore_amrnb",   7400, "1", "8000" , ""    , ""    , ""   , true , NA(sfVideoCodec, sfVideoTag, sfFrameRate, sfFrameAspectRatio, sfFrameSize, sfVideoBitrate, sfVideoFilters)},
    {2009, ".mp4"  , ".mp4" , "mpeg4"     , ""    , "352*288"  , "15"   ,   160000, "libfaac"          ,  64000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {2010, ".mp4"  , ".mp4" , "mpeg4"     , ""    , "352*288"  , "12"   ,   128000, "libfaac"          ,  32000, "2", "32000", ""    , ""    , ""   , false, NA()},
    {2011, ".avi"  , ".avi" , "mpeg4"     , "DX50", "320*240"  , "25"   ,   256000, "libmp3lame"       , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {2012, ".mov"  , ".mov" , ""          , ""    , "320*240"  , "25"   ,   256000, "libfaac"          , 128000, "2", "44100", ""    , ""    , ""   , false, NA()},
    {2013, ".mp4"  , ".mp4" , "mpeg4"     , ""    , "176*144"  , "12"   ,   128000, "libfaac"          ,  32000, "2", "32000", ""    , ""    , ""   , false, NA()},
};
// Ties the table to the 161 keys of KeyTable by number. Sort order is not checked at compile time,
// and a row out of place can make FindRow miss keys that are present, so insert new rows by key
// and not at the end.
static_assert(std::size(SettingsRows) == 161);

// ---------------------------------------------------------------------------------------------------------
// The main window's variant.

constexpr TGroupItem MainGroups[] = {
    {"rOde格式", 12},
    {"iPhone格式", 4},
    {"iPod格式", 3},
    {"Android格式", 19},
    {"PSP格式", 5},
    {"3GP格式", 6},
    {"APPLE格式", 7},
    {"XboX格式", 8},
    {"PMP格式", 9},
    {"高清格式", 2},
    {"MP4格式", 10},
    {"Flash格式", 11},
    {"MPG格式", 13},
    {"SWF格式", 14},
    {"AVI格式", 15},
    {"MKV格式", 16},
    {"视频格式", 0},
    {"音频格式", 1},
};

// Item maker of the main variant. The caption goes into the first text and the second stays empty,
// while the legacy maker fills the first with the description and the second with the title. The
// image alternates with the position: 0, 1, 0, 1. The key is not needed, but the parameter stays
// so that the signature fits the one a variant stores.
TFormatItem MainFormatItem(int, int Position, std::string_view Caption) { return {Caption, {}, Position % 2}; }

}  // namespace

// Values are matched by position: groups, item maker, preset overrides, settings overrides, then
// two flags. Both override lists are empty, so the two getters below return the table rows
// unchanged for this variant. MainGroups and the function it refers to have static lifetime, which
// a variant relies on when it keeps a view of them.
const TCatalogueVariant MainCatalogue = {MainGroups, MainFormatItem, {}, {}, true, true};

// Element i belongs to the list id i, so a caller turns a cell into text in two steps: {LFPS01, 9}
// leads to element 30, "FPS01", and its item 9 is "25.00". The returned span looks into static
// data and can be kept.
std::span<const TPresetList> PresetLists() { return PresetListTable; }

// Looks up the captions of one group. The result is empty both for a code outside the table and
// for the unused codes 17 and 18, so a caller can loop over it without checking the code first,
// but cannot tell the two cases apart.
std::span<const std::string_view> FormatList(int GroupCode)
{
    // The accepted codes are 0 to 19. The negative test is needed because FormatCaption passes -1
    // for keys below 100. The size is cast to int so that the comparison is between signed values.
    if (GroupCode < 0 || GroupCode >= int(std::size(FormatLists))) return {};
    // Converts to a span by value. It is a small view of an array with static storage, so
    // returning it leaves no dangling reference.
    return FormatLists[GroupCode];
}

// Hands out the keys in ascending order. For each of them GetOptionPresets and GetProfileSettings
// find a row and FormatCaption finds a text, which makes this the list to walk when the whole
// catalogue is to be visited.
std::span<const int16_t> CatalogueKeys() { return KeyTable; }

namespace {

// Shared search for the tables whose rows have a Key: presets, settings and legacy items. The rows
// must be sorted ascending; if a key occurred twice, the first row would be returned. The result
// points into the table passed in and is null when the key is absent. Callers name Row explicitly,
// because it cannot be deduced from an array that still has to become a span.
template <typename Row>
const Row* FindRow(std::span<const Row> Rows, int Key)
{
    // Finds the first row whose key is not below the one wanted, in a number of steps that grows
    // with the logarithm of the table size. The row's int16_t key is widened to int for the
    // comparison, so a large Key is not cut down and cannot match a row by wrapping.
    auto it = std::lower_bound(Rows.begin(), Rows.end(), Key, [](const Row& r, int k) { return r.Key < k; });
    // The position found may belong to a larger key: 1800 stops at row 2000 in PresetRows, and
    // 2014 runs to the end. So the end is tested first, before the row is read, and then the key
    // is compared.
    return it != Rows.end() && it->Key == Key ? &*it : nullptr;
}

}  // namespace

// Splits a key into its list and position without a table search. For 1203, 1203 / 100 - 1 gives
// GroupCode 11 and 1203 % 100 gives position 3, the audio-only SWF entry of Formats11. Unknown
// keys yield an empty view, which serves as the not-found result.
std::string_view FormatCaption(int Key)
{
    // Needed because division and remainder keep the sign in C++. For -150 the position would be
    // -50, which passes the test against a list size of 0 below and would index before the start
    // of the list.
    if (Key < 0) return {};
    // Keys 0 to 99 give -1 here, and keys from 2100 on give 20 or more. FormatList answers both
    // with an empty list, so no range test is repeated.
    auto list = FormatList(Key / 100 - 1);
    int pos = Key % 100;
    // With an empty list the size is 0 and the test fails for each position, so 1800 returns an
    // empty view. A position past the end does too: 1204 has position 4, and Formats11 holds four
    // entries, 0 to 3.
    return pos < int(list.size()) ? list[pos] : std::string_view();
}

// Fills Presets in three stages: find the row, follow SameAs, then lay the variant's overrides on
// top. It returns false for an unknown key and leaves Presets as it was, so a caller must look at
// the result before using the structure.
bool GetOptionPresets(const TCatalogueVariant& Variant, int Key, TOptionPresets& Presets)
{
    // The lookup is by the key asked for, not by the key it may borrow from, so a borrowing format
    // still has to have its own row in the table.
    const TPresetRow* row = FindRow<TPresetRow>(PresetRows, Key);
    if (!row) return false;
    // Swaps the row before anything is read, so cells and AudioOnly both come from the lending
    // row: 1701 takes over the cells of 1601. The pointer is used next without a null test, so
    // SameAs must name a key that exists. If the lending row had a SameAs too, its blank cells
    // would be copied, as there is no second step.
    if (row->SameAs != 0) row = FindRow<TPresetRow>(PresetRows, row->SameAs);
    // The order of the columns in TPresetRow is translated into combo indexes here, one line each.
    // A new combo needs a column, a line here and a value in each row that has its own cells.
    Presets.Cells[ocResolution] = row->Resolution;
    Presets.Cells[ocVideoBitrate] = row->VideoBitrate;
    Presets.Cells[ocFrameRate] = row->FrameRate;
    Presets.Cells[ocAudioBitrate] = row->AudioBitrate;
    Presets.Cells[ocSampleRate] = row->SampleRate;
    Presets.Cells[ocAspect] = row->Aspect;
    Presets.AudioOnly = row->AudioOnly;
    // Overrides come last so that they win over the table. They are compared with the requested
    // Key, not with the lending row's: the legacy entry for 700 turns {LABR03, 4}, "7.4 kbps",
    // into {LABR02, 5}, "12 kbps", but does not reach 2000, which borrows from 700. Should two
    // entries name the same key and combo, the later one stays.
    for (const TPresetOverride& o : Variant.PresetOverrides)
        if (o.Key == Key) Presets.Cells[o.Combo] = o.Cell;
    return true;
}

// Works on a copy: the table row is copied into Settings, and the variant's entries then replace
// single fields. The constant table is not touched, so the same key can be asked for with either
// variant in turn. False means that the key is unknown and Settings has been left as it was.
bool GetProfileSettings(const TCatalogueVariant& Variant, int Key, TProfileSettings& Settings)
{
    // SettingsRows has a full row for each key and no borrowing step, so formats that share
    // presets can still differ in settings: 1600 and 1700 have equal preset cells but write ".avi"
    // and ".mkv".
    const TProfileSettings* row = FindRow<TProfileSettings>(SettingsRows, Key);
    if (!row) return false;
    // Replaces the whole structure, including the Unassigned mask, so nothing from an earlier call
    // is left in it. This has to come before the overrides, which would otherwise be lost.
    Settings = *row;
    for (const TSettingsOverride& o : Variant.SettingsOverrides) {
        // The scan goes on after a match because a key can have several entries, one per field:
        // 700 has three and 702 has four. The entries need no particular order, except that the
        // last one for a field wins.
        if (o.Key != Key) continue;
        // A field that gets a value must no longer be marked as left alone, otherwise a reader of
        // the mask would skip the new value. Clearing a bit that is not set changes nothing, so
        // this can be done for every entry without a test.
        Settings.Unassigned &= ~SettingsFieldBit(o.Field);
        // Maps a field id to its member and picks Text or Number as the source. There is no
        // default branch: a new field without a case would have its bit cleared above while its
        // value stayed as it was in the table, so add the case together with the enumerator.
        switch (o.Field) {
        case sfOutputExt: Settings.OutputExt = o.Text; break;
        case sfFileExt: Settings.FileExt = o.Text; break;
        case sfVideoCodec: Settings.VideoCodec = o.Text; break;
        case sfVideoTag: Settings.VideoTag = o.Text; break;
        case sfFrameRate: Settings.FrameRate = o.Text; break;
        case sfFrameAspectRatio: Settings.FrameAspectRatio = o.Text; break;
        case sfFrameSize: Settings.FrameSize = o.Text; break;
        // The bitrates are numbers, so the entry's Text is ignored. The unit is the table's, bits
        // per second: a rate of 12 kbps is written as 12000.
        case sfVideoBitrate: Settings.VideoBitrate = o.Number; break;
        case sfVideoFilters: Settings.VideoFilters = o.Text; break;
        case sfAudioCodec: Settings.AudioCodec = o.Text; break;
        case sfAudioChannels: Settings.AudioChannels = o.Text; break;
        case sfAudioSampleRate: Settings.AudioSampleRate = o.Text; break;
        case sfAudioVolume: Settings.AudioVolume = o.Text; break;
        case sfAudioBitrate: Settings.AudioBitrate = o.Number; break;
        case sfNormType: Settings.NormType = o.Text; break;
        case sfCopyTimestamp: Settings.CopyTimestamp = o.Text; break;
        case sfFileFormat: Settings.FileFormat = o.Text; break;
        case sfTargetType: Settings.TargetType = o.Text; break;
        // The flag travels in Number as well: 0 keeps video on and any other value switches it
        // off. Text has no effect for this field.
        case sfDisableVideo: Settings.DisableVideo = o.Number != 0; break;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// The legacy settings dialog's variant: twelve groups whose positions are the GroupCodes 0 to 11, format
// items that carry a title and a one-line description, and a few formats with other encoder settings.

namespace {

// Offers GroupCodes 0 to 11, that is keys 100 to 1203, which is the range that LegacyFormatRows
// describes. A further group would need its item rows too, otherwise LegacyFormatItem falls back
// to the bare caption with image -1.
constexpr TGroupItem LegacyGroups[] = {
    {"常用视频", 0}, {"常用音频", 1}, {"HD视频", 2},  {"iPod视频", 3},  {"iPhone视频", 4}, {"PSP视频", 5},
    {"3GP视频", 6},  {"APPLE视频", 7}, {"XboX视频", 8}, {"PMP视频", 9}, {"MP4视频", 10},   {"Flash视频", 11},
};

// One legacy format item. Title is empty where the item's title is the catalogue's caption of the key.
struct TLegacyFormatRow {
    // Sort key for FindRow, as in the other tables.
    int16_t Key;
    // Rows 202, 211 and 702 have their own title; the others leave it empty, so a later change to
    // a caption in the format lists reaches them without an edit here.
    std::string_view Title;
    // Shown text only; the sizes and codecs it mentions are not read by the code and do not affect
    // the conversion.
    std::string_view Description;
    // The values in the table run from 0 to 26. The value -1 is kept for keys without a row.
    int8_t ImageIndex;
};

// One row for each of the 109 keys from 100 to 1203, in ascending order as FindRow needs. The
// image numbers are not derived from the position: the first two groups count from 0, while later
// groups reuse numbers between 20 and 26, so each new row needs its number set by hand.
constexpr TLegacyFormatRow LegacyFormatRows[] = {
    { 100, {}, "AVI最常用的视频格式,语音和影像同步组合在一起的文件格式", 0},
    { 101, {}, "为网络广播和视频通信制定的压缩标准,有很小的体积和清晰的画质", 1},
    { 102, {}, "DivX采用MPEG-4技术来压缩的数字多媒体格式,有接近DVD的画质和完美的音质", 2},
    { 103, {}, "MOV即QuickTime影片格式，它是Apple公司开发的音频视频文件格式", 3},
    { 104, {}, "XviD是世界上最流行的视频编码,很多电影是用XviD压制的", 4},
    { 105, {}, "Matroska是一种新的多媒体封装格式 ，有超清晰的画面，和完美的音质", 5},
    { 106, {}, "工业级标准而设计的压缩格式，具有VHS的画质和接近CD的音质", 6},
    { 107, {}, "工业级标准而设计的压缩格式，具有广播级的视频画质和CD的音质", 7},
    { 108, {}, "微软制定的高级流媒体视频格式，被广泛用于网络", 8},
    { 109, {}, "3GP是一种3G流媒体的视频编码格式，手机支持的视频格式", 9},
    { 110, {}, "WMV是微软推出的一种流媒体格式,WMV格式的体积非常小,很适合在网上播放和传输", 10},
    { 111, {}, "DVD-数字视频光盘通,常用来播放标准电视机清晰度的电影,高质量的音乐", 11},
    { 112, {}, "SVCD采用MPEG-2压缩,比VCD视频有更好的视频质量", 12},
    { 113, {}, "可以在VCD机上直接播放,也可以在配置了光驱的电脑中播放。", 13},
    { 114, {}, "RealNetWorks推出的一种流媒体格式,低码率,很适合在网上播放和传输", 14},
    { 200, {}, "最流行的音频格式,具有体积小,音质高的特点,几乎成为网上音乐的代名词", 0},
    { 201, {}, "微软公司推出的与MP3格式齐名的一种新的音频格式", 1},
    { 202, "WAV - 波形音频格式(*.wav) ", "WAV为微软公司开发的波形声音文件格式", 2},
    { 203, {}, "高级声音数据设计的文件压缩格式,与Mp3类似,苹果公司的ipod,iPhone支持的音频格式", 3},
    { 204, {}, "M4A是MPEG4音频标准的文件,几乎所有支持MPEG4音频的软件都支持m4a音频", 4},
    { 205, {}, "OGG是一种常见的格式，在音乐软件、游戏音效、便携播放器、网络浏览器上都得到广泛支持", 5},
    { 206, {}, "RealNetworks制定的流媒体音频格式,便于网络传输的音频格式", 6},
    { 207, {}, "杜比数字AC-3是杜比公司开发的新一代家庭影院多声道数字音频系统。", 7},
    { 208, {}, "AIFF是音频交换文件格式是Apple公司开发的声音文件格式,广泛应用于各种专业的音频软件中", 8},
    { 209, {}, "MPEG Layer-2音频格式，具有CD级别的音质", 9},
    { 210, {}, "FLAC是一套著名的无损压缩编码,所以还原CD音乐光盘音质", 10},
    { 211, "ALAC-Apple Lossless无损音频格式(*.alac) ", "ALAC是流行的Apple Lossless无损音频格,ALAC是一种无损压缩音频技术,具有完美的CD音质", 11},
    { 212, {}, "AMR是流行的手机数字音乐文件格式之一", 12},
    { 300, {}, "高清晰AVI视频格式(DivX视频编码)", 20},
    { 301, {}, "高清晰AVI视频格式(XviD视频编码)", 21},
    { 302, {}, "高清晰H264视频格式(H264 AVC视频编码)", 21},
    { 303, {}, "高清MPEG-4视频格式)", 21},
    { 304, {}, "高清MOV视频格式(QuickTime苹果视频格式)", 21},
    { 305, {}, "微软高清晰ASF视频格式(高级流视频格式)", 21},
    { 306, {}, "微软高清晰WMV视频格式(高级流视频格式)", 21},
    { 307, {}, "高清DVD视频格式", 21},
    { 308, {}, "高清MPEG-2视频格式", 21},
    { 309, {}, "高清MKV视频格式", 21},
    { 400, {}, "为iPod优化的MPEG-4视频预置方案.(320*240高质量)", 20},
    { 401, {}, "为iPod优化的MPEG-4视频预置方案.(320*240高压缩)", 21},
    { 402, {}, "为iPod优化的MPEG-4视频预置方案.(320*240标准)", 21},
    { 403, {}, "为iPod优化的电视TV视频预置方案.", 21},
    { 404, {}, "为iPod Video2优化的(640X480)视频预置方案.(640X480标准)", 21},
    { 405, {}, "为iPod Video2优化的(640X480)视频预置方案.(640X480高清晰)", 21},
    { 406, {}, "为iPod Video2优化的(640X480)视频预置方案.(640X480高压缩)", 21},
    { 407, {}, "为iPod touch优化的MPEG-4视频预置方案.", 21},
    { 408, {}, "为iPod touch优化的MPEG-4视频预置方案.(480P)", 21},
    { 409, {}, "为iPod touch优化的MPEG-4视频预置方案.(高清晰)", 21},
    { 410, {}, "为iPod touch优化的MPEG-4视频预置方案.(高压缩)", 21},
    { 411, {}, "为iPod touch优化的MPEG-4视频预置方案.(宽频)", 21},
    { 412, {}, "为iPod touch优化的MPEG-4视频预置方案.(320*240)", 21},
    { 413, {}, "为iPod touch优化的MPEG-4视频预置方案.(480X320)", 21},
    { 500, {}, "为iPhone优化的MPEG-4视频预置方案.", 20},
    { 501, {}, "为iPhone优化的MPEG-4视频预置方案.(480P)", 21},
    { 502, {}, "为iPhone优化的MPEG-4视频预置方案.(宽屏)", 20},
    { 503, {}, "为iPhone优化的MPEG-4视频预置方案.(高清晰)", 21},
    { 504, {}, "为iPhone优化的MPEG-4视频预置方案.(320*240)", 20},
    { 505, {}, "为iPhone优化的MPEG-4视频预置方案.(480*320)", 21},
    { 600, {}, "为PSP优化的MPEG-4视频预置方案.", 20},
    { 601, {}, "为PSP优化的AVC MPEG-4视频预置方案.", 21},
    { 602, {}, "为PSP优化的MPEG-4视频预置方案.(高清晰)", 20},
    { 603, {}, "为PSP优化的MPEG-4视频预置方案.(高压缩)", 21},
    { 604, {}, "为PSP优化的MPEG-4视频预置方案.(480P)", 20},
    { 700, {}, "第三代合作伙伴项目3GPP制定的多媒体格式，手机视频格式.(AMR音频)", 20},
    { 701, {}, "第三代合作伙伴项目3GPP制定的多媒体格式，手机视频格式.(AAC音频)", 20},
    { 702, "3GPP2 -  第三代合作项目2-3G2视频+AMR音频(*.3g2))", "第三代合作伙伴项目2-3GPP2制定的多媒体格式，手机视频格式.(AMR音频)", 21},
    { 703, {}, "第三代合作伙伴项目2-3GPP2制定的多媒体格式，手机视频格式.(AAC音频)", 21},
    { 704, {}, "为黑莓手机优化的AMR音频预置方案.(AMR音频)", 20},
    { 705, {}, "为黑莓手机优化的3GPP视频预置方案.(AAC音频)", 21},
    { 706, {}, "为黑莓手机优化的AVI视频预置方案.", 20},
    { 707, {}, "为黑莓手机优化的MPEG-4视频预置方案.", 21},
    { 708, {}, "为黑莓手机优化的AMR音频格式预置方案.", 21},
    { 709, {}, "为智能手机手机优化的MP4视频预置方案.(如诺基亚等)", 21},
    { 710, {}, "为常用手机优化的MP4视频预置方案.(如索爱/三星/摩托罗拉等)", 21},
    { 711, {}, "为常用手机优化的AVI视频预置方案.", 21},
    { 712, {}, "为手机优化的MOV视频预置方案.", 21},
    { 713, {}, "为手机优化的MP4视频预置方案.", 21},
    { 800, {}, "为Apple TV优化的MPEG-4 H264视频预置方案.(320X240)", 22},
    { 801, {}, "为Apple TV优化的MPEG-4 H264视频预置方案.(640X480)", 23},
    { 802, {}, "为Apple TV优化的MPEG-4 H264视频预置方案.(1280X720)", 24},
    { 803, {}, "为Apple TV优化的MPEG-4 H264视频预置方案.(640X480高清晰)", 25},
    { 804, {}, "为Apple TV优化的MPEG-4视频预置方案.(640X480高压缩)", 26},
    { 900, {}, "Xbox360支持AVC/H.264视频文件.", 22},
    { 901, {}, "为Xbox360优化的高清晰MPEG-2视频预置方案.", 23},
    { 902, {}, "为Xbox360优化的高清晰MPEG-2视频预置方案.", 24},
    { 903, {}, "为Xbox360优化的MP4视频预置方案.", 25},
    { 904, {}, "为Xbox360优化的MP4视频预置方案.(高清晰)", 26},
    { 905, {}, "为Xbox360优化的WMV视频预置方案.", 21},
    { 906, {}, "为Xbox360优化的WMV视频预置方案.(高清晰)", 21},
    { 907, {}, "为Xbox360优化的AVI视频预置方案.(高清晰).", 21},
    { 908, {}, "为Xbox360优化的AVI视频预置方案.(微软编码1).", 21},
    { 909, {}, "为Xbox360优化的AVI视频预置方案.(微软编码2).", 21},
    {1000, {}, "为爱可视AV500/GMini402优化的MPEG-4视频预置方案", 22},
    {1001, {}, "为爱可视AV700优化的MPEG-4视频预置方案", 23},
    {1002, {}, "为Creative Zen Vision优化的MPEG-4视频预置方案", 24},
    {1003, {}, "为微软Zune优化的MPEG-4 AVC视频预置方案", 25},
    {1004, {}, "为微软Zune优化的MPEG-4 AVC视频预置方案", 26},
    {1005, {}, "为微软Zune优化的MPEG-4视频预置方案", 21},
    {1006, {}, "为微软Zune优化的WMV多媒体视频预置方案", 21},
    {1007, {}, "为iRiver PMP-100优化的MPEG-4视频预置方案", 21},
    {1100, {}, "为各种MP4机优化的MPEG-4视频预置方案", 22},
    {1101, {}, "为电脑上使用的MP4优化的MPEG-4视频预置方案", 23},
    {1102, {}, "MPEG-4视频预置方案(高清晰编码格式)", 24},
    {1103, {}, "MPEG-4 AVC视频预置方案", 25},
    {1104, {}, "优化的MPEG-4视频预置方案(H264高清晰编码)", 26},
    {1200, {}, "在线视频网站常用的视频预置方案如(优酷、酷六、土豆网)", 22},
    {1201, {}, "最常用的FLASH动画视频预置方案，动画格式为SWF文件", 23},
    {1202, {}, "在线视频网站常用的视频预置方案如(优酷、酷六、土豆网)(音频格式)", 24},
    {1203, {}, "最常用的FLASH动画视频预置方案，动画格式为SWF文件(音频格式)", 25},
};
// Equals the sum of the first twelve format lists: 15, 13, 10, 14, 6, 5, 14, 5, 10, 8, 5 and 4.
// When a format is added to one of those lists, this count and the table have to grow with it.
static_assert(std::size(LegacyFormatRows) == 109);

// Item maker of the legacy variant. It works from the key and ignores the position, the reverse of
// MainFormatItem. Caption is expected to be the catalogue's text for the same key, since it is
// used as the title wherever the row has none.
TFormatItem LegacyFormatItem(int Key, int, std::string_view Caption)
{
    const TLegacyFormatRow* row = FindRow<TLegacyFormatRow>(LegacyFormatRows, Key);
    // A key without a row, such as 1300, is still usable: it gets an empty description, the
    // caption as its title and -1 as the image.
    if (!row) return {{}, Caption, -1};
    // The description comes first and the title second. For 100 the title is empty and Caption is
    // used; for 211 the row's own title replaces the catalogue's caption, in step with the "alac"
    // codec that the settings overrides give that key.
    return {row->Description, row->Title.empty() ? Caption : row->Title, row->ImageIndex};
}

// The 3GP formats with AMR audio offer the audio bitrates of 109 (default "12 kbps"); 708 keeps its list.
constexpr TPresetOverride LegacyPresetOverrides[] = {
    {700, ocAudioBitrate, {LABR02, 5}},
    {702, ocAudioBitrate, {LABR02, 5}},
    {704, ocAudioBitrate, {LABR02, 5}},
};

// Each entry changes one field of one key and fills either the text or the number, depending on
// the field: codecs and extensions are text, bitrates are numbers. For 700 the result is h263
// instead of mpeg4, libamr_nb instead of libopencore_amrnb, and 12000 instead of 10200. For 211
// FileExt and the audio codec change, while OutputExt keeps the ".m4a" of the table.
constexpr TSettingsOverride LegacySettingsOverrides[] = {
    {211, sfFileExt, ".alac", 0},      {211, sfAudioCodec, "alac", 0},
    {700, sfVideoCodec, "h263", 0},    {700, sfAudioCodec, "libamr_nb", 0}, {700, sfAudioBitrate, {}, 12000},
    {702, sfOutputExt, ".3gp", 0},     {702, sfFileExt, ".3gp", 0},         {702, sfAudioCodec, "libamr_nb", 0},
    {702, sfAudioBitrate, {}, 12000},  {704, sfAudioCodec, "libamr_nb", 0},
};

}  // namespace

// Uses the same tables as MainCatalogue; the differences lie in what is passed here: its own
// groups, an item maker with descriptions, two override lists and both flags false instead of
// true. The values are matched by position, so a member added to TCatalogueVariant has to be
// considered in both definitions.
const TCatalogueVariant LegacyCatalogue = {LegacyGroups,         LegacyFormatItem, LegacyPresetOverrides,
                                           LegacySettingsOverrides, false,         false};
