/*
 * Checks the general list item through its whole life: reading it from XML, setting properties by
 * index, measuring, painting, copying, toggling and owning children. Most tests set kind first,
 * because kind decides which attributes, child elements and properties an item accepts, and layout
 * may change it again. Parsed or set content is then checked through fields and getters, through
 * height() or through a recorded drawing log. The configuration's scale and text direction feed
 * into the results, so a test sets them before it builds its screen.
 */
#include "ui/CdeckItem.h"

#include "foundation/RichLocation.h"
#include "tests/support/RecordingGraphics.h"
#include "tests/ui/ListFixture.h"
#include "ui/CdeckAction.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace kelvor {
namespace {

// The fields the common attributes touch, as one line.
std::string summary(const CdeckItem& item) {
    // snprintf cuts a line that is too long instead of overrunning the buffer. The %#x format
    // prints zero as a plain 0, hence "flags=0" beside "flags=0x1" in the expected lines.
    char line[160];
    std::snprintf(line, sizeof line,
                  "lines=%d..%d before=%d after=%d flags=%#x visible=%d template=%d default=%s",
                  item.minLines, item.maxLines, item.spaceBefore, item.spaceAfter, item.flags,
                  item.visible, item.isTemplate ? 1 : 0, utf8(item.defaultValue).c_str());
    return line;
}

class CdeckItemTest : public ::testing::Test, public ListFixture {
protected:
    // Spacing attributes are converted with this scale, so 3 hundredths become 4.5 and then 5
    // pixels. The height and painting tests switch to 100 before building their screens.
    CdeckItemTest() { core.config.scale = 150; }
};

// A line count below one gives 1..1, a maximum below the minimum is raised to it (2 and 4 give
// 4..4), and 300 is held at 127. Booleans match "true" and "false" in upper or lower case; "yes"
// counts as not set. Kind 17 takes default and ignores istemplate, while kind 1 does the reverse.
// A bad number does not stop the other attributes: spacebefore still becomes 5 after
// maxnumberoflines="two".
TEST_F(CdeckItemTest, CommonAttributes) {
    ListScreen screen(core, 50, 0);
    const struct {
        int8_t kind;
        const char* attributes;
        bool ok;
        const char* expected;
    } cases[] = {
        {1, "maxnumberoflines=\"0\"", true,
         "lines=1..1 before=0 after=0 flags=0 visible=1 template=0 default=(null)"},
        {1, "maxnumberoflines=\"2\" minnumberoflines=\"4\"", true,
         "lines=4..4 before=0 after=0 flags=0 visible=1 template=0 default=(null)"},
        {1, "minnumberoflines=\"-1\"", true,
         "lines=1..1 before=0 after=0 flags=0 visible=1 template=0 default=(null)"},
        // Hundredths of an inch at 150 dots per inch, rounded half away from zero.
        {1, "spacebefore=\"3\" spaceafter=\"-3\"", true,
         "lines=0..0 before=5 after=-5 flags=0 visible=1 template=0 default=(null)"},
        // 150 and -150 pixels do not fit the spacing bytes: held at their range, not wrapped.
        {1, "spacebefore=\"100\" spaceafter=\"-100\"", true,
         "lines=0..0 before=127 after=-128 flags=0 visible=1 template=0 default=(null)"},
        {1, "maxnumberoflines=\"300\"", true,
         "lines=0..127 before=0 after=0 flags=0 visible=1 template=0 default=(null)"},
        {1, "isvisible=\"FALSE\"", true,
         "lines=0..0 before=0 after=0 flags=0x1 visible=0 template=0 default=(null)"},
        {1, "isdisabled=\"yes\"", true,
         "lines=0..0 before=0 after=0 flags=0 visible=1 template=0 default=(null)"},
        {1, "isdisabled=\"True\"", true,
         "lines=0..0 before=0 after=0 flags=0x40 visible=1 template=0 default=(null)"},
        {1, "istemplate=\"TRUE\"", true,
         "lines=0..0 before=0 after=0 flags=0 visible=1 template=1 default=(null)"},
        {17, "istemplate=\"true\" default=\"b\"", true,
         "lines=0..0 before=0 after=0 flags=0 visible=1 template=0 default=b"},
        {1, "default=\"b\"", true,
         "lines=0..0 before=0 after=0 flags=0 visible=1 template=0 default=(null)"},
        // A number that does not parse keeps its field and fails the element.
        {1, "maxnumberoflines=\"two\" spacebefore=\"3\"", false,
         "lines=0..0 before=5 after=0 flags=0 visible=1 template=0 default=(null)"},
        {1, "bgcolor=\"zz\"", false,
         "lines=0..0 before=0 after=0 flags=0 visible=1 template=0 default=(null)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        CdeckItem item(screen, 0);
        // Must be set before reading, since the same attributes give different results for kinds 1
        // and 17.
        item.kind = c.kind;
        EXPECT_EQ(read(item, std::string("<item ") + c.attributes + "/>"), c.ok);
        EXPECT_EQ(summary(item), c.expected);
        // The item lets go of the parser after a failed element as well as after a good one.
        EXPECT_EQ(item.parser(), nullptr);
    }
    CdeckItem item(screen, 0);
    // Colours are six hexadecimal digits without a prefix.
    ASSERT_TRUE(read(item, "<item id=\"row7\" bgcolor=\"FF8000\" save=\"TRUE\"/>"));
    EXPECT_EQ(utf8(item.id), "row7");
    EXPECT_EQ(item.backgroundColour, 0xFF8000);
    EXPECT_EQ(item.save, 1);
}

TEST_F(CdeckItemTest, Properties) {
    ListScreen screen(core, 50, 0);
    CdeckItem item(screen, 0);
    // For these indexes the call selects the kind and ignores the value, so even false makes the
    // item that kind.
    for (int32_t index : {0, 1, 2, 3, 17, 19, 20, 21, 22, 23, 24, 25}) {
        item.setProperty(index, false);
        EXPECT_EQ(item.kind, index);
        EXPECT_TRUE(item.hasProperty(index)) << index;
    }
    // Each of these indexes switches one bit. Indexes 15 and 16 can be set but not queried:
    // hasProperty() stays false for them although the bit is on.
    const struct {
        int32_t index;
        int32_t flag;
        bool tested;
    } flags[] = {{4, 0x1, true},   {6, 0x4, true},   {8, 0x10, true},    {9, 0x20, true},
                 {10, 0x40, true}, {14, 0x80, true}, {15, 0x100, false}, {16, 0x200, false}};
    for (const auto& f : flags) {
        SCOPED_TRACE(f.index);
        // Cleared for each row, so the comparison sees the one bit under test.
        item.flags = 0;
        item.setProperty(f.index, true);
        EXPECT_EQ(item.flags, f.flag);
        EXPECT_EQ(item.hasProperty(f.index), f.tested);
        item.setProperty(f.index, false);
        EXPECT_EQ(item.flags, 0);
    }
    // 7 only on a button; 11 an image, 12 a label line; above 25 nothing.
    item.flags = 0;
    // Property 7 depends on the kind: a list item ignores it, a button stores 0x8. As with 15 and
    // 16, hasProperty() does not report it.
    item.kind = CdeckItem::kListItem;
    item.setProperty(7, true);
    EXPECT_EQ(item.flags, 0);
    item.kind = CdeckItem::kButton;
    item.setProperty(7, true);
    EXPECT_EQ(item.flags, 0x8);
    EXPECT_FALSE(item.hasProperty(7));
    EXPECT_FALSE(item.hasProperty(11));
    EXPECT_FALSE(item.hasProperty(12));
    item.setImage(picture(8, 8), true, false);
    item.setLabel(String("Row"));
    EXPECT_TRUE(item.hasProperty(11));
    EXPECT_TRUE(item.hasProperty(12));
    // The 0x8 left from the button step shows that an index out of range changes nothing.
    item.setProperty(26, true);
    EXPECT_EQ(item.flags, 0x8);
    EXPECT_FALSE(item.hasProperty(26));
    EXPECT_FALSE(item.hasProperty(13));
    // Property 5 follows the text direction whatever the value.
    item.setProperty(5, true);
    EXPECT_FALSE(item.hasProperty(5));
    core.config.leftToRight = false;
    item.setProperty(5, false);
    EXPECT_TRUE(item.hasProperty(5));
    EXPECT_EQ(item.getIntProperty(8), -2);
    // Different values and a negative one make swapped indexes or a lost sign visible: index 3
    // returns the space before, index 4 the space after.
    item.spaceBefore = 3;
    item.spaceAfter = -4;
    item.maxLines = 2;
    EXPECT_EQ(item.getIntProperty(0), 2);
    EXPECT_EQ(item.getIntProperty(1), 1);
    EXPECT_EQ(item.getIntProperty(3), 3);
    EXPECT_EQ(item.getIntProperty(4), -4);
    EXPECT_EQ(item.getIntProperty(5), 2);
    EXPECT_EQ(item.getIntProperty(2), 0);
}

TEST_F(CdeckItemTest, ChildElements) {
    // Registered before the parse, because the img element looks its picture up by name. The
    // document writes "LOGO" and still finds "logo".
    core.cdeckImages["logo"] = picture(16, 12);
    ListScreen screen(core, 50, 0);
    CdeckItem item(screen, 0);
    item.kind = CdeckItem::kListItem;
    ASSERT_TRUE(read(item,
                     "<item><action type=\"3\"/><action parameter=\"next\"/>"
                     "<location><name>Home</name></location><location><name>Work</name></location>"
                     "<img alignment=\"center\">LOGO</img></item>"));
    // Repeated action elements add up: the second one has no type, so 3 from the first stays, and
    // its parameter is added.
    ASSERT_NE(item.action(), nullptr);
    EXPECT_EQ(item.action()->type(), 3);
    EXPECT_EQ(utf8(item.action()->parameter()), "next");
    ASSERT_FALSE(item.location().isEmpty());
    // Repeated locations do not add up: the first, "Home", is kept and "Work" is dropped.
    EXPECT_EQ(utf8(static_cast<RichLocation*>(item.location().get())->name), "Home");
    // Comparing pointers shows that the item shares the registered picture and holds no copy.
    EXPECT_EQ(item.getImage().get(), core.cdeckImages["logo"].get());
    EXPECT_EQ(item.flags & CdeckItem::kImageAlone, CdeckItem::kImageAlone);

    // A later text ends the image standing alone.
    CdeckItem labelled(screen, 0);
    labelled.kind = CdeckItem::kListItem;
    ASSERT_TRUE(read(labelled, "<item><img alignment=\"center\">logo</img><text>Hi</text></item>"));
    EXPECT_EQ(labelled.flags & CdeckItem::kImageAlone, 0);
    EXPECT_EQ(utf8(labelled.getLabel()), "Hi");
    EXPECT_EQ(labelled.firstLetter, u'H');

    // A check box's text is the text of both states; its label stays empty; actions are not
    // a check box's.
    CdeckItem box(screen, 0);
    // With this kind the parser's text goes to onText and offText in place of the label, so the
    // kind has to be known before reading.
    box.kind = CdeckItem::kCheckbox;
    ASSERT_TRUE(read(box,
                     "<item><action type=\"3\"/><text alignment=\"RIGHT\" font=\"2\" "
                     "color=\"00ff00\">Sound</text></item>"));
    EXPECT_EQ(utf8(box.onText), "Sound");
    EXPECT_EQ(utf8(box.offText), "Sound");
    EXPECT_TRUE(box.getLabel().isNull());
    EXPECT_EQ(box.action(), nullptr);
    EXPECT_EQ(box.alignment, -2);
    EXPECT_EQ(box.font, core.config.font(2));
    EXPECT_EQ(box.textColour, 0x00FF00);
}

// An ordinary row is the taller of text and image plus 4: "Row" gives 12 + 4 = 16, an image of 20
// gives 24. Kinds 2, 21 and 22 take one pixel more, so an image of 30 gives 35. Layout also
// corrects the kind: 1 without content becomes 0 with height 3, while 0 or 4 with a label becomes
// 1.
TEST_F(CdeckItemTest, HeightsByKind) {
    core.config.scale = 100;
    ListScreen screen(core, 50, 0);
    // The item font is 10 pixels high: one line is 12, the inner margins add 4.
    const struct {
        int8_t kind;
        const char* label;
        int32_t imageHeight;
        int32_t height;
        int8_t kindAfter;
    } cases[] = {
        {0, nullptr, 0, 3, 0},   {0, "Row", 0, 16, 1},    {1, nullptr, 0, 3, 0},
        {1, nullptr, 20, 24, 1}, {2, "Row", 0, 17, 2},    {3, nullptr, 0, 4, 3},
        {22, "Row", 0, 17, 22},  {21, "Row", 30, 35, 21}, {4, "Row", 0, 16, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + (c.label ? c.label : "") +
                     std::to_string(c.imageHeight));
        SharedRef<Image> image =
            c.imageHeight > 0 ? picture(10, c.imageHeight) : SharedRef<Image>();
        CdeckItem item(screen, 0);
        item.kind = c.kind;
        // Goes in before the label, so the layout that follows already counts the image.
        item.takeImage(image);
        if (c.label != nullptr) {
            item.setLabel(String(c.label));
        } else {
            // Without a label nothing else here triggers the layout, so it is run by hand; height
            // and kind are checked after it.
            item.layout(true);
        }
        EXPECT_EQ(item.height(false), c.height);
        EXPECT_EQ(item.kind, c.kindAfter);
    }
    // A long label wraps into the width less the margins; six lines at most.
    CdeckItem item(screen, 0);
    item.setLabel(
        String("aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm "
               "nnnn oooo pppp qqqq rrrr ssss tttt uuuu vvvv wwww xxxx yyyy zzzz "
               "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm"));
    EXPECT_EQ(item.lineCount(), 6);
    // Six lines of 10, 2 more for the text block and 4 for the margins make 66.
    EXPECT_EQ(item.height(false), 6 * 10 + 2 + 4);
    item.spaceBefore = 5;
    // Passing true adds the space before the item: 66 + 5 = 71.
    EXPECT_EQ(item.height(true), 6 * 10 + 2 + 4 + 5);
    EXPECT_EQ(utf8(item.getWrappedLabel()).substr(0, 9), "aaaa bbbb");
}

// Image and text are centred in the 20-pixel row on their own heights: the 8-pixel image at (20 -
// 8) / 2 = 6, the 10-pixel text at 5. The image starts at x 2, and the text follows at 2 + 8 + 2 =
// 12.
TEST_F(CdeckItemTest, PaintsFocusedImageAndText) {
    core.config.scale = 100;
    ListScreen screen(core, 50, 0);
    CdeckItem item(screen, 0);
    item.setImage(picture(8, 8), true, false);
    item.setLabel(String("Hi"));
    item.setWidth(100);
    RecordingGraphics g(120, 40);
    item.paint(g, 20, true);
    EXPECT_EQ(g.logText(),
              "setColor(0xffb924)\n"
              "fillRect(0,2,100,17) c=0xffb924 clip=0,0,120,40 t=0,0\n"
              "setFont(kind=2,h=10)\n"
              "drawImage(8,8,2,6,20) c=0xffb924 clip=0,0,120,40 t=0,0\n"
              "setColor(0x2b3b41)\n"
              "drawChars(\"Hi\",12,5,20) c=0x2b3b41 clip=0,0,120,40 t=0,0\n"
              "setColor(0x8f9697)\n"
              "drawLine(0,0,99,0) c=0x8f9697 clip=0,0,120,40 t=0,0\n"
              "drawLine(0,20,99,20) c=0x8f9697 clip=0,0,120,40 t=0,0\n");
    // Unfocused, image on the right and text at the end: no fill without a background.
    g.clearLog();
    // Now placed from the right edge: the image at 100 - 2 - 8 = 90 and the text ending 2 pixels
    // before it, at 88. The image is logged with colour 0x8f9697 because clearLog() keeps the
    // colour left by the previous paint.
    item.setImage(item.getImage(), false, false);
    item.alignment = -2;
    item.paint(g, 20, false);
    EXPECT_EQ(g.logText(),
              "setFont(kind=2,h=10)\n"
              "drawImage(8,8,90,6,20) c=0x8f9697 clip=0,0,120,40 t=0,0\n"
              "setColor(0x2b3b41)\n"
              "drawChars(\"Hi\",88,5,24) c=0x2b3b41 clip=0,0,120,40 t=0,0\n"
              "setColor(0x8f9697)\n"
              "drawLine(0,0,99,0) c=0x8f9697 clip=0,0,120,40 t=0,0\n"
              "drawLine(0,20,99,20) c=0x8f9697 clip=0,0,120,40 t=0,0\n");
    // An empty row paints nothing.
    CdeckItem empty(screen, 0);
    // Layout gives an item without content the blank form of height 3, which draws neither fill
    // nor border lines even when focused.
    empty.layout(true);
    g.clearLog();
    empty.paint(g, 3, true);
    EXPECT_EQ(g.logText(), "");
}

TEST_F(CdeckItemTest, RightToLeftReadsAlignmentsMirrored) {
    // Set before the item is built, since the constructor already picks the default alignment from
    // it.
    core.config.leftToRight = false;
    ListScreen screen(core, 50, 0);
    CdeckItem item(screen, 0);
    EXPECT_EQ(item.alignment, -2);
    EXPECT_TRUE(item.hasProperty(5));
    // Alignments are stored mirrored: a requested 0 is kept as -2 and a requested -2 as 0. The
    // same holds for "right" read from XML, which ends up as 0.
    item.setLabelLayout(SharedString(u"Row"), 1, 0);
    EXPECT_EQ(item.alignment, -2);
    item.setLabelLayout(SharedString(u"Row"), 1, -2);
    EXPECT_EQ(item.alignment, 0);
    // The leading side of an image is the right one.
    item.setImage(picture(8, 8), true, false);
    EXPECT_TRUE(item.hasProperty(5));
    item.kind = CdeckItem::kListItem;
    ASSERT_TRUE(read(item, "<item><text alignment=\"right\">x</text></item>"));
    EXPECT_EQ(item.alignment, 0);
}

TEST_F(CdeckItemTest, CopiesFieldsAndANewActionButNoLinks) {
    ListScreen screen(core, 50, 0);
    CdeckItem item(screen, 4);
    item.kind = CdeckItem::kListItem;
    ASSERT_TRUE(read(item,
                     "<item id=\"a\" spacebefore=\"2\"><action type=\"5\" parameter=\"p\"/>"
                     "<text>Label</text></item>"));
    // One spare item serves as the target of all three links, so a link carried over by mistake
    // would not be null in the copy.
    CdeckItem parent(screen, 9);
    item.next = &parent;
    item.previous = &parent;
    item.parent = &parent;
    item.linked = true;
    std::unique_ptr<CdeckItem> copy = item.clone();
    EXPECT_EQ(copy->number, 4);
    EXPECT_EQ(utf8(copy->id), "a");
    // The attribute's 2 became 2 * 150 / 100 = 3 when it was read; the copy takes the converted
    // value and does not scale it again.
    EXPECT_EQ(copy->spaceBefore, 3);
    EXPECT_EQ(utf8(copy->getLabel()), "Label");
    EXPECT_EQ(copy->height(false), item.height(false));
    ASSERT_NE(copy->action(), nullptr);
    // The copy has an action of its own with equal contents, so changing or destroying one item
    // leaves the other's action intact.
    EXPECT_NE(copy->action(), item.action());
    EXPECT_EQ(copy->action()->type(), 5);
    EXPECT_EQ(utf8(copy->action()->parameter()), "p");
    EXPECT_EQ(copy->next, nullptr);
    EXPECT_EQ(copy->previous, nullptr);
    EXPECT_EQ(copy->parent, nullptr);
    EXPECT_FALSE(copy->linked);
    // The spare item is declared later and so destroyed first; unhooking it keeps item from
    // pointing at a dead object during its own destruction.
    item.next = nullptr;
    item.previous = nullptr;
    item.parent = nullptr;
}

TEST_F(CdeckItemTest, TogglesAndChildren) {
    ListScreen screen(core, 50, 0);
    CdeckItem box(screen, 0);
    box.kind = CdeckItem::kCheckbox;
    box.onImage = picture(9, 9);
    box.offImage = picture(7, 7);
    box.onText = String("On");
    box.offText = String();
    // Toggling swaps in the image and text of the new state.
    box.setToggled(true);
    EXPECT_EQ(box.getImage().get(), box.onImage.get());
    EXPECT_EQ(utf8(box.getLabel()), "On");
    box.toggle();
    EXPECT_EQ(box.toggled, 0);
    EXPECT_EQ(box.getImage().get(), box.offImage.get());
    EXPECT_EQ(utf8(box.getLabel()), "On");  // a null off text keeps the label
    CdeckItem plain(screen, 0);
    plain.kind = CdeckItem::kListItem;
    plain.onImage = picture(9, 9);
    // On a list item the call has no effect: toggled stays 1 and onImage is not shown.
    plain.setToggled(false);
    EXPECT_EQ(plain.toggled, 1);
    EXPECT_TRUE(plain.getImage().isEmpty());

    // The parent takes ownership and returns a plain pointer for further use. That pointer is
    // invalid once deleteChildren() has run.
    CdeckItem* child = box.appendChild(std::make_unique<CdeckItem>(screen, 1));
    child->appendChild(std::make_unique<CdeckItem>(screen, 2));
    box.appendChild(std::make_unique<CdeckItem>(screen, 3));
    EXPECT_EQ(child->parent, &box);
    // The count covers the whole subtree: two direct children and one grandchild make 3.
    EXPECT_EQ(box.deleteChildren(), 3);
    EXPECT_EQ(box.firstChild(), nullptr);
}

}  // namespace
}  // namespace kelvor
