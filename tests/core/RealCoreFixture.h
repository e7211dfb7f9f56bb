#pragma once
// The real core with the program's table of screens and handlers over the test doubles'
// platform services, started with the build's English text pack and customization, and with
// configuration items appended to that customization (a later item wins), so that a test sets
// the configuration it needs before the core reads it.

#include "core/ComponentFactories.h"
#include "core/ComponentRegistry.h"
#include "core/NavigatorCoreImpl.h"
#include "core/ResourceBundle.h"
#include "core/SessionConfig.h"
#include "tests/support/FakeDeviceServices.h"
#include "tests/support/FakeSysServices.h"
#include "ui/ScreenStack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace kelvor::realcore {

inline std::vector<uint8_t> runtimePack(const std::string& name) {
    std::ifstream in(std::string(KELVOR_RUNTIME_ROOT) + "/res/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::string text(const String& s) {
    const std::unique_ptr<char[]> bytes = s.toMultiByte();
    return bytes ? bytes.get() : std::string();
}

struct RealCore {
    // items: customization items in the file's form, applied after the build's own.
    explicit RealCore(const std::vector<uint8_t>& items = {}) {
        services.files().put(String("res/text_en.bin"), runtimePack("text_en.bin"));
        std::vector<uint8_t> customization = runtimePack("customization.bin");
        customization.insert(customization.end(), items.begin(), items.end());
        services.files().put(String("res/customization.bin"), customization);
        core = std::make_unique<NavigatorCoreImpl>(device, ComponentFactories::program(),
                                                   ResourceBundle::Makers{});
        core->init(services, 240, 320);
        core->closeSplashScreen();
        core->registry()->createMainScreens();
        core->resetScreens(false, false);
    }

    ScreenStack& stack() { return *core->screenStack(); }
    template <typename Screen>
    Screen* current() {
        return dynamic_cast<Screen*>(stack().currentScreen());
    }

    FakeSysServices services;
    FakeDeviceServices device;
    std::unique_ptr<NavigatorCoreImpl> core;
};

}  // namespace kelvor::realcore
