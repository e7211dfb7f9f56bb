// The image pack the build laid, read as the phone reads it: every picture the program names
// loads through the core's image cache and the phone layer's PNG decoder, and the menus drawn by
// the real core through the phone layer's graphics show them (the pictures go to
// KELVOR_TEST_PNG_DIR for people to look at).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/ComponentFactories.h"
#include "core/ComponentRegistry.h"
#include "core/NavigatorCoreImpl.h"
#include "core/ResourceBundle.h"
#include "foundation/Scheduler.h"
#include "navigation/screens/NavigationMenuScreen.h"
#include "places/AddressSearchHandler.h"
#include "platform/Image.h"
#include "platform/wince/WinGraphics.h"
#include "screens/Screen600.h"
#include "tests/support/FakeDeviceServices.h"
#include "tests/support/FakeSysServices.h"
#include "tests/support/TestPictures.h"
#include "tests/support/pack/PackDrawingServices.h"
#include "ui/ScreenStack.h"
#include "ui/images/ImageCache.h"
#include "ui/images/ImageCatalog.h"

namespace kelvor {
namespace {

constexpr int32_t kWidth = 240;
constexpr int32_t kHeight = 320;

std::string text(const String& s) {
    const std::unique_ptr<char[]> bytes = s.toMultiByte();
    return bytes ? bytes.get() : std::string();
}

using test::pngPath;

std::vector<uint8_t> runtimePack(const std::string& name) {
    std::ifstream in(std::string(KELVOR_RUNTIME_ROOT) + "/res/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(ImagePack, EveryNamedCatalogueImageLoadsThroughTheImageCache) {
    PackDrawingServices pack(KELVOR_RUNTIME_ROOT, kWidth, kHeight);
    ImageCache cache;
    cache.setLoader(&pack);
    const ImageCatalog catalog(String("res/i/"), String(".png"));
    int32_t named = 0;
    for (int32_t id = 0; id <= ImageCache::kMaxId; ++id) {
        if (catalog.nameOf(id).isNull()) {
            continue;
        }
        ++named;
        const SharedRef<Image> image = cache.getImage(id, true);
        ASSERT_TRUE(image) << id << " " << text(catalog.nameOf(id));
        EXPECT_GT(image->getWidth(), 0) << text(catalog.nameOf(id));
        // Everything but the start screen's photograph and the background is drawn over what
        // lies behind it, through its alpha plane.
        if (id != ImageCatalog::kSplashScreen && id != ImageCatalog::kBackground) {
            EXPECT_TRUE(image->hasAlpha()) << text(catalog.nameOf(id));
        }
    }
    EXPECT_EQ(named, ImageCatalog::kImageCount - 3);
    EXPECT_TRUE(pack.missing().empty());
}

TEST(ImagePack, TheBackgroundComesAtTheScreensSize) {
    for (const auto& [w, h] : {std::pair{240, 320}, {320, 240}, {480, 640}, {640, 480}}) {
        PackDrawingServices pack(KELVOR_RUNTIME_ROOT, w, h);
        const std::unique_ptr<Image> image = pack.LoadSplashImage(ImageCatalog::kBackground);
        ASSERT_NE(image, nullptr) << w << "x" << h;
        EXPECT_EQ(image->getWidth(), w);
        EXPECT_EQ(image->getHeight(), h);
    }
}

// The real core over the pack and the phone layer's graphics.
class ImagePackScreens : public testing::Test {
protected:
    ImagePackScreens() : pack(KELVOR_RUNTIME_ROOT, kWidth, kHeight) {
        for (const char* name : {"text_en.bin", "customization.bin"}) {
            services.files().put(String(("res/" + std::string(name)).c_str()), runtimePack(name));
        }
        services.drawingOverride = &pack;
        core = std::make_unique<NavigatorCoreImpl>(device, ComponentFactories::program(),
                                                   ResourceBundle::Makers{});
        core->init(services, kWidth, kHeight);
        core->closeSplashScreen();
        core->registry()->createMainScreens();
    }

    // Runs the program's passes for ms of its clock, so the painter draws what is current.
    void run(uint32_t ms) {
        const uint32_t start = services.GetUptimeMillis();
        while (services.GetUptimeMillis() - start < ms) {
            if (core->scheduler().runPass() != 0) {
                services.advance(10);
            }
        }
    }

    // The pixels of the back buffer's rectangle that differ from the colour of its first pixel.
    int32_t inkIn(int32_t x0, int32_t y0, int32_t w, int32_t h) {
        WinGraphics& g = pack.backBuffer();
        const uint16_t* pixels = g.pixels();
        const int32_t stride = g.getRowStride();
        const uint16_t ground = pixels[y0 * stride + x0];
        int32_t ink = 0;
        for (int32_t y = y0; y < y0 + h; ++y) {
            for (int32_t x = x0; x < x0 + w; ++x) {
                ink += pixels[y * stride + x] != ground ? 1 : 0;
            }
        }
        return ink;
    }

    PackDrawingServices pack;
    FakeSysServices services;
    FakeDeviceServices device;
    std::unique_ptr<NavigatorCoreImpl> core;
};

TEST_F(ImagePackScreens, TheMenuShowsAnIconBesideEachRow) {
    core->resetScreens(false, false);
    ASSERT_NE(dynamic_cast<NavigationMenuScreen*>(core->screenStack()->currentScreen()), nullptr);
    run(1000);
    ASSERT_TRUE(pack.writeBackBuffer(pngPath("ImagePack-menu-100")));
    for (const int32_t id : {34, 30, 35, 12, 26, 37}) {
        EXPECT_TRUE(pack.asked().contains(id)) << id;
    }
    EXPECT_TRUE(pack.missing().empty());
}

TEST_F(ImagePackScreens, TheDestinationMenuShowsItsSourcesIcons) {
    core->resetScreens(false, false);
    HandlerBase* search = core->createHandler(AddressSearchHandler::kHandlerId);
    ASSERT_NE(search, nullptr);
    UiComponent* screen = core->createComponent(Screen600::kScreenId, search);
    ASSERT_NE(screen, nullptr);
    core->screenStack()->pushScreen(screen);
    run(1000);
    ASSERT_TRUE(pack.writeBackBuffer(pngPath("ImagePack-destination-600")));
    EXPECT_EQ(core->screenStack()->currentScreenId(), Screen600::kScreenId);
    EXPECT_TRUE(pack.missing().empty());
}

}  // namespace
}  // namespace kelvor
