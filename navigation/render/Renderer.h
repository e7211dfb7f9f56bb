#pragma once
// The offscreen picture of the guidance screens and the task that draws it. Renderer owns one
// RGB565 surface and one view on it, the map view or the maneuver picture, and is the
// scheduler task "Renderer" (priority 5): each run asks the view to draw one more piece of its
// picture, with the run's start time, and sleeps once the picture is done. The main loop makes
// it, fills its seven image layers, tells it day or night and asks it to render; the guidance
// screen copies the finished surface to the screen (paintTo).
//
// A view that is drawing (state 1) is abandoned (state -2) before the Renderer changes or
// deletes it, so that an abandoned view never draws on.
//
// The map view draws with a day or a night MapOverlay, which are made on first use: showMap and
// renderMap make them when one is missing, so that no map is drawn without its overlay. Each
// overlay is sized for the view mode and the surface (200 x 300 before there is a surface).
//
// The day flag is stored whenever it is set, also before any view exists, so that the first
// picture already uses the palette chosen; a view is told only when there is one.

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/SharedRef.h"
#include "foundation/Task.h"
#include "navigation/render/MapOverlay.h"
#include "navigation/render/MapPalette.h"
#include "navigation/session/CoveredAreas.h"
#include "navigation/session/GuidanceRenderer.h"

namespace kelvor {

class ManeuverRenderer;
class MapRenderer;
class OffscreenRenderer;
class RendererServices;
class Surface565;

class Renderer final : public GuidanceRenderer, public Task {
public:
    static constexpr int32_t kPriority = 5;
    // The largest turn of the map view per frame, degrees.
    static constexpr int32_t kHeadingStep = 40;
    static constexpr int32_t kLayerCount = 8;

    explicit Renderer(RendererServices& services);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // GuidanceRenderer.
    int32_t requestRender(const RouteData* route, ProjectionHelper* projection,
                          const IdHistory* pieces) override;
    void setLayer(int32_t layer, SharedRef<Image> image) override;
    void setRenderListener(RenderListener* listener) override { listener_ = listener; }
    void resize(int32_t width, int32_t height) override;
    bool isBusy() const override;
    void setManeuvers(const ManeuverPicture* picture) override;
    void setPalette(bool day) override;
    void clearView() override;
    void paintTo(Graphics& graphics, int32_t x, int32_t y) override;
    // Only the map view has route places; the maneuver picture answers false.
    bool routePlaceInPicture(int32_t remaining, int32_t& x, int32_t& y) override;
    void showMap(int32_t width, int32_t height, int32_t overlayMode) override;
    // Kept for every map view made from now on.
    void setCoveredAreas(const CoveredAreas& areas) override;
    void setDisplayOption(int32_t option) override;
    int32_t tiltBy(int32_t step) override;
    void setViewMode(int32_t mode) override;
    void createOverlays() override;
    void createPalettes() override;
    void renderMap(const TrackerStatus* status, int32_t overview) override;
    void showManeuver(int32_t width, int32_t height) override;
    void renderManeuver() override;
    void updateManeuverMarker(const TrackerStatus& status) override;

    // The view's own clear (its query, route-end records and drawing state).
    void clear();
    void setSecondDisplayOption(int32_t option);

    // Task: one render step of the view; -1 without a view.
    int32_t run() override;

    // What the views read.
    // The image of layer 1..7; the empty holder 0 for any other number.
    const SharedRef<Image>& getLayer(int32_t layer) const;
    const RouteData* mapGraph() const { return route_; }
    ProjectionHelper* projection() const { return projection_; }
    const IdHistory* pieces() const { return pieces_; }
    RenderListener* renderListener() const { return listener_; }
    RendererServices& services() const { return services_; }
    const MapPalette* palette(bool day) const { return (day ? day_ : night_).get(); }
    const MapOverlay* overlay(bool day) const { return (day ? dayOverlay_ : nightOverlay_).get(); }
    OffscreenRenderer* view() const { return view_.get(); }
    Surface565* surface() const { return surface_.get(); }
    bool isDay() const { return dayFlag_ != 0; }
    int32_t viewMode() const { return viewMode_; }
    int32_t currentTilt() const { return tilt_; }

private:
    ManeuverRenderer* maneuverView() const;
    MapRenderer* mapView() const;
    // Sizes both overlays for the view mode and the surface.
    void sizeOverlays();
    void abandonIfBusy();
    void deleteView();
    // Creates the surface or resizes it to w x h; false when it cannot have that size.
    bool ensureSurface(int32_t w, int32_t h);
    // Renders the view again after a change, as the view's kind wants.
    void renderAgain();

    RendererServices& services_;
    const RouteData* route_ = nullptr;
    ProjectionHelper* projection_ = nullptr;
    const IdHistory* pieces_ = nullptr;
    RenderListener* listener_ = nullptr;
    std::array<SharedRef<Image>, kLayerCount> layers_;
    std::unique_ptr<MapPalette> day_;
    std::unique_ptr<MapPalette> night_;
    std::unique_ptr<MapOverlay> dayOverlay_;
    std::unique_ptr<MapOverlay> nightOverlay_;
    std::unique_ptr<Surface565> surface_;
    std::unique_ptr<OffscreenRenderer> view_;
    int32_t tilt_ = 160;
    uint8_t viewMode_ = 0;
    uint8_t dayFlag_ = 1;
    uint8_t displayOption1_ = 1;
    uint8_t displayOption2_ = 1;
    CoveredAreas covered_;
};

}  // namespace kelvor
