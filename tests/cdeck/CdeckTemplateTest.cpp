// Template items of a server-driven page: filled from the remembered place, copied once per
// data record of the last content reply, or filled from the screen's parameters.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cdeck/CdeckScreen.h"
#include "cdeck/DataRecord.h"
#include "tests/cdeck/CdeckScreenFixture.h"
#include "ui/CdeckAction.h"

namespace kelvor::cdecktest {
namespace {

constexpr const char* kKeyedTemplate =
    R"(<items selecteditem="tpl"><item id="other"><text>Other</text></item>
         <item id="tpl" istemplate="true"><text templatekey="Name">Template</text>
           <img templatekey="pic"/></item></items>)";
constexpr const char* kPlainTemplate =
    R"(<items><item id="tpl" istemplate="true"><text>Template</text></item></items>)";

class CdeckTemplateTest : public CdeckScreenFixture {
protected:
    CdeckTemplateTest() {
        SharedRef<Image> fallback(std::make_unique<FakeImage>(13, 13));
        core.images[RichLocation::kDefaultImageId] = fallback;
        (void)picture("logo.png", 20, 8);
    }

    void addRecord(const char* itemId, SharedRef<Location> place) {
        auto record = std::make_unique<DataRecord>();
        record->itemId = String(itemId);
        record->location = std::move(place);
        controller->contentStore().addRecord(std::move(record));
    }

    void addTextParameter(const char* name, const char* value) {
        SharedRef<ScreenParameter> parameter(std::make_unique<ScreenParameter>(core));
        parameter->setName(String(name));
        parameter->setText(String(value));
        (void)controller->contentStore().parameters().put(String(name), parameter);
    }

    // The controller remembers place as an item's details do (action 6 without a page).
    void remember(SharedRef<Location> place) {
        CdeckAction details;
        XmlParser parser(owner, core.scheduler());
        StringMap attributes;
        (void)attributes.put(String("type"), String("6"));
        (void)details.begin(parser, String("action"), attributes);
        (void)details.endTag(String("action"));
        controller->dispatchAction(&details, {}, std::move(place), 1, String("x"), {});
        ASSERT_TRUE(controller->rememberedLocation());
    }

    // A rich place whose fields hold only the given ones.
    SharedRef<Location> placeWith(std::initializer_list<std::pair<const char*, const char*>> fields) {
        SharedRef<Location> place = richPlace("Somewhere", 10);
        auto* rich = static_cast<RichLocation*>(place.get());
        rich->fields.clear();
        for (const auto& [key, value] : fields) {
            (void)rich->fields.put(String(key), String(value));
        }
        return place;
    }
};

TEST_F(CdeckTemplateTest, ARememberedPlaceFillsTheTemplateItself) {
    // The text key as written ("Name") finds the field when the lower-cased one does not;
    // the picture comes from the parameter the image key names.
    SharedRef<Location> place = placeWith({{"Name", "Rome"}});
    remember(place);
    addTextParameter("pic", "logo.png");
    CdeckScreen* screen = load("remembered", kKeyedTemplate);
    ASSERT_NE(screen, nullptr);
    pushAndShow(*screen);
    EXPECT_EQ(rows(*screen), "1 Other|1 Rome|");
    CdeckItem* shown = screen->headItem()->next;
    EXPECT_EQ(shown->location().get(), place.get());
    ASSERT_TRUE(shown->image);
    EXPECT_EQ(shown->image->getWidth(), 20);
}

TEST_F(CdeckTemplateTest, ARememberedPlaceWithoutPictureShowsItsOwnImage) {
    remember(placeWith({{"name", "Oslo"}}));
    CdeckScreen* screen = load("ownimage", kKeyedTemplate);
    ASSERT_NE(screen, nullptr);
    pushAndShow(*screen);
    EXPECT_EQ(rows(*screen), "1 Other|1 Oslo|");
    ASSERT_TRUE(screen->headItem()->next->image);
    EXPECT_EQ(screen->headItem()->next->image->getWidth(), 13);
}

TEST_F(CdeckTemplateTest, AChoosingCommandOpensTheItemsPageWithItsPlace) {
    // The menu's "choose" command runs the focused item's details page, which is read after
    // the command is done: the page still shows the item's place.
    put("detail.xml", std::string("<screen>") + kKeyedTemplate + "</screen>");
    CdeckScreen* list = load("places", R"(
        <items><item id="row"><text>Row</text><action type="6" parameter="detail"/></item></items>
        <menucommands><command label="choose"><action type="5"/></command></menucommands>)");
    ASSERT_NE(list, nullptr);
    pushAndShow(*list);
    list->headItem()->setLocation(placeWith({{"name", "Oslo"}}));
    list->onCommand(list->menuCommand(0));
    for (int32_t i = 0; i < 1000 && controller->parser().isParsing(); ++i) {
        (void)core.scheduler().runPass();
    }
    ASSERT_FALSE(core.shown.empty());
    // A page that is not kept under its name goes with the back stack's pop: here, with the
    // test.
    const std::unique_ptr<UiComponent> popped(core.shown.back());
    auto* detail = dynamic_cast<CdeckScreen*>(popped.get());
    ASSERT_NE(detail, nullptr);
    ASSERT_NE(detail, list);
    pushAndShow(*detail);
    EXPECT_EQ(rows(*detail), "1 Other|1 Oslo|");
}

TEST_F(CdeckTemplateTest, RecordsWithoutKeysShowTheTemplateOnlyForOneRecord) {
    addRecord("tpl", placeWith({{"name", "Ann"}}));
    CdeckScreen* one = load("onerecord", kPlainTemplate);
    ASSERT_NE(one, nullptr);
    pushAndShow(*one);
    EXPECT_EQ(rows(*one), "1 Template|");
    addRecord("tpl", placeWith({{"name", "Bob"}}));
    CdeckScreen* two = load("tworecords", kPlainTemplate);
    ASSERT_NE(two, nullptr);
    pushAndShow(*two);
    EXPECT_EQ(rows(*two), "");
}

TEST_F(CdeckTemplateTest, EachRecordWithATextBecomesACopyOfTheTemplate) {
    addRecord("tpl", placeWith({{"name", "Ann"}}));
    addRecord("tpl", placeWith({{"kind", "no name"}}));
    addRecord("tpl", placeWith({{"name", "Bob"}}));
    addTextParameter("pic", "logo.png");
    CdeckScreen* screen = load("copies", kKeyedTemplate);
    ASSERT_NE(screen, nullptr);
    // Pushed twice: the copies of the first build give way to the second's.
    pushAndShow(*screen);
    pop(*screen);
    pushAndShow(*screen);
    // The record without a name still takes the parameter's picture.
    EXPECT_EQ(rows(*screen), "1 Other|1 Ann|1 Template|1 Bob|");
    const CdeckItem* tpl = screen->items()[1].get();
    EXPECT_FALSE(tpl->linked);
    EXPECT_EQ(tpl->childCount(), 3);
    // The focus goes to the first copy, whose id is the selected item's.
    ASSERT_NE(screen->focusedItem(), nullptr);
    EXPECT_EQ(utf8(String(screen->focusedItem()->getLabel())), "Ann");
    EXPECT_EQ(screen->focusedItem()->parent, tpl);
    EXPECT_EQ(screen->focusedItem()->location().get(),
              controller->locationsForItem(String("tpl"))[0].get());
}

// A template keyed by its text alone shows each record's place with the place's own picture
// (the one the place names, else the default), not the template's.
TEST_F(CdeckTemplateTest, ATextKeyedTemplateShowsEachPlacesOwnPicture) {
    (void)picture("own.png", 5, 5);
    SharedRef<Location> named = placeWith({{"name", "Ann"}});
    static_cast<RichLocation*>(named.get())->image = String("logo.png");
    addRecord("tpl", named);
    addRecord("tpl", placeWith({{"name", "Bob"}}));
    CdeckScreen* screen = load("placepictures", R"(<items><item id="tpl" istemplate="true">
        <text templatekey="name">Template</text><img>own.png</img></item></items>)");
    ASSERT_NE(screen, nullptr);
    pushAndShow(*screen);
    EXPECT_EQ(rows(*screen), "1 Ann|1 Bob|");
    const CdeckItem* ann = screen->headItem();
    ASSERT_TRUE(ann->image);
    EXPECT_EQ(ann->image->getWidth(), 20);
    ASSERT_TRUE(ann->next->image);
    EXPECT_EQ(ann->next->image->getWidth(), 13);
}

TEST_F(CdeckTemplateTest, WithoutRecordsOnlyParametersFillTheTemplate) {
    CdeckScreen* bare = load("bare", kKeyedTemplate);
    ASSERT_NE(bare, nullptr);
    pushAndShow(*bare);
    EXPECT_EQ(rows(*bare), "1 Other|");
    addTextParameter("name", "Zed");
    CdeckScreen* filled = load("filled", kKeyedTemplate);
    ASSERT_NE(filled, nullptr);
    pushAndShow(*filled);
    EXPECT_EQ(rows(*filled), "1 Other|1 Zed|");
}

}  // namespace
}  // namespace kelvor::cdecktest
