/*
 * Lists the interface languages offered by the configuration and reports the user's pick to a
 * listener as a language code. Building the rows also fills two parallel arrays, codes and names,
 * whose index is one less than the row's id. Showing the screen looks up the current language
 * among the names, and activating a row turns its id back into a code. The listener's two flags
 * decide whether the way back is open.
 */
#include "core/LanguageScreen.h"

#include <utility>

#include "core/CustomizationDefaults.h"
#include "core/LanguageChoiceListener.h"
#include "core/LanguageTable.h"
#include "core/SessionConfig.h"
#include "core/api/NavigatorCore.h"
#include "foundation/TextTable.h"
#include "ui/CdeckItem.h"
#include "ui/Command.h"
#include "ui/ListItem.h"
#include "ui/SysCanvas.h"

namespace kelvor {

namespace {

// The leading row's properties: the second font, no frame, a fixed height.
constexpr int32_t kSecondFontProperty = 15;
constexpr int32_t kNoFrameProperty = 14;
constexpr int32_t kFixedHeightProperty = 8;

}  // namespace

LanguageScreen::LanguageScreen(NavigatorCore& owner, int32_t screenId,
                               LanguageChoiceListener& listener)
    : ListScreen(owner, screenId, kStyle), listener_(listener) {}

LanguageScreen::~LanguageScreen() = default;

// Both flags are asked afresh on each call, so a flag that changes while the screen is up takes
// effect at the next back request.
bool LanguageScreen::mayLeave() const { return listener_.promptFlag() && listener_.alwaysFlag(); }

void LanguageScreen::init() {
    auto leading = std::make_unique<ListItem>(*this, 0);
    for (const int32_t property : {kSecondFontProperty, kNoFrameProperty, kFixedHeightProperty}) {
        leading->setProperty(property, true);
    }
    (void)appendItem(std::move(leading));
    const StringList& offered =
        owner_.configuration().list(CustomizationDefaults::kItemLanguageList);
    // Index i in both arrays has to stay that of offered[i], so they start empty and grow together
    // below.
    codes_.clear();
    names_.clear();
    for (int32_t i = 0; i < offered.size(); ++i) {
        // A code the table does not know still gets a row, with an empty label, which keeps the
        // later ids in step.
        const String name = languageDisplayName(offered[i]);
        auto row = std::make_unique<ListItem>(*this, i + 1);
        row->setLabel(name);
        (void)appendItem(std::move(row));
        codes_.push_back(offered[i]);
        names_.push_back(name);
    }
    command_ = std::make_unique<Command>(owner_.textTable().getText(kCommandText), kCommandType,
                                         kCommandPriority);
}

void LanguageScreen::show() {
    removeAllCommands();
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    if (mayLeave() && canvas != nullptr) {
        addCommand(canvas->command(SysCanvas::kBack));
    }
    addCommand(command_.get());
    setTitle(owner_.textTable().getText(kTitleText), titleAlignment());
    const String current = languageDisplayName(owner_.sessionConfig().uiLanguage());
    bool listed = false;
    for (size_t i = 0; i < names_.size() && !listed; ++i) {
        // The comparison is by shown name and the first match wins: a match at names_[2] focuses
        // row 3.
        if (names_[i].equals(current)) {
            (void)focusItemById(static_cast<int32_t>(i) + 1, false);
            listed = true;
        }
    }
    // A current language the list does not offer (a phone set up in plain English beside a
    // list of regional ones) leaves the focus where select can choose: on a language, never
    // on the leading row, which chooses nothing.
    const CdeckItem* focused = focusedItem();
    if (!listed && (focused == nullptr || focused->itemId < 1)) {
        (void)focusItemById(1, false);
    }
    ListScreen::show();
}

void LanguageScreen::onItemActivated(CdeckItem* item, int32_t xOffset) {
    (void)xOffset;
    // The leading row has id 0 and stops here. With 5 languages, ids 1 to 5 pass and read
    // codes_[0] to codes_[4].
    if (item == nullptr || item->itemId < 1 || item->itemId > static_cast<int32_t>(codes_.size())) {
        return;
    }
    listener_.onLanguageChosen(codes_[static_cast<size_t>(item->itemId - 1)]);
}

void LanguageScreen::onCommand(Command* command) {
    if (command != nullptr && command == command_.get()) {
        // The focus may be on nothing or on the leading row; onItemActivated ignores both.
        onItemActivated(focusedItem(), 0);
        return;
    }
    ListScreen::onCommand(command);
}

void LanguageScreen::goBack() {
    // Tested here as well as in show, so a back request that comes without the canvas command is
    // held to the same rule.
    if (mayLeave()) {
        ListScreen::goBack();
    }
}

}  // namespace kelvor
