// Builds the program's screens and handlers by numeric id from the table of ComponentFactories
// and keeps each one once built; the core reaches them through it (showing a screen by id,
// creating a handler by id, server-driven screens by name). A handler is the controller object
// that one or several screens share; a screen is built with the handler of its own id unless
// the caller gives one.
//
// Screen id 2001 names two list screens of the program (the GPS source list and the region
// list), and the dynamic ids of server-driven screens (1000-1999) overlap screen 1001. None of
// them is built here by id: 2001 has no row and server-driven screens live in the name map,
// so the maps cannot mix them up. The core tells screens apart by id and class, and nothing
// unwinds the back stack to these ids.
#pragma once

#include <cstdint>
#include <memory>

#include "core/ComponentFactories.h"
#include "foundation/HashMap.h"
#include "foundation/IntMap.h"
#include "foundation/StringPtrMap.h"

namespace kelvor {

class CommonScreenHandler;
class HandlerBase;
class NavigatorCore;
class String;
class UiComponent;

class ComponentRegistry {
public:
    // Held screens and handlers.
    static constexpr int32_t kCommonHandlerId = -1;
    static constexpr int32_t kProgressScreenId = 2;
    static constexpr int32_t kConfirmDialogId = 3;
    static constexpr int32_t kMenuId = 100;
    static constexpr int32_t kRouteSessionId = 400;
    static constexpr int32_t kPanelId = 400;
    static constexpr int32_t kSecondPanelId = 401;
    static constexpr int32_t kPanelLayoutMode = 5;
    static constexpr int32_t kSecondPanelLayoutMode = 6;
    // Server-driven screens take the ids from 1000 up to 1999.
    static constexpr int32_t kFirstDynamicId = 1000;
    static constexpr int32_t kDynamicIdLimit = 2000;

    // Empty maps of 11 buckets; nothing is built until createStartupObjects.
    ComponentRegistry(NavigatorCore& core, ComponentFactories factories);
    // Deletes the screens of the screen map, the handlers of the handler map, the screens of
    // the name map, then the held objects: screen 3, screen 2, screen 100, screens 400 and
    // 401, the general handler, the handler of screen 100 and the route session. Screens go
    // before the handlers they were built with.
    virtual ~ComponentRegistry();

    ComponentRegistry(const ComponentRegistry&) = delete;
    ComponentRegistry& operator=(const ComponentRegistry&) = delete;

    // The general handler, the confirmation dialog (3) and the progress screen (2) over it,
    // the handler of screen 100, each initialised, and the route session with the core's main
    // loop.
    void createStartupObjects();
    // The navigation menu (100) and the two guidance panels (400, 401), each initialised;
    // server-driven screens are numbered from 1000 on.
    void createMainScreens();

    // The handler already known for id, or null.
    HandlerBase* findHandler(int32_t id) const;
    // findHandler, else builds the handler of id, initialises it and keeps it under the key
    // findHandler reads for id. Null for an id without a row, whose configuration item is
    // clear, or that shares another id's handler that does not exist yet.
    HandlerBase* getHandler(int32_t id);
    // The held screen or the screen kept for id; else builds it with handler (the id's own
    // handler when null), initialises and keeps it. Null when there is no handler or no row.
    UiComponent* getScreen(int32_t id, HandlerBase* handler);
    // The server-driven screen kept under the lower-cased name; else a new one with the next
    // dynamic id (none once they are used up), initialised, and kept under the name when keep
    // is set. A screen made without keep belongs to whoever holds it: the back stack frees it
    // as it pops it.
    UiComponent* getNamedScreen(const String& name, HandlerBase* controller, bool keep);
    // Whether a screen is kept under the lower-cased name.
    virtual bool hasNamed(const String& name) const;
    // Keeps screen (and takes it over) under the lower-cased name; false, and nothing kept,
    // when the name is taken or the screen is null.
    virtual bool registerNamed(const String& name, UiComponent* screen);

    // The general handler as the core's dialogs use it; null before it is built.
    CommonScreenHandler* commonScreenHandler() const;
    HandlerBase* homeHandler() const { return home_.get(); }
    HandlerBase* routeSession() const { return routeSession_.get(); }
    int32_t nextDynamicId() const { return nextDynamicId_; }
    const ComponentFactories& factories() const { return factories_; }

private:
    // The key of the handler map that holds the handler id uses.
    static int32_t handlerKey(int32_t id);
    // The held screen of id (possibly not built yet); null for other ids.
    const std::unique_ptr<UiComponent>* heldScreen(int32_t id) const;
    bool itemAllows(int32_t configItem) const;

    HashMap<int32_t, HandlerBase*, IntKeyPolicy> handlers_;
    HashMap<int32_t, UiComponent*, IntKeyPolicy> screens_;
    StringPtrMap<UiComponent> named_;
    int32_t nextDynamicId_ = kFirstDynamicId;
    NavigatorCore& core_;
    ComponentFactories factories_;
    std::unique_ptr<HandlerBase> common_;
    std::unique_ptr<HandlerBase> home_;
    std::unique_ptr<HandlerBase> routeSession_;
    std::unique_ptr<UiComponent> menu_;
    std::unique_ptr<UiComponent> confirmDialog_;
    std::unique_ptr<UiComponent> progressScreen_;
    std::unique_ptr<UiComponent> panel_;
    std::unique_ptr<UiComponent> secondPanel_;
};

}  // namespace kelvor
