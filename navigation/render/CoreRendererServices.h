#pragma once
// The Renderer's services over the core: the core's scheduler, the image catalogue's images
// (variant 1, as the main loop asks for its layers; also those of the map's points of
// interest), the display scale that the core learnt from the device, and the platform's uptime
// clock. What a renderer factory of the main loop hands to each Renderer it makes.

#include <cstdint>

#include "navigation/render/RendererServices.h"

namespace kelvor {

class NavigatorCore;

class CoreRendererServices final : public RendererServices {
public:
    // displayScale: dots per inch; below 1 counts as 100.
    CoreRendererServices(NavigatorCore& core, int32_t displayScale);

    Scheduler& scheduler() override;
    void getImage(SharedRef<Image>& out, int32_t imageId) override;
    int32_t displayScale() const override { return scale_; }
    uint32_t uptimeMs() const override;
    // The session configuration's list-row font, the size the user reads lists in.
    Font* labelFont() override;
    // The route's point table tells only where a point lies, not what it is: every point shows
    // the catalogue's point-of-interest image.
    void pointImage(SharedRef<Image>& out, int32_t pointIndex) override;

    static constexpr int32_t kPointImageId = 35;

private:
    NavigatorCore& core_;
    int32_t scale_;
};

}  // namespace kelvor
