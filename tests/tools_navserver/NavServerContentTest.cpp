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
#include "tools/navserver/CityPois.h"
#include "tools/navserver/CityWorld.h"
#include "tools/navserver/NavServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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

// Sends the forms of the server-driven pages to an in-process NavServer and checks the content
// replies, whose place lists are read back with the client's XmlParser. The expected places are
// worked out separately, from a world made with the same seed and from the same category pack, so
// the seed must be shared by server and test. Replies pass through readReply, which splits the
// bytes into fields, and then documentPlaces, which turns the document into names and distances.
// Houses without a pack are tested by calling CdeckContent directly, and the page files are parsed
// from disk without a server.
constexpr uint32_t kSeed = 7;
using Bytes = std::vector<uint8_t>;

// A null buffer becomes an empty string, because std::string must not be built from a null
// pointer.
std::string utf8(const String& text) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    return bytes ? bytes.get() : "";
}

// A message of type 17 around body bytes the test made.
class RawForm final : public ServerMessage {
public:
    explicit RawForm(Bytes body) : body_(std::move(body)) {}
    // The bytes go out as they are, with no check of their fields, so a test can send a form that
    // FormMessage would not write.
    int32_t write(ByteStream& stream) const override {
        return stream.write(body_.data(), static_cast<int32_t>(body_.size()));
    }
    int32_t typeId() const override { return 17; }
    int32_t replyType() const override { return 0; }

private:
    Bytes body_;
};

// Parsing errors arrive here as texts rather than as a result of parseDocument, so a caller has to
// look at errors afterwards.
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
    // A record without an itemid is noted as an empty string, which makes the later comparison
    // fail instead of hiding the record. A location tag creates a place and attaches it to the
    // parser, and the outcome of attach decides whether parsing goes on.
    bool startTag(const String& name, const StringMap& attributes) override {
        if (name.equals("datarecord")) {
            const String* item = attributes.find(String("itemid"));
            itemIds.push_back(item != nullptr ? utf8(*item) : "");
        } else if (name.equals("location")) {
            // The places are held by pointer so that their addresses stay the same while the
            // vector grows; the parser has been given the earlier ones.
            places.push_back(std::make_unique<RichLocation>(context_));
            return places.back()->attach(parser_, name);
        }
        return true;
    }
    bool endTag(const String&) override { return true; }
    bool endDocument() override { return true; }
    bool text(const String& element, const String& text) override {
        // Keeps the text of the last screenparameter, which in a nearby document states how many
        // places are listed.
        if (element.equals("screenparameter")) count = utf8(text);
        return true;
    }
    // The reader is the root given to setInput and is not attached below another handler.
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
    // Steps until the parser answers -1. The cap of 100000 steps keeps a parser that makes no
    // progress from hanging the test.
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
        // The length is held against the bytes left before the buffer is made, so a corrupt length
        // fails here rather than causing a huge allocation.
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
    // A negative length means that the reply has no document, while 0 is a document that is
    // present but empty.
    out.hasDocument = documentLength >= 0;
    if (out.hasDocument) {
        if (documentLength > in.available()) return false;
        out.document.resize(static_cast<size_t>(documentLength));
        if (in.read(out.document.data(), documentLength) != 0) return false;
    }
    // Bytes left over count as a failure, so a field the reader does not know cannot pass
    // unnoticed.
    return in.available() == 0;
}

// A place a nearby reply lists: its name and its distance from the search's centre.
struct Listed {
    std::string name;
    int64_t distanceM = 0;
};

// The places of a nearby document, read as the pages' controller reads them, each measured
// from `from`.
std::vector<Listed> documentPlaces(const std::string& document, CityWorld::Point from) {
    std::vector<Listed> out;
    FakeCore core;
    ReportingOwner owner;
    XmlParser parser(owner, core.scheduler());
    RecordReader reader(parser, core.richLocationContext());
    parseDocument(parser, reader, document);
    EXPECT_TRUE(owner.errors.empty());
    // The count stated in the document must agree with the places really listed.
    EXPECT_EQ(reader.count, std::to_string(reader.places.size()));
    // Expects one record for each place, all with the item id "place".
    EXPECT_EQ(reader.itemIds, std::vector<std::string>(reader.places.size(), "place"));
    for (const auto& place : reader.places) {
        CityWorld::Point at;
        // The position has passed through the document as degrees, so the distance can differ
        // slightly from one taken in the world's metres. It is rounded to whole metres, and the
        // tests allow one metre for this.
        EXPECT_TRUE(CityWorld::toMetres(place->latitude, place->longitude, at));
        out.push_back({utf8(place->name), std::llround(std::hypot(at.x - from.x, at.y - from.y))});
    }
    return out;
}

// A house's name as the server lists it: its number and street.
std::string houseName(const CityWorld& world, const CityWorld::Address& address) {
    // The number comes first: number 12 in a street named Mill Lane gives "12 Mill Lane".
    return std::to_string(address.number) + " " +
           world.streets()[static_cast<size_t>(address.street)].name;
}

class NavServerContentTest : public ::testing::Test {
protected:
    static ServerOptions options() {
        ServerOptions options;
        options.port = 0;
        // The server's world and the fixture's world come from the same seed, so positions and
        // addresses found in one hold in the other.
        options.worldSeed = kSeed;
        options.resFolder = std::string(KELVOR_RUNTIME_ROOT) + "/res";
        return options;
    }

    // The nearby form as the page sends it: its text, its kind (none when null), the place
    // chosen around (none when null) and the page's location (none when null).
    std::unique_ptr<FormMessage> nearbyForm(const char* text, const char* kind,
                                            const CityWorld::Point* around,
                                            const CityWorld::Point* location) {
        auto form = std::make_unique<FormMessage>(core);
        form->setTarget(String(CdeckContent::kNearbyTarget));
        // The name is stored twice, as the key in the form's parameters and in the parameter
        // itself.
        const auto putText = [&](const char* name, const char* value) {
            auto parameter = std::make_unique<ScreenParameter>(core);
            parameter->setName(String(name));
            parameter->setText(String(value));
            form->parameters().put(String(name), SharedRef<ScreenParameter>(std::move(parameter)));
        };
        const auto putPlace = [&](const char* name, const CityWorld::Point& point) {
            auto where = std::make_unique<RichLocation>(core.richLocationContext());
            // World points are in metres while a place holds degrees, so the point is converted
            // before it is sent.
            EXPECT_TRUE(CityWorld::toDegrees(point, where->latitude, where->longitude));
            auto parameter = std::make_unique<ScreenParameter>(core);
            parameter->setName(String(name));
            parameter->setLocation(SharedRef<Location>(std::move(where)));
            form->parameters().put(String(name), SharedRef<ScreenParameter>(std::move(parameter)));
        };
        // The text is sent even when empty; the other three parameters are left out when null.
        putText("query", text);
        if (kind != nullptr) putText("category", kind);
        if (around != nullptr) putPlace("around", *around);
        if (location != nullptr) putPlace("location", *location);
        // The count is taken after the last parameter is in. A form with text, kind, chosen place
        // and location has 4.
        form->setCount(form->parameters().size());
        return form;
    }

    LoopbackClient::Heard send(std::unique_ptr<ServerMessage> message) {
        return client.exchange(SharedRef<ServerMessage>(std::move(message)));
    }

    // The places a nearby reply lists, with the distance of each from `from`.
    std::vector<Listed> nearbyPlaces(const LoopbackClient::Heard& heard, CityWorld::Point from) {
        EXPECT_TRUE(heard.done);
        // Requires exactly one answer, of type 26, before its bytes are read. Otherwise the empty
        // list returned comes along with a recorded failure.
        if (heard.answers.size() != 1 || heard.answers[0].first != 26) {
            ADD_FAILURE() << "no content reply";
            return {};
        }
        ContentAnswers reply;
        EXPECT_TRUE(readReply(heard.answers[0].second, reply));
        EXPECT_EQ(reply.contentName, CdeckContent::kNearbyPage);
        EXPECT_TRUE(reply.images.empty());
        EXPECT_TRUE(reply.hasDocument);
        return documentPlaces(reply.document, from);
    }

    // The order of these members matters, as they are initialised from top to bottom: the server
    // must exist before start() is called, and the client needs the port and the core. The server
    // is therefore started before a test body runs.
    NavServer server{options()};
    int32_t port = server.start();
    CityWorld world{kSeed};
    FakeCore core;
    LoopbackClient client{core.services, core.scheduler(), port};
};

// Whether category is ancestor or lies below it in the pack's tree.
bool under(const std::vector<CityPois::Category>& categories, int32_t category, int32_t ancestor) {
    // Climbs from category to its parent until ancestor is met. The number of steps is bounded by
    // the number of categories, so a loop in the parent links ends with false.
    for (size_t steps = 0; steps <= categories.size(); ++steps) {
        if (category == ancestor) return true;
        const auto up = std::find_if(categories.begin(), categories.end(),
                                     [&](const CityPois::Category& c) { return c.id == category; });
        // An id that is not in the list ends the climb, which also covers a parent id that names
        // no category.
        if (up == categories.end()) return false;
        category = up->parent;
    }
    return false;
}

std::string lowered(std::string text) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes of UTF-8 text can be where char is signed.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// For each case the wanted places are filtered from the pack by kind and text. The reply must then
// have the right size, name wanted places alone, be sorted by distance and leave out none that is
// clearly nearer.
TEST_F(NavServerContentTest, ANearbyFormListsTheNamedPlacesOfItsKindAndTextAroundThePlaceChosen) {
    ASSERT_GT(port, 0);
    ASSERT_TRUE(client.openSession());
    CityPois pois(world);
    // This is the file in the server's own resource folder, so both sides know the same places.
    ASSERT_TRUE(pois.loadPack(options().resFolder + "/poi.bin"));
    // The place chosen is the last sampled address, while the form also carries the centre as the
    // page's location. A server that measured from the wrong one would give a different order.
    const CityWorld::Point far =
        world.sampleAddresses(CdeckContent::kCandidates).back().place.house;
    const CityWorld::Point centre = world.centre();

    struct Case {
        const char* name;
        const char* text;
        const char* kind;  // null: the form has no kind
        const CityWorld::Point* around;
        int32_t category;  // the kind's category; 0 any; -1 none (nothing is found)
    };
    const Case cases[] = {
        {"food by its text, around the place chosen", "cafe", "food", &far, 100},
        {"the text's letter case is ignored", "KINGS", "shops", &far, 400},
        {"fuel without a text", "", "fuel", &far, 201},
        {"around the page's location when nothing is chosen", "", "food", nullptr, 100},
        {"a form without a kind finds every kind", "park", nullptr, &far, 0},
        {"a text no place of the kind holds", "cafe", "fuel", &far, -1},
        {"a kind the form does not offer", "", "museums", &far, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The chosen place takes precedence over the page's location, which serves when nothing is
        // chosen.
        const CityWorld::Point from = c.around != nullptr ? *c.around : centre;
        const std::vector<Listed> listed =
            nearbyPlaces(send(nearbyForm(c.text, c.kind, c.around, &centre)), from);
        // The places the form asks for, by name.
        std::vector<const CityPois::Poi*> wanted;
        for (const CityPois::Poi& poi : pois.pois()) {
            // Category 0 accepts every place and -1 accepts none; a positive one takes in the
            // categories below it too.
            const bool ofKind =
                c.category == 0 ||
                (c.category > 0 && under(pois.categories(), poi.category, c.category));
            // Both sides are lowered, so "KINGS" finds a name written "Kings". An empty text is
            // found at position 0 of any name and filters nothing out.
            if (ofKind && lowered(poi.name).find(lowered(c.text)) != std::string::npos) {
                wanted.push_back(&poi);
            }
        }
        ASSERT_EQ(listed.size(), std::min<size_t>(wanted.size(), CdeckContent::kNearbyPlaces));
        // There must be more matches than the reply can list; otherwise the check that the nearest
        // ones were chosen would prove nothing.
        if (c.category != -1) {
            ASSERT_GT(wanted.size(), listed.size());
        }
        for (size_t i = 0; i < listed.size(); ++i) {
            const auto poi = std::find_if(wanted.begin(), wanted.end(),
                                          [&](const auto* p) { return p->name == listed[i].name; });
            EXPECT_NE(poi, wanted.end()) << listed[i].name;
            if (i > 0) {
                // Equal distances are allowed, as rounding to metres can make two places tie.
                EXPECT_LE(listed[i - 1].distanceM, listed[i].distanceM);
            }
        }
        // No place asked for lies nearer than the last one listed.
        for (const CityPois::Poi* poi : wanted) {
            const bool shown = std::any_of(listed.begin(), listed.end(),
                                           [&](const Listed& l) { return l.name == poi->name; });
            if (!shown && !listed.empty()) {
                const double d = std::hypot(poi->point.x - from.x, poi->point.y - from.y);
                // The added metre absorbs the rounding on both sides: a place at 250.4 m rounds to
                // 250 and still passes when the last one listed is at 251.
                EXPECT_GE(std::llround(d) + 1, listed.back().distanceM) << poi->name;
            }
        }
    }
    const std::vector<std::string> log = server.requestLog();
    EXPECT_NE(log.back().find("type=17"), std::string::npos);
    // The last case sent has a text, a kind, a chosen place and a location, hence 4 parameters.
    EXPECT_NE(log.back().find("target=nearby parameters=4"), std::string::npos) << log.back();
}

// A world without named places (the server run without a category pack) lists its houses by
// their address, those whose address holds the form's text, nearest first.
TEST(NearbyWithoutNamedPlacesTest, HousesHoldingTheTextAroundTheFormsLocation) {
    const CityWorld world(kSeed);
    // No pack is loaded into it, so it offers no named places and the answer has to fall back on
    // houses.
    const CityPois none(world);
    const std::vector<CityWorld::Address> addresses =
        world.sampleAddresses(CdeckContent::kCandidates);
    // This refers into addresses, which must stay unchanged as long as far and the lambda below
    // are used.
    const CityWorld::Address& far = addresses.back();
    const std::string street = world.streets()[static_cast<size_t>(far.street)].name;

    // Builds the form as already decoded and asks CdeckContent directly, without server or wire.
    // The far house is both the form's location and the point from which distances are measured.
    const auto answer = [&](const std::string& text) {
        CdeckFormBody form;
        form.target = String(CdeckContent::kNearbyTarget);
        CdeckFormBody::Parameter query;
        query.name = String("query");
        // The type goes with the field filled in: 4 with text here, 5 with the place below.
        query.type = 4;
        query.text = String(text.c_str());
        CdeckFormBody::Parameter location;
        location.name = String("location");
        location.type = 5;
        location.place.kind = 11;
        EXPECT_TRUE(CityWorld::toDegrees(far.place.house, location.place.latitude,
                                         location.place.longitude));
        form.parameters = {query, location};
        ContentAnswers reply;
        std::string error;
        EXPECT_TRUE(CdeckContent(world, none).answer(form, reply, error)) << error;
        return documentPlaces(reply.document, far.place.house);
    };

    // An empty text is held by every address, so the list is filled up to its limit.
    const std::vector<Listed> all = answer("");
    ASSERT_EQ(all.size(), static_cast<size_t>(CdeckContent::kNearbyPlaces));
    // The house itself comes first, the rest nearest first.
    EXPECT_EQ(all[0].name, houseName(world, far));
    // The house is measured from itself, yet its position went through degrees and back, so up to
    // one metre is accepted.
    EXPECT_LE(all[0].distanceM, 1);
    for (size_t i = 1; i < all.size(); ++i) EXPECT_LE(all[i - 1].distanceM, all[i].distanceM);

    // The street is sent in lower case although addresses are listed in their own spelling, which
    // shows that letter case is ignored.
    const std::vector<Listed> onStreet = answer(lowered(street));
    ASSERT_FALSE(onStreet.empty());
    size_t sampled = 0;
    for (const CityWorld::Address& address : addresses) {
        // Counts matches among the same sampled addresses the answer is expected to draw on; a
        // comparison that holds adds 1.
        sampled += lowered(houseName(world, address)).find(lowered(street)) != std::string::npos;
    }
    EXPECT_EQ(onStreet.size(), std::min<size_t>(sampled, CdeckContent::kNearbyPlaces));
    for (const Listed& place : onStreet) EXPECT_NE(place.name.find(street), std::string::npos);
    EXPECT_TRUE(answer("no such street").empty());
}

TEST_F(NavServerContentTest, OffersComeAsAPictureWithoutDocument) {
    ASSERT_TRUE(client.openSession());
    // The offers form needs no parameters; its target alone selects the content.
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
    // The first four bytes of the PNG signature are enough to show that the image is a picture
    // file and not text.
    const Bytes signature{0x89, 'P', 'N', 'G'};
    EXPECT_EQ(Bytes(reply.images[0].bytes.begin(), reply.images[0].bytes.begin() + 4), signature);
}

TEST_F(NavServerContentTest, BadFormsGetAnErrorChunkAndTheServerGoesOn) {
    ASSERT_TRUE(client.openSession());
    // A well-formed form for a target without content gets its own error code, different from the
    // one for a form that cannot be read.
    auto unknown = std::make_unique<FormMessage>(core);
    unknown->setTarget(String("weather"));
    const LoopbackClient::Heard none = send(std::move(unknown));
    EXPECT_TRUE(none.failed);
    EXPECT_EQ(none.code, NavServer::kErrNoContent);

    const CityWorld::Point centre = world.centre();
    ByteStream written(64);
    // The client's own class writes the valid form, and the broken ones below are derived from its
    // bytes.
    ASSERT_EQ(nearbyForm("cafe", "food", nullptr, &centre)->write(written), ByteStream::kOk);
    const Bytes whole(written.readPointer(), written.readPointer() + written.available());
    // Tries each shorter length from 0, an empty body, to one byte less than the whole. No
    // beginning of the form may be taken for a complete one.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        const LoopbackClient::Heard heard =
            send(std::make_unique<RawForm>(Bytes(whole.begin(), whole.begin() + cut)));
        EXPECT_TRUE(heard.failed);
        EXPECT_EQ(heard.code, NavServer::kErrBadRequest);
    }
    Bytes longer = whole;
    // One byte too many is refused as well, so a form has to be used up exactly.
    longer.push_back(0);
    EXPECT_EQ(send(std::make_unique<RawForm>(longer)).code, NavServer::kErrBadRequest);
    // Sent in the session opened at the start, after all the refused forms: the errors must have
    // ended neither the session nor the server.
    const LoopbackClient::Heard good = send(std::make_unique<RawForm>(whole));
    EXPECT_TRUE(good.done);
    ASSERT_EQ(good.answers.size(), 1u);
    EXPECT_EQ(good.answers[0].first, 26);
}

TEST(CdeckPackTest, EveryPageReadsWithTheProgramsParserAndAnIndependentOne) {
    namespace fs = std::filesystem;
    // The pages are read from the source tree, not from the runtime resources that the server
    // tests use.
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
        // Each page gets a new owner, parser and reader, so an error is reported under the page
        // that caused it.
        ReportingOwner owner;
        XmlParser parser(owner, core.scheduler());
        RecordReader reader(parser, core.richLocationContext());
        parseDocument(parser, reader, text.str());
        EXPECT_TRUE(owner.errors.empty()) << (owner.errors.empty() ? "" : owner.errors[0]);
        // The quotes keep a path with spaces together in the shell. xmllint must be installed, as
        // a command that cannot be found also gives a non-zero status and fails the test.
        const std::string command = "xmllint --noout '" + entry.path().string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    // Without this a folder holding no pages would pass with nothing checked.
    EXPECT_GE(pages, 4);
}

}  // namespace
}  // namespace kelvor
