// The position information screen as the phone shows it, with a receiver's fix: its fonts, texts
// and picture at the four screen sizes. Where the picture lies is read from the pixels (the
// frame painted with and without it), so the test does not take the screen's word for it.
#include "position/screens/GpsInfoScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/PositionSource.h"
#include "guidance/NavSession.h"
#include "guidance/NavSessionSettings.h"
#include "platform/wince/WinGraphics.h"
#include "position/screens/GpsInfoHandler.h"
#include "tests/screens/ScreenFixture.h"
#include "tests/support/pack/PhoneFrame.h"

namespace kelvor::screentest {
namespace {

class NoStoredPosition final : public NavSessionSettings {
public:
    bool alternativeRoutesEnabled() const override { return false; }
    GpsFix lastKnownPosition() const override { return GpsFix(); }
};

// A fix far west and south, so that both coordinates take their widest form.
GpsFix receiverFix() {
    GpsFix fix;
    fix.status = GpsFix::kStatusValid;
    fix.latitude = -33977940;
    fix.longitude = -117747123;
    fix.timeOfDay = (14 * 3600 + 52 * 60 + 43) * 1000;
    fix.course = 119;
    fix.speed = 115;
    fix.satellites = 10;
    return fix;
}

struct InfoFrame : ScreenFixture {
    InfoFrame(const Prepare& prepare, int32_t width, int32_t height)
        : ScreenFixture(width, height, prepare) {
        core.navigation = &session;
        core.currentFix = true;
        core.positionState = String("GPS position found.");
        session.lastFix = receiverFix();
    }

    // The frame's pixels with the screen and its soft keys painted.
    std::vector<uint16_t> pixels(int32_t width, int32_t height) {
        auto g = WinGraphics::create(nullptr, width, height, false);
        if (g == nullptr) {
            ADD_FAILURE() << "no back buffer";
            return {};
        }
        paint(*g);
        g->flush();
        std::vector<uint16_t> out;
        for (int32_t y = 0; y < height; ++y) {
            const uint16_t* row = g->pixels() + static_cast<size_t>(y) * g->getRowStride();
            out.insert(out.end(), row, row + width);
        }
        return out;
    }
    void paint(Graphics& g) {
        screen.paint(g);
        canvas.barInUse()->paint(g);
    }

    NoStoredPosition stored;
    NavSession session{core.services, core.richLocationContext(), stored};
    GpsInfoHandler handler{core, GpsInfoHandler::kHandlerId};
    GpsInfoScreen screen{core, GpsInfoScreen::kScreenId, handler};
};

// The box of the pixels that differ between two frames; empty (right <= left) when none do.
RECT differing(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, int32_t width) {
    RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] == b[i]) continue;
        const auto x = static_cast<int32_t>(i % static_cast<size_t>(width));
        const auto y = static_cast<int32_t>(i / static_cast<size_t>(width));
        box.left = std::min<int32_t>(box.left, x);
        box.top = std::min<int32_t>(box.top, y);
        box.right = std::max<int32_t>(box.right, x + 1);
        box.bottom = std::max<int32_t>(box.bottom, y + 1);
    }
    return box;
}

TEST(GpsInfoPhoneFrameTest, EveryValueStandsWholeAndApartFromThePicture) {
    for (const phonetest::PhoneSize& size : phonetest::kPhoneSizes) {
        const std::string name = size.frameName("gps_info");
        SCOPED_TRACE(name);
        phonetest::PhoneLook look(size.width, size.height);
        InfoFrame f([&](FakeCore& core) { look.apply(core); }, size.width, size.height);
        ASSERT_TRUE(f.core.images[GpsInfoScreen::kImageId]) << "no picture in the pack";
        f.core.showScreen(&f.screen);
        f.screen.show();
        const std::vector<DrawnText> drawn =
            phonetest::paintFrame(size.width, size.height, name, [&](Graphics& g) { f.paint(g); });
        phonetest::expectWholeAndApart(drawn, size.width, size.height);
        for (const char* value : {"33 58'40\" S", "117 44'49\" W", "10 satellites"}) {
            EXPECT_NE(phonetest::find(drawn, value), nullptr) << value;
        }

        const std::vector<uint16_t> with = f.pixels(size.width, size.height);
        f.core.images.erase(GpsInfoScreen::kImageId);
        f.screen.show();
        const RECT picture = differing(with, f.pixels(size.width, size.height), size.width);
        ASSERT_LT(picture.left, picture.right) << "the picture was not painted";
        EXPECT_TRUE((phonetest::Box{0, 0, size.width, size.height}.holds(picture)));
        for (const DrawnText& t : drawn) {
            EXPECT_FALSE(phonetest::overlap(t.cell, picture))
                << phonetest::describe(t) << " under the picture at " << picture.left << ","
                << picture.top << "-" << picture.right << "," << picture.bottom;
        }
    }
}

}  // namespace
}  // namespace kelvor::screentest
