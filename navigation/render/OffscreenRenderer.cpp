/*
 * Projects map coordinates onto a 16-bit surface, flat or tilted, and supplies the roads, marker
 * and icons that a map picture is composed of. A frame fixes the turn, grows a box of turned map
 * points, derives scale and origin from it and then queries the segments inside it, each step
 * relying on the one before. Segment shapes pass through shared scratch members, and projected
 * points through one output pair, so a later call overwrites an earlier result. A finished picture
 * is kept together with its geometry and icon places, so that painting and pixel lookups can go on
 * while the next one is drawn.
 */
#include "navigation/render/OffscreenRenderer.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <span>

#include "foundation/FixedMath.h"
#include "foundation/MapAreaQuery.h"
#include "guidance/RouteData.h"
#include "guidance/RouteWalk.h"
#include "navigation/render/MapPalette.h"
#include "navigation/render/PolygonRasterizer.h"
#include "navigation/render/Renderer.h"
#include "navigation/render/RendererServices.h"
#include "navigation/render/SegmentClipper.h"
#include "navigation/render/Surface565.h"
#include "navigation/session/RenderListener.h"
#include "platform/Graphics.h"
#include "platform/Image.h"

namespace kelvor {

namespace {

// An icon larger than this many pixels is not cached (no icon comes near it).
constexpr int64_t kMaxIconPixels = int64_t{1} << 20;

}  // namespace

// Sets only the view size and the stored tilt. The other tilt values stay unset until setTilt, and
// the query, clipper, rasterizer and icons until prepare, which is why many methods test those
// pointers first.
OffscreenRenderer::OffscreenRenderer(Renderer& owner, Surface565& surface,
                                     const MapPalette* palette, int32_t w, int32_t h, uint8_t kind)
    : owner_(owner), palette_(palette), surface_(surface), kind_(kind) {
    view_.w = w;
    view_.h = h;
    view_.tilt[0] = kDefaultTilt;
}

OffscreenRenderer::~OffscreenRenderer() = default;

// Saturates instead of wrapping, so a far-off point stays on its own side of the view when a
// 64-bit result is narrowed.
int32_t OffscreenRenderer::clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Works in 64 bits because squared coordinate differences soon exceed 32. The root is a whole
// number: differences of 300 and 400 give 500.
int64_t OffscreenRenderer::pieceLength(const SegmentShape& shape, size_t a, size_t b) {
    const int64_t dx = int64_t{shape.xs[b]} - shape.xs[a];
    const int64_t dy = int64_t{shape.ys[b]} - shape.ys[a];
    return static_cast<int64_t>(isqrt64(static_cast<uint64_t>(dx * dx + dy * dy)));
}

// Gives cosine and sine in 1/1024 units. The angle is brought into 0..359 first, so it still fits
// 32 bits once multiplied by 1000000 (359 becomes 359000000).
void OffscreenRenderer::turn(int32_t angle, int32_t& c, int32_t& s) {
    int32_t a = angle % 360;
    if (a < 0) {
        a += 360;
    }
    const int64_t micro = int64_t{a} * 1000000;
    c = static_cast<int32_t>((int64_t{fixedCos(static_cast<int32_t>(micro))} * 1024 + 1024) /
                             kFixedOne);
    s = static_cast<int32_t>((int64_t{fixedSin(static_cast<int32_t>(micro))} * 1024 + 1024) /
                             kFixedOne);
}

// Empties the target before anything can fail, so a null, zero-sized or oversized image leaves an
// empty icon, never the previous one. Callers test empty() and then fall back to a drawn shape or
// leave the image out.
void OffscreenRenderer::copyImage(const Image* image, CachedImage& out) {
    out.width = 0;
    out.height = 0;
    out.pixels.clear();
    if (image == nullptr) {
        return;
    }
    const int32_t w = image->getWidth();
    const int32_t h = image->getHeight();
    if (w <= 0 || h <= 0 || int64_t{w} * h > kMaxIconPixels) {
        return;
    }
    out.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    image->getRgb(std::span<uint32_t>(out.pixels), 0, w, 0, 0, w, h);
    // Pixels of an image without an alpha channel get a full alpha byte, so that they read as
    // opaque.
    if (!image->hasAlpha()) {
        for (uint32_t& p : out.pixels) {
            p |= 0xFF000000u;
        }
    }
    out.width = w;
    out.height = h;
}

void OffscreenRenderer::cacheImage(int32_t layer, CachedImage& out) const {
    copyImage(owner_.getLayer(layer).get(), out);
}

// Has to run before anything is drawn: drawSegment uses the clipper and the rasterizer without
// testing them. The query exists only when there is a map graph. The clipper gets its bounds
// doubled, in half pixels.
void OffscreenRenderer::prepare() {
    graph_ = owner_.mapGraph();
    destinationImage_ = owner_.getLayer(2);
    cameraImage_ = owner_.getLayer(3);
    cacheImage(1, positionIcon_);
    rasterizer_ = std::make_unique<PolygonRasterizer>();
    rasterizer_->bindSurface(surface_);
    query_ = graph_ != nullptr ? graph_->createAreaQuery() : nullptr;
    clipper_ = std::make_unique<SegmentClipper>();
    clipper_->setBounds(2 * surface_.clipMinX(), 2 * surface_.clipMaxX(), 2 * surface_.clipMinY(),
                        2 * surface_.clipMaxY(), 2 * view_.h);
}

// Works out the marker's triangle for both modes, as three x values followed by three y values
// with the tip in the middle. At display scale 100, flat, with no palette and no car images: u is
// 1, l 17, a 8, m 8, depth 6 and half 12, which gives the corners (-12, 6), (0, -9) and (12, 6).
// It reads the tilt values, the palette and the car image sizes, so it is run again when the tilt
// or the images change.
void OffscreenRenderer::buildView() {
    // A display record without a scale would divide by 0 below.
    const int32_t s = std::max(owner_.services().displayScale(), 1);
    const int32_t u = (s + 50) / 100;
    int32_t l = (17 * s + 50) / 100;
    if (palette_ != nullptr) {
        l = palette_->arrowSize + (view_.mode3d != 0 ? 0 : 2 * u);
    }
    int32_t a = l / 2;
    if (view_.mode3d != 0 && palette_ != nullptr) {
        const int32_t eye = view_.tilt[4] - palette_->labelMargin;
        if (eye > 0) {
            // Enlarges the marker for the tilted view. With a view height of 240, tilt[2] at 60,
            // an eye distance of 270 and u at 1, a size of 8 becomes 8 * 270 / 115 - 2 = 16. The
            // divisor is kept at 1 or more for very low views.
            const int32_t divisor = std::max((73 * view_.h) / 100 - view_.tilt[2], 1);
            a = clamp32(int64_t{a} * eye / divisor) - 2 * u;
        }
    }
    int32_t half = 0;
    int32_t depth = 0;
    if (!car3d_.empty()) {
        half = car3d_.width / 4 - 1;
        depth = car3d_.height / 16 + car3d_.height / 8;
    } else {
        const int32_t m = clamp32((int64_t{a} + int64_t{a} * 100 / s) / 2);
        depth = m / 2 + m / 4;
        half = m + 4 * u;
    }
    triangle3d_ = {-half, 0, half, depth, -(depth + depth / 2), depth};
    if (!car2d_.empty()) {
        half = car2d_.width / 5;
        depth = car2d_.height / 6;
        triangle2d_ = {-half, 0, half, depth, 2 * u - 2 * depth, depth};
    } else {
        triangle2d_ = triangle3d_;
    }
    triangle_ = view_.mode3d != 0 ? triangle3d_ : triangle2d_;
}

// The triangles take their size from the car images, so they are rebuilt after both images have
// been replaced.
void OffscreenRenderer::setDayNight(bool day) {
    cacheImage(day ? 4 : 6, car2d_);
    cacheImage(day ? 5 : 7, car3d_);
    buildView();
}

void OffscreenRenderer::setMarkerColour(uint32_t colour, uint32_t outline) {
    markerColour_ = colour;
    markerOutline_ = outline;
}

// A kept picture of another size can't be shown any more, so it is dropped. The values setTilt
// derives from the view size are not renewed here; after a change of size the tilted geometry
// follows with the next setTilt.
void OffscreenRenderer::setSize(int32_t w, int32_t h) {
    if (w != view_.w || h != view_.h) {
        forgetPicture();
    }
    view_.w = w;
    view_.h = h;
    if (rasterizer_) {
        rasterizer_->bindSurface(surface_);
    }
    if (clipper_) {
        clipper_->setBounds(2 * surface_.clipMinX(), 2 * surface_.clipMaxX(),
                            2 * surface_.clipMinY(), 2 * surface_.clipMaxY(), 2 * h);
    }
}

// The order matters at the end: clearView may move the last complete picture to the spare pixels
// and go on showing it, and forgetPicture then drops it, so nothing of the old route can be
// painted from there.
void OffscreenRenderer::clear() {
    if (query_) {
        query_->clearResults();
    }
    destination_ = {};
    routeStart_ = {};
    setManeuver(nullptr);
    clearView();
    forgetPicture();
    routeFirstId_ = graph_ != nullptr ? graph_->value13() : 0;
    routeLastId_ = graph_ != nullptr ? graph_->endIds()[0] : 0;
}

// Derives the perspective from the tilt and the current view size, so the size has to be set
// first. A tilt out of range leaves the stored one in force, and the return value tells which one
// applies. The mode is also written to previousMode_, so a later restoreDrawMode doesn't bring
// back the mode from before this call.
int32_t OffscreenRenderer::setTilt(int32_t mode, int32_t tilt) {
    if (tilt >= kMinTilt && tilt <= kMaxTilt) {
        view_.tilt[0] = tilt;
    }
    const int64_t t = view_.tilt[0];
    const int64_t h = view_.h;
    const int64_t pen = palette_ != nullptr ? palette_->penWidth : 20;
    const int64_t margin = palette_ != nullptr ? palette_->labelMargin : 0;
    view_.tilt[1] = static_cast<int32_t>(integerSqrt(static_cast<uint32_t>(t))) + 105;
    const int64_t q = h / 4;
    view_.tilt[2] = static_cast<int32_t>(q);
    const int64_t f = h * 100 / (2 * t) + margin;
    // The eye distance stays beyond the view's height, which keeps the divisor of the nearest row
    // positive. For a height of 240, a pen of 20 and no margin it is max(270, 260, 1) = 270.
    const int64_t e = std::max({h + h / 8, h + pen, int64_t{1}}) + margin;
    // Chosen so that the bottom row stays in place: for y = h the depth in perspective() is e -
    // 3h/4, and y0 + f * e / depth comes back to h, apart from rounding.
    const int64_t y0 = h - f * e / std::max(e - 3 * h / 4, int64_t{1});
    // The same projection applied to the flat row (90 - t) * h / 180. perspective() rejects what
    // lands less than 10 rows below the result.
    const int64_t horizon = y0 + f * e / std::max((t - 90) * h / 180 + e + q, int64_t{1});
    view_.tilt[3] = clamp32(f);
    view_.tilt[4] = clamp32(e);
    view_.tilt[5] = clamp32(y0);
    view_.tilt[6] = clamp32(horizon);
    // Half widths in pixels of the flat area that the tilted view takes in, wide at the far side
    // and narrow at the near one. For w 320, e 270 and q 60 the near half is 320 * 210 / 540 =
    // 124. The clipper and queryVisibleArea both use them.
    const int64_t farHalf = int64_t{view_.w} * (e + h + y0) / (2 * e);
    const int64_t nearHalf = int64_t{view_.w} * (e - q) / (2 * e);
    view_.tilt[7] = clamp32(nearHalf);
    view_.tilt[8] = clamp32(farHalf);
    view_.mode3d = static_cast<uint8_t>(mode != 0 ? 1 : 0);
    previousMode_ = view_.mode3d;
    if (rasterizer_) {
        rasterizer_->setPerspective(view_.tilt[2], view_.tilt[3], view_.tilt[4], view_.tilt[5], view_.mode3d);
    }
    if (clipper_) {
        clipper_->setTrapezoid(view_.tilt[8], view_.tilt[7], view_.mode3d);
    }
    buildView();
    return view_.tilt[0];
}

// Switches between flat and tilted drawing without touching the tilt values. Only one earlier mode
// is remembered, so a second switch before restoreDrawMode loses the first; calling
// restoreDrawMode twice ends in the mode it started from.
void OffscreenRenderer::setDrawMode(uint8_t mode) {
    previousMode_ = view_.mode3d;
    view_.mode3d = mode;
    if (rasterizer_) {
        rasterizer_->setPerspective(view_.tilt[2], view_.tilt[3], view_.tilt[4], view_.tilt[5], mode);
    }
    if (clipper_) {
        clipper_->setMode(mode);
    }
}

void OffscreenRenderer::restoreDrawMode() { setDrawMode(previousMode_); }

// Starts the frame's geometry: stores the turn and its centre and resets the view box to a square
// of one line width around that centre. Call it before addToBox, whose points would otherwise be
// lost. Negative angles wrap, so -90 becomes 270, and -360 first becomes 360 and then 0.
void OffscreenRenderer::setRotation(int32_t angle, int32_t cx, int32_t cy) {
    const int64_t magnitude = std::abs(int64_t{angle}) % 360;
    int32_t a = static_cast<int32_t>(angle < 0 ? 360 - magnitude : magnitude);
    if (a == 360) {
        a = 0;
    }
    angle_ = a;
    turn(a, view_.cos, view_.sin);
    view_.cx = cx;
    view_.cy = cy;
    const int32_t l = palette_ != nullptr ? palette_->lineWidth : 0;
    boxMinX_ = cx - l / 2;
    boxMaxX_ = cx + l / 2;
    boxMinY_ = cy - l / 2;
    boxMaxY_ = cy + l / 2;
}


// The result goes to outX_ and outY_, which applyPerspective writes too. Callers copy the values
// to locals before the next projection.
void OffscreenRenderer::projectPoint(int32_t x, int32_t y, bool scaled) {
    project(view_, x, y, scaled, outX_, outY_);
}

// Turns the point about the centre, moves it to the box's origin and carries it in half units
// until the final rounding. Scaling also flips y, because map y grows upwards and rows grow
// downwards. With no turn, centre and origin at 0, scale 1024 and h 240, the point (10, 10)
// becomes 21 half units on both axes and ends at pixel (11, 230). Unscaled results stay in turned
// map units and are not flipped.
void OffscreenRenderer::project(const ViewGeometry& g, int32_t x, int32_t y, bool scaled,
                                int32_t& outX, int32_t& outY) {
    const int64_t dx = int64_t{x} - g.cx;
    const int64_t dy = int64_t{y} - g.cy;
    int64_t px =
        ((int64_t{g.cx} - g.originX) * 1024 + 512 + dx * g.cos - dy * g.sin) >> 9;  // half units
    int64_t py = ((int64_t{g.cy} - g.originY) * 1024 + 512 + dx * g.sin + dy * g.cos) >> 9;
    if (scaled) {
        // Far-off points of bad route data stay far off without overflowing.
        constexpr int64_t kLimit = int64_t{1} << 40;
        px = std::clamp(px, -kLimit, kLimit);
        py = std::clamp(py, -kLimit, kLimit);
        px = (px * g.scale + 512) >> 10;
        py = 2 * int64_t{g.h} - ((py * g.scale + 512) >> 10);
    }
    outX = clamp32((px + 1) >> 1);
    outY = clamp32((py + 1) >> 1);
}

bool OffscreenRenderer::applyPerspective(int32_t x, int32_t y) {
    return perspective(view_, x, y, outX_, outY_);
}

// Tilts a flat pixel by dividing by its depth d, which shrinks towards the bottom of the view. At
// row tilt[2] d equals the eye distance, so x is kept. With w 320, e 270 and tilt[2] 60, row 240
// has d 90, and a point 10 pixels right of the middle moves to 30 pixels right. Beyond the eye the
// outputs stay untouched; for a point outside the view they are written although the result is
// false.
bool OffscreenRenderer::perspective(const ViewGeometry& g, int32_t x, int32_t y, int32_t& outX,
                                    int32_t& outY) {
    const int64_t e = g.tilt[4];
    const int64_t d = e - y + g.tilt[2];
    if (d <= 0) {
        // At or behind the eye: nothing to divide, nothing to draw.
        return false;
    }
    const int64_t half = (int64_t{g.w} + 1) / 2;
    const int64_t px = (int64_t{x} - half) * e / d + half;
    const int64_t py = g.tilt[5] + e * g.tilt[3] / d;
    outX = clamp32(px);
    outY = clamp32(py);
    return !(px < 0 || px > g.w || py > g.h || py < int64_t{g.tilt[6]} + 10);
}

// Turns a map direction into a screen offset of the given number of pixels. The direction has to
// be about 100 units long, since the result is divided by the pixel size of 100 units; a length
// below 1 takes that size itself. Side 1 points back, 2 to the left and 3 to the right of the
// direction. Unturned at scale 1024, direction (0, 100) with length 20 and side 3 gives (20, 0).
OffscreenRenderer::Offset OffscreenRenderer::labelOffset(int32_t dx, int32_t dy, int32_t length,
                                                         int32_t side) const {
    // 100 map units can be less than a pixel at small scales.
    const int64_t d = std::max<int64_t>((int64_t{100} * view_.scale + 512) >> 10, 1);
    const int64_t len = length < 1 ? d : length;
    int64_t rx = (int64_t{view_.cos} * dx - int64_t{view_.sin} * dy + 512) >> 9;
    int64_t ry = (int64_t{view_.sin} * dx + int64_t{view_.cos} * dy + 512) >> 9;
    rx = (rx * view_.scale + 512) >> 10;
    ry = (ry * view_.scale + 512) >> 10;
    const int64_t ox = rx * len / d / 2;
    const int64_t oy = -(ry * len / d / 2);
    Offset out;
    switch (side) {
        case 1:
            out.x = clamp32(-ox);
            out.y = clamp32(-oy);
            break;
        case 2:
            out.x = clamp32(oy);
            out.y = clamp32(-ox);
            break;
        case 3:
            out.x = clamp32(-oy);
            out.y = clamp32(ox);
            break;
        default:
            out.x = clamp32(ox);
            out.y = clamp32(oy);
            break;
    }
    int64_t across = std::abs(oy);
    if (side == 5 && out.y <= 0) {
        across /= 2;
    }
    if (across > std::abs(ox)) {
        out.side = out.y > 0 ? 1 : 0;
    } else {
        out.side = out.x < 0 ? 2 : 3;
    }
    return out;
}

// The box lives in the turned frame, in map units, so the point is turned but not scaled. The
// angle and centre have to be those of the current frame.
void OffscreenRenderer::addToBox(int32_t x, int32_t y) {
    const int64_t dx = int64_t{x} - view_.cx;
    const int64_t dy = int64_t{y} - view_.cy;
    const int32_t rx = clamp32(view_.cx + ((dx * view_.cos - dy * view_.sin + 512) >> 10));
    const int32_t ry = clamp32(view_.cy + ((dx * view_.sin + dy * view_.cos + 512) >> 10));
    boxMinX_ = std::min(boxMinX_, rx);
    boxMaxX_ = std::max(boxMaxX_, rx);
    boxMinY_ = std::min(boxMinY_, ry);
    boxMaxY_ = std::max(boxMaxY_, ry);
}

// Takes the smaller of the two scales that fit, so the whole box is visible. A box of 640 by 240
// units in a view of 320 by 240 pixels allows 512 and 1024; 512 wins. widenToView then grows the
// height to 480 units, 120 on each side, and only after that is the area queried.
void OffscreenRenderer::fitViewBox() {
    // A box of one point, with no palette to give it a line width, has no extent.
    const int64_t bw = std::max<int64_t>(int64_t{boxMaxX_} - boxMinX_, 1);
    const int64_t bh = std::max<int64_t>(int64_t{boxMaxY_} - boxMinY_, 1);
    const int64_t scale = std::min(int64_t{view_.w} * 1024 / bw, int64_t{view_.h} * 1024 / bh);
    // A box wider than w x 1024 units gives a scale of 0 (bad route data with far-off points).
    view_.scale = clamp32(std::max<int64_t>(scale, 1));
    widenToView();
    queryVisibleArea();
}

// Grows the box, never shrinks it, to the area the view covers at the present scale, and takes its
// low corner as the projection's origin. Giving one side extra - extra / 2 keeps an odd unit from
// getting lost.
void OffscreenRenderer::widenToView() {
    view_.scale = std::max(view_.scale, 1);
    const int64_t bw = int64_t{boxMaxX_} - boxMinX_;
    const int64_t bh = int64_t{boxMaxY_} - boxMinY_;
    const int64_t spanX = int64_t{view_.w} * 1024 / view_.scale;
    if (spanX > bw) {
        const int64_t extra = spanX - bw;
        boxMinX_ = clamp32(boxMinX_ - extra / 2);
        boxMaxX_ = clamp32(boxMaxX_ + extra - extra / 2);
    }
    const int64_t spanY = int64_t{view_.h} * 1024 / view_.scale;
    if (spanY > bh) {
        const int64_t extra = spanY - bh;
        boxMinY_ = clamp32(boxMinY_ - extra / 2);
        boxMaxY_ = clamp32(boxMaxY_ + extra - extra / 2);
    }
    view_.originX = boxMinX_;
    view_.originY = boxMinY_;
}

// Collects the segments around the visible area. The area is laid out in the turned frame, as a
// rectangle or, tilted, as a trapezoid with its narrow side at the low y, and turned back to the
// map. The query takes an upright rectangle, so the corners' extremes are used; at a slanted
// heading it also finds segments outside the view.
void OffscreenRenderer::queryVisibleArea() {
    if (!query_ || graph_ == nullptr) {
        return;
    }
    std::array<int64_t, 4> xs{};
    std::array<int64_t, 4> ys{};
    const int64_t minX = boxMinX_;
    const int64_t maxX = boxMaxX_;
    const int64_t minY = boxMinY_;
    const int64_t maxY = boxMaxY_;
    if (view_.mode3d == 0) {
        xs = {minX - 1, maxX + 1, maxX + 1, minX - 1};
        ys = {minY - 1, minY - 1, maxY + 1, maxY + 1};
    } else {
        const int64_t mid = (minX + maxX) / 2;
        const int64_t bw = maxX - minX;
        const int64_t bh = maxY - minY;
        const int64_t w = std::max(view_.w, 1);
        // Converts the clipper's pixel half width to map units, with a margin. For a box 640 units
        // wide in a view of 320 pixels and a near half of 124 this is 345 * 124 / 320 = 133.
        const int64_t nearHalf = ((bw + 50) / 2) * view_.tilt[7] / w;
        const int64_t farHalf = ((bw + 200) / 2) * view_.tilt[8] / w;
        const int64_t nearY = minY - 1;
        const int64_t farY = minY + bh * 120 / 100;
        xs = {mid - nearHalf, mid + nearHalf, mid + farHalf, mid - farHalf};
        ys = {nearY, nearY, farY, farY};
    }
    int64_t left = std::numeric_limits<int64_t>::max();
    int64_t right = std::numeric_limits<int64_t>::min();
    int64_t top = left;
    int64_t bottom = right;
    for (size_t i = 0; i < 4; ++i) {
        // Back from the turned frame to the map: the transpose of the view's turn.
        const int64_t dx = xs[i] - view_.cx;
        const int64_t dy = ys[i] - view_.cy;
        const int64_t x = view_.cx + ((dx * view_.cos + dy * view_.sin + 512) >> 10);
        const int64_t y = view_.cy + ((-dx * view_.sin + dy * view_.cos + 512) >> 10);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    query_->setRect(clamp32(left), clamp32(top), clamp32(right), clamp32(bottom));
    query_->setKind(kQueryKind, kQueryLevel);
    (void)graph_->querySegments(query_.get());
}

// Walks the route from its first segment and flags its members in the query's results, which lets
// pickContinuation pass over them. The flags belong to the current results, so this has to follow
// the query of the same frame.
void OffscreenRenderer::markRouteChain() {
    if (!query_ || graph_ == nullptr || graph_->value13() == 0 || query_->count() == 0) {
        return;
    }
    RouteWalk walk;
    (void)walk.followNext(*graph_, graph_->value13(), record_, [&](const SegmentRecord& segment) {
        query_->setFlags(query_->findId(segment.travelId), kRouteElement);
        return true;
    });
}

// Draws the marker's arrow and records its box in whole pixels. x16 and y16 are sixteenths of a
// pixel; with rounded set, each corner snaps to a whole pixel. At a quarter turn (c 0, s 1024) the
// tip (0, -9) moves to (9, 0), pointing right.
void OffscreenRenderer::fillTriangle(int32_t x16, int32_t y16, int32_t c, int32_t s,
                                     const std::array<int32_t, 6>& corners, bool rounded) {
    if (!rasterizer_) {
        return;
    }
    // A point of the triangle's own frame turned by (c, s) and moved to the marker.
    const auto place = [&](int64_t px, int64_t py, int32_t& outX, int32_t& outY) {
        const int64_t tx = px * c - py * s;
        const int64_t ty = px * s + py * c;
        if (rounded) {
            outX = clamp32(((x16 >> 4) + ((tx + 512) >> 10)) * 16);
            outY = clamp32(((y16 >> 4) + ((ty + 512) >> 10)) * 16);
        } else {
            outX = clamp32(x16 + ((tx * 16) >> 10));
            outY = clamp32(y16 + ((ty * 16) >> 10));
        }
    };
    rasterizer_->beginLine(markerColour_, markerOutline_, 255);
    rasterizer_->beginPolygon(4, false);
    int32_t x = 0;
    int32_t y = 0;
    // A fourth point in the middle of the base. With the base corners at y 6 it dents the base
    // inwards to y 3, which turns the triangle into an arrow head. It is not counted in the
    // marker's box.
    place(0, 3, x, y);
    rasterizer_->addPolygonPoint(x, y);
    markerMinX_ = markerMinY_ = std::numeric_limits<int32_t>::max();
    markerMaxX_ = markerMaxY_ = std::numeric_limits<int32_t>::min();
    for (size_t i = 0; i < 3; ++i) {
        place(corners[i], corners[i + 3], x, y);
        rasterizer_->addPolygonPoint(x, y);
        markerMinX_ = std::min(markerMinX_, x >> 4);
        markerMaxX_ = std::max(markerMaxX_, x >> 4);
        markerMinY_ = std::min(markerMinY_, y >> 4);
        markerMaxY_ = std::max(markerMaxY_, y >> 4);
    }
    rasterizer_->closePolygon();
}

// The heading is taken relative to the map's turn, so a vehicle driving along the turned map's
// upward direction gets an arrow pointing up. The triangle goes over the car image. When the
// tilted view doesn't show the position, nothing is drawn and the marker's box keeps its former
// values.
void OffscreenRenderer::drawMarkerArrow(int32_t x, int32_t y, int32_t heading) {
    projectPoint(x, y, true);
    int32_t px = outX_;
    int32_t py = outY_;
    int32_t c = 1;
    int32_t s = 0;
    if (heading >= 0) {
        turn(heading - angle_, c, s);
    }
    const CachedImage* icon = &car2d_;
    const std::array<int32_t, 6>* corners = &triangle2d_;
    if (view_.mode3d != 0) {
        if (!applyPerspective(px, py)) {
            return;
        }
        px = outX_;
        py = outY_;
        icon = &car3d_;
        corners = &triangle3d_;
    }
    if (!icon->empty()) {
        surface_.drawImage({px, py, icon->width, icon->height, icon->pixels.data()});
    }
    fillTriangle(px * 16, py * 16, c, s, *corners, true);
}

// Draws the position icon or, without one, a diamond whose corners lie size / 2 pixels from the
// point; size 10 puts them 5 pixels above, right, below and left.
void OffscreenRenderer::drawMarkerSquare(int32_t x, int32_t y, int32_t size) {
    projectPoint(x, y, true);
    int32_t px = outX_;
    int32_t py = outY_;
    if (view_.mode3d != 0) {
        if (!applyPerspective(px, py)) {
            return;
        }
        px = outX_;
        py = outY_;
    }
    if (!positionIcon_.empty()) {
        surface_.drawImage(
            {px, py, positionIcon_.width, positionIcon_.height, positionIcon_.pixels.data()});
        return;
    }
    if (!rasterizer_) {
        return;
    }
    const int32_t r = size / 2;
    rasterizer_->beginLine(markerColour_, Surface565::kNoColour, 255);
    rasterizer_->beginPolygon(4, false);
    rasterizer_->addPolygonPoint(px * 16, (py - r) * 16);
    rasterizer_->addPolygonPoint((px + r) * 16, py * 16);
    rasterizer_->addPolygonPoint(px * 16, (py + r) * 16);
    rasterizer_->addPolygonPoint((px - r) * 16, py * 16);
    rasterizer_->closePolygon();
}

// Works out where the destination icon stands; paintPixels draws it later. The place stays unset
// when the end segment is not among the query's results, so the query has to come first. An end
// offset of 0 or less, or one past the segment's length, means the segment's travel end, and the
// icon then stands on the road itself.
void OffscreenRenderer::placeRouteIcon(int32_t distance) {
    destination_ = {};
    if (!query_ || graph_ == nullptr) {
        return;
    }
    const int32_t id = graph_->endIds()[0];
    if (id == 0 || query_->findId(id) < 0 || graph_->fillShape(id, shape_) != RouteData::kFound ||
        shape_.pointCount < 1) {
        return;
    }
    // The sign of a segment id gives the way of travel: a positive one runs from the first shape
    // point to the last, a negative one the other way.
    const bool forward = id > 0;
    const int32_t last = shape_.pointCount - 1;
    const int32_t length = Polyline::length(&shape_);
    const int32_t offset = graph_->endOffsets()[0];
    const bool atEnd = offset <= 0 || offset >= length;
    Polyline::Point p{shape_.xs[static_cast<size_t>(forward ? last : 0)],
                      shape_.ys[static_cast<size_t>(forward ? last : 0)]};
    Polyline::Point ahead = p;
    if (!atEnd) {
        (void)Polyline::pointAtDistance(p, &shape_, forward, offset);
        (void)Polyline::pointAtDistance(ahead, &shape_, forward, std::min(offset + 10, length));
    }
    projectPoint(p.x, p.y, true);
    int32_t px = outX_;
    int32_t py = outY_;
    if (!atEnd) {
        // Beside the road, on the right of the way in.
        const int64_t dx = int64_t{ahead.x} - p.x;
        const int64_t dy = int64_t{ahead.y} - p.y;
        const auto len = static_cast<int64_t>(isqrt64(static_cast<uint64_t>(dx * dx + dy * dy)));
        if (len > 0) {
            const int32_t s = std::max(owner_.services().displayScale(), 1);
            // A second point up to 10 units further on gives the road's direction, brought to the
            // length of 100 that labelOffset expects: (6, 8) becomes (60, 80). The offset is added
            // before the tilt because it is measured in the flat plane.
            const Offset o =
                labelOffset(static_cast<int32_t>(dx * 100 / len),
                            static_cast<int32_t>(dy * 100 / len), distance + (7 * s + 50) / 100, 3);
            px += o.x;
            py += o.y;
        }
    }
    if (view_.mode3d != 0) {
        // In the tilted view an icon in the top eighth between horizon and bottom edge is left
        // out.
        if (!applyPerspective(px, py) || outY_ < view_.tilt[6] + (view_.h - view_.tilt[6]) / 8) {
            return;
        }
        px = outX_;
        py = outY_;
    }
    if (px >= 0 && px < view_.w && py >= 0 && py < view_.h) {
        destination_ = {true, px, py, 0};
    }
}

void OffscreenRenderer::beginRender() {
    state_ = kBusy;
    if (query_) {
        query_->clearResults();
    }
}

// Settles the state, keeps a complete picture and then tells the listener, so the listener already
// finds the kept picture in place. A quiet end always completes and tells nobody. A busy render
// completes whatever more says; otherwise more moves it to kEnded, and without it the state stays.
// The request's own listener goes before the owner's.
void OffscreenRenderer::endRender(bool more, bool quiet) {
    if (quiet) {
        state_ = kComplete;
    } else if (state_ == kBusy) {
        state_ = kComplete;
    } else if (more) {
        state_ = kEnded;
    }
    if (state_ == kComplete) {
        keepPicture();
    }
    if (!quiet) {
        if (RenderListener* listener = listener_ != nullptr ? listener_ : owner_.renderListener()) {
            listener->onRendered(state_, kind_);
        }
    }
}

void OffscreenRenderer::clearView() {
    // After the swap inSurface is false, so clearing again before the next picture is complete
    // leaves the spare pixels alone. If the swap fails, the kept picture is about to be
    // overwritten and has to be forgotten.
    if (kept_.shown && kept_.inSurface) {
        // The next picture starts over the last complete one: that one moves to the spare
        // pixels, not copied, and stays shown from there.
        if (surface_.swapSpare()) {
            kept_.inSurface = false;
        } else {
            forgetPicture();
        }
    }
    destination_ = {};
    routeStart_ = {};
    if (palette_ != nullptr) {
        surface_.clear(palette_->background, palette_->backgroundTint, 1);
    } else {
        surface_.clear(0xFFFFFF, 0xFFFFFF, 1);
    }
}

void OffscreenRenderer::setOptions(bool labels, bool second) {
    labels_ = labels ? 1 : 0;
    secondOption_ = second ? 1 : 0;
}

// Finds the road that best carries on from one end of a segment, in direction (dx, dy). The
// returned id is signed so that travel leads away from the junction; 0 means none. Segments
// flagged as route are passed over. It overwrites shape_ with the candidates' shapes and keeps the
// segment's own in shape2_.
int32_t OffscreenRenderer::pickContinuation(int32_t id, bool end, int32_t dx, int32_t dy) {
    if (!query_ || graph_ == nullptr || graph_->fillShape(id, shape2_) != RouteData::kFound ||
        shape2_.pointCount < 1) {
        return 0;
    }
    // The travel end of a positive id is its last point and that of a negative id its first; with
    // end false it is the other way round.
    const bool atLast = (id > 0) == end;
    const size_t at = atLast ? static_cast<size_t>(shape2_.pointCount - 1) : 0;
    const int32_t jx = shape2_.xs[at];
    const int32_t jy = shape2_.ys[at];
    const int64_t dLength = std::max<int64_t>(int64_t{dx} * dx + int64_t{dy} * dy, 1);
    const int64_t dShareX = 32 * int64_t{dx} * dx / dLength;
    const int64_t dShareY = 32 * int64_t{dy} * dy / dLength;
    const int64_t magnitude = std::abs(int64_t{id});
    int32_t best = 0;
    int64_t bestScore = 4000;
    int32_t candidates = 0;
    for (int32_t i = 0; i < query_->count(); ++i) {
        const int32_t e = query_->idAt(i);
        if (e == magnitude || query_->testFlags(i, kRouteElement) ||
            graph_->fillShape(e, shape_) != RouteData::kFound || shape_.pointCount < 2) {
            continue;
        }
        const auto n = static_cast<size_t>(shape_.pointCount);
        int32_t candidate = 0;
        int64_t ex = 0;
        int64_t ey = 0;
        if (shape_.xs[0] == jx && shape_.ys[0] == jy) {
            candidate = e;
            ex = int64_t{shape_.xs[1]} - shape_.xs[0];
            ey = int64_t{shape_.ys[1]} - shape_.ys[0];
        } else if (shape_.xs[n - 1] == jx && shape_.ys[n - 1] == jy) {
            candidate = -e;
            ex = int64_t{shape_.xs[n - 2]} - shape_.xs[n - 1];
            ey = int64_t{shape_.ys[n - 2]} - shape_.ys[n - 1];
        } else {
            continue;
        }
        ++candidates;
        const int64_t eLength = std::max<int64_t>(ex * ex + ey * ey, 1);
        const int64_t eShareX = 32 * ex * ex / eLength;
        const int64_t eShareY = 32 * ey * ey / eLength;
        // Compares how the squared lengths divide between the axes, in 32nds. Against (1, 0), a
        // road leaving along (1, 1) has shares 16 and 16 and scores 512, and one along (0, 1)
        // scores 1024, the highest value there is. A road leading back adds 2000, which still
        // stays below the starting 4000.
        int64_t score = std::abs(eShareX * dShareY - eShareY * dShareX);
        if (ex * dx + ey * dy < 0) {
            score += 2000;
        }
        if (score < bestScore) {
            best = candidate;
            bestScore = score;
            if (score == 0) {
                break;
            }
        }
    }
    // Among several candidates a best score of 701 or more is too sharp a bend to continue. A
    // single candidate is taken whatever its score.
    if (best != 0 && bestScore >= 701 && candidates > 1) {
        return 0;
    }
    return best;
}

// Paints the surface once its picture is complete. While another one is being drawn, the kept
// picture is painted from wherever its pixels are now, with its own icon places, as long as its
// size still matches the surface.
void OffscreenRenderer::paintTo(Graphics& graphics, int32_t x, int32_t y) const {
    if (!surface_.hasBuffers()) {
        return;
    }
    if (state_ == kComplete) {
        paintPixels(graphics,
                    std::span<const uint16_t>(surface_.pixels(),
                                              static_cast<size_t>(surface_.width()) *
                                                  static_cast<size_t>(surface_.height())),
                    surface_.width(), surface_.height(), destination_, camera_, x, y);
    } else if (kept_.shown && kept_.width == surface_.width() &&
               kept_.height == surface_.height()) {
        const uint16_t* pixels = kept_.inSurface ? surface_.pixels() : surface_.sparePixels();
        paintPixels(graphics,
                    std::span<const uint16_t>(pixels, static_cast<size_t>(kept_.width) *
                                                          static_cast<size_t>(kept_.height)),
                    kept_.width, kept_.height, kept_.destination, kept_.camera, x, y);
    }
}

void OffscreenRenderer::paintPixels(Graphics& graphics, std::span<const uint16_t> pixels,
                                    int32_t surfaceWidth, int32_t surfaceHeight,
                                    const IconPlace& destination, const IconPlace& camera,
                                    int32_t x, int32_t y) const {
    const int32_t w = std::min(view_.w, surfaceWidth);
    const int32_t h = std::min(view_.h, surfaceHeight);
    if (w <= 0 || h <= 0) {
        return;
    }
    graphics.drawRgb565(pixels, 0, surfaceWidth, x, y, w, h);
    // Road labels are the map view's (its label placer).
    if (camera.placed && cameraImage_) {
        const int32_t left = camera.x - ((camera.flags & 128) != 0 ? cameraImage_->getWidth() : 0);
        graphics.drawImage(cameraImage_.get(), x + left, y + camera.y,
                           Graphics::kLeft | Graphics::kVCenter);
    }
    // The destination icon stands on its point, with its bottom edge at the point's row.
    if (destination.placed && destinationImage_) {
        const int32_t ih = destinationImage_->getHeight();
        graphics.drawImage(destinationImage_.get(), x + destination.x - ih / 2,
                           y + destination.y - ih, Graphics::kLeft | Graphics::kTop);
    }
}

// Copies the geometry and icon places because the next frame changes the members while this
// picture is still shown. The pictureKept hook runs last, when the record is filled in.
void OffscreenRenderer::keepPicture() {
    if (!surface_.hasBuffers()) {
        forgetPicture();
        return;
    }
    kept_.shown = true;
    kept_.inSurface = true;
    kept_.width = surface_.width();
    kept_.height = surface_.height();
    kept_.destination = destination_;
    kept_.camera = camera_;
    kept_.geometry = view_;
    pictureKept();
}

void OffscreenRenderer::forgetPicture() {
    kept_.shown = false;
    kept_.inSurface = false;
    kept_.width = 0;
    kept_.height = 0;
}

// Projects with the kept picture's geometry, not the view being prepared. px and py serve as input
// and output of perspective, which works because it takes its input by value. They may have been
// written even when the result is false.
bool OffscreenRenderer::pixelInPicture(int32_t x, int32_t y, int32_t& px, int32_t& py) const {
    // A complete picture was kept when it was finished: the kept one is the one shown.
    if (!kept_.shown) {
        return false;
    }
    const ViewGeometry& g = kept_.geometry;
    project(g, x, y, true, px, py);
    // The tilted view draws its untilted plane from a third of its height down only (the
    // SegmentClipper's top in 3D): nothing above it is in the picture.
    if (g.mode3d != 0 && (3 * int64_t{py} < g.h || !perspective(g, px, py, px, py))) {
        return false;
    }
    return px >= 0 && px < std::min(g.w, kept_.width) && py >= 0 &&
           py < std::min(g.h, kept_.height);
}

// Leaves the shape in shape_ in map units and puts a directed, turned copy into the polyline. The
// arrays only grow, to save allocations, so pointCount and not their size says how many points
// count.
bool OffscreenRenderer::shapeInView(int32_t id, Polyline& polyline) {
    if (graph_ == nullptr || graph_->fillShape(id, shape_) != RouteData::kFound) {
        return false;
    }
    const auto n = static_cast<size_t>(std::max(shape_.pointCount, 0));
    if (polyline.xs.size() < n) {
        polyline.xs.resize(n);
        polyline.ys.resize(n);
    }
    std::copy_n(shape_.xs.begin(), n, polyline.xs.begin());
    std::copy_n(shape_.ys.begin(), n, polyline.ys.begin());
    polyline.pointCount = static_cast<int32_t>(n);
    Polyline::setDirection(polyline, id < 0 ? -1 : 1);
    Polyline::transform(polyline, view_.cx, view_.cy, view_.cos, view_.sin, view_.originX, view_.originY);
    return true;
}

int32_t OffscreenRenderer::drawSegment(int32_t id) {
    if (!shapeInView(id, polyline_)) {
        return -1;
    }
    return PolylinePainter::draw(polyline_, *clipper_, *rasterizer_);
}

// Draws a road and its continuations in one go, until a junction offers none, the next segment
// carries one of stopFlags or, with sameClass, the road class changes. The id has to be among the
// query's results, as its index is used unchecked. Each segment is flagged as done before it is
// drawn; with kDone in stopFlags a ring ends where it began, and without it kFollowLimit ends the
// loop.
void OffscreenRenderer::drawRoadChain(int32_t id, int32_t stopFlags, bool sameClass) {
    const int32_t first = query_->findId(id);
    const int32_t roadClass = query_->flagsAt(first) & MapAreaQuery::kKindMask;
    query_->setFlags(first, kDone);
    if (drawSegment(id) < 0) {
        return;
    }
    int32_t current = id;
    for (int32_t step = 0; step < kFollowLimit; ++step) {
        const int32_t n = shape_.pointCount;
        if (n < 2) {
            return;
        }
        const bool forward = current > 0;
        const auto a = static_cast<size_t>(forward ? n - 2 : 1);
        const auto b = static_cast<size_t>(forward ? n - 1 : 0);
        // shape_ still holds the segment just drawn, and its last piece in travel direction is the
        // heading to continue. The differences are passed by value, so pickContinuation may reuse
        // shape_; the next drawSegment fills it again.
        const int32_t next = pickContinuation(current, true, shape_.xs[b] - shape_.xs[a],
                                              shape_.ys[b] - shape_.ys[a]);
        const int32_t at = next != 0 ? query_->findId(next) : -1;
        if (at < 0 || query_->testFlags(at, stopFlags) ||
            (sameClass && (query_->flagsAt(at) & MapAreaQuery::kKindMask) != roadClass)) {
            return;
        }
        query_->setFlags(at, kDone);
        if (drawSegment(next) < 0) {
            return;
        }
        current = next;
    }
}

// Splits an offset along a segment into a piece index, counted in travel direction, and the rest
// within that piece. With pieces of 30, 50 and 20, offset 45 gives piece 1 and 15, and offset 30
// is still the end of piece 0. An offset past the end stays on the last piece with a rest longer
// than it (200 gives piece 2 and 120); a negative one gives 0 and 0.
PolylinePainter::Mark OffscreenRenderer::markAt(int32_t id, int32_t offset) {
    if (graph_ == nullptr || graph_->fillShape(id, shape_) != RouteData::kFound ||
        shape_.pointCount < 2) {
        return {0, std::max(offset, 0)};
    }
    const int32_t n = shape_.pointCount;
    const bool forward = id > 0;
    int64_t walked = 0;
    for (int32_t k = 0; k + 1 < n; ++k) {
        const auto a = static_cast<size_t>(forward ? k : n - 1 - k);
        const auto b = static_cast<size_t>(forward ? k + 1 : n - 2 - k);
        const int64_t length = pieceLength(shape_, a, b);
        if (walked + length >= offset || k + 2 == n) {
            return {k, clamp32(std::max<int64_t>(offset - walked, 0))};
        }
        walked += length;
    }
    return {0, 0};
}

}  // namespace kelvor
