// The core of a run that another program walks live (tools/explore): the program's own core
// with a ScreenProbe in its scheduler, which reports the screen in front when asked, over the
// phone layer's services with the back buffer observed for the screen check.
#pragma once

#include <memory>
#include <string>

#include "apps/screencheck/ObservedServices.h"
#include "apps/screencheck/ScreenProbe.h"
#include "core/NavigatorCoreImpl.h"

namespace kelvor {

// Holds the observed services: a base before the core, so that they outlive the core's own
// end, which still calls them.
struct ObservedServicesHolder {
    std::unique_ptr<ObservedServices> observedServices;
};

class ProbedCore final : private ObservedServicesHolder, public NavigatorCoreImpl {
public:
    ProbedCore(DeviceServices& device, std::string folder);
    ~ProbedCore() override;

    void init(SysServices& services, int32_t width, int32_t height) override;

private:
    std::string folder_;
    std::unique_ptr<ScreenProbe> probe_;
};

}  // namespace kelvor
