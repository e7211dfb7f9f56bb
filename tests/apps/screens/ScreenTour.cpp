/*
 * Runs the program in a test harness at one screen size and in one language, and checks the frames
 * it paints. The harness draws through observed_, which notes what each frame holds, while
 * DrawnTextLog keeps the texts; check() joins the two by sequence number and hands them to
 * FrameCheck. capture() asks for a fresh frame and waits for it, whereas checkShown() takes the
 * last one painted. Both file their findings under the caller's label, together with texts left in
 * English. Pictures and the sheet of all screens are written only when a folder for them is set in
 * the environment.
 */
#include "tests/apps/screens/ScreenTour.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>

#include "core/CustomizationDefaults.h"
#include "core/NavigatorCoreImpl.h"
#include "foundation/ByteStream.h"
#include "foundation/TextTable.h"
#include "platform/winapi/png/PngFile.h"
#include "platform/winapi/src/DrawnTextLog.h"
#include "platform/wince/WinGraphics.h"
#include "tests/support/TestPictures.h"
#include "ui/CanvasMenu.h"
#include "ui/CdeckItem.h"
#include "ui/Command.h"
#include "ui/ListScreen.h"
#include "ui/ScreenStack.h"
#include "ui/SysCanvas.h"
#include "ui/UiComponent.h"

namespace kelvor {

namespace {

// Right and bottom are exclusive, so equal edges already mean no area. The RECT{} that openMenu()
// returns without a menu counts as empty here.
bool noArea(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// Only a guard: a whole frame comes within the next pass or two.
constexpr uint32_t kFrameLimitMs = 60000;

// The pictures are written only for a person who asked for them.
bool picturesAsked() {
    const char* folder = std::getenv("KELVOR_TEST_PNG_DIR");
    // A variable that is set but empty counts as not asked.
    return folder != nullptr && *folder != '\0';
}

// The texts of a language's source table by id; empty when it cannot be read.
std::map<int32_t, std::string> sourceTexts(const std::string& language) {
    std::map<int32_t, std::string> texts;
    std::ifstream in(std::string(KELVOR_SOURCE_DIR) + "/resources/texts/" + language + ".tsv");
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
        // The number before the tab is the id: "12", a tab and "Plan route" give texts[12] = "Plan
        // route". A later line with the same id replaces the earlier one.
        texts[std::atoi(line.c_str())] = line.substr(tab + 1);
    }
    return texts;
}

// The server's notice at the session, as the server tells its news in the phone's language:
// title, text, and the labels of its two answers.
struct Notice {
    const char* language;
    std::vector<std::string> lines;
};
// English must stay first, since the constructor falls back to the first entry for a language
// without a notice here.
const Notice kNotices[] = {
    {"en", {"Service news", "Traffic now covers every street of Tarnmouth.", "Later", "More"}},
    {"fr",
     {"Nouveaut\u00e9s", "Le trafic couvre d\u00e9sormais toutes les rues de Tarnmouth.",
      "Plus tard", "Plus"}},
    {"de",
     {"Neuigkeiten", "Verkehrsinfos gibt es jetzt f\u00fcr jede Stra\u00dfe in Tarnmouth.",
      "Sp\u00e4ter", "Mehr"}},
    {"es",
     {"Novedades", "El tr\u00e1fico cubre ya todas las calles de Tarnmouth.", "M\u00e1s tarde",
      "M\u00e1s"}},
};

}  // namespace

// observed_ wraps the pack's back buffer and drawing_ is made from both, so they depend on being
// built in this order. textMark_ starts at the newest text in the log, which keeps texts drawn
// before this tour out of what takeTexts hands over.
ScreenTour::ScreenTour(int32_t width, int32_t height, const std::string& language)
    : width_(width),
      height_(height),
      language_(language),
      pack_(KELVOR_RUNTIME_ROOT, width, height),
      observed_(pack_.backBuffer()),
      drawing_(pack_, observed_),
      textMark_(DrawnTextLog::newest()),
      sheet_(width, height) {
    // The contrast rule reads the colours under each text.
    DrawnTextLog::noteColoursUnder(true);
    const std::map<int32_t, std::string> english = sourceTexts("en");
    const std::map<int32_t, std::string> own = sourceTexts(language);
    // These go to FrameCheck, which then does not take the dots of such a text for a cut.
    for (const auto& [id, text] : own) {
        if (text.find("...") != std::string::npos) wordings_.insert(text);
    }
    std::set<std::string> ownTexts;
    for (const auto& entry : own) ownTexts.insert(entry.second);
    // Keeps the English texts that the language's table holds under no id, so a word spelled alike
    // in both is not reported. For English the set stays empty. If the language's table cannot be
    // read, every English text lands in it.
    for (const auto& [id, text] : english) {
        if (language != "en" && ownTexts.count(text) == 0) englishOnly_.insert(text);
    }
    AppHarness::Display display;
    display.width = width;
    display.height = height;
    display.drawing = &drawing_;
    // The world's routes with their alternatives and its traffic.
    display.plannedRoutes = 3;
    display.traffic = true;
    // The server's notice at the session, as a server tells its news.
    notice_ = kNotices[0].lines;
    for (const Notice& notice : kNotices) {
        if (language == notice.language) notice_ = notice.lines;
    }
    display.sessionNotice = notice_;
    // A phone configured with the online traffic features, in its language.
    ByteStream items(32);
    // Each item is its number followed by its value, a byte for the traffic features and a string
    // for the language. The bytes are copied out because the stream ends with this constructor; if
    // one write fails, the customization is left unset.
    if (items.writeInt(CustomizationDefaults::kItemTrafficFeatures) == ByteStream::kOk &&
        items.writeByte(1) == ByteStream::kOk &&
        items.writeInt(CustomizationDefaults::kItemUiLanguage) == ByteStream::kOk &&
        items.writeString(String(language.c_str())) == ByteStream::kOk) {
        display.customization.assign(items.readPointer(), items.readPointer() + items.available());
    }
    // Hands over each text once by moving the mark past it. check() reads the log by the frame's
    // own numbers instead, so the two do not disturb each other. The function holds this, so the
    // tour must stay where it is while the harness lives.
    display.takeTexts = [this] {
        std::vector<std::string> texts;
        for (DrawnText& t : DrawnTextLog::since(textMark_)) {
            textMark_ = t.sequence;
            texts.push_back(std::move(t.text));
        }
        return texts;
    };
    app_ = std::make_unique<AppHarness>(std::move(display));
    // The packs go into the harness's root, so the harness has to exist and be ready first. A
    // failure becomes a finding under "start" instead of stopping the constructor.
    if (app_->ready() && !layLanguage()) {
        findings_["start"].push_back("the language's packs could not be laid");
    }
}

bool ScreenTour::layLanguage() {
    if (language_ == "en") {
        return true;
    }
    // As the server hands them to a phone of the language: its sounds, countries, categories
    // and pages over the installed English ones; its text pack lies in the root already.
    namespace fs = std::filesystem;
    std::error_code failure;
    const fs::path from = fs::path(KELVOR_LANGUAGE_PACKS) / language_ / "res";
    // The error codes turn a missing folder or an unreadable path into false, where the plain
    // calls would throw.
    if (!fs::is_directory(from, failure) ||
        !fs::exists(fs::path(app_->root()) / "res" / ("text_" + language_ + ".bin"), failure)) {
        return false;
    }
    // Without overwrite_existing the copy would fail at the first file that the English
    // installation already has.
    fs::copy(from, fs::path(app_->root()) / "res",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, failure);
    return !failure;
}

std::string ScreenTour::pictureSuffix() const {
    return language_ == "en" ? std::string() : "-" + language_;
}

std::string ScreenTour::text(int32_t id) {
    std::string out;
    // Both the lookup and the conversion run inside act(), and only the finished string leaves it.
    // A text without bytes becomes an empty string.
    app_->act([&] {
        const std::unique_ptr<char[]> bytes = app_->core().textTable().getText(id).toMultiByte();
        out = bytes ? bytes.get() : "";
    });
    return out;
}

// The switch belongs to the log, not to this tour, so it would stay on for whatever runs next.
ScreenTour::~ScreenTour() {
    DrawnTextLog::noteColoursUnder(false);
}

bool ScreenTour::rowsBeyondView() {
    const ScreenStack* stack = app_->core().screenStack();
    // With no stack or no screen the cast gets null and gives null, so the answer is false, as it
    // is for a screen that is not a list.
    const auto* list =
        dynamic_cast<const ListScreen*>(stack != nullptr ? stack->currentScreen() : nullptr);
    if (list == nullptr || list->headItem() == nullptr) {
        return false;
    }
    const CdeckItem* last = list->lastVisibleItem();
    // Rows lie above when the first visible one is not the head, and below when the last visible
    // one has a next. A list of ten showing rows 3 to 7 gives true, one showing all ten gives
    // false.
    return list->firstVisibleItem() != list->headItem() || (last != nullptr && last->next);
}

// Collects the labels by which FrameCheck tells the menu's own texts from those of the screen
// beneath it.
std::set<std::string> ScreenTour::commandLabels() {
    std::set<std::string> labels;
    const UiComponent* screen = app_->core().screenStack()->currentScreen();
    for (int32_t i = 0; screen != nullptr && i < screen->commandCount(); ++i) {
        if (const Command* command = screen->commandAt(i)) {
            const std::unique_ptr<char[]> bytes = command->label().toMultiByte();
            labels.insert(bytes ? bytes.get() : "");
        }
    }
    return labels;
}

RECT ScreenTour::openMenu() {
    const CanvasMenu* menu = app_->core().getCanvas()->menuInUse();
    if (menu == nullptr || !menu->isOpen()) {
        return RECT{};
    }
    return RECT{menu->x(), menu->y(), menu->x() + menu->width(), menu->y() + menu->height()};
}

bool ScreenTour::capture(const std::string& label) { return capture(label, Expect{}); }

bool ScreenTour::capture(const std::string& label, const Expect& expect) {
    int32_t before = 0;
    bool asked = false;
    bool beyond = false;
    RECT menu{};
    const bool painted = app_->waitUntil(
        [&] {
            if (!asked) {
                asked = true;
                // The count is taken before the repaint is asked for, so only a frame finished
                // after this point can satisfy the wait. With 7 frames so far, the eighth is the
                // one accepted.
                before = observed_.frames();
                (void)app_->core().getCanvas()->repaintAll();
                return false;
            }
            if (observed_.frames() > before) {
                // Read in the same pass that sees the new frame, so that the list and the menu are
                // described as close to that frame as possible.
                beyond = rowsBeyondView();
                menu = openMenu();
                return true;
            }
            return false;
        },
        kFrameLimitMs);
    if (!painted) {
        findings_[label].push_back("no frame was painted");
        return false;
    }
    check(label, expect, beyond, menu);
    return true;
}

// Judges the last frame as it was painted, without asking for a repaint, so faults that a full
// repaint would wipe away can still be seen.
bool ScreenTour::checkShown(const std::string& label) {
    if (observed_.frames() == 0) {
        findings_[label].push_back("no frame was painted");
        return false;
    }
    check(label, Expect{}, rowsBeyondView(), openMenu());
    return true;
}

void ScreenTour::check(const std::string& label, const Expect& expect, bool beyond,
                       const RECT& menu) {
    const ObservedGraphics::Frame& frame = observed_.lastFrame();
    uint64_t first = DrawnTextLog::newest();
    for (const ObservedGraphics::TextCall& call : frame.texts) {
        // Finds the earliest text any call of this frame drew. If the calls begin at 41 and 38,
        // first becomes 38, and since(37) below returns the log from text 38 on.
        first = std::min(first, call.first);
    }
    FrameCheck::Rules rules;
    rules.width = width_;
    rules.height = height_;
    rules.dotsAllowed = expect.dotsAllowed;
    rules.valued = expect.valued;
    rules.rowsBeyondView = beyond;
    rules.menu = menu;
    if (!noArea(menu)) {
        rules.menuLabels = commandLabels();
    }
    rules.wordings = &wordings_;
    const FrameCheck check(frame, DrawnTextLog::since(first - 1), rules);
    lastTexts_ = check.texts();
    // Replaces what an earlier check under the same label found, so the findings added below must
    // come after this line.
    findings_[label] = check.findings();
    for (const FrameCheck::Text& t : lastTexts_) {
        if (englishOnly_.count(t.drawn.text) != 0) {
            findings_[label].push_back("an English text: \"" + t.drawn.text + "\"");
        }
    }
    // Takes the digits at the start of the label as the screen's id: "300-menu" counts as 300, and
    // a label without leading digits as 0.
    capturedIds_.insert(std::atoi(label.c_str()));

    if (picturesAsked()) {
        // Label "300" at 240 by 320 in French gives "screen-300-240x320-fr"; English has no
        // suffix.
        const std::string name = "screen-" + label + "-" + std::to_string(width_) + "x" +
                                 std::to_string(height_) + pictureSuffix();
        if (!writePng(test::pngPath(name), std::span<const uint16_t>(frame.pixels), width_, height_,
                      width_)) {
            findings_[label].push_back("the picture could not be written");
        }
        sheet_.add(label, frame.pixels);
    }
}

bool ScreenTour::writeSheet() const {
    if (!picturesAsked()) {
        // Having nothing to write is no failure, since check() adds pictures to the sheet under
        // the same condition.
        return true;
    }
    return sheet_.write(test::pngPath("screens-" + std::to_string(width_) + "x" +
                                      std::to_string(height_) + pictureSuffix()));
}

}  // namespace kelvor
