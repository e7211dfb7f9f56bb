/*
 * Builds handlers and screens on demand from the table of makers and hands back the same object on
 * later requests. A lookup tries the held objects first, then the map, and only then the table;
 * what a maker returns is initialised before it is stored. The held objects come from two calls in
 * a fixed order, createStartupObjects and then createMainScreens, because the second passes on
 * handlers made by the first. The maps store raw pointers that the registry owns, so the
 * destructor deletes them by hand.
 */
#include "core/ComponentRegistry.h"

#include <utility>

#include "core/CustomizationDefaults.h"
#include "core/api/CommonScreenHandler.h"
#include "core/api/NavigatorCore.h"
#include "foundation/String.h"
#include "ui/HandlerBase.h"
#include "ui/UiComponent.h"

namespace kelvor {

ComponentRegistry::ComponentRegistry(NavigatorCore& core, ComponentFactories factories)
    : core_(core), factories_(std::move(factories)) {}

ComponentRegistry::~ComponentRegistry() {
    // The exchange empties the map slot before the delete runs, so the map does not point at a
    // screen that is being destroyed.
    screens_.forEach([](int32_t, UiComponent*& screen) { delete std::exchange(screen, nullptr); });
    handlers_.forEach(
        [](int32_t, HandlerBase*& handler) { delete std::exchange(handler, nullptr); });
    named_.forEach(
        [](const String&, UiComponent*& screen) { delete std::exchange(screen, nullptr); });
    // Left to the members' own destructors, the route session would go before the other two held
    // handlers, as members die in reverse order of declaration; these resets make it the last.
    confirmDialog_.reset();
    progressScreen_.reset();
    menu_.reset();
    panel_.reset();
    secondPanel_.reset();
    common_.reset();
    home_.reset();
    routeSession_.reset();
}

void ComponentRegistry::createStartupObjects() {
    if (factories_.commonHandler) {
        common_ = factories_.commonHandler(core_, kCommonHandlerId);
        if (common_) {
            common_->init();
        }
    }
    // The general handler must exist by now, since both screens receive its raw pointer; with no
    // maker for it they are built with null.
    if (factories_.confirmDialog) {
        confirmDialog_ = factories_.confirmDialog(core_, kConfirmDialogId, common_.get());
        if (confirmDialog_) {
            confirmDialog_->init();
        }
    }
    if (factories_.progressScreen) {
        progressScreen_ = factories_.progressScreen(core_, kProgressScreenId, common_.get());
        if (progressScreen_) {
            progressScreen_->init();
        }
    }
    if (factories_.homeHandler) {
        home_ = factories_.homeHandler(core_, kMenuId);
        if (home_) {
            home_->init();
        }
    }
    if (factories_.routeSession) {
        routeSession_ = factories_.routeSession(core_, kRouteSessionId, core_.mainLoop());
    }
}

void ComponentRegistry::createMainScreens() {
    if (factories_.navigationMenu) {
        menu_ = factories_.navigationMenu(core_, kMenuId, home_.get());
        if (menu_) {
            menu_->init();
        }
    }
    // One maker serves both panels; only the layout mode (5 or 6) and the id (400 or 401) differ,
    // and both share the route session.
    if (factories_.guidancePanel) {
        panel_ = factories_.guidancePanel(kPanelLayoutMode, core_, kPanelId, routeSession_.get());
        if (panel_) {
            panel_->init();
        }
        secondPanel_ = factories_.guidancePanel(kSecondPanelLayoutMode, core_, kSecondPanelId,
                                                routeSession_.get());
        if (secondPanel_) {
            secondPanel_->init();
        }
    }
    nextDynamicId_ = kFirstDynamicId;
}

// Folds ids that share a handler onto one map key: 208 to 211 all give 207, so whichever is asked
// for first stores the handler that the others then find.
int32_t ComponentRegistry::handlerKey(int32_t id) {
    switch (id) {
        case 206:
            return 212;
        case 208:
        case 209:
        case 210:
        case 211:
            return 207;
        case 219:
            return 218;
        // One content controller serves the menu content, the content pages and the
        // server's messages.
        case 901:
        case 1001:
            return 1000;
        case 952:
            return 950;
        default:
            return id;
    }
}

HandlerBase* ComponentRegistry::findHandler(int32_t id) const {
    switch (id) {
        case kCommonHandlerId:
        case 1:
        case 7:
            if (common_) {
                return common_.get();
            }
            // A held handler that was not built falls through to the map instead of ending the
            // search with null.
            break;
        case 100:
        case 110:
        case 205:
        case 215:
        case 220:
            if (home_) {
                return home_.get();
            }
            break;
        case 400:
        case 401:
            if (routeSession_) {
                return routeSession_.get();
            }
            break;
        default:
            break;
    }
    return handlers_.get(handlerKey(id));
}

bool ComponentRegistry::itemAllows(int32_t configItem) const {
    return configItem == ComponentFactories::kNoItem || core_.configuration().flag(configItem);
}

HandlerBase* ComponentRegistry::getHandler(int32_t id) {
    if (HandlerBase* known = findHandler(id)) {
        return known;
    }
    // The row is looked up by the id itself, not by its shared key, so an id without a row gets a
    // handler only once another id has stored one under that key.
    const ComponentFactories::HandlerRow* row = factories_.handlerRow(id);
    if (row == nullptr || !row->make || !itemAllows(row->configItem)) {
        return nullptr;
    }
    std::unique_ptr<HandlerBase> handler = row->make(core_, row->buildId);
    if (!handler) {
        return nullptr;
    }
    handler->init();
    HandlerBase* kept = handler.release();
    handlers_.put(handlerKey(id), kept);
    return kept;
}

const std::unique_ptr<UiComponent>* ComponentRegistry::heldScreen(int32_t id) const {
    switch (id) {
        case kProgressScreenId:
            return &progressScreen_;
        case kConfirmDialogId:
            return &confirmDialog_;
        case kMenuId:
            return &menu_;
        case kPanelId:
            return &panel_;
        case kSecondPanelId:
            return &secondPanel_;
        default:
            return nullptr;
    }
}

UiComponent* ComponentRegistry::getScreen(int32_t id, HandlerBase* handler) {
    // Two checks: the id has a held slot, and that slot is filled. An unfilled slot leaves the id
    // to the map and the table.
    if (const std::unique_ptr<UiComponent>* held = heldScreen(id); held && *held) {
        return held->get();
    }
    if (UiComponent* kept = screens_.get(id)) {
        return kept;
    }
    // The caller's handler counts only when the screen is built now; a screen that already exists
    // is returned with the handler it was made with.
    if (handler == nullptr) {
        handler = getHandler(id);
        if (handler == nullptr) {
            return nullptr;
        }
    }
    const ComponentFactories::ScreenRow* row = factories_.screenRow(id);
    if (row == nullptr || !row->make || !itemAllows(row->configItem)) {
        return nullptr;
    }
    std::unique_ptr<UiComponent> screen = row->make(core_, id, handler);
    if (!screen) {
        return nullptr;
    }
    screen->init();
    UiComponent* kept = screen.release();
    screens_.put(id, kept);
    return kept;
}

UiComponent* ComponentRegistry::getNamedScreen(const String& name, HandlerBase* controller,
                                               bool keep) {
    // Kept and looked up in lower case alike, so that one page is one screen however a
    // caller spells its name.
    const String key = name.toLowerCase();
    // A kept screen is returned whatever controller and keep say.
    if (UiComponent* kept = named_.get(key)) {
        return kept;
    }
    if (nextDynamicId_ >= kDynamicIdLimit || !factories_.namedScreen) {
        return nullptr;
    }
    std::unique_ptr<UiComponent> screen =
        factories_.namedScreen(core_, nextDynamicId_, name, controller);
    if (!screen) {
        return nullptr;
    }
    // The id is used up only once a screen was made, and before init, so a screen created during
    // init gets the next one. The last id given is 1999; at 2000 the check above refuses.
    ++nextDynamicId_;
    screen->init();
    if (!keep) {
        return screen.release();
    }
    UiComponent* kept = screen.release();
    named_.put(key, kept);
    return kept;
}

bool ComponentRegistry::hasNamed(const String& name) const {
    return named_.contains(name.toLowerCase());
}

bool ComponentRegistry::registerNamed(const String& name, UiComponent* screen) {
    if (screen == nullptr) {
        return false;
    }
    const String key = name.toLowerCase();
    // On false the caller still owns the screen.
    if (named_.contains(key)) {
        return false;
    }
    named_.put(key, screen);
    return true;
}

CommonScreenHandler* ComponentRegistry::commonScreenHandler() const {
    // Gives null as well when the general handler is of another class.
    return dynamic_cast<CommonScreenHandler*>(common_.get());
}

}  // namespace kelvor
