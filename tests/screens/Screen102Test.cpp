// Screen 102 over the real place result list: the commands it offers for each requester and
// place, where they lead, and what it paints for a place known by name only, a whole place and
// coordinates too wide for one row.
#include "screens/Screen102.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/api/PlaceRequester.h"
#include "foundation/AppLocation.h"
#include "foundation/StoredLocation.h"
#include "places/PoiResultList.h"
#include "tests/screens/ScreenFixture.h"
#include "tests/support/FakeImage.h"
#include "ui/Command.h"

namespace kelvor::screentest {
namespace {

class CodeRequester final : public PlaceRequester {
public:
    CodeRequester(int32_t code, int32_t codeFor) : code(code), codeFor(codeFor) {}
    int32_t requestCode() override { return code; }
    int32_t requestCodeFor(int32_t, int32_t) override { return codeFor; }

    int32_t code;
    int32_t codeFor;
};

struct DetailsFixture : ScreenFixture {
    static constexpr const char* kTexts =
        "171\tDetails\n271\tPhone\n273\tAddress\n274\tPosition\n275\tAbout\n368\tSend\n"
        "369\tSave\n377\tBack\n380\tEdit\n381\tRemove\n388\tNavigate\n389\tCall\n470\tUse\n"
        "560\t<coord> N\n561\t<coord> S\n562\t<coord> E\n563\t<coord> W\n";

    explicit DetailsFixture(int32_t width = 240) : ScreenFixture(width, 320) {
        EXPECT_TRUE(core.setTexts(kTexts)) << core.error();
    }

    // A stored place with the given phone number (storedText7), resolved.
    SharedRef<Location> place(const char* phone, int32_t latitude = 51500000,
                              int32_t longitude = -120000) {
        auto stored = std::make_unique<StoredLocation>(core.richLocationContext());
        stored->kind = Location::kKindStored;
        stored->storedText4 = String("Kelby Mill");
        stored->storedText7 = String(phone);
        stored->latitude = latitude;
        stored->longitude = longitude;
        return SharedRef<Location>(std::move(stored));
    }

    // A new screen (init reads the SMS flags) over the list, pushed.
    void open() {
        screen = std::make_unique<Screen102>(core, list);
        screen->setSize(screen->width() > 0 ? screen->width() : width, 320);
        screen->init();
        screen->refresh();
    }

    std::string presence() const {
        std::string out;
        for (int32_t i = 0; i < Screen102::kCommandCount; ++i) {
            out += screen->isPresent(i) ? "1" : "0";
        }
        return out;
    }
    // The labels of the screen's commands in the order they were added.
    std::string commandLabels() const {
        std::string out;
        for (int32_t i = 0; i < screen->commandCount(); ++i) {
            out += (i > 0 ? "|" : "") + FakeCore::quoted(screen->commandAt(i)->label());
        }
        return out;
    }
    // The texts drawn in the body (the title left out), each as "text@x,y".
    std::vector<std::string> paintedTexts() {
        RecordingGraphics g(width, 320);
        screen->paintBody(g);
        return bodyTexts(g);
    }
    static std::vector<std::string> bodyTexts(const RecordingGraphics& g) {
        std::vector<std::string> texts;
        for (const std::string& text : drawnTexts(g, "drawString")) {
            if (text.rfind("Details@", 0) != 0) {
                texts.push_back(text);
            }
        }
        return texts;
    }

    int32_t width = 240;
    PoiResultList list{core, PoiResultList::kHandlerId};
    std::unique_ptr<Screen102> screen;
};

TEST(Screen102Test, TheCommandsFollowTheRequesterThePhoneAndTheSmsFlags) {
    struct Case {
        int32_t code;  // -1: no requester
        int32_t codeFor;
        const char* phone;
        bool sms;
        bool smsCommand;
        const char* present;  // use, navigate, call, send, save, edit, remove
    };
    const Case cases[] = {
        {-1, 0, "0123", true, true, "1111100"},
        {-1, 0, "", true, true, "1101100"},
        {-1, 0, "0123", false, true, "1110100"},
        {-1, 0, "0123", true, false, "1110100"},
        // A requester that takes the place back: hand-back commands in place of save.
        {4, 4, "0123", true, true, "1111011"},
        {4, 5, "0123", true, true, "1111000"},
        {2, 4, "", true, true, "1101011"},
        // Code 5 offers no navigation of its own.
        {5, 5, "0123", true, true, "1011100"},
        {5, 4, "0123", true, true, "1011011"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.code << "/" << c.codeFor << " phone '" << c.phone
                                          << "' sms " << c.sms << c.smsCommand);
        DetailsFixture f;
        f.core.placeData.sms = c.sms;
        f.core.placeData.smsSendCommand = c.smsCommand;
        CodeRequester requester(c.code, c.codeFor);
        f.list.show(f.place(c.phone), String(), SharedRef<Image>(), String(), String(),
                    c.code < 0 ? nullptr : &requester);
        f.open();
        EXPECT_EQ(f.presence(), c.present);
        EXPECT_EQ(f.screen->command(Screen102::kSendSms) != nullptr, c.sms && c.smsCommand);
        // The back command on its soft key first, then the present ones in menu order.
        EXPECT_EQ(f.screen->negativeCommand(), f.canvas.command(SysCanvas::kBack));
        std::string expected;
        for (int32_t i = 0; i < Screen102::kCommandCount; ++i) {
            if (c.present[i] == '1') {
                expected += (expected.empty() ? "" : "|") +
                            FakeCore::quoted(f.screen->command(i)->label());
            }
        }
        EXPECT_EQ(f.commandLabels(), expected);
    }
}

TEST(Screen102Test, CommandsAreOfTheMenuAndSendIsPlacedApart) {
    DetailsFixture f;
    f.list.show(f.place("0123"), String(), SharedRef<Image>(), String(), String(), nullptr);
    f.open();
    for (int32_t i = 0; i < Screen102::kCommandCount; ++i) {
        SCOPED_TRACE(i);
        const Command* command = f.screen->command(i);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->type(), Command::kMenuEntry);
        EXPECT_EQ(command->priority(), -1);
        EXPECT_EQ(command->placement(), i == Screen102::kSendSms ? 1 : 0);
    }
    EXPECT_EQ(FakeCore::quoted(f.screen->title()), "\"Details\"");
    EXPECT_EQ(f.screen->menuValue(), 5);
}

TEST(Screen102Test, EachCommandAndTheSelectKeyReachTheList) {
    DetailsFixture f;
    f.list.show(f.place("0123"), String("Mill"), SharedRef<Image>(), String(), String(), nullptr);
    f.open();
    const struct {
        int32_t index;
        const char* call;
    } cases[] = {
        {Screen102::kUse, "setSessionRef(place)"},
        {Screen102::kNavigate, "navigateTo(place)"},
        {Screen102::kCall, "setStatusText(\"0123\")"},
        {Screen102::kSendSms, "sendLocationSms(place,\"Mill\",\"0123\")"},
        {Screen102::kSave, "editAddressBookEntry(place,102)"},
    };
    for (const auto& c : cases) {
        f.takeCalls();
        f.screen->onCommand(f.screen->command(c.index));
        EXPECT_NE(f.takeCalls().find(c.call), std::string::npos) << c.index;
    }
    f.screen->onSelect(0, 0);
    EXPECT_EQ(f.takeCalls(), "");
    f.screen->onSelect(1, 0);
    EXPECT_NE(f.takeCalls().find("setSessionRef(place)"), std::string::npos);
}

TEST(Screen102Test, APlaceKnownOnlyByNameShowsNoLabels) {
    DetailsFixture f;
    auto place = std::make_unique<StoredLocation>(f.core.richLocationContext());
    place->kind = Location::kKindStored;
    place->latitude = 0;
    place->longitude = 0;
    f.list.show(SharedRef<Location>(std::move(place)), String("Only a name"), SharedRef<Image>(),
                String(), String(), nullptr);
    f.open();
    const std::vector<std::string> texts = f.paintedTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].substr(0, texts[0].find('@')), "Only a name");
}

TEST(Screen102Test, AWholePlaceShowsEachTextUnderItsLabelBesideTheIcon) {
    DetailsFixture f;
    const SharedRef<Image> icon(std::make_unique<FakeImage>(16, 16));
    const SharedRef<Location> place = f.place("0123 456");
    place->text7 = String("A mill by the river");
    f.list.show(place, String("Kelby Mill"), icon, String(), String("Mill Lane 7, Kelby"),
                nullptr);
    f.open();
    RecordingGraphics g(240, 320);
    f.screen->paintBody(g);
    std::vector<std::string> texts;
    for (const std::string& text : DetailsFixture::bodyTexts(g)) {
        texts.push_back(text.substr(0, text.find('@')));
    }
    const std::string latitude = FakeCore::quoted(String(f.list.latitudeText()));
    const std::string longitude = FakeCore::quoted(String(f.list.longitudeText()));
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Kelby Mill", "About:", "A mill by the river", "Phone:", "0123 456",
                         "Address:", "Mill Lane 7, Kelby", "Position:",
                         latitude.substr(1, latitude.size() - 2) + " , " +
                             longitude.substr(1, longitude.size() - 2)}));
    // The name starts right of the icon, which stands at the start of the first row.
    EXPECT_NE(g.logText().find("drawImage(16,16,"), std::string::npos);
    const std::string name = DetailsFixture::bodyTexts(g)[0];
    const std::string label = DetailsFixture::bodyTexts(g)[1];
    EXPECT_GT(std::stoi(name.substr(name.find('@') + 1)),
              std::stoi(label.substr(label.find('@') + 1)) + 16);

    RecordingGraphics whole(240, 320);
    f.screen->paint(whole);
    EXPECT_TRUE(whole.writePngIfAsked("Screen102Test.AWholePlace"));
}

// An address book entry's details, as the address book hands them over, and an address found
// by the search alone: the description and the address each under its own label.
TEST(Screen102Test, AnAddressShowsItsDescriptionAndItsAddressUnderTheirLabels) {
    const struct {
        const char* description;
        std::vector<std::string> texts;
    } cases[] = {
        {"Ring twice",
         {"Anna Home", "About:", "Ring twice", "Address:", "Alder Street 81, Kelvor"}},
        {"", {"Anna Home", "Address:", "Alder Street 81, Kelvor"}},
    };
    for (const auto& c : cases) {
        DetailsFixture f;
        auto address = std::make_unique<AppLocation>(f.core.richLocationContext(), 1);
        address->text4 = String("Alder Street");
        address->text5 = String("81");
        address->text7 = String("Alder Street 81, Kelvor");
        address->latitude = 0;
        address->longitude = 0;
        f.list.show(SharedRef<Location>(std::move(address)), String("Anna Home"),
                    SharedRef<Image>(), String(), String(c.description), nullptr);
        f.open();
        std::vector<std::string> texts;
        for (const std::string& text : f.paintedTexts()) {
            texts.push_back(text.substr(0, text.find('@')));
        }
        EXPECT_EQ(texts, c.texts) << c.description;
    }
}

TEST(Screen102Test, CoordinatesTooWideForTheColumnTakeTwoRows) {
    for (const int32_t width : {240, 120}) {
        SCOPED_TRACE(width);
        DetailsFixture f(width);
        f.width = width;
        f.list.show(f.place(""), String("Mill"), SharedRef<Image>(), String(), String(), nullptr);
        f.open();
        const std::vector<std::string> texts = f.paintedTexts();
        const std::string latitude = FakeCore::quoted(String(f.list.latitudeText()));
        const std::string lat = latitude.substr(1, latitude.size() - 2);
        ASSERT_GE(texts.size(), 3u);
        if (width == 240) {
            ASSERT_EQ(texts.size(), 3u);
            EXPECT_EQ(texts[2].rfind(lat + " , ", 0), 0u) << texts[2];
        } else {
            ASSERT_EQ(texts.size(), 4u);
            EXPECT_EQ(texts[2].substr(0, texts[2].find('@')), lat + " ,");
            const auto yOf = [](const std::string& t) {
                return std::stoi(t.substr(t.find(',', t.find('@')) + 1));
            };
            EXPECT_GT(yOf(texts[3]), yOf(texts[2]));
        }
    }
}

}  // namespace
}  // namespace kelvor::screentest
