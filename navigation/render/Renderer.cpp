/*
 * Keeps one surface and at most one view on it, and passes the screens' requests on to that view.
 * Changes that affect the picture mostly follow one path: abandon a busy view, change it, then ask
 * it for a new picture and wake the task, whose run lets the view draw a piece. Day flag, view
 * mode, tilt, display options and covered areas are kept here, so they outlast each view and are
 * handed to the next one.
 */
#include "navigation/render/Renderer.h"

#include "foundation/Scheduler.h"
#include "guidance/TrackerStatus.h"
#include "navigation/render/ManeuverRenderer.h"
#include "navigation/render/MapRenderer.h"
#include "navigation/render/OffscreenRenderer.h"
#include "navigation/render/RendererServices.h"
#include "navigation/render/Surface565.h"
#include "platform/Image.h"

namespace kelvor {

Renderer::Renderer(RendererServices& services) : Task("Renderer"), services_(services) {}

// The view goes before the surface because it was built on a reference to it.
Renderer::~Renderer() {
    deleteView();
    surface_.reset();
    for (SharedRef<Image>& layer : layers_) {
        layer.reset();
    }
    if (scheduler() != nullptr) {
        scheduler()->removeTask(*this);
    }
}

// Only the pointers are stored, so the caller keeps the three objects alive for as long as the
// views may read them.
int32_t Renderer::requestRender(const RouteData* route, ProjectionHelper* projection,
                                const IdHistory* pieces) {
    route_ = route;
    projection_ = projection;
    pieces_ = pieces;
    services_.scheduler().addTask(*this, kPriority);
    return 1;
}

// Layer 0 is refused like a number out of range, which keeps its holder empty for getLayer to
// return.
void Renderer::setLayer(int32_t layer, SharedRef<Image> image) {
    if (layer >= 1 && layer < kLayerCount) {
        layers_[static_cast<size_t>(layer)] = std::move(image);
    }
    // Any other layer only lets the reference go, with the holder passed in.
}

const SharedRef<Image>& Renderer::getLayer(int32_t layer) const {
    if (layer >= 1 && layer < kLayerCount) {
        return layers_[static_cast<size_t>(layer)];
    }
    return layers_[0];
}

ManeuverRenderer* Renderer::maneuverView() const {
    if (view_ && view_->kind() == OffscreenRenderer::kManeuverKind) {
        return static_cast<ManeuverRenderer*>(view_.get());
    }
    return nullptr;
}

MapRenderer* Renderer::mapView() const {
    if (view_ && view_->kind() == OffscreenRenderer::kMapKind) {
        return static_cast<MapRenderer*>(view_.get());
    }
    return nullptr;
}

// Only a busy view changes state; a complete one stays complete. Callers that decide on a redraw
// by the state must read it before this call.
void Renderer::abandonIfBusy() {
    if (view_ && view_->state() == OffscreenRenderer::kBusy) {
        view_->setState(OffscreenRenderer::kAbandoned);
    }
}

void Renderer::deleteView() {
    if (!view_) {
        return;
    }
    abandonIfBusy();
    // The state is reported after the abandoning and before the reset: a view deleted while
    // drawing counts as abandoned, not as busy.
    services_.viewDeleted(view_->state());
    view_.reset();
}

bool Renderer::ensureSurface(int32_t w, int32_t h) {
    if (!surface_) {
        surface_ = std::make_unique<Surface565>();
    }
    // A surface that already has this size keeps its buffers, so changing views at the same size
    // allocates nothing.
    if (surface_->hasBuffers() && surface_->width() == w && surface_->height() == h) {
        return true;
    }
    // The spare pixels hold a view's last complete picture while it draws the next.
    return surface_->resize(w, h, true) == Surface565::kOk;
}

void Renderer::renderAgain() {
    // A null status and overview 0 ask the map view for a picture without a new position.
    if (maneuverView() != nullptr) {
        renderManeuver();
    } else {
        renderMap(nullptr, 0);
    }
}

void Renderer::resize(int32_t width, int32_t height) {
    if (!view_ || !surface_ || width < 1 || height < 1 ||
        (width == view_->width() && height == view_->height())) {
        return;
    }
    // Read before abandonIfBusy, which would turn busy into abandoned and so lose the redraw at
    // the end.
    const int32_t was = view_->state();
    abandonIfBusy();
    if (!ensureSurface(width, height)) {
        // The surface could not take the size: the view cannot draw on it any more.
        deleteView();
        return;
    }
    view_->setSize(width, height);
    // The maneuver picture is always flat, before a resize as after it.
    tilt_ = view_->setTilt(maneuverView() != nullptr ? 0 : viewMode_, tilt_);
    // Runs after ensureSurface, since the overlays take their size from the surface.
    sizeOverlays();
    // A view that had neither begun nor finished a picture is not started by a resize; it waits
    // for its first request.
    if (was == OffscreenRenderer::kBusy || was == OffscreenRenderer::kComplete) {
        renderAgain();
    }
}

bool Renderer::isBusy() const { return view_ && view_->state() == OffscreenRenderer::kBusy; }

void Renderer::setManeuvers(const ManeuverPicture* picture) {
    if (!view_) {
        return;
    }
    // A picture half drawn from the old description would mix the two: it starts again.
    const bool wasBusy = view_->state() == OffscreenRenderer::kBusy;
    abandonIfBusy();
    view_->setManeuver(picture);
    if (wasBusy) {
        renderAgain();
    }
}

void Renderer::setPalette(bool day) {
    // Stored also without a view: the main loop chooses the palette before it shows one.
    const uint8_t flag = day ? 1 : 0;
    // Setting the same palette again must not throw away a picture that is half drawn.
    if (flag == dayFlag_) {
        return;
    }
    dayFlag_ = flag;
    if (!view_) {
        return;
    }
    const int32_t was = view_->state();
    abandonIfBusy();
    view_->setDayNight(day);
    if (was == OffscreenRenderer::kBusy || was == OffscreenRenderer::kComplete) {
        renderAgain();
    }
}

void Renderer::clearView() {
    if (view_) {
        // Cleared from outside (a new route): the last picture is not shown again either.
        view_->forgetPicture();
        view_->clearView();
    }
}

void Renderer::clear() {
    if (view_) {
        view_->clear();
    }
}

void Renderer::paintTo(Graphics& graphics, int32_t x, int32_t y) {
    if (view_) {
        view_->paintTo(graphics, x, y);
    }
}

bool Renderer::routePlaceInPicture(int32_t remaining, int32_t& x, int32_t& y) {
    MapRenderer* map = mapView();
    return map != nullptr && map->routePlaceInPicture(remaining, x, y);
}

// Replaces whatever view there is, the maneuver picture included. The old view is deleted before
// the surface may be resized under it. When the surface cannot take the size, no view is left. No
// picture is requested here; that takes a renderMap.
void Renderer::showMap(int32_t width, int32_t height, int32_t overlayMode) {
    if (width <= 0 || height <= 0) {
        return;
    }
    deleteView();
    if (!ensureSurface(width, height)) {
        return;
    }
    createOverlays();
    dayOverlay_->overlayMode = overlayMode;
    nightOverlay_->overlayMode = overlayMode;
    // Held by its own type until it is set up, because setCoveredAreas is called on a MapRenderer;
    // view_ takes it over only when it is ready.
    auto view =
        std::make_unique<MapRenderer>(*this, *surface_, overlay(dayFlag_ != 0), width, height);
    view->prepare();
    view->setDayNight(dayFlag_ != 0);
    tilt_ = view->setTilt(viewMode_, tilt_);
    view->setOptions(displayOption1_ != 0, displayOption2_ != 0);
    view->setCoveredAreas(covered_);
    view_ = std::move(view);
}

void Renderer::setCoveredAreas(const CoveredAreas& areas) {
    // Equal areas return at once, so a caller may repeat them without causing a redraw.
    if (areas == covered_) {
        return;
    }
    covered_ = areas;
    if (MapRenderer* view = mapView(); view != nullptr) {
        view->setCoveredAreas(areas);
        // An image shown or gone changes where labels may go: the picture on the screen is
        // laid out again now, not at the next fix (which a lost GPS may not bring).
        if (view->state() == OffscreenRenderer::kComplete) {
            renderMap(nullptr, 0);
        }
    }
}

// Stored as 0 or 1 for later views too. The present view is told, but no new picture is asked for.
void Renderer::setDisplayOption(int32_t option) {
    displayOption1_ = option != 0 ? 1 : 0;
    if (view_) {
        view_->setOptions(displayOption1_ != 0, displayOption2_ != 0);
    }
}

void Renderer::setSecondDisplayOption(int32_t option) {
    displayOption2_ = option != 0 ? 1 : 0;
    if (view_) {
        view_->setOptions(displayOption1_ != 0, displayOption2_ != 0);
    }
}

// Without a map view the sum is only stored and meets the range check in the next showMap: 160 and
// a step of 10 give 170, which setTilt then takes or refuses. A step of 0 just reads the tilt.
int32_t Renderer::tiltBy(int32_t step) {
    tilt_ += step;
    MapRenderer* view = mapView();
    if (view == nullptr || step == 0) {
        return tilt_;
    }
    abandonIfBusy();
    // A tilt outside the view's range is refused: the one in force stays.
    tilt_ = view->setTilt(viewMode_, tilt_);
    renderMap(nullptr, 0);
    return tilt_;
}

void Renderer::setViewMode(int32_t mode) {
    viewMode_ = mode != 0 ? 1 : 0;
    MapRenderer* view = mapView();
    if (view == nullptr) {
        return;
    }
    abandonIfBusy();
    // Must follow the change of viewMode_, which the overlays are sized by.
    sizeOverlays();
    tilt_ = view->setTilt(viewMode_, tilt_);
    renderMap(nullptr, 0);
}

void Renderer::sizeOverlays() {
    const bool hasSurface = surface_ && surface_->hasBuffers();
    const int32_t w = hasSurface ? surface_->width() : 200;
    const int32_t h = hasSurface ? surface_->height() : 300;
    // Either overlay may still be missing, as a resize or a change of mode can come before
    // createOverlays.
    for (MapOverlay* each : {dayOverlay_.get(), nightOverlay_.get()}) {
        if (each != nullptr) {
            each->sizeFor(viewMode_, w, h);
        }
    }
}

void Renderer::createOverlays() {
    const int32_t s = services_.displayScale();
    if (!dayOverlay_) {
        dayOverlay_ = std::make_unique<MapOverlay>(MapOverlay::kDay, s);
    }
    if (!nightOverlay_) {
        nightOverlay_ = std::make_unique<MapOverlay>(MapOverlay::kNight, s);
    }
    sizeOverlays();
}

// Each palette is made once and then kept, so the pointers handed to the views stay valid until
// the Renderer goes.
void Renderer::createPalettes() {
    const int32_t s = services_.displayScale();
    if (!day_) {
        day_ = std::make_unique<MapPalette>(MapPalette::forRenderer(true, s));
    }
    if (!night_) {
        night_ = std::make_unique<MapPalette>(MapPalette::forRenderer(false, s));
    }
}

void Renderer::renderMap(const TrackerStatus* status, int32_t overview) {
    MapRenderer* view = mapView();
    if (view == nullptr) {
        return;
    }
    if (!dayOverlay_ || !nightOverlay_) {
        createOverlays();
    }
    // Set on every request: the day flag may have changed since the view was made, and setPalette
    // itself does not exchange the overlay.
    view->setOverlay(overlay(dayFlag_ != 0));
    // The task is woken only when the view accepts the request; otherwise there is nothing for run
    // to draw.
    if (view->request(status, listener_, overview != 0) != 0) {
        wake();
    }
}

void Renderer::showManeuver(int32_t width, int32_t height) {
    if (width < 1 || height < 1) {
        return;
    }
    deleteView();
    if (!ensureSurface(width, height)) {
        return;
    }
    // The palettes must exist before the view, whose constructor is given the day palette. At
    // night renderManeuver passes the night palette with the request.
    createPalettes();
    view_ = std::make_unique<ManeuverRenderer>(*this, *surface_, day_.get(), width, height);
    view_->prepare();
    view_->setDayNight(dayFlag_ != 0);
    view_->setOptions(displayOption1_ != 0, displayOption2_ != 0);
}

void Renderer::renderManeuver() {
    ManeuverRenderer* view = maneuverView();
    if (view == nullptr) {
        return;
    }
    createPalettes();
    if (view->request(listener_, palette(dayFlag_ != 0)) != 0) {
        wake();
    }
}

// Moves the marker only; without a maneuver view the position is dropped, not kept for a later
// one.
void Renderer::updateManeuverMarker(const TrackerStatus& status) {
    if (ManeuverRenderer* view = maneuverView()) {
        view->moveMarker(status.x, status.y, status.heading);
    }
}

// The view's result goes back to the scheduler unchanged, so the view decides when the next piece
// is drawn.
int32_t Renderer::run() {
    if (!view_) {
        return kWaitForWake;
    }
    return view_->render(runStart());
}

}  // namespace kelvor
