/*
 * Checks how ImageCatalog turns image ids into names and names into file paths. The ids sit mostly
 * at the edges of the name groups, where a shifted table would show first.
 */
#include "ui/images/ImageCatalog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kelvor {
namespace {

// Null is printed apart from empty text because nameOf answers null for an id without a name,
// while imagePath answers an empty path.
std::string utf8(const String& s) {
    if (s.isNull()) {
        return "<null>";
    }
    const auto bytes = s.toMultiByte();
    return bytes.get();
}

TEST(ImageCatalogTest, NamesById) {
    const ImageCatalog catalog(String("res/i/"), String(".png"));
    // Some groups repeat at a fixed distance: the maneuver names from D to N after 35 ids (73 and
    // 108), the simple_nav names with "next_" after 32 (160 and 192).
    const struct {
        int32_t id;
        const char* name;
    } cases[] = {
        {0, "about_screen"},
        {5, "splash_screen"},
        {13, "general/all_poi"},
        {41, "<null>"},
        {43, "<null>"},
        {45, "<null>"},
        {46, "general/nav_walk"},
        {66, "general/nav_walk"},
        {72, "general/updated_traffic_event_ind"},
        {73, "maneuver/D10"},
        {107, "maneuver/D22"},
        {108, "maneuver/N10"},
        {142, "maneuver/N22"},
        {143, "gps_signal/sig_d0"},
        {144, "gps_signal/sig_n0"},
        {152, "gps_signal/sig_n4"},
        {153, "traffic/speed_cameras"},
        {159, "traffic/traffic_low"},
        {160, "simple_nav/rndbt135_l"},
        {191, "simple_nav/u_turn_r"},
        {192, "simple_nav/next_rndbt135_l"},
        {223, "simple_nav/next_u_turn_r"},
        {224, "touch/cancel"},
        {245, "touch_nav_options/traffic_list_disabled"},
        {255, "touch_bar/vir_keyboard_dis"},
        {256, "<null>"},
        {-1, "<null>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(utf8(catalog.nameOf(c.id)), c.name);
    }
}

TEST(ImageCatalogTest, Paths) {
    const ImageCatalog catalog(String("res/i/"), String(".png"));
    EXPECT_EQ(utf8(catalog.imagePath(13)), "res/i/general/all_poi.png");
    EXPECT_EQ(utf8(catalog.imagePath(46)), utf8(catalog.imagePath(66)));
    // An id without a name gives an empty path, not just the prefix and suffix joined together.
    EXPECT_EQ(utf8(catalog.imagePath(41)), "");
    EXPECT_EQ(utf8(catalog.imagePath(-1)), "");
    EXPECT_EQ(utf8(catalog.imagePath(256)), "");
    EXPECT_EQ(utf8(catalog.brandedPoiPath(17)), "res/i/branded_poi/17.png");

    // A path that would not fit the 127-unit buffer is refused rather than cut.
    const ImageCatalog deep(String(std::string(110, 'd').c_str()), String(".png"));
    // 126 units still fit. The longer name in the next check makes 110 + 15 + 4 = 129, which does
    // not.
    EXPECT_EQ(utf8(deep.imagePath(0)).size(), 110u + 12u + 4u);
    EXPECT_EQ(utf8(deep.imagePath(13)), "");
    // The extra parentheses keep this from being parsed as a function declaration. A null prefix
    // and suffix add nothing to the name.
    const ImageCatalog bare((String()), String());
    EXPECT_EQ(utf8(bare.imagePath(13)), "general/all_poi");
}

}  // namespace
}  // namespace kelvor
