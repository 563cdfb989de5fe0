// Byte-wise string helpers, number conversions and Format.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Exceptions.h"
#include "SysUtils.h"

namespace {

// Checks text helpers, number conversions and Format against exact results. Most tests are tables:
// a row holds the input and the expected outcome, and the loop after the table feeds it to the
// function, comparing the exception message where a conversion has to fail. FloatToStr is also
// checked by reading its output back through StrToFloat. The scoped enum with an 8-bit base is
// passed to Format to show that %d prints the number behind an enumerator.
enum class TFormatMode : uint8_t { fmSmall = 1, fmLarge = 7 };
constexpr TFormatMode fmLarge = TFormatMode::fmLarge;

TEST(SysUtilsText, TrimCaseAndCompare)
{
    // The trailing 0x01 goes too, so control characters count as blanks at the ends; the space
    // inside stays.
    EXPECT_EQ(Trim(" \t\r\nab c\x01 "), "ab c");
    EXPECT_EQ(TrimLeft("  ab "), "ab ");
    EXPECT_EQ(TrimRight("  ab \n"), "  ab");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(UpperCase("abc\xC3\xA9z"), "ABC\xC3\xA9Z"); // only ASCII folds
    EXPECT_EQ(LowerCase("ABC\xC3\x89Z"), "abc\xC3\x89z");
    EXPECT_TRUE(SameText("Option.INI", "option.ini"));
    // These are the UTF-8 bytes of a small and a capital e with acute accent, which a
    // Unicode-aware comparison would treat as equal.
    EXPECT_FALSE(SameText("\xC3\xA9", "\xC3\x89"));
    EXPECT_FALSE(SameText("abc", "abcd"));
    EXPECT_EQ(CompareText("abc", "ABC"), 0);
    EXPECT_LT(CompareText("abc", "abd"), 0);
    EXPECT_LT(CompareText("ab", "abc"), 0);
    EXPECT_LT(CompareText("Z", "\xE4\xB8\xAD"), 0); // bytes above 0x7F sort after ASCII
    EXPECT_GT(CompareText("_", "a"), 0);            // letters fold to upper case: "_" 0x5F after "A" 0x41
    // No folding here: "B" is 0x42 and "a" is 0x61, so every ASCII capital sorts before the small
    // letters.
    EXPECT_LT(CompareStr("B", "a"), 0);
    EXPECT_GT(CompareStr("b", "B"), 0);
    EXPECT_EQ(CompareStr("x", "x"), 0);
    EXPECT_EQ(AnsiCompareText("A", "a"), 0);
}

TEST(SysUtilsText, StringReplace)
{
    struct Case {
        const char* s;
        const char* from;
        const char* to;
        // With 0 only the first match is replaced and case matters; each flag lifts one of these
        // limits.
        TReplaceFlags flags;
        const char* result;
    } cases[] = {
        {"a-b-c", "-", "+", 0, "a+b-c"},
        {"a-b-c", "-", "+", rfReplaceAll, "a+b+c"},
        {"aAaA", "a", "x", rfReplaceAll, "xAxA"},
        {"aAaA", "a", "x", rfReplaceAll | rfIgnoreCase, "xxxx"},
        {"aAaA", "A", "", rfIgnoreCase, "AaA"},
        {"aaa", "aa", "b", rfReplaceAll, "ba"},
        {"abc", "", "x", rfReplaceAll, "abc"},
        {"x", "xyz", "q", rfReplaceAll, "x"},
    };
    // Matches are taken from the left without overlap: in "aaa" the first two letters become "b"
    // and the single "a" left over stays. An empty search text matches nothing and returns the
    // input as it was.
    for (const Case& c : cases)
        EXPECT_EQ(StringReplace(c.s, c.from, c.to, c.flags), c.result) << c.s << " " << c.from;
}

TEST(SysUtilsNumbers, IntToStrAndHex)
{
    EXPECT_EQ(IntToStr(0), "0");
    // Written as a subtraction because 2147483648 does not fit in int; the plain literal would
    // pass a 64-bit argument instead.
    EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(IntToStr(size_t(42)), "42");
    EXPECT_EQ(UIntToStr(18446744073709551615ull), "18446744073709551615");
    // The second argument is a minimum number of digits: 255 is padded to four, while 0xABCDEF
    // below is not cut to two.
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(IntToHex(0xABCDEF, 2), "ABCDEF");
    // Negative values print as two's complement in the width of their type, eight digits for int
    // and sixteen for int64_t.
    EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
    EXPECT_EQ(IntToHex(int64_t(-1), 0), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(IntToHex(0, 0), "0");
}

TEST(SysUtilsNumbers, StrToIntTable)
{
    // Leading blanks and one sign are accepted, trailing characters are not, and a hex prefix
    // needs at least one digit. Unsigned hex may fill all 32 bits, so "$FFFFFFFF" reads as -1 and
    // "$100000000" overflows. After a minus the magnitude ends at $80000000, so "-$80000001"
    // fails.
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"0", true, 0},
        {"123", true, 123},
        {"  42", true, 42},
        {"\t-7", true, -7},
        {"+9", true, 9},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999999", false, 0},
        {"$FF", true, 255},
        {"$ff", true, 255},
        {"xFF", true, 255},
        {"XfF", true, 255},
        {"0x10", true, 16},
        {"0X10", true, 16},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1},
        {"$100000000", false, 0},
        {"-$80000000", true, -2147483647 - 1},
        {"-$80000001", false, 0},
        {"0x", false, 0},
        {"$", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"-", false, 0},
        {"12 ", false, 0},
        {"12a", false, 0},
        {"1.0", false, 0},
        {"1e3", false, 0},
        {"$G", false, 0},
        {"--1", false, 0},
        {"\xE4\xB8\xAD", false, 0},
    };
    for (const Case& c : cases) {
        // No row expects this value, so a failed conversion that still wrote to v is noticed.
        int v = -12345;
        EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << "'" << c.text << "'";
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
            EXPECT_EQ(StrToInt(c.text), c.value);
        } else {
            EXPECT_EQ(v, -12345) << "untouched on failure";
            EXPECT_EQ(StrToIntDef(c.text, -5), -5);
            try {
                StrToInt(c.text);
                // ADD_FAILURE lets the loop go on to the remaining rows, where FAIL would leave
                // the test.
                ADD_FAILURE() << "no exception for '" << c.text << "'";
            } catch (const EConvertError& e) {
                EXPECT_EQ(e.Message(), std::string("'") + c.text + "' is not a valid integer value");
            }
        }
    }
}

TEST(SysUtilsNumbers, StrToInt64Range)
{
    EXPECT_EQ(StrToInt64("9223372036854775807"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
    // The 64-bit counterpart of "$FFFFFFFF": all bits set give -1 rather than an overflow.
    EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
    EXPECT_EQ(StrToInt64("4294967296"), 4294967296LL);
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
    EXPECT_EQ(StrToInt64Def("x", 7), 7);
}

TEST(SysUtilsNumbers, StrToFloatTable)
{
    // Unlike the integer parser, this one accepts blanks on both sides. Digits may be missing
    // before or after the point but not on both sides, and an exponent needs digits. Too small a
    // number becomes 0 ("1e-400"), while too large a one is refused ("1e400").
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"0", true, 0},
        {"1.5", true, 1.5},
        {"-1.5", true, -1.5},
        {"+2", true, 2},
        {" 3.25 ", true, 3.25},
        {".5", true, 0.5},
        {"5.", true, 5},
        {"1e3", true, 1000},
        {"1E-3", true, 0.001},
        {"2.5e+2", true, 250},
        {"0.1", true, 0.1},
        {"1e-400", true, 0},
        {"1e400", false, 0},
        {"1,5", false, 0},
        {"", false, 0},
        {".", false, 0},
        {"e3", false, 0},
        {"1e", false, 0},
        {"1e+", false, 0},
        {"1.2.3", false, 0},
        {"0x10", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"1 2", false, 0},
    };
    for (const Case& c : cases) {
        double v = -99;
        EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << "'" << c.text << "'";
        if (c.ok) {
            // Compared without tolerance: the conversion has to give the same double as the
            // literal in the table.
            EXPECT_EQ(v, c.value) << c.text;
        } else {
            try {
                StrToFloat(c.text);
                ADD_FAILURE() << "no exception for '" << c.text << "'";
            } catch (const EConvertError& e) {
                EXPECT_EQ(e.Message(), std::string("'") + c.text + "' is not a valid floating point value");
            }
        }
    }
}

TEST(SysUtilsNumbers, FloatToStrIsShortestAndReadsBack)
{
    // The rows pin where the notation changes: 1e-5 is still written out and 9.9e-6 gets an
    // exponent; 999999999999999 is written out and 1e15 becomes "1E15". Negative zero loses its
    // sign.
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.5, "1.5"},
        {0.1, "0.1"},
        {-2.0, "-2"},
        {100.0, "100"},
        {1.0 / 3.0, "0.3333333333333333"},
        {123456.789, "123456.789"},
        {1e-5, "0.00001"},
        {9.9e-6, "9.9E-6"},
        {1e15, "1E15"},
        {999999999999999.0, "999999999999999"},
        {1.5e20, "1.5E20"},
        {1e-7, "1E-7"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {std::nan(""), "NAN"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStr(c.value), c.text);
    // The last two values are the smallest subnormal and the largest finite double. Equality is
    // exact, so the printed digits must identify one double.
    for (double v : {0.1, 1.0 / 3.0, 2.0 / 3.0 * 1e10, 12345.678e-9, 5e-324, 1.7976931348623157e308})
        EXPECT_EQ(StrToFloat(FloatToStr(v)), v) << FloatToStr(v);
}

TEST(SysUtilsNumbers, RoundHalfEven)
{
    // A tie goes to the even neighbour, so 1.5 and 2.5 both give 2; just beside a tie, 2.4999 and
    // 2.5001 go to the nearest integer.
    struct Case {
        double x;
        int64_t r;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {7, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(RoundHalfEven(c.x), c.r) << c.x;
    // A plain cast of NaN or of 1e300 to int64_t is undefined behaviour, so the results for both
    // are fixed here.
    EXPECT_EQ(RoundHalfEven(std::nan("")), 0);
    EXPECT_EQ(RoundHalfEven(1e300), std::numeric_limits<int64_t>::max());
}

TEST(SysUtilsFormat, DirectivesTable)
{
    // Six bytes in all. Width and precision count code points: "%4s" adds two blanks, and "%.1s"
    // keeps the three bytes of the first character.
    const std::string zh = "\xE4\xB8\xAD\xE6\x96\x87"; // two code points
    // The Format calls run while the table is built, so an unexpected exception ends the test
    // before any row is compared. Precision on %d counts digits without the sign ("%.3d" of -5 is
    // "-005"), and "*" takes the width from the argument before the value.
    struct Case {
        std::string result;
        std::string expected;
    } cases[] = {
        {Format("%d", 42), "42"},
        {Format("%d", -42), "-42"},
        {Format("%5d|", 42), "   42|"},
        {Format("%-5d|", 42), "42   |"},
        {Format("%.2d", 5), "05"},
        {Format("%.3d", -5), "-005"},
        {Format("%*d", 4, 7), "   7"},
        {Format("%d", int64_t(1) << 40), "1099511627776"},
        {Format("%u", 7u), "7"},
        {Format("%u", -1), "4294967295"},
        {Format("%x", 255), "FF"},
        {Format("%.4x", 255), "00FF"},
        {Format("%x", -1), "FFFFFFFF"},
        {Format("%x", int64_t(-1)), "FFFFFFFFFFFFFFFF"},
        {Format("%s", "abc"), "abc"},
        {Format("%s", std::string("abc")), "abc"},
        {Format("[%4s]", zh), "[  " + zh + "]"},
        {Format("[%-3s]", zh), "[" + zh + " ]"},
        {Format("%.1s", zh), "\xE4\xB8\xAD"},
        {Format("%f", 1.0), "1.00"},
        {Format("%f", 2.345), "2.35"}, // 2.345 is stored as 2.34500000000000019984
        {Format("%.0f", 2.5), "2"},
        {Format("%.3f", -1.5), "-1.500"},
        {Format("%8.2f", 3.14159), "    3.14"},
        {Format("%f", 3), "3.00"},
        {Format("%g", 0.1), "0.1"},
        {Format("%g", 1.5e20), "1.5E20"},
        {Format("%.3g", 3.14159), "3.14"},
        {Format("%g", 100), "100"},
        {Format("100%%"), "100%"},
        {Format("%s: %d%% of %s", "a", 50, "b"), "a: 50% of b"},
        {Format("%D %S", 1, "x"), "1 x"},
        {Format("no directives"), "no directives"},
        {Format("%d|%d", rfIgnoreCase, fmLarge), "2|7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected);
}

TEST(SysUtilsFormat, MismatchAndMissingArgumentsRaise)
{
    EXPECT_THROW(Format("%d"), EConvertError);
    EXPECT_THROW(Format("%d", "text"), EConvertError);
    // Arguments are not converted between text and numbers, nor 1.5 to an integer; the other way
    // round, the table above shows %f and %g taking an integer.
    EXPECT_THROW(Format("%s", 5), EConvertError);
    EXPECT_THROW(Format("%d", 1.5), EConvertError);
    EXPECT_THROW(Format("%q", 1), EConvertError);
    EXPECT_THROW(Format("abc %", 1), EConvertError);
    // A width this large written in the format raises, while one passed through "*" is cut to
    // 4096, as the next check shows.
    EXPECT_THROW(Format("%99999d", 1), EConvertError);
    // Widths stay bounded even when they come from an argument.
    EXPECT_EQ(Format("%*d", 1 << 30, 1).size(), 4096u);
}

} // namespace
