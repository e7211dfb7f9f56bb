#pragma once
// The moving map of the guidance screens: the roads around the vehicle by class, the route, the
// stretch of it up to the next maneuver ending in an arrow head, the destination icon, the
// position marker and, in the tilted 3D view, a sky above the horizon. It draws into the
// Renderer's surface in a few scheduler runs with the colours and sizes of a MapOverlay.
//
// How the map graph's values read here:
//   - the render record is the tracker's TrackerStatus: segmentId (0 none), distanceIn (the
//     offset along the segment), speed, heading (degrees), x and y. Its x and y are local metres
//     in the plane of the route's shapes (the tracker matches them against those shapes), so
//     they are map units of the view as they are;
//   - setManeuver takes the picture description of the guidance engine's picture entry: the
//     piece that carries the arrow's start marker (startMarkerKind 3) gives candidate place 1,
//     the piece that carries its end marker (endMarkerKind 2, or 1 on the route's end segment)
//     candidate place 2, each at its segment and marker offset; the floor of the view range is
//     measured from the picture's centre to place 2;
//   - the level-1 query's flag words: the road class in bits 0-3 (1..6 are drawn), 16 the last
//     and 32 the first point inside the box; 64 and 128 are road classes there, so the route's
//     own segments carry OffscreenRenderer::kRouteElement (set along the route's chain);
//     kDone (0x1000000) marks a drawn element; the route marking adds kWiderThanRoute
//     (0x2000000: the road is wider than the route and is drawn as a road) or kUnderRoute
//     (0x3000000, which includes kDone: the route stroke covers it), and kAhead (0x100000) on
//     the stretch from the current segment to the next maneuver's place;
//   - the route's first and last segments are RouteData::value13 and endIds, its end test
//     RouteData::isEndId, the current segment's kind RouteData::roadType (4 a roundabout);
//   - the direction test of the heading smoothing is RouteData::mode31For(segment id): 2 says
//     the ring is driven clockwise (the heading grows), any other value counter-clockwise. A turn
//     of the vehicle the ring's way may take 1.5 times the heading step per frame, one against it
//     twice the step.
//
// A frame: request copies the record (or keeps the position for a re-render) and sets state 1;
// phase 0 clears the view, smooths the heading, turns the view, works out the view range and the
// view box and queries the map (nothing found ends the frame without drawing); phase 2 draws the
// map and, with the labels option, offers the label placer the route's own road, the road after
// the next maneuver and the roads at the route's junctions as the route stroke passes them (a
// junction's roads are the route segment's successors that the query found, but for its own
// turn-back, one road group per junction; the route's own next segment is among them unless the
// vehicle is on a roundabout; the junctions behind the vehicle are all offered, those ahead
// until two of them have added labels); phase 3 draws the points of interest (with the second
// display option: the route's point table queried for the visible area, kind 11 level 0; a
// point's two words are its map x and y, as the server writes them; its image comes from the
// PointImageCache over the services' image provider), the marker and, with the labels option,
// lays the labels out around the marker's box (their boxes go into the surface, their texts
// onto the screen in paintTo); phase 9 ends the render. A request that moves nothing on a
// complete picture is skipped (0).

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "guidance/ManeuverPicture.h"
#include "guidance/Polyline.h"
#include "navigation/render/OffscreenRenderer.h"
#include "navigation/render/PointImageCache.h"
#include "navigation/render/PolylinePainter.h"
#include "navigation/render/RoadLabelPlacer.h"
#include "navigation/session/CoveredAreas.h"

namespace kelvor {

class MapAreaQuery;
class MapOverlay;
class RoadLabelPlacer;
class RenderListener;
class TrackerStatus;

class MapRenderer final : public OffscreenRenderer {
public:
    static constexpr int32_t kAhead = 0x100000;
    static constexpr int32_t kWiderThanRoute = 0x2000000;
    static constexpr int32_t kUnderRoute = 0x3000000;
    // Rows of the sky's ramp below the horizon and the alpha lost per row.
    static constexpr int32_t kRampRows = 12;
    static constexpr int32_t kRampStep = 21;
    // The query of the points of interest.
    static constexpr int32_t kPointQueryKind = 11;
    static constexpr int32_t kPointQueryLevel = 0;
    // Past the vehicle's segment, side roads are offered at junctions until this many of them
    // have added labels.
    static constexpr int32_t kLabelledJunctionsAhead = 2;
    // The route walks of one frame cover at most this many segments.
    static constexpr int32_t kRouteStepCap = 4096;

    // A place on the route: a segment (0 none), an offset into it and its map point.
    struct Place {
        int32_t id = 0;
        int32_t offset = 0;
        int32_t x = 0;
        int32_t y = 0;
        bool operator==(const Place&) const = default;
    };

    // Elapsed times of the last frame, ms.
    struct Timings {
        uint32_t total = 0;
        std::array<uint32_t, 4> phase{};
    };

    MapRenderer(Renderer& owner, Surface565& surface, const MapOverlay* overlay, int32_t w,
                int32_t h);
    ~MapRenderer() override;

    void prepare() override;
    void setSize(int32_t w, int32_t h) override;
    void clear() override;
    // The candidate places of the next maneuver (setManeuvers); null clears them.
    void setManeuver(const ManeuverPicture* picture) override;
    int32_t render(uint32_t startMs) override;
    int32_t setTilt(int32_t mode, int32_t tilt) override;
    // The picture, then the road labels' texts.
    void paintTo(Graphics& graphics, int32_t x, int32_t y) const override;
    void pictureKept() override;
    // Starts a frame for the record (null: the current position again): 1, or 0 when the
    // request is skipped.
    int32_t request(const TrackerStatus* record, RenderListener* listener, bool overview);
    void setOverlay(const MapOverlay* overlay);
    // The pixel (x, y) of the route's place with `remaining` metres left to the route's end in
    // the picture shown (OffscreenRenderer::pixelInPicture). The place is found by the
    // segments' remaining distances, from the route's start or the segment the last picture
    // walked from on; false when the route does not reach it from there (a place passed) or
    // the picture does not show it.
    bool routePlaceInPicture(int32_t remaining, int32_t& x, int32_t& y);
    // What the screen draws over the picture, for the road labels to keep clear of (see
    // RoadLabelPlacer::setCoveredAreas); from the next frame on.
    void setCoveredAreas(const CoveredAreas& areas);

    // The per-frame steps, also for tests.
    void smoothHeading();
    void computeRange();
    void computeViewBox();
    void rangeLimits();

    const MapOverlay* overlay() const { return overlay_; }
    int32_t phase() const { return phase_; }
    void setQuiet(bool quiet) { quiet_ = quiet; }
    int32_t frames() const { return frames_; }
    int32_t smoothedHeading() const { return smoothed_; }
    bool headingTakenAsIs() const { return headingAsIs_; }
    int32_t range() const { return range_; }
    void setRange(int32_t range) { range_ = range; }
    int32_t rangeMin() const { return rangeMin_; }
    int32_t rangeMax() const { return rangeMax_; }
    int32_t rangeFloor() const { return floor_; }
    int64_t radius2() const { return radius2_; }
    bool overview() const { return overview_; }
    const std::array<Place, 2>& places() const { return current_; }
    const std::array<Place, 2>& candidates() const { return candidate_; }
    int32_t candidateFloor() const { return candidateFloor_; }
    int32_t requestSegment() const { return segment_; }
    int32_t requestOffset() const { return offset_; }
    const Timings& timings() const { return timings_; }
    // The arrow head's width of the last next-maneuver stroke.
    int32_t arrowWidth() const { return arrowWidthUsed_; }
    const RoadLabelPlacer* labelPlacer() const { return placer_.get(); }
    // The points of interest drawn in the last frame.
    int32_t pointsDrawn() const { return pointsDrawn_; }

private:
    bool placeAt(int32_t id, int32_t offset, Place& out);
    void markRoute();
    void drawRoads();
    void drawRouteStroke();
    // Offers the roads that leave the junction at the segment's travel end, as one group.
    void offerSideRoads(const SegmentRecord& segment, int32_t group);
    void drawNextManeuver();
    void drawSky();
    void drawPoints();
    void drawMap();
    void frameReset();

    const MapOverlay* overlay_;
    int32_t phase_ = 0;
    int32_t frames_ = 0;
    int32_t runs_ = 0;
    bool quiet_ = false;

    int32_t segment_ = 0;
    int32_t offset_ = 0;
    int32_t speed_ = 0;
    int32_t heading_ = 0;
    int32_t x_ = 0;
    int32_t y_ = 0;

    int32_t smoothed_ = 0;
    bool headingAsIs_ = true;
    bool headingValid_ = false;
    bool previousValid_ = false;

    int32_t range_ = 0;
    int32_t rangeMin_ = 160;
    int32_t rangeMax_ = 500;
    int64_t radius2_ = 0;
    int32_t previousOffset_ = -1;
    bool overview_ = false;

    std::array<Place, 2> current_{};
    std::array<Place, 2> candidate_{};
    int32_t candidateFloor_ = 0;
    int32_t floor_ = 0;
    int32_t firstRoute_ = 0;
    bool hasPicture_ = false;
    ManeuverPicture picture_;

    int32_t arrowWidthUsed_ = 0;
    std::unique_ptr<RoadLabelPlacer> placer_;
    // The road labels' texts of the kept picture (OffscreenRenderer::keepPicture).
    std::vector<RoadLabelPlacer::PlacedText> keptTexts_;
    Font* keptFont_ = nullptr;
    uint32_t keptColour_ = 0;
    CoveredAreas covered_;
    std::unique_ptr<MapAreaQuery> pointQuery_;
    PointImageCache pointImages_;
    int32_t pointsDrawn_ = 0;
    Timings timings_;
};

}  // namespace kelvor
