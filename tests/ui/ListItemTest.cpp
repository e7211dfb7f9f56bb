#include "ui/ListItem.h"

#include "tests/support/FixedWidthFont.h"
#include "tests/support/RecordingGraphics.h"
#include "tests/ui/ListFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kelvor {
namespace {

int32_t widthOf(const SharedRef<Image>& image) { return image.isEmpty() ? 0 : image->getWidth(); }

// What the item element's attributes set, as one line.
std::string summary(const ListItem& item) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "inset=%d box=%d,%d percent=%d sources=%d toggled=%d/%d images=%d/%d",
                  item.boxInset(), item.boxX, item.width(), item.boxPercent, item.locationSources,
                  item.toggled, item.initialToggled, widthOf(item.onImage), widthOf(item.offImage));
    return line;
}

class ListItemTest : public ::testing::Test, public ListFixture {
protected:
    ListItemTest() {
        // Each toggle image is as wide as its id, so the summary names it.
        for (int32_t id : {6, 7, 8, 9, 63, 64, 31, 51}) {
            core.images[id] = picture(id, 10);
        }
        (void)core.setTexts("526\tFix\n263\tNo fix\n325\tWeak\n246\tWhere to\n");
    }
};

TEST_F(ListItemTest, ItemElementAttributes) {
    const struct {
        int8_t kind;
        bool leftToRight;
        const char* attributes;
        bool ok;
        const char* expected;
    } cases[] = {
        // The list is 217 pixels wide.
        {2, true, "width=\"0\"", true,
         "inset=0 box=0,217 percent=0 sources=125 toggled=1/1 images=0/0"},
        {2, true, "width=\"50\"", true,
         "inset=109 box=0,108 percent=50 sources=125 toggled=1/1 images=0/0"},
        {2, true, "width=\"100\"", true,
         "inset=0 box=0,217 percent=100 sources=125 toggled=1/1 images=0/0"},
        {2, true, "width=\"150\"", true,
         "inset=0 box=0,217 percent=150 sources=125 toggled=1/1 images=0/0"},
        // The second inset is capped by the narrowed box (108 - 20).
        {2, true, "width=\"50\" alignment=\"RIGHT\"", true,
         "inset=109 box=88,129 percent=50 sources=125 toggled=1/1 images=0/0"},
        {2, true, "width=\"50\" alignment=\"center\"", true,
         "inset=109 box=44,129 percent=50 sources=125 toggled=1/1 images=0/0"},
        // Right to left, the start alignment puts the box at the end.
        {2, false, "width=\"50\"", true,
         "inset=109 box=109,108 percent=50 sources=125 toggled=1/1 images=0/0"},
        {2, true, "width=\"half\"", false,
         "inset=0 box=0,217 percent=100 sources=125 toggled=1/1 images=0/0"},
        {19, true, "iscurrentlocationrequired=\"false\" iscitysearchonly=\"TRUE\"", true,
         "inset=0 box=0,217 percent=100 sources=249 toggled=1/1 images=0/0"},
        {2, true, "iscurrentlocationrequired=\"false\" iscitysearchonly=\"TRUE\"", true,
         "inset=0 box=0,217 percent=100 sources=125 toggled=1/1 images=0/0"},
        {22, true, "", true, "inset=0 box=0,217 percent=100 sources=125 toggled=1/1 images=9/8"},
        {22, true, "boxtype=\"V\" ischecked=\"TRUE\"", true,
         "inset=0 box=0,217 percent=100 sources=125 toggled=1/1 images=7/6"},
        {22, true, "ischecked=\"no\"", true,
         "inset=0 box=0,217 percent=100 sources=125 toggled=0/0 images=9/8"},
        {2, true, "boxtype=\"v\" ischecked=\"false\"", true,
         "inset=0 box=0,217 percent=100 sources=125 toggled=1/1 images=0/0"},
        {23, true, "", true, "inset=0 box=0,217 percent=100 sources=125 toggled=1/1 images=64/63"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.attributes);
        core.config.leftToRight = c.leftToRight;
        ListScreen screen(core, 50, 0);
        ListItem item(screen, 1);
        item.kind = c.kind;
        EXPECT_EQ(read(item, std::string("<item ") + c.attributes + "/>"), c.ok);
        EXPECT_EQ(summary(item), c.expected);
        // The element's reset: paddings 4, 4 and 2, one line.
        EXPECT_EQ(item.insetX, 4);
        EXPECT_EQ(item.insetY, 4);
        EXPECT_EQ(item.imageGap, 2);
        EXPECT_EQ(item.maxLines, 1);
    }
}

TEST_F(ListItemTest, LabelAndLocationChildren) {
    core.cdeckImages["gps"] = picture(12, 12);
    ListScreen screen(core, 50, 0);
    ListItem item(screen, 1);
    item.kind = CdeckItem::kLocationItem;
    EXPECT_EQ(utf8(item.gpsFixText), "Fix");
    EXPECT_EQ(widthOf(item.noFixImage), 51);
    ASSERT_TRUE(read(item,
                     "<item><label alignment=\"center\" font=\"3\" color=\"ff0000\">Where"
                     "</label><gpsfixtext>Found</gpsfixtext><gpsfiximg>GPS</gpsfiximg>"
                     "<wheretoscreentitle>Go</wheretoscreentitle></item>"));
    EXPECT_EQ(utf8(item.caption()), "Where");
    EXPECT_EQ(item.captionAlignment, -1);
    EXPECT_EQ(item.captionFont, core.config.font(3));
    EXPECT_EQ(item.captionColour, 0xFF0000);
    EXPECT_EQ(item.spaceBefore, 16 + 2);
    EXPECT_EQ(utf8(item.gpsFixText), "Found");
    EXPECT_EQ(widthOf(item.gpsFixImage), 12);
    EXPECT_EQ(utf8(item.destinationTitle), "Go");
    ListItem bad(screen, 1);
    EXPECT_FALSE(read(bad, "<item><label font=\"big\" color=\"12\">x</label></item>"));
    EXPECT_EQ(bad.captionColour, 0x12);
}

TEST_F(ListItemTest, OptionsOfSelectsRadiosAndToggles) {
    core.cdeckImages["a"] = picture(5, 5);
    ListScreen screen(core, 50, 0);
    ListItem select(screen, 1);
    select.kind = CdeckItem::kSelect;
    select.textColour = 0x123456;
    ASSERT_TRUE(read(select,
                     "<item><selectoption id=\"1\" style=\"ListItem\"><text>A</text>"
                     "</selectoption><selectoption id=\"2\"><text>B</text></selectoption>"
                     "<selectoption/><radioitem><text>-</text></radioitem></item>"));
    ASSERT_EQ(select.childCount(), 2);
    EXPECT_EQ(dynamic_cast<ListItem*>(select.childAt(0)), nullptr);
    ASSERT_NE(dynamic_cast<ListItem*>(select.childAt(1)), nullptr);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(select.childAt(i)->kind, CdeckItem::kSelect);
        EXPECT_EQ(select.childAt(i)->textColour, 0x123456);
        EXPECT_EQ(select.childAt(i)->parent, &select);
    }
    EXPECT_EQ(utf8(select.childAt(1)->getLabel()), "B");

    ListItem radios(screen, 1);
    radios.kind = CdeckItem::kRadio;
    ASSERT_TRUE(read(radios, "<item><radioitem id=\"r\"><text>R</text></radioitem></item>"));
    ASSERT_EQ(radios.childCount(), 1);
    CdeckItem* radio = radios.childAt(0);
    EXPECT_EQ(radio->kind, CdeckItem::kRadio);
    EXPECT_EQ(utf8(radio->onText), "R");
    EXPECT_EQ(widthOf(radio->onImage), 64);

    // Two options have a state: option 0 off, option 1 on; a third is counted and ignored.
    ListItem toggle(screen, 1);
    toggle.kind = CdeckItem::kToggle;
    ASSERT_TRUE(read(toggle,
                     "<item><toggleoption id=\"no\"><toggletext>Off</toggletext><toggleimg>a"
                     "</toggleimg></toggleoption><toggleoption id=\"yes\"><toggletext>On"
                     "</toggletext></toggleoption><toggleoption id=\"more\"><toggletext>More"
                     "</toggletext><toggleimg>a</toggleimg></toggleoption></item>"));
    EXPECT_EQ(utf8(toggle.toggleOptionId(0)), "no");
    EXPECT_EQ(utf8(toggle.toggleOptionId(1)), "yes");
    EXPECT_EQ(utf8(toggle.offText), "Off");
    EXPECT_EQ(utf8(toggle.onText), "On");
    EXPECT_EQ(widthOf(toggle.offImage), 5);
    EXPECT_TRUE(toggle.onImage.isEmpty());
}

TEST_F(ListItemTest, BoxInset) {
    ListScreen screen(core, 50, 0);
    ListItem item(screen, 1);
    item.setLabel(String("abc"));
    EXPECT_EQ(item.measureWidth(), 4 * 2 + 18);
    item.setBoxInset(100, -1);
    EXPECT_EQ(item.width(), 117);
    EXPECT_EQ(item.boxX, 50);
    // Content wider than the row keeps the box at 0 whatever the inset.
    SharedRef<Image> banner = picture(215, 10);
    ListItem wide(screen, 1, banner, -1, 1);
    wide.setBoxInset(100, -2);
    EXPECT_EQ(wide.boxX, 0);
    EXPECT_EQ(wide.width(), 217);
    // Content wider than what the inset leaves widens the box to it: the text, the paddings
    // and the pixels a row keeps beside its label, so that the label stands whole in the box.
    ListItem some(screen, 1);
    some.setLabel(String("abcdefghijklmnopqrst"));  // 120 + 4 + 3
    some.setBoxInset(150, -2);
    EXPECT_EQ(some.width(), 127);
    EXPECT_EQ(some.boxX, 90);
    some.relayout(0, true);
    EXPECT_EQ(utf8(some.getWrappedLabel()), "abcdefghijklmnopqrst");
    core.config.leftToRight = false;
    ListItem mirrored(screen, 1);
    mirrored.setBoxInset(100, 0);
    EXPECT_EQ(mirrored.boxX, 100);
    EXPECT_EQ(mirrored.boxAlignment, 0);
}

TEST_F(ListItemTest, CaptionAlignmentIsMirroredRightToLeft) {
    ListScreen screen(core, 50, 0);
    ListItem item(screen, 1);
    item.setCaption(String("Cap"), 0);
    EXPECT_EQ(item.captionAlignment, 0);
    EXPECT_EQ(item.spaceBefore, 12 + 2);  // the caption font is font 5, 12 high
    core.config.leftToRight = false;
    const struct {
        int32_t given;
        int32_t stored;
    } cases[] = {{0, -2}, {-2, 0}, {-1, -1}};
    for (const auto& c : cases) {
        item.setCaption(String("Cap"), c.given, true);
        EXPECT_EQ(item.captionAlignment, c.stored);
        EXPECT_TRUE(item.keepCaptionColour);
    }
}

TEST_F(ListItemTest, RadioGroupChoosesOneOption) {
    ListScreen screen(core, 50, 0);
    ListItem group(screen, 1);
    ListItem* first =
        group.addRadioOption(std::make_unique<ListItem>(screen, 2), String("A"), true, String("a"));
    ListItem* second = group.addRadioOption(std::make_unique<ListItem>(screen, 3), String("B"),
                                            false, String("b"));
    EXPECT_EQ(group.chosen, first);
    EXPECT_EQ(first->kind, CdeckItem::kOption);
    EXPECT_EQ(first->toggled, 1);
    EXPECT_EQ(widthOf(first->getImage()), 64);
    EXPECT_EQ(utf8(first->getLabel()), "A");
    EXPECT_EQ(second->toggled, 0);
    EXPECT_EQ(utf8(second->getLabel()), "b");
    second->selectInGroup();
    EXPECT_EQ(group.chosen, second);
    EXPECT_EQ(first->toggled, 0);
    EXPECT_EQ(widthOf(first->getImage()), 63);
    EXPECT_EQ(second->toggled, 1);
    ListItem orphan(screen, 4);
    orphan.kind = CdeckItem::kOption;
    orphan.selectInGroup();
    EXPECT_EQ(orphan.toggled, 1);
    EXPECT_TRUE(orphan.getImage().isEmpty());

    ListItem check(screen, 5);
    check.setupToggle(1, String("On"), false, String("Off"));
    EXPECT_EQ(check.kind, CdeckItem::kCheckbox);
    EXPECT_EQ(widthOf(check.getImage()), 8);
    check.setupToggle(0, String("On"), true, String("Off"));
    EXPECT_EQ(widthOf(check.getImage()), 7);
    EXPECT_EQ(utf8(check.getLabel()), "On");
}

TEST_F(ListItemTest, Paints) {
    // A check box and a radio option show their state's image (9 and 64 wide) before the
    // text, which moves past it, its gap and the image reserve.
    const struct {
        const char* name;
        int32_t kind;  // 22 and 24 made by setupToggle and addRadioOption
        int32_t flags;
        const char* caption;
        bool focused;
        const char* expected;
    } cases[] = {
        {"plain", 2, 0x4, nullptr, false,
         "fillRect(1,1,98,18) c=0xffffff clip=0,0,120,40 t=0,10\n"
         "drawChars(\"Row\",2,4,20) c=0x2b3b41 clip=0,0,120,40 t=0,10\n"},
        // Focused, the content moves one pixel right and down.
        {"focused", 2, 0x4, nullptr, true,
         "fillRect(1,1,98,18) c=0xffb924 clip=0,0,120,40 t=0,10\n"
         "drawChars(\"Row\",3,5,20) c=0x2b3b41 clip=0,0,120,40 t=0,10\n"},
        {"check box", 22, 0x4, nullptr, false,
         "fillRect(1,1,98,18) c=0xffffff clip=0,0,120,40 t=0,10\n"
         "drawImage(9,10,2,4,0) c=0xffffff clip=0,0,120,40 t=0,10\n"
         "drawChars(\"Row\",17,4,20) c=0x2b3b41 clip=0,0,120,40 t=0,10\n"},
        {"radio", 24, 0x4, nullptr, true,
         "fillRect(1,1,98,18) c=0xffb924 clip=0,0,120,40 t=0,10\n"
         "drawImage(64,10,3,5,0) c=0xffb924 clip=0,0,120,40 t=0,10\n"
         "drawChars(\"Row\",73,5,20) c=0x2b3b41 clip=0,0,120,40 t=0,10\n"},
        // The caption's baseline is -(2 x (100 + 25)) / 100 above the box.
        {"caption", 2, 0x4, "Cap", false,
         "fillRect(1,1,98,18) c=0xffffff clip=0,0,120,40 t=0,10\n"
         "drawChars(\"Row\",2,4,20) c=0x2b3b41 clip=0,0,120,40 t=0,10\n"
         "drawChars(\"Cap\",2,-2,68) c=0x2b3b41 clip=0,0,120,40 t=0,10\n"},
        // Disabled: no focus fill, the shading over the row, the caption blended into the
        // background.
        {"disabled caption", 2, 0x44, "Cap", true,
         "fillRect(1,1,98,18) c=0xffffff clip=0,0,120,40 t=0,10\n"
         "drawChars(\"Row\",2,4,20) c=0x2b3b41 clip=0,0,120,40 t=0,10\n"
         "setClip(1,1,98,18)\n"
         "drawImage(240,8,1,1,20) c=0x2b3b41 clip=1,11,98,18 t=0,10\n"
         "drawImage(240,8,1,9,20) c=0x2b3b41 clip=1,11,98,18 t=0,10\n"
         "drawImage(240,8,1,17,20) c=0x2b3b41 clip=1,11,98,18 t=0,10\n"
         "setClip(0,-10,120,40)\n"
         "drawChars(\"Cap\",2,-2,68) c=0x959da0 clip=0,0,120,40 t=0,10\n"},
        {"text box", 3, 0x4, nullptr, true,
         "fillRect(1,1,97,17) c=0xffffff clip=0,0,120,40 t=0,10\n"
         "drawChars(\"Row\",2,4,20) c=0x2b3b41 clip=0,0,120,40 t=0,10\n"},
        {"no frame", 2, 0x84, nullptr, true,
         "drawRect(1,1,97,17) c=0xffffff clip=0,0,120,40 t=0,10\n"
         "drawChars(\"Row\",2,4,20) c=0x2b3b41 clip=0,0,120,40 t=0,10\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListScreen screen(core, 50, 0);
        ListItem group(screen, 0);
        ListItem owned(screen, 1);
        ListItem& item = c.kind == CdeckItem::kOption
                             ? *group.addRadioOption(std::make_unique<ListItem>(screen, 1),
                                                     String("Row"), true, String("Row"))
                             : owned;
        if (c.kind == CdeckItem::kCheckbox) {
            item.setupToggle(1, String("Row"), true, String("Row"));
        } else if (c.kind != CdeckItem::kOption) {
            item.setLabel(String("Row"));
            item.kind = static_cast<int8_t>(c.kind);
        }
        item.flags = c.flags;
        item.textBoxTextColour = 0x2B3B41;
        item.setWidth(100);
        if (c.caption != nullptr) {
            item.setCaption(String(c.caption), 0);
        }
        RecordingGraphics g(120, 40);
        g.translate(0, 10);
        g.clearLog();
        item.paint(g, 20, c.focused);
        // The row's own fill or outline, the shading's clip and the texts (the frame and the
        // shading have suites of their own).
        std::string log;
        for (const std::string& op : g.ops()) {
            for (const char* kept :
                 {"fillRect(1,1,", "drawRect(1,1,", "drawImage", "drawChars", "setClip"}) {
                if (op.rfind(kept, 0) == 0) {
                    log += op + "\n";
                }
            }
        }
        EXPECT_EQ(log, c.expected);
        EXPECT_TRUE(g.writePngIfAsked(std::string("ListItemTest_") + c.name));
    }
}

// A label that its lines would cut, or a caption that its one line would, takes the next
// smaller font of its style in which it stands whole; the row keeps its own font's height, and
// a text cut in every size keeps its own font.
TEST_F(ListItemTest, ATextItsFontWouldCutTakesASmallerFontOfItsStyle) {
    // Font 2 (14 high) and the caption font 5 (12 high) draw "W" 100 pixels wide; font 1 (12
    // high) and font 0 (10 high), the next smaller ones, draw it 6 wide.
    static_cast<FixedWidthFont&>(*core.config.fonts[2]).setCharWidth(u'W', 100);
    static_cast<FixedWidthFont&>(*core.config.fonts[5]).setCharWidth(u'W', 100);
    const struct {
        const char* label;
        int32_t labelHeight;
    } cases[] = {{"Row", 14}, {"Wide row", 12}, {"Waaaaaaaaaaaaaaaaaaaaaaa", 14}};
    int32_t rowHeight = -1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ListScreen screen(core, 50, 0);
        ListItem item(screen, 1);
        item.font = core.config.font(2);
        item.maxLines = 1;
        item.setWidth(100);
        item.setLabel(String(c.label));
        item.setCaption(String("Wide caption"), 0);
        ASSERT_NE(item.labelFont(), nullptr);
        EXPECT_EQ(item.labelFont()->getHeight(), c.labelHeight);
        if (rowHeight < 0) rowHeight = item.height(false);
        EXPECT_EQ(item.height(false), rowHeight);

        RecordingGraphics g(120, 40);
        g.translate(0, 20);
        g.clearLog();
        item.paint(g, item.height(false), false);
        const std::string log = g.logText();
        // The caption's last font before it is drawn whole: font 0, 10 high.
        const size_t caption = log.find("drawChars(\"Wide caption\"");
        ASSERT_NE(caption, std::string::npos) << log;
        EXPECT_EQ(log.rfind("setFont(", caption), log.rfind("setFont(kind=2,h=10)", caption))
            << log;
    }
}

// A caption that one line would cut in every font of its style (a heading on a narrow screen)
// stands whole over the lines it needs: the space above the box grows by a line of the caption
// font for each, and the last line keeps the one-line caption's baseline.
TEST_F(ListItemTest, ACaptionNoFontHoldsOnOneLineStandsOverMoreLines) {
    const struct {
        const char* caption;
        int32_t spaceBefore;
        std::vector<std::string> lines;
    } cases[] = {
        // 97 pixels of room hold 16 characters of 6 pixels in fonts 5 and 0 alike.
        {"Network", 12 + 2, {"drawChars(\"Network\",2,-2,68)"}},
        {"Network connection",
         2 * 12 + 2,
         {"drawChars(\"Network\",2,-14,68)", "drawChars(\"connection\",2,-2,68)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        ListScreen screen(core, 50, 0);
        ListItem item(screen, 1);
        item.setWidth(100);
        item.setCaption(String(c.caption), 0);
        EXPECT_EQ(item.spaceBefore, c.spaceBefore);
        RecordingGraphics g(120, 60);
        g.translate(0, 40);
        g.clearLog();
        item.paintCaption(g);
        std::vector<std::string> drawn;
        for (const std::string& op : g.ops()) {
            if (op.rfind("drawChars(", 0) == 0) drawn.push_back(op.substr(0, op.find(')') + 1));
        }
        EXPECT_EQ(drawn, c.lines);
    }
}

// A one-line row whose label no font of its style holds whole on one line (a setting's name on
// a narrow screen) stands whole over two lines and grows by a line; a label one line holds, or
// one that two lines would cut as well, keeps one line and the row's height.
TEST_F(ListItemTest, AOneLineLabelNoFontHoldsStandsWholeOverTwoLines) {
    // A box 100 wide holds 15 characters of 6 pixels on a line, in every font.
    const struct {
        const char* label;
        std::vector<std::string> lines;
        int32_t extraHeight;
    } cases[] = {
        {"Avoid roads", {"Avoid roads"}, 0},
        {"Avoid unpaved roads", {"Avoid unpaved", "roads"}, 14},
        {"Avoidunpavedroadsalways", {"Avoidunpaved..."}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ListScreen screen(core, 50, 0);
        ListItem item(screen, 1);
        item.font = core.config.font(2);
        item.setWidth(100);
        item.setLabelWithLayout(String("Avoid"), 1, 0);
        const int32_t oneLine = item.height(false);
        item.setLabelWithLayout(String(c.label), 1, 0);
        EXPECT_EQ(item.height(false) - oneLine, c.extraHeight);
        EXPECT_EQ(item.labelFont(), core.config.font(2));
        std::vector<std::string> lines;
        ASSERT_TRUE(item.wrapped.rewind());
        for (int32_t i = 0; i < item.lineCount(); ++i) {
            lines.push_back(utf8(item.wrapped.nextLineText()));
        }
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(ListItemTest, CloneCopiesTheRowAndItsCaption) {
    ListScreen screen(core, 50, 0);
    SharedRef<Image> icon = picture(8, 8);
    ListItem item(screen, 7, icon, 246, 2);
    EXPECT_EQ(utf8(item.getLabel()), "Where to");
    item.setCaption(String("Cap"), -2);
    item.setBoxInset(60, -2);
    item.locationSources = 3;
    item.gpsFixText = String("Here");
    std::unique_ptr<CdeckItem> copy = item.clone();
    auto* list = dynamic_cast<ListItem*>(copy.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(utf8(list->caption()), "Cap");
    EXPECT_EQ(list->captionAlignment, -2);
    EXPECT_EQ(list->boxInset(), 60);
    EXPECT_EQ(list->boxX, item.boxX);
    EXPECT_EQ(list->boxAlignment, -2);
    EXPECT_EQ(list->locationSources, 3);
    EXPECT_EQ(utf8(list->gpsFixText), "Here");
    EXPECT_EQ(utf8(list->getLabel()), "Where to");
    EXPECT_EQ(list->getImage().get(), item.getImage().get());
}

}  // namespace
}  // namespace kelvor
