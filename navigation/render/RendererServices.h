#pragma once
// What the Renderer needs of the core: the scheduler its task runs on, images of the image
// catalogue by id and of the map's points of interest, the display scale S (dots per inch) from
// which the views size their lines and markers, and the uptime clock that times the renders. A
// small interface of its own, so that the renderer runs (and is tested) without a core.

#include <cstdint>

#include "foundation/SharedRef.h"

namespace kelvor {

class Font;
class Image;
class Scheduler;

class RendererServices {
public:
    virtual ~RendererServices() = default;

    virtual Scheduler& scheduler() = 0;
    // The catalogue image of an id; empty when there is none.
    virtual void getImage(SharedRef<Image>& out, int32_t imageId) = 0;
    virtual int32_t displayScale() const = 0;
    // Milliseconds since start-up, for the renders' elapsed-time counters.
    virtual uint32_t uptimeMs() const = 0;
    // A view is about to be deleted in this state (-2 when a render was under way and was
    // abandoned). Only diagnostics listen.
    virtual void viewDeleted(int32_t state) { (void)state; }
    // The font of the map's road labels; null: the map has no labels.
    virtual Font* labelFont() { return nullptr; }
    // The map's image provider for the point of interest at an index of the route's point
    // table, into an empty out; left empty (the default): the point is not drawn.
    virtual void pointImage(SharedRef<Image>& out, int32_t pointIndex) {
        (void)out;
        (void)pointIndex;
    }
};

}  // namespace kelvor
