// A FakeCore whose canvas runs on the real soft-key bar, command menu and popup box (made by
// StandardCanvasWidgets) over a RecordingGraphics back buffer, with the scheduler on the fake
// clock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/PtrArray.h"
#include "tests/support/RecordingGraphics.h"
#include "tests/support/ui/FakeCore.h"
#include "ui/Command.h"
#include "ui/PopupBox.h"
#include "ui/SoftKeyBar.h"
#include "ui/StandardCanvasWidgets.h"
#include "ui/SysCanvas.h"
#include "ui/TextView.h"

namespace kelvor {

struct WidgetCanvasFixture {
    WidgetCanvasFixture(int32_t width = 240, int32_t height = 320, int32_t scale = 100,
                        int32_t screenStyle = 0)
        : canvas(core, widgets) {
        core.config.scale = scale;
        core.config.screenStyle = screenStyle;
        (void)core.setTexts(
            "410\tExit\n412\tMenu\n376\tSelect\n375\tCancel\n377\tBack\n374\tOK\n"
            "364\tSettings\n365\tPosition\n366\tHome\n389\tClear\n352\tStreet\n353\tCity\n"
            "354\tCountry\n");
        core.canvas = &canvas;
        core.services.setBackBuffer(width, height);
        canvas.setup(width, height);
        core.calls.clear();
    }

    SoftKeyBar& bar() { return static_cast<SoftKeyBar&>(*canvas.defaultBar()); }
    TextView& menu() { return static_cast<TextView&>(*canvas.defaultMenu()); }
    PopupBox& popup() { return static_cast<PopupBox&>(*canvas.popupBox()); }
    RecordingGraphics& surface() { return *core.services.backBuffer; }

    // Scheduler passes until nothing is due now.
    void settle() {
        for (int i = 0; i < 50 && core.scheduler().runPass() == 0; ++i) {
        }
    }
    // The clock moves on by ms, then the passes that are due run.
    void tick(uint32_t ms) {
        core.services.advance(ms);
        settle();
    }

    FakeCore core;
    StandardCanvasWidgets widgets;
    SysCanvas canvas;
};

// Commands labelled "C0", "C1", ... of type 2, owned here, and the array a screen would hold.
struct CommandList {
    explicit CommandList(int32_t n, int32_t type = Command::kMenuEntry) : array(n) {
        for (int32_t i = 0; i < n; ++i) {
            owned.push_back(
                std::make_unique<Command>(String(("C" + std::to_string(i)).c_str()), type, -1));
            (void)array.set(i, owned.back().get());
        }
    }
    Command* at(int32_t i) const { return owned[static_cast<size_t>(i)].get(); }
    int32_t size() const { return static_cast<int32_t>(owned.size()); }

    std::vector<std::unique_ptr<Command>> owned;
    PtrArray<Command> array;
};

}  // namespace kelvor
