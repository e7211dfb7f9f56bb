#pragma once
// The picture of the next maneuver: the roads that meet at its junction, the route through it
// as a thick arrow, and the position marker moving over the finished picture. The guidance
// screens show it in their map area when the view-mode setting is not the map view.
//
// What it is asked to draw is the guidance engine's picture description (ManeuverPicture, the
// entry of kind 4 of a maneuver list). Read as the route before and after the maneuver, the
// place and the direction:
//   - the route before it: the route piece (role 3) that carries the arrow's start marker
//     (startMarkerKind 3), with the marker's offset into that segment;
//   - the route after it: the route piece that carries the end marker (endMarkerKind 2, or 1
//     where the route ends in it), with the marker's offset;
//   - the place: centreX / centreY, about which the picture turns;
//   - the direction: heading, the route's heading into the junction, which points up.
// The route pieces in between come from the route itself (the next-segment links from the
// first route piece, walked with a bounded RouteWalk); the ring pieces (role 2) of a roundabout
// are drawn as roads. Offsets are map units along the segment in its direction of travel.
//
// A render runs in phases, one per scheduler run: 0 clears and turns the view; 1 gathers the
// route's shapes into the box, fits it (at least 60 units across and 100 up) and queries the map
// for the area; 2 strokes the roads in the style-1 colours, each followed on through its
// continuation, then the route arrow in the style-4 colours at the style-3 width, ended by an
// arrow head; 3 places the destination icon; 9 ends the render. Then only moveMarker changes the
// surface: it puts back the pixels saved under the last marker and saves those under the new
// one (its square of side 2m + 3, or the triangle's box when that is larger) in a buffer made
// once, so a move allocates nothing.

#include <cstdint>
#include <vector>

#include "guidance/ManeuverPicture.h"
#include "guidance/Polyline.h"
#include "navigation/render/OffscreenRenderer.h"
#include "navigation/render/PolylinePainter.h"

namespace kelvor {

class RenderListener;

class ManeuverRenderer final : public OffscreenRenderer {
public:
    // The picture shows at least this much around the junction (map units).
    static constexpr int32_t kMinAcross = 60;
    static constexpr int32_t kMinUp = 100;
    // The route walk of a picture covers at most this many segments.
    static constexpr int32_t kRouteStepCap = 64;

    // Elapsed times of the last render, ms.
    struct Timings {
        uint32_t total = 0;
        uint32_t compute = 0;
        uint32_t render = 0;
        uint32_t icons = 0;
    };

    ManeuverRenderer(Renderer& owner, Surface565& surface, const MapPalette* palette, int32_t w,
                     int32_t h);
    ~ManeuverRenderer() override;

    void prepare() override;
    void setManeuver(const ManeuverPicture* picture) override;
    int32_t render(uint32_t startMs) override;
    // Starts a frame with the listener and the palette: state 1, phase 0; 1.
    int32_t request(RenderListener* listener, const MapPalette* palette);
    // Moves the position marker over a complete picture (map point, heading in degrees).
    void moveMarker(int32_t x, int32_t y, int32_t heading);

    // Phase 1's steps, also for tests.
    bool collectManeuver();
    void fitManeuver();
    void fitAround(int32_t x, int32_t y, int32_t margin);

    int32_t phase() const { return phase_; }
    void setQuiet(bool quiet) { quiet_ = quiet; }
    const Timings& timings() const { return timings_; }
    const ManeuverPicture& picture() const { return picture_; }
    // The route's segments in the picture, in order of travel, and the arrow's marks on them.
    const std::vector<int32_t>& routeChain() const { return chain_; }
    int32_t arrowStartIndex() const { return startIndex_; }
    int32_t arrowEndIndex() const { return endIndex_; }
    PolylinePainter::Mark arrowStartMark() const { return startMark_; }
    PolylinePainter::Mark arrowEndMark() const { return endMark_; }
    int32_t markerHalfSize() const { return markerHalf_; }
    // The rectangle saved under the marker (x, y, width, height); empty before the first move.
    std::array<int32_t, 4> savedRect() const { return {savedX_, savedY_, savedW_, savedH_}; }

private:
    void markPictureSegments();
    void drawRoads();
    void drawArrow();
    void restoreUnderMarker();

    int32_t phase_ = 0;
    int32_t frames_ = 0;
    bool quiet_ = false;
    bool hasPicture_ = false;
    ManeuverPicture picture_;
    std::vector<int32_t> chain_;
    int32_t startIndex_ = -1;
    int32_t endIndex_ = -1;
    PolylinePainter::Mark startMark_;
    PolylinePainter::Mark endMark_;
    int32_t arrowWidth_ = 0;
    int32_t arrowLength_ = 0;
    int32_t lineWidth_ = 0;
    Timings timings_;

    // The marker.
    int32_t markerHalf_ = 0;  // m
    int32_t bufferSide_ = 0;  // 3 (m + 1)
    std::vector<uint16_t> savedPixels_;
    std::vector<uint8_t> savedMask_;
    bool saved_ = false;
    int32_t savedX_ = 0;
    int32_t savedY_ = 0;
    int32_t savedW_ = 0;
    int32_t savedH_ = 0;
    int32_t lastX_ = 0;
    int32_t lastY_ = 0;
    int32_t lastHeading_ = 0;
};

}  // namespace kelvor
