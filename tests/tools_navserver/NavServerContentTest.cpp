// The stand-in server's side of the server-driven pages: forms written by the client's form
// message get content replies, and the pages of the cdeck pack read well.
#include "cdeck/FormMessage.h"

#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/RichLocation.h"
#include "foundation/XmlParser.h"
#include "net/codec/ContentAnswers.h"
#include "tests/support/curl/LoopbackClient.h"
#include "tests/support/ui/FakeCore.h"
#include "tools/navserver/CdeckContent.h"
#include "tools/navserver/CityWorld.h"
#include "tools/navserver/NavServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kelvor {
namespace {

constexpr uint32_t kSeed = 7;
using Bytes = std::vector<uint8_t>;

std::string utf8(const String& text) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    return bytes ? bytes.get() : "";
}

// A message of type 17 around body bytes the test made.
class RawForm final : public ServerMessage {
public:
    explicit RawForm(Bytes body) : body_(std::move(body)) {}
    int32_t write(ByteStream& stream) const override {
        return stream.write(body_.data(), static_cast<int32_t>(body_.size()));
    }
    int32_t typeId() const override { return 17; }
    int32_t replyType() const override { return 0; }

private:
    Bytes body_;
};

class ReportingOwner : public XmlParserOwner {
public:
    void showCdeckText(const String& text) override { errors.push_back(utf8(text)); }
    std::vector<std::string> errors;
};

// A document's root as the pages' controller reads a reply: each "location" of a
// "datarecord" becomes a rich place.
class RecordReader : public XmlHandler {
public:
    RecordReader(XmlParser& parser, RichLocationContext& context)
        : parser_(parser), context_(context) {}
    bool begin(int32_t, int32_t) override { return true; }
    bool startTag(const String& name, const StringMap& attributes) override {
        if (name.equals("datarecord")) {
            const String* item = attributes.find(String("itemid"));
            itemIds.push_back(item != nullptr ? utf8(*item) : "");
        } else if (name.equals("location")) {
            places.push_back(std::make_unique<RichLocation>(context_));
            return places.back()->attach(parser_, name);
        }
        return true;
    }
    bool endTag(const String&) override { return true; }
    bool endDocument() override { return true; }
    bool text(const String& element, const String& text) override {
        if (element.equals("screenparameter")) count = utf8(text);
        return true;
    }
    bool attach(XmlParser&, const String&) override { return false; }

    std::vector<std::string> itemIds;
    std::vector<std::unique_ptr<RichLocation>> places;
    std::string count;

private:
    XmlParser& parser_;
    RichLocationContext& context_;
};

// Parses text with the program's parser to its end; the parser's owner hears any error.
void parseDocument(XmlParser& parser, XmlHandler& root, const std::string& text) {
    ASSERT_TRUE(parser.setInput(
        root, std::make_unique<ByteStream>(text.data(), static_cast<int32_t>(text.size()))));
    for (int i = 0; i < 100000 && parser.parseStep() != -1; ++i) {
    }
}

// The content reply field by field; false when a field is missing or bytes are left over.
bool readReply(const Bytes& bytes, ContentAnswers& out) {
    ByteStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
    String name;
    uint16_t images = 0;
    if (in.readString(name) != 0 || in.readShort(images) != 0) return false;
    out.contentName = utf8(name);
    for (uint16_t i = 0; i < images; ++i) {
        String imageName;
        int32_t length = 0;
        if (in.readString(imageName) != 0 || in.readCount(length) != 0 || length < 0 ||
            length > in.available()) {
            return false;
        }
        Bytes image(static_cast<size_t>(length));
        if (in.read(image.data(), length) != 0) return false;
        out.images.push_back({utf8(imageName), std::move(image)});
    }
    int32_t documentLength = 0;
    if (in.readCount(documentLength) != 0) return false;
    out.hasDocument = documentLength >= 0;
    if (out.hasDocument) {
        if (documentLength > in.available()) return false;
        out.document.resize(static_cast<size_t>(documentLength));
        if (in.read(out.document.data(), documentLength) != 0) return false;
    }
    return in.available() == 0;
}

class NavServerContentTest : public ::testing::Test {
protected:
    static ServerOptions options() {
        ServerOptions options;
        options.port = 0;
        options.worldSeed = kSeed;
        return options;
    }

    // The form of the nearby search, with a "location" at place when given.
    std::unique_ptr<FormMessage> nearbyForm(const CityWorld::Point* place) {
        auto form = std::make_unique<FormMessage>(core);
        form->setTarget(String(CdeckContent::kNearbyTarget));
        auto query = std::make_unique<ScreenParameter>(core);
        query->setName(String("query"));
        query->setText(String("cafe"));
        form->parameters().put(String("query"), SharedRef<ScreenParameter>(std::move(query)));
        if (place != nullptr) {
            auto where = std::make_unique<RichLocation>(core.richLocationContext());
            EXPECT_TRUE(CityWorld::toDegrees(*place, where->latitude, where->longitude));
            auto location = std::make_unique<ScreenParameter>(core);
            location->setName(String("location"));
            location->setLocation(SharedRef<Location>(std::move(where)));
            form->parameters().put(String("location"),
                                   SharedRef<ScreenParameter>(std::move(location)));
        }
        form->setCount(form->parameters().size());
        return form;
    }

    LoopbackClient::Heard send(std::unique_ptr<ServerMessage> message) {
        return client.exchange(SharedRef<ServerMessage>(std::move(message)));
    }

    // The names of the places a nearby reply lists, with the distance of each from `from`.
    std::vector<std::pair<std::string, int64_t>> nearbyPlaces(const LoopbackClient::Heard& heard,
                                                              CityWorld::Point from) {
        std::vector<std::pair<std::string, int64_t>> out;
        EXPECT_TRUE(heard.done);
        if (heard.answers.size() != 1 || heard.answers[0].first != 26) {
            ADD_FAILURE() << "no content reply";
            return out;
        }
        ContentAnswers reply;
        EXPECT_TRUE(readReply(heard.answers[0].second, reply));
        EXPECT_EQ(reply.contentName, CdeckContent::kNearbyPage);
        EXPECT_TRUE(reply.images.empty());
        EXPECT_TRUE(reply.hasDocument);
        ReportingOwner owner;
        XmlParser parser(owner, core.scheduler());
        RecordReader reader(parser, core.richLocationContext());
        parseDocument(parser, reader, reply.document);
        EXPECT_TRUE(owner.errors.empty());
        EXPECT_EQ(reader.count, std::to_string(reader.places.size()));
        EXPECT_EQ(reader.itemIds, std::vector<std::string>(reader.places.size(), "place"));
        for (const auto& place : reader.places) {
            CityWorld::Point at;
            EXPECT_TRUE(CityWorld::toMetres(place->latitude, place->longitude, at));
            const double d = std::hypot(at.x - from.x, at.y - from.y);
            out.emplace_back(utf8(place->name), std::llround(d));
        }
        return out;
    }

    NavServer server{options()};
    int32_t port = server.start();
    CityWorld world{kSeed};
    FakeCore core;
    LoopbackClient client{core.services, core.scheduler(), port};
};

TEST_F(NavServerContentTest, ANearbyFormListsThePlacesAroundItsLocation) {
    ASSERT_GT(port, 0);
    ASSERT_TRUE(client.openSession());
    const std::vector<CityWorld::Address> addresses =
        world.sampleAddresses(CdeckContent::kCandidates);
    const CityWorld::Address& far = addresses.back();
    const std::vector<std::pair<std::string, int64_t>> around =
        nearbyPlaces(send(nearbyForm(&far.place.house)), far.place.house);
    ASSERT_EQ(around.size(), static_cast<size_t>(CdeckContent::kNearbyPlaces));
    // The place itself comes first, the rest nearest first.
    EXPECT_EQ(around[0].first, std::to_string(far.number) + " " +
                                   world.streets()[static_cast<size_t>(far.street)].name);
    EXPECT_LE(around[0].second, 1);
    for (size_t i = 1; i < around.size(); ++i) EXPECT_LE(around[i - 1].second, around[i].second);
    // No other sample address lies nearer than the last one listed.
    for (const CityWorld::Address& other : addresses) {
        const double d = std::hypot(other.place.house.x - far.place.house.x,
                                    other.place.house.y - far.place.house.y);
        const std::string name = std::to_string(other.number) + " " +
                                 world.streets()[static_cast<size_t>(other.street)].name;
        bool listed = false;
        for (const auto& place : around) listed = listed || place.first == name;
        if (!listed) {
            EXPECT_GE(std::llround(d), around.back().second) << name;
        }
    }

    // Without a location the search is around the city centre.
    const auto central = nearbyPlaces(send(nearbyForm(nullptr)), world.centre());
    ASSERT_EQ(central.size(), around.size());
    EXPECT_NE(central[0].first, around[0].first);
    const std::vector<std::string> log = server.requestLog();
    EXPECT_NE(log.back().find("type=17"), std::string::npos);
    EXPECT_NE(log.back().find("target=nearby parameters=1"), std::string::npos);
}

TEST_F(NavServerContentTest, OffersComeAsAPictureWithoutDocument) {
    ASSERT_TRUE(client.openSession());
    auto form = std::make_unique<FormMessage>(core);
    form->setTarget(String(CdeckContent::kOffersTarget));
    const LoopbackClient::Heard heard = send(std::move(form));
    ASSERT_EQ(heard.answers.size(), 1u);
    ContentAnswers reply;
    ASSERT_TRUE(readReply(heard.answers[0].second, reply));
    EXPECT_EQ(reply.contentName, "offers");
    EXPECT_FALSE(reply.hasDocument);
    ASSERT_EQ(reply.images.size(), 1u);
    EXPECT_EQ(reply.images[0].name, CdeckContent::kOfferImage);
    const Bytes signature{0x89, 'P', 'N', 'G'};
    EXPECT_EQ(Bytes(reply.images[0].bytes.begin(), reply.images[0].bytes.begin() + 4), signature);
}

TEST_F(NavServerContentTest, BadFormsGetAnErrorChunkAndTheServerGoesOn) {
    ASSERT_TRUE(client.openSession());
    auto unknown = std::make_unique<FormMessage>(core);
    unknown->setTarget(String("weather"));
    const LoopbackClient::Heard none = send(std::move(unknown));
    EXPECT_TRUE(none.failed);
    EXPECT_EQ(none.code, NavServer::kErrNoContent);

    const CityWorld::Point centre = world.centre();
    ByteStream written(64);
    ASSERT_EQ(nearbyForm(&centre)->write(written), ByteStream::kOk);
    const Bytes whole(written.readPointer(), written.readPointer() + written.available());
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        const LoopbackClient::Heard heard =
            send(std::make_unique<RawForm>(Bytes(whole.begin(), whole.begin() + cut)));
        EXPECT_TRUE(heard.failed);
        EXPECT_EQ(heard.code, NavServer::kErrBadRequest);
    }
    Bytes longer = whole;
    longer.push_back(0);
    EXPECT_EQ(send(std::make_unique<RawForm>(longer)).code, NavServer::kErrBadRequest);
    const LoopbackClient::Heard good = send(std::make_unique<RawForm>(whole));
    EXPECT_TRUE(good.done);
    ASSERT_EQ(good.answers.size(), 1u);
    EXPECT_EQ(good.answers[0].first, 26);
}

TEST(CdeckPackTest, EveryPageReadsWithTheProgramsParserAndAnIndependentOne) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(KELVOR_SOURCE_DIR) / "resources" / "cdeck";
    FakeCore core;
    int pages = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".xml") continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++pages;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        ReportingOwner owner;
        XmlParser parser(owner, core.scheduler());
        RecordReader reader(parser, core.richLocationContext());
        parseDocument(parser, reader, text.str());
        EXPECT_TRUE(owner.errors.empty()) << (owner.errors.empty() ? "" : owner.errors[0]);
        const std::string command = "xmllint --noout '" + entry.path().string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    EXPECT_GE(pages, 4);
}

}  // namespace
}  // namespace kelvor
