// The stand-in server's points of interest on its seed-7 world with the built category pack,
// asked over loopback with the client's own request and read back with the client's reader:
// nearest first, the name filter, a category above the leaves, the page window, the page size
// flag, a cut body, and a world without the pack.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/Scheduler.h"
#include "foundation/StoredLocation.h"
#include "net/ServerMessage.h"
#include "places/PoiSearchRequest.h"
#include "tests/support/FakeSysServices.h"
#include "tests/support/LocationFakes.h"
#include "tests/support/NetFakes.h"
#include "tests/support/curl/LoopbackClient.h"
#include "tools/navserver/CityPois.h"
#include "tools/navserver/CityWorld.h"
#include "tools/navserver/NavServer.h"
#include "tools/navserver/ServerOptions.h"

namespace kelvor {
namespace {

using testing::textOf;

// The server and the CityWorld that a test builds for itself take this one seed, so a centre or
// distance worked out here belongs to the same town the server answers about.
constexpr uint32_t kSeed = 7;
constexpr int32_t kPoiAnswer = 7;
// Categories of the pack: "Food and drink" above its leaves 101 to 104, and "Cafe".
constexpr int32_t kFood = 100;
constexpr int32_t kCafe = 102;

// A type-3 message of bytes made by the test (a cut body).
class RawMessage final : public ServerMessage {
public:
    // Its type and reply type are those of a real search, so the server takes the bytes for a
    // points-of-interest request and the cut shows up while it reads the body.
    explicit RawMessage(std::vector<uint8_t> body) : body_(std::move(body)) {}
    int32_t write(ByteStream& stream) const override {
        return stream.write(body_.data(), static_cast<int32_t>(body_.size()));
    }
    int32_t typeId() const override { return PoiSearchRequest::kTypeId; }
    int32_t replyType() const override { return PoiSearchRequest::kReplyType; }

private:
    std::vector<uint8_t> body_;
};

// read turns true only when the three header numbers and all the counted places were read and no
// byte was left over. On an earlier stop the page keeps what it has so far and read stays false,
// so read is the flag to check before the rest.
struct Page {
    bool read = false;
    int32_t total = 0;
    int32_t first = 0;
    std::vector<std::unique_ptr<StoredLocation>> places;
};

class NavServerPoi : public ::testing::Test {
protected:
    // The port and seed of the given options are overwritten: port 0 asks for a free one, which
    // start returns. Without the pack the resource folder stays as the options have it. The ASSERT
    // macros return from this helper alone, so a failure here does not by itself end the calling
    // test.
    void start(ServerOptions options, bool withPack = true) {
        options.port = 0;
        options.worldSeed = kSeed;
        if (withPack) {
            options.resFolder = std::string(KELVOR_RUNTIME_ROOT) + "/res";
        }
        server = std::make_unique<NavServer>(std::move(options));
        services.setUptime(1000);
        const int32_t port = server->start();
        ASSERT_GT(port, 0);
        client = std::make_unique<LoopbackClient>(services, scheduler, port);
        ASSERT_TRUE(client->openSession());
    }
    // Also called in mid-test to make way for a second server. The client goes first, so nothing
    // still talks to the server when it stops; before the first start both pointers are null and
    // nothing happens.
    void TearDown() override {
        client.reset();
        if (server) {
            server->stop();
        }
    }

    // A search around a point of the world (metres), or the city centre without one.
    SharedRef<ServerMessage> request(int32_t category, const char* name, int32_t first,
                                     const CityWorld::Point* around = nullptr) {
        auto message = std::make_unique<PoiSearchRequest>();
        message->firstIndex = first;
        // Both ends of the window count: first 20 asks for the indexes 20 to 39, twenty places.
        message->lastIndex = first + 19;
        message->categoryId = category;
        message->regionCode = String("GB--");
        message->categoryName = String(name);
        auto centre = std::make_unique<AppLocation>(context, around != nullptr ? 11 : -1);
        if (around != nullptr) {
            EXPECT_TRUE(CityWorld::toDegrees(*around, centre->latitude, centre->longitude));
        }
        message->centre = SharedRef<Location>(std::move(centre));
        return SharedRef<ServerMessage>(std::move(message));
    }

    Page search(const SharedRef<ServerMessage>& message) {
        const LoopbackClient::Heard heard = client->exchange(message);
        Page page;
        EXPECT_TRUE(heard.done) << "failed with " << heard.code;
        // Anything but a single answer of type 7 gives a page with read false. The size is checked
        // first, so answers[0] exists when its type is looked at.
        if (heard.answers.size() != 1 || heard.answers[0].first != kPoiAnswer) return page;
        const std::vector<uint8_t>& bytes = heard.answers[0].second;
        ByteStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
        int32_t count = 0;
        if (in.readInt(page.total) != 0 || in.readInt(page.first) != 0 ||
            in.readInt(count) != 0) {
            return page;
        }
        for (int32_t i = 0; i < count; ++i) {
            auto place = std::make_unique<StoredLocation>(context);
            if (place->readFrom(in, false, true) != 0) return page;
            page.places.push_back(std::move(place));
        }
        // Bytes left after the last place mean that the count or the layout of a place does not
        // match the reader, so such a page does not pass as read.
        page.read = in.available() == 0;
        return page;
    }

    static CityWorld::Point metresOf(const Location& place) {
        CityWorld::Point at{-1, -1};
        EXPECT_TRUE(CityWorld::toMetres(place.latitude, place.longitude, at));
        return at;
    }

    // Members are destroyed in reverse order, so the client and the server go before the services
    // and the scheduler that the client was given.
    FakeSysServices services;
    Scheduler scheduler{services};
    FakeLocationContext context;
    std::unique_ptr<NavServer> server;
    std::unique_ptr<LoopbackClient> client;
};

TEST_F(NavServerPoi, ACategoryAboveTheLeavesFindsItsLeavesNearestFirst) {
    start(ServerOptions());
    const CityWorld world(kSeed);
    const CityWorld::Point around{world.centre().x + 300, world.centre().y - 200};
    const Page page = search(request(kFood, "", 0, &around));
    ASSERT_TRUE(page.read);
    // Four leaves of kPerLeaf places each make the total, though one page carries twenty of them.
    EXPECT_EQ(page.total, 4 * CityPois::kPerLeaf);
    ASSERT_EQ(page.places.size(), 20u);
    int32_t last = 0;
    for (const auto& place : page.places) {
        // A leaf category's id, or a chain's logo number for a chain's place.
        EXPECT_TRUE((place->iconId >= 101 && place->iconId <= 104) ||
                    place->iconId == CityPois::kBrands[1].number)
            << place->iconId;
        EXPECT_GE(place->storedValue, last);
        last = place->storedValue;
        const CityWorld::Point at = metresOf(*place);
        // storedValue is the distance in metres. Working it out again from the place's degrees
        // adds rounding in both coordinates, hence two metres of leeway.
        EXPECT_NEAR(std::hypot(at.x - around.x, at.y - around.y), place->storedValue, 2.0);
        EXPECT_FALSE(textOf(place->storedText4).empty());
        EXPECT_EQ(textOf(place->storedText7).rfind("01632 ", 0), 0u);
    }
}

TEST_F(NavServerPoi, TheNameFilterIgnoresLetterCase) {
    start(ServerOptions());
    const Page page = search(request(kCafe, "rIVERside", 0));
    ASSERT_TRUE(page.read);
    // Without this check an empty result would pass the loop below without testing a single name.
    ASSERT_GT(page.total, 0);
    for (const auto& place : page.places) {
        EXPECT_NE(textOf(place->storedText4).find("Riverside Cafe"), std::string::npos);
        EXPECT_EQ(place->iconId, kCafe);
    }
}
// A chain's places carry its logo's number, which the client's image pack holds; each place
// is named by its chain and street, and its display text (no description of its own) is its
// name, street and town.
TEST_F(NavServerPoi, AChainsPlacesCarryItsLogoNumber) {
    start(ServerOptions());
    for (const CityPois::Brand& brand : CityPois::kBrands) {
        SCOPED_TRACE(brand.name);
        const Page page = search(request(brand.category, brand.name, 0));
        ASSERT_TRUE(page.read);
        // Searching a chain's name inside its category finds one place in kBrandEvery of that
        // leaf's kPerLeaf places.
        EXPECT_EQ(page.total, CityPois::kPerLeaf / CityPois::kBrandEvery);
        ASSERT_FALSE(page.places.empty());
        for (const auto& place : page.places) {
            EXPECT_EQ(place->iconId, brand.number);
            EXPECT_EQ(textOf(place->storedText4).rfind(std::string(brand.name) + " ", 0), 0u);
            EXPECT_TRUE(place->text7.isNull() || place->text7.length() == 0)
                << textOf(place->text7);
            EXPECT_EQ(textOf(place->displayText(false)), textOf(place->storedText4) + ", " +
                                                             textOf(place->storedText2) + ", " +
                                                             textOf(place->storedText3));
        }
        const std::string logo = std::string(KELVOR_RUNTIME_ROOT) + "/res/i/branded_poi/" +
                                 std::to_string(brand.number) + ".png";
        EXPECT_TRUE(std::filesystem::is_regular_file(logo)) << logo;
    }
}

TEST_F(NavServerPoi, PagesFollowTheWindowAndThePageSizeFlag) {
    ServerOptions options;
    options.poiPageSize = 25;
    for (const bool flagged : {false, true}) {
        SCOPED_TRACE(flagged ? "page size 25" : "window");
        // Each round starts its own server, so the one before is stopped first; in the first round
        // there is nothing to stop.
        TearDown();
        start(flagged ? options : ServerOptions());
        const Page firstPage = search(request(kFood, "", 0));
        const Page second = search(request(kFood, "", 20));
        ASSERT_TRUE(second.read);
        EXPECT_EQ(second.first, 20);
        ASSERT_EQ(second.places.size(), flagged ? 25u : 20u);
        // Index 19 is the neighbour before index 20 in both rounds, also where the first page
        // holds 25 places, so the order is checked across the page border.
        EXPECT_GE(second.places.front()->storedValue, firstPage.places[19]->storedValue);
        // The window 110 to 129 runs past the end: the 120 places of the four leaves leave ten,
        // fewer than either page size.
        const Page tail = search(request(kFood, "", 110));
        EXPECT_EQ(tail.places.size(), 10u);
    }
}

TEST_F(NavServerPoi, ACutBodyGetsAnErrorAndTheServerGoesOn) {
    start(ServerOptions());
    ByteStream whole(256);
    ASSERT_EQ(request(kCafe, "", 0)->write(whole), ByteStream::kOk);
    // The first ten bytes of a well-formed body, too few for a whole search.
    std::vector<uint8_t> cut(whole.readPointer(), whole.readPointer() + 10);
    const LoopbackClient::Heard heard =
        client->exchange(SharedRef<ServerMessage>(std::make_unique<RawMessage>(cut)));
    EXPECT_TRUE(heard.failed);
    EXPECT_EQ(heard.code, NavServer::kErrBadRequest);
    // The same session asks again, which shows that the bad body cost neither the session nor the
    // server.
    EXPECT_TRUE(search(request(kCafe, "", 0)).read);
}

TEST_F(NavServerPoi, WithoutThePackOrForAnUnknownCategoryThePageIsEmpty) {
    start(ServerOptions(), false);
    Page page = search(request(kCafe, "", 0));
    EXPECT_TRUE(page.read);
    // Nothing found is an ordinary answer: the page reads to its end with a total of zero, and no
    // error is sent.
    EXPECT_EQ(page.total, 0);
    TearDown();
    start(ServerOptions());
    page = search(request(999, "", 0));
    EXPECT_TRUE(page.read);
    EXPECT_EQ(page.total, 0);
}

}  // namespace
}  // namespace kelvor
