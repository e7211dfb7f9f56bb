/*
 * Passes the renderer's requests on to the core and keeps only the display scale itself. The core
 * is held by reference and must outlive this object.
 */
#include "navigation/render/CoreRendererServices.h"

#include "core/api/NavigatorCore.h"
#include "platform/SysServices.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

CoreRendererServices::CoreRendererServices(NavigatorCore& core, int32_t displayScale)
    : core_(core), scale_(displayScale > 0 ? displayScale : 100) {}

Scheduler& CoreRendererServices::scheduler() { return core_.scheduler(); }

void CoreRendererServices::getImage(SharedRef<Image>& out, int32_t imageId) {
    core_.getImage(out, imageId, 1);
}

void CoreRendererServices::pointImage(SharedRef<Image>& out, int32_t pointIndex) {
    (void)pointIndex;
    core_.getImage(out, kPointImageId, 1);
}

Font* CoreRendererServices::labelFont() { return core_.uiConfig().defaultItemFont(); }

// A 32-bit millisecond count wraps after about 49.7 days; an unsigned difference stays right
// across it.
uint32_t CoreRendererServices::uptimeMs() const { return core_.sysServices().GetUptimeMillis(); }

}  // namespace kelvor
