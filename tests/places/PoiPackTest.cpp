// The category pack the build lays in the runtime tree: it loads whole with an icon for every
// category, the stand-in server hands it to a client that synchronises the "poi" pack, and the
// core's branded logos fall back to it. (That every icon decodes with the program's own PNG
// reader is checked beside that reader, in the platform layer's tests.)
#include "places/PoiCategories.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/MessageListener.h"
#include "core/ResourceSync.h"
#include "platform/posix/PosixSysServices.h"
#include "tests/support/FakeDrawingServices.h"
#include "tests/support/app/LoopbackCoreTest.h"
#include "tests/support/ui/StubbedProgram.h"
#include "ui/images/BrandedPoiImages.h"

namespace kelvor {
namespace {

std::vector<uint8_t> builtPack(const std::string& name) {
    std::ifstream in(std::string(KELVOR_RUNTIME_ROOT) + "/res/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Every category below the root shows an icon: its own or an ancestor's.
void checkIcons(const PoiCategoryNode& node, int32_t& nodes) {
    ++nodes;
    if (node.parent() != nullptr) {
        EXPECT_TRUE(node.icon()) << "category " << node.id();
    }
    for (const auto& child : node.children()) {
        checkIcons(*child, nodes);
    }
}

TEST(PoiPackTest, TheBuiltPackLoadsWithAnIconForEveryCategory) {
    PosixSysServices files(KELVOR_RUNTIME_ROOT);
    FakeDrawingServices drawing;
    PoiCategories tree(files, drawing);
    ASSERT_TRUE(tree.load());
    PoiCategoryNode& root = tree.root();
    EXPECT_GE(root.childCount(), 5);
    EXPECT_LE(root.childCount(), 8);
    for (const auto& top : root.children()) {
        EXPECT_GE(top->childCount(), 2) << top->id();
        EXPECT_LE(top->childCount(), 4) << top->id();
    }
    int32_t nodes = 0;
    checkIcons(root, nodes);
    EXPECT_GT(nodes, 1 + root.childCount());
    // The ids the server's places carry.
    ASSERT_NE(tree.findCategory(102), nullptr);
    EXPECT_EQ(tree.findCategory(102)->name(), String("Cafe"));
}

class SyncHeard final : public MessageListener {
public:
    void onSyncResult(int32_t status) override { states.push_back(status); }
    std::vector<int32_t> states;
};

class PoiPackSync : public LoopbackCoreTest {
protected:
    PoiPackSync() {
        for (const char* name : {"text_en.bin", "customization.bin"}) {
            services.files().put(String(("res/" + std::string(name)).c_str()), builtPack(name));
        }
        startOnLoopback(serverOptions(), StubbedProgram{}.table());
    }
};

TEST_F(PoiPackSync, TheServerHandsOutTheBuiltPack) {
    ASSERT_GT(port, 0);
    ASSERT_TRUE(openSession());
    ResourceSync sync(*core);
    SyncHeard heard;
    sync.callSync({String(PoiCategories::kCategoryName)}, &heard, true, String("en"));
    runUntil([&] { return !heard.states.empty(); });
    ASSERT_EQ(heard.states.size(), 1u);
    EXPECT_TRUE(heard.states[0] == ResourceSync::kStateSent ||
                heard.states[0] == ResourceSync::kStateChanged)
        << heard.states[0];
    std::vector<uint8_t> laid;
    ASSERT_EQ(services.fileServices().readWholeFile(String(PoiCategories::kPath),
                                                    PoiCategories::kMaxPackBytes, laid),
              FileServices::ReadStatus::kOk);
    EXPECT_EQ(laid, builtPack("poi.bin"));
    EXPECT_GT(sync.readVersion(String("poi")).length(), 0);
}

// The core loads the categories at start and the branded logos fall back to them.
class PoiLogoFallback : public LoopbackCoreTest {
protected:
    PoiLogoFallback() {
        for (const char* name : {"text_en.bin", "customization.bin", "poi.bin"}) {
            services.files().put(String(("res/" + std::string(name)).c_str()), builtPack(name));
        }
        startOnLoopback(serverOptions(), StubbedProgram{}.table());
    }
};

TEST_F(PoiLogoFallback, APlaceWithoutALogoShowsItsCategorysIcon) {
    ASSERT_GT(port, 0);
    ASSERT_TRUE(openSession());
    BrandedPoiImages* logos = core->brandedPoiImages();
    ASSERT_NE(logos, nullptr);
    // Cafe (102) has an icon of its own; Restaurant (101) shows its parent's.
    for (const int32_t category : {102, 101}) {
        SCOPED_TRACE(category);
        const SharedRef<Image> icon = logos->getImage(category, false);
        ASSERT_TRUE(icon);
        EXPECT_GT(icon->getWidth(), 0);
    }
    EXPECT_FALSE(logos->getImage(99999, false));
}

}  // namespace
}  // namespace kelvor
