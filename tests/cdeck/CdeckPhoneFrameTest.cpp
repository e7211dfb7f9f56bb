// The stand-in server's pages as the phone shows them, with its fonts, the pack's texts and the
// pages' own pictures: the search form and its option list stand whole, none over another, and
// the main page's rows follow each other evenly.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cdeck/CdeckScreen.h"
#include "foundation/GeoPoint.h"
#include "foundation/GpsFix.h"
#include "guidance/NavSession.h"
#include "guidance/NavSessionSettings.h"
#include "tests/cdeck/CdeckScreenFixture.h"
#include "tests/support/pack/PhoneFrame.h"
#include "tools/navserver/CdeckContent.h"
#include "ui/CanvasBar.h"

namespace kelvor::cdecktest {
namespace {

std::string sourceText(const std::string& relative) {
    return phonetest::fileText(std::string(KELVOR_SOURCE_DIR) + "/" + relative);
}

// A session whose settings keep no position of their own: the test lays the stored one.
class NoStoredPositionSettings : public NavSessionSettings {
public:
    bool alternativeRoutesEnabled() const override { return false; }
    GpsFix lastKnownPosition() const override { return GpsFix(); }
};

// The phone's look, made before the fixture that applies it.
struct PhoneParts {
    phonetest::PhoneLook look{CdeckScreenFixture::kWidth, CdeckScreenFixture::kHeight};
    PackDrawingServices drawing{KELVOR_RUNTIME_ROOT, CdeckScreenFixture::kWidth,
                                CdeckScreenFixture::kHeight};
};

class CdeckPhoneFrameTest : private PhoneParts, public CdeckScreenFixture {
protected:
    CdeckPhoneFrameTest()
        : CdeckScreenFixture([this](FakeCore& c) {
              look.apply(c);
              // The pages' pictures as the build laid them.
              for (const char* name : {"logo.png", "nearby.png", "offer.png", "places.png"}) {
                  std::ifstream in(std::string(KELVOR_RUNTIME_ROOT) + "/res/cdeck/" + name,
                                   std::ios::binary);
                  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
                  std::unique_ptr<Image> image = drawing.CreateImageFromBytes(bytes);
                  EXPECT_NE(image, nullptr) << name;
                  if (image != nullptr) {
                      c.cdeckImages[name] = SharedRef<Image>(std::move(image));
                  }
              }
              // The offers page's picture comes with the stand-in server's reply.
              std::vector<uint8_t> offer;
              EXPECT_TRUE(CdeckContent::offerPicture(offer));
              std::unique_ptr<Image> image = drawing.CreateImageFromBytes(offer);
              EXPECT_NE(image, nullptr);
              if (image != nullptr) {
                  c.cdeckImages[CdeckContent::kOfferImage] = SharedRef<Image>(std::move(image));
              }
          }) {}

    CdeckScreen* page(const char* name) {
        put(std::string(name) + ".xml",
            sourceText(std::string("resources/cdeck/") + name + ".xml"));
        controller->loadContent(String(name), true);
        for (int32_t i = 0; i < 1000 && controller->parser().isParsing(); ++i) {
            (void)core.scheduler().runPass();
        }
        const auto found = core.namedScreens.find(name);
        return found != core.namedScreens.end() ? dynamic_cast<CdeckScreen*>(found->second)
                                                : nullptr;
    }

    std::vector<DrawnText> paint(CdeckScreen& screen, const std::string& name) {
        return phonetest::paintFrame(kWidth, kHeight, name, [&](Graphics& g) {
            screen.paint(g);
            if (canvas.barInUse() != nullptr) {
                canvas.barInUse()->paint(g);
            }
        });
    }
};

TEST_F(CdeckPhoneFrameTest, TheSearchFormAndItsOptionsStandWhole) {
    CdeckScreen* form = page("nearby");
    ASSERT_NE(form, nullptr);
    core.shown.push_back(form);
    pushAndShow(*form);
    std::vector<DrawnText> drawn = paint(*form, "cdeck_nearby_form");
    phonetest::expectWholeAndApart(drawn, kWidth, kHeight);
    for (const char* text :
         {"Places nearby", "Search for", "Food and drink", "Open now", "Choose where", "Search"}) {
        EXPECT_NE(phonetest::find(drawn, text), nullptr) << text;
    }

    form->onItemActivated(itemWithId(*form, "category"), 0);
    drawn = paint(*form, "cdeck_nearby_options");
    phonetest::expectWholeAndApart(drawn, kWidth, kHeight);
    for (const char* text : {"Food and drink", "Shops", "Fuel"}) {
        EXPECT_NE(phonetest::find(drawn, text), nullptr) << text;
    }
    EXPECT_EQ(phonetest::find(drawn, "Open now"), nullptr);
}

// On a phone without a fix that keeps its last position, the form's place row names that
// position as the destination menu does.
TEST_F(CdeckPhoneFrameTest, TheSearchFormNamesAStoredPosition) {
    NoStoredPositionSettings settings;
    NavSession session{core.services, core.richLocationContext(), settings};
    GeoPoint stored;
    stored.latitude = 48000000;
    stored.longitude = 2000000;
    stored.time = static_cast<int32_t>(core.services.GetUptimeMillis()) + 60000;
    session.storedPosition = stored;
    core.navigation = &session;
    core.placeData.storedPosition = true;
    CdeckScreen* form = page("nearby");
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(controller->positionAvailability(), 1);
    core.shown.push_back(form);
    pushAndShow(*form);
    const std::vector<DrawnText> drawn = paint(*form, "cdeck_nearby_stored_position");
    phonetest::expectWholeAndApart(drawn, kWidth, kHeight);
    EXPECT_NE(phonetest::find(drawn, "Last known position"), nullptr);
    pop(*form);
    core.navigation = nullptr;
}

TEST_F(CdeckPhoneFrameTest, TheMainPageShowsItsRowsUnderTheSubtitle) {
    CdeckScreen* main = page("main");
    ASSERT_NE(main, nullptr);
    core.shown.push_back(main);
    pushAndShow(*main);
    const std::vector<DrawnText> drawn = paint(*main, "cdeck_main");
    phonetest::expectWholeAndApart(drawn, kWidth, kHeight);
    const DrawnText* subtitle = phonetest::find(drawn, "Around you today");
    const DrawnText* row = phonetest::find(drawn, "Places nearby");
    ASSERT_NE(subtitle, nullptr);
    ASSERT_NE(row, nullptr);
    EXPECT_LE(subtitle->cell.bottom, row->cell.top);
    // Rows of one kind (an icon and one line) follow each other at one pitch, each right under
    // the one before: no empty band between any two, however few rows the page has.
    for (const CdeckItem* above = main->headItem(); above != nullptr && above->next != nullptr;
         above = above->next) {
        EXPECT_EQ(above->next->top, above->bottom + above->next->spaceBefore);
    }
    std::vector<int32_t> tops;
    for (const char* text : {"Places nearby", "Search places", "Today's offers"}) {
        const DrawnText* drawnRow = phonetest::find(drawn, text);
        ASSERT_NE(drawnRow, nullptr) << text;
        tops.push_back(drawnRow->cell.top);
    }
    EXPECT_GT(tops[1] - tops[0], 0);
    EXPECT_EQ(tops[1] - tops[0], tops[2] - tops[1]);
}

// The offers page with the picture of the server's reply: its text laid over as many lines as
// it takes, none cut.
TEST_F(CdeckPhoneFrameTest, TheOffersPageShowsItsWholeText) {
    CdeckScreen* offers = page("offers");
    ASSERT_NE(offers, nullptr);
    core.shown.push_back(offers);
    pushAndShow(*offers);
    const std::vector<DrawnText> drawn = paint(*offers, "cdeck_offers");
    phonetest::expectWholeAndApart(drawn, kWidth, kHeight);
    std::string body;
    for (const DrawnText& t : drawn) {
        if (t.text != "Today's offers") {
            body += (body.empty() ? "" : " ") + t.text;
        }
    }
    EXPECT_EQ(body, "Show this page at the counter.");
    ASSERT_TRUE(offers->subtitleImage());
    EXPECT_EQ(offers->subtitleImage()->getWidth(), CdeckContent::kOfferWidth);
}

}  // namespace
}  // namespace kelvor::cdecktest
