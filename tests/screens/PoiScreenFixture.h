#pragma once
// The point-of-interest screens over the real search handler and a real canvas (240 x 320 unless
// given):
// the category tree of the handler's suite (Food 10 > Cafe 11, Bakery 12; Fuel 20), pages
// handed to the handler as the server writes them, and the screens made, pushed and shown
// the way the core does it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ByteStream.h"
#include "foundation/StringRep.h"
#include "guidance/NavSession.h"
#include "places/PoiCategories.h"
#include "places/PoiSearch.h"
#include "places/PoiSearchRequest.h"
#include "tests/places/PoiSearchFixture.h"
#include "tests/screens/ScreenFixture.h"
#include "ui/CdeckItem.h"
#include "ui/Command.h"
#include "ui/SysCanvas.h"
#include "ui/UiComponent.h"

namespace kelvor::screentest {

inline std::string text8(const StringRep& text) {
    const auto bytes = String(text).toMultiByte();
    return bytes ? bytes.get() : "(null)";
}

struct PoiScreenRig : ScreenFixture {
    static constexpr const char* kTexts =
        "108\tNo position\n109\tChoose a centre\n135\tSearching...\n163\t<ADDRS_FOUND> found\n"
        "166\tPlaces found\n170\tFind a place\n210\tCategory\n211\tNear\n212\tName\n"
        "246\tSearch around\n260\tNo places found.\n261\tAll categories\n325\tMy area\n"
        "368\tSend by SMS\n369\tSave\n371\tDetails\n376\tSelect\n377\tBack\n382\tSearch\n"
        "388\tShow on map\n389\tCall\n418\tHistory\n419\tPrevious\n420\tNext\n470\tOpen\n"
        "526\tMy position\n527\tMap centre\n564\tmetres\n565\tm\n566\tkilometres\n567\tkm\n"
        "568\tyards\n569\tyd\n570\tmiles\n571\tmi\n";

    // With a prepare (such as the phone's look, with its fonts and the pack's texts) the
    // core keeps the texts it gives; without one it takes kTexts.
    explicit PoiScreenRig(const Prepare& prepare = nullptr) : PoiScreenRig(240, 320, prepare) {}
    PoiScreenRig(int32_t width, int32_t height, const Prepare& prepare)
        : ScreenFixture(width, height, prepare) {
        if (!prepare) {
            (void)core.setTexts(kTexts);
        }
        core.navigation = &session;
        core.placeData.storedPosition = false;
        const poitest::Bytes pack = poitest::PackBytes()
                                        .i16(1)
                                        .node(0, "", 2)
                                        .node(10, "Food", 2)
                                        .node(11, "Cafe", 0)
                                        .node(12, "Bakery", 0)
                                        .node(20, "Fuel", 0)
                                        .i16(0)
                                        .bytes;
        ByteStream stream(pack.data(), static_cast<int32_t>(pack.size()));
        (void)tree.parse(stream, static_cast<int32_t>(pack.size()));
        search = std::make_unique<PoiSearch>(core, PoiSearch::kHandlerId, &tree, nullptr);
        core.handlers[PoiSearch::kHandlerId] = search.get();
        search->init();
        search->beginSearch(nullptr, 0);
        core.calls.clear();
    }

    // Pushes and shows screen as the back stack does.
    void open(UiComponent& screen) {
        screen.refresh();
        screen.show();
        core.calls.clear();
    }

    // The handler's page: count results of total from first, each "P<index>".
    void page(int32_t total, int32_t first, int32_t count) {
        const poitest::Bytes bytes =
            poitest::pageOf(total, first, count, poitest::placesFrom(first, count));
        answer(bytes);
    }
    void answer(const poitest::Bytes& bytes) {
        ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        search->onAnswer(search->request(), PoiSearchRequest::kAnswerType, stream,
                         static_cast<int32_t>(bytes.size()));
        core.calls.clear();
    }

    static std::vector<int32_t> rowIds(const ListScreen& screen) {
        std::vector<int32_t> ids;
        for (const CdeckItem* item = screen.headItem(); item != nullptr; item = item->next) {
            ids.push_back(item->itemId);
        }
        return ids;
    }

    // The labels of the shown commands, in order, joined by "|".
    static std::string shownCommands(const UiComponent& screen) {
        std::string labels;
        for (int32_t i = 0; i < screen.commandCount(); ++i) {
            const Command* command = screen.commandAt(i);
            if (command != nullptr && command->isShown()) {
                labels += (labels.empty() ? "" : "|") + text8(command->label());
            }
        }
        return labels;
    }

    // Taps the middle of a row's box.
    static void tap(ListScreen& screen, const CdeckItem& row) {
        const int32_t x = screen.listLeft() + row.boxX + row.width() / 2;
        const int32_t y = screen.listTop() + (row.top + row.bottom) / 2;
        screen.pointerPressed(x, y);
        screen.pointerReleased(x, y);
    }

    // The calls recorded since the last look, without the picture look-ups of painting.
    std::string calls() {
        std::string text;
        for (const std::string& call : core.calls) {
            if (call.rfind("getImage", 0) != 0) {
                text += call + "\n";
            }
        }
        core.calls.clear();
        return text;
    }

    poitest::NoStoredSettings noStored;
    NavSession session{core.services, core.richLocationContext(), noStored};
    PoiCategories tree{core.services, core.services};
    std::unique_ptr<PoiSearch> search;
};

}  // namespace kelvor::screentest
