#include "apps/screencheck/ProbedCore.h"

#include "foundation/Scheduler.h"

namespace kelvor {

ProbedCore::ProbedCore(DeviceServices& device, std::string folder)
    : NavigatorCoreImpl(device), folder_(std::move(folder)) {}

// The probe leaves the scheduler before the core that owns the scheduler goes.
ProbedCore::~ProbedCore() { probe_.reset(); }

void ProbedCore::init(SysServices& services, int32_t width, int32_t height) {
    observedServices = std::make_unique<ObservedServices>(services);
    NavigatorCoreImpl::init(*observedServices, width, height);
    probe_ = std::make_unique<ScreenProbe>(*this, folder_, observedServices.get());
    // Below the canvas and painter, so that it sees what they did with the keys.
    scheduler().addTask(*probe_, 1);
    probe_->wake();
}

}  // namespace kelvor
