#pragma once
// The address search's screens over FakeCore at 240 x 320: its canvas on recording widgets and
// a recording back buffer, the real handler 601 over the fake country table (Europe with the
// United Kingdom, France and Germany; America with Mexico) and the real text history
// (handler 900) on the fake file system.

#include "places/AddressEntryScreen.h"
#include "places/AddressResultsScreen.h"
#include "places/RegionListScreen.h"
#include "places/TextHistory.h"
#include "tests/places/AddressSearchFixture.h"
#include "tests/support/ui/RecordingCanvasWidgets.h"
#include "ui/CdeckItem.h"
#include "ui/Command.h"
#include "ui/SysCanvas.h"
#include "ui/TextBoxItem.h"

#include <functional>
#include <memory>
#include <string>

namespace kelvor::placestest {

class AddressScreenFixture : public AddressSearchFixture {
public:
    static constexpr int32_t kWidth = 240;
    static constexpr int32_t kHeight = 320;
    static constexpr const char* kScreenTexts =
        "163\t<ADDRS_FOUND> found\n217\tPostal code\n218\tHouse number\n219\tStreet\n"
        "221\tCross street\n222\tCity\n224\tRegion\n240\tAll of <region>\n301\tEmpty\n"
        "314\tType the address, then Search.\n368\tSend\n369\tSave\n"
        "371\tDetails\n"
        "375\tCancel\n376\tSelect\n377\tBack\n381\tDelete\n382\tSearch\n388\tShow on map\n"
        "410\tExit\n412\tMenu\n413\tStreet search\n414\tPlace search\n418\tHistory\n"
        "446\tRefine\n461\tClear\n462\tCountry\n470\tChoose\n";

    // prepare changes the core before the canvas is set up (fonts, texts, images); the texts
    // it sets take the place of the fixture's.
    explicit AddressScreenFixture(const std::function<void(FakeCore&)>& prepare = nullptr,
                                  int32_t width = kWidth, int32_t height = kHeight)
        : canvas(core, widgets) {
        EXPECT_TRUE(core.setTexts(std::string(kTexts) + kScreenTexts)) << core.error();
        if (prepare) {
            prepare(core);
        }
        core.canvas = &canvas;
        core.services.setBackBuffer(width, height);
        canvas.setup(width, height);
        core.placeData.addCountry("Europe", "Germany", "eu_de", "DE--");
        handler->buildCountryList(String("Europe"));
        history.init();
        core.handlers[TextHistory::kHandlerId] = &history;
        core.handlers[AddressSearchHandler::kHandlerId] = handler.get();
        core.calls.clear();
    }

    std::unique_ptr<AddressEntryScreen> makeEntry() {
        auto screen =
            std::make_unique<AddressEntryScreen>(core, AddressEntryScreen::kScreenId, *handler);
        screen->init();
        return screen;
    }
    std::unique_ptr<AddressResultsScreen> makeResults() {
        auto screen =
            std::make_unique<AddressResultsScreen>(core, AddressResultsScreen::kScreenId, *handler);
        screen->init();
        return screen;
    }

    static std::string label(const CdeckItem* item) {
        return item == nullptr ? "(none)" : utf8(String(item->getLabel()));
    }
    // The rows' labels in list order, separated by "|".
    static std::string labels(const ListScreen& screen) {
        std::string out;
        for (const CdeckItem* item = screen.headItem(); item != nullptr; item = item->next) {
            out += (out.empty() ? "" : "|") + label(item);
        }
        return out;
    }
    // Whether the screen offers command (on a soft key or in its menu).
    static bool offers(const UiComponent& screen, const Command* command) {
        if (command == nullptr) {
            return false;
        }
        if (screen.negativeCommand() == command || screen.selectCommand() == command) {
            return true;
        }
        for (int32_t i = 0; i < screen.commandCount(); ++i) {
            if (screen.commandAt(i) == command) {
                return true;
            }
        }
        return false;
    }
    // The labels of the offered commands: soft keys first, then the menu in order.
    static std::string offered(const UiComponent& screen) {
        std::string out;
        const auto add = [&out](const Command* command) {
            if (command != nullptr) {
                out += (out.empty() ? "" : "|") + utf8(command->label());
            }
        };
        add(screen.negativeCommand());
        add(screen.selectCommand());
        for (int32_t i = 0; i < screen.commandCount(); ++i) {
            if (screen.commandAt(i) != screen.negativeCommand() &&
                screen.commandAt(i) != screen.selectCommand()) {
                add(screen.commandAt(i));
            }
        }
        return out;
    }
    void key(int32_t code) {
        (void)canvas.keyPressed(code);
        settle();
        (void)canvas.keyReleased(code);
        settle();
    }
    void settle() {
        for (int i = 0; i < 50 && core.scheduler().runPass() == 0; ++i) {
        }
    }
    RecordingGraphics& surface() { return *core.services.backBuffer; }

    RecordingCanvasWidgets widgets;
    SysCanvas canvas;
    TextHistory history{core, TextHistory::kHandlerId};
};

}  // namespace kelvor::placestest
