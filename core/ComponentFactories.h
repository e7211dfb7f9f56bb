// The table from which the component registry builds the program's handlers and screens: one
// row per id (its maker, the id it is built with, the configuration item it needs) and the
// makers of the objects the registry holds from start-up on, of the start screen and of the
// server-driven screens. The rules that share one handler among several ids are the
// registry's; the table says only how each object is made.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kelvor {

class GuidanceRenderer;
class HandlerBase;
class MainLoop;
class NavigatorCore;
class RendererServices;
class String;
class UiComponent;

struct ComponentFactories {
    // A row without a configuration item is always built.
    static constexpr int32_t kNoItem = 0;

    // Makes the handler, built with id (not yet initialised).
    using HandlerMaker =
        std::function<std::unique_ptr<HandlerBase>(NavigatorCore& core, int32_t id)>;
    // Makes the screen of id for handler (not yet initialised).
    using ScreenMaker = std::function<std::unique_ptr<UiComponent>(NavigatorCore& core, int32_t id,
                                                                   HandlerBase* handler)>;
    // Makes the route session and hands it the main loop, in place of its initialisation.
    using RouteSessionMaker = std::function<std::unique_ptr<HandlerBase>(
        NavigatorCore& core, int32_t id, MainLoop* mainLoop)>;
    // Makes a guidance panel of a layout mode for the route session.
    using PanelMaker = std::function<std::unique_ptr<UiComponent>(
        int32_t layoutMode, NavigatorCore& core, int32_t id, HandlerBase* routeSession)>;
    // Makes a server-driven screen of a dynamic id for a page name and its controller.
    using NamedScreenMaker = std::function<std::unique_ptr<UiComponent>(
        NavigatorCore& core, int32_t id, const String& name, HandlerBase* controller)>;
    using StartScreenMaker = std::function<std::unique_ptr<UiComponent>(NavigatorCore& core)>;
    // Makes the offscreen renderer of the guided drive over the core's renderer services, which
    // outlive it (the main loop runs without one).
    using RendererMaker = std::function<std::unique_ptr<GuidanceRenderer>(RendererServices&)>;

    struct HandlerRow {
        int32_t id;
        // The id the handler is made with (several ids share one class).
        int32_t buildId;
        int32_t configItem;
        // Empty until the class exists: the id then has no handler.
        HandlerMaker make;
    };

    struct ScreenRow {
        int32_t id;
        int32_t configItem;
        ScreenMaker make;
    };

    // The row of id; null when there is none.
    const HandlerRow* handlerRow(int32_t id) const;
    const ScreenRow* screenRow(int32_t id) const;
    HandlerRow* handlerRow(int32_t id);
    ScreenRow* screenRow(int32_t id);

    std::vector<HandlerRow> handlers;
    std::vector<ScreenRow> screens;

    // The held objects, in the order the registry builds them.
    HandlerMaker commonHandler;
    ScreenMaker confirmDialog;
    ScreenMaker progressScreen;
    HandlerMaker homeHandler;
    RouteSessionMaker routeSession;
    ScreenMaker navigationMenu;
    PanelMaker guidancePanel;
    StartScreenMaker startScreen;
    NamedScreenMaker namedScreen;
    // The main loop's renderer, handed to it when the core makes it.
    RendererMaker renderer;

    // The program's table: a row for every handler and screen id the program builds, with
    // the makers of the classes that exist.
    static ComponentFactories program();
};

}  // namespace kelvor
