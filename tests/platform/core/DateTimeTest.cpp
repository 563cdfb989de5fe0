// TDateTime arithmetic, decoding and FormatDateTime.
#include <gtest/gtest.h>

#include "Exceptions.h"
#include "SysUtils.h"

#include <cmath>
#include <tuple>

namespace {

// Pins dates held as a count of days in a double: day 0 is 1899-12-30 and the fraction is the time
// of day. Literal serials check encoding and decoding against fixed numbers as well as against
// each other. The later tests cover conversion to and from Unix seconds, then the pattern language
// of FormatDateTime.
TEST(SysUtilsDateTime, EncodeDecodeRoundTrip)
{
    struct Case {
        int y, m, d;
        double serial;
    } cases[] = {
        {1899, 12, 30, 0}, {1900, 1, 1, 2}, {1970, 1, 1, 25569}, {2000, 2, 29, 36585}, {1, 1, 1, -693593},
        {9999, 12, 31, 2958465},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
        int y, m, d;
        DecodeDate(c.serial, y, m, d);
        // Packing the three fields into one integer lets a single comparison cover them:
        // 2000-02-29 becomes 20000229.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
    }
    for (auto [y, m, d] : {std::tuple{2001, 2, 29}, {2000, 13, 1}, {2000, 0, 1}, {0, 1, 1}, {2000, 4, 31}})
        EXPECT_THROW(EncodeDate(y, m, d), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);

    TDateTime t = EncodeDate(2024, 3, 5) + EncodeTime(7, 8, 9, 10);
    int h, n, s, ms;
    DecodeTime(t, h, n, s, ms);
    // Each field keeps its own decimal digits, so 07:08:09.010 becomes 70809010.
    EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 7 * 10000000 + 8 * 100000 + 9 * 1000 + 10);
    // Before 1899-12-30 the fraction still counts forward within the day.
    DecodeDate(-1.25, h, n, s);
    // Here h, n and s hold year, month and day. Day -1 is 1899-12-29, and the fraction .25 then
    // adds six hours forward.
    EXPECT_EQ(h * 10000 + n * 100 + s, 18991229);
    DecodeTime(-1.25, h, n, s, ms);
    EXPECT_EQ(h, 6);
    // Rounding to the millisecond never yields 24:00.
    DecodeTime(EncodeDate(2020, 1, 1) + 0.99999999999, h, n, s, ms);
    // The fraction is under a microsecond short of midnight, so it rounds up and the hour wraps to
    // 0.
    EXPECT_EQ(h, 0);
}

TEST(SysUtilsDateTime, UnixConversions)
{
    EXPECT_EQ(DateTimeToUnix(EncodeDate(1970, 1, 1)), 0);
    EXPECT_EQ(DateTimeToUnix(EncodeDate(2001, 9, 9) + EncodeTime(1, 46, 40, 0)), 1000000000);
    EXPECT_EQ(UnixToDateTime(86400 * 2), EncodeDate(1970, 1, 3));
    EXPECT_EQ(DateTimeToUnix(UnixToDateTime(1700000000)), 1700000000);
    // A file time shows in local time: it differs from the plain conversion by the zone offset only.
    double diffHours = (FileDateToDateTime(1700000000) - UnixToDateTime(1700000000)) * 24;
    // The offset depends on the machine's zone, so only a bound can be checked; UTC+14 is the
    // widest in use.
    EXPECT_LE(std::abs(diffHours), 14.0);
    EXPECT_GT(Now(), EncodeDate(2020, 1, 1));
}

TEST(SysUtilsDateTime, FormatDateTimeTokens)
{
    // Single-digit fields and 45 ms make missing or surplus zero padding show up.
    TDateTime t = EncodeDate(2024, 3, 5) + EncodeTime(7, 8, 9, 45);
    struct Case {
        const char* pattern;
        const char* text;
    } cases[] = {
        {"yyyy-mm-dd hh:nn", "2024-03-05 07:08"},
        {"yy/m/d h:n:s", "24/3/5 7:8:9"},
        {"hh:nn:ss.zzz", "07:08:09.045"},
        {"YYYY-MM-DD", "2024-03-05"},
        {"dd'th of' mm", "05th of 03"},
        {"\"yyyy\" yyyy", "yyyy 2024"},
        {"[hh]", "[07]"},
        {"'unterminated", "unterminated"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(c.pattern, t), c.text) << c.pattern;
}

} // namespace
