/*
 * Draws one maneuver picture off screen, in steps: request arms the state, and repeated calls of
 * render then carry phase_ from clearing and rotating, through collecting the route pieces and
 * fitting the view, to roads, arrow and icon. The collecting step leaves chain_, the start and end
 * marks and the bounding box, from which the later steps take their scale and what to draw. Once
 * the picture is complete, moveMarker places a position triangle on it, and puts back the pixels
 * saved under the previous triangle before it saves and draws anew.
 */
#include "navigation/render/ManeuverRenderer.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "foundation/FixedMath.h"
#include "foundation/MapAreaQuery.h"
#include "guidance/PicturePiece.h"
#include "guidance/RouteData.h"
#include "guidance/RouteWalk.h"
#include "navigation/render/MapPalette.h"
#include "navigation/render/PolygonRasterizer.h"
#include "navigation/render/Renderer.h"
#include "navigation/render/RendererServices.h"
#include "navigation/render/SegmentClipper.h"
#include "navigation/render/Surface565.h"

namespace kelvor {

ManeuverRenderer::ManeuverRenderer(Renderer& owner, Surface565& surface, const MapPalette* palette,
                                   int32_t w, int32_t h)
    : OffscreenRenderer(owner, surface, palette, w, h, kManeuverKind) {}

ManeuverRenderer::~ManeuverRenderer() = default;

// The sizes are for a display scale of 100 and are rounded to the nearest pixel: at 150 the line
// width without a palette is (12 * 150 + 50) / 100 = 18. The save buffer is a square of three
// times markerHalf_ + 1, so 63 pixels a side at scale 100. It has to exist before moveMarker,
// which gives up while bufferSide_ is 0.
void ManeuverRenderer::prepare() {
    OffscreenRenderer::prepare();
    const int32_t s = std::max(owner_.services().displayScale(), 1);
    lineWidth_ = palette_ != nullptr ? palette_->style(3).width : (12 * s + 50) / 100;
    arrowWidth_ = (26 * s + 50) / 100;
    arrowLength_ = (22 * s + 50) / 100;
    markerHalf_ = (20 * s + 50) / 100;
    bufferSide_ = 3 * (markerHalf_ + 1);
    const auto cells = static_cast<size_t>(bufferSide_) * static_cast<size_t>(bufferSide_);
    savedPixels_.assign(cells, 0);
    savedMask_.assign(cells, 0);
    saved_ = false;
    // The route walk is capped at the same number of steps, so collecting a chain does not have to
    // grow the vector.
    chain_.reserve(kRouteStepCap);
}

// Takes a copy of the pieces, so the caller's list may change afterwards. Null drops the picture,
// and collectManeuver then reports that nothing was found.
void ManeuverRenderer::setManeuver(const ManeuverPicture* picture) {
    if (picture == nullptr) {
        picture_.reset();
        hasPicture_ = false;
        return;
    }
    picture_.pieces.assign(picture->pieces.begin(), picture->pieces.end());
    picture_.heading = picture->heading;
    picture_.centreX = picture->centreX;
    picture_.centreY = picture->centreY;
    picture_.backSegmentId = picture->backSegmentId;
    hasPicture_ = true;
}

// Draws nothing itself; it sets the state that render tests and starts again at phase 0. Clearing
// saved_ matters: pixels kept from under the marker of the previous picture must not be copied
// into the new one.
int32_t ManeuverRenderer::request(RenderListener* listener, const MapPalette* palette) {
    palette_ = palette;
    listener_ = listener;
    state_ = kBusy;
    frames_ = 0;
    phase_ = 0;
    saved_ = false;
    timings_ = {};
    return 1;
}

// Fills chain_ with the signed ids of the route segments in travel order, grows the box round the
// stretch shown and works out where the arrow starts and ends. True needs at least one chain
// segment with a shape of one or more points; a chain without shapes gives false.
bool ManeuverRenderer::collectManeuver() {
    chain_.clear();
    startIndex_ = -1;
    endIndex_ = -1;
    startMark_ = {};
    endMark_ = {};
    if (graph_ == nullptr || !hasPicture_) {
        return false;
    }
    const PicturePiece* first = nullptr;
    const PicturePiece* last = nullptr;
    for (const PicturePiece& piece : picture_.pieces) {
        if (piece.role == PicturePiece::kRouteRole && piece.segmentId != 0) {
            if (first == nullptr) {
                first = &piece;
            }
            last = &piece;
        }
    }
    if (first == nullptr) {
        return false;
    }
    // When several route pieces carry the same segment id, the first one in the list supplies the
    // offsets and markers.
    const auto pieceOf = [&](int32_t id) -> const PicturePiece* {
        for (const PicturePiece& piece : picture_.pieces) {
            if (piece.role == PicturePiece::kRouteRole && piece.segmentId == id) {
                return &piece;
            }
        }
        return nullptr;
    };
    bool found = false;
    int32_t startOffset = 0;
    int32_t endOffset = -1;
    // The route through the picture, as the route's own links give it; a walk that leaves the
    // picture's pieces, loops or runs past the cap ends there.
    RouteWalk walk(kRouteStepCap);
    (void)walk.followNext(*graph_, first->segmentId, record_, [&](const SegmentRecord& segment) {
        const int32_t id = segment.travelId;
        const PicturePiece* piece = pieceOf(id);
        if (piece == nullptr) {
            return false;
        }
        // The id joins the chain before its shape is looked up, so startIndex_ and endIndex_ count
        // segments without a shape too.
        chain_.push_back(id);
        const auto index = static_cast<int32_t>(chain_.size()) - 1;
        // A later start or end marker replaces an earlier one, so the last of each along the chain
        // decides.
        if (piece->startMarkerKind == PicturePiece::kArrowStart) {
            startIndex_ = index;
            startOffset = piece->startMarkerOffset;
        }
        if (piece->endMarkerKind == PicturePiece::kArrowEnd ||
            piece->endMarkerKind == PicturePiece::kArrowEndAtRouteEnd) {
            endIndex_ = index;
            endOffset = piece->endMarkerOffset;
        }
        if (graph_->fillShape(id, shape_) == RouteData::kFound && shape_.pointCount > 0) {
            found = true;
            // The points of the shown stretch: from the piece's start offset to its end offset.
            const int32_t n = shape_.pointCount;
            const bool forward = id > 0;
            const int32_t length = Polyline::length(&shape_);
            // Offsets run in the direction of travel. A negative start offset means the beginning
            // of the segment, a negative end offset its full length, and an end beyond the shape
            // is cut back to it.
            const int32_t from = piece->fromOffset < 0 ? 0 : piece->fromOffset;
            const int32_t to =
                piece->toOffset < 0 ? length : std::min<int32_t>(piece->toOffset, length);
            // Both ends of the stretch are added as interpolated points, because they may lie
            // between two shape points that themselves fall outside the stretch.
            Polyline::Point p;
            if (Polyline::pointAtDistance(p, &shape_, forward, from) != nullptr) {
                addToBox(p.x, p.y);
            }
            if (Polyline::pointAtDistance(p, &shape_, forward, to) != nullptr) {
                addToBox(p.x, p.y);
            }
            int64_t walked = 0;
            for (int32_t k = 0; k < n; ++k) {
                // A negative id travels the shape from its last point to its first. With n = 4 the
                // visit runs 3, 2, 1, 0, and the point before the one at step k has index n - k:
                // at k = 1 that is point 3, followed by point 2.
                const auto at = static_cast<size_t>(forward ? k : n - 1 - k);
                if (k > 0) {
                    walked += pieceLength(shape_, static_cast<size_t>(forward ? k - 1 : n - k), at);
                }
                if (walked >= from && walked <= to) {
                    addToBox(shape_.xs[at], shape_.ys[at]);
                }
            }
        }
        // The segment of the last route piece is still handled in full before the walk stops on
        // it.
        return id != last->segmentId;
    });
    if (chain_.empty()) {
        return false;
    }
    if (startIndex_ < 0) {
        startIndex_ = 0;
        startOffset = std::max<int32_t>(first->fromOffset, 0);
    }
    // An end marker lying before the start would give drawArrow an empty range, so it is ignored
    // and the arrow runs to the end of the chain.
    if (endIndex_ < 0 || endIndex_ < startIndex_) {
        endIndex_ = static_cast<int32_t>(chain_.size()) - 1;
        endOffset = last->toOffset;
    }
    startMark_ = markAt(chain_[static_cast<size_t>(startIndex_)], startOffset);
    // A negative end offset leaves the mark at its default, the same value drawArrow passes for
    // segment ends that carry no mark.
    endMark_ = endOffset < 0 ? PolylinePainter::Mark{}
                             : markAt(chain_[static_cast<size_t>(endIndex_)], endOffset);
    // The ring of a roundabout belongs to the picture too.
    for (const PicturePiece& piece : picture_.pieces) {
        if (piece.role == PicturePiece::kRingRole &&
            graph_->fillShape(piece.segmentId, shape_) == RouteData::kFound) {
            for (int32_t k = 0; k < shape_.pointCount; ++k) {
                addToBox(shape_.xs[static_cast<size_t>(k)], shape_.ys[static_cast<size_t>(k)]);
            }
        }
    }
    return found;
}

// Sets the scale, in 1/1024 pixel per map unit, to the tightest of four limits. In a view of 240
// by 320 pixels, a box 120 units across and 400 up gives 2048 and 819, and the minimum extents
// give 4096 and 3276, so 819 is taken, about 0.8 pixel per unit.
void ManeuverRenderer::fitManeuver() {
    // Symmetric about the maneuver's place, at least 60 units across and 100 up.
    const int64_t half =
        std::max(std::abs(int64_t{boxMinX_} - view_.cx), std::abs(int64_t{boxMaxX_} - view_.cx));
    boxMinX_ = clamp32(view_.cx - half);
    boxMaxX_ = clamp32(view_.cx + half);
    // Each divisor has a floor of 1: a maneuver of one point has a box without extent.
    const int64_t bw = std::max<int64_t>(int64_t{boxMaxX_} - boxMinX_, 1);
    const int64_t bh = std::max<int64_t>(int64_t{boxMaxY_} - boxMinY_, 1);
    const int64_t w = int64_t{view_.w} * 1024;
    const int64_t h = int64_t{view_.h} * 1024;
    const int64_t scale = std::min({w / bw, h / bh, w / kMinAcross, h / kMinUp});
    view_.scale = clamp32(std::max<int64_t>(scale, 1));
    widenToView();
}

// Makes room for margin on every side of a map point. The point is first turned about the view's
// centre with the 1/1024 sine and cosine, adding 512 to round, because the box is held in the
// turned frame. If it already fits, box and scale stay as they are; otherwise the box grows and
// the scale is taken anew, but not below 512, half a pixel per unit.
void ManeuverRenderer::fitAround(int32_t x, int32_t y, int32_t margin) {
    const int64_t dx = int64_t{x} - view_.cx;
    const int64_t dy = int64_t{y} - view_.cy;
    const int64_t rx = view_.cx + ((dx * view_.cos - dy * view_.sin + 512) >> 10);
    const int64_t ry = view_.cy + ((dx * view_.sin + dy * view_.cos + 512) >> 10);
    if (rx - margin >= boxMinX_ && rx + margin <= boxMaxX_ && ry - margin >= boxMinY_ &&
        ry + margin <= boxMaxY_) {
        return;
    }
    boxMinX_ = clamp32(std::min<int64_t>(boxMinX_, rx - margin));
    boxMaxX_ = clamp32(std::max<int64_t>(boxMaxX_, rx + margin));
    boxMinY_ = clamp32(std::min<int64_t>(boxMinY_, ry - margin));
    boxMaxY_ = clamp32(std::max<int64_t>(boxMaxY_, ry + margin));
    const int64_t bw = std::max<int64_t>(int64_t{boxMaxX_} - boxMinX_, 1);
    const int64_t bh = std::max<int64_t>(int64_t{boxMaxY_} - boxMinY_, 1);
    const int64_t scale = std::min(int64_t{view_.w} * 1024 / bw, int64_t{view_.h} * 1024 / bh);
    view_.scale = clamp32(std::max<int64_t>(scale, 512));
    widenToView();
}

// Flags the chain in the query's list so that the side road loop of drawRoads passes over it. It
// has to run after the query has been filled and before the roads are drawn.
void ManeuverRenderer::markPictureSegments() {
    if (!query_) {
        return;
    }
    for (int32_t id : chain_) {
        query_->setFlags(query_->findId(id), kRouteElement);
    }
}

void ManeuverRenderer::drawRoads() {
    const MapPalette::Style& road = palette_->style(1);
    clipper_->setPen(2 * road.width);
    clipper_->setScale(view_.scale);
    rasterizer_->beginStroke(road.width, road.second, road.colour);
    // The side roads, each followed on through its continuations as one line.
    for (int32_t i = 0; i < query_->count(); ++i) {
        // The test for kDone keeps a segment already drawn as part of an earlier chain from being
        // drawn a second time.
        if (query_->testFlags(i, kDone | kRouteElement)) {
            continue;
        }
        drawRoadChain(query_->idAt(i), kDone | kRouteElement, false);
        rasterizer_->endPath();
    }
    // The route's own roads under the arrow.
    for (int32_t id : chain_) {
        (void)drawSegment(id);
    }
    // One endPath after the whole loop, unlike the side roads, keeps the route's segments in a
    // single path.
    rasterizer_->endPath();
}

// Strokes the chain from startIndex_ to endIndex_ as one path, cut at startMark_ on the first
// segment and at endMark_ on the last. If both indices are equal, the one segment takes both
// marks.
void ManeuverRenderer::drawArrow() {
    if (startIndex_ < 0 || endIndex_ < startIndex_) {
        return;
    }
    const MapPalette::Style& arrow = palette_->style(4);
    clipper_->setPen(2 * lineWidth_);
    rasterizer_->beginStroke(lineWidth_, arrow.colour, arrow.second);
    for (int32_t k = startIndex_; k <= endIndex_; ++k) {
        if (!shapeInView(chain_[static_cast<size_t>(k)], polyline_)) {
            continue;
        }
        const PolylinePainter::Mark from = k == startIndex_ ? startMark_ : PolylinePainter::Mark{};
        const PolylinePainter::Mark to = k == endIndex_ ? endMark_ : PolylinePainter::Mark{};
        (void)PolylinePainter::drawBetween(polyline_, *clipper_, *rasterizer_, from, to);
    }
    // The arrow head is made here, at the end of the path, so the path must stay open across all
    // segments.
    rasterizer_->endPathWithCaps(arrowWidth_, arrowLength_);
}

// Does one phase a call and returns 0 while there is more to do, -1 when finished. Phases run 0,
// 1, 2, 3, with 9 as the closing one; a picture that can't be collected goes from 1 straight to 9.
// The clock is read anew in each call, so the time between calls is not counted.
int32_t ManeuverRenderer::render(uint32_t startMs) {
    (void)startMs;
    if (state_ != kBusy) {
        // Abandoned, or already complete: nothing more to draw.
        return -1;
    }
    RendererServices& services = owner_.services();
    const uint32_t began = services.uptimeMs();
    switch (phase_) {
        case 0:
            clearView();
            beginRender();
            ++frames_;
            // A negative heading leaves the picture unturned. The rotation must be set before
            // phase 1, whose fits use the view's centre, sine and cosine.
            setRotation(picture_.heading >= 0 ? picture_.heading : 0, picture_.centreX,
                        picture_.centreY);
            phase_ = 1;
            return 0;
        case 1: {
            // The pointers are tested before collectManeuver runs, and phase 2 is entered only
            // when all of this held, which is why it uses the palette without a test of its own.
            const bool found =
                palette_ != nullptr && rasterizer_ && clipper_ && query_ && collectManeuver();
            if (found) {
                fitManeuver();
                const PicturePiece* end = nullptr;
                for (const PicturePiece& piece : picture_.pieces) {
                    if (piece.endMarkerKind == PicturePiece::kArrowEndAtRouteEnd) {
                        end = &piece;
                    }
                }
                if (end != nullptr &&
                    graph_->fillShape(end->segmentId, shape_) == RouteData::kFound) {
                    Polyline::Point p;
                    if (Polyline::pointAtDistance(p, &shape_, end->segmentId > 0,
                                                  std::max(end->endMarkerOffset, 0)) != nullptr) {
                        // The larger of the two label sizes is kept free round the end of the
                        // route.
                        fitAround(p.x, p.y,
                                  std::max(palette_->labelSizes[0], palette_->labelSizes[1]));
                    }
                }
                // The query comes after both fits, when box and scale are final, and the flags
                // come after the query, whose entries they mark.
                queryVisibleArea();
                markPictureSegments();
                markRouteChain();
            }
            const uint32_t spent = services.uptimeMs() - began;
            timings_.compute += spent;
            timings_.total += spent;
            phase_ = found ? 2 : 9;
            return 0;
        }
        case 2: {
            setMarkerColour(palette_->markerColour, palette_->markerOutline);
            drawRoads();
            drawArrow();
            const uint32_t spent = services.uptimeMs() - began;
            timings_.render += spent;
            timings_.total += spent;
            phase_ = 3;
            return 0;
        }
        // Falls through to the closing phase, so the icon and endRender share one call. phase_
        // stays at 9 afterwards, which moveMarker requires.
        case 3: {
            if (!quiet_) {
                placeRouteIcon(0);
            }
            const uint32_t spent = services.uptimeMs() - began;
            timings_.icons += spent;
            timings_.total += spent;
            phase_ = 9;
            [[fallthrough]];
        }
        case 9:
            endRender(true, quiet_);
            return -1;
        default:
            endRender(true, true);
            return -1;
    }
}

// Copies the saved rectangle back, colours and mask alike. Rows in the buffer are bufferSide_
// apart whatever the width saved: with a side of 63, row 2 starts at 126 even if only 40 pixels of
// it are used. A marker that lay wholly outside the surface has an empty rectangle and nothing to
// restore.
void ManeuverRenderer::restoreUnderMarker() {
    if (!saved_ || savedW_ <= 0 || savedH_ <= 0 || !surface_.hasBuffers()) {
        return;
    }
    uint16_t* pixels = surface_.pixelBuffer();
    uint8_t* mask = surface_.maskBuffer();
    const int32_t stride = surface_.width();
    for (int32_t row = 0; row < savedH_; ++row) {
        const auto to = static_cast<size_t>(savedX_) +
                        static_cast<size_t>(savedY_ + row) * static_cast<size_t>(stride);
        const auto from = static_cast<size_t>(row) * static_cast<size_t>(bufferSide_);
        std::copy_n(savedPixels_.begin() + static_cast<std::ptrdiff_t>(from), savedW_, pixels + to);
        std::copy_n(savedMask_.begin() + static_cast<std::ptrdiff_t>(from), savedW_, mask + to);
    }
}

// Expects a completed picture. Position and heading are compared after projection, so a move too
// small to reach another pixel costs no redraw.
void ManeuverRenderer::moveMarker(int32_t x, int32_t y, int32_t heading) {
    if (phase_ != 9 || state_ != kComplete || !surface_.hasBuffers() || bufferSide_ <= 0) {
        return;
    }
    projectPoint(x, y, true);
    const int32_t px = outX_;
    const int32_t py = outY_;
    if (saved_ && px == lastX_ && py == lastY_ && heading == lastHeading_) {
        return;
    }
    // Restoring must come before saving: two successive markers may overlap, and the old triangle
    // would otherwise be saved as background and left behind.
    restoreUnderMarker();
    int32_t c = 1024;
    int32_t s = 0;
    // The picture is itself turned by angle_, so the triangle turns by the difference.
    turn(heading - angle_, c, s);
    // The triangle reaches as far as its farthest corner in any direction, plus a pixel of
    // rounding and a pixel of anti-aliasing; one that would not fit the buffer is made smaller,
    // so that what is drawn is always what was saved.
    std::array<int32_t, 6> corners = triangle2d_;
    int64_t farthest = 9;  // the start point (0, 3)
    for (size_t i = 0; i < 3; ++i) {
        farthest = std::max(
            farthest, int64_t{corners[i]} * corners[i] + int64_t{corners[i + 3]} * corners[i + 3]);
    }
    auto radius = static_cast<int32_t>(isqrt64(static_cast<uint64_t>(farthest)));
    const int32_t maxHalf = (bufferSide_ - 1) / 2;
    // At scale 100 the buffer side of 63 gives maxHalf = 31. A corner at (0, -40) has radius 40,
    // fitted becomes 28, and the corner moves to -40 * 28 / 40 = -28, so that 28 + 3 just fits.
    if (radius + 3 > maxHalf && radius > 0) {
        const int32_t fitted = std::max(maxHalf - 3, 1);
        for (int32_t& v : corners) {
            v = static_cast<int32_t>(int64_t{v} * fitted / radius);
        }
        radius = fitted;
    }
    // Since half is at most maxHalf, the square of 2 * half + 1 pixels fits the buffer. It is then
    // cut to the surface, both ends inclusive: px = 5 with half = 21 gives columns 0 to 26, a
    // width of 27. A square wholly outside ends with a width or height of 0.
    const int32_t half = std::min(std::max(markerHalf_ + 1, radius + 3), maxHalf);
    const int32_t x0 = std::max(px - half, 0);
    const int32_t y0 = std::max(py - half, 0);
    const int32_t x1 = std::min(px + half, surface_.width() - 1);
    const int32_t y1 = std::min(py + half, surface_.height() - 1);
    savedX_ = x0;
    savedY_ = y0;
    savedW_ = std::max(x1 - x0 + 1, 0);
    savedH_ = std::max(y1 - y0 + 1, 0);
    const uint16_t* pixels = surface_.pixels();
    const uint8_t* mask = surface_.maskBytes();
    const int32_t stride = surface_.width();
    for (int32_t row = 0; row < savedH_; ++row) {
        const auto from = static_cast<size_t>(savedX_) +
                          static_cast<size_t>(savedY_ + row) * static_cast<size_t>(stride);
        const auto to = static_cast<size_t>(row) * static_cast<size_t>(bufferSide_);
        std::copy_n(pixels + from, savedW_, savedPixels_.begin() + static_cast<std::ptrdiff_t>(to));
        std::copy_n(mask + from, savedW_, savedMask_.begin() + static_cast<std::ptrdiff_t>(to));
    }
    saved_ = true;
    lastX_ = px;
    lastY_ = py;
    lastHeading_ = heading;
    // Drawn last, after the background is saved; the position is passed in 1/16 pixel.
    fillTriangle(px * 16, py * 16, c, s, corners, false);
}

}  // namespace kelvor
