// The text history as the program's core reaches it: handler 900 from the program's table and
// the core's slots 91 to 93.
#include "core/ComponentFactories.h"
#include "core/NavigatorCoreImpl.h"
#include "core/api/TextHistoryListener.h"
#include "foundation/String.h"
#include "places/TextHistory.h"
#include "tests/support/FakeDeviceServices.h"
#include "tests/support/FakeSysServices.h"
#include "tests/support/LocationFakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace kelvor {
namespace {

// Opened as binary and read through the raw buffer, so the pack's bytes arrive unchanged. A pack
// that cannot be opened gives an empty vector and no error here.
std::vector<uint8_t> runtimePack(const std::string& name) {
    std::ifstream in(std::string(KELVOR_RUNTIME_ROOT) + "/res/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class NoListener : public TextHistoryListener {
public:
    void onHistoryChosen(int32_t, const String&) override {}
};

TEST(TextHistoryCoreTest, SlotsReachHandler900) {
    FakeSysServices services;
    FakeDeviceServices device;
    // Both packs go into the fake file system before the core is initialised.
    for (const char* name : {"text_en.bin", "customization.bin"}) {
        services.files().put(String(("res/" + std::string(name)).c_str()), runtimePack(name));
    }
    NavigatorCoreImpl core(device, ComponentFactories::program());
    core.init(services, 240, 320);
    // The cast gives null if the table builds another class for 900, and the test then stops
    // before history is used.
    auto* history = dynamic_cast<TextHistory*>(core.createHandler(900));
    ASSERT_NE(history, nullptr);
    // Built and initialised once: every list has its (empty) file.
    EXPECT_TRUE(services.files().contains(String("data/text_history_5")));
    EXPECT_EQ(core.createHandler(900), history);

    NoListener listener;
    core.showTextHistory(1, 7, String("x"), &listener);
    EXPECT_EQ(history->currentKind(), 1);
    EXPECT_EQ(history->currentValue(), 7);
    EXPECT_EQ(history->listener(), &listener);

    // The blanks around the text are not kept, as the saved file below shows.
    core.storeTextHistory(1, String(" Main Street "));
    EXPECT_EQ(history->textCount(1), 1);
    // The zeros do not name a kind: the changed list of kind 1 is written to its own file.
    core.saveTextHistory(0, 0);
    EXPECT_EQ(services.files().bytes(String("data/text_history_1")),
              Bytes().int32(100).int32(1).text("Main Street").bytes());
}

}  // namespace
}  // namespace kelvor
