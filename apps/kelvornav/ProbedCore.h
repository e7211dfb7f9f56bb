// The core of a run that another program walks live (tools/explore): the program's own core
// with a ScreenProbe in its scheduler, which reports the screen in front when asked.
#pragma once

#include <memory>
#include <string>

#include "apps/kelvornav/ScreenProbe.h"
#include "core/NavigatorCoreImpl.h"

namespace kelvor {

class ProbedCore final : public NavigatorCoreImpl {
public:
    ProbedCore(DeviceServices& device, std::string folder);
    ~ProbedCore() override;

    void init(SysServices& services, int32_t width, int32_t height) override;

private:
    std::string folder_;
    std::unique_ptr<ScreenProbe> probe_;
};

}  // namespace kelvor
