// The values of a server-driven page: the form that goes with its actions, and the history
// file that keeps the values of its "save" items from one visit to the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cdeck/CdeckScreen.h"
#include "cdeck/FormMessage.h"
#include "foundation/ByteStream.h"
#include "net/codec/CdeckFormBody.h"
#include "tests/cdeck/CdeckScreenFixture.h"
#include "tests/support/LocationFakes.h"
#include "ui/TextBoxItem.h"

namespace kelvor::cdecktest {
namespace {

// Loads small page documents, shows and edits them, and compares typed values as sorted text: the
// map in a page's form after prepareForm, and the map read back from its history after the page is
// popped. A test can also seed the history with saveHistory before the page is shown, to see what
// the items make of it. The document below has items with and without "save", so what is kept is a
// subset of what is sent. Its two defaults name the second option, which tells a default apart
// from a fallback to the first.
constexpr const char* kEveryKind = R"(<items>
    <item type="textbox" id="query" save="true"><label>Search for</label></item>
    <item type="select" id="kind" default="b" save="true"><text>Kind</text>
      <selectoption id="a"><text>Apples</text></selectoption>
      <selectoption id="b"><text>Pears</text></selectoption></item>
    <item type="radiobutton" id="size" default="big" save="true">
      <radioitem id="small"><text>Small</text></radioitem>
      <radioitem id="big"><text>Big</text></radioitem></item>
    <item type="checkbox" id="open" save="true"><text>Open now</text></item>
    <item type="toggle" id="lights"><text>Lights</text></item>
    <item type="locationitem" id="around" save="true"/>
    <item type="button" id="go"><text>Go</text></item>
    <item type="text" id="note"><text>A note</text></item>
  </items>)";

// The map's values, sorted by name: "name=type:value".
std::string describe(const StringRefMap<ScreenParameter>& map) {
    // Entries are collected and sorted before they are joined, so the expected texts don't depend
    // on the order in which the map is walked.
    std::vector<std::string> entries;
    map.forEach([&entries](const String& name, const SharedRef<ScreenParameter>& value) {
        // An item without an id is stored under a null name, which prints as "(null)" and so stays
        // visible in the expected text.
        std::string text = (name.isNull() ? std::string("(null)") : utf8(name)) + "=" +
                           std::to_string(value->type()) + ":";
        // The type decides which getter is asked: a text "A note" prints as "4:A note", and a flag
        // that is on prints as "1:1".
        if (value->type() == ScreenParameter::kTypeText) {
            text += utf8(value->textValue());
        } else if (value->type() == ScreenParameter::kTypeLocation) {
            // Of a place only the kind is printed, so two places of the same kind compare equal
            // here; a location parameter without a place prints "none".
            text += value->location() ? std::to_string(value->location()->kind) : "none";
        } else {
            text += std::to_string(value->intValue());
        }
        entries.push_back(text);
    });
    std::sort(entries.begin(), entries.end());
    std::string out;
    for (const std::string& entry : entries) {
        // The space follows the last entry too, which is why the expected texts end in one; an
        // empty map gives an empty text.
        out += entry + " ";
    }
    return out;
}

class CdeckFormTest : public CdeckScreenFixture {
protected:
    // A place with fixed coordinates; the kind is what the tests vary and what describe shows.
    SharedRef<Location> positionPlace(int32_t kind) {
        auto place = std::make_unique<AppLocation>(core.richLocationContext(), kind);
        place->latitude = 5;
        place->longitude = 6;
        return SharedRef<Location>(std::move(place));
    }

    // Fits pages whose text box has the id "query". The cast gives null for an item of another
    // class, and callers that edit the entry don't check for that.
    static TextBoxItem* entry(const CdeckScreen& screen) {
        return dynamic_cast<TextBoxItem*>(itemWithId(screen, "query"));
    }

    // Reads into a fresh map on each call, so the result shows what the history holds and nothing
    // left from the screen or an earlier read. The name is the one the page was loaded under.
    std::string history(const char* name) {
        StringRefMap<ScreenParameter> kept;
        controller->loadHistory(String(name), kept);
        return describe(kept);
    }
};

TEST_F(CdeckFormTest, TheFormHoldsAValuePerItemByKind) {
    CdeckScreen* screen = load("every", kEveryKind);
    ASSERT_NE(screen, nullptr);
    pushAndShow(*screen);
    entry(*screen)->setLabel(String("pizza"));
    // A checkbox starts out checked, so one toggle turns it off: the form then has open=1:0, while
    // the untouched "lights" stays at 1:1.
    itemWithId(*screen, "open")->toggle();
    itemWithId(*screen, "around")->setLocation(richPlace("Park", 7));
    // The edits come before this call, because the form is examined right after it and has to
    // carry them.
    screen->prepareForm(String("nearby"));
    const FormMessage* form = screen->formMessage();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(utf8(form->target()), "nearby");
    // The radio options are listed too: they have no chosen option of their own.
    EXPECT_EQ(describe(form->parameters()),
              "around=5:15 big=4: go=4:Go kind=4:b lights=1:1 note=4:A note open=1:0 "
              "query=4:pizza size=4:big small=4: ");
    // The count is held apart from the map and has to agree with it: ten entries here, with the
    // button, the note and both radio options among them.
    EXPECT_EQ(form->count(), form->parameters().size());
}

// A page shown with the focus on its text entry takes what the user types at once: the text
// box is open over the entry, whether the entry is the first row or the page's selected item.
TEST_F(CdeckFormTest, TheFocusedTextEntryIsEditedAsThePageIsShown) {
    const char* const pages[] = {
        R"(<items><item type="textbox" id="query"><label>Search for</label></item>
             <item type="button" id="go"><text>Go</text></item></items>)",
        R"(<items selecteditem="query"><item type="button" id="go"><text>Go</text></item>
             <item type="textbox" id="query"><label>Search for</label></item></items>)",
    };
    // Gives each document its own name, "entry0" and "entry1", since screens are looked up by
    // name.
    int page = 0;
    for (const char* items : pages) {
        const std::string name = "entry" + std::to_string(page++);
        CdeckScreen* screen = load(name, items);
        ASSERT_NE(screen, nullptr) << name;
        pushAndShow(*screen);
        EXPECT_EQ(screen->focusedItem(), entry(*screen)) << name;
        EXPECT_EQ(screen->editedItem(), entry(*screen)) << name;
        // Stops the test here if no text box was made, because back() on an empty vector is
        // undefined.
        ASSERT_FALSE(core.services.textBoxes.empty());
        EXPECT_TRUE(core.services.textBoxes.back()->visible) << name;
        EXPECT_TRUE(core.services.textBoxes.back()->focused) << name;
        // The first page is taken off before the second is loaded, so each one is shown from the
        // same starting state.
        pop(*screen);
    }
}

// A page whose focus is on a row other than its text entry opens no text box.
TEST_F(CdeckFormTest, APageFocusedOnAButtonOpensNoTextBox) {
    // The button comes first and no "selecteditem" names another row, so it gets the focus. The
    // same order with that attribute, in the test above, does open the text box.
    CdeckScreen* screen = load("button", R"(<items><item type="button" id="go"><text>Go</text>
        </item><item type="textbox" id="query"><label>Search for</label></item></items>)");
    ASSERT_NE(screen, nullptr);
    pushAndShow(*screen);
    EXPECT_EQ(screen->editedItem(), nullptr);
}

TEST_F(CdeckFormTest, SharedIdsAndScreenParametersReplaceEarlierValues) {
    CdeckScreen* screen = load("shared", R"(
        <items><item id="dup"><text>First</text></item><item id="dup"><text>Second</text></item>
          <item><text>No id</text></item><item><text>No id either</text></item>
          <item id="who"><text>Item</text></item></items>
        <screenparameters><screenparameter name="who" type="4">Parameter</screenparameter>
          <screenparameter name="location" type="5"/></screenparameters>)");
    ASSERT_NE(screen, nullptr);
    // The place a page opened for is the current origin, whatever the document gave.
    controller->setItemContent(positionPlace(11), String("shared"));
    pushAndShow(*screen);
    screen->prepareForm(String("t"));
    // Five items and two parameters leave four entries. The second "dup" replaces the first, the
    // second item without an id replaces the first under the null name, and the parameter "who"
    // replaces the item's text. The location has kind 11, from the place set on the controller.
    EXPECT_EQ(describe(screen->formMessage()->parameters()),
              "(null)=4:No id either dup=4:Second location=5:11 who=4:Parameter ");
}

TEST_F(CdeckFormTest, APositionIsSentButNeverKept) {
    CdeckScreen* screen = load("position", R"(<items>
        <item type="locationitem" id="around" save="true"/>
        <item type="checkbox" id="open" save="true"><text>Open</text></item></items>)");
    ASSERT_NE(screen, nullptr);
    // The place is handed over before the page is shown, under the page's own name. The test gives
    // the location item no other place, and the form then carries this one.
    controller->setItemContent(positionPlace(CdeckScreen::kCurrentPosition), String("position"));
    pushAndShow(*screen);
    screen->prepareForm(String("t"));
    EXPECT_EQ(describe(screen->formMessage()->parameters()), "around=5:12 open=1:1 ");
    pop(*screen);
    // Both items ask to be saved, so "around" is missing because of its kind: a place of another
    // kind is kept, as the next test shows with around=5:15.
    EXPECT_EQ(history("position"), "open=1:1 ");
}

TEST_F(CdeckFormTest, KeptValuesComeBackOnTheNextVisit) {
    CdeckScreen* screen = load("kept", kEveryKind);
    ASSERT_NE(screen, nullptr);
    pushAndShow(*screen);
    entry(*screen)->setLabel(String("pizza"));
    itemWithId(*screen, "open")->toggle();
    // The option itself is activated, not its group; the group "size" then takes the option's id
    // as its value.
    screen->onItemActivated(itemWithId(*screen, "small"), 0);
    CdeckItem* select = itemWithId(*screen, "kind");
    // Sets the choice directly, without opening the option list. The value kept for the select is
    // the option's id "a", not its label "Apples".
    select->chosen = select->firstChild();
    itemWithId(*screen, "around")->setLocation(richPlace("Park", 7));
    pop(*screen);
    // Just the five items marked "save" are here; "lights", "go", "note" and the single radio
    // options were in the form but are not kept.
    EXPECT_EQ(history("kept"), "around=5:15 kind=4:a open=1:0 query=4:pizza size=4:small ");

    pushAndShow(*screen);
    EXPECT_EQ(utf8(entry(*screen)->getText()), "pizza");
    // Off is the telling value, as an untouched checkbox would be on.
    EXPECT_EQ(itemWithId(*screen, "open")->toggled, 0);
    EXPECT_EQ(utf8(String(itemWithId(*screen, "kind")->getLabel())), "Apples");
    EXPECT_EQ(itemWithId(*screen, "small")->toggled, 1);
    // Both options are checked, since restoring one has to switch the default "big" off as well.
    EXPECT_EQ(itemWithId(*screen, "big")->toggled, 0);
    EXPECT_EQ(utf8(String(itemWithId(*screen, "around")->getLabel())), "Park");
}

TEST_F(CdeckFormTest, ChoicesFallBackToTheirDefaultWhenNothingUsableWasKept) {
    CdeckScreen* screen = load("defaults", kEveryKind);
    ASSERT_NE(screen, nullptr);
    // A choice kept with the wrong type is no choice.
    StringRefMap<ScreenParameter> kept;
    // Stores a flag under the names of the select and the radio group, whose choices are kept as
    // text.
    for (const char* name : {"kind", "size"}) {
        SharedRef<ScreenParameter> wrong(std::make_unique<ScreenParameter>(core));
        wrong->setName(String(name));
        wrong->setFlag(true);
        (void)kept.put(String(name), wrong);
    }
    // Seeded before the page is shown, which is when the kept values are taken up.
    controller->saveHistory(String("defaults"), kept);
    pushAndShow(*screen);
    EXPECT_EQ(utf8(String(itemWithId(*screen, "kind")->getLabel())), "Pears");
    EXPECT_EQ(itemWithId(*screen, "big")->toggled, 1);
    EXPECT_EQ(itemWithId(*screen, "small")->toggled, 0);
    // Leaving the page saves its items again, so the pop has to come before the next saveHistory
    // or it would overwrite the seeded values.
    pop(*screen);
    // An unknown option id chooses the first option.
    SharedRef<ScreenParameter> gone(std::make_unique<ScreenParameter>(core));
    gone->setName(String("kind"));
    gone->setText(String("plums"));
    (void)kept.put(String("kind"), gone);
    controller->saveHistory(String("defaults"), kept);
    pushAndShow(*screen);
    // The kept value is a text this time, so it counts as a choice although no option has the id
    // "plums". That leads to the first option and not to the default "Pears".
    EXPECT_EQ(utf8(String(itemWithId(*screen, "kind")->getLabel())), "Apples");
}

TEST_F(CdeckFormTest, APageWithoutKeptItemsWritesNoHistory) {
    // The checkbox is the same as in the second page below; the two differ in the "save" attribute
    // alone.
    CdeckScreen* screen = load("unkept", R"(<items>
        <item type="checkbox" id="open"><text>Open</text></item></items>)");
    ASSERT_NE(screen, nullptr);
    pushAndShow(*screen);
    pop(*screen);
    EXPECT_FALSE(core.services.files().contains(String("data/cdeck_history/unkept")));
    // The history folder is where a kept page writes.
    CdeckScreen* kept = load("withsave", R"(<items>
        <item type="checkbox" id="open" save="true"><text>Open</text></item></items>)");
    ASSERT_NE(kept, nullptr);
    pushAndShow(*kept);
    pop(*kept);
    EXPECT_TRUE(core.services.files().contains(String("data/cdeck_history/withsave")));
}

// Parameters that the page gives no value, on a phone without any place to search around:
// the server still reads the whole form, each parameter with a value of its type's width and
// the places as the place of kind -1, which it takes for no centre.
TEST_F(CdeckFormTest, ParametersWithoutAValueAreSentInAFormTheServerReads) {
    CdeckScreen* screen = load("novalues", R"(<items><item id="go"><text>Go</text></item></items>
        <screenparameters>
          <screenparameter name="int" type="0"/><screenparameter name="flag" type="1"/>
          <screenparameter name="short" type="2"/><screenparameter name="byte" type="3"/>
          <screenparameter name="text" type="4"/><screenparameter name="place" type="5"/>
          <screenparameter name="location" type="5"/></screenparameters>)");
    ASSERT_NE(screen, nullptr);
    pushAndShow(*screen);
    screen->prepareForm(String("nearby"));
    ByteStream stream(64);
    ASSERT_EQ(screen->formMessage()->write(stream), ByteStream::kOk);
    // The written bytes are copied out and read through a second stream by CdeckFormBody, so
    // writer and reader are checked against each other and not against a fixed byte table.
    const std::vector<uint8_t> bytes = unreadBytes(stream);
    ByteStream sent(bytes.data(), static_cast<int32_t>(bytes.size()));
    CdeckFormBody form;
    ASSERT_EQ(form.read(sent), ByteStream::kOk);
    EXPECT_EQ(utf8(form.target), "nearby");
    const struct {
        const char* name;
        int32_t type;
    } cases[] = {{"int", 0},  {"flag", 1},  {"short", 2},    {"byte", 3},
                 {"text", 4}, {"place", 5}, {"location", 5}, {"go", 4}};
    // Eight entries: the seven parameters and the item "go". With the size equal and each name
    // found below, nothing is missing and nothing is extra.
    EXPECT_EQ(form.parameters.size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CdeckFormBody::Parameter* parameter = form.find(c.name);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->type, c.type);
        // Type 5 is checked by its place and types 0 to 3 by their number. Type 4 gets no check of
        // its value, because "go" carries its label while "text" has none.
        if (c.type == 5) {
            EXPECT_EQ(parameter->place.kind, -1);
        } else if (c.type < 4) {
            EXPECT_EQ(parameter->number, 0);
        }
    }
}

}  // namespace
}  // namespace kelvor::cdecktest
