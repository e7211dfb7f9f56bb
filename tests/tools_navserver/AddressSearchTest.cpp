// The stand-in server's address search on its seed-7 world, asked over loopback by the client's
// own request queue: request bodies written by hand from the field table, places read back with
// the client's place readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/Scheduler.h"
#include "foundation/StoredLocation.h"
#include "navigation/messages/GuidanceRouteRequest.h"
#include "net/ServerMessage.h"
#include "tests/support/FakeSysServices.h"
#include "tests/support/LocationFakes.h"
#include "tests/support/NetFakes.h"
#include "tests/support/curl/LoopbackClient.h"
#include "tools/navserver/AddressSearch.h"
#include "tools/navserver/CityWorld.h"
#include "tools/navserver/NavServer.h"
#include "tools/navserver/ServerOptions.h"

namespace kelvor {
namespace {

using testing::textOf;
using Point = CityWorld::Point;

// The tests start a NavServer in their own process and send it hand-built address searches through
// the client's queue, then read the answers back with the client's own location classes. The
// fixture builds a second CityWorld from the same seed, so positions can be checked against the
// streets without asking the server. Addresses to search for also come from running the server
// program with its listing flag. A session has to be opened before the first search, and the
// derived fixtures differ only in the fault options they hand to the server.
constexpr uint32_t kSeed = 7;
constexpr int32_t kAddressSearch = 2;
constexpr int32_t kAddressAnswer = 4;

// The fields of an address search request, in the order they travel.
struct Query {
    // The defaults alone are a valid search that finds the city, so a test sets only the fields it
    // is about. Both indexes count from 0 and both ends are included.
    int32_t first = 0;
    int32_t last = 99;
    std::string dataSet = "uk";
    std::string region = "GB--";
    std::string country;
    std::string state;
    std::string city = "Tarnmouth";
    std::string street;
    std::string number;
    std::string second;
    std::string postcode;
    int32_t freeText = 0;

    // The order is the wire format: two indexes, nine texts, two integers of -1 and the free-text
    // byte. A field moved here would shift the ones after it for the server.
    std::vector<uint8_t> body() const {
        Bytes out;
        out.int32(first).int32(last);
        for (const std::string* text :
             {&dataSet, &region, &country, &state, &city, &street, &number, &second, &postcode}) {
            out.text(text->c_str());
        }
        out.int32(-1).int32(-1).byte(freeText);
        return out.bytes();
    }

    // The body as the server's decoder takes it back.
    AddressSearchQuery decoded() const {
        // The bytes stay in a local variable so that the pointer given to the stream is valid for
        // as long as the query is read.
        const std::vector<uint8_t> bytes = body();
        ByteStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
        AddressSearchQuery query;
        EXPECT_EQ(query.read(in), ByteStream::kOk);
        return query;
    }
};

// A type-2 message around body bytes made by the test.
class SearchMessage final : public ServerMessage {
public:
    // The body is sent just as it is given, with no check, which lets a test send one that is cut
    // short.
    explicit SearchMessage(std::vector<uint8_t> body) : body_(std::move(body)) {}
    int32_t write(ByteStream& stream) const override {
        return stream.write(body_.data(), static_cast<int32_t>(body_.size()));
    }
    int32_t typeId() const override { return kAddressSearch; }
    // The places come in an answer of type 4, not of this type, so search() checks the answer's
    // type itself.
    int32_t replyType() const override { return 3; }

private:
    std::vector<uint8_t> body_;
};

// A place as the test expects it: kind, seven texts, and where it lies in the world's metres.
struct Found {
    // The kinds expected here are 1 for a house, 3 for a city, 4 for a junction and 8 for a
    // street.
    int32_t kind = 0;
    std::vector<std::string> texts;
    Point at;
};

// What the client made of an answer 4.
struct Answer {
    // Stays false unless the whole answer was decoded to its last byte, so a test must check it
    // before it trusts an empty list of places.
    bool read = false;
    int32_t total = 0;
    int32_t first = 0;
    std::vector<std::shared_ptr<Location>> places;
};

std::string textOrEmpty(const String& text) {
    return text.length() > 0 ? textOf(text) : std::string();
}

// The order for an address is region, city, street, house number, second street, postcode and the
// whole line as shown to the user.
std::vector<std::string> textsOf(const Location& place) {
    std::vector<std::string> out;
    for (const String* text : {&place.text1, &place.text2, &place.text3, &place.text4, &place.text5,
                               &place.text6, &place.text7}) {
        out.push_back(textOrEmpty(*text));
    }
    return out;
}

// A place that cannot be converted marks the test as failed but still returns a point, so the
// distance checks after it may fail as well.
Point metresOf(const Location& place) {
    Point at{-1, -1};
    EXPECT_TRUE(CityWorld::toMetres(place.latitude, place.longitude, at));
    return at;
}

double metresBetween(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The lines `navserver --addresses count --world-seed seed` prints, each split at its tabs.
std::vector<std::vector<std::string>> listedAddresses(int32_t count, uint32_t seed) {
    // The listing runs as a separate process and shares nothing with the fixture's server but the
    // seed. With another seed its addresses would belong to another town.
    const std::string command = std::string(KELVOR_NAVSERVER) + " --addresses " +
                                std::to_string(count) + " --world-seed " + std::to_string(seed);
    std::vector<std::vector<std::string>> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return lines;
    // A line has to fit in 511 characters with its newline, as fgets would hand over a longer one
    // in pieces and each would count as a line.
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        std::string line(buffer);
        // The newline would otherwise stay on the last field and spoil its comparison with a
        // longitude.
        if (!line.empty() && line.back() == '\n') line.pop_back();
        std::vector<std::string> fields;
        std::stringstream split(line);
        // An empty field between two tabs is kept, but one after the last tab is not, so a line
        // that lacks its last value comes out one field short.
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        lines.push_back(fields);
    }
    // A run that exits with an error fails the test even if it printed lines. If the program could
    // not be started at all, the empty list is caught by the callers' size checks.
    EXPECT_EQ(pclose(pipe), 0);
    return lines;
}

class AddressSearchTest : public ::testing::Test {
protected:
    // The server has to be started before the client is made, because the client needs the port
    // that start() returns.
    explicit AddressSearchTest(ServerOptions options = ServerOptions())
        : server(prepared(std::move(options))) {
        services.setUptime(1000);
        port = server.start();
        client = std::make_unique<LoopbackClient>(services, scheduler, port);
    }
    ~AddressSearchTest() override {
        // The client goes first, so that it is never left talking to a server that has stopped.
        client.reset();
        server.stop();
    }

    // Sets the port and seed over whatever the caller chose, so a derived fixture cannot end up in
    // another world. It is static because it runs before the fixture's members exist.
    static ServerOptions prepared(ServerOptions options) {
        options.port = 0;
        options.worldSeed = kSeed;
        return options;
    }

    LoopbackClient::Heard send(std::vector<uint8_t> body) {
        return client->exchange(
            SharedRef<ServerMessage>(std::make_unique<SearchMessage>(std::move(body))));
    }

    // The places of an answer 4, each read by kind as the client's address search reads them.
    Answer search(const Query& query) {
        // A failed exchange is noted and the function goes on, to return an answer whose read flag
        // is false.
        const LoopbackClient::Heard heard = send(query.body());
        Answer answer;
        EXPECT_TRUE(heard.done) << "failed with " << heard.code;
        if (heard.answers.size() != 1 || heard.answers[0].first != kAddressAnswer) return answer;
        const std::vector<uint8_t>& bytes = heard.answers[0].second;
        ByteStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
        int32_t count = 0;
        // The head is three integers: all the matches, the index of the first place sent, and the
        // number of places that follow.
        if (in.readInt(answer.total) != 0 || in.readInt(answer.first) != 0 ||
            in.readInt(count) != 0) {
            return answer;
        }
        for (int32_t i = 0; i < count; ++i) {
            // The kind comes before each place and decides which class can read the rest, so it
            // has to be taken off the stream first.
            int8_t kind = 0;
            if (in.readByte(kind) != 0) return answer;
            std::shared_ptr<Location> place;
            if (kind == Location::kKindStored) {
                place = std::make_shared<StoredLocation>(context);
            } else {
                place = std::make_shared<AppLocation>(context, kind);
            }
            if (place->readFrom(in, false, true) != 0) return answer;
            answer.places.push_back(place);
        }
        // Bytes left over mean that writer and reader disagree on the layout, even if each place
        // seemed to read well.
        answer.read = in.available() == 0;
        return answer;
    }

    // The one house a search for city, street and number finds.
    std::shared_ptr<Location> house(const std::string& street, const std::string& number) {
        // The kind is checked as well as the count, because a number the street does not have
        // brings back the street itself, a single place of kind 8. That gives a null pointer here,
        // which callers must test for.
        Query query;
        query.street = street;
        query.number = number;
        const Answer answer = search(query);
        EXPECT_EQ(answer.places.size(), 1u) << street << " " << number;
        if (answer.places.size() != 1 || answer.places[0]->kind != 1) return nullptr;
        return answer.places[0];
    }

    NavServer server;
    int32_t port = -1;
    FakeSysServices services;
    Scheduler scheduler{services};
    std::unique_ptr<LoopbackClient> client;
    FakeLocationContext context;
    // Equal to the server's world only because prepared() gives the server the same seed.
    const CityWorld world{kSeed};
};

TEST_F(AddressSearchTest, SearchesFindTheCityItsStreetsHousesAndJunctions) {
    ASSERT_GT(port, 0);
    ASSERT_TRUE(client->openSession());
    // Seed 7 builds Tarnmouth; its westernmost road is Church Road, and Church Lane leaves the
    // grid eastwards at (4750, 4000).
    const Found city{3, {"GB--", "Tarnmouth", "", "", "", "", "Tarnmouth"}, world.centre()};
    // The place of a street lies on its centre line, here 100 m east of where the lane leaves the
    // grid.
    const Found lane{
        8,
        {"GB--", "Tarnmouth", "Church Lane", "", "", "TA4 4NP", "Church Lane, Tarnmouth"},
        {4850, 4000}};
    const Found road{
        8,
        {"GB--", "Tarnmouth", "Church Road", "", "", "TA1 1AB", "Church Road, Tarnmouth"},
        {3000, 3875}};
    // Number 13 stands 130 m along the lane from (4750, 4000) and 8 m to its left as it runs east,
    // which is why y is 4008.
    const Found house13{
        1,
        {"GB--", "Tarnmouth", "Church Lane", "13", "", "TA4 4NP", "13 Church Lane, Tarnmouth"},
        {4880, 4008}};
    // A junction puts the second street in the fifth text, and its position is the crossing
    // itself, with no offset to a side.
    const Found corner{4,
                       {"GB--", "Tarnmouth", "Church Road", "", "Alder Street", "TA1 1AB",
                        "Church Road / Alder Street, Tarnmouth"},
                       {3000, 3000}};
    struct Case {
        const char* name;
        Query query;
        // Counts all the matches, while the list below holds only those inside the asked window,
        // so the two can differ.
        int32_t total;
        std::vector<Found> found;
    };
    const auto query = [](auto change) {
        Query q;
        change(q);
        return q;
    };
    const std::vector<Case> cases = {
        {"the city in capitals", query([](Query& q) { q.city = "TARNMOUTH"; }), 1, {city}},
        {"an unknown city", query([](Query& q) { q.city = "Kelby"; }), 0, {}},
        {"a postcode only",
         query([](Query& q) {
             q.city = "";
             // Lower case must match too, and a postcode without a city or street gives the city,
             // not a street.
             q.postcode = "ta2 2de";
         }),
         1,
         {city}},
        {"the shared first word", query([](Query& q) { q.street = "church"; }), 2, {lane, road}},
        {"a number in range",
         query([](Query& q) {
             q.street = "Church Lane";
             q.number = "13";
         }),
         1,
         {house13}},
        {"a number beyond the range",
         query([](Query& q) {
             q.street = "Church Lane";
             // Past the last house the search falls back to the street instead of finding nothing.
             q.number = "21";
         }),
         1,
         {lane}},
        {"a second street that meets the first",
         query([](Query& q) {
             q.street = "church road";
             // The start of a street's name is enough for the second street as well: "Alder" finds
             // Alder Street.
             q.second = "Alder";
         }),
         1,
         {corner}},
        {"a second street that does not meet it",
         query([](Query& q) {
             q.street = "Church Lane";
             q.second = "Alder";
         }),
         0,
         {}},
        {"the free-text flag without data set and region",
         query([](Query& q) {
             q.dataSet = "";
             q.region = "";
             // With this flag set, an empty data set and region do not rule the town out.
             q.freeText = 1;
             q.street = "Church Lane";
             q.number = "13";
         }),
         1,
         {house13}},
        {"another region", query([](Query& q) { q.region = "FR--"; }), 0, {}},
        {"first index 1",
         query([](Query& q) {
             q.street = "Church";
             // The window starts at the second match, so Church Lane is skipped and only Church
             // Road is sent, while the total stays 2.
             q.first = 1;
             q.last = 100;
         }),
         2,
         {road}},
        {"last equal to first",
         query([](Query& q) {
             q.street = "Church";
             // First and last are both 0 and one place is sent, which shows that the last index is
             // included.
             q.last = 0;
         }),
         2,
         {lane}},
        {"a whole address's number in front of its street",
         query([](Query& q) {
             q.freeText = 1;
             // The flag lets the number be split from the street's name. The next case sends the
             // same text without the flag and finds nothing.
             q.street = "13 Church Lane";
         }),
         1,
         {house13}},
        {"a number in front of the street of a typed search",
         query([](Query& q) { q.street = "13 Church Lane"; }),
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = search(c.query);
        ASSERT_TRUE(answer.read);
        EXPECT_EQ(answer.total, c.total);
        EXPECT_EQ(answer.first, c.query.first);
        ASSERT_EQ(answer.places.size(), c.found.size());
        for (size_t i = 0; i < c.found.size(); ++i) {
            const Location& place = *answer.places[i];
            EXPECT_EQ(place.kind, c.found[i].kind) << i;
            EXPECT_EQ(textsOf(place), c.found[i].texts) << i;
            // The position was rounded to the units that travel and turned back into metres, so it
            // can be slightly off the round figures above.
            EXPECT_LE(metresBetween(metresOf(place), c.found[i].at), 1.5) << i;
            EXPECT_EQ(place.value1, Location::kUnset);
            EXPECT_EQ(place.value4, Location::kUnset);
            EXPECT_EQ(place.byteValue, 2);
        }
    }

    // Each search leaves its fields and the number of places sent in the log.
    const std::vector<std::string> log = server.requestLog();
    ASSERT_EQ(log.size(), cases.size() + 1);
    EXPECT_EQ(log[11].rfind("type=2 ", 0), 0u) << log[11];
    EXPECT_TRUE(log[11].ends_with(
        " answers=4,end first=1 last=100 data=\"uk\" region=\"GB--\" country=\"\" state=\"\" "
        "city=\"Tarnmouth\" street=\"Church\" number=\"\" second=\"\" postcode=\"\" "
        "reserved=-1,-1 free=0 matches=2 results=1"))
        << log[11];
}

// Along a street: the metres from its start to the foot of a point on its centre line, the
// distance from the line, and the side (1 left, -1 right, as the street runs).
struct Beside {
    double along = 0;
    // Larger than a distance inside the town, so the first piece of the street replaces it.
    double away = 1e9;
    int32_t side = 0;
};

// Adds up the lengths in the order of the street's edges, so the result holds only if the edges
// follow each other and each shape runs the way the street does. A street without edges gives side
// 0.
Beside besideStreet(const CityWorld& world, const CityWorld::Street& street, Point p) {
    Beside best;
    double walked = 0;
    for (const int32_t e : street.edges) {
        const std::vector<Point>& shape = world.edges()[static_cast<size_t>(e)].shape;
        for (size_t i = 1; i < shape.size(); ++i) {
            const double dx = shape[i].x - shape[i - 1].x;
            const double dy = shape[i].y - shape[i - 1].y;
            const double length = std::hypot(dx, dy);
            // The share of this piece at which the foot of the point lies, held between 0 and 1 so
            // that a point beyond an end is measured to that end. Neighbouring shape points must
            // differ, as the division is by the squared length.
            const double t = std::clamp(
                ((p.x - shape[i - 1].x) * dx + (p.y - shape[i - 1].y) * dy) / (length * length),
                0.0, 1.0);
            const double away =
                std::hypot(shape[i - 1].x + t * dx - p.x, shape[i - 1].y + t * dy - p.y);
            if (away < best.away) {
                // Positive when the point is left of the direction of travel. For house 13 on the
                // eastward lane dx is positive, dy is 0 and the point is 8 m up, so the product is
                // positive and the side is 1.
                const double cross = dx * (p.y - shape[i - 1].y) - dy * (p.x - shape[i - 1].x);
                best = {walked + t * length, away, cross > 0 ? 1 : -1};
            }
            // Added only after the comparison, because walked must hold the metres before this
            // piece while its foot is worked out.
            walked += length;
        }
    }
    return best;
}

TEST_F(AddressSearchTest, HousesStandBesideTheirStreetOddLeftEvenRightNumbersGrowing) {
    ASSERT_TRUE(client->openSession());
    const std::vector<std::vector<std::string>> listed = listedAddresses(2, kSeed);
    ASSERT_EQ(listed.size(), 2u);
    for (const std::vector<std::string>& line : listed) {
        // The fields are city, street, house number, postcode, latitude and longitude.
        ASSERT_EQ(line.size(), 6u);
        const std::string& name = line[1];
        SCOPED_TRACE(name);
        const CityWorld::Street* street = nullptr;
        for (const CityWorld::Street& s : world.streets()) {
            // The name alone is not enough, since the numbers are read from the street found and
            // it must be one with houses.
            if (s.name == name && s.hasHouses) street = &s;
        }
        ASSERT_NE(street, nullptr);
        // The loop relies on an odd start: each even number is compared with the odd one just
        // before it.
        ASSERT_EQ(street->firstHouse, 1);
        // Below zero, so a first house right at the start of the street would still count as
        // further on.
        double lastAlong = -1;
        for (int32_t number = street->firstHouse; number <= street->lastHouse; ++number) {
            const std::shared_ptr<Location> found = house(name, std::to_string(number));
            ASSERT_NE(found, nullptr) << number;
            const Beside beside = besideStreet(world, *street, metresOf(*found));
            EXPECT_GE(beside.away, 5) << number;
            EXPECT_LE(beside.away, 12) << number;
            EXPECT_EQ(beside.side, number % 2 == 1 ? 1 : -1) << number;
            // Odd and even numbers pair off across the street; each pair stands further on.
            if (number % 2 == 1) {
                EXPECT_GT(beside.along, lastAlong) << number;
            } else {
                EXPECT_NEAR(beside.along, lastAlong, 1.5) << number;
            }
            // Set after even numbers too, so the next odd house must lie beyond the pair before
            // it.
            lastAlong = beside.along;
        }
    }
}

TEST_F(AddressSearchTest, ARouteToAHouseFoundEndsBesideIt) {
    ASSERT_TRUE(client->openSession());
    // The house of the first listed address, reached from a position on the far side of town.
    const std::vector<std::vector<std::string>> listed = listedAddresses(1, kSeed);
    ASSERT_EQ(listed.size(), 1u);
    ASSERT_EQ(listed[0].size(), 6u);
    const std::shared_ptr<Location> destination = house(listed[0][1], listed[0][2]);
    ASSERT_NE(destination, nullptr);
    auto origin = std::make_unique<AppLocation>(context, Location::kKindCoordinates);
    // This start lies 62 m east of the corner of Church Road and Alder Street, on the line y =
    // 3000.
    ASSERT_TRUE(CityWorld::toDegrees({3062, 3000}, origin->latitude, origin->longitude));

    auto request = std::make_unique<GuidanceRouteRequest>(client->config, 0);
    request->setOrigin(SharedRef<Location>(std::move(origin)));
    // The request takes a copy, because the found place is still needed below to measure how far
    // off the route ends.
    request->setDestination(SharedRef<Location>(destination->clone()));
    const LoopbackClient::Heard heard =
        client->exchange(SharedRef<ServerMessage>(std::move(request)));
    ASSERT_TRUE(heard.done) << "failed with " << heard.code;

    // The search for the house was logged earlier, so the route request is the last line.
    const std::string line = server.requestLog().back();
    ASSERT_EQ(line.rfind("type=4 ", 0), 0u) << line;
    const size_t at = line.find(" end=");
    ASSERT_NE(at, std::string::npos) << line;
    // The search starts at the end field, as fields before it may hold commas too. In "
    // end=123,456" the first number begins 5 characters after the space and is 3 long; stoi stops
    // by itself after the second.
    const size_t comma = line.find(',', at);
    Point end;
    ASSERT_TRUE(CityWorld::toMetres(std::stoi(line.substr(at + 5, comma - at - 5)),
                                    std::stoi(line.substr(comma + 1)), end));
    // A route ends on the road and the house stands beside it, so the two points are close but not
    // equal.
    EXPECT_LE(metresBetween(end, metresOf(*destination)), 30) << line;
}

TEST_F(AddressSearchTest, TheListingGivesAddressesTheSearchFinds) {
    const std::vector<std::vector<std::string>> listed = listedAddresses(5, kSeed);
    ASSERT_EQ(listed.size(), 5u);
    // A second run must print the same list, or an address noted from one run could not be used in
    // the next.
    EXPECT_EQ(listedAddresses(5, kSeed), listed);
    for (const std::vector<std::string>& line : listed) ASSERT_EQ(line.size(), 6u);
    // The first two lie on two streets whose names share their first word.
    const auto firstWord = [](const std::string& name) { return name.substr(0, name.find(' ')); };
    EXPECT_NE(listed[0][1], listed[1][1]);
    EXPECT_EQ(firstWord(listed[0][1]), firstWord(listed[1][1]));

    // Typed in as they are listed, they come back with the same postcode and position.
    ASSERT_TRUE(client->openSession());
    for (const std::vector<std::string>& line : listed) {
        SCOPED_TRACE(line[1] + " " + line[2]);
        Query query;
        query.city = line[0];
        query.street = line[1];
        query.number = line[2];
        const Answer answer = search(query);
        ASSERT_EQ(answer.places.size(), 1u);
        const Location& place = *answer.places[0];
        EXPECT_EQ(place.kind, 1);
        EXPECT_EQ(textOrEmpty(place.text6), line[3]);
        // Compared as text and without tolerance: listing and search must give the very same whole
        // numbers.
        EXPECT_EQ(std::to_string(place.latitude), line[4]);
        EXPECT_EQ(std::to_string(place.longitude), line[5]);
    }
}

TEST_F(AddressSearchTest, ANegativeFirstIndexAsksFromTheFirstPlace) {
    ASSERT_TRUE(client->openSession());
    Query query;
    query.street = "a";  // a few streets
    query.first = 0;
    query.last = 1;
    const Answer fromStart = search(query);
    ASSERT_EQ(fromStart.places.size(), 2u);
    // Only the first index changes. It is raised to 0 and the last stays 1, so the same two places
    // come back, and the answer names 0 and not -3 as its first.
    query.first = -3;
    const Answer negative = search(query);
    ASSERT_TRUE(negative.read);
    EXPECT_EQ(negative.first, 0);
    EXPECT_EQ(negative.total, fromStart.total);
    ASSERT_EQ(negative.places.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(textsOf(*negative.places[i]), textsOf(*fromStart.places[i])) << i;
    }
}

TEST_F(AddressSearchTest, ABodyCutAnywhereGetsAnErrorAndTheServerGoesOn) {
    ASSERT_TRUE(client->openSession());
    Query query;
    query.street = "Church";
    const std::vector<uint8_t> body = query.body();
    // Runs from an empty body to one that lacks just its last byte, so each field is cut at least
    // once.
    for (size_t length = 0; length < body.size(); ++length) {
        const LoopbackClient::Heard heard =
            send(std::vector<uint8_t>(body.begin(), body.begin() + static_cast<long>(length)));
        EXPECT_TRUE(heard.failed) << length;
        EXPECT_EQ(heard.code, NavServer::kErrBadRequest) << length;
    }
    // The session is not opened again: the refused bodies must have left both it and the server
    // usable.
    EXPECT_EQ(search(query).places.size(), 2u);
}

class AddressSearchFaultTest : public AddressSearchTest {
protected:
    // Static, as it is called to make the base class's argument, before the object itself exists.
    // The port and seed are filled in later by prepared().
    static ServerOptions errorChunk() {
        ServerOptions options;
        options.faultType = kAddressSearch;
        options.errorChunk = true;
        // Differs from the code for a malformed body, so the test can tell the planned error from
        // a real refusal of the request.
        options.errorCode = NavServer::kErrNoAddress;
        options.errorText = "No such address";
        return options;
    }
    AddressSearchFaultTest() : AddressSearchTest(errorChunk()) {}
};

TEST_F(AddressSearchFaultTest, TheErrorCodeFlagReachesTheClientAsThatCode) {
    // The session request is not of the faulted type and goes through.
    ASSERT_TRUE(client->openSession());
    Query query;
    query.street = "Church";
    // The body is a good one that finds two streets in the plain fixture, so the failure can come
    // only from the options.
    const LoopbackClient::Heard heard = send(query.body());
    EXPECT_TRUE(heard.failed);
    EXPECT_EQ(heard.code, NavServer::kErrNoAddress);
}

class AddressSearchForgetTest : public AddressSearchTest {
protected:
    static ServerOptions forgetOnce() {
        ServerOptions options;
        options.faultType = kAddressSearch;
        // The fault is tied to the address search and is used up by the first one, so the search
        // after the renewal is answered.
        options.forgetSessionOnce = true;
        return options;
    }
    AddressSearchForgetTest() : AddressSearchTest(forgetOnce()) {}
};

TEST_F(AddressSearchForgetTest, AForgottenSessionGivesMinus61OnceThenTheSearchSucceeds) {
    ASSERT_TRUE(client->openSession());
    Query query;
    query.street = "Church";
    const LoopbackClient::Heard forgotten = send(query.body());
    EXPECT_TRUE(forgotten.failed);
    EXPECT_EQ(forgotten.code, NavServer::kErrUnknownSession);
    // Renewed, the session holds, and the search is answered.
    ASSERT_TRUE(client->openSession());
    EXPECT_EQ(search(query).places.size(), 2u);
    // Asked a second time to show that the session stays known and was not renewed for one request
    // only.
    EXPECT_EQ(search(query).places.size(), 2u);
}

// Needs no server: the options are parsed and AddressSearch is called directly on a world made
// here.
TEST(AddressSearchOptionsTest, TheWorldRegionNamesThePlacesAndTheListingCountIsChecked) {
    ServerOptions options;
    std::string error;
    ASSERT_TRUE(options.parse({"--world-region", "FR--", "--addresses", "3"}, error)) << error;
    EXPECT_EQ(options.addresses, 3);
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--world-region", ""}, {"--addresses", "0"}, {"--addresses", "many"}}) {
        // Fresh options for each bad pair, so nothing that an earlier parse stored can affect the
        // next.
        ServerOptions refused;
        EXPECT_FALSE(refused.parse(bad, error)) << bad[0] << " " << bad[1];
    }

    const CityWorld world(kSeed, options.worldRegion);
    Query query;
    query.region = "GB--";
    // The world was built for FR--, so the region that the other tests use must find nothing,
    // though the city's name is the same.
    EXPECT_TRUE(AddressSearch(world).find(query.decoded()).empty());
    query.region = "FR--";
    const std::vector<PlaceFormWriter::Place> found = AddressSearch(world).find(query.decoded());
    // With only the region changed the query still names just the city, hence one place, and that
    // place carries the world's region in its first text.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].texts[0], "FR--");
}

}  // namespace
}  // namespace kelvor
