// The raster core's drawing cost beside cairo's image backend: each shape of the coverage
// comparison filled on a 240 x 320 RGB565 surface (even-odd, cairo's default antialias), and a
// 20-point road drawn with a 9 px pen (cairo_stroke). Surfaces and contexts are made once; each
// iteration draws one shape over the last. After the runs a table gives both times per shape
// and their ratio (cairo / ours: above 1 means ours is faster).

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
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

const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all = [] {
        std::vector<Shape> list;
        for (const kelvor::rastertest::RasterShape& shape :
             kelvor::rastertest::comparisonShapes()) {
            list.push_back({shape.id, shape.points});
        }
        list.push_back({"road_9px", road(), true});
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
};

struct Cairo {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    Cairo() {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_set_line_width(cr, 9);
    }
    ~Cairo() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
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
        for (const Run& run : runs) {
            nanoseconds_[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-18s %12s %12s %8s\n", "shape", "ours ns cpu", "cairo ns cpu", "ratio");
        for (const Shape& shape : shapes()) {
            const auto o = nanoseconds_.find("raster/ours/" + shape.name);
            const auto c = nanoseconds_.find("raster/cairo/" + shape.name);
            if (o != nanoseconds_.end() && c != nanoseconds_.end()) {
                std::printf("%-18s %12.0f %12.0f %8.2f\n", shape.name.c_str(), o->second, c->second,
                            c->second / o->second);
            }
        }
    }

private:
    std::map<std::string, double> nanoseconds_;
};

}  // namespace

int main(int argc, char** argv) {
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
