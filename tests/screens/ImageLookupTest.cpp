/*
 * Checks which picture the dialog model hands out for maneuver kinds, traffic kinds, special ids
 * and GPS states. The fixture puts a separate fake image under each catalogue id, so the tests can
 * compare plain pointers. An expected name is turned into an id by catalogueId and into the core's
 * picture by named, an empty name standing for no picture. Logos take another path, through
 * BrandedPoiImages and the image cache, and are compared with what those return.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/PositionSource.h"
#include "guidance/NavSession.h"
#include "guidance/NavSessionSettings.h"
#include "screens/DialogModel.h"
#include "tests/screens/ScreenFixture.h"
#include "tests/support/FakeDrawingServices.h"
#include "tests/support/FakeImage.h"
#include "ui/images/BrandedPoiImages.h"
#include "ui/images/ImageCache.h"
#include "ui/images/ImageCatalog.h"

namespace kelvor::screentest {
namespace {

// The catalogue id of name; -1 when the catalogue has none.
int32_t catalogueId(const std::string& name) {
    const ImageCatalog catalog{String(""), String("")};
    for (int32_t id = 0; id < ImageCatalog::kImageCount; ++id) {
        if (catalog.nameOf(id).equals(name.c_str())) {
            return id;
        }
    }
    return -1;
}

// Every catalogue id has a picture of its own, through the core's image operation, and the
// branded logos load logo 102 and the general point-of-interest picture.
struct LookupFixture : ScreenFixture {
    LookupFixture() : logos(drawing, cache, nullptr), branded(core, settings, &logos) {
        for (int32_t id = 0; id < ImageCatalog::kImageCount; ++id) {
            // A new object for each id: if two ids shared one, a lookup that picked the wrong id
            // would still compare equal.
            core.images[id] = SharedRef<Image>(std::make_unique<FakeImage>(1, 1));
        }
        drawing.logoImages = {102};
        drawing.splashImages = {ImageCatalog::kAllPoi};
        cache.setLoader(&drawing);
    }

    // The picture the core holds for name; empty for an empty name.
    const Image* named(const std::string& name) {
        if (name.empty()) {
            return nullptr;
        }
        const int32_t id = catalogueId(name);
        // A misspelt name fails here; without this check it would come back as null and match a
        // lookup that found nothing.
        EXPECT_GE(id, 0) << name;
        return id >= 0 ? core.images[id].get() : nullptr;
    }

    // The order matters: logos is built from drawing and cache, and branded gets the address of
    // logos. Members are destroyed in reverse, so each outlives those that refer to it.
    FakeDrawingServices drawing;
    ImageCache cache;
    BrandedPoiImages logos;
    DialogModel branded;
};

TEST(ImageLookup, ManeuverPicturesByKindAndDay) {
    // The number in the name does not follow the kind by a fixed step: 23 gives 24, but 24 gives
    // 28 and 29 gives 25. D or N comes from the day flag. Kinds 40 and 44 have no picture,
    // although 41 and 43 between them do.
    const struct {
        int32_t kind;
        bool day;
        const char* name;
    } cases[] = {
        {0, true, "maneuver/D1"},
        {23, false, "maneuver/N24"},
        {24, true, "maneuver/D28"},
        {24, false, "maneuver/N28"},
        {29, true, "maneuver/D25"},
        {31, true, "maneuver/D32"},
        {32, true, ""},
        {40, true, ""},
        {41, true, "maneuver/D41"},
        {43, false, "maneuver/N43"},
        {43, true, "maneuver/D43"},
        {44, true, ""},
        {-1, true, ""},
    };
    LookupFixture f;
    for (const auto& c : cases) {
        SharedRef<Image> out;
        f.branded.getManeuverImage(out, c.kind, c.day);
        EXPECT_EQ(out.get(), f.named(c.name)) << c.kind << " " << c.day;
    }
}

TEST(ImageLookup, SimpleAndNextArrowsForTheFirst32Kinds) {
    // A name's position is its kind, so the order must stay: 21 is u_turn_r and 22 is u_turn_l,
    // right before left, unlike the turn and bear pairs. Kind 3 gives simple_nav/bear_l and
    // simple_nav/next_bear_l.
    const char* names[] = {"straight",   "turn_l",     "turn_r",     "bear_l",      "bear_r",
                           "rndbt315_l", "rndbt270_l", "rndbt225_l", "rndbt180_l",  "rndbt135_l",
                           "rndbt90_l",  "rndbt45_l",  "rndbt360_l", "rndbt45_r",   "rndbt90_r",
                           "rndbt135_r", "rndbt180_r", "rndbt225_r", "rndbt270_r",  "rndbt315_r",
                           "rndbt360_r", "u_turn_r",   "u_turn_l",   "destination", "exit_hwy_l",
                           "exit_hwy_r", "fork_l",     "fork_r",     "t_turn_l",    "t_turn_r",
                           "keep_l",     "keep_r"};
    LookupFixture f;
    for (int32_t kind = 0; kind < 32; ++kind) {
        SharedRef<Image> simple;
        SharedRef<Image> next;
        f.branded.getSimpleManeuverImage(simple, kind);
        f.branded.getNextManeuverImage(next, kind);
        EXPECT_EQ(simple.get(), f.named(std::string("simple_nav/") + names[kind])) << kind;
        EXPECT_EQ(next.get(), f.named(std::string("simple_nav/next_") + names[kind])) << kind;
    }
    // Kind 41 has a maneuver picture but no simple arrow; 32 is the first kind past the table and
    // -1 lies below it.
    for (const int32_t kind : {41, 32, -1}) {
        SharedRef<Image> simple;
        SharedRef<Image> next;
        f.branded.getSimpleManeuverImage(simple, kind);
        f.branded.getNextManeuverImage(next, kind);
        EXPECT_FALSE(simple) << kind;
        EXPECT_FALSE(next) << kind;
    }
}

TEST(ImageLookup, TrafficAndSpecialPictures) {
    LookupFixture f;
    const char* traffic[] = {"",
                             "traffic/accident",
                             "traffic/closed",
                             "traffic/general",
                             "traffic/construction",
                             "traffic/traffic_high",
                             "traffic/traffic_low",
                             ""};
    for (int32_t kind = 0; kind < 8; ++kind) {
        SharedRef<Image> out;
        f.branded.getTrafficImage(out, kind);
        EXPECT_EQ(out.get(), f.named(traffic[kind])) << kind;
    }

    // One out serves the calls below, so a lookup without a picture has to clear it: id 5 comes
    // right after 103 has filled it.
    SharedRef<Image> out;
    f.branded.getSpecialImage(out, 80);
    EXPECT_EQ(out.get(), f.named("general/nav_walk"));
    EXPECT_EQ(catalogueId("general/nav_walk"), 46);
    f.branded.getSpecialImage(out, 81);
    EXPECT_EQ(out.get(), f.named("general/nav_walk_n_ride"));
    f.branded.getSpecialImage(out, 102);
    ASSERT_TRUE(out);
    // out still holds the first image, so equal pointers mean that the second request got the same
    // object and not a newly loaded copy.
    EXPECT_EQ(out.get(), f.logos.getImage(102, false).get());
    f.branded.getSpecialImage(out, 103);
    ASSERT_TRUE(out);
    EXPECT_EQ(out.get(), f.cache.getImage(ImageCatalog::kAllPoi, true).get());
    f.branded.getSpecialImage(out, 5);
    EXPECT_FALSE(out);
    // The model without logos has none to show.
    f.model.getSpecialImage(out, 102);
    EXPECT_FALSE(out);
}

class StubSource final : public PositionSource {
public:
    void start() override {}
    void stop() override {}
    bool isAvailable() const override { return available; }
    uint32_t getFix(GpsFix&) override { return 0; }
    uint32_t fixCount() override { return 0; }
    int32_t sourceKind() const override { return kKindSerial; }

    bool available = false;
};

class NoStoredPosition final : public NavSessionSettings {
public:
    bool alternativeRoutesEnabled() const override { return false; }
    GpsFix lastKnownPosition() const override { return GpsFix(); }
};

TEST(ImageLookup, GpsStatusBySessionFlagFixAndSource) {
    // The cases fix the precedence. The route session flag is enough without a source, and a
    // current fix is enough with an unavailable one; failing both, an available source shows acq,
    // and an unavailable or absent one shows off.
    const struct {
        bool routeSession;
        bool fix;
        bool source;
        bool available;
        const char* name;
    } cases[] = {
        {true, false, false, false, "general/gps_status_fix"},
        {false, true, true, false, "general/gps_status_fix"},
        {false, false, true, true, "general/gps_status_acq"},
        {false, false, true, false, "general/gps_status_off"},
        {false, false, false, false, "general/gps_status_off"},
    };
    for (const auto& c : cases) {
        LookupFixture f;
        NoStoredPosition stored;
        NavSession session(f.core.services, f.core.richLocationContext(), stored);
        if (c.source) {
            auto source = std::make_unique<StubSource>();
            // Set before the move below, which leaves source null.
            source->available = c.available;
            session.positionSource = std::move(source);
        }
        f.core.navigation = &session;
        f.settings.routeSession = c.routeSession;
        f.core.currentFix = c.fix;
        SharedRef<Image> out;
        f.branded.getGpsStatusImage(out);
        EXPECT_EQ(out.get(), f.named(c.name)) << c.name;
        // session is destroyed before f, so the core's pointer to it is cleared before it dangles.
        f.core.navigation = nullptr;
    }
}

}  // namespace
}  // namespace kelvor::screentest
