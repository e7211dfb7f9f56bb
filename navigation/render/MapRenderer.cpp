/*
 * Draws the moving map as a job that render carries on by one phase per call. request compares a
 * new vehicle record with the one last taken and either skips it or stores it and starts phase 0,
 * which turns the view, chooses the range and sets the box; phase 2 draws roads, route and sky,
 * and phase 3 the points, marker and labels. setManeuver only proposes a maneuver in candidate_;
 * computeRange decides when it becomes current_, which the drawing uses. Many methods share
 * record_, shape_ and firstRoute_, so a later call can overwrite what an earlier one left there.
 */
#include "navigation/render/MapRenderer.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "foundation/FixedMath.h"
#include "foundation/MapAreaQuery.h"
#include "guidance/PicturePiece.h"
#include "guidance/PointTileTable.h"
#include "guidance/RouteData.h"
#include "guidance/RouteWalk.h"
#include "guidance/TrackerStatus.h"
#include "navigation/render/MapOverlay.h"
#include "navigation/render/PolygonRasterizer.h"
#include "navigation/render/Renderer.h"
#include "navigation/render/RendererServices.h"
#include "navigation/render/RoadLabelPlacer.h"
#include "navigation/render/SegmentClipper.h"
#include "navigation/render/Surface565.h"
#include "platform/Graphics.h"

namespace kelvor {

namespace {

// The turn from one heading to another along the shorter arc, in -180..180.
int32_t arc(int32_t from, int32_t to) {
    int32_t d = (to - from) % 360;
    // The remainder lies in -359..359, so one correction is enough: from 350 to 10 gives -340 and
    // then 20.
    if (d > 180) {
        d -= 360;
    } else if (d < -180) {
        d += 360;
    }
    return d;
}

// Squared distances of map points stay far from overflowing in 64 bits.
int64_t distance2(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    const int64_t dx = ax - bx;
    const int64_t dy = ay - by;
    return dx * dx + dy * dy;
}

}  // namespace

MapRenderer::MapRenderer(Renderer& owner, Surface565& surface, const MapOverlay* overlay, int32_t w,
                         int32_t h)
    : OffscreenRenderer(owner, surface, overlay, w, h, kMapKind), overlay_(overlay) {}

MapRenderer::~MapRenderer() = default;

// palette_ and overlay_ must name the same object, since the inherited code knows only the first.
// The overlay is held by plain pointer and has to outlive its use here.
void MapRenderer::setOverlay(const MapOverlay* overlay) {
    overlay_ = overlay;
    palette_ = overlay;
}

void MapRenderer::setCoveredAreas(const CoveredAreas& areas) {
    // Kept as well as passed on, because prepare makes a new placer and hands it these areas.
    covered_ = areas;
    if (placer_) {
        placer_->setCoveredAreas(areas);
    }
}

// The base class goes first, as the placer is built on *rasterizer_. Without a graph there is no
// point query, and drawPoints then draws nothing.
void MapRenderer::prepare() {
    OffscreenRenderer::prepare();
    placer_ = std::make_unique<RoadLabelPlacer>(*this, graph_, *rasterizer_,
                                                owner_.services().displayScale());
    placer_->setCoveredAreas(covered_);
    pointQuery_ = graph_ != nullptr ? graph_->createAreaQuery() : nullptr;
    pointImages_.clear();
    rangeMax_ = 500;
    rangeMin_ = 160;
    buildView();
    frameReset();
}

void MapRenderer::setSize(int32_t w, int32_t h) {
    OffscreenRenderer::setSize(w, h);
    // The limits are worked out from the view's width, height and tilt, so they have to follow the
    // resize.
    rangeLimits();
    buildView();
}

void MapRenderer::clear() {
    OffscreenRenderer::clear();
    // The point indexes may name other points now.
    pointImages_.clear();
    frameReset();
}

// Forgets what one frame hands on to the next. With previousValid_ false the next request cannot
// be skipped, with headingValid_ false the next heading is taken unsmoothed, and a previousOffset_
// of -1 means that no earlier offset is known. range_ keeps its value.
void MapRenderer::frameReset() {
    current_ = {};
    candidate_ = {};
    candidateFloor_ = 0;
    floor_ = 0;
    frames_ = 0;
    runs_ = 0;
    previousOffset_ = -1;
    previousValid_ = false;
    headingValid_ = false;
    overview_ = false;
    headingAsIs_ = true;
    firstRoute_ = graph_ != nullptr ? graph_->value13() : 0;
}

int32_t MapRenderer::setTilt(int32_t mode, int32_t tilt) {
    const int32_t result = OffscreenRenderer::setTilt(mode, tilt);
    rangeLimits();
    return result;
}

// A view taller than it is wide (in 3D, than its near half-width) gets a larger minimum range, at
// most doubled. Flat, with a minimum of 160, 200 x 300 gives 300 * 160 / 200 = 240, while 200 x
// 500 would give 400 and stops at 320.
void MapRenderer::rangeLimits() {
    const int32_t max = overlay_ != nullptr ? overlay_->rangeMax : 500;
    const int32_t min = overlay_ != nullptr ? overlay_->rangeMin : 160;
    rangeMax_ = view_.mode3d != 0 ? max + 50 : max;
    // A view one or two pixels wide has a near half-width of 0.
    const int32_t divisor = std::max(view_.mode3d != 0 ? view_.tilt[7] : view_.w, 1);
    rangeMin_ = min;
    if (divisor < view_.h) {
        rangeMin_ = clamp32(std::min<int64_t>(int64_t{view_.h} * min / divisor, 2 * min));
    }
}

// Finds the map point at an offset into a segment; the sign of id is the direction of travel. On
// failure out is left untouched, which is why setManeuver can test for an id of 0 afterwards. A
// negative offset is measured as 0 but stored as given.
bool MapRenderer::placeAt(int32_t id, int32_t offset, Place& out) {
    if (graph_ == nullptr || id == 0 || graph_->fillShape(id, shape_) != RouteData::kFound ||
        shape_.pointCount < 1) {
        return false;
    }
    Polyline::Point p;
    if (Polyline::pointAtDistance(p, &shape_, id > 0, std::max(offset, 0)) == nullptr) {
        // No point at that offset: the segment's end in the direction of travel stands in, which
        // is the last point for a positive id and the first for a negative one.
        const auto at = static_cast<size_t>(id > 0 ? shape_.pointCount - 1 : 0);
        p = {shape_.xs[at], shape_.ys[at]};
    }
    out = {id, offset, p.x, p.y};
    return true;
}

// With 900, 600 and 250 remaining at the starts of three segments, a remaining of 500 stops the
// walk at the third and gives the place 600 - 500 = 100 into the second. If the first segment is
// already below it, id stays 0 and the call fails.
bool MapRenderer::routePlaceInPicture(int32_t remaining, int32_t& x, int32_t& y) {
    if (graph_ == nullptr || remaining < 0) {
        return false;
    }
    // The place lies on the last segment of the walk whose own remaining distance (at its
    // start) is not below it, that far into it.
    int32_t id = 0;
    int32_t along = 0;
    const int32_t start = firstRoute_ != 0 ? firstRoute_ : graph_->value13();
    RouteWalk walk(kRouteStepCap);
    const RouteWalk::End end =
        walk.followNext(*graph_, start, record_, [&](const SegmentRecord& segment) {
            if (segment.remainingDistance < 0) {
                // A segment without a distance: where the place lies is not known.
                id = 0;
                return false;
            }
            if (segment.remainingDistance < remaining) {
                return false;
            }
            id = segment.travelId;
            along = segment.remainingDistance - remaining;
            return !graph_->isEndId(id);
        });
    // A walk that ended in any other way may not have got as far as the place, so the last id it
    // saw is not used.
    Place place;
    if (id == 0 || (end != RouteWalk::End::kStopped && end != RouteWalk::End::kRouteEnd) ||
        !placeAt(id, along, place)) {
        return false;
    }
    return pixelInPicture(place.x, place.y, x, y);
}

// Copies the picture and takes the arrow's start as candidate_[0] and its end as candidate_[1].
// current_ is not touched, even for null, so the maneuver being drawn stays until computeRange
// switches. The floor is worked out with the tilt and range limits of this moment.
void MapRenderer::setManeuver(const ManeuverPicture* picture) {
    candidate_ = {};
    candidateFloor_ = 0;
    hasPicture_ = picture != nullptr;
    if (picture == nullptr) {
        return;
    }
    picture_.pieces.assign(picture->pieces.begin(), picture->pieces.end());
    picture_.heading = picture->heading;
    picture_.centreX = picture->centreX;
    picture_.centreY = picture->centreY;
    picture_.backSegmentId = picture->backSegmentId;
    // When several pieces carry the same marker, the last one that can be placed wins.
    for (const PicturePiece& piece : picture_.pieces) {
        if (piece.startMarkerKind == PicturePiece::kArrowStart) {
            (void)placeAt(piece.segmentId, piece.startMarkerOffset, candidate_[0]);
        }
        if (piece.endMarkerKind == PicturePiece::kArrowEnd ||
            piece.endMarkerKind == PicturePiece::kArrowEndAtRouteEnd) {
            (void)placeAt(piece.segmentId, piece.endMarkerOffset, candidate_[1]);
        }
    }
    if (candidate_[1].id == 0) {
        return;
    }
    int64_t d = 2 * static_cast<int64_t>(isqrt64(static_cast<uint64_t>(distance2(
                        picture_.centreX, picture_.centreY, candidate_[1].x, candidate_[1].y))));
    // A view one or two pixels wide has a near half-width of 0.
    const int32_t nearHalf = std::max(view_.tilt[7], 1);
    if (view_.mode3d != 0 && nearHalf < view_.h) {
        d = d * view_.h / nearHalf;
    }
    // In a flat view with limits 160 and 500, an arrow end 120 units from the centre gives d = 240
    // and a floor of 240; at 200 units the floor would be 400 and is cut to 3 * 500 / 5 = 300.
    if (d > 160) {
        candidateFloor_ =
            clamp32(std::min<int64_t>(int64_t{rangeMin_} * d / 160, 3 * int64_t{rangeMax_} / 5));
    }
}

// Returns 1 when a frame was started and 0 when the record was skipped. A null record is not
// skipped: it draws again at the stored position. A null listener leaves the former one in place.
int32_t MapRenderer::request(const TrackerStatus* record, RenderListener* listener, bool overview) {
    if (record == nullptr) {
        previousValid_ = false;
    } else {
        if (overview_ && !overview) {
            // The overview leaves the range at its maximum; the normal view starts again near the
            // minimum, at 213 for a minimum of 160.
            range_ = 4 * rangeMin_ / 3;
        }
        overview_ = overview;
    }
    if (overview_) {
        setDrawMode(0);
    }
    if (query_) {
        query_->clearResults();
    }
    // Only a complete picture can stand for the new record. A skip stores nothing, so the
    // comparison stays with the last record taken and small moves add up until they count. moved
    // is a squared distance: below 50 means up to about 7 units.
    if (record != nullptr && previousValid_ && state_ == kComplete) {
        const int64_t moved = distance2(record->x, record->y, x_, y_);
        const bool turned = std::abs(arc(heading_, record->heading)) > 3;
        bool skip = false;
        if (overview_) {
            skip = moved < 50;
        } else if (record->segmentId == 0) {
            // Off the road network the map still follows the vehicle, by its position.
            skip = moved < 50 && !turned;
        } else if (record->segmentId == segment_) {
            // An advance of 0 to 5 units is skipped. A step back, a turn of more than 3 degrees or
            // another segment starts a new frame.
            const int32_t advanced = record->distanceIn - offset_;
            skip = advanced >= 0 && advanced < 6 && !turned;
        }
        if (skip) {
            // The overview may have set the draw mode above, so a skipped request has to put it
            // back just as the end of a render does.
            restoreDrawMode();
            return 0;
        }
    }
    if (listener != nullptr) {
        listener_ = listener;
    }
    ++frames_;
    if (record != nullptr) {
        segment_ = record->segmentId;
        offset_ = record->distanceIn;
        speed_ = record->speed;
        heading_ = record->heading;
        x_ = record->x;
        y_ = record->y;
    }
    state_ = kBusy;
    phase_ = 0;
    return 1;
}

// Moves smoothed_ one limited step towards the vehicle's heading, so it is meant to run once a
// frame. Without an earlier heading, off the road network or when the segment has no shape, the
// heading is taken over at once.
void MapRenderer::smoothHeading() {
    if (overview_) {
        smoothed_ = 0;
        headingAsIs_ = false;
        return;
    }
    const int32_t target = ((heading_ % 360) + 360) % 360;
    if (!headingValid_ || graph_ == nullptr || segment_ == 0 ||
        graph_->fillShape(segment_, shape_) != RouteData::kFound) {
        smoothed_ = target;
        headingAsIs_ = true;
        headingValid_ = true;
        return;
    }
    const int32_t turn = arc(smoothed_, target);
    const int32_t d = std::abs(turn);
    int32_t largest = Renderer::kHeadingStep;
    // On a ring the limit is raised: by half when the turn agrees with the ring's sense, to double
    // when it does not.
    if (graph_->roadType(segment_) == 4) {
        const bool clockwiseRing = graph_->mode31For(segment_) == 2;
        const bool agrees = clockwiseRing == (turn > 0);
        largest = agrees ? largest * 3 / 2 : largest * 2;
    }
    // A turn of 30 degrees moves (30 - 10) / 2 + 10 = 20, if largest allows it, and the 10 left
    // over are taken whole next time. Turns of up to 10 degrees, and near reversals from 170 on,
    // go straight to the target.
    if (d >= 11 && d <= 169) {
        const int32_t step = std::min((d - 10) / 2 + 10, largest);
        smoothed_ = (((smoothed_ + (turn > 0 ? step : -step)) % 360) + 360) % 360;
        headingAsIs_ = false;
    } else {
        smoothed_ = target;
        headingAsIs_ = true;
    }
}

// Adjusts range_ from its last value, so the result depends on the frames before. The overview and
// a vehicle off the network set it outright, to 500 and 330 for limits of 160 and 500, and leave
// current_ and previousOffset_ alone.
void MapRenderer::computeRange() {
    if (overview_) {
        range_ = rangeMax_;
        return;
    }
    if (segment_ == 0) {
        range_ = (rangeMin_ + rangeMax_) / 2;
        return;
    }
    const int32_t o = offset_;
    const int32_t g = overlay_ != nullptr ? overlay_->growth : 40;
    const bool hasCurrent = current_[0].id != 0;
    const bool hasCandidate = candidate_[0].id != 0;
    const int32_t c = candidate_[0].offset;
    const bool differs = hasCandidate && !(candidate_[0] == current_[0]);
    // With nothing current a candidate is taken at once. Otherwise it must differ from the current
    // start mark, and the offset must be less than 120 above its own.
    bool switching = hasCandidate && (!hasCurrent || (o - c < 120 && differs));
    if (!hasCurrent) {
        range_ += g;
    } else {
        const int32_t p = current_[0].offset;
        const int32_t q = current_[1].offset;
        const bool away = o > p || o < q || p - o >= 50;
        // With a range of 200, offsets up to 135 above the start mark's count here, since 13500 is
        // below 200 * 68 = 13600.
        const bool justPast = o > p && int64_t{o - p} * 100 < int64_t{range_} * 68;
        if (away && !justPast) {
            if (o <= q) {
                range_ += g;
                if (o < q - 10 || (differs && o - range_ + g < c)) {
                    switching = true;
                }
            }
        } else if (previousOffset_ < 0) {
            range_ -= 25;
        } else {
            // The range follows 83 percent of the change in offset: going from 40 to 60 adds 16.
            // Without an earlier offset the fixed 25 above is used instead.
            range_ += clamp32(int64_t{o - previousOffset_} * 83 / 100);
        }
    }
    // Switching without a candidate drops the current maneuver and its floor, and drawNextManeuver
    // then draws nothing.
    if (switching) {
        if (hasCandidate) {
            current_ = candidate_;
            floor_ = candidateFloor_;
        } else {
            current_ = {};
            floor_ = 0;
        }
    }
    if (range_ > rangeMax_) {
        range_ = rangeMax_;
    } else {
        if (floor_ >= 1) {
            range_ = std::max(range_, floor_);
        }
        range_ = std::max(range_, rangeMin_);
    }
    previousOffset_ = o;
}

// The box is range_ high and has the view's proportions, with share percent of the height on the
// larger-y side of the centre. A range of 200 in a flat 480 x 320 view gives a = 146 and b = 150,
// so y runs from cy - 54 to cy + 146 and x spans 300.
void MapRenderer::computeViewBox() {
    int64_t share = 73;
    if (overview_) {
        share = 50;
    } else if (view_.mode3d != 0) {
        share = 73 * int64_t{view_.tilt[1]} / 100;
    }
    const int64_t a = int64_t{range_} * share / 100;
    const int64_t b = int64_t{range_} * view_.w / (2 * int64_t{std::max(view_.h, 1)});
    boxMinX_ = clamp32(view_.cx - b);
    boxMaxX_ = clamp32(view_.cx + b);
    boxMinY_ = clamp32(int64_t{view_.cy} - range_ + a);
    boxMaxY_ = clamp32(view_.cy + a);
    radius2_ = a * a + b * b;
    fitViewBox();
}

void MapRenderer::paintTo(Graphics& graphics, int32_t x, int32_t y) const {
    OffscreenRenderer::paintTo(graphics, x, y);
    // Label texts are drawn at each paint, shifted by the target position, and the placer's own
    // texts only belong to a complete picture.
    if (state_ == kComplete && labels_ != 0 && placer_) {
        placer_->drawTexts(graphics, x, y);
    } else if (showsKeptPicture() && keptFont_ != nullptr) {
        // The kept picture's label boxes get the texts they had.
        graphics.setFont(keptFont_);
        graphics.setColor(static_cast<int32_t>(keptColour_));
        for (const RoadLabelPlacer::PlacedText& text : keptTexts_) {
            graphics.drawString(text.text, text.x + x, text.y + y, 0);
        }
    }
}

void MapRenderer::pictureKept() {
    // The next drawMap clears the placer, so texts, font and colour are copied while they still
    // belong to this picture. A null keptFont_ tells paintTo that there are none.
    keptTexts_.clear();
    keptFont_ = nullptr;
    if (labels_ != 0 && placer_) {
        placer_->placedTexts(keptTexts_);
        keptFont_ = placer_->textFont();
        keptColour_ = placer_->textColour();
    }
}

void MapRenderer::markRoute() {
    if (!query_ || graph_ == nullptr || query_->count() == 0) {
        return;
    }
    markRouteChain();
    if (firstRoute_ == 0) {
        firstRoute_ = graph_->value13();
    }
    // The walk starts no further back than 100 units behind the position (at least one
    // segment): the segment before the current one while the vehicle is within 100 units of
    // its start.
    int32_t before = 0;
    int32_t start = 0;
    RouteWalk find(kRouteStepCap);
    (void)find.followNext(*graph_, firstRoute_, record_, [&](const SegmentRecord& segment) {
        if (segment.travelId == segment_) {
            start = offset_ < 100 && before != 0 ? before : segment_;
            return false;
        }
        before = segment.travelId;
        return true;
    });
    // Moving the start along with the vehicle keeps later walks, which are capped at kRouteStepCap
    // steps, from spending them on road already driven. If the vehicle's segment is not found, the
    // old start stays.
    if (start != 0) {
        firstRoute_ = start;
    }
    const int32_t routeWidth = overlay_ != nullptr ? overlay_->routeWidth : 0;
    bool ahead = false;
    RouteWalk walk(kRouteStepCap);
    (void)walk.followNext(*graph_, firstRoute_, record_, [&](const SegmentRecord& segment) {
        const int32_t id = segment.travelId;
        const int32_t at = query_->findId(id);
        // ahead begins at the vehicle's segment and is cleared after the one with the arrow's end
        // has been flagged, so both are included. Without an end mark it stays false.
        if (id == segment_) {
            ahead = current_[1].id != 0;
        }
        if (at >= 0) {
            const int32_t roadClass = query_->flagsAt(at) & MapAreaQuery::kKindMask;
            const int32_t width = overlay_ != nullptr ? overlay_->roadWidth(roadClass) : 0;
            query_->setFlags(at, width > routeWidth ? kWiderThanRoute : kUnderRoute);
            if (ahead) {
                query_->setFlags(at, kAhead);
            }
        }
        if (ahead && id == current_[1].id) {
            ahead = false;
        }
        return !graph_->isEndId(id);
    });
}

// Goes from class 6 down to class 1, so that lower-numbered classes are painted over the others
// where they cross. Relies on markRoute having set the route's flags first.
void MapRenderer::drawRoads() {
    for (int32_t roadClass = MapOverlay::kRoadClasses; roadClass >= 1; --roadClass) {
        const int32_t width = overlay_->roadWidth(roadClass);
        clipper_->setPen(2 * width);
        rasterizer_->beginStroke(width, overlay_->roadFill(roadClass),
                                 overlay_->roadOutline(roadClass));
        for (int32_t i = 0; i < query_->count(); ++i) {
            const int32_t flags = query_->flagsAt(i);
            if ((flags & MapAreaQuery::kKindMask) != roadClass || (flags & kDone) != 0) {
                continue;
            }
            const int32_t id = query_->idAt(i);
            if ((flags & kRouteElement) != 0) {
                // A route road wider than the route: drawn as a road under it, on its own.
                query_->setFlags(i, kDone);
                (void)drawSegment(id);
            } else if ((flags & 16) != 0 && (flags & 32) == 0) {
                // Only its last point lies inside: drawn from there on, backwards.
                drawRoadChain(-id, kDone, true);
            } else {
                drawRoadChain(id, kDone, true);
            }
            rasterizer_->endPath();
        }
        rasterizer_->endPath();
    }
}

void MapRenderer::offerSideRoads(const SegmentRecord& segment, int32_t group) {
    const int32_t n =
        std::min(segment.successorCount, static_cast<int32_t>(segment.successors.size()));
    for (int32_t k = 0; k < n; ++k) {
        const int32_t side = segment.successors[static_cast<size_t>(k)];
        const int32_t at = query_->findId(side);
        // A segment's own turn-back is no road of the junction.
        if (at < 0 || side == -segment.travelId) {
            continue;
        }
        // The route's own roads there: the road it turns onto is named, but on a roundabout
        // every piece of the ring would be.
        if (query_->testFlags(at, kRouteElement) && graph_->roadType(segment_) == 4) {
            continue;
        }
        placer_->addRoadLabel(side, group, RoadLabelPlacer::kRoadLabel);
    }
}

void MapRenderer::drawRouteStroke() {
    const int32_t width = overlay_->routeWidth;
    clipper_->setPen(2 * width);
    rasterizer_->beginStroke(width, overlay_->route, overlay_->routeOutline);
    int32_t outside = 0;
    const bool offering = labels_ != 0 && segment_ != 0;
    bool pastVehicle = false;
    bool drawn = false;
    int32_t group = 0;
    int32_t labelledAhead = 0;
    RouteWalk walk(kRouteStepCap);
    (void)walk.followNext(*graph_, firstRoute_, record_, [&](const SegmentRecord& segment) {
        const int32_t id = segment.travelId;
        if (query_->findId(id) < 0) {
            // The walk starts up to a segment behind the vehicle's, which the view may not
            // reach (the tilted view shows little behind the vehicle): the stroke begins
            // where the view does. Past a drawn segment the route has left the view.
            return !drawn && id != segment_;
        }
        drawn = true;
        // outside grows only for segments with all four side bits set and is not reset in between,
        // so the fourth such segment ends the walk.
        if (drawSegment(id) == (SegmentClipper::kLeft | SegmentClipper::kRight |
                                SegmentClipper::kAbove | SegmentClipper::kBelow) &&
            ++outside >= 4) {
            return false;
        }
        // The junction at this segment's end lies ahead of the vehicle from its own segment on.
        pastVehicle = pastVehicle || id == segment_;
        // Junctions behind the vehicle are offered without a limit. Ahead of it only a junction
        // that added a label counts, so one without new names uses up nothing. Groups start at 1;
        // drawMap uses 0 for the road at the arrow's end.
        if (offering && (!pastVehicle || labelledAhead < kLabelledJunctionsAhead)) {
            const int32_t before = placer_->count();
            offerSideRoads(segment, ++group);
            if (pastVehicle && placer_->count() > before) {
                ++labelledAhead;
            }
        }
        return !graph_->isEndId(id);
    });
    rasterizer_->endPath();
}

// Strokes the route from the start mark to the end mark and finishes it with an arrow head.
// Without an end mark only the first segment is drawn, from the mark on. The head is also left out
// when the walk stops before the end segment, because the last point drawn is then not the
// maneuver's end.
void MapRenderer::drawNextManeuver() {
    if (current_[0].id == 0) {
        return;
    }
    int32_t width = overlay_->labelSizes[0];
    const int32_t length = overlay_->labelSizes[1];
    clipper_->setPen(2 * overlay_->routeWidth);
    rasterizer_->beginStroke(overlay_->routeWidth, overlay_->routeAhead,
                             overlay_->routeAheadOutline);
    const PolylinePainter::Mark from = markAt(current_[0].id, current_[0].offset);
    const PolylinePainter::Mark to =
        current_[1].id != 0 ? markAt(current_[1].id, current_[1].offset) : PolylinePainter::Mark{};
    bool reached = false;
    RouteWalk walk(kRouteStepCap);
    (void)walk.followNext(*graph_, current_[0].id, record_, [&](const SegmentRecord& segment) {
        const int32_t id = segment.travelId;
        const bool last = current_[1].id == 0 || id == current_[1].id;
        if (shapeInView(id, polyline_)) {
            (void)PolylinePainter::drawBetween(
                polyline_, *clipper_, *rasterizer_,
                id == current_[0].id ? from : PolylinePainter::Mark{},
                last && current_[1].id != 0 ? to : PolylinePainter::Mark{});
        }
        reached = last;
        return !last && !graph_->isEndId(id);
    });
    if (current_[1].id == 0 || !reached) {
        arrowWidthUsed_ = 0;
        rasterizer_->endPath();
        return;
    }
    if (view_.mode3d != 0) {
        // Read after the walk, since it is where the stroke ended. With a height of 480 a row is
        // 15: above y = 345 a head of 24 becomes 30, below y = 435 it becomes 18.
        const int64_t y = clipper_->clippedEnd().y;
        const int64_t row = view_.h / 32;
        if (y < 23 * row) {
            width += width / 4;
        } else if (y > 29 * row) {
            width -= width / 4;
        }
    }
    arrowWidthUsed_ = width;
    rasterizer_->endPathWithCaps(width, length);
}

// Fills the rows down to the horizon and then blends the sky into the picture below it. It reads
// the pixels already there, so it must follow the roads and the route.
void MapRenderer::drawSky() {
    if (view_.mode3d == 0 || !surface_.hasBuffers()) {
        return;
    }
    const int32_t s = std::max(owner_.services().displayScale(), 1);
    const int32_t rows = surface_.height();
    // At a scale of 160 the margin is 11 rows: a horizon at 100 gives 90 rows of sky, and one
    // above the surface still gives 2, if the surface has them.
    const int32_t w = surface_.width();
    // The horizon row follows the tilt and can lie outside the surface.
    const int32_t skyEnd = std::min(std::max(horizonRow() - (7 * s + 50) / 100, 1) + 1, rows);
    uint16_t* pixels = surface_.pixelBuffer();
    const uint16_t sky = Surface565::toRgb565(overlay_->sky);
    for (int32_t row = 0; row < skyEnd; ++row) {
        std::fill_n(pixels + static_cast<ptrdiff_t>(row) * w, w, sky);
    }
    for (int32_t k = 0; k < kRampRows; ++k) {
        const int32_t row = skyEnd + k;
        if (row < 0 || row >= rows) {
            continue;
        }
        // The sky's share falls by kRampStep with each row, so it fades out downwards.
        const int32_t alpha = 255 - kRampStep * (k + 1);
        uint16_t* line = pixels + static_cast<ptrdiff_t>(row) * w;
        for (int32_t x = 0; x < w; ++x) {
            line[x] = Surface565::blend(alpha, sky, line[x]);
        }
    }
}

void MapRenderer::drawPoints() {
    pointsDrawn_ = 0;
    if (secondOption_ == 0 || !pointQuery_ || graph_ == nullptr) {
        return;
    }
    // The points are asked for over the same rectangle as the roads.
    pointQuery_->setKind(kPointQueryKind, kPointQueryLevel);
    pointQuery_->setRect(query_->left(), query_->top(), query_->right(), query_->bottom());
    const int32_t found = graph_->queryPoints(pointQuery_.get());
    TilePoint point;
    for (int32_t i = 0; i < found; ++i) {
        const int32_t id = pointQuery_->idAt(i);
        if (graph_->pointAt(id, point) != 1) {
            continue;
        }
        projectPoint(point.first, point.second, true);
        // applyPerspective leaves its result in outX_ and outY_ too, so the flat position is
        // copied out first.
        int32_t px = outX_;
        int32_t py = outY_;
        if (view_.mode3d != 0) {
            // Far points of the tilted view lie above the plane's top; those beyond a quarter
            // of the height are too small to show.
            if (py < -view_.h / 4 || !applyPerspective(px, py)) {
                continue;
            }
            px = outX_;
            py = outY_;
        }
        if (px < 0 || px >= view_.w || py < 0 || py >= view_.h) {
            continue;
        }
        const CachedImage& image = pointImages_.imageFor(id, owner_.services());
        if (image.empty()) {
            continue;
        }
        surface_.drawImage({px, py, image.width, image.height, image.pixels.data()});
        ++pointsDrawn_;
    }
}

// The order matters: markRoute sets the flags that drawRoads reads, the placer is emptied before
// any label is offered, and the route covers the roads, the arrow the route and the sky whatever
// reaches above the horizon. The overview leaves out the route, the arrow and the labels.
void MapRenderer::drawMap() {
    setMarkerColour(overlay_->markerColour, overlay_->markerOutline);
    clipper_->setPen(2 * overlay_->penWidth);
    clipper_->setScale(view_.scale);
    if (!overview_) {
        markRoute();
    }
    RoadLabelPlacer::Style style;
    style.font = owner_.services().labelFont();
    style.textColour = overlay_->labelColours[0];
    style.border = overlay_->labelColours[1];
    style.fill = overlay_->labelColours[2];
    style.alpha = overlay_->labelAlpha;
    style.markerWidth = overlay_->arrowSize;
    style.markerHeight = overlay_->arrowSize;
    placer_->clear(&style);
    drawRoads();
    if (labels_ != 0 && !overview_ && segment_ != 0) {
        placer_->addRouteLabel(segment_, offset_, RoadLabelPlacer::kRouteLabel);
        if (current_[1].id != 0) {
            placer_->addRoadLabel(current_[1].id, 0, RoadLabelPlacer::kHalfOffset);
        }
    }
    if (!overview_) {
        drawRouteStroke();
        drawNextManeuver();
    }
    placeRouteIcon(overlay_->routeWidth / 2);
    drawSky();
}

// Runs one phase and returns 0 while another call is needed, -1 when there is nothing more to do.
// Each way out with -1 after a request has to restore the draw mode that an overview may have
// changed.
int32_t MapRenderer::render(uint32_t startMs) {
    (void)startMs;
    if (state_ == kAbandoned) {
        restoreDrawMode();
        return -1;
    }
    // Phase 9 is let through without kBusy because an empty view sets kNew and still needs its end
    // of render.
    if (state_ != kBusy && phase_ != 9) {
        return -1;
    }
    RendererServices& services = owner_.services();
    const uint32_t began = services.uptimeMs();
    ++runs_;
    const auto spent = [&](size_t phase) {
        // The unsigned difference stays right when the millisecond counter wraps.
        const uint32_t ms = services.uptimeMs() - began;
        timings_.phase[phase] += ms;
        timings_.total += ms;
    };
    switch (phase_) {
        case 0: {
            timings_ = {};
            clearView();
            beginRender();
            // The heading is smoothed before the view is turned by it, and the box is computed
            // about the centre of the turned view.
            smoothHeading();
            setRotation(smoothed_, x_, y_);
            const bool ready = overlay_ != nullptr && rasterizer_ && clipper_ && query_;
            // Phase 2 uses these four without checking them, so a missing one ends the render
            // here.
            if (ready) {
                computeRange();
                computeViewBox();
            }
            spent(0);
            if (!ready || query_->count() == 0) {
                // Nothing around the position: the cleared view is the picture.
                state_ = kNew;
                phase_ = 9;
                return 0;
            }
            phase_ = 2;
            return 0;
        }
        case 1:
            queryVisibleArea();
            phase_ = query_->count() == 0 ? 9 : 2;
            spent(1);
            return 0;
        case 2:
            drawMap();
            phase_ = 3;
            spent(2);
            return 0;
        case 3: {
            // A quiet render leaves out points, marker and labels. Otherwise the marker comes
            // before the labels, since the layout takes the marker's box, and both lie over the
            // points.
            if (!quiet_) {
                drawPoints();
                if (overview_) {
                    drawMarkerSquare(x_, y_, overlay_->routeWidth);
                } else {
                    // This is the angle the view was turned by, give or take whole turns.
                    drawMarkerArrow(x_, y_, headingAsIs_ ? heading_ : smoothed_);
                }
                if (labels_ != 0) {
                    placer_->layoutLabels(markerMinX_, markerMinY_, markerMaxX_, markerMaxY_);
                    placer_->drawBackgrounds();
                }
            }
            // From here on request may skip a record that has hardly moved; the empty view does
            // not get this far.
            previousValid_ = true;
            phase_ = 9;
            spent(3);
            endRender(true, quiet_);
            restoreDrawMode();
            return -1;
        }
        default:
            endRender(true, quiet_);
            restoreDrawMode();
            return -1;
    }
}

}  // namespace kelvor
