/*
 * Exercises a location whose texts and icons depend on its kind and are obtained through a context
 * object. A fake context supplies the services and records image requests, so the tests can see
 * both the result and what was asked for. The tables walk through the kinds, and the later tests
 * cover equality, cloning and the byte form written to a stream.
 */
#include "foundation/AppLocation.h"

#include "foundation/ByteStream.h"
#include "foundation/String.h"
#include "tests/support/LocationFakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kelvor {
namespace {

TEST(AppLocationTest, TakesItsContextValue) {
    FakeLocationContext context;
    const AppLocation location(context, 11);
    EXPECT_EQ(location.classTag(), Location::kClassApp);
    // The value is not passed in here; the constructor takes it from the context.
    EXPECT_EQ(location.contextValue(), 77);
    EXPECT_EQ(location.kind, 11);
    EXPECT_FALSE(location.flag);
    EXPECT_TRUE(location.extraText().isNull());
    EXPECT_TRUE(location.detailText().isNull());
}

TEST(AppLocationTest, DisplayTextByKind) {
    struct Case {
        int32_t kind;
        bool longForm;
        const char* text;
    };
    // Kinds 1, 3, 4, 8 and 10 show text7, 11 and 12 show the coordinates, and 16 has a text of its
    // own. The remaining rows, including the gaps 2, 13 and 15, share one fallback text. The long
    // form only changes the separator between the coordinates, a comma instead of a line break.
    const Case cases[] = {
        {1, true, "Desk"},
        {3, false, "Desk"},
        {4, true, "Desk"},
        {8, true, "Desk"},
        {10, false, "Desk"},
        {11, true, "lat:48856000,lon:2352000"},
        {11, false, "lat:48856000\nlon:2352000"},
        {12, true, "lat:48856000,lon:2352000"},
        {12, false, "lat:48856000\nlon:2352000"},
        {16, true, "text 324"},
        {-1, true, "text 266"},
        {0, false, "text 266"},
        {2, true, "text 266"},
        {13, true, "text 266"},
        {15, true, "text 266"},
        {17, true, "text 266"},
    };
    FakeLocationContext context;
    for (const Case& c : cases) {
        AppLocation location(context, c.kind);
        location.text7 = "Desk";
        location.latitude = 48856000;
        location.longitude = 2352000;
        EXPECT_TRUE(location.displayText(c.longForm).equals(c.text)) << c.kind << " " << c.longForm;
        // fullText() has to match the long form even in the rows that test the short one.
        EXPECT_TRUE(location.fullText().equals(location.displayText(true)));
    }
}

TEST(AppLocationTest, DisplayTextWithoutTextsOrFormatterIsNull) {
    FakeLocationContext context;
    context.withServices = false;
    // One kind from each path that needs the context: 11 formats coordinates, 16 and -1 look up a
    // text. Without services each gives null, not an empty string.
    for (const int32_t kind : {11, 16, -1}) {
        const AppLocation location(context, kind);
        EXPECT_TRUE(location.displayText(true).isNull()) << kind;
    }
}

TEST(AppLocationTest, EqualsComparesAddressAndPosition) {
    FakeLocationContext context;
    // Each call builds a fresh, equal location, so a case changes its own copy and never the
    // reference.
    auto place = [&context] {
        AppLocation location(context, 8);
        location.text1 = "FR--";
        location.text2 = "Paris";
        location.text3 = "Rue de Rivoli";
        location.text4 = "12";
        location.text5 = "Rue du Louvre";
        location.text6 = "75001";
        location.text7 = "12 Rue de Rivoli";
        location.latitude = 48856000;
        location.longitude = 2352000;
        return location;
    };
    struct Case {
        const char* change;
        std::function<void(Location&)> apply;
        bool equal;
    };
    // text7, title and the extra values do not count for equality; kind, text1 to text6 and the
    // position do. The comparison is exact: "Rue de rivoli" differs by case alone, and one unit of
    // latitude is enough.
    const Case cases[] = {
        {"nothing", [](Location&) {}, true},
        {"text7", [](Location& l) { l.text7 = "elsewhere"; }, true},
        {"title", [](Location& l) { l.title = "Work"; }, true},
        {"values",
         [](Location& l) {
             l.value1 = 1;
             l.byteValue = 0;
         },
         true},
        {"kind", [](Location& l) { l.kind = 4; }, false},
        {"text1", [](Location& l) { l.text1 = "FRIF"; }, false},
        {"text2", [](Location& l) { l.text2.clear(); }, false},
        {"text3", [](Location& l) { l.text3 = "Rue de rivoli"; }, false},
        {"text4", [](Location& l) { l.text4 = "14"; }, false},
        {"text5", [](Location& l) { l.text5 = ""; }, false},
        {"text6", [](Location& l) { l.text6 = "75002"; }, false},
        {"latitude", [](Location& l) { l.latitude += 1; }, false},
        {"longitude", [](Location& l) { l.longitude = Location::kUnset; }, false},
    };
    const AppLocation reference = place();
    for (const Case& c : cases) {
        AppLocation other = place();
        c.apply(other);
        EXPECT_EQ(reference.equals(other), c.equal) << c.change;
        // Asking from the other side as well shows that equality is symmetric.
        EXPECT_EQ(other.equals(reference), c.equal) << c.change;
    }
}

TEST(AppLocationTest, IconImageByKind) {
    struct Case {
        int32_t kind;
        bool alternative;
        int32_t imageId;
    };
    // Kind 12 is listed with both flags because its image changes with them, 50 or 51; kind 16
    // with the flag set shares image 51.
    const Case cases[] = {
        {1, false, 48},
        {3, false, 49},
        {4, false, 52},
        {8, true, 55},
        {10, false, 54},
        {11, false, 53},
        {12, true, 50},
        {12, false, 51},
        {16, true, 51},
        {-1, false, AppLocation::kNoImage},
        {13, false, AppLocation::kNoImage},
        {15, true, AppLocation::kNoImage},
    };
    FakeLocationContext context;
    for (const Case& c : cases) {
        AppLocation location(context, c.kind);
        EXPECT_EQ(location.iconImageId(c.alternative), c.imageId) << c.kind;
        // The reference starts out holding an image, so a kind without an icon must empty it
        // actively and cannot pass by leaving it alone.
        SharedRef<Image> image(std::make_unique<CatalogueImage>(999));
        // The context is shared by all cases, so earlier requests have to go before this one is
        // counted.
        context.imageRequests.clear();
        location.icon(image, c.alternative);
        // Exactly one request is expected, even when the id is kNoImage.
        const std::vector<FakeLocationContext::ImageRequest> asked = {{c.imageId, 1}};
        EXPECT_EQ(context.imageRequests, asked) << c.kind;
        if (c.imageId == AppLocation::kNoImage) {
            EXPECT_TRUE(image.isEmpty()) << c.kind;
        } else {
            ASSERT_FALSE(image.isEmpty()) << c.kind;
            // The fake image reports its id as its width, which shows that the right image
            // arrived.
            EXPECT_EQ(image->getWidth(), c.imageId);
        }
    }
}

TEST(AppLocationTest, CloneKeepsContextKindAndContent) {
    FakeLocationContext context;
    AppLocation location(context, 12);
    location.text2 = "Lyon";
    location.text7 = "Place Bellecour";
    location.latitude = 45757000;
    location.longitude = 4832000;
    location.title = "Meeting";
    location.value3 = 3;
    const std::unique_ptr<Location> copy = location.clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->classTag(), Location::kClassApp);
    EXPECT_EQ(copy->contextValue(), 77);
    EXPECT_TRUE(copy->equals(location));
    // equals() ignores text7, title and value3, so the copy of these is checked field by field.
    EXPECT_TRUE(copy->text7.equals("Place Bellecour"));
    EXPECT_TRUE(copy->title.equals("Meeting"));
    EXPECT_EQ(copy->value3, 3);
    EXPECT_TRUE(copy->displayText(true).equals("lat:45757000,lon:4832000"));
}

TEST(AppLocationTest, WritesTheSharedLocationForm) {
    FakeLocationContext context;
    AppLocation location(context, 11);
    location.latitude = 48856000;
    location.longitude = 2352000;
    // The initial capacity of 8 is less than the form needs, so writing also makes the stream
    // grow.
    ByteStream stream(8);
    ASSERT_EQ(location.writeTo(stream, true, true), ByteStream::kOk);
    Bytes expected;
    expected.byte(11);
    // Seven null texts follow the kind byte, since none of text1 to text7 was set; unset fields
    // still take their place in the form.
    for (int i = 0; i < 7; ++i) {
        expected.text(nullptr);
    }
    expected.int32(48856000).int32(2352000).text(nullptr);
    expected.int32(Location::kUnset).int32(Location::kUnset).int32(Location::kUnset);
    expected.int32(Location::kUnset).byte(2).byte(0);
    EXPECT_EQ(unreadBytes(stream), expected.bytes());
}

}  // namespace
}  // namespace kelvor
