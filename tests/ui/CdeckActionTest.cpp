/*
 * Checks how an action record reads its attributes and takes its turn as the parser's current
 * handler. begin() puts the record on top of the parser's handlers, and its endTag() gives control
 * back to the handler below. Some tests call these two directly with a hand-made attribute map;
 * one parses a whole document, with ItemHandler as the enclosing element. The fixture keeps a base
 * handler underneath, so each test can see whether control came back.
 */
#include "ui/CdeckAction.h"

#include "foundation/ByteStream.h"
#include "foundation/Scheduler.h"
#include "foundation/XmlParser.h"
#include "tests/support/FakeClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kelvor {
namespace {

// A null String becomes "(null)", which keeps it apart from an empty one in comparisons.
std::string utf8(const String& text) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    return bytes ? bytes.get() : "(null)";
}

// Supplies the owner the parser's constructor needs and drops the text it is given.
class IgnoringOwner : public XmlParserOwner {
public:
    void showCdeckText(const String&) override {}
};

// An item element that hands its "action" child to its record and records what it still sees.
class ItemHandler : public XmlHandler {
public:
    explicit ItemHandler(XmlParser& parser) : parser_(parser) {}

    bool begin(int32_t, int32_t) override { return true; }
    bool startTag(const String& name, const StringMap& attributes) override {
        tags += utf8(name) + " ";
        // The name is logged before the hand-over, so "action" shows up in tags although its
        // children and end tag go to the record. The result of begin() is passed on, so a failed
        // read is reported to the parser.
        return name.equals("action") ? action.begin(parser_, name, attributes) : true;
    }
    bool endTag(const String& name) override {
        tags += "/" + utf8(name) + " ";
        return true;
    }
    bool endDocument() override { return true; }
    bool text(const String& element, const String&) override {
        tags += "text:" + utf8(element) + " ";
        return true;
    }
    bool attach(XmlParser&, const String&) override { return false; }

    CdeckAction action;
    std::string tags;

private:
    XmlParser& parser_;
};

class CdeckActionTest : public ::testing::Test {
protected:
    FakeClock clock;
    Scheduler scheduler{clock};
    IgnoringOwner owner;
    // Built from owner and scheduler, and the scheduler from clock, so these members must keep
    // their order.
    XmlParser parser{owner, scheduler};
    // The handler below the records begun here (the parser never pops its first handler).
    ItemHandler base{parser};

    CdeckActionTest() { parser.pushHandler(base); }
};

// The number is cut to eight bits and read as signed: 255 is 0xFF and gives -1, 256 is 0x100 and
// gives 0. So 255 cannot be told from an absent attribute by type() alone. Text that is not wholly
// a number, such as "12a" or "", makes begin() return false and leaves -1.
TEST_F(CdeckActionTest, TypeKeepsItsLowByteAsASignedValue) {
    const struct {
        const char* type;  // null: no "type" attribute
        int8_t expected;
        bool parsed;
    } cases[] = {{nullptr, -1, true}, {"3", 3, true},   {"255", -1, true}, {"256", 0, true},
                 {"-2", -2, true},    {"x", -1, false}, {"", -1, false},   {"12a", -1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type ? c.type : "absent");
        CdeckAction action;
        StringMap attributes;
        if (c.type) {
            attributes.put(String("type"), String(c.type));
        }
        EXPECT_EQ(action.begin(parser, String("action"), attributes), c.parsed);
        EXPECT_EQ(action.type(), c.expected);
        EXPECT_TRUE(action.parameter().isNull());
        EXPECT_TRUE(action.message().isNull());
        EXPECT_TRUE(action.endTag(String("action")));
        // Checked for failed reads too: after the end tag the base handler is current again.
        EXPECT_EQ(parser.current(), &base);
    }
}

TEST_F(CdeckActionTest, OnlyAnActionElementBegins) {
    CdeckAction action;
    StringMap attributes;
    attributes.put(String("type"), String("3"));
    // A wrong element name is refused before anything changes: the valid type "3" is not taken
    // over, and the record is neither linked to the parser nor made current.
    EXPECT_FALSE(action.begin(parser, String("item"), attributes));
    EXPECT_EQ(action.type(), CdeckAction::kNoType);
    EXPECT_EQ(action.parser(), nullptr);
    EXPECT_EQ(parser.current(), &base);
}

TEST_F(CdeckActionTest, ReadsItsElementThroughTheParser) {
    ItemHandler item(parser);
    const std::string document =
        "<item><action type=\"15\" parameter=\"www.example.org\" message=\"Opening\">"
        "<note>inside</note></action><text>after</text></item>";
    ASSERT_TRUE(parser.setInput(item, std::make_unique<ByteStream>(
                                          document.data(), static_cast<int32_t>(document.size()))));
    // Each call handles one step of the input; -1 ends the loop.
    while (parser.parseStep() != -1) {
    }
    EXPECT_EQ(item.action.type(), 15);
    EXPECT_EQ(utf8(item.action.parameter()), "www.example.org");
    EXPECT_EQ(utf8(item.action.message()), "Opening");
    // The record drops its parser link at its own end tag, so it can be kept after the parse.
    EXPECT_EQ(item.action.parser(), nullptr);
    // The action's subtree went to the record; the item took over again at its end.
    EXPECT_EQ(item.tags, "item action text text:text /text /item ");
}

TEST_F(CdeckActionTest, ACopySharesNothingWithTheParser) {
    CdeckAction action;
    StringMap attributes;
    attributes.put(String("type"), String("11"));
    attributes.put(String("parameter"), String("p"));
    ASSERT_TRUE(action.begin(parser, String("action"), attributes));
    // Copied while the original is still open on the parser, the case in which a copied link would
    // do harm.
    const std::unique_ptr<CdeckAction> copy = action.copy();
    EXPECT_EQ(copy->parser(), nullptr);
    EXPECT_EQ(action.parser(), &parser);
    EXPECT_EQ(copy->type(), 11);
    EXPECT_EQ(utf8(copy->parameter()), "p");
    EXPECT_TRUE(copy->message().isNull());
    // The copy is not on the parser: the element's end pops the original only.
    EXPECT_EQ(parser.current(), &action);
    // With no parser link, the copy's end tag succeeds but leaves the handlers alone; popping here
    // would remove the original too early.
    EXPECT_TRUE(copy->endTag(String("action")));
    EXPECT_EQ(parser.current(), &action);
    EXPECT_TRUE(action.endTag(String("action")));
    EXPECT_EQ(parser.current(), &base);
}

}  // namespace
}  // namespace kelvor
