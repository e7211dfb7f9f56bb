/*
 * Answers numbered questions about the screen in front through files in a shared folder. run()
 * looks for "ask-N", waits until the screens have settled, and has answer() write report() to
 * "state-N" and remove the question before N goes up by one. Settling is judged by comparing
 * signature() between runs and by busy(). The core is only read, and it must outlive the probe,
 * which keeps a reference to it.
 */
#include "apps/kelvornav/ScreenProbe.h"

#include "core/NavigatorCoreImpl.h"
#include "foundation/String.h"
#include "net/NetworManager.h"
#include "ui/CanvasMenu.h"
#include "ui/CdeckItem.h"
#include "ui/Command.h"
#include "ui/ListScreen.h"
#include "ui/ScreenStack.h"
#include "ui/SoftKeyBarBase.h"
#include "ui/SysCanvas.h"
#include "ui/TextView.h"
#include "ui/UiComponent.h"

#include <cxxabi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <typeinfo>

namespace kelvor {
namespace {

// The count wraps after about 49.7 days. Unsigned subtraction still gives the right distance
// across the wrap, so times are to be compared by difference, not by order.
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
    // The demangled name is allocated with malloc. It is copied into the string before it is
    // freed, and freeing null after a failure does nothing.
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && readable != nullptr ? readable : mangled;
    std::free(readable);
    // Keeps what follows the last "::", so "kelvor::ListScreen" becomes "ListScreen".
    const size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// A row's text: its label, else its children's labels.
std::string rowText(const CdeckItem& item) {
    std::string text = oneLine(item.getLabel());
    // The empty() test ends the loop at the first child with a label, and skips it altogether when
    // the row has its own.
    for (int32_t i = 0; text.empty() && i < item.childCount(); ++i) {
        text = oneLine(item.childAt(i)->getLabel());
    }
    return text;
}

}  // namespace

ScreenProbe::ScreenProbe(NavigatorCoreImpl& core, std::string folder)
    : Task("ScreenProbe"), core_(core), folder_(std::move(folder)) {}

// Works in two states: without a question it only looks for the next one, and with one it waits
// for quiet and then answers. Nothing here blocks; each call does one step and returns the poll
// interval.
int32_t ScreenProbe::run() {
    const uint32_t now = nowMs();
    if (!asked_) {
        std::error_code ignored;
        // The overload with an error code does not throw: a folder that cannot be read counts as
        // no question yet.
        if (!std::filesystem::exists(
                std::filesystem::path(folder_) / ("ask-" + std::to_string(next_)), ignored)) {
            return kPollMs;
        }
        // The first sight of a question only sets the starting point, as there is no earlier
        // signature to compare with.
        asked_ = true;
        askedAt_ = now;
        stableSince_ = now;
        lastSignature_ = signature();
        return kPollMs;
    }
    const std::string nowSignature = signature();
    // A change or pending work restarts the quiet period, so kSettledMs has to pass without
    // either.
    if (nowSignature != lastSignature_ || busy()) {
        lastSignature_ = nowSignature;
        stableSince_ = now;
    }
    // The second limit runs from the question itself and is not restarted, so a screen that keeps
    // changing is still reported in the end.
    if (now - stableSince_ >= kSettledMs || now - askedAt_ >= kLongestWaitMs) {
        // After a failed write asked_ and next_ stay as they are, and the next run tries the same
        // question again.
        if (answer()) {
            asked_ = false;
            ++next_;
        }
    }
    return kPollMs;
}

// Queued input or a request under way or waiting can still change the screen, even while the
// signature stays the same.
bool ScreenProbe::busy() const {
    const SysCanvas* canvas = core_.getCanvas();
    if (canvas != nullptr && canvas->queuedEvents() > 0) {
        return true;
    }
    const NetworManager* net = core_.networManager();
    return net != nullptr && (net->activeRequest() != nullptr || net->pendingCount() > 0);
}

// Only compared for equality, not parsed. Screens 3 and 7 with 7 in front, no popup, 2 commands, 5
// rows and a closed menu give "3 7 /7 0 2 5 0". Titles, labels and focus are left out, so a change
// in those alone does not restart the wait.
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
        // Counting rows keeps the signature changing while a list is still being filled.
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

// Writes one record a line: a keyword, then its values. Free text stands last on its line, so
// spaces in it need no quoting, and oneLine() keeps a line break from starting a false record.
std::string ScreenProbe::report() const {
    std::ostringstream out;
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
    }
    out << "stack";
    for (int32_t i = 0; stack != nullptr && i < stack->count(); ++i) {
        const UiComponent* screen = stack->screenAt(i);
        out << ' ' << (screen != nullptr ? screen->screenId() : -1);
    }
    out << "\n";
    const SysCanvas* canvas = core_.getCanvas();
    const CanvasMenu* menu = canvas != nullptr ? canvas->menuInUse() : nullptr;
    out << "menu " << (menu != nullptr && menu->isOpen()) << "\n";
    // The cast gives null both for no menu and for a menu of another type; such a menu gets the
    // "menu" line but no rows.
    if (const auto* view = dynamic_cast<const TextView*>(menu); view != nullptr && view->isOpen()) {
        out << "menusel " << view->selectedRow() << "\n";
        for (int32_t i = 0; i < view->rowCount(); ++i) {
            const Command* row = view->row(i);
            // A missing row still prints a line, which keeps the line positions in step with the
            // "menusel" index.
            out << "menurow " << (row != nullptr ? oneLine(row->label()) : std::string()) << "\n";
        }
    }
    if (const auto* bar =
            dynamic_cast<const SoftKeyBarBase*>(canvas != nullptr ? canvas->barInUse() : nullptr)) {
        const Command* sides[2] = {bar->leftCommand(), bar->rightCommand()};
        for (int32_t i = 0; i < 2; ++i) {
            const Command* command = sides[i];
            // The fields are the side (0 left, 1 right), whether it has a command, whether that is
            // enabled, and whether it is the left key standing for the menu. The label comes from
            // the bar, not from the command.
            out << "soft " << i << ' ' << (command != nullptr) << ' '
                << (command != nullptr && command->isEnabled()) << ' '
                << (command != nullptr && bar->usesMenuCommand() && i == 0) << ' '
                << oneLine(bar->label(i)) << "\n";
        }
    }
    if (current == nullptr) {
        return out.str();
    }
    for (int32_t i = 0; i < current->commandCount(); ++i) {
        const Command* command = current->commandAt(i);
        // Missing commands are skipped, so there can be fewer "command" lines than commandCount().
        if (command == nullptr) {
            continue;
        }
        out << "command " << command->isShown() << ' ' << command->isEnabled() << ' '
            << oneLine(command->label()) << "\n";
    }
    if (const auto* list = dynamic_cast<const ListScreen*>(current)) {
        int32_t index = 0;
        int32_t focus = -1;
        // The rows are gathered apart because their header carries the count and the focused
        // index, known only after the walk. The focus stays -1 when no row has it.
        std::ostringstream rows;
        for (const CdeckItem* item = list->headItem(); item != nullptr;
             item = item->next, ++index) {
            if (item == list->focusedItem()) {
                focus = index;
            }
            rows << "row " << index << ' ' << static_cast<int32_t>(item->kind) << ' '
                 << item->isFocusable() << ' ' << item->isDisabled() << ' '
                 << (item->getImage().get() != nullptr) << ' ' << item->height(false) << ' '
                 << rowText(*item) << "\n";
        }
        out << "rows " << index << ' ' << focus << "\n" << rows.str();
    }
    return out.str();
}

// Writes under a ".part" name and renames afterwards, so that a reader waiting for "state-N" does
// not open a half-written report. The question is removed last, once the report has its final
// name.
bool ScreenProbe::answer() {
    const std::filesystem::path folder(folder_);
    const std::filesystem::path written = folder / ("state-" + std::to_string(next_) + ".part");
    {
        // The inner block closes the file before the rename. Opening with trunc drops what an
        // earlier failed try left behind.
        std::ofstream file(written, std::ios::binary | std::ios::trunc);
        file << report();
        if (!file) {
            return false;
        }
    }
    std::error_code failure;
    std::filesystem::rename(written, folder / ("state-" + std::to_string(next_)), failure);
    std::filesystem::remove(folder / ("ask-" + std::to_string(next_)), failure);
    return true;
}

}  // namespace kelvor
