/*
 * Checks a place that fills itself from XML, writes itself to a byte stream and reads itself back.
 * While parsing, the root handler attaches a new place to the parser at each "location" tag; the
 * place then receives the nested elements until its own end tag, when the parser returns to the
 * root. The stream tests compare exact bytes, read them back, and feed in damaged records. A fake
 * context supplies pictures and remembers requests, so the tests can tell which source an icon
 * came from.
 */
#include "foundation/RichLocation.h"

#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/RichLocationContext.h"
#include "foundation/Scheduler.h"
#include "foundation/String.h"
#include "foundation/XmlParser.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LocationFakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelvor {
namespace {

// Holds pictures by name for the screen content and records every image asked for.
class FakeRichContext : public RichLocationContext {
public:
    int32_t contextValue() const override { return base.contextValue(); }
    const TextSource* textSource() const override { return base.textSource(); }
    const CoordinateFormatter* coordinateFormatter() const override {
        return base.coordinateFormatter();
    }
    void getImage(SharedRef<Image>& out, int32_t imageId, int32_t variant) override {
        base.getImage(out, imageId, variant);
    }
    void getCdeckImage(SharedRef<Image>& out, const String& name) override {
        // The conversion can yield no buffer, so such a name is logged as "(null)" and skips the
        // map lookup.
        const std::unique_ptr<char[]> key = name.toMultiByte();
        cdeckRequests.push_back(key ? key.get() : "(null)");
        const auto found = key ? images.find(key.get()) : images.end();
        // On a miss, out is left as the caller passed it. The place's fallback to its default
        // picture is tested through this, so the fake must not put anything in out here.
        if (found != images.end()) {
            out = found->second;
        }
    }

    // Public because the tests read its list of catalogue requests and also hand it to a plain
    // AppLocation as context.
    FakeLocationContext base;
    std::map<std::string, SharedRef<Image>> images;
    std::vector<std::string> cdeckRequests;
};

class IgnoringOwner : public XmlParserOwner {
public:
    void showCdeckText(const String& text) override { texts.push_back(text); }
    std::vector<String> texts;
};

// The root of a document: hands each "location" element to a new place, as a screen's data
// record does, and records the tags it still sees itself.
class PlaceListHandler : public XmlHandler {
public:
    PlaceListHandler(XmlParser& parser, RichLocationContext& context)
        : parser_(parser), context_(context) {}
    bool begin(int32_t, int32_t) override { return true; }
    bool startTag(const String& name, const StringMap&) override {
        tags.push_back(name.toMultiByte().get());
        // The place makes itself the parser's current handler inside attach. From then on its
        // child elements go to it and not to this handler, which is why tags holds neither "name"
        // nor the closing "/location".
        if (name.equals("location")) {
            places.push_back(std::make_unique<RichLocation>(context_));
            EXPECT_TRUE(places.back()->attach(parser_, name));
        }
        return true;
    }
    bool endTag(const String& name) override {
        tags.push_back(std::string("/") + name.toMultiByte().get());
        return true;
    }
    bool endDocument() override {
        ended = true;
        return true;
    }
    bool text(const String&, const String&) override { return true; }
    bool attach(XmlParser&, const String&) override { return false; }

    // Held by pointer so that a place keeps its address when the vector grows; the parser refers
    // to an attached place by address.
    std::vector<std::unique_ptr<RichLocation>> places;
    std::vector<std::string> tags;
    bool ended = false;

private:
    XmlParser& parser_;
    RichLocationContext& context_;
};

// Makes a null string visible as "(null)", so that in a comparison it differs from an empty one.
std::string utf8(const String& text) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    return bytes ? bytes.get() : "(null)";
}

// Copies the fields into a sorted map, so two places compare the same whatever order forEach
// visits their fields in.
std::map<std::string, std::string> fieldsOf(const RichLocation& place) {
    std::map<std::string, std::string> out;
    place.fields.forEach(
        [&out](const String& key, const String& value) { out[utf8(key)] = utf8(value); });
    return out;
}

// Gives a value to every member that the stream form carries, with exactly one extra field. A test
// that expects a member to be cleared or restored can therefore not pass on a default value.
void fill(RichLocation& place) {
    place.name = "Louvre";
    place.latitude = 48860600;
    place.longitude = 2337600;
    place.text7 = "Museum, Rue de Rivoli";
    place.title = "Museum";
    place.phoneNumber = "+33 1 40 20 50 50";
    place.image = "louvre";
    place.fields.put(String("opening"), String("9-18"));
}

TEST(RichLocationTest, ReadsItsLocationElement) {
    FakeClock clock;
    Scheduler scheduler(clock);
    IgnoringOwner owner;
    XmlParser parser(owner, scheduler);
    FakeRichContext context;
    PlaceListHandler root(parser, context);
    // The input mixes in the harder cases: spaces around the longitude, an entity in the full
    // description, a field element spelled with a capital F and lacking a name attribute, and an
    // unknown element. The trailing "after" element shows who handles tags once the place is
    // finished.
    const std::string document =
        "<results><location>"
        "<name>Tour Eiffel</name><img>eiffel</img><phoneNumber>+33 892</phoneNumber>"
        "<latitude>48856000</latitude><longitude> 2352000 </longitude>"
        "<shortDescription>Tower</shortDescription><fullDescription>Champ de Mars &amp; "
        "more</fullDescription>"
        "<locationfield name='opening'>9-18</locationfield><locationField>no name</locationField>"
        "<locationfield name='url'>http://x/?a=1</locationfield><unknown>ignored</unknown>"
        "</location><after/></results>";
    (void)parser.setInput(
        root, std::make_unique<ByteStream>(document.data(), static_cast<int32_t>(document.size())));
    // Parsing goes in steps, and -1 tells that there is nothing more to parse.
    while (parser.parseStep() != -1) {
    }
    EXPECT_TRUE(owner.texts.empty());
    EXPECT_TRUE(root.ended);
    // The place gives the parser back at its end tag: the root sees what follows.
    EXPECT_EQ(root.tags,
              (std::vector<std::string>{"results", "location", "after", "/after", "/results"}));
    ASSERT_EQ(root.places.size(), 1u);
    const RichLocation& place = *root.places[0];
    EXPECT_EQ(place.kind, RichLocation::kKindRich);
    EXPECT_EQ(place.classTag(), 0);
    EXPECT_EQ(place.contextValue(), 77);
    EXPECT_EQ(utf8(place.name), "Tour Eiffel");
    EXPECT_EQ(utf8(place.image), "eiffel");
    EXPECT_EQ(utf8(place.phoneNumber), "+33 892");
    EXPECT_EQ(place.latitude, 48856000);
    EXPECT_EQ(place.longitude, 2352000);
    EXPECT_EQ(utf8(place.title), "Tower");
    EXPECT_EQ(utf8(place.text7), "Champ de Mars & more");
    // The field without a name attribute is kept under the empty key, and the unknown element
    // leaves no trace.
    EXPECT_EQ(fieldsOf(place),
              (std::map<std::string, std::string>{
                  {"opening", "9-18"}, {"", "no name"}, {"url", "http://x/?a=1"}}));
}

TEST(RichLocationTest, AttachesOnlyToLocationElements) {
    FakeClock clock;
    Scheduler scheduler(clock);
    IgnoringOwner owner;
    XmlParser parser(owner, scheduler);
    FakeRichContext context;
    PlaceListHandler root(parser, context);
    (void)parser.setInput(root, std::make_unique<ByteStream>(16));
    RichLocation place(context);
    // A refused attach must leave the parser's current handler as it was; otherwise the root would
    // lose the rest of the document.
    EXPECT_FALSE(place.attach(parser, String("place")));
    EXPECT_EQ(parser.current(), &root);
    EXPECT_TRUE(place.attach(parser, String("location")));
    EXPECT_EQ(parser.current(), &place);
    // The end tag of a child element keeps the place in charge. Only the end of "location" itself
    // hands the parser back to the handler that was current before.
    EXPECT_TRUE(place.endTag(String("name")));
    EXPECT_EQ(parser.current(), &place);
    EXPECT_TRUE(place.endTag(String("location")));
    EXPECT_EQ(parser.current(), &root);
    // A place handles one element inside a document, so it refuses the calls that open and close a
    // whole document.
    EXPECT_FALSE(place.begin(1, '"'));
    EXPECT_FALSE(place.endDocument());
}

TEST(RichLocationTest, TextsByRole) {
    FakeRichContext context;
    RichLocation place(context);
    place.name = "Louvre";
    EXPECT_EQ(utf8(place.titleText(true)), "Louvre");
    // The title counts as missing both when it was never set, as above, and when it is empty; in
    // either case the name stands in for it.
    place.title = "";
    EXPECT_EQ(utf8(place.titleText(false)), "Louvre");
    place.title = "Museum";
    EXPECT_EQ(utf8(place.titleText(true)), "Museum");
    place.phoneNumber = "+33 1";
    place.text7 = "Rue de Rivoli";
    EXPECT_EQ(utf8(place.extraText()), "+33 1");
    EXPECT_EQ(utf8(place.detailText()), "Rue de Rivoli");
    EXPECT_EQ(utf8(place.displayText(true)), "Rue de Rivoli");

    fill(place);
    // The stream form and fill leave value1 out, so it is set here to give clear something to
    // reset.
    place.value1 = 4;
    place.clear();
    EXPECT_EQ(place.kind, RichLocation::kKindRich);
    // Clearing makes the texts null, not merely empty. The kind survives, since it tells what the
    // object is and not what it holds.
    for (const String* text :
         {&place.name, &place.phoneNumber, &place.image, &place.text7, &place.title}) {
        EXPECT_TRUE(text->isNull());
    }
    EXPECT_EQ(place.fields.size(), 0);
    EXPECT_EQ(place.latitude, Location::kUnset);
    EXPECT_EQ(place.value1, Location::kUnset);
}

TEST(RichLocationTest, WritesItsOwnStreamForm) {
    FakeRichContext context;
    RichLocation place(context);
    fill(place);
    ByteStream stream(64);
    ASSERT_EQ(place.writeTo(stream, true, false), ByteStream::kOk);
    // The layout is the kind 15, the class tag 0, the name, latitude and longitude, then text7,
    // title, phone number and image, and last a count byte followed by that many key and value
    // pairs. Changing this order breaks reading of records already stored.
    Bytes expected;
    expected.byte(15).byte(0).text("Louvre").int32(48860600).int32(2337600);
    expected.text("Museum, Rue de Rivoli").text("Museum").text("+33 1 40 20 50 50").text("louvre");
    expected.byte(1).text("opening").text("9-18");
    EXPECT_EQ(unreadBytes(stream), expected.bytes());

    int8_t kind = 0;
    // readFrom starts at the class tag, so the caller has to take the kind byte off first. It
    // normally needs that byte to choose which type to create.
    ASSERT_EQ(stream.readByte(kind), ByteStream::kOk);
    RichLocation copy(context);
    ASSERT_EQ(copy.readFrom(stream, true, false), ByteStream::kOk);
    EXPECT_EQ(stream.available(), 0);
    EXPECT_TRUE(copy.equals(place));
    EXPECT_TRUE(place.equals(copy));
    EXPECT_EQ(fieldsOf(copy), fieldsOf(place));
}

TEST(RichLocationTest, WrittenAsLocationReadsBackWithKind3) {
    FakeRichContext context;
    RichLocation place(context);
    fill(place);
    ByteStream stream(64);
    // The last argument asks for the plain location form: the record starts with kind 3 and a
    // plain AppLocation can read it to the end. The kind is changed in the record alone, so the
    // place itself must still be rich afterwards.
    ASSERT_EQ(place.writeTo(stream, true, true), ByteStream::kOk);
    EXPECT_EQ(place.kind, RichLocation::kKindRich);
    int8_t kind = 0;
    ASSERT_EQ(stream.readByte(kind), ByteStream::kOk);
    EXPECT_EQ(kind, 3);
    AppLocation plain(context.base, kind);
    ASSERT_EQ(plain.readFrom(stream, true, false), ByteStream::kOk);
    EXPECT_EQ(stream.available(), 0);
    EXPECT_EQ(plain.latitude, 48860600);
    EXPECT_EQ(utf8(plain.text7), "Museum, Rue de Rivoli");
    EXPECT_EQ(utf8(plain.title), "Museum");
}

// More fields than the count byte can hold: the record stays readable and keeps 255.
TEST(RichLocationTest, FieldCountIsCappedAtWhatItsByteHolds) {
    FakeRichContext context;
    RichLocation place(context);
    // 300 entries are 45 more than a count byte can express.
    for (int32_t i = 0; i < 300; ++i) {
        place.fields.put(String(String("f"), i), String(i));
    }
    ByteStream stream(64);
    ASSERT_EQ(place.writeTo(stream, false, false), ByteStream::kOk);
    // The marker shows that the count and the pairs written agree. If all 300 pairs were written
    // under a count of 255, the reader would stop after 255 and the next byte would belong to the
    // 256th pair instead of being 0x5A.
    ASSERT_EQ(stream.writeByte(0x5A), ByteStream::kOk);  // whatever the file holds next
    int8_t kind = 0;
    ASSERT_EQ(stream.readByte(kind), ByteStream::kOk);
    RichLocation copy(context);
    ASSERT_EQ(copy.readFrom(stream, false, false), ByteStream::kOk);
    EXPECT_EQ(copy.fields.size(), RichLocation::kMaxStoredFields);
    copy.fields.forEach([&](const String& key, const String& value) {
        // Which 255 fields survive is left open; each one that does must still carry its original
        // value.
        const String* original = place.fields.find(key);
        ASSERT_NE(original, nullptr);
        EXPECT_TRUE(original->equals(value));
    });
    uint8_t next = 0;
    ASSERT_EQ(stream.readByte(next), ByteStream::kOk);
    EXPECT_EQ(next, 0x5A);
}

TEST(RichLocationTest, FailedReadLeavesAClearedPlace) {
    FakeRichContext context;
    RichLocation source(context);
    fill(source);
    ByteStream full(64);
    ASSERT_EQ(source.writeTo(full, true, false), ByteStream::kOk);
    const std::vector<uint8_t> bytes = unreadBytes(full);

    std::vector<std::vector<uint8_t>> records;
    // Cut after the kind byte at every length short of the whole record.
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        records.emplace_back(bytes.begin() + 1, bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    }
    // This record is complete, but its class tag is 3 where a rich place expects 0, so it must be
    // refused for its content and not for its length.
    std::vector<uint8_t> otherClass(bytes.begin() + 1, bytes.end());
    otherClass[0] = 3;
    records.push_back(otherClass);

    for (const std::vector<uint8_t>& record : records) {
        RichLocation place(context);
        // Filled beforehand so that the checks below prove that a failed read wipes the old
        // contents, and does not leave them mixed with whatever was read before the failure.
        fill(place);
        ByteStream stream(record.data(), static_cast<int32_t>(record.size()));
        EXPECT_NE(place.readFrom(stream, true, false), ByteStream::kOk) << record.size();
        EXPECT_EQ(place.kind, RichLocation::kKindRich);
        EXPECT_TRUE(place.name.isNull()) << record.size();
        EXPECT_TRUE(place.image.isNull()) << record.size();
        EXPECT_EQ(place.latitude, Location::kUnset) << record.size();
        EXPECT_EQ(place.fields.size(), 0) << record.size();
    }
}

TEST(RichLocationTest, EqualityCountsEveryFieldBothWays) {
    FakeRichContext context;
    RichLocation place(context);
    fill(place);
    // clone returns the base type, so the cast below also proves that the copy is a full
    // RichLocation and not a cut-down Location.
    const std::unique_ptr<Location> copy = place.clone();
    ASSERT_TRUE(copy->equals(place));
    auto* richCopy = dynamic_cast<RichLocation*>(copy.get());
    ASSERT_NE(richCopy, nullptr);
    EXPECT_EQ(fieldsOf(*richCopy), fieldsOf(place));
    EXPECT_EQ(richCopy->contextValue(), 77);

    // Now the copy has one field more. A comparison that merely looked up its own fields in the
    // other place would still call them equal from the smaller side, so both directions are tried.
    richCopy->fields.put(String("url"), String("http://x"));
    EXPECT_FALSE(place.equals(*richCopy));
    EXPECT_FALSE(richCopy->equals(place));
    richCopy->fields.clear();
    // Same key and same number of fields, but a different value.
    richCopy->fields.put(String("opening"), String("10-18"));
    EXPECT_FALSE(place.equals(*richCopy));
    richCopy->fields.put(String("opening"), String("9-18"));
    richCopy->phoneNumber = "+33 2";
    EXPECT_FALSE(place.equals(*richCopy));

    // The kind is the same on purpose: an equal kind number does not make a plain location equal
    // to a rich one.
    AppLocation other(context.base, RichLocation::kKindRich);
    EXPECT_FALSE(place.equals(other));
}

TEST(RichLocationTest, IconIsTheScreenPictureElseTheDefault) {
    FakeRichContext context;
    const SharedRef<Image> picture = SharedRef<Image>(std::make_unique<CatalogueImage>(300));
    context.images["eiffel"] = picture;
    RichLocation place(context);
    place.image = "eiffel";
    SharedRef<Image> out;
    place.icon(out, false);
    EXPECT_TRUE(out == picture);
    // The screen's own picture was found, so the catalogue must not have been asked.
    EXPECT_TRUE(context.base.imageRequests.empty());

    place.image = "missing";
    // The fake leaves out alone on a miss, so the picture from the first call has to be dropped
    // for the fallback to be visible.
    out.reset();
    place.icon(out, false);
    ASSERT_FALSE(out.isEmpty());
    EXPECT_EQ(out->getWidth(), RichLocation::kDefaultImageId);  // the catalogue fake's mark
    EXPECT_EQ(context.cdeckRequests, (std::vector<std::string>{"eiffel", "missing"}));
    EXPECT_EQ(context.base.imageRequests,
              (std::vector<FakeLocationContext::ImageRequest>{{RichLocation::kDefaultImageId, 0}}));
}

TEST(RichLocationTest, FitTextsCutsEveryTextItWritesToWhatItsFormHolds) {
    FakeRichContext context;
    RichLocation location(context);
    // 70000 characters exceed the 65535 that a text in the stream form may take, so each member
    // must be shortened before it is written.
    const String longText(std::string(70000, 'x').c_str());
    for (String* text : {&location.name, &location.phoneNumber, &location.image,
                         &location.text7, &location.title}) {
        *text = longText;
    }
    // The key is too long as well as the value, so fitTexts has to replace the entry under a
    // shortened key.
    location.fields.put(longText, longText);
    location.fitTexts();
    ByteStream stream(64);
    ASSERT_EQ(location.writeTo(stream, true, false), ByteStream::kOk);
    int8_t kind = 0;
    ASSERT_EQ(stream.readByte(kind), ByteStream::kOk);
    RichLocation back(context);
    // Reading back without an error shows that the length stored for each text matches the bytes
    // that follow it.
    ASSERT_EQ(back.readFrom(stream, true, true), ByteStream::kOk);
    EXPECT_EQ(back.image.length(), ByteStream::kMaxTextBytes);
    // The lookup succeeds only if the key was cut to exactly 65535 characters. Each x takes one
    // byte, so characters and bytes can be compared directly here.
    const String key(std::string(65535, 'x').c_str());
    EXPECT_EQ(back.fields.get(key).length(), ByteStream::kMaxTextBytes);
}

}  // namespace
}  // namespace kelvor
