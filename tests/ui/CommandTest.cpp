/*
 * Runs small XML screens through a real XmlParser and checks what each command element leaves
 * behind: label, type, shown flag and action. ScreenHandler receives the screen's tags, creates a
 * Command for each "command" and lets it take over the parser until its own end tag. The handler's
 * tag log therefore shows which events came back to the screen, and ErrorRecorder keeps the error
 * texts the parser reports. Some tests skip the document and call readElement and endTag by hand
 * to look at the handler stack in between.
 */
#include "ui/Command.h"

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

// The result is built before the byte array is freed. A null array turns into "(null)", which
// keeps it distinct from empty text.
std::string utf8(const String& text) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    return bytes ? bytes.get() : "(null)";
}

class ErrorRecorder : public XmlParserOwner {
public:
    void showCdeckText(const String& text) override { errors.push_back(utf8(text)); }
    std::vector<std::string> errors;
};

// A screen element as the screen language reads it: hands each "command" to a new menu-entry
// command and records the tags it still sees itself.
class ScreenHandler : public XmlHandler {
public:
    explicit ScreenHandler(XmlParser& parser) : parser_(parser) {}

    bool begin(int32_t, int32_t) override { return true; }
    // The tag is logged before its name is checked, so a command leaves its start in the log but
    // not its end, which goes to the Command itself.
    bool startTag(const String& name, const StringMap& attributes) override {
        tags += utf8(name) + " ";
        if (!name.equals("command")) {
            return true;
        }
        // The parser holds the command's address until its end tag, so each one lives behind a
        // unique_ptr: growth of the vector moves the pointers, not the commands.
        commands.push_back(std::make_unique<Command>(String(u""), Command::kMenuEntry, -1));
        return commands.back()->readElement(parser_, name, attributes);
    }
    bool endTag(const String& name) override {
        tags += "/" + utf8(name) + " ";
        return true;
    }
    bool endDocument() override { return true; }
    bool text(const String&, const String&) override { return true; }
    bool attach(XmlParser&, const String&) override { return false; }

    std::vector<std::unique_ptr<Command>> commands;
    std::string tags;

private:
    XmlParser& parser_;
};

class CommandTest : public ::testing::Test {
protected:
    // Steps the parser until it answers -1. A failed ASSERT here leaves this helper but not the
    // calling test, which goes on to its own checks.
    void parse(const std::string& document) {
        ASSERT_TRUE(parser.setInput(
            root,
            std::make_unique<ByteStream>(document.data(), static_cast<int32_t>(document.size()))));
        while (parser.parseStep() != -1) {
        }
    }

    // The order matters: each member takes references to ones declared above it, and destruction
    // runs in reverse, so the parser goes before its owner, scheduler and clock.
    FakeClock clock;
    Scheduler scheduler{clock};
    ErrorRecorder owner;
    XmlParser parser{owner, scheduler};
    ScreenHandler root{parser};
};

TEST_F(CommandTest, ConstructionSetsBothFlagsAndNoAction) {
    const Command command(String("Route"), 9, 12);
    String label;
    command.getLabel(label);
    EXPECT_EQ(utf8(label), "Route");
    EXPECT_EQ(command.type(), 9);
    EXPECT_EQ(command.priority(), 12);
    EXPECT_EQ(command.placement(), 0);
    EXPECT_TRUE(command.isShown());
    EXPECT_TRUE(command.isEnabled());
    EXPECT_TRUE(command.fittedLabel().isNull());
    EXPECT_EQ(command.action(), nullptr);
    EXPECT_EQ(command.parser(), nullptr);
}

TEST_F(CommandTest, IsRightSideChoosesTheSoftKey) {
    parse(
        "<screen>"
        "<command label=\"Menu\"/>"
        "<command isrightside=\"TRUE\"/>"
        "<command isrightside=\"false\"/>"
        "<command isrightside=\"x\" label=\"Go\"></command>"
        "<title/>"
        "</screen>");
    // An ASSERT, because the loop below indexes four commands.
    ASSERT_EQ(root.commands.size(), 4u);
    const struct {
        const char* name;
        int32_t type;
        const char* label;
    } expected[] = {{"absent: the type stays", Command::kMenuEntry, "Menu"},
                    {"\"TRUE\": the right soft key", Command::kRightSoftKey, ""},
                    {"\"false\": the other soft key", Command::kOtherSoftKey, ""},
                    {"any other value: the other soft key", Command::kOtherSoftKey, "Go"}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(root.commands[i]->type(), expected[i].type);
        EXPECT_EQ(utf8(root.commands[i]->label()), expected[i].label);
        // A command that has reached its end tag no longer refers to the parser.
        EXPECT_EQ(root.commands[i]->parser(), nullptr);
    }
    // Every command popped itself at its end: the screen sees what follows, not their tags.
    EXPECT_EQ(root.tags, "screen command command command command title /title /screen ");
    EXPECT_TRUE(owner.errors.empty());
}

TEST_F(CommandTest, EndingWithALabelShowsTheCommand) {
    // With root at the bottom of the stack, there is a handler to return to when the command pops
    // itself.
    parser.pushHandler(root);
    for (const bool withLabel : {true, false}) {
        SCOPED_TRACE(withLabel);
        Command command(String(u""), Command::kMenuEntry, -1);
        // A new command starts out shown, so it is hidden first to make the effect of the end tag
        // visible.
        command.setShown(false);
        StringMap attributes;
        if (withLabel) {
            attributes.put(String("label"), String("Go"));
        }
        ASSERT_TRUE(command.readElement(parser, String("command"), attributes));
        EXPECT_EQ(parser.current(), &command);
        EXPECT_TRUE(command.endTag(String("command")));
        EXPECT_EQ(command.isShown(), withLabel);
        EXPECT_EQ(parser.current(), &root);
        EXPECT_EQ(command.parser(), nullptr);
    }
}

// A refused element must have no side effects: nothing is pushed, and the label attribute is not
// taken over.
TEST_F(CommandTest, OnlyACommandElementIsRead) {
    Command command(String("Keep"), 9, -1);
    StringMap attributes;
    attributes.put(String("label"), String("Other"));
    EXPECT_FALSE(command.readElement(parser, String("item"), attributes));
    EXPECT_EQ(parser.handlerCount(), 0);
    EXPECT_EQ(utf8(command.label()), "Keep");
}

// The second action has no type or message, so 4 and "Sending" survive from the first while the
// parameter becomes "second". The nested ignored tag is swallowed by the action and does not show
// up in the screen's log.
TEST_F(CommandTest, TwoActionsAreReadIntoOneRecord) {
    parse(
        "<screen><command label=\"Send\">"
        "<action type=\"4\" parameter=\"form\" message=\"Sending\"/>"
        "<action parameter=\"second\"><ignored/></action>"
        "</command><after/></screen>");
    ASSERT_EQ(root.commands.size(), 1u);
    const CdeckAction* action = root.commands[0]->action();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->type(), 4);
    EXPECT_EQ(utf8(action->parameter()), "second");
    EXPECT_EQ(utf8(action->message()), "Sending");
    EXPECT_EQ(action->parser(), nullptr);
    EXPECT_EQ(root.tags, "screen command after /after /screen ");
}

TEST_F(CommandTest, AnActionTypeThatDoesNotParseMarksTheDocument) {
    parse("<screen><command><action type=\"x\"/></command></screen>");
    ASSERT_EQ(root.commands.size(), 1u);
    // The action record exists even though its type was refused, and holds kNoType.
    ASSERT_NE(root.commands[0]->action(), nullptr);
    EXPECT_EQ(root.commands[0]->action()->type(), CdeckAction::kNoType);
    // A handler's refusal reaches the owner as one empty error text.
    EXPECT_EQ(owner.errors, std::vector<std::string>{""});
}

}  // namespace
}  // namespace kelvor
