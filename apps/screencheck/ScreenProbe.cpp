#include "apps/screencheck/ScreenProbe.h"

#include "apps/screencheck/FrameCheck.h"
#include "apps/screencheck/ObservedServices.h"
#include "core/NavigatorCoreImpl.h"
#include "foundation/GpsFix.h"
#include "foundation/PositionSource.h"
#include "foundation/String.h"
#include "foundation/TextTable.h"
#include "guidance/NavSession.h"
#include "navigation/screens/MapBrowseScreen.h"
#include "navigation/screens/NavigationMenuScreen.h"
#include "navigation/screens/RoutePlanScreen.h"
#include "net/NetworManager.h"
#include "platform/winapi/src/DrawnTextLog.h"
#include "screens/Screen4.h"
#include "ui/CanvasMenu.h"
#include "ui/CdeckItem.h"
#include "ui/Command.h"
#include "ui/ListScreen.h"
#include "ui/Panel.h"
#include "ui/ScreenStack.h"
#include "ui/SoftKeyBarBase.h"
#include "ui/SysCanvas.h"
#include "ui/TextBoxItem.h"
#include "ui/TextView.h"
#include "ui/UiComponent.h"

#include <cxxabi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <typeinfo>

namespace kelvor {
namespace {

// The text ids read for the wordings that end in "..." (the packs hold fewer).
constexpr int32_t kTextIdsRead = 4096;
// A fix older than this is no longer where the phone is.
constexpr uint32_t kFixAgeSeconds = 10;
// Rows lower than this hold no line of text: spacers.
constexpr int32_t kLeastRowHeight = 8;

uint32_t nowMs() {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// One line of UTF-8: line breaks become spaces, so that each field stays on its line.
std::string oneLine(const StringRep& text) {
    if (text.isNull()) {
        return std::string();
    }
    const std::unique_ptr<char[]> bytes = String(text).toMultiByte();
    std::string line = bytes ? bytes.get() : "";
    for (char& c : line) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return line;
}

std::string className(const UiComponent& screen) {
    const char* mangled = typeid(screen).name();
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && readable != nullptr ? readable : mangled;
    std::free(readable);
    const size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// A row's picture: 0 none, 1 beside its text, 2 a picture that stands alone by design.
int32_t pictureOf(const CdeckItem& item) {
    if (item.getImage().get() == nullptr) {
        return 0;
    }
    return (item.flags & CdeckItem::kImageAlone) != 0 ? 2 : 1;
}

// A row's text: its label, else its children's labels; an empty box, its caption (the words
// a user reads to know what to type there).
std::string rowText(const CdeckItem& item) {
    std::string text = oneLine(item.getLabel());
    for (int32_t i = 0; text.empty() && i < item.childCount(); ++i) {
        text = oneLine(item.childAt(i)->getLabel());
    }
    if (const auto* box = dynamic_cast<const TextBoxItem*>(&item); text.empty() && box != nullptr) {
        text = oneLine(box->caption());
    }
    return text;
}

}  // namespace

ScreenProbe::ScreenProbe(NavigatorCoreImpl& core, std::string folder, ObservedServices* observed)
    : Task("ScreenProbe"), core_(core), folder_(std::move(folder)), observed_(observed) {
    // The contrast rule reads the colours under each text; a probe that checks nothing leaves
    // the log as it is.
    if (observed_ != nullptr) {
        DrawnTextLog::noteColoursUnder(true);
    }
}

ScreenProbe::~ScreenProbe() {
    if (observed_ != nullptr) {
        DrawnTextLog::noteColoursUnder(false);
    }
}

std::string ScreenProbe::checkLines() const {
    const ObservedGraphics* graphics = observed_ != nullptr ? observed_->observed() : nullptr;
    const SysCanvas* canvas = core_.getCanvas();
    if (graphics == nullptr || canvas == nullptr || graphics->frames() <= framesBefore_) {
        // Nothing painted whole (a wait the core shows over the screen paints only its box):
        // nothing to check.
        return std::string();
    }
    const ObservedGraphics::Frame& frame = graphics->lastFrame();
    uint64_t first = DrawnTextLog::newest();
    for (const ObservedGraphics::TextCall& call : frame.texts) {
        first = std::min(first, call.first);
    }
    FrameCheck::Rules rules;
    rules.width = canvas->width();
    rules.height = canvas->height();
    const ScreenStack* stack = core_.screenStack();
    const UiComponent* current = stack != nullptr ? stack->currentScreen() : nullptr;
    if (const auto* list = dynamic_cast<const ListScreen*>(current);
        list != nullptr && list->headItem() != nullptr) {
        // Rows beyond the view that a user would miss: a spacer (no text, no picture, too low
        // for a line) scrolled away hides nothing.
        const auto shows = [](const CdeckItem& item) {
            return !rowText(item).empty() || item.getImage().get() != nullptr ||
                   item.height(false) >= kLeastRowHeight;
        };
        const CdeckItem* last = list->lastVisibleItem();
        for (const CdeckItem* item = list->headItem();
             item != nullptr && item != list->firstVisibleItem(); item = item->next) {
            rules.rowsBeyondView = rules.rowsBeyondView || shows(*item);
        }
        for (const CdeckItem* item = last != nullptr ? last->next : nullptr; item != nullptr;
             item = item->next) {
            rules.rowsBeyondView = rules.rowsBeyondView || shows(*item);
        }
    }
    const CanvasMenu* menu = canvas->menuInUse();
    if (menu != nullptr && menu->isOpen()) {
        rules.menu =
            RECT{menu->x(), menu->y(), menu->x() + menu->width(), menu->y() + menu->height()};
        for (int32_t i = 0; current != nullptr && i < current->commandCount(); ++i) {
            if (const Command* command = current->commandAt(i)) {
                rules.menuLabels.insert(oneLine(command->label()));
            }
        }
    }
    // The texts whose own wording ends in "...", from the current language's table.
    std::set<std::string> wordings;
    for (int32_t id = 0; id < kTextIdsRead; ++id) {
        const std::string text = oneLine(core_.textTable().readText(id));
        if (text.find("...") != std::string::npos) {
            wordings.insert(text);
        }
    }
    rules.wordings = &wordings;
    const FrameCheck check(frame, DrawnTextLog::since(first - 1), rules);
    std::string lines;
    for (const std::string& finding : check.findings()) {
        lines += "check " + finding + "\n";
    }
    return lines;
}

int32_t ScreenProbe::run() {
    const uint32_t now = nowMs();
    const std::filesystem::path ask =
        std::filesystem::path(folder_) / ("ask-" + std::to_string(next_));
    if (phase_ == Phase::kWaiting) {
        std::error_code ignored;
        checkAsked_ = std::filesystem::exists(
            std::filesystem::path(folder_) / ("check-" + std::to_string(next_)), ignored);
        if (!checkAsked_ && !std::filesystem::exists(ask, ignored)) {
            return kPollMs;
        }
        phase_ = Phase::kSettling;
        askedAt_ = now;
        stableSince_ = now;
        lastSignature_ = signature();
        return kPollMs;
    }
    if (phase_ == Phase::kSettling) {
        const std::string nowSignature = signature();
        if (nowSignature != lastSignature_ || busy()) {
            lastSignature_ = nowSignature;
            stableSince_ = now;
        }
        if (now - stableSince_ < kSettledMs && now - askedAt_ < kLongestWaitMs) {
            return kPollMs;
        }
        ObservedGraphics* graphics = observed_ != nullptr ? observed_->observed() : nullptr;
        if (checkAsked_ && graphics != nullptr && core_.getCanvas() != nullptr) {
            // The whole screen painted afresh, as the screen check sees it.
            framesBefore_ = graphics->frames();
            (void)core_.getCanvas()->repaintAll();
            paintAskedAt_ = now;
            phase_ = Phase::kPainting;
            return kPollMs;
        }
    } else if (phase_ == Phase::kPainting) {
        const ObservedGraphics* graphics = observed_->observed();
        if (graphics->frames() <= framesBefore_ && now - paintAskedAt_ < kLongestPaintMs) {
            return kPollMs;
        }
    }
    if (answer()) {
        phase_ = Phase::kWaiting;
        ++next_;
    }
    return kPollMs;
}

bool ScreenProbe::busy() const {
    const SysCanvas* canvas = core_.getCanvas();
    if (canvas != nullptr && canvas->queuedEvents() > 0) {
        return true;
    }
    // A command menu still sliding in takes no keys yet: the keys after the answer would be
    // lost.
    const auto* view =
        dynamic_cast<const TextView*>(canvas != nullptr ? canvas->menuInUse() : nullptr);
    if (view != nullptr && view->isOpen() && view->isSliding()) {
        return true;
    }
    // The map's zoom chooser closes by itself a while after its last key: a state that lasts
    // as long as the answer takes would make the walk's next key act on it one time and not
    // the next.
    const ScreenStack* stack = core_.screenStack();
    const auto* map =
        dynamic_cast<const MapBrowseScreen*>(stack != nullptr ? stack->currentScreen() : nullptr);
    if (map != nullptr && map->isPopupOpen()) {
        return true;
    }
    const NetworManager* net = core_.networManager();
    return net != nullptr && (net->activeRequest() != nullptr || net->pendingCount() > 0);
}

std::string ScreenProbe::signature() const {
    std::ostringstream line;
    const ScreenStack* stack = core_.screenStack();
    for (int32_t i = 0; stack != nullptr && i < stack->count(); ++i) {
        const UiComponent* screen = stack->screenAt(i);
        line << (screen != nullptr ? screen->screenId() : -1) << ' ';
    }
    const UiComponent* current = stack != nullptr ? stack->currentScreen() : nullptr;
    if (current != nullptr) {
        line << '/' << current->screenId() << ' ' << current->isPopupActive() << ' '
             << current->commandCount();
        if (const auto* list = dynamic_cast<const ListScreen*>(current)) {
            int32_t rows = 0;
            for (const CdeckItem* item = list->headItem(); item != nullptr; item = item->next) {
                ++rows;
            }
            line << ' ' << rows;
        }
    }
    const SysCanvas* canvas = core_.getCanvas();
    const CanvasMenu* menu = canvas != nullptr ? canvas->menuInUse() : nullptr;
    line << ' ' << (menu != nullptr && menu->isOpen());
    return line.str();
}

std::string ScreenProbe::commandName(const Command& command) {
    // A picture button has no words: it is named by its picture.
    const std::string label = oneLine(command.label());
    return label.empty() ? "picture " + std::to_string(command.priority()) : label;
}

std::string ScreenProbe::report() const {
    std::ostringstream out;
    if (phase_ == Phase::kPainting) {
        out << checkLines();
    }
    const ScreenStack* stack = core_.screenStack();
    const UiComponent* current = stack != nullptr ? stack->currentScreen() : nullptr;
    if (current == nullptr) {
        // Between screens, or a wait the core shows on its own: its soft keys still answer.
        out << "screen none\n";
    } else {
        out << "screen " << current->screenId() << "\n";
        out << "class " << className(*current) << "\n";
        out << "title " << oneLine(current->title()) << "\n";
        out << "popup " << current->isPopupActive() << "\n";
        out << "digits " << current->digitCapture() << "\n";
        // The screens whose back key has a meaning of its own (the menu asks to end the
        // program, the route plan and the map go back).
        if (dynamic_cast<const NavigationMenuScreen*>(current) != nullptr ||
            dynamic_cast<const RoutePlanScreen*>(current) != nullptr ||
            dynamic_cast<const MapBrowseScreen*>(current) != nullptr) {
            out << "backkey 1\n";
        }
        // A question by its words: one asked over a screen is told from another asked there.
        if (const auto* question = dynamic_cast<const Screen4*>(current)) {
            out << "asks " << oneLine(question->message().getText(false)) << "\n";
        }
    }
    out << "stack";
    for (int32_t i = 0; stack != nullptr && i < stack->count(); ++i) {
        const UiComponent* screen = stack->screenAt(i);
        out << ' ' << (screen != nullptr ? screen->screenId() : -1);
    }
    out << "\n";
    // The server's pages take the next free id as they open: their titles name them.
    out << "names";
    for (int32_t i = 0; stack != nullptr && i < stack->count(); ++i) {
        const UiComponent* screen = stack->screenAt(i);
        std::string name = screen != nullptr ? std::to_string(screen->screenId()) : "-1";
        if (screen != nullptr && className(*screen) == "CdeckScreen") {
            name = "page:" + oneLine(screen->title());
            std::replace(name.begin(), name.end(), ' ', '_');
        }
        out << ' ' << name;
    }
    out << "\n";
    // Whether the phone knows where it is: what a route from here, or the map of here, waits on.
    GpsFix fix;
    if (const NavSession* session = core_.navSession(); session != nullptr) {
        session->currentFix(fix, kFixAgeSeconds, 1);
    }
    out << "fix " << (fix.status == 1) << "\n";
    // Whether the receiver's connection delivers data: a receiver that does not answer is told
    // from one whose fix is slow to come.
    const NavSession* session = core_.navSession();
    out << "receiver "
        << (session != nullptr && session->positionSource != nullptr &&
            session->positionSource->isAvailable())
        << "\n";
    const SysCanvas* canvas = core_.getCanvas();
    const CanvasMenu* menu = canvas != nullptr ? canvas->menuInUse() : nullptr;
    out << "menu " << (menu != nullptr && menu->isOpen()) << "\n";
    const auto* panel = dynamic_cast<const Panel*>(menu);
    if (panel != nullptr && panel->isOpen()) {
        // A grid of picture buttons: its cells row by row, an empty one without a name.
        out << "menugrid " << Panel::kColumns << "\n";
        out << "menusel " << panel->selectedCell() << "\n";
        for (int32_t i = 0; i < Panel::kCellCount; ++i) {
            const Command* cell = panel->content(i);
            out << "menurow " << (cell != nullptr ? commandName(*cell) : std::string()) << "\n";
        }
    } else if (const auto* view = dynamic_cast<const TextView*>(menu);
               view != nullptr && view->isOpen()) {
        out << "menusel " << view->selectedRow() << "\n";
        for (int32_t i = 0; i < view->rowCount(); ++i) {
            const Command* row = view->row(i);
            out << "menurow " << (row != nullptr ? oneLine(row->label()) : std::string()) << "\n";
        }
    }
    if (const auto* bar =
            dynamic_cast<const SoftKeyBarBase*>(canvas != nullptr ? canvas->barInUse() : nullptr)) {
        const Command* sides[2] = {bar->leftCommand(), bar->rightCommand()};
        for (int32_t i = 0; i < 2; ++i) {
            const Command* command = sides[i];
            out << "soft " << i << ' ' << (command != nullptr) << ' '
                << (command != nullptr && command->isEnabled()) << ' '
                << (command != nullptr && bar->usesMenuCommand() && i == 0) << ' '
                << oneLine(bar->label(i)) << "\n";
            // The canvas's own Back command, whatever its label in the phone's language.
            if (command != nullptr && command == canvas->command(SysCanvas::kBack)) {
                out << "back " << i << "\n";
            }
        }
    }
    if (current == nullptr) {
        return out.str();
    }
    for (int32_t i = 0; i < current->commandCount(); ++i) {
        const Command* command = current->commandAt(i);
        if (command == nullptr) {
            continue;
        }
        out << "command " << command->isShown() << ' ' << command->isEnabled() << ' '
            << oneLine(command->label()) << "\n";
    }
    // A screen whose Menu is a panel of picture buttons has its commands there.
    for (int32_t i = 0; panel != nullptr && i < Panel::kCellCount; ++i) {
        if (const Command* cell = panel->content(i); cell != nullptr) {
            out << "command 1 " << cell->isEnabled() << ' ' << commandName(*cell) << "\n";
        }
    }
    if (const auto* list = dynamic_cast<const ListScreen*>(current)) {
        int32_t index = 0;
        int32_t focus = -1;
        std::ostringstream rows;
        for (const CdeckItem* item = list->headItem(); item != nullptr;
             item = item->next, ++index) {
            if (item == list->focusedItem()) {
                focus = index;
            }
            rows << "row " << index << ' ' << static_cast<int32_t>(item->kind) << ' '
                 << item->isFocusable() << ' ' << item->isDisabled() << ' ' << pictureOf(*item)
                 << ' ' << item->height(false) << ' ' << rowText(*item) << "\n";
        }
        out << "rows " << index << ' ' << focus << "\n" << rows.str();
        // The rows the view shows, first and last: the list scrolls to the others.
        int32_t first = -1;
        int32_t last = -1;
        index = 0;
        for (const CdeckItem* item = list->headItem(); item != nullptr;
             item = item->next, ++index) {
            first = item == list->firstVisibleItem() ? index : first;
            last = item == list->lastVisibleItem() ? index : last;
        }
        out << "view " << first << ' ' << last << "\n";
    }
    return out.str();
}

bool ScreenProbe::answer() {
    const std::filesystem::path folder(folder_);
    const std::filesystem::path written = folder / ("state-" + std::to_string(next_) + ".part");
    {
        std::ofstream file(written, std::ios::binary | std::ios::trunc);
        file << report();
        if (!file) {
            return false;
        }
    }
    std::error_code failure;
    std::filesystem::rename(written, folder / ("state-" + std::to_string(next_)), failure);
    std::filesystem::remove(folder / ("ask-" + std::to_string(next_)), failure);
    std::filesystem::remove(folder / ("check-" + std::to_string(next_)), failure);
    return true;
}

}  // namespace kelvor
