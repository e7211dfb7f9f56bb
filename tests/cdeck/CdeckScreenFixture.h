#pragma once
// Server-driven screens over FakeCore: the real controller reads small documents from the
// fake's files under "res/cdeck/" and the component maker builds real CdeckScreens, kept under
// their page's name (the fake core owns them), on a canvas of recording widgets, so that the
// standard back command exists. The core shows a screen again when the address search hands
// a place back, as the real back stack does.

#include "cdeck/CdeckController.h"
#include "cdeck/CdeckScreen.h"
#include "cdeck/FormMessage.h"
#include "foundation/AppLocation.h"
#include "foundation/RichLocation.h"
#include "tests/cdeck/CdeckFixture.h"
#include "tests/support/FakeImage.h"
#include "tests/support/ui/RecordingCanvasWidgets.h"
#include "ui/Command.h"
#include "ui/ListItem.h"
#include "ui/SysCanvas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace kelvor::cdecktest {

// Shows the screen it returned to, as the core's back stack does.
class ReturningCore final : public FakeCore {
public:
    bool returnToScreen(int32_t id) override {
        const bool found = FakeCore::returnToScreen(id);
        if (found && !shown.empty() && shown.back()->screenId() == id) {
            shown.back()->show();
        }
        return found;
    }
};

class CdeckScreenFixture : public ::testing::Test {
public:
    static constexpr int32_t kWidth = 240;
    static constexpr int32_t kHeight = 320;
    static constexpr const char* kTexts =
        "55\tno <app_name>\n376\tSelect\n377\tBack\n301\tEmpty\n263\tWhere\n526\tGPS\n"
        "325\tLow\n246\tTo\n";

    // prepare gives the core what a test needs before the canvas is set up (the phone's
    // fonts, texts and pictures); it runs after the fixture's own texts.
    explicit CdeckScreenFixture(const std::function<void(FakeCore&)>& prepare = {})
        : canvas(core, widgets) {
        EXPECT_TRUE(core.setTexts(kTexts)) << core.error();
        if (prepare) {
            prepare(core);
        }
        core.config.scale = 100;
        core.canvas = &canvas;
        core.services.setBackBuffer(kWidth, kHeight);
        canvas.setup(kWidth, kHeight);
        core.cdeckFolder = String("res/cdeck/");
        core.screenMaker = [this](const String& name,
                                  HandlerBase* handler) -> std::unique_ptr<UiComponent> {
            auto* owner = dynamic_cast<CdeckController*>(handler);
            if (owner == nullptr) {
                return nullptr;
            }
            return std::make_unique<CdeckScreen>(core, nextScreenId++, name, *owner);
        };
        controller = std::make_unique<CdeckController>(core, CdeckController::kHandlerId, owner);
        owner.controller = controller.get();
        core.handlers[CdeckController::kHandlerId] = controller.get();
        controller->init();
        core.calls.clear();
    }

    ~CdeckScreenFixture() override {
        // A page a test left shown closes its text box while the canvas is still there: the
        // screens go with the fake core, after the canvas.
        for (auto& named : core.namedScreens) {
            if (named.second != nullptr && named.second->isShown()) {
                named.second->hide();
            }
        }
        // The screens go with the fake core after the controller.
        controller.reset();
    }

    void put(const std::string& name, const std::string& text) {
        core.services.files().put(String(("res/cdeck/" + name).c_str()), text);
    }

    // A page of that name read from "<screen>" + body + "</screen>", kept under the name, not
    // yet pushed; null when the page built no screen.
    CdeckScreen* load(const std::string& name, const std::string& body,
                      const std::string& rootAttributes = "") {
        put(name + ".xml", "<screen" + rootAttributes + ">" + body + "</screen>");
        controller->loadContent(String(name.c_str()), true);
        for (int32_t i = 0; i < 1000 && controller->parser().isParsing(); ++i) {
            (void)core.scheduler().runPass();
        }
        const auto found = core.namedScreens.find(name);
        return found != core.namedScreens.end() ? dynamic_cast<CdeckScreen*>(found->second)
                                                : nullptr;
    }

    // What the back stack does when it pushes and shows the screen.
    static void pushAndShow(CdeckScreen& screen) {
        screen.refresh();
        screen.show();
    }
    // What it does when it pops it.
    static void pop(CdeckScreen& screen) {
        screen.hide();
        screen.onPopped();
    }

    // The visible list, one row per item: its kind, "h" when hidden, and its label.
    static std::string rows(const ListScreen& screen) {
        std::string out;
        for (CdeckItem* item = screen.headItem(); item != nullptr; item = item->next) {
            out += std::to_string(item->kind) + ((item->flags & CdeckItem::kHidden) ? "h" : "");
            const SharedString label = item->getLabel();
            if (!label.isNull() && label.length() > 0) {
                out += " " + utf8(String(label));
            }
            out += "|";
        }
        return out;
    }

    static CdeckItem* itemWithId(const ListScreen& screen, const char* id) {
        for (CdeckItem* item = screen.headItem(); item != nullptr; item = item->next) {
            if (item->id.equals(id)) {
                return item;
            }
        }
        return nullptr;
    }

    SharedRef<Image> picture(const std::string& name, int32_t width, int32_t height) {
        SharedRef<Image> image(std::make_unique<FakeImage>(width, height));
        core.cdeckImages[name] = image;
        return image;
    }

    SharedRef<Location> richPlace(const char* name, int32_t latitude) {
        auto place = std::make_unique<RichLocation>(core.richLocationContext());
        place->kind = RichLocation::kKindRich;
        place->name = String(name);
        place->latitude = latitude;
        place->longitude = 1;
        (void)place->fields.put(String("name"), String(name));
        return SharedRef<Location>(std::move(place));
    }

    ReturningCore core;
    RecordingCanvasWidgets widgets;
    SysCanvas canvas;
    CoreLikeParserOwner owner;
    int32_t nextScreenId = 1000;
    std::unique_ptr<CdeckController> controller;
};

}  // namespace kelvor::cdecktest
