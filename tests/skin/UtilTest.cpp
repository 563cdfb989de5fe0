// The colour and rectangle value routines.
#include <gtest/gtest.h>

#include "bsUtils.h"

// Checks the small value helpers on fixed inputs, one expectation per rule: first rectangle sizes,
// emptiness and containment, then colour mixing and darkening.
TEST(SkinUtil, RectangleValues)
{
    EXPECT_EQ(GetRectWidth(TRect{10, 0, 4, 0}), -6);
    EXPECT_EQ(GetRectHeight(TRect{0, 3, 0, 10}), 7);
    EXPECT_EQ(NullRect(), (TRect{0, 0, 0, 0}));
    EXPECT_TRUE(RectIsEmpty(TRect{5, 5, 5, 10}));
    EXPECT_FALSE(RectIsEmpty(TRect{0, 0, 1, 1}));
    // The edges must be compared, not subtracted: INT32_MIN - INT32_MAX wraps to 1 in 32 bits and
    // would pass for a real width.
    EXPECT_TRUE(RectIsEmpty(TRect{INT32_MAX, 0, INT32_MIN, 5}));
    EXPECT_TRUE(RectsEqual(TRect{1, 2, 3, 4}, TRect{1, 2, 3, 4}));
    EXPECT_FALSE(RectsEqual(TRect{1, 2, 3, 4}, TRect{1, 2, 3, 5}));
    // The right and bottom edges count as inside here, while RectInRect below wants every edge
    // strictly inside.
    EXPECT_TRUE(RectContainsPoint(TRect{0, 0, 10, 10}, TPoint{10, 10}));
    EXPECT_FALSE(RectContainsPoint(TRect{0, 0, 10, 10}, TPoint{11, 10}));
    EXPECT_FALSE(RectInRect(TRect{0, 0, 10, 10}, TRect{0, 0, 10, 10}));
    EXPECT_TRUE(RectInRect(TRect{1, 1, 9, 9}, TRect{0, 0, 10, 10}));
    EXPECT_TRUE(RectPartInRect(TRect{0, 95, 50, 115}, TRect{0, 0, 100, 100}));
    EXPECT_FALSE(RectPartInRect(TRect{0, 100, 50, 120}, TRect{0, 0, 100, 100}));
    EXPECT_TRUE(RectPartInRect(TRect{0, -20, 50, 5}, TRect{0, 0, 100, 100})) << "its bottom lies in B";
    // A zero x is enough, but a negative one is not.
    EXPECT_TRUE(PointIsEmpty(TPoint{0, 7}));
    EXPECT_FALSE(PointIsEmpty(TPoint{-1, 7}));
    EXPECT_EQ(IntMax(-3, 2), 2);
    EXPECT_EQ(IntMin(-3, 2), -3);
}

TEST(SkinUtil, ColourValues)
{
    EXPECT_EQ(MixColors(clBlack, clWhite), TColor(RGB(127, 127, 127)));
    // A system colour has to be resolved to RGB before its channels can be averaged.
    EXPECT_EQ(MixColors(clBtnFace, TColor(RGB(0, 0, 255))), TColor(RGB(106, 104, 227)));
    EXPECT_EQ(DarkenColor(clWhite, 15), TColor(RGB(217, 217, 217)));   // 38.25 -> 38
    EXPECT_EQ(DarkenColor(TColor(RGB(150, 10, 0)), 1), TColor(RGB(148, 10, 0)));   // 1.5 -> 2, 0.1 -> 0
    EXPECT_EQ(DarkenColor(clBtnShadow, 100), clBlack);
    EXPECT_EQ(DarkenColor(clBtnShadow, 0), TColor(RGB(128, 128, 128)));
}
