// The raster core's drawing cost beside cairo's image backend: each shape of the coverage
// comparison filled on a 240 x 320 RGB565 surface (even-odd, cairo's default antialias), a
// 20-point road drawn with a 9 px pen (cairo_stroke), and squares and upright rectangles (3 wide
// to 4 high) of 16, 64, 220 and 480 px with their top-left corner 8 px in from the surface's,
// on a pixel boundary, half a pixel and a quarter of a pixel past it: a map's areas are often
// larger than the view and clipped to it, and mostly whole pixels. Surfaces and contexts are
// made once; each iteration draws one shape over the last. After the runs a table gives both
// times per shape (the least of the repetitions, with --benchmark_repetitions), their ratio
// (cairo / ours: above 1 means ours is faster) and a checksum of our pixels and mask bytes for
// the shape drawn once on a cleared surface, which a change of speed must leave as it was.
// With --instructions, under callgrind, it counts the instructions of each shape's drawing
// instead (raster_instructions.sh).

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "navigation/render/PolygonRasterizer.h"
#include "navigation/render/Surface565.h"
#include "tests/support/RasterShapes.h"

namespace {

using kelvor::PolygonRasterizer;
using kelvor::Surface565;

constexpr int kWidth = 240;
constexpr int kHeight = 320;

using kelvor::rastertest::PointD;

struct Shape {
    std::string name;
    std::vector<PointD> points;
    bool stroke = false;
};

std::vector<PointD> road() {
    std::vector<PointD> points;
    for (int i = 0; i < 20; ++i) {
        points.push_back(
            {20 + 10.5 * i + 6 * std::sin(i * 0.9), 40 + 13.0 * i + 25 * std::sin(i * 0.4)});
    }
    return points;
}

// An upright box of w x h pixels whose top-left corner lies offset pixels right of and below
// the pixel boundary (8, 8). Shape points put pixel centres on whole numbers, so a pixel
// boundary lies at a half.
Shape box(const char* kind, int w, int h, double offset, const char* placement) {
    const double left = 8 + offset - 0.5;
    const double top = 8 + offset - 0.5;
    return {std::string(kind) + std::to_string(w) + "_" + placement,
            {{left, top}, {left + w, top}, {left + w, top + h}, {left, top + h}}};
}

const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all = [] {
        std::vector<Shape> list;
        for (const kelvor::rastertest::RasterShape& shape :
             kelvor::rastertest::comparisonShapes()) {
            list.push_back({shape.id, shape.points});
        }
        list.push_back({"road_9px", road(), true});
        const struct {
            double offset;
            const char* name;
        } placements[] = {{0, "whole"}, {0.5, "half"}, {0.25, "quarter"}};
        for (const int size : {16, 64, 220, 480}) {
            for (const auto& placement : placements) {
                list.push_back(box("square", size, size, placement.offset, placement.name));
                list.push_back(box("rect", size, size * 4 / 3, placement.offset, placement.name));
            }
        }
        return list;
    }();
    return all;
}

struct Ours {
    Surface565 surface;
    PolygonRasterizer rasterizer;
    Ours() {
        if (surface.resize(kWidth, kHeight) != Surface565::kOk) {
            std::abort();
        }
        surface.clear(0x000000, 0x000000, 1);
        rasterizer.bindSurface(surface);
    }
    void draw(const Shape& shape) {
        if (shape.stroke) {
            rasterizer.beginStroke(9, 0xFFFFFF, Surface565::kNoColour);
            for (size_t i = 0; i < shape.points.size(); ++i) {
                (void)rasterizer.addPoint(static_cast<int32_t>(std::lround(shape.points[i].x * 2)),
                                          static_cast<int32_t>(std::lround(shape.points[i].y * 2)),
                                          false);
            }
            rasterizer.endPath();
            return;
        }
        rasterizer.beginLine(0xFFFFFF, Surface565::kNoColour, 0);
        rasterizer.beginPolygon(static_cast<int32_t>(shape.points.size()), false);
        for (const PointD& p : shape.points) {
            rasterizer.addPolygonPoint(static_cast<int32_t>(std::lround(p.x * 16)),
                                       static_cast<int32_t>(std::lround(p.y * 16)));
        }
        rasterizer.closePolygon();
    }
    // Of the pixels and the mask bytes.
    uint32_t checksum() const {
        uint32_t sum = 0;
        const size_t count = static_cast<size_t>(surface.width()) * surface.height();
        for (size_t i = 0; i < count; ++i) {
            sum = (sum * 31 + surface.pixels()[i]) * 31 + surface.maskBytes()[i];
        }
        return sum;
    }
};

// Our pixels of the shape drawn once on a cleared surface.
uint32_t checksumOf(const Shape& shape) {
    Ours canvas;
    canvas.draw(shape);
    return canvas.checksum();
}

struct Cairo {
    cairo_surface_t* surface;
    cairo_t* cr;
    Cairo()
        : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, kWidth, kHeight)),
          cr(cairo_create(surface)) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_set_line_width(cr, 9);
    }
    ~Cairo() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    Cairo(const Cairo&) = delete;
    Cairo& operator=(const Cairo&) = delete;
    void draw(const Shape& shape) {
        cairo_new_path(cr);
        for (size_t i = 0; i < shape.points.size(); ++i) {
            const double x = shape.points[i].x + 0.5;
            const double y = shape.points[i].y + 0.5;
            if (i == 0) {
                cairo_move_to(cr, x, y);
            } else {
                cairo_line_to(cr, x, y);
            }
        }
        if (shape.stroke) {
            cairo_stroke(cr);
        } else {
            cairo_close_path(cr);
            cairo_fill(cr);
        }
    }
};

void ours(benchmark::State& state, const Shape* shape) {
    static Ours canvas;
    for (auto _ : state) {
        canvas.draw(*shape);
        benchmark::DoNotOptimize(canvas.surface.pixels());
    }
}

void cairo(benchmark::State& state, const Shape* shape) {
    static Cairo canvas;
    for (auto _ : state) {
        canvas.draw(*shape);
        cairo_surface_flush(canvas.surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(canvas.surface));
    }
}

// The console output, then one line per shape with both times and their ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the least time of each: the run least disturbed by other work.
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) {
                continue;
            }
            const auto [at, added] =
                nanoseconds_.emplace(run.benchmark_name(), run.GetAdjustedCPUTime());
            if (!added) {
                at->second = std::min(at->second, run.GetAdjustedCPUTime());
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-18s %12s %12s %8s %10s\n", "shape", "ours ns cpu", "cairo ns cpu", "ratio",
                    "checksum");
        for (const Shape& shape : shapes()) {
            const auto o = nanoseconds_.find("raster/ours/" + shape.name);
            const auto c = nanoseconds_.find("raster/cairo/" + shape.name);
            if (o != nanoseconds_.end() && c != nanoseconds_.end()) {
                std::printf("%-18s %12.0f %12.0f %8.2f   %08x\n", shape.name.c_str(), o->second,
                            c->second, c->second / o->second, checksumOf(shape));
            }
        }
    }

private:
    std::map<std::string, double> nanoseconds_;
};

}  // namespace

// Under callgrind (raster_instructions.sh): each shape drawn kCountedDraws times by each
// rasterizer after one draw outside the count, the count dumped under "ours/<shape>" and
// "cairo/<shape>".
constexpr int kCountedDraws = 20;

void countInstructions() {
    for (const Shape& shape : shapes()) {
        static Ours ours;
        static Cairo cairo;
        ours.draw(shape);
        cairo.draw(shape);
        cairo_surface_flush(cairo.surface);
        CALLGRIND_ZERO_STATS;
        CALLGRIND_START_INSTRUMENTATION;
        for (int i = 0; i < kCountedDraws; ++i) {
            ours.draw(shape);
        }
        CALLGRIND_STOP_INSTRUMENTATION;
        const std::string oursName = "ours/" + shape.name;
        CALLGRIND_DUMP_STATS_AT(oursName.c_str());
        CALLGRIND_ZERO_STATS;
        CALLGRIND_START_INSTRUMENTATION;
        for (int i = 0; i < kCountedDraws; ++i) {
            cairo.draw(shape);
            cairo_surface_flush(cairo.surface);
        }
        CALLGRIND_STOP_INSTRUMENTATION;
        const std::string cairoName = "cairo/" + shape.name;
        CALLGRIND_DUMP_STATS_AT(cairoName.c_str());
    }
}

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--instructions") {
        countInstructions();
        return 0;
    }
    for (const Shape& shape : shapes()) {
        benchmark::RegisterBenchmark(("raster/ours/" + shape.name).c_str(), ours, &shape);
        benchmark::RegisterBenchmark(("raster/cairo/" + shape.name).c_str(), cairo, &shape);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
