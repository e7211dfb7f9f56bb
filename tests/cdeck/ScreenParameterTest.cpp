/*
 * Checks how a screen parameter gets its value and how it turns into bytes and back. Values come
 * in three ways: from raw bytes through readBack, from setters, and from XML, where the parser
 * drives ParameterList and that root starts one parameter per element. written() then serialises a
 * parameter, with or without the kind flag, so that a test can compare bytes or feed them to
 * readBack again. The flag must be the same on both sides of such a round trip, since places are
 * written differently with and without it.
 */
#include "cdeck/ScreenParameter.h"

#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/RichLocation.h"
#include "foundation/StoredLocation.h"
#include "foundation/XmlParser.h"
#include "tests/support/LocationFakes.h"
#include "tests/support/ui/FakeCore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kelvor {
namespace {

// A String that yields no bytes becomes the visible text "(null)", because building a std::string
// from a null pointer is undefined.
std::string utf8(const String& text) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    return bytes ? bytes.get() : "(null)";
}

class QuietOwner : public XmlParserOwner {
public:
    void showCdeckText(const String&) override {}
};

// A page's root: hands each "screenparameter" element to a new parameter.
class ParameterList : public XmlHandler {
public:
    // Both references are kept, so the parser and the core have to outlive this root.
    ParameterList(XmlParser& parser, NavigatorCore& core) : parser_(parser), core_(core) {}
    bool begin(int32_t, int32_t) override { return true; }
    // Returns true even when a parameter refuses its element, so parsing goes on to the later
    // elements. The refusal is kept in begun, at the same index as the parameter in parameters.
    bool startTag(const String& name, const StringMap& attributes) override {
        if (!name.equals("screenparameter")) {
            return true;
        }
        // Holding each parameter by pointer keeps its address unchanged when the vector grows
        // during the parse.
        parameters.push_back(std::make_unique<ScreenParameter>(core_));
        begun.push_back(parameters.back()->begin(parser_, name, attributes));
        return true;
    }
    bool endTag(const String& name) override {
        // Each parameter pops itself at its end tag, so the root sees its own end.
        rootEnded = rootEnded || name.equals("screen");
        return true;
    }
    bool endDocument() override { return true; }
    bool text(const String&, const String&) override { return true; }
    bool attach(XmlParser&, const String&) override { return false; }

    bool rootEnded = false;
    std::vector<std::unique_ptr<ScreenParameter>> parameters;
    std::vector<bool> begun;

private:
    XmlParser& parser_;
    NavigatorCore& core_;
};

class ScreenParameterTest : public ::testing::Test {
protected:
    // The order of these four members matters: the parser is built from owner and core, and the
    // root from the parser and core.
    FakeCore core;
    QuietOwner owner;
    XmlParser parser{owner, core.scheduler()};
    ParameterList root{parser, core};

    // A failed ASSERT leaves only this helper, not the calling test, so the caller still has to
    // check the number of parameters before it indexes them.
    void parse(const std::string& document) {
        ASSERT_TRUE(parser.setInput(
            root,
            std::make_unique<ByteStream>(document.data(), static_cast<int32_t>(document.size()))));
        // The work is all in the condition: each call handles one step of the input, until -1 ends
        // the loop.
        while (parser.parseStep() != -1) {
        }
        // Set only by the end tag of "screen", so it shows that the parse got through the whole
        // page and that the parameters handed control back to the root.
        ASSERT_TRUE(root.rootEnded);
    }

    static std::vector<uint8_t> written(const ScreenParameter& parameter, bool withKind) {
        ByteStream stream(16);
        EXPECT_EQ(parameter.writeTo(stream, withKind), ByteStream::kOk);
        return unreadBytes(stream);
    }

    // Reads one parameter and checks the status the caller expects. The parameter is returned
    // after a failed read too, so a test can look at what the failure left in it. Only a
    // successful read has to use up every byte; a failed one may stop anywhere.
    std::unique_ptr<ScreenParameter> readBack(const std::vector<uint8_t>& bytes, bool withKind,
                                              int32_t expectedStatus = ByteStream::kOk) {
        ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        auto parameter = std::make_unique<ScreenParameter>(core);
        EXPECT_EQ(parameter->readFrom(stream, withKind), expectedStatus);
        if (expectedStatus == ByteStream::kOk) {
            EXPECT_EQ(stream.available(), 0);
        }
        return parameter;
    }
};

// The bytes of a parameter "Field" of type and value, as history files and forms hold them.
std::vector<uint8_t> fieldBytes(int8_t type, const std::vector<uint8_t>& value) {
    // Gives the name, one type byte and then the value exactly as passed, with no length added.
    // Type 0 with {0x00, 0x01} therefore ends in 00 00 01, which is how a cut value is made.
    Bytes bytes;
    bytes.text("Field").byte(type);
    for (const uint8_t b : value) {
        bytes.byte(b);
    }
    return bytes.bytes();
}

// Numbers are stored high byte first in two's complement: -300 as a short is 65536 - 300 = 65236,
// or fe d4. A text starts with a two-byte length that counts UTF-8 bytes, not characters, so the
// four letters of the text case have length 5. The kind flag changes nothing for these types.
TEST_F(ScreenParameterTest, PlainValuesReadAndWriteTheSameBytesWithAndWithoutKind) {
    const struct {
        int8_t type;
        int32_t number;    // types 0-3
        const char* text;  // type 4
        std::vector<uint8_t> value;
    } cases[] = {
        {ScreenParameter::kTypeInt, -2, nullptr, {0xff, 0xff, 0xff, 0xfe}},
        {ScreenParameter::kTypeFlag, 1, nullptr, {0x01}},
        {ScreenParameter::kTypeShort, -300, nullptr, {0xfe, 0xd4}},
        {ScreenParameter::kTypeByte, -5, nullptr, {0xfb}},
        {ScreenParameter::kTypeText, 0, "Caf\xc3\xa9", {0x00, 0x05, 'C', 'a', 'f', 0xc3, 0xa9}},
    };
    for (const auto& c : cases) {
        for (const bool withKind : {false, true}) {
            // The cast makes the trace print a number; an int8_t would go out as a character.
            SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " withKind " << withKind);
            const std::vector<uint8_t> bytes = fieldBytes(c.type, c.value);
            const auto parameter = readBack(bytes, withKind);
            EXPECT_EQ(utf8(parameter->name()), "Field");
            EXPECT_EQ(parameter->type(), c.type);
            ASSERT_TRUE(parameter->hasValue());
            if (c.type == ScreenParameter::kTypeText) {
                EXPECT_EQ(utf8(parameter->textValue()), c.text);
            } else {
                EXPECT_EQ(parameter->intValue(), c.number);
            }
            EXPECT_EQ(written(*parameter, withKind), bytes);
            // A clone has to write the same bytes as its source, which covers name, type and value
            // in one comparison.
            EXPECT_EQ(written(*parameter->clone(), withKind), bytes);
        }
    }
}

// Uses the form with the kind, from which each of the three place classes has to come back as its
// own class and not as a plain Location.
TEST_F(ScreenParameterTest, PlacesOfEachClassReadBackFromAHistoryForm) {
    auto app = std::make_unique<AppLocation>(core.richLocationContext(), 11);
    app->latitude = 51500000;
    app->longitude = -120000;
    app->title = String("Here");
    auto stored = std::make_unique<StoredLocation>(core.richLocationContext());
    stored->text3 = String("London");
    stored->text7 = String("Shop");
    stored->latitude = 1;
    stored->longitude = 2;
    auto rich = std::make_unique<RichLocation>(core.richLocationContext());
    rich->name = String("Cafe");
    rich->phoneNumber = String("0123");
    rich->fields.put(String("open"), String("9-5"));
    rich->latitude = 3;
    rich->longitude = 4;
    // Held through the base class, so one loop puts all three classes through the same checks.
    std::vector<std::unique_ptr<Location>> places;
    places.push_back(std::move(app));
    places.push_back(std::move(stored));
    places.push_back(std::move(rich));
    for (auto& place : places) {
        SCOPED_TRACE(place->kind);
        ScreenParameter parameter(core);
        parameter.setName(String("where"));
        // The parameter gets a clone, so place stays with the test as the independent original for
        // the comparisons below.
        parameter.setLocation(SharedRef<Location>(place->clone()));
        const auto back = readBack(written(parameter, true), true);
        EXPECT_EQ(back->type(), ScreenParameter::kTypeLocation);
        ASSERT_TRUE(back->location());
        // Compared apart from equals, so a place that came back with the right content but as
        // another class still fails.
        EXPECT_EQ(back->location()->classTag(), place->classTag());
        EXPECT_TRUE(back->location()->equals(*place));
        EXPECT_EQ(utf8(back->location()->title), utf8(place->title));
        // A clone holds its own copy of the place.
        const auto copy = parameter.clone();
        EXPECT_NE(copy->location().get(), parameter.location().get());
        EXPECT_TRUE(copy->location()->equals(*place));
    }
}

// Without the kind a RichLocation goes out as a plain Location: its name "Cafe" appears nowhere in
// the expected bytes, while text7 follows six null texts as the seventh. The fields that were not
// set are still written, as null texts or kUnset, so the layout keeps its length and order.
TEST_F(ScreenParameterTest, AFormWritesThePlainPlaceFormAfterItsKindByte) {
    auto rich = std::make_unique<RichLocation>(core.richLocationContext());
    rich->name = String("Cafe");
    rich->text7 = String("Corner cafe");
    rich->latitude = 0x01020304;
    rich->longitude = -1;
    ScreenParameter parameter(core);
    parameter.setName(String("location"));
    parameter.setLocation(SharedRef<Location>(std::move(rich)));
    Bytes expected;
    expected.text("location").byte(5).byte(Location::kKindAsLocation);
    for (int i = 0; i < 6; ++i) {
        expected.text(nullptr);
    }
    expected.text("Corner cafe").int32(0x01020304).int32(-1);
    for (int i = 0; i < 4; ++i) {
        expected.int32(Location::kUnset);
    }
    expected.byte(2);
    EXPECT_EQ(written(parameter, false), expected.bytes());
}

// Each element covers one rule. The name is lowered ("Open" becomes "open"), a flag is true for
// "TRUE" whatever its case, and any other word such as "yes" gives a value that is false. A text
// stops at the first nested tag, so "Any " is kept without "text". A type that is absent or not a
// number makes begin return false.
TEST_F(ScreenParameterTest, ElementTextsBuildTheValueByType) {
    parse(
        "<screen>"
        "<screenparameter name=\"Open\" type=\"1\">TRUE</screenparameter>"
        "<screenparameter name=\"agree\" type=\"1\">yes</screenparameter>"
        "<screenparameter name=\"big\" type=\"2\">70000</screenparameter>"
        "<screenparameter name=\"size\" type=\"259\">12</screenparameter>"
        "<screenparameter name=\"label\" type=\"4\">Any <b>text</b></screenparameter>"
        "<screenparameter name=\"notype\">5</screenparameter>"
        "<screenparameter name=\"badtype\" type=\"x1\">5</screenparameter>"
        "</screen>");
    // Must be an ASSERT, because the checks below index up to 6.
    ASSERT_EQ(root.parameters.size(), 7u);
    EXPECT_EQ(root.begun, (std::vector<bool>{true, true, true, true, true, false, false}));
    const auto& p = root.parameters;
    EXPECT_EQ(utf8(p[0]->name()), "open");
    EXPECT_TRUE(p[0]->flagValue());
    EXPECT_EQ(p[1]->type(), ScreenParameter::kTypeFlag);
    EXPECT_TRUE(p[1]->hasValue());
    EXPECT_FALSE(p[1]->flagValue());
    // A short from text keeps all of it, and writes its low 16 bits.
    EXPECT_EQ(p[2]->intValue(), 70000);
    // 70000 is 0x11170, so the two bytes written are 11 70; what is written differs from what
    // intValue() returns.
    EXPECT_EQ(written(*p[2], false), Bytes().text("big").byte(2).byte(0x11).byte(0x70).bytes());
    // Only the low 8 bits of the type count.
    EXPECT_EQ(p[3]->type(), ScreenParameter::kTypeByte);
    // The type attribute 259 is 0x103, whose low byte 3 is the byte type.
    EXPECT_EQ(p[3]->intValue(), 12);
    EXPECT_EQ(utf8(p[4]->textValue()), "Any ");
    for (size_t i : {5u, 6u}) {
        EXPECT_EQ(p[i]->type(), ScreenParameter::kTypeUnset);
        EXPECT_FALSE(p[i]->hasValue());
    }
    // A parameter without a type still writes its name, then the type byte 0xff and no value, even
    // with the kind asked for.
    EXPECT_EQ(written(*p[5], true), Bytes().text("notype").byte(0xff).bytes());
}

// Tells the two failures apart: a type byte with no meaning gives kErrBadType, while a known type
// whose value ends early gives the stream's kErrClosed. The type -1 is what an unset parameter
// writes, so those bytes can be written but not read back.
TEST_F(ScreenParameterTest, AnUnknownTypeOrACutValueFailsTheRead) {
    readBack(fieldBytes(9, {0x00}), true, ScreenParameter::kErrBadType);
    readBack(fieldBytes(-1, {}), false, ScreenParameter::kErrBadType);
    // An int needs four bytes and gets two.
    const std::vector<uint8_t> cut = fieldBytes(ScreenParameter::kTypeInt, {0x00, 0x01});
    readBack(cut, true, ByteStream::kErrClosed);
    const std::vector<uint8_t> cutPlace = fieldBytes(ScreenParameter::kTypeLocation, {15, 0x00});
    const auto back = readBack(cutPlace, true, ByteStream::kErrClosed);
    // The failed read must not leave a half-filled place behind.
    EXPECT_FALSE(back->location());
}

}  // namespace
}  // namespace kelvor
