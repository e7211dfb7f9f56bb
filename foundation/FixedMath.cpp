#include "foundation/FixedMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace kelvor {
namespace {

constexpr int64_t kFullTurn = 360000000;
constexpr int64_t kHalfTurn = 180000000;
constexpr int64_t kQuarterTurn = 90000000;
constexpr int64_t kThreeQuarterTurn = 270000000;

// tan(k degrees) * 1e5, truncated; the last two entries stand for "steeper than any
// 32-bit ratio". The truncation makes entry 45 read 99999.
constexpr std::array<int32_t, 92> kTangents = {
    0,          1745,       3492,   5240,   6992,   8748,    10510,   12278,   14054,   15838,
    17632,      19438,      21255,  23086,  24932,  26794,   28674,   30573,   32491,   34432,
    36397,      38386,      40402,  42447,  44522,  46630,   48773,   50952,   53170,   55430,
    57735,      60086,      62486,  64940,  67450,  70020,   72654,   75355,   78128,   80978,
    83909,      86928,      90040,  93251,  96568,  99999,   103553,  107236,  111061,  115036,
    119175,     123489,     127994, 132704, 137638, 142814,  148256,  153986,  160033,  166427,
    173205,     180404,     188072, 196261, 205030, 214450,  224603,  235585,  247508,  260508,
    274747,     290421,     307768, 327085, 348741, 373205,  401078,  433147,  470463,  514455,
    567128,     631375,     711536, 814434, 951436, 1143005, 1430066, 1908113, 2863625, 5728996,
    0x7FFFFFFF, 0x7FFFFFFF,
};

// Bits 32 ... 63 of the signed product of t and z; both stay small enough (t in 32
// bits, z below 2^32) for the product to fit 64 bits.
int64_t highProduct(int64_t t, int64_t z) { return (t * z) >> 32; }

int32_t cosineOf(int64_t angle) {
    int64_t a = angle % kFullTurn;
    if (a < 0) {
        a += kFullTurn;
    }
    bool negative = false;
    if (a >= kThreeQuarterTurn) {
        a = kFullTurn - a;
    } else if (a >= kHalfTurn) {
        a -= kHalfTurn;
        negative = true;
    } else if (a >= kQuarterTurn) {
        a = kHalfTurn - a;
        negative = true;
    }
    // The angle in radians with 30 fraction bits, and its square.
    const int64_t x = a * 18740330 / 1000000;
    const int64_t z = (x * x) >> 30;
    // Taylor series of the cosine through the twelfth power, 1.0 = 2^30.
    int64_t t = highProduct(601731551, z) >> 5;
    t -= 620535662;
    t = highProduct(t, z) >> 4;
    t += 872628276;
    t = highProduct(t, z) >> 4;
    t -= 763549741;
    t = highProduct(t, z) >> 3;
    t += 715827882;
    t = highProduct(t, z) >> 2;
    t -= 0x20000000;
    const int64_t c = ((t * z) >> 30) + 0x40000000;
    const int64_t result = (c * kFixedOne) >> 30;
    return static_cast<int32_t>(negative ? -result : result);
}

// Bit by bit, two result bits a step from the highest even power of two that fits, then
// rounded up where the remainder passes the root.
template <typename Unsigned>
Unsigned roundedSqrt(Unsigned n) {
    Unsigned remainder = n;
    Unsigned root = 0;
    Unsigned bit = Unsigned{1} << (std::numeric_limits<Unsigned>::digits - 2);
    while (bit > remainder) {
        bit >>= 2;
    }
    while (bit != 0) {
        if (remainder >= root + bit) {
            remainder -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return remainder > root ? root + 1 : root;
}

}  // namespace

int64_t roundedDivide(int64_t dividend, int64_t divisor) {
    if (divisor == 0) {
        return 0;
    }
    if (divisor == -1) {
        return dividend == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max()
                                                               : -dividend;
    }
    const int64_t quotient = dividend / divisor;
    const int64_t remainder = dividend % divisor;
    // Same as adding half the divisor with the dividend's sign before dividing, without
    // the sum that could overflow.
    const uint64_t twiceRemainder = 2 * (remainder < 0 ? 0 - static_cast<uint64_t>(remainder)
                                                       : static_cast<uint64_t>(remainder));
    const uint64_t absDivisor =
        divisor < 0 ? 0 - static_cast<uint64_t>(divisor) : static_cast<uint64_t>(divisor);
    if (twiceRemainder < absDivisor) {
        return quotient;
    }
    return ((dividend < 0) == (divisor < 0)) ? quotient + 1 : quotient - 1;
}

int32_t fixedCos(int32_t angleMicrodegrees) { return cosineOf(angleMicrodegrees); }

int32_t fixedSin(int32_t angleMicrodegrees) {
    return cosineOf(static_cast<int64_t>(angleMicrodegrees) - kQuarterTurn);
}

int32_t atanDegrees(int32_t ratio) {
    // |INT32_MIN| is held at the largest ratio, which reads 90.
    const int64_t u =
        ratio < 0 ? std::min(-static_cast<int64_t>(ratio), int64_t{0x7FFFFFFF}) : ratio;
    // The last of entries 1..90 at or below u, in seven halvings without a branch: the angles
    // that reach here come in no order a predictor could learn.
    const int32_t* first = kTangents.data() + 1;
    size_t length = 90;
    while (length > 1) {
        const size_t half = length / 2;
        first += first[half - 1] <= u ? half : 0;
        length -= half;
    }
    const auto answer = static_cast<int32_t>(first - kTangents.data()) - (*first <= u ? 0 : 1);
    return ratio < 0 ? -answer : answer;
}

uint32_t integerSqrt(uint32_t n) { return roundedSqrt(n); }

uint64_t isqrt64(uint64_t n) {
    // The double's root is within one of the whole root; the steps below make it exact, then
    // it is rounded as the bit-by-bit root rounds.
    uint64_t root =
        std::min<uint64_t>(static_cast<uint64_t>(std::sqrt(static_cast<double>(n))), 0xFFFFFFFFu);
    while (root * root > n) {
        --root;
    }
    while (root < 0xFFFFFFFFu && (root + 1) * (root + 1) <= n) {
        ++root;
    }
    return n - root * root > root ? root + 1 : root;
}

int32_t intPower(int32_t base, int32_t exponent) {
    if (exponent <= 1) {
        return exponent == 0 ? 1 : base;
    }
    // Squaring gives the same residue modulo 2^32 as exponent - 1 plain products, in
    // a handful of steps however large the exponent.
    uint32_t result = 1;
    uint32_t factor = static_cast<uint32_t>(base);
    uint32_t remaining = static_cast<uint32_t>(exponent);
    while (remaining != 0) {
        if ((remaining & 1U) != 0) {
            result *= factor;
        }
        factor *= factor;
        remaining >>= 1;
    }
    return static_cast<int32_t>(result);
}

}  // namespace kelvor
