// UTF-8 helpers over Chinese text, 4-byte characters and invalid bytes.
#include <gtest/gtest.h>

#include "SysUtils.h"

#include <vector>

namespace {

// "中文" (3 bytes each), "😀" (4 bytes), a stray continuation byte, a truncated 3-byte sequence,
// an overlong "/", an encoded surrogate and a value above U+10FFFF.
const std::string kZh = "\xE4\xB8\xAD\xE6\x96\x87";
const std::string kEmoji = "\xF0\x9F\x98\x80";
const std::string kStray = "\x80";
const std::string kTruncated = "\xE4\xB8";
const std::string kOverlong = "\xC0\xAF";
const std::string kSurrogate = "\xED\xA0\x80";
const std::string kTooBig = "\xF4\x90\x80\x80";

// A well-formed sequence counts as one and each byte outside one counts as one by itself. The
// truncated pair gives 2, the five bytes from F8 give 5, and the last case gives 2 + 1 + 1 = 4.
TEST(Utf8, LengthCountsCodePointsAndEachInvalidByte)
{
    struct Case {
        std::string text;
        int length;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {kZh, 2},
        {"a" + kEmoji + "b", 3},
        {kStray, 1},
        {kTruncated, 2},
        {kTruncated + "a", 3},
        {kOverlong, 2},
        {kSurrogate, 3},
        {kTooBig, 4},
        {"\xF8\x88\x80\x80\x80", 5},
        {kZh + kStray + kEmoji, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8Length(c.text), c.length) << c.text;
}

TEST(Utf8, CopyDeleteInsertPosUseCodePointIndexes)
{
    // Indexes start at 1 and count code points, with the stray byte taking a place of its own: a
    // is 1, the emoji 4, <80> 5 and z 6. The string has 6 code points in 13 bytes.
    const std::string s = "a" + kZh + kEmoji + kStray + "z"; // a 中 文 😀 <80> z
    EXPECT_EQ(Utf8Copy(s, 2, 2), kZh);
    EXPECT_EQ(Utf8Copy(s, 0, 2), "a\xE4\xB8\xAD");  // index < 1 counts as 1
    EXPECT_EQ(Utf8Copy(s, 4, 100), kEmoji + kStray + "z");
    EXPECT_EQ(Utf8Copy(s, 5, 1), kStray);         // invalid bytes survive
    EXPECT_EQ(Utf8Copy(s, 7, 1), "");
    EXPECT_EQ(Utf8Copy(s, 2, -1), "");

    std::string d = s;
    // Removes code points 3 and 4, which are 7 bytes (3 for the second Chinese character, 4 for
    // the emoji).
    Utf8Delete(d, 3, 2);
    EXPECT_EQ(d, "a\xE4\xB8\xAD" + kStray + "z");
    d = s;
    // Index 0 is not raised to 1 here as Utf8Copy does, so the two calls differ for the same
    // arguments.
    Utf8Delete(d, 0, 3);
    EXPECT_EQ(d, s); // outside 1..length: nothing
    // A count past the end is cut to what is left, here the final z.
    Utf8Delete(d, 6, 10);
    EXPECT_EQ(d, "a" + kZh + kEmoji + kStray);

    std::string ins = kZh;
    Utf8Insert("x", ins, 2);
    EXPECT_EQ(ins, "\xE4\xB8\xADx\xE6\x96\x87");
    // Insert clamps its index at both ends: 99 appends, and -5 further down puts the text in
    // front.
    Utf8Insert(kEmoji, ins, 99);
    EXPECT_EQ(ins, "\xE4\xB8\xADx\xE6\x96\x87" + kEmoji);
    Utf8Insert("<", ins, -5);
    EXPECT_EQ(Utf8Copy(ins, 1, 1), "<");

    EXPECT_EQ(Utf8Pos(kEmoji, s), 4);
    EXPECT_EQ(Utf8Pos("z", s), 6);
    EXPECT_EQ(Utf8Pos("", s), 0);
    EXPECT_EQ(Utf8Pos("q", s), 0);
    // 0x80 inside "😀" is a continuation byte, not a match: matches start on a boundary.
    EXPECT_EQ(Utf8Pos("\x80", kEmoji), 0);
    // The result is a code point index: the emoji is 1 and the stray byte 2, although its byte
    // offset is 4.
    EXPECT_EQ(Utf8Pos("\x80", kEmoji + kStray), 2);
}

TEST(Utf8, TruncateNeverSplitsASequence)
{
    const std::string s = kZh + kEmoji + kTruncated + "b";
    // There are 6 code points, so n runs from 0 to 7 and covers the empty result, each cut and one
    // value past the end.
    for (int n = 0; n <= Utf8Length(s) + 1; ++n) {
        std::string t = Utf8Truncate(s, n);
        EXPECT_EQ(Utf8Length(t), std::min(n, Utf8Length(s)));
        EXPECT_EQ(s.compare(0, t.size(), t), 0);
        EXPECT_EQ(Utf8Copy(s, 1, n), t);
    }
    EXPECT_EQ(Utf8Truncate(s, 3), kZh + kEmoji);
}

TEST(Utf8, BoundaryNavigationAgreesInBothDirections)
{
    // E4 B8 80 80 is a whole character followed by a stray byte. Stepping back from its end must
    // return one byte, not take both continuation bytes as one sequence.
    const std::string s = "a" + kZh + kEmoji + kStray + kTruncated + kOverlong + "\xE4\xB8\x80\x80" + "z";
    std::vector<size_t> forward{0};
    while (forward.back() < s.size())
        forward.push_back(Utf8NextPos(s, forward.back()));
    // The list starts with offset 0 and ends with the size, so it holds one entry more than there
    // are code points.
    ASSERT_EQ(int(forward.size()) - 1, Utf8Length(s));
    for (size_t k = 1; k < forward.size(); ++k)
        EXPECT_EQ(Utf8PrevPos(s, forward[k]), forward[k - 1]) << "boundary " << k;
    // Utf8ByteOffset takes the number of code points to skip, so 0 gives offset 0, unlike the
    // 1-based index of Utf8Copy.
    for (size_t k = 0; k < forward.size(); ++k)
        EXPECT_EQ(Utf8ByteOffset(s, int(k)), forward[k]);
    EXPECT_EQ(Utf8ByteOffset(s, 1000), s.size());
    EXPECT_EQ(Utf8NextPos(s, s.size()), s.size());
    EXPECT_EQ(Utf8PrevPos(s, 0), 0u);
}

TEST(Utf8, DecodeEncodeAndSanitize)
{
    const std::string s = "A" + kZh + kEmoji + kStray + kSurrogate;
    std::u32string d = Utf8Decode(s);
    // Four characters decode normally. The stray byte and the three surrogate bytes become one
    // U+FFFD each, 8 values in total.
    EXPECT_EQ(d, (std::u32string{U'A', U'\u4E2D', U'\u6587', U'\U0001F600', 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}));
    // A caller that must tell a bad byte from a real U+FFFD names its own stand-in.
    EXPECT_EQ(Utf8Decode("\xEF\xBF\xBD" + kStray, 0x110000), (std::u32string{0xFFFD, 0x110000}));
    EXPECT_EQ(Utf8Encode(std::u32string{U'A', U'\u4E2D', U'\U0001F600'}), "A\xE4\xB8\xAD" + kEmoji);
    EXPECT_EQ(Utf8Encode(char32_t(0xD800)), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf8Encode(char32_t(0x110000)), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf8Encode(U'\u00E9'), "\xC3\xA9");
    EXPECT_EQ(Utf8Sanitize("ok" + kZh), "ok" + kZh);
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // \xBD escape.
    EXPECT_EQ(Utf8Sanitize("a" + kStray + "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(Utf8Length(Utf8Sanitize(s)), Utf8Length(s));
}

} // namespace
