// The integer road maths that route matching runs for every fix against many segments:
// the fixed-point cosine, distances to segments, headings and the local projection.

#include "foundation/FixedMath.h"
#include "foundation/GeoProjection.h"
#include "foundation/PlaneGeometry.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A spread of points some tens of kilometres around the origin.
std::vector<int32_t> coordinates(int32_t seed) {
    // The size is a power of two so that callers can wrap an index with & 1023; changing it means
    // changing those masks.
    std::vector<int32_t> values(1024);
    uint32_t state = static_cast<uint32_t>(seed);
    for (int32_t& value : values) {
        // Unsigned arithmetic wraps by definition, so a seed gives the same sequence on each run.
        // Seed 1 makes the first state 1015568748, whose remainder 68748 becomes 18748; values lie
        // in -50000..49999.
        state = state * 1664525U + 1013904223U;
        value = static_cast<int32_t>(state % 100000U) - 50000;
    }
    return values;
}

void BM_FixedCos(benchmark::State& state) {
    int32_t angle = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kelvor::fixedCos(angle));
        angle += 1234567;
    }
}
BENCHMARK(BM_FixedCos);

void BM_LibmCos(benchmark::State& state) {
    int32_t angle = 0;
    for (auto _ : state) {
        // The factor turns millionths of a degree into radians, and the result is scaled by 1e8:
        // an angle of 60000000 gives 50000000.
        benchmark::DoNotOptimize(std::lround(1e8 * std::cos(angle * 1.745329251994e-8)));
        angle += 1234567;
    }
}
BENCHMARK(BM_LibmCos);

void BM_SquaredDistanceToSegment(benchmark::State& state) {
    const std::vector<int32_t> xs = coordinates(1);
    const std::vector<int32_t> ys = coordinates(2);
    size_t i = 0;
    for (auto _ : state) {
        // Three consecutive points are used, each index wrapped separately: at j = 1023 the other
        // two are 0 and 1.
        const size_t j = i & 1023;
        benchmark::DoNotOptimize(
            kelvor::squaredDistanceToSegment(xs[j], ys[j], xs[(j + 1) & 1023], ys[(j + 1) & 1023],
                                             xs[(j + 2) & 1023], ys[(j + 2) & 1023]));
        ++i;
    }
}
BENCHMARK(BM_SquaredDistanceToSegment);

void BM_HeadingBetween(benchmark::State& state) {
    // Different seeds for x and y keep the points from all falling on the diagonal.
    const std::vector<int32_t> xs = coordinates(3);
    const std::vector<int32_t> ys = coordinates(4);
    size_t i = 0;
    for (auto _ : state) {
        const size_t j = i & 1023;
        benchmark::DoNotOptimize(
            kelvor::headingBetween(xs[j], ys[j], xs[(j + 1) & 1023], ys[(j + 1) & 1023]));
        ++i;
    }
}
BENCHMARK(BM_HeadingBetween);

void BM_ToMetres(benchmark::State& state) {
    kelvor::GeoProjection projection;
    projection.setOrigin(52520000, 13405000, 13000000);
    const std::vector<int32_t> offsets = coordinates(5);
    size_t i = 0;
    for (auto _ : state) {
        // Offsets reach from -500000 to 499990 and are added to one coordinate but subtracted from
        // the other, so both signs are exercised on each axis.
        const int32_t offset = offsets[i & 1023] * 10;
        benchmark::DoNotOptimize(projection.toMetres(52520000 + offset, 13405000 - offset));
        ++i;
    }
}
BENCHMARK(BM_ToMetres);

}  // namespace
