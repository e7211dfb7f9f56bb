// The screen-level vocabulary of a server-driven page: small documents become an item chain
// and a visible list, and the subtitle strip is painted by its alignment.
#include "cdeck/CdeckScreen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/cdeck/CdeckScreenFixture.h"
#include "tests/support/RecordingGraphics.h"
#include "ui/CdeckAction.h"

namespace kelvor::cdecktest {
namespace {

class CdeckScreenTest : public CdeckScreenFixture {};

// One page per row: body goes inside the screen element, and check, when not null, looks at what
// the list of rows cannot show.
struct VocabularyCase {
    const char* name;
    const char* body;
    // The visible list after the push (see rows()).
    const char* rows;
    // Runs while the screen is still shown. A failed ASSERT inside it leaves only this function,
    // so the remaining cases still run.
    std::function<void(CdeckScreen&)> check;
};

TEST_F(CdeckScreenTest, DocumentsBecomeTheVisibleList) {
    const VocabularyCase cases[] = {
        {"a select written with capitals is a select showing its first option",
         R"(<items><item type="SELECT" id="s"><text>Kind</text>
              <selectoption id="a"><text>Apples</text></selectoption>
              <selectoption id="b"><text>Pears</text></selectoption></item></items>)",
         "17 Apples|", nullptr},
        {"radio groups and selects without options do not appear",
         R"(<items><item type="radiobutton" id="r"/><item type="select" id="s"/>
              <item type="radiobutton" id="g" default="y"><label>Pick</label>
                <radioitem id="x"><text>Ex</text></radioitem>
                <radioitem id="y"><text>Why</text></radioitem></item></items>)",
         "23h|23 Ex|23 Why|",
         [](CdeckScreen& screen) {
             // The default option is chosen and the group's caption heads its first option.
             CdeckItem* group = screen.headItem();
             // The group itself is the hidden row 23h, and its two options follow it in the list.
             // The group and the select without options have no row at all.
             ASSERT_NE(group->chosen, nullptr);
             EXPECT_EQ(utf8(group->chosen->id), "y");
             EXPECT_EQ(group->next->toggled, 0);
             EXPECT_EQ(utf8(String(static_cast<ListItem*>(group->next)->caption())), "Pick");
         }},
        {"a label-less list item is a 3-pixel row; a label-less button or text is not listed",
         R"(<items><item type="listitem" id="l"/><item type="button" id="b"/>
              <item type="text" id="t"/><item id="plain"><text>Shown</text></item></items>)",
         "0|1 Shown|",
         [](CdeckScreen& screen) { EXPECT_EQ(screen.headItem()->height(false), 3); }},
        {"an unknown item type makes nothing and its action becomes the screen's",
         R"(<items><item type="gauge" id="g"><action type="7" parameter="p"/></item>
              <item type="button" id="b"><text>Go</text></item></items>)",
         "2 Go|",
         [](CdeckScreen& screen) {
             // No gauge item exists to take the action, so it lands on the screen; items() holds
             // the button alone.
             ASSERT_NE(screen.screenAction(), nullptr);
             EXPECT_EQ(screen.screenAction()->type(), 7);
             EXPECT_EQ(screen.items().size(), 1u);
         }},
        {"a title named after a text parameter shows its value; other types leave it",
         R"(<screenparameters><screenparameter name="who" type="4">Ada</screenparameter>
              <screenparameter name="n" type="0">3</screenparameter></screenparameters>
            <title>who</title><subtitle>n</subtitle>)",
         "",
         [](CdeckScreen& screen) {
             // who is a parameter of type 4 and gives Ada; n has type 0, so the subtitle keeps the
             // written n rather than 3.
             EXPECT_EQ(utf8(screen.title()), "Ada");
             EXPECT_EQ(utf8(screen.subtitle()), "n");
         }},
        {"autolayout 2 stretches by 100 %", "<autolayout>2</autolayout>", "",
         [](CdeckScreen& screen) {
             // Values 1 and 2 both end as layoutMode 3 and differ in the stretch: 0 for 1 and 100
             // for 2.
             EXPECT_EQ(screen.layoutMode, 3);
             EXPECT_EQ(screen.stretchPercent, 100);
         }},
        {"autolayout 1 only sets the mode", "<autolayout>1</autolayout>", "",
         [](CdeckScreen& screen) {
             EXPECT_EQ(screen.layoutMode, 3);
             EXPECT_EQ(screen.stretchPercent, 0);
         }},
        {"autolayout 0 and 3 turn both off", "<autolayout>2</autolayout><autolayout>3</autolayout>",
         "",
         [](CdeckScreen& screen) {
             // The leading 2 sets 3 and 100 first, so these zeros come from the later 3 and not
             // from defaults.
             EXPECT_EQ(screen.layoutMode, 0);
             EXPECT_EQ(screen.stretchPercent, 0);
         }},
        {"shouldavoidcuttingitems takes true in any case",
         R"(<items shouldavoidcuttingitems="TRUE" focusbgcolor="00ff00"/>)", "",
         [](CdeckScreen& screen) {
             EXPECT_TRUE(screen.avoidCuttingItems);
             EXPECT_FALSE(screen.partialItems);
             EXPECT_FALSE(screen.thirdListFlag);
             // Index 0 is the focusbgcolor attribute, read as hexadecimal without a prefix;
             // focustextcolor is index 1.
             EXPECT_EQ(screen.itemColour(0), 0x00ff00);
         }},
        {"a subtitle image aligned RIGHT is right-aligned",
         R"(<subtitleimg alignment="RIGHT">logo.png</subtitleimg>)", "",
         [](CdeckScreen& screen) {
             EXPECT_EQ(screen.subtitleAlignment(), -2);
             EXPECT_TRUE(screen.subtitleImage());
             // The strip is the picture's height and 3 more.
             EXPECT_EQ(screen.headerStripHeight(), 8 + 3);
         }},
        {"a time-out or colour that does not parse leaves the field and reading goes on",
         R"(<timeout>soon</timeout><items focustextcolor="zz">
              <item id="after"><text>Later</text></item></items>)",
         "1 Later|",
         [](CdeckScreen& screen) {
             // -1 is what the field holds when no time-out was taken from the document.
             EXPECT_EQ(screen.timeout(), -1);
             EXPECT_EQ(screen.itemColour(1), CdeckScreen::kNoColour);
         }},
    };
    (void)picture("logo.png", 20, 8);
    int32_t page = 0;
    for (const VocabularyCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case gets its own page name because the core keeps earlier screens under theirs,
        // and load() looks the screen up by name.
        const std::string name = "page" + std::to_string(page++);
        CdeckScreen* screen = load(name, test.body);
        ASSERT_NE(screen, nullptr);
        pushAndShow(*screen);
        EXPECT_EQ(rows(*screen), test.rows);
        if (test.check) {
            test.check(*screen);
        }
        pop(*screen);
    }
}

TEST_F(CdeckScreenTest, AListCapableDeviceSetsTheThirdListFlagToo) {
    // Set before load(), which reads the items attribute. In the table above, the value TRUE
    // without this setting leaves both partialItems and thirdListFlag false.
    core.device.listCapability = true;
    CdeckScreen* screen = load("cut", R"(<items shouldavoidcuttingitems="no"/>)");
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->avoidCuttingItems);
    EXPECT_TRUE(screen->partialItems);
    EXPECT_TRUE(screen->thirdListFlag);
}

TEST_F(CdeckScreenTest, APageWithoutRootShowsTheContentError) {
    // Nothing was loaded under this name, so the controller has no root attributes for it and
    // init() reports that instead of reading a document.
    CdeckScreen screen(core, 1500, String("elsewhere"), *controller);
    screen.init();
    // The text is entry 55 of the fixture's kTexts; matching only its start keeps the app name out
    // of the test.
    EXPECT_NE(core.callText().find("showMessage(\"no "), std::string::npos) << core.callText();
    EXPECT_EQ(screen.menuCommandCount(), -1);
}

TEST_F(CdeckScreenTest, OnlyTheScreenKeptUnderItsPageStaysAfterItsPop) {
    CdeckScreen* kept = load("twice", "<title>Kept</title>");
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->isDisposable());
    // A second screen of the same page, which nothing keeps, goes with the back stack's pop.
    CdeckScreen other(core, 1600, String("twice"), *controller);
    // Sharing the page name is not enough: the name leads to kept, which is a different object.
    EXPECT_TRUE(other.isDisposable());
    CdeckScreen unkept(core, 1601, String("nowhere"), *controller);
    EXPECT_TRUE(unkept.isDisposable());
}

// The op log of the strip for one alignment, subtitle and picture.
struct StripCase {
    const char* name;
    const char* body;
    const char* ops;
};

// Worked numbers for Hello, 5 x 6 = 30 wide: picture 20, gap 2 and text 30 make 52, so the pair
// runs from (240 - 52) / 2 = 94 to 94 + 52 = 146. Whatever stands on the right is placed by its
// right edge, so the leading case's text and the trailing case's picture both have x 146. Text
// alone still counts the gap: 32 wide, from 104 to 136.
TEST_F(CdeckScreenTest, PaintsTheSubtitleStripByItsAlignment) {
    // The strip is 240 wide; the picture 20 x 8; the subtitle font 6 x 10; the strip's middle
    // line y = 13 / 2 = 6, so text tops are at 6 - 5 = 1.
    const StripCase cases[] = {
        {"leading: picture then text, the pair centred",
         R"(<subtitle>Hello</subtitle><subtitleimg>logo.png</subtitleimg>)",
         "drawLine(0,0,240,0)|drawImage(20,8,94,6,6)|drawChars(\"Hello\",146,1,24)|"},
        {"trailing: text then picture",
         R"(<subtitle>Hello</subtitle><subtitleimg alignment="right">logo.png</subtitleimg>)",
         "drawLine(0,0,240,0)|drawChars(\"Hello\",94,1,20)|drawImage(20,8,146,6,10)|"},
        {"centre with a subtitle: as trailing",
         R"(<subtitle>Hello</subtitle><subtitleimg alignment="center">logo.png</subtitleimg>)",
         "drawLine(0,0,240,0)|drawChars(\"Hello\",94,1,20)|drawImage(20,8,146,6,10)|"},
        {"centre without a subtitle: the picture alone on the middle",
         R"(<subtitleimg alignment="center">logo.png</subtitleimg>)",
         "drawLine(0,0,240,0)|drawImage(20,8,120,5,3)|"},
        {"leading text alone", R"(<subtitle>Hello</subtitle>)",
         "drawLine(0,0,240,0)|drawChars(\"Hello\",136,1,24)|"},
        {"a long subtitle is cut to the strip beside the picture",
         R"(<subtitle>A very long subtitle that is wider than the whole strip is</subtitle>
            <subtitleimg>logo.png</subtitleimg>)",
         "drawLine(0,0,240,0)|drawImage(20,8,0,6,6)|"
         "drawChars(\"A very long subtitle that is wide...\",240,1,24)|"},
        {"a block wider than the strip counts as the strip less 2",
         R"(<subtitleimg>wide.png</subtitleimg>)", "drawLine(0,0,240,0)|drawImage(250,8,1,5,6)|"},
    };
    (void)picture("logo.png", 20, 8);
    (void)picture("wide.png", 250, 8);
    int32_t page = 0;
    // The long subtitle has 240 - 20 - 2 = 218 left, room for 36 characters of 6 with the three
    // dots included; the picture starts at 0 and the text ends at 240. The wide picture counts as
    // 238, so it starts at (240 - 238) / 2 = 1. Strips with only a picture are 8 + 3 = 11 high,
    // which puts their middle line at 5 instead of 6.
    for (const StripCase& test : cases) {
        SCOPED_TRACE(test.name);
        CdeckScreen* screen = load("strip" + std::to_string(page++), test.body);
        ASSERT_NE(screen, nullptr);
        RecordingGraphics graphics(kWidth, 40);
        // The screen is neither pushed nor shown here: loading the page alone sets what the strip
        // needs.
        screen->paintHeaderStrip(graphics);
        std::string ops;
        for (const std::string& op : graphics.ops()) {
            if (op.rfind("draw", 0) == 0) {
                // Cuts the op at its " c=" part; when there is none, find gives npos and substr
                // keeps the op whole.
                ops += op.substr(0, op.find(" c=")) + "|";
            }
        }
        EXPECT_EQ(ops, test.ops);
    }
}

}  // namespace
}  // namespace kelvor::cdecktest
