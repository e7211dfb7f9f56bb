// The core as screens, widgets and handlers reach it: they hold the core object and call these
// operations instead of holding the managers. Only the interface lives here; the core object
// implements it, and tests use FakeCore. The classes of the folders above this one (the canvas,
// the screens, the handlers, the places, the configuration) are only declared, so every folder
// can link this target without a cycle.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "foundation/StringList.h"
#include "platform/NavigationRequestListener.h"

namespace kelvor {

class AddressFields;
class ByteStream;
class CustomizationDefaults;
class DeviceServices;
class DialogListener;
class Font;
class HandlerBase;
class Image;
class InboxMessage;
class Location;
class LocationReplyListener;
class Log;
class MainLoop;
class NavSession;
class NetworManager;
class PlaceRequester;
class PlacesContext;
class ProgressCancelListener;
class RequestSender;
class RichLocationContext;
class RouteOption;
class RouteParam;
class Scheduler;
class SegmentClipSource;
class SessionConfig;
class Settings;
class SoundPlayer;
class SysCanvas;
class SoundTable;
class SysServices;
class TextFormatter;
class TextHistoryListener;
class TextTable;
class UiComponent;
class UiConfig;

// The operations come in the order of the core's operation table; the number before each is
// its slot there. Operations that callers need beyond the table follow it, each added by the
// first caller.
//
// Other names the screens use for the same operations:
// | The screens                                | Here                                     |
// |--------------------------------------------|------------------------------------------|
// | switchSiblingScreen, switchToSiblingScreen | forwardToStack (14): 1 next, 0 previous  |
// | reshowTopScreen                            | showScreenIfNotCurrent (23)              |
// | hasRegisteredScreen                        | hasNamedScreen (108)                     |
// | registerScreen                             | registerNamedScreen (109)                |
//
// Where a caller orders the arguments of an operation otherwise (showChoice, getCurrentFix),
// the order here holds and the caller adapts.
class NavigatorCore {
public:
    // Screen id that stands for no screen.
    static constexpr int32_t kNoScreen = -99999;

    // 2: the deleting destructor.
    virtual ~NavigatorCore() = default;

    // 0: the canvas that shows the screens and owns all input.
    virtual SysCanvas* getCanvas() = 0;
    // 1: the device services kept at construction.
    virtual DeviceServices& getDeviceServices() = 0;

    // Start-up and shutdown.
    // 3: builds every manager for a screen of width x height over the platform services.
    virtual void init(SysServices& services, int32_t width, int32_t height) = 0;
    // 4: starts the location-message and navigation-request listeners.
    virtual void startListeners() = 0;
    // 5: the second start-up phase; value goes to the server session start.
    virtual void start(int32_t value) = 0;
    // 6: ends the program; with ask set the user confirms first.
    virtual void exitApplication(bool ask) = 0;
    // 7: ends the message loop through the platform services.
    virtual void quit(int32_t first, int32_t second) = 0;
    // 8, 9: empty slots of the table that answer 0 and 1.
    virtual int32_t reservedZero() = 0;
    virtual int32_t reservedOne() = 0;
    // 10: whether screen has the current screen's id.
    virtual bool isCurrentScreen(const UiComponent* screen) = 0;
    // 11: set once the core is shutting down; platform threads then deliver nothing.
    virtual bool isExiting() const = 0;

    // The back stack.
    // 12: the current screen's id, kNoScreen when none.
    virtual int32_t currentScreenId() = 0;
    // 13: the id of the top of the back stack, kNoScreen when it is empty.
    virtual int32_t previousScreenId() = 0;
    // 14: switches to the next (1) or previous (0) sibling screen of the top screen's group.
    virtual void forwardToStack(int32_t forward) = 0;
    // 15: pops n screens without making another current.
    virtual void popScreens(int32_t n) = 0;
    // 16: pops n screens and makes the new top current; true when popped.
    virtual bool goBack(int32_t n) = 0;
    // 17: back to the screen of id when it is on the stack; else unwinds to the navigation
    // menu and shows the screen of id.
    virtual void showScreenById(int32_t id) = 0;
    // 18: pops the screens above the one of id without showing it; false when id is absent.
    virtual bool unwindToScreen(int32_t id) = 0;
    // 19: the same, and shows it.
    virtual bool returnToScreen(int32_t id) = 0;
    // 20: makes place the navigation session's chosen place and resets the screens for a route.
    virtual void setSessionRef(SharedRef<Location> place) = 0;
    // 21: a navigation request of the Contacts extension (its 12 fields).
    virtual void onNavigationRequest(const NavigationRequestListener::Fields& fields) = 0;
    // 22: empties the back stack and puts the navigation menu back (with withRoute, the route
    // planning screen over it; with pushOnly, the menu is pushed without being shown).
    virtual void resetScreens(bool withRoute, bool pushOnly) = 0;
    // 23: shows screen again unless it already is the current one.
    virtual void showScreenIfNotCurrent(UiComponent* screen) = 0;

    // Handlers and screens by id.
    // 24: the handler of id, built on first use; null when there is none.
    virtual HandlerBase* createHandler(int32_t id) = 0;
    // 25: the screen of id built for handler (the id's own handler when null); null when none.
    virtual UiComponent* createComponent(int32_t id, HandlerBase* handler) = 0;
    // 26: the screen built for id (null when there is none); value goes to the screen's maker.
    virtual UiComponent* getComponent(int32_t id, int32_t value) = 0;
    // 27: the screen of id, built once.
    virtual UiComponent* createComponentOnce(int32_t id) = 0;
    // 28: makes screen current and pushes it (nothing for null).
    virtual void showScreen(UiComponent* screen) = 0;
    // 29: the screen of id for handler, shown when it exists.
    virtual void showComponent(int32_t id, HandlerBase* handler) = 0;
    // 30: shows the screen of id on top of the stack, when it exists.
    virtual void openScreen(int32_t id, int32_t value) = 0;
    // 31: pushes screen without showing it (nothing for null).
    virtual void pushScreen(UiComponent* screen) = 0;
    // 32: the screen of id, pushed when it exists.
    virtual void pushComponent(int32_t id) = 0;
    // 33: the settings actions, unlocking the stack first when unlock is set.
    virtual void openSettingsActions(bool unlock, int32_t value) = 0;
    // 34, 35: the screen of id, or route planning, after the route question when a route runs.
    virtual void showScreenConfirmed(int32_t id) = 0;
    virtual void beginRoutePlanningConfirmed(int32_t mode, int32_t value) = 0;
    // 36: stores flag in the general handler.
    virtual void createHandlerWithValue(uint8_t flag) = 0;

    // Messages and dialogs.
    // 37: showProgress with the session's default title.
    virtual void showProgressDefault(const StringList& texts, int32_t kind, int32_t durationMs) = 0;
    // 38: the message and progress screen with title and texts, the stack locked under it.
    virtual void showProgress(const String& title, const StringList& texts, int32_t kind,
                              int32_t durationMs) = 0;
    // 39: showMessageWithTitle with the session's default title.
    virtual void showMessage(const String& text, int32_t kind, int32_t durationMs) = 0;
    // 40: a timed message; kind 0 errors, 3 notes, 4 a message that stays.
    virtual void showMessageWithTitle(const String& title, const String& text, int32_t kind,
                                      int32_t durationMs) = 0;
    // 41: the confirmation dialog with text; listener is told when the user leaves it.
    virtual void showConfirm(ProgressCancelListener* listener, const String& text,
                             int32_t flags) = 0;
    // 42: showConfirm with flags 0.
    virtual void showConfirmDefault(ProgressCancelListener* listener, const String& text) = 0;
    // 43: replaces the open dialog's text.
    virtual void setDialogText(const String& text) = 0;
    // 44: pops the confirmation dialog when it is current; true when it was.
    virtual bool dismissDialog(bool showNext) = 0;
    // 45: unlocks the stack and pops the progress screen when it is current; true when it was.
    virtual bool dismissProgress(bool showNext) = 0;
    // 46: makes the top of the back stack current again and refreshes it.
    virtual void showTopScreen() = 0;
    // 47: showTopScreen when the current screen's id is id.
    virtual void showTopIfCurrent(int32_t id) = 0;
    // 48-51: the actions of the canvas' standard commands.
    virtual void openSettingsActionsDefault(int32_t value) = 0;
    virtual void clearStatusText() = 0;
    virtual void openPositionInfo(int32_t value) = 0;
    virtual void goHomeConfirmed(int32_t value) = 0;

    // Places.
    // 52: starts navigation to place.
    virtual void navigateTo(const SharedRef<Location>& place) = 0;
    // 53: hands place, its texts and its icon (empty: the place's own) to the place result
    // list; listener, when given, may take the place back.
    virtual void showPlaceResult(const SharedRef<Location>& place, const String& name,
                                 const SharedRef<Image>& icon, const String& phone,
                                 const String& description, PlaceRequester* listener) = 0;
    // 54: shows the place result list for place; listener, when given, may take the place back.
    virtual void showPlaceResults(const SharedRef<Location>& place, PlaceRequester* listener) = 0;
    // 55: the address book, deferred while the address-book state asks so; requester, when
    // given, takes the chosen entry's place (none from the main menu).
    virtual void openAddressBook(PlaceRequester* requester) = 0;
    // 56: the inbox, after fetching the server's new deliveries; requester, when given, takes
    // the chosen message's place (none from the main menu).
    virtual void openInbox(PlaceRequester* requester) = 0;
    // 57: the navigation view (only with online traffic features).
    virtual void showNavigationView(int32_t first, int32_t second) = 0;
    // 58: lets the user choose the network connection; true when the list is shown.
    virtual bool chooseConnection() = 0;
    // 59: the hidden key sequence was typed: unlocks the stack, opens the developer settings.
    virtual void openDeveloperSettings() = 0;
    // 60: starts saving place in the address book.
    virtual void addToAddressBook(const SharedRef<Location>& place, int32_t returnScreenId,
                                  const String& name, const String& description,
                                  const String& phone) = 0;
    // 61: opens the address book entry screen for place.
    virtual void editAddressBookEntry(const SharedRef<Location>& place, int32_t callerScreenId) = 0;

    // Route requests.
    // 62: the next avoidance notice to confirm (empty when none).
    virtual void describeAvoidances(String& out) = 0;
    // 63, 64: a route request's options and parameters from the settings.
    virtual void addRouteOptions(std::vector<RouteOption>& options) = 0;
    virtual void addRouteParams(std::vector<RouteParam>& params) = 0;
    // 65, 66: one option or parameter.
    virtual void addRouteOption(std::vector<RouteOption>& options, int32_t id, int32_t value,
                                bool flag) = 0;
    virtual void addRouteParam(std::vector<RouteParam>& params, int32_t id, const String& text) = 0;
    // 67: the two-button choice dialog; the listener hears the answer. The core passes count
    // 1, buttons 372 and 373, flag 1 and no font.
    virtual void showChoice(const String& text, DialogListener* listener, int32_t count,
                            int32_t firstTextId, int32_t secondTextId, int32_t flag,
                            Font* font) = 0;
    // 68: the route title; the navigation menu shows it.
    virtual void setRouteTitle(const String& title) = 0;
    // 69: builds the request queue.
    virtual void createNetworkManager() = 0;
    // 70: runs and frees the pending successor action.
    virtual void releaseHelper(int32_t first, int32_t second) = 0;
    // 71: saves the settings when budgetMs is at least 1; the ms it took.
    virtual int32_t saveSettings(int32_t budgetMs) = 0;

    // Sound and position.
    // 72: plays a prompt of clip ids through the media player; 0 when nothing was played (no
    // player, or the player is busy with another prompt), non-zero otherwise.
    [[nodiscard]] virtual int32_t playPrompt(const std::vector<int32_t>& clipIds) = 0;
    // 73: plays the sound-table clip at index; 0 when nothing was played.
    virtual int32_t playSound(int32_t index) = 0;
    // 74: hands two values to the current screen unless the stack is locked.
    virtual void forwardToCurrentScreen(int32_t first, int32_t second) = 0;
    // 75: true when the session's fix is valid and at most maxAgeSeconds old; otherwise,
    // with showStatus, the position status text is shown.
    virtual bool getCurrentFix(int32_t maxAgeSeconds, bool showStatus, int32_t minFixCount) = 0;
    // 76: getCurrentFix with minimum fix count 1.
    virtual bool getCurrentFixQuiet(int32_t maxAgeSeconds, bool showStatus) = 0;
    // 77: route planning in mode (2 guidance, 0 and 1 planning, 3 may become 1).
    virtual void beginRoutePlanning(int32_t mode, int32_t value) = 0;

    // Searches.
    // 78: the address search's destination menu for requester, its only level.
    virtual void openAddressSearch(PlaceRequester* requester) = 0;
    // 79: the server content "main" for listener.
    virtual void openCdeckMain(PlaceRequester* listener) = 0;
    // 80: resolves the place of a received message, then searches for it.
    virtual void openMessageLocation(const InboxMessage& message) = 0;
    // 81: the address search for the place of a received message.
    virtual void searchFromRecord(const InboxMessage& message) = 0;
    // 82: asks the user for a contact's address.
    virtual void navigateToContact(int32_t value) = 0;
    // 83: the address search for given fields.
    virtual void openAddressSearchWith(const AddressFields& fields, const String& description) = 0;
    // 84: an address search started as an action (after a dialog or the route question).
    virtual void navigateToAddress(const String& state, const String& country, const String& city,
                                   const String& street, const String& houseNumber,
                                   const String& zipCode, const String& description) = 0;
    // 85: the given point-of-interest search handler (handler 610 when null) begins a search
    // whose results go to resultSet, keeping value; the handler that searches, null when none.
    virtual HandlerBase* startSearch(HandlerBase* search, PlaceRequester* resultSet,
                                     int32_t value) = 0;
    // 86: the open dialog's status line.
    virtual void setStatusText(const String& text) = 0;
    // 87: starts a location message (only with location messaging).
    virtual void sendLocationSms(const SharedRef<Location>& place, const String& title,
                                 const String& text) = 0;
    // 88: doubles (at most 3200) or halves (at least 25) the test drive's step interval.
    virtual void changeTestDriveSpeed(bool faster) = 0;
    // 89: deletes the start screen.
    virtual void closeSplashScreen() = 0;
    // 90: points the logger at its sink from the settings.
    virtual void configureLogger() = 0;
    // 91: opens the input history of a text field kind; the pick goes to listener with value.
    virtual void showTextHistory(int32_t kind, int32_t value, const String& text,
                                 TextHistoryListener* listener) = 0;
    // 92: records text in the history of kind.
    virtual void storeTextHistory(int32_t kind, const String& text) = 0;
    // 93: writes the histories that changed.
    virtual void saveTextHistory(int32_t first, int32_t second) = 0;
    // 94: the position source's state as a text.
    virtual void positionStateText(String& out) = 0;
    // 95: a one-row (singleLine) or two-row description of place for a list.
    virtual void positionStateLine(String& out, const Location& place, bool singleLine) = 0;

    // Images.
    // 96: sets out to the image cache's picture of imageId (empty when missing).
    virtual void getImage(SharedRef<Image>& out, int32_t imageId, int32_t variant) = 0;
    // 97: getImage with variant 0.
    virtual void getImageDefault(SharedRef<Image>& out, int32_t imageId) = 0;
    // 98-103: the general handler fills list with the pictures of one of its screen elements.
    virtual void fillImageList1(std::vector<SharedRef<Image>>& list, int32_t value) = 0;
    virtual void fillImageList2(std::vector<SharedRef<Image>>& list, int32_t value) = 0;
    virtual void fillImageList3(std::vector<SharedRef<Image>>& list, int32_t value) = 0;
    virtual void fillImageList4(std::vector<SharedRef<Image>>& list, int32_t value) = 0;
    virtual void fillImageList5(std::vector<SharedRef<Image>>& list, int32_t value) = 0;
    virtual void fillImageList6(std::vector<SharedRef<Image>>& list, int32_t value) = 0;

    // 104: set: the position source is rebuilt from the settings; clear: it starts again.
    virtual void setSessionFlag(bool flag, int32_t value) = 0;
    // 105: the play time in ms of a road-name clip of the route data (0 when none).
    virtual int32_t getSegmentClipDuration(int32_t soundId) = 0;
    // 106: the bytes of a road-name clip; both outputs 0 when there is none.
    virtual void getSegmentClip(int32_t soundId, const uint8_t*& data, int32_t& length) = 0;

    // Server-driven screens.
    // 107: the screen kept under the lower-cased name, or a new one for controller; kept
    // under the name when keep is set.
    virtual UiComponent* findComponentType(const String& name, HandlerBase* controller,
                                           bool keep) = 0;
    // 108: whether a screen is kept under the name.
    virtual bool hasNamedScreen(const String& name) = 0;
    // 109: keeps screen under the name unless one is kept there already; true when kept.
    virtual bool registerNamedScreen(const String& name, UiComponent* screen) = 0;
    // 110: a new stream over a screen-language resource file; null when there is none.
    virtual std::unique_ptr<ByteStream> openCdeckStream(const String& name) = 0;
    // 111: sets out to the picture the screen-language resources hold under the lower-cased
    // name (empty when none).
    virtual void getCdeckImage(SharedRef<Image>& out, const String& name) = 0;
    // 112: the server content "main" with an empty reference.
    virtual void openCdeckPage(PlaceRequester* listener) = 0;
    // 113: the content handler opens page name for listener; null when content is unavailable.
    virtual HandlerBase* openCdeckContent(PlaceRequester* listener, const String& name,
                                          const String& reference) = 0;
    // 114: the content handler reports a content error.
    virtual void showCdeckText(const String& text, int32_t first, int32_t second) = 0;
    // 115: user activity (every key and pointer press) before it is queued.
    virtual void stampMainLoopTime() = 0;
    // 116: creates, keeps and shows the start screen.
    virtual void showSplashScreen() = 0;
    // 117: switches the texts to a language.
    virtual void setLanguage(const String& code) = 0;
    // 118: fetches the text pack of a language from the server.
    virtual void syncLanguagePack(const String& code, bool force) = 0;
    // 119, 120: the address-book state.
    virtual void setDialogState(int32_t state) = 0;
    virtual int32_t getDialogState() = 0;
    // 121: names the log after a route; both references are released.
    virtual void routeLogName(SharedRef<Location> origin, SharedRef<Location> destination) = 0;
    // 122: checks and requests a route; both references are released.
    virtual void planRoute(SharedRef<Location> origin, SharedRef<Location> destination) = 0;
    // 123: the route planning handler cancels and clears.
    virtual void resetRoutePlan(int32_t value) = 0;

    // Beyond the table.
    // Fills and saves the audit records of kind (3: the route's and the session's).
    virtual void saveAudit(int32_t kind) = 0;
    // Ends the current route (flag 1 from the shutdown and the route question).
    virtual void endRoute(int32_t flag) = 0;
    // Shows the position status text: why there is no usable fix.
    virtual void showStatusText() = 0;
    // The navigation session; null before the core made it.
    virtual NavSession* navSession() const = 0;
    // Pictures by kind, which the general handler looks up: out is the image cache's picture,
    // empty for a kind or id outside the lookup's tables. day chooses a maneuver's day picture
    // over its night one; the simple and next arrows serve maneuver kinds 0..31.
    virtual void getManeuverImage(SharedRef<Image>& out, int32_t kind, bool day) = 0;
    virtual void getSpecialImage(SharedRef<Image>& out, int32_t id) = 0;
    virtual void getSimpleManeuverImage(SharedRef<Image>& out, int32_t kind) = 0;
    virtual void getNextManeuverImage(SharedRef<Image>& out, int32_t kind) = 0;
    virtual void getTrafficImage(SharedRef<Image>& out, int32_t kind) = 0;
    // The GPS state: a fix (or a route session under way), searching, or off.
    virtual void getGpsStatusImage(SharedRef<Image>& out) = 0;

    // The route audit's counters. fillRouteAudit fills counters 1, 2 and 4 while a route is
    // guided (false otherwise); the others add 1 to their counter, auditSetFlag8 sets counter 8
    // to 1 or 0.
    virtual bool fillRouteAudit() = 0;
    virtual void auditCount3() = 0;
    virtual void auditCount5() = 0;
    virtual void auditCount7() = 0;
    virtual void auditSetFlag8(bool flag) = 0;
    virtual void auditCount9() = 0;
    virtual void auditCount10() = 0;
    virtual void auditCount11() = 0;
    virtual void auditCount12() = 0;
    virtual void auditCount13() = 0;
    // Adds 1 to session audit counter 103 (phone calls placed); nothing without a record.
    virtual void auditCount103() = 0;
    // The session audit: fillSessionAudit fills the language text and counters 100 and 102
    // (false without a record); auditCount101, 103 and 104 add 1 to their counter;
    // auditSetResourceTexts sets session texts 2 and 3. auditReset zeroes the route counters.
    virtual bool fillSessionAudit() = 0;
    virtual void auditReset() = 0;
    virtual void auditCount101() = 0;
    virtual void auditCount104() = 0;
    virtual void auditSetResourceTexts(const String& first, const String& second) = 0;
    // Sends the audit record at a low priority, then starts a fresh one.
    virtual void submitAudit() = 0;
    // Sends what the audit file of kind (1 session, 2 route) holds, then deletes the file.
    virtual void sendStoredAudit(int32_t kind) = 0;

    // The core's own server requests. Each tells listener once (a place or a failure text) and
    // forgets it; a request that meets a forgotten session goes again once after a renewed one.
    // The device identity: the device is asked for its identity texts up to 10 times, 1000 ms
    // apart (blocking), then the identity goes out at priority. With reportErrors a failure is
    // also shown to the user.
    virtual void sendIdentityRequest(LocationReplyListener* listener, int32_t priority,
                                     bool reportErrors) = 0;
    // The place at a point (millionths of a degree), at priority 50.
    virtual void sendPointRequest(LocationReplyListener* listener, int32_t latitude,
                                  int32_t longitude) = 0;
    // Ends the identity request in flight (nobody is told) and forgets it.
    virtual void cancelCurrentRequest() = 0;
    // Ends the point request in flight (nobody is told).
    virtual void cancelPointRequest() = 0;
    // Ends the requests in flight that tell listener (nobody is told): its point request.
    virtual void cancelRequestsOf(LocationReplyListener* listener) = 0;

    // The stored GPS setting: the source kind digit followed by the port name or the decimal
    // Bluetooth device address (empty: "2COM2:"). Storing it marks the settings changed.
    virtual String gpsSetting() = 0;
    virtual void storeGpsSetting(const String& setting) = 0;

    // What the core holds for everyone, outside the operation table.
    // The texts of the current language; replaced when the language changes.
    virtual const TextTable& textTable() const = 0;
    // The one text formatter of the program, with the drawing helpers' colours.
    virtual TextFormatter& textFormatter() = 0;
    // Device information, session configuration, settings and colours as the toolkit reads them.
    virtual const UiConfig& uiConfig() const = 0;
    // The configuration: built-in defaults with the customization file over them.
    virtual const CustomizationDefaults& configuration() const = 0;
    // The user's settings.
    virtual Settings& settings() = 0;
    // The session's server parameters, fonts and languages.
    virtual SessionConfig& sessionConfig() = 0;
    // The task that drives a navigation; null before the core made it.
    virtual MainLoop* mainLoop() = 0;
    // The request queue; null before the core made it.
    virtual NetworManager* networManager() const = 0;
    // The sender of the user's requests; null before the core made it.
    virtual RequestSender* requestSender() const = 0;
    // The media player that speaks the prompts; null before the core made it.
    virtual SoundPlayer* mediaPlayer() const = 0;
    virtual Scheduler& scheduler() = 0;
    virtual SysServices& sysServices() = 0;
    // Where diagnostic records go.
    virtual Log& log() = 0;
    // The sound pack of the language, from which the media player joins its prompts; null
    // before the core loaded it.
    virtual SoundTable* soundTable() const = 0;
    // The road-name clips of the current route, for the media player's prompts.
    virtual SegmentClipSource* segmentClipSource() = 0;
    // What the places read from screen-language documents reach of the core (texts,
    // formatter, pictures by id and by name).
    virtual RichLocationContext& richLocationContext() = 0;
    // What the place handlers and screens read of the configuration, settings, server
    // parameters and country table.
    virtual PlacesContext& placesContext() = 0;
};

}  // namespace kelvor
