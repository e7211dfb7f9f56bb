#include "tools/respack/ManeuverSignPainter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "navigation/render/MapPalette.h"
#include "navigation/render/PolygonRasterizer.h"
#include "navigation/render/Surface565.h"

namespace kelvor {

namespace {

// The palette's colours do not depend on the scale; the sign sizes its own lines.
constexpr int32_t kPaletteScale = 100;

struct Point {
    double x = 0;
    double y = 0;
};

using Line = std::vector<Point>;

// What a sign shows, in pixels of its square.
struct Geometry {
    std::vector<Line> roads;
    Line ring;  // a roundabout's ring road, closed
    Line route;
    bool dot = false;  // a dot where the way ends (a destination or a bare junction point)
    Point dotCentre;
    double dotRadius = 0;
    double roadWidth = 0;
};

// The sizes of a sign of side s.
struct Sizes {
    explicit Sizes(int32_t s)
        : side(s),
          margin(std::max(1.5, s * 0.06)),
          road(std::max(3, s * 4 / 32)),
          line(std::max(2, s * 3 / 32)),
          headWidth(std::max(line + 4, s * 8 / 32)),
          headLength(std::max(3, s * 5 / 32)) {}
    int32_t side;
    double margin;
    int32_t road;
    int32_t line;
    int32_t headWidth;
    int32_t headLength;
};

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// The way out of a junction at angle degrees clockwise from straight on (up).
Point along(Point from, double degrees, double length) {
    return {from.x + std::sin(radians(degrees)) * length,
            from.y - std::cos(radians(degrees)) * length};
}

// Points along an arc of radius r over degrees: as many as keep each piece at least two pens
// long (the stroker folds shorter pieces into their neighbours), at most one per 15 degrees.
int32_t arcSteps(const Sizes& z, double r, double degrees) {
    const double length = radians(degrees) * r;
    const auto byLength = static_cast<int32_t>(length / (2.0 * z.line));
    const auto byAngle = static_cast<int32_t>(degrees / 15.0);
    return std::clamp(std::min(byLength, byAngle), 1, std::max(1, byAngle));
}

// A plain junction: the road in from below, the legs at their angles, the route out by exit.
Geometry junction(const Sizes& z, double exit, std::initializer_list<double> legs) {
    Geometry g;
    const Point centre{z.side / 2.0, z.side / 2.0};
    const Point entry{centre.x, z.side - z.margin};
    g.roads.push_back({centre, {centre.x, static_cast<double>(z.side)}});
    for (const double leg : legs) {
        g.roads.push_back({centre, along(centre, leg, z.side)});
    }
    const double reach = z.side / 2.0 - z.margin - z.headLength;
    g.route = {entry, centre, along(centre, exit, reach)};
    return g;
}

Geometry uTurn(const Sizes& z, bool left) {
    Geometry g;
    const double c = z.side / 2.0;
    const double r = z.side * 0.17;
    const double side = left ? 1.0 : -1.0;  // the lane the route comes up in
    g.roadWidth = 2 * r + z.road;
    g.roads.push_back({{c, 0}, {c, static_cast<double>(z.side)}});
    const double top = z.side * 0.4;
    g.route.push_back({c + side * r, z.side - z.margin});
    const int32_t steps = arcSteps(z, r, 180);
    for (int32_t step = 0; step <= steps; ++step) {
        const double a = radians(180.0 * step / steps);
        g.route.push_back({c + side * r * std::cos(a), top - r * std::sin(a)});
    }
    g.route.push_back({c - side * r, z.side * 0.72});
    return g;
}

Geometry roundabout(const Sizes& z, int32_t angle, bool left) {
    Geometry g;
    const Point centre{z.side / 2.0, z.side * 0.46};
    const double r = z.side * 0.22;
    const double turn = left ? -1.0 : 1.0;
    // The ring point at angle a (degrees from the bottom, in the direction of travel) and the
    // outward direction there.
    const auto ringPoint = [&](double a, double distance) {
        return Point{centre.x + turn * std::sin(radians(a)) * distance,
                     centre.y + std::cos(radians(a)) * distance};
    };
    const int32_t ringSteps = arcSteps(z, r, 360);
    for (int32_t step = 0; step <= ringSteps; ++step) {
        g.ring.push_back(ringPoint(360.0 * step / ringSteps, r));
    }
    for (const int32_t spoke : {0, 90, 180, 270, angle}) {
        g.roads.push_back({ringPoint(spoke, r), ringPoint(spoke, z.side)});
    }
    g.route.push_back({centre.x, z.side - z.margin});
    const int32_t steps = arcSteps(z, r, angle);
    for (int32_t step = 0; step <= steps; ++step) {
        g.route.push_back(ringPoint(static_cast<double>(angle) * step / steps, r));
    }
    const double outside = z.side * 0.5 - z.margin - z.headLength;
    g.route.push_back(ringPoint(angle, std::max(r + 2.0, outside)));
    return g;
}

Geometry destination(const Sizes& z) {
    Geometry g;
    const double c = z.side / 2.0;
    g.roads.push_back({{c, z.side * 0.3}, {c, static_cast<double>(z.side)}});
    g.dot = true;
    g.dotRadius = z.side * 0.15;
    g.dotCentre = {c, z.margin + g.dotRadius};
    g.route = {{c, z.side - z.margin},
               {c, g.dotCentre.y + g.dotRadius + z.headLength + z.side * 0.05}};
    return g;
}

Geometry point(const Sizes& z) {
    Geometry g = junction(z, 0, {-90, 0, 90});
    g.route.clear();
    g.dot = true;
    g.dotRadius = z.side * 0.15;
    g.dotCentre = {z.side / 2.0, z.side / 2.0};
    return g;
}

// "<name>_l" or "<name>_r": the name and the side.
bool splitSide(const std::string& arrow, std::string& name, bool& left) {
    if (arrow.size() < 3 || arrow[arrow.size() - 2] != '_') {
        return false;
    }
    const char side = arrow.back();
    if (side != 'l' && side != 'r') {
        return false;
    }
    name = arrow.substr(0, arrow.size() - 2);
    left = side == 'l';
    return true;
}

bool geometryOf(const std::string& arrow, const Sizes& z, Geometry& g) {
    if (arrow == "straight") {
        g = junction(z, 0, {0});
        return true;
    }
    if (arrow == "destination") {
        g = destination(z);
        return true;
    }
    if (arrow == "point") {
        g = point(z);
        return true;
    }
    std::string name;
    bool left = false;
    if (!splitSide(arrow, name, left)) {
        return false;
    }
    const double s = left ? -1.0 : 1.0;
    if (name == "turn") {
        g = junction(z, 90 * s, {-90, 0, 90});
    } else if (name == "bear") {
        g = junction(z, 45 * s, {0, 45 * s});
    } else if (name == "keep") {
        g = junction(z, 25 * s, {-25, 25});
    } else if (name == "fork") {
        g = junction(z, 35 * s, {-35, 35});
    } else if (name == "exit_hwy") {
        g = junction(z, 40 * s, {0, 40 * s});
    } else if (name == "t_turn") {
        g = junction(z, 90 * s, {-90, 90});
    } else if (name == "u_turn") {
        g = uTurn(z, left);
    } else if (name.rfind("rndbt", 0) == 0) {
        const std::string digits = name.substr(5);
        if (digits.empty() || digits.size() > 3 ||
            digits.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        const int32_t angle = std::stoi(digits);
        if (angle < 45 || angle > 360 || angle % 45 != 0) {
            return false;
        }
        g = roundabout(z, angle, left);
    } else {
        return false;
    }
    return true;
}

// Half pixels, as the rasterizer's stroke points are.
int32_t half(double v) { return static_cast<int32_t>(std::lround(v * 2)); }

void stroke(PolygonRasterizer& r, const Line& line, bool closed) {
    for (size_t i = 0; i < line.size(); ++i) {
        (void)r.addPoint(half(line[i].x), half(line[i].y), closed && i + 1 == line.size());
    }
}

// The sign on a plain background colour, as RGB565 pixels.
std::vector<uint16_t> render(const Geometry& g, const Sizes& z, bool night, uint32_t background) {
    Surface565 surface;
    if (surface.resize(z.side, z.side) != Surface565::kOk) {
        return {};
    }
    surface.clear(background, background, 0);
    PolygonRasterizer r;
    r.bindSurface(surface);
    const MapPalette palette = MapPalette::forRenderer(!night, kPaletteScale);
    // The maneuver view strokes its roads in the outline colour over the fill, its route the
    // other way round; the sign does the same.
    const MapPalette::Style& road = palette.style(1);
    const int32_t roadWidth = g.roadWidth > 0 ? static_cast<int32_t>(g.roadWidth) : z.road;
    for (const Line& line : g.roads) {
        r.beginStroke(roadWidth, road.second, road.colour);
        stroke(r, line, false);
        r.endPath();
    }
    if (!g.ring.empty()) {
        r.beginStroke(z.road, road.second, road.colour);
        stroke(r, g.ring, true);
        r.endPath();
    }
    if (g.dot) {
        const MapPalette::Style& mark = palette.style(3);
        r.beginLine(mark.second, Surface565::kNoColour, 0);
        r.beginPolygon(16, false);
        for (int32_t step = 0; step < 16; ++step) {
            const double a = radians(22.5 * step);
            r.addPolygonPoint(
                static_cast<int32_t>(std::lround((g.dotCentre.x + std::cos(a) * g.dotRadius) * 16)),
                static_cast<int32_t>(
                    std::lround((g.dotCentre.y + std::sin(a) * g.dotRadius) * 16)));
        }
        r.closePolygon();
    }
    if (!g.route.empty()) {
        const MapPalette::Style& arrow = palette.style(4);
        r.beginStroke(z.line, arrow.colour, arrow.second);
        stroke(r, g.route, false);
        r.endPathWithCaps(z.headWidth, z.headLength);
    }
    return std::vector<uint16_t>(surface.pixels(), surface.pixels() + z.side * z.side);
}

uint32_t widen(uint16_t p, int32_t shift, int32_t bits) {
    const uint32_t v = (p >> shift) & ((1u << bits) - 1);
    return (v << (8 - bits)) | (v >> (2 * bits - 8));
}

// The sign drawn over black and over white gives each pixel's coverage (what the white shows
// through) and its colour (the black picture undone by that coverage).
uint32_t unblend(uint16_t onBlack, uint16_t onWhite) {
    const int32_t shifts[3] = {11, 5, 0};
    const int32_t bits[3] = {5, 6, 5};
    int32_t through = 0;
    uint32_t black[3];
    for (int32_t c = 0; c < 3; ++c) {
        black[c] = widen(onBlack, shifts[c], bits[c]);
        through += static_cast<int32_t>(widen(onWhite, shifts[c], bits[c])) -
                   static_cast<int32_t>(black[c]);
    }
    const int32_t alpha = std::clamp(255 - through / 3, 0, 255);
    if (alpha < 8) {
        return 0;
    }
    uint32_t pixel = static_cast<uint32_t>(alpha) << 24;
    for (int32_t c = 0; c < 3; ++c) {
        const uint32_t v = std::min<uint32_t>(255, (black[c] * 255 + alpha / 2) / alpha);
        pixel |= v << (16 - 8 * c);
    }
    return pixel;
}

}  // namespace

bool ManeuverSignPainter::knows(const std::string& arrow) {
    Geometry g;
    return geometryOf(arrow, Sizes(kMinSide), g);
}

int32_t ManeuverSignPainter::paint(const std::string& arrow, bool night, int32_t side,
                                   std::vector<uint32_t>& argb) {
    argb.clear();
    if (side < kMinSide || side > kMaxSide) {
        return kErrSize;
    }
    const Sizes sizes(side);
    Geometry g;
    if (!geometryOf(arrow, sizes, g)) {
        return kErrArrow;
    }
    const std::vector<uint16_t> onBlack = render(g, sizes, night, 0x000000);
    const std::vector<uint16_t> onWhite = render(g, sizes, night, 0xFFFFFF);
    if (onBlack.size() != onWhite.size() || onBlack.empty()) {
        return kErrSize;
    }
    argb.resize(onBlack.size());
    for (size_t i = 0; i < argb.size(); ++i) {
        argb[i] = unblend(onBlack[i], onWhite[i]);
    }
    return kOk;
}

}  // namespace kelvor
