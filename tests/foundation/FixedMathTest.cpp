/*
 * Tests integer arithmetic against exact cases and against independent references. Small helpers
 * compute the expected result from libm, from the definition of a nearest root, or by repeated
 * multiplication, and sweeps compare the functions under test with them. Angles are in
 * microdegrees, cosines and sines are scaled by 1e8, and the ratios given to the arctangent by
 * 1e5. The sweeps count in 64 bits and narrow only at the call, so the loops themselves cannot
 * overflow.
 */
#include "foundation/FixedMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace kelvor {
namespace {

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();

int64_t libmCos(int64_t microdegrees) {
    // 180e6 microdegrees are pi radians, so 60000000 becomes pi / 3 and gives 50000000.
    return std::llround(1e8 *
                        std::cos(static_cast<double>(microdegrees) * std::numbers::pi / 180e6));
}

int64_t libmSin(int64_t microdegrees) {
    return std::llround(1e8 *
                        std::sin(static_cast<double>(microdegrees) * std::numbers::pi / 180e6));
}

TEST(FixedMathTest, RoundedDivideRoundsHalfAwayFromZero) {
    struct Case {
        int64_t dividend, divisor, expected;
    };
    // The last cases are the edges. kInt64Max is odd, so its half rounds up to kInt64Max / 2 + 1.
    // The true quotient of kInt64Min and -1 does not fit in 64 bits and is held at kInt64Max. A
    // zero divisor gives 0.
    const Case cases[] = {
        {7, 2, 4},
        {-7, 2, -4},
        {7, -2, -4},
        {-7, -2, 4},
        {5, 2, 3},
        {-5, 2, -3},
        {4, 3, 1},
        {5, 3, 2},
        {-5, 3, -2},
        {0, 7, 0},
        {111316, 1000000, 0},
        {500000, 1000000, 1},
        {-499999, 1000000, 0},
        {kInt64Max, 2, kInt64Max / 2 + 1},
        {kInt64Min, 2, kInt64Min / 2},
        {kInt64Min, -1, kInt64Max},
        {9, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(roundedDivide(c.dividend, c.divisor), c.expected)
            << c.dividend << " / " << c.divisor;
    }
}

TEST(FixedMathTest, CosineAndSineExactValues) {
    struct Case {
        int32_t angle, cosine;
    };
    const Case cases[] = {
        {0, 100000000},           {60000000, 50000000},   {180000000, -100000000},
        {-30000000, 86602540},    {30000000, 86602540},   {360000000, 100000000},
        {-180000000, -100000000}, {120000000, -50000000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fixedCos(c.angle), c.cosine) << c.angle;
        // The sine is the cosine a quarter turn later.
        EXPECT_EQ(fixedSin(c.angle + 90000000), c.cosine) << c.angle;
    }
    EXPECT_EQ(fixedSin(30000000), 50000000);
    EXPECT_EQ(fixedSin(-90000000), -100000000);
}

TEST(FixedMathTest, CosineAndSineWithinTwoOfLibm) {
    // The extremes of int32_t come first, since kInt32Min has no positive counterpart in 32 bits.
    // The values beside 90 and 270 degrees are where the cosine changes sign.
    std::vector<int32_t> angles = {kInt32Min, kInt32Min + 1, kInt32Max, -1,        1,
                                   89999999,  90000000,      90000001,  269999999, 270000000};
    // Two turns each way; the step does not divide a quarter turn, so successive quadrants are
    // sampled at different angles.
    for (int64_t a = -720000000; a <= 720000000; a += 987651) {
        angles.push_back(static_cast<int32_t>(a));
    }
    // Densely around the folds of the quadrants.
    for (int64_t fold = 0; fold <= 360000000; fold += 90000000) {
        for (int64_t a = fold - 2000; a <= fold + 2000; a += 7) {
            angles.push_back(static_cast<int32_t>(a));
        }
    }
    for (int32_t a : angles) {
        EXPECT_NEAR(fixedCos(a), libmCos(a), 2) << a;
        EXPECT_NEAR(fixedSin(a), libmSin(a), 2) << a;
    }
}

// The whole degrees below atan(u / 1e5), except that the table's truncated entries
// reach a value one unit before the exact tangent does.
int32_t libmAtanDegrees(int64_t u) {
    const double degrees = std::atan(static_cast<double>(u) / 1e5) * 180.0 / std::numbers::pi;
    int32_t k = static_cast<int32_t>(std::floor(degrees));
    // The next degree is taken when its truncated tangent is already reached. For u = 1745 the
    // exact angle is just under 1 degree, but tan(1 degree) * 1e5 is 1745.5, cut to 1745, so the
    // answer is 1. Degree 89 is left out because 90 degrees has no finite tangent.
    if (k < 89) {
        const double next = std::tan(static_cast<double>(k + 1) * std::numbers::pi / 180.0) * 1e5;
        if (static_cast<int64_t>(next) <= u) {
            ++k;
        }
    }
    // Only the largest ratio gives 90; kInt32Max - 1 still gives 89.
    return u >= kInt32Max ? 90 : k;
}

TEST(FixedMathTest, AtanDegreesMatchesLibmOverASweep) {
    std::vector<int64_t> values;
    for (int64_t u = 0; u <= 400000; ++u) {
        values.push_back(u);
    }
    // Above 400000 the step grows with u, by about 0.1 percent each time, which keeps the sweep
    // short. The last addition may pass kInt32Max, which a 64-bit u can hold.
    for (int64_t u = 400000; u < kInt32Max; u += u / 1000) {
        values.push_back(u);
    }
    values.push_back(kInt32Max - 1);
    values.push_back(kInt32Max);
    for (int64_t u : values) {
        const int32_t expected = libmAtanDegrees(u);
        ASSERT_EQ(atanDegrees(static_cast<int32_t>(u)), expected) << u;
        // The function has to be odd: negating the ratio negates the degrees. The largest u is
        // kInt32Max, whose negative still fits.
        ASSERT_EQ(atanDegrees(static_cast<int32_t>(-u)), -expected) << u;
    }
}

TEST(FixedMathTest, AtanDegreesAtTableEntries) {
    struct Case {
        int32_t ratio, degrees;
    };
    const Case cases[] = {
        {0, 0},           {1744, 0},     {1745, 1},           {3491, 1},
        {3492, 2},        {99998, 44},   {99999, 45},         {100000, 45},
        {5728995, 88},    {5728996, 89}, {kInt32Max - 1, 89}, {kInt32Max, 90},
        {kInt32Min, -90}, {-99999, -45},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(atanDegrees(c.ratio), c.degrees) << c.ratio;
    }
}

// True when r is the integer nearest to sqrt(n): r^2 - r < n <= r^2 + r.
bool isNearestRoot(unsigned __int128 n, unsigned __int128 r) {
    // The bounds follow from (r + 0.5)^2 = r^2 + r + 0.25, so no integer n is ever a tie. For n =
    // 6, r = 2 passes since 4 + 2 >= 6; for n = 7 it fails and r = 3 passes, as 9 - 3 < 7. The
    // products need 128 bits because the root of the largest 64-bit n is 2^32, whose square does
    // not fit in 64.
    return r * r + r >= n && (r == 0 || r * r - r < n);
}

TEST(FixedMathTest, IntegerSqrtExhaustiveOverARange) {
    for (uint32_t n = 0; n <= (1U << 21); ++n) {
        const auto expected =
            static_cast<uint32_t>(std::llround(std::sqrt(static_cast<double>(n))));
        ASSERT_EQ(integerSqrt(n), expected) << n;
        ASSERT_EQ(isqrt64(n), expected) << n;
    }
    EXPECT_EQ(integerSqrt(8), 3U);
    EXPECT_EQ(integerSqrt(6), 2U);
}

TEST(FixedMathTest, SquareRootsNearestAcrossTheirWholeRange) {
    std::vector<uint64_t> values = {std::numeric_limits<uint32_t>::max(),
                                    std::numeric_limits<uint64_t>::max(), uint64_t{1} << 62,
                                    uint64_t{1} << 63};
    // r runs 1, 4, 13, 40 and so on. With r = 4 the values are 12, 13, 16, 20 and 21, whose
    // nearest roots are 3, 4, 4, 4 and 5. As r stays below 2^32, even r * r + r + 1 fits in 64
    // bits.
    for (uint64_t r = 1; r < (uint64_t{1} << 32); r = r * 3 + 1) {
        // Both sides of every rounding boundary around r.
        for (uint64_t n : {r * r - r, r * r - r + 1, r * r, r * r + r, r * r + r + 1}) {
            values.push_back(n);
        }
    }
    for (uint64_t n : values) {
        EXPECT_TRUE(isNearestRoot(n, isqrt64(n))) << n << " -> " << isqrt64(n);
        if (n <= std::numeric_limits<uint32_t>::max()) {
            const auto narrow = static_cast<uint32_t>(n);
            EXPECT_TRUE(isNearestRoot(narrow, integerSqrt(narrow)))
                << n << " -> " << integerSqrt(narrow);
        }
    }
}

// The product as a plain loop, wrapping modulo 2^32.
int32_t loopPower(int32_t base, int32_t exponent) {
    // The arithmetic is unsigned because signed overflow is undefined in C++. The result starts at
    // base, so an exponent of 0 would give base here and not 1; callers must start at 1.
    uint32_t result = static_cast<uint32_t>(base);
    for (int32_t i = 1; i < exponent; ++i) {
        result *= static_cast<uint32_t>(base);
    }
    return static_cast<int32_t>(result);
}

TEST(FixedMathTest, IntPowerWrapsLikeRepeatedProducts) {
    struct Case {
        int32_t base, exponent, expected;
    };
    // Exponent 0 gives 1 even for base 0, and a negative exponent returns the base. Larger
    // products keep their low 32 bits: 3^20 is 3486784401, less 2^32 is -808182895. In the last
    // case the result is the inverse of 3 modulo 2^32: 3 * 2863311531 = 2 * 2^32 + 1.
    const Case cases[] = {
        {7, 0, 1},           {0, 0, 1},          {5, 1, 5},
        {7, -3, 7},          {2, 10, 1024},      {-2, 3, -8},
        {10, 9, 1000000000}, {2, 31, kInt32Min}, {2, 32, 0},
        {3, 20, -808182895}, {10, kInt32Max, 0}, {3, kInt32Max, static_cast<int32_t>(2863311531U)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(intPower(c.base, c.exponent), c.expected) << c.base << "^" << c.exponent;
    }
    for (int32_t base : {-7, -1, 3, 10, 12345, kInt32Max}) {
        for (int32_t exponent = 1; exponent <= 70; ++exponent) {
            ASSERT_EQ(intPower(base, exponent), loopPower(base, exponent))
                << base << "^" << exponent;
        }
    }
}

}  // namespace
}  // namespace kelvor
