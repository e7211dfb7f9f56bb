// The image pack builder: its table covers the catalogue with glyphs the icon font has, the
// pack comes out the same byte for byte, at twice the size for the 2x screens, a name without
// a recipe stops the build, and the maneuver signs point where their maneuver goes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "navigation/render/MapPalette.h"
#include "tools/respack/IconFont.h"
#include "tools/respack/ImagePackBuilder.h"
#include "tools/respack/ImageRecipeTable.h"
#include "tools/respack/ManeuverSignPainter.h"
#include "ui/images/ImageCatalog.h"
#include "ui/images/ManeuverImageNames.h"

namespace kelvor {
namespace {

const char* const kIconFont =
    "/usr/share/fonts/truetype/materialdesignicons-webfont/materialdesignicons-webfont.ttf";

std::string text(const String& s) {
    const std::unique_ptr<char[]> bytes = s.toMultiByte();
    return bytes ? bytes.get() : std::string();
}

// Width and height from a PNG's header.
std::pair<int32_t, int32_t> pngSize(const std::vector<uint8_t>& png) {
    const auto be32 = [&](size_t at) {
        return static_cast<int32_t>((png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) |
                                    png[at + 3]);
    };
    return png.size() < 24 ? std::pair{0, 0} : std::pair{be32(16), be32(20)};
}

class ImagePackBuilderTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(font.open(kIconFont), IconFont::kOk); }

    std::map<std::string, std::vector<uint8_t>> build(int32_t scale) {
        ImagePackBuilder builder(font, std::string(KELVOR_SOURCE_DIR) + "/resources/images", scale);
        std::vector<ImagePackBuilder::File> files;
        EXPECT_EQ(builder.build(files), ImagePackBuilder::kOk) << builder.error();
        std::map<std::string, std::vector<uint8_t>> byName;
        for (ImagePackBuilder::File& file : files) byName[file.name] = std::move(file.bytes);
        return byName;
    }

    IconFont font;
};

TEST_F(ImagePackBuilderTest, EveryCatalogueNameHasAGlyphOfTheFontOrADrawing) {
    const ImageCatalog catalog(String(""), String(""));
    for (int32_t id = 0; id < ImageCatalog::kImageCount; ++id) {
        const std::string name = text(catalog.nameOf(id));
        if (name.empty()) continue;
        ImageRecipeTable::Recipe recipe;
        ASSERT_TRUE(ImageRecipeTable::find(name, recipe)) << name;
        if (recipe.kind == ImageRecipeTable::Kind::kGlyph) {
            EXPECT_TRUE(font.hasGlyph(recipe.glyph)) << name << " " << recipe.glyph;
        }
        if (recipe.kind == ImageRecipeTable::Kind::kSign) {
            EXPECT_TRUE(ManeuverSignPainter::knows(recipe.arrow)) << name << " " << recipe.arrow;
        }
    }
    // Every sign the screens can ask for by maneuver kind is drawn from that kind's arrow.
    for (const ManeuverImageName& kind : kManeuverImageNames) {
        for (const std::string prefix : {"maneuver/D", "maneuver/N"}) {
            ImageRecipeTable::Recipe recipe;
            ASSERT_TRUE(ImageRecipeTable::find(prefix + std::to_string(kind.number), recipe));
            EXPECT_EQ(recipe.arrow, kind.arrow) << kind.number;
            EXPECT_EQ(recipe.night, prefix.back() == 'N');
        }
    }
}

TEST_F(ImagePackBuilderTest, ThePackIsTheSameEveryTimeAndTwiceAsLargeAtScaleTwo) {
    const auto once = build(1);
    EXPECT_EQ(build(1), once);
    // Every catalogue file, with the background's screen-size variants beside it.
    ASSERT_TRUE(once.contains("res/i/general/inbox.png"));
    ASSERT_TRUE(once.contains("res/i/simple_nav/next_u_turn_l.png"));
    ASSERT_TRUE(once.contains("res/i/background_480x640.png"));
    const auto twice = build(2);
    ASSERT_EQ(twice.size(), once.size());
    for (const char* name : {"res/i/general/inbox.png", "res/i/maneuver/D2.png",
                             "res/i/gps_signal/sig_n3.png", "res/i/background.png"}) {
        const auto [w1, h1] = pngSize(once.at(name));
        const auto [w2, h2] = pngSize(twice.at(name));
        EXPECT_GT(w1, 0) << name;
        EXPECT_EQ(w2, 2 * w1) << name;
        EXPECT_EQ(h2, 2 * h1) << name;
    }
    // The variants are the screens' own sizes at any scale; the start screen stays as it is.
    EXPECT_EQ(pngSize(twice.at("res/i/background_320x240.png")), std::pair(320, 240));
    EXPECT_EQ(twice.at("res/i/splash_screen.png"), once.at("res/i/splash_screen.png"));
    // A screen wider than high finds its start screen's picture too.
    EXPECT_EQ(once.at("res/i/splash_screen_w.png"), once.at("res/i/splash_screen.png"));
}

TEST_F(ImagePackBuilderTest, ANameWithoutARecipeOrAGlyphStopsTheBuild) {
    ImagePackBuilder builder(font, "", 1);
    std::vector<ImagePackBuilder::File> files;
    EXPECT_EQ(builder.buildOne("general/teleport", files), ImagePackBuilder::kErrRecipe);
    EXPECT_NE(builder.error().find("general/teleport"), std::string::npos);
    EXPECT_EQ(builder.buildOne("splash_screen", files), ImagePackBuilder::kErrSource);
    std::vector<uint8_t> coverage;
    EXPECT_EQ(font.render("no-such-glyph", 20, coverage), IconFont::kErrGlyph);
    ImagePackBuilder scaled(font, "", 9);
    EXPECT_EQ(scaled.build(files), ImagePackBuilder::kErrScale);
    EXPECT_TRUE(files.empty());
}

// Where the route arrow's colour lies in a sign: the share of its pixels left of the middle
// column, right of it, and in the top third.
struct ArrowSpread {
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t total = 0;
};

ArrowSpread spreadOf(const std::vector<uint32_t>& argb, int32_t side, uint32_t colour) {
    ArrowSpread s;
    for (int32_t y = 0; y < side; ++y) {
        for (int32_t x = 0; x < side; ++x) {
            const uint32_t p = argb[static_cast<size_t>(y * side + x)];
            // Opaque and near the arrow's colour (RGB565 steps apart at most).
            const auto near = [&](int32_t shift) {
                return std::abs(static_cast<int32_t>((p >> shift) & 0xFF) -
                                static_cast<int32_t>((colour >> shift) & 0xFF)) <= 8;
            };
            if ((p >> 24) != 0xFF || !near(16) || !near(8) || !near(0)) continue;
            ++s.total;
            s.left += x < side / 2 - 2 ? 1 : 0;
            s.right += x > side / 2 + 2 ? 1 : 0;
            s.top += y < side / 3 ? 1 : 0;
        }
    }
    return s;
}

TEST(ManeuverSignPainterTest, TheArrowGoesTheWayOfItsManeuverInTheViewsColours) {
    struct Case {
        const char* arrow;
        bool goesLeft;
        bool goesRight;
        bool goesUp;
    };
    const Case cases[] = {
        {"straight", false, false, true},  {"turn_l", true, false, false},
        {"turn_r", false, true, false},    {"rndbt90_r", false, true, false},
        {"rndbt180_l", true, false, true},
    };
    constexpr int32_t kSide = 64;
    for (const bool night : {false, true}) {
        const uint32_t arrow = MapPalette::forRenderer(!night, 100).style(4).colour;
        for (const Case& c : cases) {
            std::vector<uint32_t> argb;
            ASSERT_EQ(ManeuverSignPainter::paint(c.arrow, night, kSide, argb),
                      ManeuverSignPainter::kOk);
            ASSERT_EQ(argb.size(), static_cast<size_t>(kSide * kSide));
            // Nothing is drawn in the corners: the sign lies over whatever is behind it.
            EXPECT_EQ(argb[0] >> 24, 0u) << c.arrow;
            const ArrowSpread s = spreadOf(argb, kSide, arrow);
            ASSERT_GT(s.total, kSide) << c.arrow;
            EXPECT_EQ(s.left > s.total / 8, c.goesLeft) << c.arrow << " night " << night;
            EXPECT_EQ(s.right > s.total / 8, c.goesRight) << c.arrow << " night " << night;
            EXPECT_EQ(s.top > s.total / 8, c.goesUp) << c.arrow << " night " << night;
        }
    }
    std::vector<uint32_t> argb;
    EXPECT_EQ(ManeuverSignPainter::paint("rndbt50_r", false, kSide, argb),
              ManeuverSignPainter::kErrArrow);
    EXPECT_EQ(ManeuverSignPainter::paint("turn_l", false, 4, argb), ManeuverSignPainter::kErrSize);
}

}  // namespace
}  // namespace kelvor
