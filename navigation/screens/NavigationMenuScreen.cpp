/*
 * Builds a fixed set of menu rows once and, on every showing, lists those that the configured
 * layout mode asks for, in that mode's order. init() creates the rows and most commands and has to
 * run before show(), which only picks from what exists. The screen owns rows and commands through
 * unique_ptr, while the list and the command table hold plain pointers to them. Activated rows are
 * routed by id to AppActions; commands are routed by pointer to the navigator core or on to
 * ListScreen.
 */
#include "navigation/screens/NavigationMenuScreen.h"

#include "core/api/AppActions.h"
#include "core/api/NavigatorCore.h"
#include "foundation/SharedRef.h"
#include "guidance/NavSession.h"
#include "navigation/session/NavigationSettings.h"
#include "places/InboxCounter.h"
#include "platform/Image.h"
#include "ui/Command.h"
#include "ui/HandlerBase.h"
#include "ui/ListItem.h"
#include "ui/SysCanvas.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

namespace {

// Picture and text ids of one row. The table below is indexed by row id, so its entries must keep
// the order of the kRow constants.
struct RowSpec {
    int32_t imageId;
    int32_t textId;
};

// By row id; the inbox row's picture is set on every show.
constexpr RowSpec kRows[NavigationMenuScreen::kRowCount] = {
    {34, 485}, {30, 483}, {35, 543}, {43, 539}, {12, 486}, {NavigationMenuScreen::kImageInbox, 525},
    {37, 544},
};
constexpr int32_t kRowLines = 2;
constexpr int32_t kCommandPriority = -1;

// Row ids from top to bottom for each layout mode. Mode 2, for example, lists my location, points
// of interest, then plan a route, and has no upgrade row.
constexpr int32_t kMode1[] = {0, 1, 2, 4, 5, 6};
constexpr int32_t kMode2[] = {1, 2, 0, 4, 5, 6};
constexpr int32_t kMode3[] = {0, 1, 2, 3, 4, 5, 6};
constexpr int32_t kMode4[] = {1, 2, 0, 4, 5, 3, 6};
// Both mode 5 lists leave out the inbox row (5); they differ only in the upgrade row (3).
constexpr int32_t kMode5WithUpgrade[] = {0, 1, 2, 3, 4, 6};
constexpr int32_t kMode5[] = {0, 1, 2, 4, 6};

}  // namespace

NavigationMenuScreen::NavigationMenuScreen(NavigatorCore& core, AppActions& actions,
                                           const NavigationSettings& settings)
    : ListScreen(core, kScreenId, kStyle), actions_(actions), settings_(settings) {
    setTitle(core.uiConfig().applicationName(), kAlignCentre);
    // The inbox may not exist in this build; the menu then counts no new messages.
    inbox_ = dynamic_cast<InboxCounter*>(core.createHandler(kInboxHandlerId));
}

// Both tables are emptied here because the members holding the rows and commands are destroyed
// before the ListScreen base is.
NavigationMenuScreen::~NavigationMenuScreen() {
    // The list and the command table point at what this screen owns.
    clearItems(false);
    removeAllCommands();
}

// The spans view constant tables with static storage, so they stay valid after the return. An
// unknown mode gives an empty span, and the menu then lists nothing.
std::span<const int32_t> NavigationMenuScreen::rowOrder(int32_t mode, bool withUpgrade) {
    switch (mode) {
        case 1:
            return kMode1;
        case 2:
            return kMode2;
        case 3:
            return kMode3;
        case 4:
            return kMode4;
        case 5:
            return withUpgrade ? std::span<const int32_t>(kMode5WithUpgrade)
                               : std::span<const int32_t>(kMode5);
        default:
            return {};
    }
}

// Null for an id out of range and also for an upgrade row that init() did not create, so callers
// check the result.
ListItem* NavigationMenuScreen::row(int32_t id) const {
    return id >= 0 && id < kRowCount ? rows_[static_cast<size_t>(id)].get() : nullptr;
}

// True for the modes whose order can contain row 3. Only init() asks, so the mode in force at that
// time decides whether the row is created.
bool NavigationMenuScreen::upgradeRowExists() const {
    const int32_t mode = settings_.menuLayoutMode();
    return mode == 3 || mode == 4 || mode == 5;
}

// The caller owns the command and must keep it alive for as long as it is in the command table.
std::unique_ptr<Command> NavigationMenuScreen::makeCommand(int32_t textId, int32_t type) const {
    return std::make_unique<Command>(String(owner_.textFormatter().textById(textId)), type,
                                     kCommandPriority);
}

void NavigationMenuScreen::init() {
    ListScreen::init();
    // The shared command is the canvas' first one (its confirm command), under the same
    // session flag that puts it on the guidance screens.
    SysCanvas* canvas = owner_.getCanvas();
    if (settings_.sharedConfirmCommand() && canvas != nullptr) {
        addCommand(canvas->command(SysCanvas::kOk));
    }
    positionInfo_ = makeCommand(kTextPositionInfo, Command::kOtherSoftKey);
    help_ = makeCommand(kTextHelp, Command::kMenuEntry);
    info_ = makeCommand(kTextInfo, Command::kMenuEntry);
    addCommand(positionInfo_.get());
    addCommand(help_.get());
    addCommand(info_.get());
    refreshSoftKeys();
    const bool withUpgrade = upgradeRowExists();
    for (int32_t id = 0; id < kRowCount; ++id) {
        if (id == kRowUpgrade && !withUpgrade) {
            // The slot stays null, and row() passes that on.
            continue;
        }
        const RowSpec& spec = kRows[id];
        SharedRef<Image> image;
        getImage(image, spec.imageId);
        rows_[static_cast<size_t>(id)] =
            std::make_unique<ListItem>(*this, id, image, spec.textId, kRowLines);
    }
}

void NavigationMenuScreen::setInboxImage() {
    ListItem* inbox = row(kRowInbox);
    if (inbox == nullptr) {
        return;
    }
    // Without an inbox the count is 0, which selects picture 26; a count of 1 or more selects 27.
    const int32_t fresh = inbox_ != nullptr ? inbox_->newMessageCount() : 0;
    SharedRef<Image> image;
    getImage(image, fresh < 1 ? kImageInbox : kImageInboxNew);
    inbox->setImage(image, true, true);
}

void NavigationMenuScreen::show() {
    setInboxImage();
    ListScreen::show();
    // The null check keeps later showings from adding a second exit command.
    if (isSoftKeyBarVisible() && exitCommand_ == nullptr) {
        exitCommand_ = makeCommand(kTextExit, Command::kRightSoftKey);
        addCommand(exitCommand_.get());
    }
    refreshSoftKeys();
    onUpdate();

    const int32_t mode = settings_.menuLayoutMode();
    ListItem* upgrade = row(kRowUpgrade);
    const String param = settings_.serverParam(kParamUpgrade);
    // Mode 4 hides the row whatever the parameter says; in other modes an unset parameter leaves
    // it alone. The row keeps its place in the order and is still appended below, with the
    // property set.
    if (upgrade != nullptr &&
        (mode == 4 || (!param.isNull() && param.equalsIgnoreCase(String(u"false"))))) {
        // Configuration flag 397 would keep the row: no configuration item can set it, so it
        // is always clear here.
        upgrade->setProperty(kHiddenProperty, true);
    }

    // The list is refilled on each showing, so the old entries go first or rows would appear
    // twice.
    clearItems(false);
    const NavSession* session = owner_.navSession();
    // Only mode 5 depends on this: with no session or a notice count of 0 it lists 0, 1, 2, 4, 6,
    // and with a count of 2 it lists 0, 1, 2, 3, 4, 6.
    const bool notices = session != nullptr && session->noticeCount > 0;
    for (const int32_t id : rowOrder(mode, notices)) {
        if (ListItem* item = row(id)) {
            item->relayout(listWidth(false), true);
            appendItem(item);
        }
    }
    relayoutItems(false, true);
}

void NavigationMenuScreen::onUpdate() {
    setInboxImage();
    if (isShown() && canvas_ != nullptr) {
        (void)canvas_->repaintAll();
    }
}

void NavigationMenuScreen::onItemActivated(CdeckItem* item, int32_t xOffset) {
    (void)xOffset;
    if (item == nullptr) {
        return;
    }
    switch (item->itemId) {
        case kRowPlanRoute:
            actions_.searchAddress();
            break;
        case kRowMyLocation:
            actions_.reportCurrentPosition();
            break;
        case kRowPoi:
            actions_.openAddressEntry();
            break;
        case kRowUpgrade:
            actions_.openScreenByMode();
            break;
        case kRowAddressBook:
            actions_.openAddressBook();
            break;
        case kRowInbox:
            actions_.openInbox();
            break;
        case kRowPreferences:
            actions_.openScreen8();
            break;
        default:
            break;
    }
}

void NavigationMenuScreen::onCommand(Command* command) {
    // Matched by identity: a position in the command table would shift when the shared
    // command leads it.
    if (command == nullptr) {
        // This must come before the comparisons: exitCommand_ is null until show() creates it, so
        // a null command would match it and exit the application.
        return;
    }
    if (command == positionInfo_.get()) {
        owner_.openPositionInfo(0);
    } else if (command == help_.get()) {
        owner_.openScreen(kHelpScreenId, 0);
    } else if (command == info_.get()) {
        owner_.openScreen(kInfoScreenId, 0);
    } else if (command == exitCommand_.get()) {
        owner_.exitApplication(true);
    } else {
        // The shared confirm command is not one of this screen's own, so it ends up here.
        ListScreen::onCommand(command);
    }
}

void NavigationMenuScreen::goBack() { owner_.exitApplication(true); }

void NavigationMenuScreen::onKey(int32_t phase, int32_t code) {
    ListScreen::onKey(phase, code);
    // Acting in a single phase keeps one press of the key from going back more than once. The list
    // has already handled the key by then.
    if (phase == 1 && code == SysCanvas::kKeyBack) {
        goBack();
    }
}

}  // namespace kelvor
