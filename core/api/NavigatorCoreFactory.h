// The one place where the platform layer gets its core: the program defines this function with
// the real core, the platform layer's tests with a fake one, so that the window application is
// built and tested without the whole core.
#pragma once

#include <memory>

namespace kelvor {

class DeviceServices;
class NavigatorCore;

// A new core over the device services, not yet initialised (NavigatorCore::init follows).
std::unique_ptr<NavigatorCore> createNavigatorCore(DeviceServices& device);

}  // namespace kelvor
