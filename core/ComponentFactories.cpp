#include "core/ComponentFactories.h"

#include <algorithm>

#include "cdeck/CdeckController.h"
#include "cdeck/CdeckScreen.h"
#include "core/ConnectionChoiceHandler.h"
#include "core/ConnectionListScreen.h"
#include "core/CoreNavigationSettings.h"
#include "core/CustomizationDefaults.h"
#include "core/DeveloperSettingsScreen.h"
#include "core/GpsPromptScreen.h"
#include "core/HomeHandler.h"
#include "core/LanguageScreen.h"
#include "core/NavigatorCoreImpl.h"
#include "core/PositionReportScreen.h"
#include "core/ResourceSyncHandler.h"
#include "core/ServerRequestHandler.h"
#include "core/Settings.h"
#include "core/SettingsActionHandler.h"
#include "core/SettingsScreen.h"
#include "foundation/XmlParserOwner.h"
#include "guidance/NavSession.h"
#include "navigation/render/Renderer.h"
#include "navigation/screens/NavigationMenuScreen.h"
#include "navigation/screens/RoutePlanScreen.h"
#include "navigation/screens/TrafficRoutesScreen.h"
#include "navigation/session/ItineraryHandler.h"
#include "navigation/session/NavHelper.h"
#include "navigation/session/NavigationHandler.h"
#include "navigation/session/RoutePlanController.h"
#include "navigation/session/RoutePlanHandler.h"
#include "navigation/session/RouteSession.h"
#include "navigation/session/TrafficRoutesController.h"
#include "places/AddressBookEntryScreen.h"
#include "places/AddressBookHandler.h"
#include "places/AddressBookScreen.h"
#include "places/AddressBookSync.h"
#include "places/AddressEntryScreen.h"
#include "places/AddressResultsScreen.h"
#include "places/AddressSearchHandler.h"
#include "places/ContactAddressChoiceScreen.h"
#include "places/ContactAddressHandler.h"
#include "places/ContactAddressScreen.h"
#include "places/Inbox.h"
#include "places/InboxScreen.h"
#include "places/LocationSms.h"
#include "places/PoiCategories.h"
#include "places/PoiResultList.h"
#include "places/PoiSearch.h"
#include "places/TextHistory.h"
#include "position/screens/GpsInfoHandler.h"
#include "position/screens/GpsInfoScreen.h"
#include "screens/AddressMatchScreen.h"
#include "screens/CdeckMessageScreen.h"
#include "screens/DialogModel.h"
#include "screens/GuidancePanelScreen.h"
#include "screens/InfoTextScreen.h"
#include "screens/ItineraryScreen.h"
#include "screens/LocationSmsScreen.h"
#include "screens/MessageDialogScreen.h"
#include "screens/PreferencesScreen.h"
#include "screens/ProgressScreen.h"
#include "screens/RouteTrafficScreen.h"
#include "screens/Screen102.h"
#include "screens/Screen112.h"
#include "screens/Screen205.h"
#include "screens/Screen4.h"
#include "screens/Screen404.h"
#include "screens/Screen499.h"
#include "screens/Screen500.h"
#include "screens/Screen503.h"
#include "screens/Screen504.h"
#include "screens/Screen505.h"
#include "screens/Screen506.h"
#include "screens/Screen600.h"
#include "screens/Screen610.h"
#include "screens/Screen611.h"
#include "screens/Screen7.h"
#include "screens/Screen901.h"
#include "screens/SplashScreen.h"
#include "screens/TextHistoryScreen.h"
#include "screens/UpdateTimeScreen.h"

namespace kelvor {

namespace {

template <typename Row>
Row* findRow(std::vector<Row>& rows, int32_t id) {
    const auto found =
        std::find_if(rows.begin(), rows.end(), [id](const Row& row) { return row.id == id; });
    return found != rows.end() ? &*found : nullptr;
}

// The address book a screen is made for: the handler it is shown for, or handler 650 made
// when it is shown for another.
AddressBookHandler* addressBookOf(NavigatorCore& core, HandlerBase* handler) {
    auto* book = dynamic_cast<AddressBookHandler*>(handler);
    return book != nullptr ? book
                           : dynamic_cast<AddressBookHandler*>(
                                 core.createHandler(AddressBookHandler::kHandlerId));
}

}  // namespace

const ComponentFactories::HandlerRow* ComponentFactories::handlerRow(int32_t id) const {
    return const_cast<ComponentFactories*>(this)->handlerRow(id);
}

const ComponentFactories::ScreenRow* ComponentFactories::screenRow(int32_t id) const {
    return const_cast<ComponentFactories*>(this)->screenRow(id);
}

ComponentFactories::HandlerRow* ComponentFactories::handlerRow(int32_t id) {
    return findRow(handlers, id);
}

ComponentFactories::ScreenRow* ComponentFactories::screenRow(int32_t id) {
    return findRow(screens, id);
}

ComponentFactories ComponentFactories::program() {
    constexpr int32_t kMessaging = CustomizationDefaults::kItemLocationMessaging;
    constexpr int32_t kTraffic = CustomizationDefaults::kItemTrafficFeatures;
    constexpr int32_t kScreen217 = CustomizationDefaults::kItemScreen217;
    constexpr int32_t kScreens218 = CustomizationDefaults::kItemScreens218;
    constexpr int32_t kConnection = CustomizationDefaults::kItemConnectionChoice;

    ComponentFactories table;
    // Each class that lands puts its maker into its row. Ids that share a class are built
    // with the id of the first: 219 with 218, 701 with 700, 952 with 950, and the one
    // content controller of 901 and 1001 with 1000.
    table.handlers = {
        {5, 5, kNoItem, {}},          // settings actions
        {101, 101, kNoItem, {}},      // position information
        {102, 102, kNoItem, {}},      // place result list
        {207, 207, kNoItem, {}},      // also serves 208 to 211
        {212, 212, kNoItem, {}},      // server requests; also serves 206
        {216, 216, kNoItem, {}},      // resource synchronisation
        {218, 218, kScreens218, {}},  // screens 218 and 219
        {219, 218, kScreens218, {}},  // the same class
        {300, 300, kNoItem, {}},      // route planning controller
        {405, 405, kNoItem, {}},      // itinerary
        {499, 499, kNoItem, {}},      // navigation
        {500, 500, kNoItem, {}},      // route planning, one per id
        {505, 505, kNoItem, {}},      // route planning
        {506, 506, kNoItem, {}},      // route planning
        {601, 601, kNoItem, {}},      // address search
        {610, 610, kNoItem, {}},      // point-of-interest search
        {650, 650, kNoItem, {}},      // address book
        {652, 652, kNoItem, {}},      // address book synchronisation
        {700, 700, kMessaging, {}},   // location messages, one per id
        {701, 700, kMessaging, {}},   // location messages
        {702, 702, kNoItem, {}},      // inbox
        {900, 900, kNoItem, {}},      // text input history
        {901, 1000, kNoItem, {}},     // content controller
        {1000, 1000, kNoItem, {}},    // content controller
        {1001, 1000, kNoItem, {}},    // content controller
        {950, 950, kNoItem, {}},      // contact addresses
        {952, 950, kNoItem, {}},      // contact addresses
        {951, 951, kConnection, {}},  // connection choice
    };
    // The held screens (2, 3, 100, 400, 401) have no rows. 212 and 214 build nothing.
    const int32_t plain[] = {1,   4,   5,   7,   8,   101, 102, 110, 112, 203, 204, 205,
                             206, 207, 208, 209, 210, 211, 213, 215, 216, 220, 300, 404,
                             405, 408, 499, 500, 503, 504, 505, 506, 600, 601, 602, 610,
                             611, 612, 650, 651, 701, 702, 900, 901, 950, 951, 952, 1001};
    table.handlerRow(212)->make = [](NavigatorCore& core,
                                     int32_t id) -> std::unique_ptr<HandlerBase> {
        auto* impl = dynamic_cast<NavigatorCoreImpl*>(&core);
        if (impl == nullptr) {
            return nullptr;
        }
        return std::make_unique<ServerRequestHandler>(*impl, id);
    };
    // The menu's handler works on the core's own operations beyond the shared interface.
    table.homeHandler = [](NavigatorCore& core, int32_t id) -> std::unique_ptr<HandlerBase> {
        auto* impl = dynamic_cast<NavigatorCoreImpl*>(&core);
        if (impl == nullptr) {
            return nullptr;
        }
        return std::make_unique<HomeHandler>(*impl, id);
    };
    // The settings actions and their screen read the configuration through the core's
    // settings reader; a core without one (a test's) has neither.
    table.handlerRow(SettingsActionHandler::kHandlerId)->make =
        [](NavigatorCore& core, int32_t id) -> std::unique_ptr<HandlerBase> {
        auto* impl = dynamic_cast<NavigatorCoreImpl*>(&core);
        if (impl == nullptr || impl->writableNavigationSettings() == nullptr) {
            return nullptr;
        }
        return std::make_unique<SettingsActionHandler>(core, id,
                                                       *impl->writableNavigationSettings());
    };
    table.handlerRow(216)->make = [](NavigatorCore& core, int32_t id) {
        return std::make_unique<ResourceSyncHandler>(core, id);
    };
    table.handlerRow(951)->make = [](NavigatorCore& core, int32_t id) {
        return std::make_unique<ConnectionChoiceHandler>(core, id);
    };
    table.handlerRow(900)->make = [](NavigatorCore& core, int32_t id) {
        return std::make_unique<TextHistory>(core, id);
    };
    // The content controller's parser reports its errors to the core; a core that hears none
    // (a test's) gets no controller.
    const HandlerMaker contentController = [](NavigatorCore& core,
                                              int32_t id) -> std::unique_ptr<HandlerBase> {
        auto* parserOwner = dynamic_cast<XmlParserOwner*>(&core);
        if (parserOwner == nullptr) {
            return nullptr;
        }
        return std::make_unique<CdeckController>(core, id, *parserOwner);
    };
    for (const int32_t id : {901, 1000, 1001}) {
        table.handlerRow(id)->make = contentController;
    }
    table.handlerRow(PoiResultList::kHandlerId)->make = [](NavigatorCore& core, int32_t id) {
        return std::make_unique<PoiResultList>(core, id);
    };
    // The search reads the category tree of the resource bundle and the core's logos; a core
    // without them (a test's) searches without categories.
    table.handlerRow(PoiSearch::kHandlerId)->make = [](NavigatorCore& core, int32_t id) {
        auto* impl = dynamic_cast<NavigatorCoreImpl*>(&core);
        PoiCategories* categories = nullptr;
        BrandedPoiImages* branded = nullptr;
        if (impl != nullptr) {
            categories = impl->poiCategories();
            branded = impl->brandedPoiImages();
        }
        return std::make_unique<PoiSearch>(core, id, categories, branded);
    };
    table.handlerRow(AddressSearchHandler::kHandlerId)->make = [](NavigatorCore& core, int32_t id) {
        return std::make_unique<AddressSearchHandler>(core, id);
    };
    table.handlerRow(AddressBookHandler::kHandlerId)->make = [](NavigatorCore& core, int32_t id) {
        return std::make_unique<AddressBookHandler>(core, id);
    };
    table.handlerRow(AddressBookSync::kHandlerId)->make = [](NavigatorCore& core, int32_t id) {
        return std::make_unique<AddressBookSync>(core, id);
    };
    table.handlerRow(Inbox::kHandlerId)->make = [](NavigatorCore& core, int32_t id) {
        return std::make_unique<Inbox>(core, id);
    };
    // The contact addresses: 952 is built with 950, one object for both.
    table.handlerRow(ContactAddressHandler::kHandlerId)->make = [](NavigatorCore& core,
                                                                   int32_t id) {
        return std::make_unique<ContactAddressHandler>(core, id);
    };
    // The location messages: rows 700 and 701 each build their own object with id 700.
    for (int32_t id : {LocationSms::kHandlerId, LocationSms::kScreenId}) {
        table.handlerRow(id)->make = [](NavigatorCore& core, int32_t buildId) {
            return std::make_unique<LocationSms>(core, buildId);
        };
    }
    // The route session and the itinerary work on the core's navigation session and settings
    // reader; a core without them (a test's) has neither.
    table.routeSession = [](NavigatorCore& core, int32_t,
                            MainLoop* loop) -> std::unique_ptr<HandlerBase> {
        auto* impl = dynamic_cast<NavigatorCoreImpl*>(&core);
        if (impl == nullptr || impl->navSession() == nullptr ||
            impl->writableNavigationSettings() == nullptr || impl->soundTable() == nullptr) {
            return nullptr;
        }
        auto session = std::make_unique<RouteSession>(RouteSession::Parts{
            core, *impl->navSession(), *impl->writableNavigationSettings(), impl->netConfig(),
            impl->richLocationContext(), *impl->soundTable(), 0});
        session->attachMainLoop(loop);
        return session;
    };
    // The guidance screens 400 and 401 over the route session; none without one.
    table.guidancePanel = [](int32_t layoutMode, NavigatorCore& core, int32_t id,
                             HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* routeSession = dynamic_cast<RouteSession*>(handler);
        if (routeSession == nullptr) {
            return nullptr;
        }
        return std::make_unique<GuidancePanelScreen>(layoutMode, core, id, *routeSession);
    };
    table.handlerRow(405)->make = [](NavigatorCore& core, int32_t) -> std::unique_ptr<HandlerBase> {
        auto* impl = dynamic_cast<NavigatorCoreImpl*>(&core);
        if (impl == nullptr || impl->navSession() == nullptr ||
            impl->writableNavigationSettings() == nullptr) {
            return nullptr;
        }
        return std::make_unique<ItineraryHandler>(ItineraryHandler::Parts{
            core, *impl->navSession(), *impl->writableNavigationSettings()});
    };
    table.renderer = [](RendererServices& services) -> std::unique_ptr<GuidanceRenderer> {
        return std::make_unique<Renderer>(services);
    };
    // The navigation handler shows map views for the core's navigateTo and the NavHelper.
    table.handlerRow(499)->make = [](NavigatorCore& core,
                                     int32_t id) -> std::unique_ptr<HandlerBase> {
        auto* impl = dynamic_cast<NavigatorCoreImpl*>(&core);
        if (impl == nullptr || impl->navSession() == nullptr ||
            impl->writableNavigationSettings() == nullptr) {
            return nullptr;
        }
        return std::make_unique<NavigationHandler>(
            NavigationHandler::Parts{core, *impl->navSession(), *impl->writableNavigationSettings(),
                                     impl->netConfig(), impl->richLocationContext(), id});
    };
    // The route planning controller works on the core's navigation session and settings
    // reader; screen 300 shows the controller it is made for.
    table.handlerRow(300)->make = [](NavigatorCore& core, int32_t) -> std::unique_ptr<HandlerBase> {
        auto* impl = dynamic_cast<NavigatorCoreImpl*>(&core);
        if (impl == nullptr || impl->navSession() == nullptr ||
            impl->writableNavigationSettings() == nullptr) {
            return nullptr;
        }
        return std::make_unique<RoutePlanController>(core, *impl->navSession(),
                                                     *impl->writableNavigationSettings());
    };
    // The route planning handler, one object for each of its three ids.
    for (const int32_t planId : {500, 505, 506}) {
        table.handlerRow(planId)->make = [](NavigatorCore& core,
                                            int32_t id) -> std::unique_ptr<HandlerBase> {
            auto* impl = dynamic_cast<NavigatorCoreImpl*>(&core);
            if (impl == nullptr || impl->navSession() == nullptr ||
                impl->writableNavigationSettings() == nullptr) {
                return nullptr;
            }
            return std::make_unique<RoutePlanHandler>(NavigationHandler::Parts{
                core, *impl->navSession(), *impl->writableNavigationSettings(), impl->netConfig(),
                impl->richLocationContext(), id});
        };
    }
    // The dialog model over the core's settings reader and logos, then screens 3 and 2 over
    // it, and the start screen; a core without them (a test's) has none.
    table.commonHandler = [](NavigatorCore& core, int32_t) -> std::unique_ptr<HandlerBase> {
        auto* impl = dynamic_cast<NavigatorCoreImpl*>(&core);
        if (impl == nullptr || impl->writableNavigationSettings() == nullptr) {
            return nullptr;
        }
        return std::make_unique<DialogModel>(core, *impl->writableNavigationSettings(),
                                             impl->brandedPoiImages());
    };
    table.confirmDialog = [](NavigatorCore& core, int32_t,
                             HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* model = dynamic_cast<DialogModel*>(handler);
        if (model == nullptr) {
            return nullptr;
        }
        return std::make_unique<MessageDialogScreen>(core, *model);
    };
    table.progressScreen = [](NavigatorCore& core, int32_t,
                              HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* impl = dynamic_cast<NavigatorCoreImpl*>(&core);
        auto* model = dynamic_cast<DialogModel*>(handler);
        if (impl == nullptr || model == nullptr || impl->writableNavigationSettings() == nullptr) {
            return nullptr;
        }
        return std::make_unique<ProgressScreen>(core, *model, *impl->writableNavigationSettings());
    };
    // The main menu carries out its rows through the home handler's actions.
    table.navigationMenu = [](NavigatorCore& core, int32_t,
                              HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* impl = dynamic_cast<NavigatorCoreImpl*>(&core);
        auto* actions = dynamic_cast<AppActions*>(handler);
        if (impl == nullptr || actions == nullptr ||
            impl->writableNavigationSettings() == nullptr) {
            return nullptr;
        }
        return std::make_unique<NavigationMenuScreen>(core, *actions,
                                                      *impl->writableNavigationSettings());
    };
    // The screens of the server-driven pages, one per page, for the content controller.
    table.namedScreen = [](NavigatorCore& core, int32_t id, const String& name,
                           HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* controller = dynamic_cast<CdeckController*>(handler);
        if (controller == nullptr) {
            return nullptr;
        }
        return std::make_unique<CdeckScreen>(core, id, name, *controller);
    };
    table.startScreen = [](NavigatorCore& core) -> std::unique_ptr<UiComponent> {
        return std::make_unique<SplashScreen>(core, core.settings().clientVersion());
    };
    for (const int32_t id : plain) {
        table.screens.push_back({id, kNoItem, {}});
    }
    // The contact's addresses and the wait while the chooser runs, for the contact handler.
    table.screenRow(ContactAddressScreen::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* contacts = dynamic_cast<ContactAddressHandler*>(handler);
        if (contacts == nullptr) {
            return nullptr;
        }
        return std::make_unique<ContactAddressScreen>(core, *contacts);
    };
    table.screenRow(ContactAddressChoiceScreen::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* contacts = dynamic_cast<ContactAddressHandler*>(handler);
        if (contacts == nullptr) {
            return nullptr;
        }
        return std::make_unique<ContactAddressChoiceScreen>(core, *contacts);
    };
    // The choice dialog shows what the caller's dialog model holds.
    table.screenRow(Screen4::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* model = dynamic_cast<DialogModel*>(handler);
        if (model == nullptr) {
            return nullptr;
        }
        return std::make_unique<Screen4>(core, *model);
    };
    // The detail and message screens of the server-driven pages show what the content
    // controller holds.
    table.screenRow(Screen901::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* controller = dynamic_cast<CdeckController*>(handler);
        if (controller == nullptr) {
            return nullptr;
        }
        return std::make_unique<Screen901>(core, *controller);
    };
    table.screenRow(CdeckMessageScreen::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* controller = dynamic_cast<CdeckController*>(handler);
        if (controller == nullptr) {
            return nullptr;
        }
        return std::make_unique<CdeckMessageScreen>(core, *controller);
    };
    // The information and help screens read the settings reader; their handler (the common
    // screen handler) gives them nothing to show.
    table.screenRow(InfoTextScreen::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase*) -> std::unique_ptr<UiComponent> {
        auto* impl = dynamic_cast<NavigatorCoreImpl*>(&core);
        if (impl == nullptr || impl->writableNavigationSettings() == nullptr) {
            return nullptr;
        }
        return std::make_unique<InfoTextScreen>(core, *impl->writableNavigationSettings());
    };
    table.screenRow(Screen7::kScreenId)->make = [](NavigatorCore& core, int32_t,
                                                   HandlerBase*) -> std::unique_ptr<UiComponent> {
        auto* impl = dynamic_cast<NavigatorCoreImpl*>(&core);
        if (impl == nullptr || impl->writableNavigationSettings() == nullptr) {
            return nullptr;
        }
        return std::make_unique<Screen7>(core, *impl->writableNavigationSettings());
    };
    // The server reply screen reads the reply of the session handler that shows it.
    table.screenRow(Screen205::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        return std::make_unique<Screen205>(core, handler);
    };
    // The map browse screen shows the views of the navigation handler that asks for it.
    table.screenRow(Screen499::kScreenId)->make =
        [](NavigatorCore& core, int32_t id, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* navigation = dynamic_cast<NavigationHandler*>(handler);
        if (navigation == nullptr) {
            return nullptr;
        }
        return std::make_unique<Screen499>(core, id, *navigation);
    };
    // The route step map belongs to the planning handler of id 500: the factory keeps one
    // screen 500, and the handlers of ids 505 and 506 must not take it.
    table.screenRow(Screen500::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* planner = dynamic_cast<RoutePlanHandler*>(handler);
        if (planner == nullptr || planner->handlerId() != Screen500::kScreenId) {
            return nullptr;
        }
        return std::make_unique<Screen500>(core, *planner);
    };
    // The route alternative screen shows what the planning handler that opens it displays.
    table.screenRow(Screen506::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* planner = dynamic_cast<RoutePlanHandler*>(handler);
        if (planner == nullptr) {
            return nullptr;
        }
        return std::make_unique<Screen506>(core, *planner);
    };
    // The plan's alternatives, steps and summary belong to the planning handler that asks; the
    // steps show the core's branded logos.
    table.screenRow(Screen505::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* planner = dynamic_cast<RoutePlanHandler*>(handler);
        if (planner == nullptr) {
            return nullptr;
        }
        return std::make_unique<Screen505>(core, *planner);
    };
    table.screenRow(Screen504::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* planner = dynamic_cast<RoutePlanHandler*>(handler);
        if (planner == nullptr) {
            return nullptr;
        }
        auto* impl = dynamic_cast<NavigatorCoreImpl*>(&core);
        return std::make_unique<Screen504>(core, *planner,
                                           impl != nullptr ? impl->brandedPoiImages() : nullptr);
    };
    table.screenRow(Screen503::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* planner = dynamic_cast<RoutePlanHandler*>(handler);
        if (planner == nullptr) {
            return nullptr;
        }
        return std::make_unique<Screen503>(core, *planner);
    };
    // The route summary reads the NavHelper that asks.
    table.screenRow(Screen404::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* helper = dynamic_cast<NavHelper*>(handler);
        if (helper == nullptr) {
            return nullptr;
        }
        return std::make_unique<Screen404>(core, *helper);
    };
    // The itinerary lists what the itinerary handler walks.
    table.screenRow(ItineraryScreen::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* itinerary = dynamic_cast<ItineraryHandler*>(handler);
        if (itinerary == nullptr) {
            return nullptr;
        }
        return std::make_unique<ItineraryScreen>(core, *itinerary);
    };
    table.screenRow(TextHistoryScreen::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* history = dynamic_cast<TextHistory*>(handler);
        if (history == nullptr) {
            return nullptr;
        }
        return std::make_unique<TextHistoryScreen>(core, *history);
    };
    // The language screen tells the resource-sync handler of the choice.
    table.screenRow(216)->make = [](NavigatorCore& core, int32_t id,
                                    HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* listener = dynamic_cast<ResourceSyncHandler*>(handler);
        if (listener == nullptr) {
            return nullptr;
        }
        return std::make_unique<LanguageScreen>(core, id, *listener);
    };
    table.screenRow(SettingsScreen::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* impl = dynamic_cast<NavigatorCoreImpl*>(&core);
        auto* actions = dynamic_cast<SettingsActionHandler*>(handler);
        if (impl == nullptr || actions == nullptr || impl->writableNavigationSettings() == nullptr) {
            return nullptr;
        }
        return std::make_unique<SettingsScreen>(core, *actions,
                                                *impl->writableNavigationSettings());
    };
    // The GPS question answers the session handler that asks it; the position report question
    // carries out its answer through the actions it is shown with.
    table.screenRow(GpsPromptScreen::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* session = dynamic_cast<ServerRequestHandler*>(handler);
        if (session == nullptr) {
            return nullptr;
        }
        return std::make_unique<GpsPromptScreen>(core, *session);
    };
    table.screenRow(PositionReportScreen::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* actions = dynamic_cast<AppActions*>(handler);
        if (actions == nullptr) {
            return nullptr;
        }
        return std::make_unique<PositionReportScreen>(core, *actions);
    };
    // The preferences menu carries out its rows through the actions that open it.
    table.screenRow(PreferencesScreen::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* actions = dynamic_cast<AppActions*>(handler);
        if (actions == nullptr) {
            return nullptr;
        }
        return std::make_unique<PreferencesScreen>(core, *actions);
    };
    // The connection list shows the destinations of the connection choice handler.
    table.screenRow(ConnectionListScreen::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* choice = dynamic_cast<ConnectionChoiceHandler*>(handler);
        if (choice == nullptr) {
            return nullptr;
        }
        return std::make_unique<ConnectionListScreen>(core, *choice);
    };
    // The traffic routes screen shows the offer of the controller it is made for.
    table.screenRow(408)->make = [](NavigatorCore& core, int32_t,
                                    HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* offer = dynamic_cast<TrafficRoutesController*>(handler);
        if (offer == nullptr) {
            return nullptr;
        }
        return std::make_unique<TrafficRoutesScreen>(core, *offer);
    };
    // The destination menu belongs to the address search that asks for it.
    table.screenRow(Screen600::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* search = dynamic_cast<AddressSearchHandler*>(handler);
        if (search == nullptr) {
            return nullptr;
        }
        return std::make_unique<Screen600>(core, *search);
    };
    table.screenRow(RoutePlanScreen::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* controller = dynamic_cast<RoutePlanController*>(handler);
        if (controller == nullptr) {
            return nullptr;
        }
        return std::make_unique<RoutePlanScreen>(core, *controller, controller->settings());
    };
    // The developer settings carry out their actions through the home handler.
    table.screenRow(DeveloperSettingsScreen::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* home = dynamic_cast<HomeHandler*>(handler);
        if (home == nullptr) {
            return nullptr;
        }
        return std::make_unique<DeveloperSettingsScreen>(core, *home);
    };
    // Address entry works on handler 601; the results on the handler that shows them.
    table.screenRow(AddressEntryScreen::kScreenId)->make =
        [](NavigatorCore& core, int32_t id, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* search = dynamic_cast<AddressSearchHandler*>(handler);
        if (search == nullptr) {
            search = dynamic_cast<AddressSearchHandler*>(
                core.createHandler(AddressSearchHandler::kHandlerId));
        }
        if (search == nullptr) {
            return nullptr;
        }
        return std::make_unique<AddressEntryScreen>(core, id, *search);
    };
    table.screenRow(AddressResultsScreen::kScreenId)->make =
        [](NavigatorCore& core, int32_t id, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* search = dynamic_cast<AddressSearchHandler*>(handler);
        if (search == nullptr) {
            return nullptr;
        }
        return std::make_unique<AddressResultsScreen>(core, id, *search);
    };
    // The address book's list and entry editor show what handler 650 holds.
    table.screenRow(AddressBookScreen::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        AddressBookHandler* book = addressBookOf(core, handler);
        if (book == nullptr) {
            return nullptr;
        }
        return std::make_unique<AddressBookScreen>(core, *book);
    };
    table.screenRow(AddressBookEntryScreen::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        AddressBookHandler* book = addressBookOf(core, handler);
        if (book == nullptr) {
            return nullptr;
        }
        return std::make_unique<AddressBookEntryScreen>(core, *book);
    };
    // The location message screen works for the handler that shows it, else for handler 700.
    table.screenRow(LocationSmsScreen::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* sms = dynamic_cast<LocationSms*>(handler);
        if (sms == nullptr) {
            sms = dynamic_cast<LocationSms*>(core.createHandler(LocationSms::kHandlerId));
        }
        if (sms == nullptr) {
            return nullptr;
        }
        return std::make_unique<LocationSmsScreen>(core, *sms);
    };
    // The inbox's list shows what handler 702 holds.
    table.screenRow(InboxScreen::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* inbox = dynamic_cast<Inbox*>(handler);
        if (inbox == nullptr) {
            inbox = dynamic_cast<Inbox*>(core.createHandler(Inbox::kHandlerId));
        }
        if (inbox == nullptr) {
            return nullptr;
        }
        return std::make_unique<InboxScreen>(core, *inbox);
    };
    // The position information and its handler.
    table.handlerRow(GpsInfoHandler::kHandlerId)->make = [](NavigatorCore& core, int32_t id) {
        return std::make_unique<GpsInfoHandler>(core, id);
    };
    table.screenRow(GpsInfoScreen::kScreenId)->make =
        [](NavigatorCore& core, int32_t id, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* info = dynamic_cast<GpsInfoHandler*>(handler);
        if (info == nullptr) {
            return nullptr;
        }
        return std::make_unique<GpsInfoScreen>(core, id, *info);
    };
    // The place details show what the place result list holds.
    table.screenRow(Screen102::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* list = dynamic_cast<PoiResultList*>(handler);
        if (list == nullptr) {
            return nullptr;
        }
        return std::make_unique<Screen102>(core, *list);
    };
    // The call number screen shows the status text of the dialog model it is shown for.
    table.screenRow(Screen112::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* model = dynamic_cast<DialogModel*>(handler);
        if (model == nullptr) {
            return nullptr;
        }
        return std::make_unique<Screen112>(core, *model);
    };
    // The point-of-interest search's screens show the search they are made for; its result
    // page reads the unit setting from the core's settings reader.
    table.screenRow(Screen610::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* search = dynamic_cast<PoiSearch*>(handler);
        if (search == nullptr) {
            return nullptr;
        }
        return std::make_unique<Screen610>(core, *search);
    };
    table.screenRow(Screen611::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* search = dynamic_cast<PoiSearch*>(handler);
        if (search == nullptr) {
            return nullptr;
        }
        return std::make_unique<Screen611>(core, *search);
    };
    table.screenRow(AddressMatchScreen::kScreenId)->make =
        [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
        auto* impl = dynamic_cast<NavigatorCoreImpl*>(&core);
        auto* search = dynamic_cast<PoiSearch*>(handler);
        if (impl == nullptr || search == nullptr || impl->writableNavigationSettings() == nullptr) {
            return nullptr;
        }
        return std::make_unique<AddressMatchScreen>(core, *search,
                                                    *impl->writableNavigationSettings());
    };
    table.screens.push_back({217, kScreen217, {}});
    table.screens.push_back({218, kScreens218, {}});
    table.screens.push_back({219, kScreens218, {}});
    // The traffic on the route reads the NavHelper that asks; the update time, the navigation
    // handler. Both exist only with the online traffic features.
    table.screens.push_back(
        {RouteTrafficScreen::kScreenId, kTraffic,
         [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
             auto* helper = dynamic_cast<NavHelper*>(handler);
             if (helper == nullptr) {
                 return nullptr;
             }
             return std::make_unique<RouteTrafficScreen>(core, RouteTrafficScreen::kScreenId,
                                                         helper);
         }});
    table.screens.push_back(
        {UpdateTimeScreen::kScreenId, kTraffic,
         [](NavigatorCore& core, int32_t, HandlerBase* handler) -> std::unique_ptr<UiComponent> {
             auto* navigation = dynamic_cast<NavigationHandler*>(handler);
             if (navigation == nullptr) {
                 return nullptr;
             }
             return std::make_unique<UpdateTimeScreen>(core, *navigation);
         }});
    return table;
}

}  // namespace kelvor
