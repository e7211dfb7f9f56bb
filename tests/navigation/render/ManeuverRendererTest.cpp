#include "navigation/render/ManeuverRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "guidance/PicturePiece.h"
#include "guidance/Polyline.h"
#include "guidance/SegmentShape.h"
#include "navigation/render/MapPalette.h"
#include "navigation/render/Surface565.h"
#include "platform/winapi/png/PngFile.h"
#include "tests/navigation/render/PictureChecks.h"
#include "tests/navigation/render/RendererFixtures.h"
#include "tests/support/FakeImage.h"
#include "tests/support/RecordingGraphics.h"

namespace kelvor {
namespace {

// The map area of a 240 x 320 guidance screen.
constexpr int32_t kW = 240;
constexpr int32_t kH = 200;

using test::backgroundShades;
using test::distanceToSegment;
using test::PixelD;
using test::pngPath;
using test::rgb565;

// A junction's picture drawn through the scheduler, written as a PNG and read back.
struct Drawn {
    Drawn() = default;

    bool draw(const test::Graph& g, const std::string& name,
              SharedRef<Image> carIcon = SharedRef<Image>()) {
        graph = g;
        if (!route.load(g)) {
            ADD_FAILURE() << name << ": no picture";
            return false;
        }
        renderer.requestRender(&route.route, &route.projection, &route.history);
        renderer.setLayer(4, std::move(carIcon));
        renderer.showManeuver(kW, kH);
        renderer.setManeuvers(&route.picture);
        renderer.renderManeuver();
        test::runUntilDone(services, renderer);
        view = static_cast<ManeuverRenderer*>(renderer.view());
        if (view == nullptr || view->state() != OffscreenRenderer::kComplete) {
            ADD_FAILURE() << name << ": not drawn";
            return false;
        }
        const Surface565& surface = *renderer.surface();
        const std::string path = pngPath("maneuver-" + name);
        int32_t w = 0;
        int32_t h = 0;
        if (!writePng(path,
                      std::span<const uint16_t>(surface.pixels(), static_cast<size_t>(kW * kH)), kW,
                      kH, kW) ||
            !readPng(path, png, w, h) || w != kW || h != kH) {
            ADD_FAILURE() << name << ": the PNG does not round-trip";
            return false;
        }
        return true;
    }

    PixelD project(int32_t x, int32_t y) {
        view->projectPoint(x, y, true);
        return {static_cast<double>(view->outX()), static_cast<double>(view->outY())};
    }
    uint16_t at(PixelD p) const {
        const auto x = static_cast<int32_t>(std::lround(p.x));
        const auto y = static_cast<int32_t>(std::lround(p.y));
        return png[static_cast<size_t>(x + kW * y)];
    }
    static bool inside(PixelD p, double margin) {
        return p.x >= margin && p.y >= margin && p.x <= kW - 1 - margin && p.y <= kH - 1 - margin;
    }

    // The map point at a distance along the picture's route pieces, from the start of the first.
    Polyline::Point alongRoute(int32_t distance) {
        int32_t start = 0;
        const PicturePiece* lastPiece = nullptr;
        for (const PicturePiece& piece : route.picture.pieces) {
            if (piece.role != PicturePiece::kRouteRole) {
                continue;
            }
            EXPECT_EQ(route.route.fillShape(piece.segmentId, shape), RouteData::kFound);
            const int32_t length = Polyline::length(&shape);
            lastPiece = &piece;
            if (distance <= start + length) {
                break;
            }
            start += length;
        }
        Polyline::Point p;
        (void)route.route.fillShape(lastPiece->segmentId, shape);
        (void)Polyline::pointAtDistance(p, &shape, lastPiece->segmentId > 0, distance - start);
        return p;
    }
    // Where a marker lies along the route pieces.
    int32_t markerDistance(bool end) {
        int32_t start = 0;
        for (const PicturePiece& piece : route.picture.pieces) {
            if (piece.role != PicturePiece::kRouteRole) {
                continue;
            }
            if (!end && piece.startMarkerKind == PicturePiece::kArrowStart) {
                return start + piece.startMarkerOffset;
            }
            if (end && (piece.endMarkerKind == PicturePiece::kArrowEnd ||
                        piece.endMarkerKind == PicturePiece::kArrowEndAtRouteEnd)) {
                return start + piece.endMarkerOffset;
            }
            (void)route.route.fillShape(piece.segmentId, shape);
            start += Polyline::length(&shape);
        }
        ADD_FAILURE() << "no marker";
        return 0;
    }
    // The segments of every shape of the graph, in pixels.
    std::vector<std::pair<PixelD, PixelD>> allShapes() {
        std::vector<std::pair<PixelD, PixelD>> out;
        for (const auto& s : graph.segments) {
            for (size_t i = 1; i < s.points.size(); ++i) {
                out.emplace_back(project(s.points[i - 1].x, s.points[i - 1].y),
                                 project(s.points[i].x, s.points[i].y));
            }
        }
        return out;
    }
    // The route pieces' segments in pixels.
    std::vector<std::pair<PixelD, PixelD>> routeShapes() {
        std::vector<std::pair<PixelD, PixelD>> out;
        for (const PicturePiece& piece : route.picture.pieces) {
            if (piece.role != PicturePiece::kRouteRole) {
                continue;
            }
            (void)route.route.fillShape(piece.segmentId, shape);
            for (int32_t i = 1; i < shape.pointCount; ++i) {
                out.emplace_back(project(shape.xs[i - 1], shape.ys[i - 1]),
                                 project(shape.xs[i], shape.ys[i]));
            }
        }
        return out;
    }

    test::TestRendererServices services;
    test::PictureRoute route{services.sys};
    Renderer renderer{services};
    ManeuverRenderer* view = nullptr;
    test::Graph graph;
    std::vector<uint16_t> png;
    SegmentShape shape;
};

TEST(ManeuverRendererTest, PicturesOfThreeJunctions) {
    struct Case {
        const char* name;
        test::Graph graph;
        std::vector<int32_t> sideRoads;
    };
    const std::vector<Case> cases = {
        {"t-junction-right", test::tJunctionTurningRight(), {3}},
        {"roundabout-second-exit", test::fourExitRoundabout(), {10, 12, 13}},
        {"motorway-fork", test::motorwayFork(), {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn d;
        if (!d.draw(c.graph, c.name)) {
            continue;
        }
        const MapPalette& palette = *d.renderer.palette(true);
        const uint16_t arrowFill = rgb565(palette.style(4).colour);
        const uint16_t roadFill = rgb565(palette.style(1).second);
        const int32_t arrowWidth = (26 * d.services.scale + 50) / 100;
        const int32_t arrowLength = (22 * d.services.scale + 50) / 100;

        // Under the arrow's centre line between its two markers: the arrow's fill.
        const int32_t from = d.markerDistance(false);
        const int32_t to = d.markerDistance(true);
        ASSERT_LT(from, to);
        int32_t checked = 0;
        for (int32_t s = from + 2; s <= to - 2; ++s) {
            const Polyline::Point p = d.alongRoute(s);
            const PixelD px = d.project(p.x, p.y);
            if (Drawn::inside(px, 2)) {
                EXPECT_EQ(d.at(px), arrowFill) << "at " << s << " of " << from << ".." << to;
                ++checked;
            }
        }
        EXPECT_GT(checked, 10);

        // The arrow head reaches past the end marker along the route.
        const Polyline::Point end = d.alongRoute(to);
        const Polyline::Point before = d.alongRoute(to - 5);
        const PixelD q = d.project(end.x, end.y);
        const PixelD b = d.project(before.x, before.y);
        const double length = std::hypot(q.x - b.x, q.y - b.y);
        ASSERT_GT(length, 0);
        const PixelD beyond{q.x + (q.x - b.x) / length * arrowLength / 2,
                            q.y + (q.y - b.y) / length * arrowLength / 2};
        EXPECT_EQ(d.at(beyond), arrowFill);
        const PixelD tip{q.x + (q.x - b.x) / length * arrowLength,
                         q.y + (q.y - b.y) / length * arrowLength};

        // The side roads in the road fill at their shape points away from the route.
        const auto routeLines = d.routeShapes();
        int32_t sidePoints = 0;
        for (int32_t id : c.sideRoads) {
            ASSERT_EQ(d.route.route.fillShape(id, d.shape), RouteData::kFound);
            for (int32_t i = 0; i < d.shape.pointCount; ++i) {
                const PixelD p = d.project(d.shape.xs[i], d.shape.ys[i]);
                double nearest = 1e9;
                for (const auto& [a, e] : routeLines) {
                    nearest = std::min(nearest, distanceToSegment(p, a, e));
                }
                // Clear of the route's roads and arrow (a line width each side, and the arrow
                // head round the end marker).
                const bool clear = nearest > palette.style(3).width + 2 &&
                                   distanceToSegment(p, q, tip) > arrowWidth / 2 + 2;
                if (Drawn::inside(p, 3) && clear) {
                    EXPECT_EQ(d.at(p), roadFill) << "road " << id << " point " << i;
                    ++sidePoints;
                }
            }
        }
        EXPECT_GT(sidePoints, 0);

        // Away from every shape: only the cleared background.
        const std::set<uint16_t> shades =
            backgroundShades(palette.background, palette.backgroundTint);
        const auto shapes = d.allShapes();
        int32_t background = 0;
        for (int32_t y = 0; y < kH; ++y) {
            for (int32_t x = 0; x < kW; ++x) {
                const PixelD p{static_cast<double>(x), static_cast<double>(y)};
                bool near = false;
                for (const auto& [a, e] : shapes) {
                    if (distanceToSegment(p, a, e) <= arrowWidth) {
                        near = true;
                        break;
                    }
                }
                if (!near) {
                    ASSERT_TRUE(shades.count(d.at(p)) == 1) << x << "," << y;
                    ++background;
                }
            }
        }
        EXPECT_GT(background, kW * kH / 4);
    }
}

// The share of colour o in pixel p when p is a blend of o, f and x (least squares over the
// three channels).
double shareOf(uint16_t p, uint16_t o, uint16_t f, uint16_t x) {
    auto channels = [](uint16_t c) {
        return std::array<double, 3>{static_cast<double>((c >> 8) & 0xF8),
                                     static_cast<double>((c >> 3) & 0xFC),
                                     static_cast<double>((c << 3) & 0xF8)};
    };
    const auto pc = channels(p);
    const auto oc = channels(o);
    const auto fc = channels(f);
    const auto xc = channels(x);
    double uu = 0;
    double uv = 0;
    double vv = 0;
    double uw = 0;
    double vw = 0;
    for (size_t i = 0; i < 3; ++i) {
        const double u = oc[i] - xc[i];
        const double v = fc[i] - xc[i];
        const double w = pc[i] - xc[i];
        uu += u * u;
        uv += u * v;
        vv += v * v;
        uw += u * w;
        vw += v * w;
    }
    const double det = uu * vv - uv * uv;
    if (std::abs(det) < 1e-6) {
        return uu > 0 ? uw / uu : 0;
    }
    return (uw * vv - vw * uv) / det;
}

// Every run of a layer's fill colour, along the rows and along the columns, ends in that
// layer's border within four pixels (the band is wider than a pixel along a row that meets
// the edge at a slant): the mask bytes say which layer wrote a pixel and whether
// as fill or as border. Runs that end near the surface's sides, or (for the roads) at a pixel that
// a later layer (the arrow) wrote, are left out. Gives the number of run ends checked.
int32_t checkBorderedRuns(const Surface565& surface, int32_t layer, uint16_t fill, uint16_t outline,
                          const std::string& what) {
    auto layerOf = [&](int32_t x, int32_t y) { return surface.mask(x, y) >> 3; };
    auto kindOf = [&](int32_t x, int32_t y) { return surface.mask(x, y) & Surface565::kMaskKind; };
    int32_t checked = 0;
    int32_t failures = 0;
    for (const bool alongRows : {true, false}) {
        const int32_t lines = alongRows ? kH : kW;
        const int32_t length = alongRows ? kW : kH;
        for (int32_t line = 0; line < lines; ++line) {
            auto xy = [&](int32_t i) {
                return alongRows ? std::pair{i, line} : std::pair{line, i};
            };
            auto isFill = [&](int32_t i) {
                const auto [x, y] = xy(i);
                return layerOf(x, y) == layer && surface.pixel(x, y) == fill;
            };
            for (int32_t i = 0; i < length; ++i) {
                if (!isFill(i)) {
                    continue;
                }
                for (const int32_t dir : {-1, 1}) {
                    if (i + 5 * dir < 0 || i + 5 * dir >= length || isFill(i + dir)) {
                        continue;
                    }
                    bool bordered = false;
                    bool later = false;
                    const auto [bx, by] = xy(i + 5 * dir);
                    const uint16_t beyond = surface.pixel(bx, by);
                    if (layerOf(bx, by) == layer && kindOf(bx, by) == Surface565::kMaskFill) {
                        continue;  // still inside, along an edge that lies almost on the line
                    }
                    for (int32_t k = 1; k <= 4; ++k) {
                        const auto [x, y] = xy(i + k * dir);
                        // A border pixel, or an edge pixel of the fill that holds a part of the
                        // outline (the band of the outline may lie within it).
                        bordered = bordered ||
                                   (layerOf(x, y) == layer &&
                                    (kindOf(x, y) == Surface565::kMaskBorder ||
                                     shareOf(surface.pixel(x, y), outline, fill, beyond) >= 0.2 ||
                                     shareOf(surface.pixel(x, y), outline, fill, fill) >= 0.5));
                        later = later || layerOf(x, y) > layer;
                    }
                    if (later) {
                        continue;
                    }
                    ++checked;
                    if (!bordered && ++failures <= 5) {
                        ADD_FAILURE() << what << ": no border past "
                                      << (alongRows ? "row " : "column ") << line << " at " << i
                                      << (dir > 0 ? " going on" : " going back") << [&] {
                                             std::string t;
                                             for (int32_t k = 1; k <= 5; ++k) {
                                                 const auto [x, y] = xy(i + k * dir);
                                                 t += " " + std::to_string(surface.pixel(x, y)) +
                                                      "/" + std::to_string(surface.mask(x, y));
                                             }
                                             return t;
                                         }();
                    }
                }
            }
        }
    }
    EXPECT_EQ(failures, 0) << what;
    return checked;
}

TEST(ManeuverRendererTest, ArrowAndRoadsAreBorderedAllRound) {
    for (const auto& [name, graph] : {std::pair{"t-junction-right", test::tJunctionTurningRight()},
                                      {"roundabout-second-exit", test::fourExitRoundabout()}}) {
        SCOPED_TRACE(name);
        Drawn d;
        ASSERT_TRUE(d.draw(graph, name));
        const Surface565& surface = *d.renderer.surface();
        const MapPalette& palette = *d.renderer.palette(true);
        // The arrow is the last layer, the roads of the junction the one before: they merge into
        // one area (the ring of the roundabout among them) with one border round it, broken only
        // where the arrow lies over it.
        const int32_t arrow = surface.layer();
        EXPECT_GT(checkBorderedRuns(surface, arrow, rgb565(palette.style(4).colour),
                                    rgb565(palette.style(4).second), "arrow"),
                  100);
        EXPECT_GT(checkBorderedRuns(surface, arrow - 1, rgb565(palette.style(1).second),
                                    rgb565(palette.style(1).colour), "roads"),
                  100);
        // The border pixels carry the outline colour.
        int32_t arrowOutline = 0;
        for (int32_t y = 0; y < kH; ++y) {
            for (int32_t x = 0; x < kW; ++x) {
                arrowOutline += surface.mask(x, y) == ((arrow << 3) | Surface565::kMaskBorder) &&
                                surface.pixel(x, y) == rgb565(palette.style(4).second);
            }
        }
        EXPECT_GT(arrowOutline, 50);
    }
}

// The outline between the arrow's fill and whatever lies beyond the arrow, in pixels, along
// the rows and along the columns: from every fill pixel whose neighbour is not fill, the shares
// of the outline colour in it and in the pixels on that way up to the first pixel of another
// layer. A
// band one pixel wide across the edge is 1 to 1.4 along a row or a column; a notch or a fill
// that touches what lies beyond shows as a band well under a pixel. Gives the thinnest band
// found and where it is.
struct ThinnestBand {
    double width = 9;
    int32_t x = 0;
    int32_t y = 0;
};
ThinnestBand thinnestArrowBand(const Surface565& surface, int32_t layer, uint16_t fill,
                               uint16_t outline) {
    auto ours = [&](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x < kW && y < kH && (surface.mask(x, y) >> 3) == layer;
    };
    // Fill pixels: written by the fill and mostly of its colour (its edge pixels blend the fill
    // into the outline below it).
    auto isFill = [&](int32_t x, int32_t y) {
        return ours(x, y) &&
               (surface.mask(x, y) & Surface565::kMaskKind) == Surface565::kMaskFill &&
               shareOf(surface.pixel(x, y), outline, fill, fill) < 0.5;
    };
    ThinnestBand thinnest;
    for (int32_t y = 0; y < kH; ++y) {
        for (int32_t x = 0; x < kW; ++x) {
            if (!isFill(x, y)) {
                continue;
            }
            for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                if (isFill(x + dx, y + dy)) {
                    continue;
                }
                int32_t k = 1;
                while (k <= 4 && ours(x + k * dx, y + k * dy)) {
                    ++k;
                }
                const int32_t bx = x + k * dx;
                const int32_t by = y + k * dy;
                if (k > 4 || bx < 0 || by < 0 || bx >= kW || by >= kH) {
                    continue;  // along the edge, or up to the surface's side
                }
                const uint16_t beyond = surface.pixel(bx, by);
                // The fill pixel's own share of the outline (its edge blends the fill into it)
                // and the shares of the pixels beyond it.
                double band = std::max(0.0, shareOf(surface.pixel(x, y), outline, fill, fill));
                for (int32_t i = 1; i < k; ++i) {
                    const uint16_t p = surface.pixel(x + i * dx, y + i * dy);
                    const bool border = (surface.mask(x + i * dx, y + i * dy) &
                                         Surface565::kMaskKind) == Surface565::kMaskBorder;
                    band += std::clamp(border ? shareOf(p, outline, beyond, beyond)
                                              : shareOf(p, outline, fill, fill),
                                       0.0, 1.0);
                }
                if (band < thinnest.width) {
                    thinnest = {band, x, y};
                }
            }
        }
    }
    return thinnest;
}

TEST(ManeuverRendererTest, ArrowFillKeepsAPixelOfOutlineRoundIt) {
    for (const auto& [name, graph] : {std::pair{"t-junction-right", test::tJunctionTurningRight()},
                                      {"roundabout-second-exit", test::fourExitRoundabout()},
                                      {"motorway-fork", test::motorwayFork()}}) {
        SCOPED_TRACE(name);
        Drawn d;
        ASSERT_TRUE(d.draw(graph, name));
        const Surface565& surface = *d.renderer.surface();
        const MapPalette& palette = *d.renderer.palette(true);
        const ThinnestBand band =
            thinnestArrowBand(surface, surface.layer(), rgb565(palette.style(4).colour),
                              rgb565(palette.style(4).second));
        EXPECT_GE(band.width, 0.6) << "at " << band.x << "," << band.y;
    }
}

TEST(ManeuverRendererTest, RoadsWithinTenUnitsAreShownAtTheSixtyUnitScale) {
    test::Graph g;
    g.segments = {test::segment(1, {{1000, 991}, {1000, 1000}}),
                  test::segment(2, {{1000, 1000}, {1008, 1000}}),
                  test::segment(3, {{1000, 1000}, {992, 1000}})};
    g.segments[0].forward.successors = {{2, true, true}, {3, true, true}};
    g.segments[0].forward.nextIndex = 0;
    g.endIds[0] = 2;
    g.endOffsets[0] = 8;
    g = test::withTiles(g);

    test::TestRendererServices services;
    test::PictureRoute route{services.sys};
    ASSERT_EQ(test::load(route.route, g, 8), RouteData::kTaken);
    ManeuverPicture picture;
    picture.reset();
    PicturePiece before;
    before.segmentId = 1;
    before.role = PicturePiece::kRouteRole;
    before.startMarkerOffset = 2;
    before.startMarkerKind = PicturePiece::kArrowStart;
    PicturePiece after;
    after.segmentId = 2;
    after.role = PicturePiece::kRouteRole;
    after.endMarkerOffset = 8;
    after.endMarkerKind = PicturePiece::kArrowEndAtRouteEnd;
    picture.pieces = {before, after};
    picture.heading = 0;
    picture.centreX = 1000;
    picture.centreY = 1000;

    Renderer renderer(services);
    renderer.requestRender(&route.route, &route.projection, &route.history);
    renderer.setLayer(2, SharedRef<Image>(std::make_unique<FakeImage>(10, 12)));
    renderer.showManeuver(kW, kH);
    renderer.setManeuvers(&picture);
    renderer.renderManeuver();
    test::runUntilDone(services, renderer);
    OffscreenRenderer& view = *renderer.view();
    ASSERT_EQ(view.state(), OffscreenRenderer::kComplete);
    EXPECT_EQ(view.scale(), std::min(kW * 1024 / 60, kH * 1024 / 100));

    // The route ends in the picture: the destination icon stands on its end, drawn over the
    // picture by paintTo.
    view.projectPoint(1008, 1000, true);
    const OffscreenRenderer::IconPlace& icon = view.destinationIcon();
    ASSERT_TRUE(icon.placed);
    EXPECT_EQ(std::make_pair(icon.x, icon.y), std::make_pair(view.outX(), view.outY()));
    RecordingGraphics graphics(kW, kH);
    renderer.paintTo(graphics, 0, 0);
    ASSERT_EQ(graphics.ops().size(), 2u);
    EXPECT_EQ(graphics.ops()[1].rfind("drawImage(10,12," + std::to_string(icon.x - 6) + "," +
                                          std::to_string(icon.y - 12) + ",",
                                      0),
              0u)
        << graphics.ops()[1];
}

TEST(ManeuverRendererTest, RouteLinksThatLoopEndTheWalk) {
    // Corrupt route data: four segments round a square, each leading to the next for ever; the
    // picture's last piece is never reached along them.
    test::Graph g;
    const RouteRecordWriter::Point corners[4] = {
        {20000, 20000}, {20000, 20040}, {20040, 20040}, {20040, 20000}};
    for (int32_t i = 0; i < 4; ++i) {
        RouteRecordWriter::Segment s = test::segment(i + 1, {corners[i], corners[(i + 1) % 4]});
        s.forward.successors = {{(i + 1) % 4 + 1, true, true}};
        s.forward.nextIndex = 0;
        g.segments.push_back(s);
    }
    g.segments.push_back(test::segment(5, {{20040, 20000}, {20080, 20000}}));
    g = test::withTiles(g);
    test::TestRendererServices services;
    test::PictureRoute route{services.sys};
    ASSERT_EQ(test::load(route.route, g, 8), RouteData::kTaken);
    ManeuverPicture picture;
    picture.reset();
    for (int32_t id = 1; id <= 5; ++id) {
        PicturePiece piece;
        piece.segmentId = id;
        piece.role = PicturePiece::kRouteRole;
        picture.pieces.push_back(piece);
    }
    picture.pieces.front().startMarkerOffset = 10;
    picture.pieces.front().startMarkerKind = PicturePiece::kArrowStart;
    picture.pieces.back().endMarkerOffset = 20;
    picture.pieces.back().endMarkerKind = PicturePiece::kArrowEnd;
    picture.heading = 0;
    picture.centreX = 20020;
    picture.centreY = 20020;

    Renderer renderer(services);
    renderer.requestRender(&route.route, &route.projection, &route.history);
    renderer.showManeuver(kW, kH);
    renderer.setManeuvers(&picture);
    renderer.renderManeuver();
    test::runUntilDone(services, renderer);
    ASSERT_EQ(renderer.view()->state(), OffscreenRenderer::kComplete);
    const auto& view = static_cast<const ManeuverRenderer&>(*renderer.view());
    EXPECT_EQ(view.routeChain(), (std::vector<int32_t>{1, 2, 3, 4}));
}

// The marker over a finished picture of the T-junction.
struct MarkerRig {
    explicit MarkerRig(SharedRef<Image> carIcon = SharedRef<Image>()) {
        ok = drawn.draw(test::tJunctionTurningRight(), "t-junction-marker", std::move(carIcon));
        if (ok) {
            original = pixels();
        }
    }
    std::vector<uint16_t> pixels() const {
        const Surface565& s = *drawn.renderer.surface();
        return {s.pixels(), s.pixels() + kW * kH};
    }
    // Pixels that differ from the original outside the rectangle (x, y, w, h).
    int32_t changedOutside(const std::array<int32_t, 4>& r) const {
        const std::vector<uint16_t> now = pixels();
        int32_t changed = 0;
        for (int32_t y = 0; y < kH; ++y) {
            for (int32_t x = 0; x < kW; ++x) {
                const bool in = x >= r[0] && x < r[0] + r[2] && y >= r[1] && y < r[1] + r[3];
                const auto i = static_cast<size_t>(x + kW * y);
                changed += !in && now[i] != original[i] ? 1 : 0;
            }
        }
        return changed;
    }
    void move(int32_t x, int32_t y, int32_t heading) {
        TrackerStatus status;
        status.x = x;
        status.y = y;
        status.heading = heading;
        drawn.renderer.updateManeuverMarker(status);
    }
    ManeuverRenderer& view() { return *drawn.view; }

    Drawn drawn;
    bool ok = false;
    std::vector<uint16_t> original;
};

TEST(ManeuverRendererTest, MovingTheMarkerAwayPutsThePictureBack) {
    MarkerRig rig;
    ASSERT_TRUE(rig.ok);
    const test::Point c = test::kJunctionCentre;
    rig.move(c.x, c.y - 40, 0);
    EXPECT_NE(rig.pixels(), rig.original);
    EXPECT_EQ(rig.changedOutside(rig.view().savedRect()), 0);
    rig.move(c.x + 40, c.y, 90);
    const std::vector<uint16_t> second = rig.pixels();
    EXPECT_EQ(rig.changedOutside(rig.view().savedRect()), 0);
    // A second move to the same place changes nothing.
    rig.move(c.x + 40, c.y, 90);
    EXPECT_EQ(rig.pixels(), second);
}

TEST(ManeuverRendererTest, MarkerPartlyOffTheSurfaceSavesOnlyItsVisiblePart) {
    MarkerRig rig;
    ASSERT_TRUE(rig.ok);
    const test::Point c = test::kJunctionCentre;
    // The picture is turned by the heading 0 into the junction: map west is screen left.
    int32_t x = c.x;
    for (; x > c.x - 1000; --x) {
        rig.view().projectPoint(x, c.y, true);
        if (rig.view().outX() <= 1) {
            break;
        }
    }
    rig.move(x, c.y, 45);
    const std::array<int32_t, 4> saved = rig.view().savedRect();
    const int32_t side = 2 * rig.view().markerHalfSize() + 3;
    EXPECT_EQ(saved[0], 0);
    EXPECT_LT(saved[2], side);
    EXPECT_GT(saved[2], 0);
    rig.move(c.x, c.y - 40, 0);
    EXPECT_EQ(rig.changedOutside(rig.view().savedRect()), 0);
}

TEST(ManeuverRendererTest, LargeCarIconLeavesNoTrail) {
    // A transparent 160 x 160 car icon: its marker triangle reaches well past the marker's
    // square.
    MarkerRig rig(SharedRef<Image>(std::make_unique<FakeImage>(160, 160, false, true)));
    ASSERT_TRUE(rig.ok);
    const test::Point c = test::kJunctionCentre;
    rig.move(c.x, c.y - 40, 30);
    const std::array<int32_t, 4> first = rig.view().savedRect();
    EXPECT_GT(first[2], 2 * rig.view().markerHalfSize() + 3);
    rig.move(c.x + 60, c.y, 120);
    EXPECT_EQ(rig.changedOutside(rig.view().savedRect()), 0);
}

}  // namespace
}  // namespace kelvor
