// A server-driven page of 200 items (a select of 50 options, radio groups, templates filled
// from data records, check boxes, text entries and plain rows) from its text to a populated,
// laid-out screen (parse and the push's reload), and the reload alone with a history file, as
// every visit of a kept page runs it. Over the test double of the core.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "cdeck/CdeckController.h"
#include "cdeck/CdeckScreen.h"
#include "cdeck/DataRecord.h"
#include "foundation/RichLocation.h"
#include "foundation/XmlParserOwner.h"
#include "tests/support/ui/FakeCore.h"

namespace {

using namespace kelvor;

class QuietParserOwner final : public XmlParserOwner {
public:
    void showCdeckText(const String&) override {}
};

// 200 "item" elements: one select of 50 options, 10 radio groups of 3, 5 templates with 4
// records each, and 184 rows of other kinds, a third of them kept in the history.
std::string bigPage() {
    std::string page = "<screen><title>Big</title><subtitle>Two hundred items</subtitle><items>";
    page += "<item type=\"select\" id=\"choice\" save=\"true\"><text>Choice</text>";
    for (int32_t i = 0; i < 50; ++i) {
        page += "<selectoption id=\"o" + std::to_string(i) + "\"><text>Option " +
                std::to_string(i) + "</text></selectoption>";
    }
    page += "</item>";
    for (int32_t g = 0; g < 10; ++g) {
        page += "<item type=\"radiobutton\" id=\"r" + std::to_string(g) + "\" save=\"true\">";
        for (int32_t i = 0; i < 3; ++i) {
            page += "<radioitem id=\"r" + std::to_string(g) + "_" + std::to_string(i) +
                    "\"><text>Radio " + std::to_string(i) + "</text></radioitem>";
        }
        page += "</item>";
    }
    for (int32_t t = 0; t < 5; ++t) {
        page += "<item id=\"t" + std::to_string(t) +
                "\" istemplate=\"true\"><text templatekey=\"name\"/></item>";
    }
    for (int32_t i = 0; i < 184; ++i) {
        const std::string id = "i" + std::to_string(i);
        const std::string save = i % 3 == 0 ? " save=\"true\"" : "";
        switch (i % 4) {
            case 0:
                page += "<item type=\"checkbox\" id=\"" + id + "\"" + save + "><text>Box " + id +
                        "</text></item>";
                break;
            case 1:
                page += "<item type=\"textbox\" id=\"" + id + "\"" + save + "><label>Entry " + id +
                        "</label></item>";
                break;
            case 2:
                page += "<item type=\"button\" id=\"" + id + "\"><text>Button " + id +
                        "</text><action type=\"4\" parameter=\"x\"/></item>";
                break;
            default:
                page += "<item id=\"" + id + "\"><text>A plain row that wraps onto a second "
                        "line " + id + "</text></item>";
                break;
        }
    }
    page += "</items><menucommands><command label=\"Go\"><action type=\"4\"/></command>"
            "<command label=\"Back\"><action type=\"1\"/></command></menucommands></screen>";
    return page;
}

struct Rig {
    Rig() {
        core.cdeckFolder = String("res/cdeck/");
        core.services.files().put(String("res/cdeck/big.xml"), bigPage());
        core.screenMaker = [this](const String& name,
                                  HandlerBase* handler) -> std::unique_ptr<UiComponent> {
            auto* owner = dynamic_cast<CdeckController*>(handler);
            return owner != nullptr ? std::make_unique<CdeckScreen>(core, 2000, name, *owner)
                                    : nullptr;
        };
        controller = std::make_unique<CdeckController>(core, CdeckController::kHandlerId, owner);
        core.handlers[CdeckController::kHandlerId] = controller.get();
        controller->init();
        for (int32_t t = 0; t < 5; ++t) {
            for (int32_t r = 0; r < 4; ++r) {
                auto place = std::make_unique<RichLocation>(core.richLocationContext());
                place->kind = RichLocation::kKindRich;
                (void)place->fields.put(String("name"), String("Place"));
                auto record = std::make_unique<DataRecord>();
                record->itemId = String(("t" + std::to_string(t)).c_str());
                record->location = SharedRef<Location>(std::move(place));
                controller->contentStore().addRecord(std::move(record));
            }
        }
    }
    ~Rig() { controller.reset(); }

    // Parses the page into a new screen, which the caller owns.
    std::unique_ptr<CdeckScreen> parse() {
        controller->loadContent(String("big"), false);
        while (controller->parser().isParsing()) {
            (void)core.scheduler().runPass();
        }
        auto* screen = dynamic_cast<CdeckScreen*>(core.shown.empty() ? nullptr : core.shown.back());
        core.shown.clear();
        core.calls.clear();
        return std::unique_ptr<CdeckScreen>(screen);
    }

    FakeCore core;
    QuietParserOwner owner;
    std::unique_ptr<CdeckController> controller;
};

void BM_ParseAndPopulate(benchmark::State& state) {
    Rig rig;
    int64_t listed = 0;
    for (auto _ : state) {
        std::unique_ptr<CdeckScreen> screen = rig.parse();
        screen->refresh();
        listed = screen->itemCount();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["listed"] = static_cast<double>(listed);
}
BENCHMARK(BM_ParseAndPopulate)->Unit(benchmark::kMicrosecond);

void BM_ReloadWithHistory(benchmark::State& state) {
    Rig rig;
    std::unique_ptr<CdeckScreen> screen = rig.parse();
    // One visit writes the history the reloads read.
    screen->refresh();
    screen->onPopped();
    for (auto _ : state) {
        screen->reload();
        benchmark::DoNotOptimize(screen->itemCount());
        rig.core.calls.clear();
    }
    state.counters["kept"] = static_cast<double>(screen->savedValues().size());
}
BENCHMARK(BM_ReloadWithHistory)->Unit(benchmark::kMicrosecond);

}  // namespace
