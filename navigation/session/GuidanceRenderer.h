#pragma once
// The operations of the renderer task that the main loop, the route session and the guidance
// screens call: the offscreen map or maneuver picture of a guided drive. The renderer task
// implements it; the main loop holds one through this interface so that it runs (and is
// tested) without any renderer at all.

#include <cstdint>

#include "foundation/SharedRef.h"

namespace kelvor {

class CoveredAreas;
class Graphics;
class IdHistory;
class Image;
class NavStateRecord;
class ProjectionHelper;
class RenderListener;
class RouteData;
class TrackerStatus;
struct ManeuverPicture;

class GuidanceRenderer {
public:
    virtual ~GuidanceRenderer() = default;

    // Stores the route, the projection and the list of route pieces passed, and lets the
    // renderer task run; 1.
    virtual int32_t requestRender(const RouteData* route, ProjectionHelper* projection,
                                  const IdHistory* pieces) = 0;
    // Layers 1..7 take the image; any other layer only lets the reference go.
    virtual void setLayer(int32_t layer, SharedRef<Image> image) = 0;
    virtual void setRenderListener(RenderListener* listener) = 0;
    virtual void resize(int32_t width, int32_t height) = 0;
    // True while a view exists and is drawing.
    virtual bool isBusy() const = 0;
    // The maneuver picture data of the view (none: null).
    virtual void setManeuvers(const ManeuverPicture* picture) = 0;
    virtual void setPalette(bool day) = 0;
    virtual void clearView() = 0;
    // Draws the finished picture on the screen.
    virtual void paintTo(Graphics& graphics, int32_t x, int32_t y) = 0;
    // The pixel (x, y) of the map picture that paintTo draws, counted from the picture's
    // top-left corner, where the route's place lies that has `remaining` metres left to the
    // route's end; false while no map picture is shown, and when the place lies outside it or
    // behind the part of the route the picture was drawn from.
    virtual bool routePlaceInPicture(int32_t remaining, int32_t& x, int32_t& y) = 0;
    virtual void showMap(int32_t width, int32_t height, int32_t overlayMode) = 0;
    // What the screen draws over the map picture (see CoveredAreas); road labels keep clear of
    // it from the next frame on.
    virtual void setCoveredAreas(const CoveredAreas& areas) = 0;
    virtual void setDisplayOption(int32_t option) = 0;
    // Adds step to the 3D view's tilt; the tilt in force.
    virtual int32_t tiltBy(int32_t step) = 0;
    // 0 2D, any other value 3D.
    virtual void setViewMode(int32_t mode) = 0;
    virtual void createOverlays() = 0;
    virtual void createPalettes() = 0;
    // Renders the map at the status (null: the current position again).
    virtual void renderMap(const TrackerStatus* status, int32_t overview) = 0;
    virtual void showManeuver(int32_t width, int32_t height) = 0;
    virtual void renderManeuver() = 0;
    virtual void updateManeuverMarker(const TrackerStatus& status) = 0;
};

}  // namespace kelvor
