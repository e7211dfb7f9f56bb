#pragma once
// Integer trigonometry, square roots and rounding for the road maths: angles in
// microdegrees, cosines scaled by 1e8, tangents scaled by 1e5, no floating point.

#include <cstdint>

namespace kelvor {

// 1.0 in the fixed-point cosine and sine.
inline constexpr int32_t kFixedOne = 100000000;

// Scale of the tangents that atanDegrees reads.
inline constexpr int32_t kTangentScale = 100000;

// dividend / divisor rounded half away from zero. A zero divisor answers 0; callers
// that can meet one check it first.
[[nodiscard]] int64_t roundedDivide(int64_t dividend, int64_t divisor);

// Cosine and sine of an angle in microdegrees, times 1e8; within 2 of the exact value.
[[nodiscard]] int32_t fixedCos(int32_t angleMicrodegrees);
[[nodiscard]] int32_t fixedSin(int32_t angleMicrodegrees);

// Whole degrees (-90 ... 90) whose tangent table entry is the largest one not above
// |ratio|, with the sign of ratio; ratio is a tangent times 1e5.
[[nodiscard]] int32_t atanDegrees(int32_t ratio);

// Square roots rounded to the nearest integer.
[[nodiscard]] uint32_t integerSqrt(uint32_t n);
[[nodiscard]] uint64_t isqrt64(uint64_t n);

// base to the power exponent, wrapping modulo 2^32 like the 32-bit product it stands
// for. A negative exponent answers base.
[[nodiscard]] int32_t intPower(int32_t base, int32_t exponent);

}  // namespace kelvor
