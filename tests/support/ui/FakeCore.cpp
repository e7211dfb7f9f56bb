/*
 * Stands in for the application core in UI tests: calls are written down as lines of text, and
 * answers come from fields and maps that the test fills beforehand. Open screens are bare pointers
 * on the shown stack, which some methods change while others are only recorded. Screens are found
 * by number in components or by name in namedScreens, where findComponentType can also add new
 * ones through screenMaker. Several listeners passed in are kept, so that a test can answer them
 * itself.
 */
#include "tests/support/ui/FakeCore.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/api/CommonScreenHandler.h"
#include "foundation/ByteStream.h"
#include "foundation/Location.h"
#include "tools/respack/TextPackBuilder.h"
#include "ui/HandlerBase.h"
#include "ui/UiComponent.h"

namespace kelvor {

// One text per line: its number, a tab and the wording. The constructor loads them through
// setTexts, the same way a test gives its own.
const std::string_view FakeCore::kDefaultTexts =
    "0\tOK\n"
    "1\tBack\n"
    "2\tMenu\n"
    "3\tSelect\n";

namespace {

std::string number(int32_t value) { return std::to_string(value); }

// Gives a fixed word instead of the address, so that a recorded line is the same on every run.
std::string pointer(const void* p, const char* name) { return p != nullptr ? name : "null"; }

std::string flag(bool value) { return value ? "1" : "0"; }

// Names a screen by its id, so two different screens with the same id look alike in the record.
std::string screen(const UiComponent* s) { return s != nullptr ? number(s->screenId()) : "null"; }

std::string handler(const HandlerBase* h) {
    return h != nullptr ? "handler" + number(h->handlerId()) : "null";
}

// Tells only whether a place was given, not which one.
std::string place(const SharedRef<Location>& p) { return p.isEmpty() ? "null" : "place"; }

// Makes the key for named screens and cdeck images, so names match whatever their case. A test
// that fills those maps directly must use lower-case keys, or the lookups will miss them.
std::string lowered(const String& text) {
    const std::unique_ptr<char[]> key = text.toLowerCase().toMultiByte();
    return key ? key.get() : std::string();
}

}  // namespace

// formatter_ is given the address of texts_, which is filled only afterwards by the constructor's
// body.
FakeCore::FakeCore() : scheduler_(services), formatter_(&texts_, config, services) {
    // The built-in texts always build; a failure would show in every test that reads one.
    (void)setTexts(kDefaultTexts);
}

FakeCore::~FakeCore() = default;

// Builds a pack from the source in memory and loads it, so the texts pass through the same table
// code as a packed file. A source the builder refuses leaves texts_ untouched, because loading
// comes after the build. error_ holds the reason of the last failure and is emptied by a success.
bool FakeCore::setTexts(std::string_view tsv) {
    TextPackBuilder builder;
    if (builder.addSource(tsv) != TextPackBuilder::kOk) {
        error_ = builder.error();
        return false;
    }
    const std::vector<uint8_t> pack = builder.build();
    if (texts_.load(pack.data(), static_cast<int32_t>(pack.size())) != TextTable::kOk) {
        error_ = "the pack does not load";
        return false;
    }
    error_.clear();
    return true;
}

// Each call ends in a line break, the last one too; with no calls the result is empty.
std::string FakeCore::callText() const {
    std::string out;
    for (const std::string& call : calls) {
        out += call;
        out += '\n';
    }
    return out;
}

// A null text gives the bare word null, which keeps it apart from a text that reads "null" and so
// gets quotes. Quotes inside the text are not escaped.
std::string FakeCore::quoted(const String& text) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    return bytes ? "\"" + std::string(bytes.get()) + "\"" : "null";
}

// Joins the name and its arguments without spaces: record("quit", {"1", "2"}) adds quit(1,2), and
// an empty list adds a name with (). Tests compare these lines as they stand, so a change of
// format or argument order shows in them.
void FakeCore::record(const char* name, std::initializer_list<std::string> arguments) {
    std::string line = name;
    line += '(';
    bool first = true;
    for (const std::string& argument : arguments) {
        if (!first) {
            line += ',';
        }
        line += argument;
        first = false;
    }
    line += ')';
    calls.push_back(line);
}

SysCanvas* FakeCore::getCanvas() { return canvas; }

// Gives null for an id the test did not register; the callers that show screens then leave the
// stack as it is.
UiComponent* FakeCore::component(int32_t id) const {
    const auto found = components.find(id);
    return found != components.end() ? found->second : nullptr;
}

// Searches from the top, so the uppermost screen with the id is the one that stays. When there is
// none the stack is unchanged.
bool FakeCore::unwindTo(int32_t id) {
    const auto found = std::find_if(shown.rbegin(), shown.rend(),
                                    [id](const UiComponent* s) { return s->screenId() == id; });
    if (found == shown.rend()) {
        return false;
    }
    // base() of the reverse iterator points just above the screen found, so only the screens over
    // it go. With ids 100, 5, 7, 5, 9 and a search for 5, only 9 is removed.
    shown.erase(found.base(), shown.end());
    return true;
}

void FakeCore::init(SysServices&, int32_t width, int32_t height) {
    record("init", {number(width), number(height)});
}

void FakeCore::startListeners() { record("startListeners", {}); }

void FakeCore::start(int32_t value) { record("start", {number(value)}); }

void FakeCore::exitApplication(bool ask) { record("exitApplication", {flag(ask)}); }

void FakeCore::quit(int32_t first, int32_t second) {
    record("quit", {number(first), number(second)});
}

// Compares ids and not pointers, so another object with the same id counts as current. This and
// the two queries below leave no line in the record.
bool FakeCore::isCurrentScreen(const UiComponent* s) {
    return s != nullptr && !shown.empty() && shown.back()->screenId() == s->screenId();
}

int32_t FakeCore::currentScreenId() { return shown.empty() ? kNoScreen : shown.back()->screenId(); }

int32_t FakeCore::previousScreenId() {
    return shown.size() < 2 ? kNoScreen : shown[shown.size() - 2]->screenId();
}

void FakeCore::forwardToStack(int32_t forward) { record("forwardToStack", {number(forward)}); }

// Asking for more screens than are shown just empties the stack, unlike goBack, which then refuses
// and removes nothing.
void FakeCore::popScreens(int32_t n) {
    record("popScreens", {number(n)});
    for (int32_t i = 0; i < n && !shown.empty(); ++i) {
        shown.pop_back();
    }
}

bool FakeCore::goBack(int32_t n) {
    record("goBack", {number(n)});
    // The negative case is tested before the cast, which would turn it into a huge number. With
    // three screens shown, 2 leaves one, 3 leaves none and 4 is refused; goBackAnswer lets a test
    // force the refusal.
    if (!goBackAnswer || n < 0 || static_cast<size_t>(n) > shown.size()) {
        return false;
    }
    shown.resize(shown.size() - static_cast<size_t>(n));
    return true;
}

void FakeCore::showScreenById(int32_t id) {
    record("showScreenById", {number(id)});
    // A screen already on the stack is returned to, not pushed twice. Otherwise the stack first
    // goes back to screen 100, if that is shown: with 100, 5, 7 and a request for 9 the result is
    // 100, 9. An id that is not registered still causes the return to 100.
    if (!unwindTo(id)) {
        (void)unwindTo(100);
        if (UiComponent* s = component(id)) {
            shown.push_back(s);
        }
    }
}

bool FakeCore::unwindToScreen(int32_t id) {
    record("unwindToScreen", {number(id)});
    return unwindTo(id);
}

// Does the same to the stack as unwindToScreen; the two differ in the name they record.
bool FakeCore::returnToScreen(int32_t id) {
    record("returnToScreen", {number(id)});
    return unwindTo(id);
}

void FakeCore::setSessionRef(SharedRef<Location> p) { record("setSessionRef", {place(p)}); }

void FakeCore::onNavigationRequest(const NavigationRequestListener::Fields& fields) {
    std::string line;
    // quoted gives at least a pair of quotes or null, so the line is empty only before the first
    // field and no comma goes missing. The whole list is recorded as one argument.
    for (const String& field : fields) {
        line += (line.empty() ? "" : ",") + quoted(field);
    }
    record("onNavigationRequest", {line});
}

// Empties the stack whatever the two flags say. The screens themselves are not deleted, as the
// stack does not own them.
void FakeCore::resetScreens(bool withRoute, bool pushOnly) {
    record("resetScreens", {flag(withRoute), flag(pushOnly)});
    shown.clear();
}

// Only recorded: the stack stays as it is, whether or not the screen is current. A test that needs
// the screen on top has to put it there.
void FakeCore::showScreenIfNotCurrent(UiComponent* s) {
    record("showScreenIfNotCurrent", {screen(s)});
}

// Creates nothing: it hands out the handler registered under the id, the same one on repeated
// calls, or null.
HandlerBase* FakeCore::createHandler(int32_t id) {
    record("createHandler", {number(id)});
    const auto found = handlers.find(id);
    return found != handlers.end() ? found->second : nullptr;
}

// Returns the registered screen without joining it to the handler, which appears only in the
// record.
UiComponent* FakeCore::createComponent(int32_t id, HandlerBase* h) {
    record("createComponent", {number(id), handler(h)});
    return component(id);
}

UiComponent* FakeCore::getComponent(int32_t id, int32_t value) {
    record("getComponent", {number(id), number(value)});
    return component(id);
}

UiComponent* FakeCore::createComponentOnce(int32_t id) {
    record("createComponentOnce", {number(id)});
    return component(id);
}

void FakeCore::showScreen(UiComponent* s) {
    record("showScreen", {screen(s)});
    // A null screen is recorded but not pushed, because currentScreenId and the other queries
    // follow the pointers on the stack unchecked.
    if (s != nullptr) {
        shown.push_back(s);
    }
}

// An id without a registered screen leaves just the recorded line. The handler is not passed to
// the screen.
void FakeCore::showComponent(int32_t id, HandlerBase* h) {
    record("showComponent", {number(id), handler(h)});
    if (UiComponent* s = component(id)) {
        shown.push_back(s);
    }
}

void FakeCore::openScreen(int32_t id, int32_t value) {
    record("openScreen", {number(id), number(value)});
    if (UiComponent* s = component(id)) {
        shown.push_back(s);
    }
}

// Despite the name the stack does not change, here or in pushComponent below; both calls are only
// recorded.
void FakeCore::pushScreen(UiComponent* s) { record("pushScreen", {screen(s)}); }

void FakeCore::pushComponent(int32_t id) { record("pushComponent", {number(id)}); }

void FakeCore::openSettingsActions(bool unlock, int32_t value) {
    record("openSettingsActions", {flag(unlock), number(value)});
}

void FakeCore::showScreenConfirmed(int32_t id) { record("showScreenConfirmed", {number(id)}); }

void FakeCore::beginRoutePlanningConfirmed(int32_t mode, int32_t value) {
    record("beginRoutePlanningConfirmed", {number(mode), number(value)});
}

void FakeCore::createHandlerWithValue(uint8_t value) {
    // The conversion to int32_t in number makes the byte appear as digits and not as a character.
    record("createHandlerWithValue", {number(value)});
    handlerFlag = value;
}

namespace {

// Writes the list as one argument in brackets, such as ["a","b"], or [] when it is empty, so its
// commas can be told from those between arguments.
std::string textList(const StringList& texts) {
    std::string line = "[";
    for (int32_t i = 0; i < texts.size(); ++i) {
        line += (i > 0 ? "," : "") + FakeCore::quoted(texts[i]);
    }
    return line + "]";
}

}  // namespace

// No progress screen goes on the stack, so dismissProgress answers true only if the test has put a
// screen with id 2 on top.
void FakeCore::showProgressDefault(const StringList& texts, int32_t kind, int32_t durationMs) {
    record("showProgressDefault", {textList(texts), number(kind), number(durationMs)});
}

void FakeCore::showProgress(const String& title, const StringList& texts, int32_t kind,
                            int32_t durationMs) {
    record("showProgress", {quoted(title), textList(texts), number(kind), number(durationMs)});
}

void FakeCore::showMessage(const String& text, int32_t kind, int32_t durationMs) {
    record("showMessage", {quoted(text), number(kind), number(durationMs)});
}

void FakeCore::showMessageWithTitle(const String& title, const String& text, int32_t kind,
                                    int32_t durationMs) {
    record("showMessageWithTitle", {quoted(title), quoted(text), number(kind), number(durationMs)});
}

void FakeCore::showConfirm(ProgressCancelListener* listener, const String& text, int32_t flags) {
    record("showConfirm", {pointer(listener, "listener"), quoted(text), number(flags)});
    // The newest confirmation replaces the listener kept before, even with null.
    // showConfirmDefault uses the same field.
    confirmListener = listener;
}

void FakeCore::showConfirmDefault(ProgressCancelListener* listener, const String& text) {
    record("showConfirmDefault", {pointer(listener, "listener"), quoted(text)});
    confirmListener = listener;
}

void FakeCore::setDialogText(const String& text) { record("setDialogText", {quoted(text)}); }

bool FakeCore::dismissDialog(bool showNext) {
    record("dismissDialog", {flag(showNext)});
    // Succeeds only while a screen with id 3 is on top; one lying under another screen stays. The
    // showNext flag is recorded but has no effect.
    if (currentScreenId() != 3) {
        return false;
    }
    shown.pop_back();
    return true;
}

bool FakeCore::dismissProgress(bool showNext) {
    record("dismissProgress", {flag(showNext)});
    // Works as dismissDialog does, but for a top screen with id 2.
    if (currentScreenId() != 2) {
        return false;
    }
    shown.pop_back();
    return true;
}

void FakeCore::showTopScreen() { record("showTopScreen", {}); }

void FakeCore::showTopIfCurrent(int32_t id) { record("showTopIfCurrent", {number(id)}); }

void FakeCore::openSettingsActionsDefault(int32_t value) {
    record("openSettingsActionsDefault", {number(value)});
}

void FakeCore::clearStatusText() { record("clearStatusText", {}); }

void FakeCore::openPositionInfo(int32_t value) { record("openPositionInfo", {number(value)}); }

void FakeCore::goHomeConfirmed(int32_t value) { record("goHomeConfirmed", {number(value)}); }

void FakeCore::navigateTo(const SharedRef<Location>& p) { record("navigateTo", {place(p)}); }

void FakeCore::showPlaceResult(const SharedRef<Location>& p, const String& name,
                               const SharedRef<Image>& icon, const String& phone,
                               const String& description, PlaceRequester* listener) {
    // Shared with showPlaceResults: the listener of the later call is the one a test can answer.
    placeListener = listener;
    record("showPlaceResult", {place(p), quoted(name), pointer(icon.get(), "icon"), quoted(phone),
                               quoted(description), pointer(listener, "requester")});
}

void FakeCore::showPlaceResults(const SharedRef<Location>& p, PlaceRequester* listener) {
    placeListener = listener;
    record("showPlaceResults", {place(p), pointer(listener, "requester")});
}

// The requester is recorded as present or null but not kept, so placeListener still holds the one
// from an earlier place result.
void FakeCore::openAddressBook(PlaceRequester* requester) {
    record("openAddressBook", {pointer(requester, "requester")});
}

void FakeCore::openInbox(PlaceRequester* requester) {
    record("openInbox", {pointer(requester, "requester")});
}

void FakeCore::showNavigationView(int32_t first, int32_t second) {
    record("showNavigationView", {number(first), number(second)});
}

bool FakeCore::chooseConnection() {
    record("chooseConnection", {});
    return connectionChosen;
}

void FakeCore::openDeveloperSettings() { record("openDeveloperSettings", {}); }

void FakeCore::addToAddressBook(const SharedRef<Location>& p, int32_t returnScreenId,
                                const String& name, const String& description,
                                const String& phone) {
    record("addToAddressBook",
           {place(p), number(returnScreenId), quoted(name), quoted(description), quoted(phone)});
}

void FakeCore::editAddressBookEntry(const SharedRef<Location>& p, int32_t callerScreenId) {
    record("editAddressBookEntry", {place(p), number(callerScreenId)});
}

// Replaces whatever the caller had in out with the text the test set.
void FakeCore::describeAvoidances(String& out) {
    record("describeAvoidances", {});
    out = avoidances;
}

// The list is left as it came in, here and in the three methods below; a test sees that the call
// was made but gets no entries.
void FakeCore::addRouteOptions(std::vector<RouteOption>&) { record("addRouteOptions", {}); }

void FakeCore::addRouteParams(std::vector<RouteParam>&) { record("addRouteParams", {}); }

void FakeCore::addRouteOption(std::vector<RouteOption>&, int32_t id, int32_t value, bool on) {
    record("addRouteOption", {number(id), number(value), flag(on)});
}

void FakeCore::addRouteParam(std::vector<RouteParam>&, int32_t id, const String& text) {
    record("addRouteParam", {number(id), quoted(text)});
}

void FakeCore::showChoice(const String& text, DialogListener* listener, int32_t count,
                          int32_t firstTextId, int32_t secondTextId, int32_t value, Font* font) {
    record("showChoice",
           {quoted(text), pointer(listener, "listener"), number(count), number(firstTextId),
            number(secondTextId), number(value), pointer(font, "font")});
    // Kept so that the test can choose for the user; the newest choice replaces the one before.
    choiceListener = listener;
}

void FakeCore::setRouteTitle(const String& title) { record("setRouteTitle", {quoted(title)}); }

void FakeCore::createNetworkManager() { record("createNetworkManager", {}); }

void FakeCore::releaseHelper(int32_t first, int32_t second) {
    record("releaseHelper", {number(first), number(second)});
}

// The answer is the test's saveSettingsMs, whatever budget was given, so a test can also make
// saving appear to exceed it.
int32_t FakeCore::saveSettings(int32_t budgetMs) {
    record("saveSettings", {number(budgetMs)});
    return saveSettingsMs;
}

// Records the clips as one bracketed argument, such as [3,7]. With a promptPlayer set by the test
// the clips really go to it, and its answer becomes 1 or 0; otherwise soundAnswer is returned, as
// playSound does.
int32_t FakeCore::playPrompt(const std::vector<int32_t>& clipIds) {
    std::string line = "[";
    for (size_t i = 0; i < clipIds.size(); ++i) {
        line += (i > 0 ? "," : "") + number(clipIds[i]);
    }
    record("playPrompt", {line + "]"});
    if (promptPlayer != nullptr) {
        return promptPlayer->play(clipIds) ? 1 : 0;
    }
    return soundAnswer;
}

int32_t FakeCore::playSound(int32_t index) {
    record("playSound", {number(index)});
    return soundAnswer;
}

void FakeCore::forwardToCurrentScreen(int32_t first, int32_t second) {
    record("forwardToCurrentScreen", {number(first), number(second)});
}

// The answer is currentFix alone; the age and the number of fixes asked for are recorded but not
// checked. getCurrentFixQuiet reads the same field.
bool FakeCore::getCurrentFix(int32_t maxAgeSeconds, bool showStatus, int32_t minFixCount) {
    record("getCurrentFix", {number(maxAgeSeconds), flag(showStatus), number(minFixCount)});
    return currentFix;
}

bool FakeCore::getCurrentFixQuiet(int32_t maxAgeSeconds, bool showStatus) {
    record("getCurrentFixQuiet", {number(maxAgeSeconds), flag(showStatus)});
    return currentFix;
}

void FakeCore::beginRoutePlanning(int32_t mode, int32_t value) {
    record("beginRoutePlanning", {number(mode), number(value)});
}

void FakeCore::openAddressSearch(PlaceRequester* requester) {
    record("openAddressSearch", {pointer(requester, "requester")});
}

void FakeCore::openCdeckMain(PlaceRequester* listener) {
    record("openCdeckMain", {pointer(listener, "listener")});
    // This field is shared with openCdeckPage and openCdeckContent, so the last of the three calls
    // decides who is kept.
    contentListener = listener;
}

void FakeCore::openMessageLocation(const InboxMessage&) { record("openMessageLocation", {}); }

void FakeCore::searchFromRecord(const InboxMessage&) { record("searchFromRecord", {}); }

void FakeCore::navigateToContact(int32_t value) { record("navigateToContact", {number(value)}); }

// The address fields do not enter the record, so a test cannot check them from this line; only the
// description is written.
void FakeCore::openAddressSearchWith(const AddressFields&, const String& description) {
    record("openAddressSearchWith", {quoted(description)});
}

void FakeCore::navigateToAddress(const String& state, const String& country, const String& city,
                                 const String& street, const String& houseNumber,
                                 const String& zipCode, const String& description) {
    record("navigateToAddress", {quoted(state), quoted(country), quoted(city), quoted(street),
                                 quoted(houseNumber), quoted(zipCode), quoted(description)});
}

// Starts nothing and hands the caller's own handler back, null included, so the caller carries on
// with the object it passed.
HandlerBase* FakeCore::startSearch(HandlerBase* search, PlaceRequester* resultSet, int32_t value) {
    record("startSearch", {handler(search), pointer(resultSet, "requester"), number(value)});
    return search;
}

void FakeCore::setStatusText(const String& text) { record("setStatusText", {quoted(text)}); }

void FakeCore::sendLocationSms(const SharedRef<Location>& p, const String& title,
                               const String& text) {
    record("sendLocationSms", {place(p), quoted(title), quoted(text)});
}

void FakeCore::changeTestDriveSpeed(bool faster) { record("changeTestDriveSpeed", {flag(faster)}); }

void FakeCore::closeSplashScreen() { record("closeSplashScreen", {}); }

void FakeCore::configureLogger() { record("configureLogger", {}); }

void FakeCore::showTextHistory(int32_t kind, int32_t value, const String& text,
                               TextHistoryListener* listener) {
    record("showTextHistory",
           {number(kind), number(value), quoted(text), pointer(listener, "listener")});
    // Kept for the test, which can then deliver the chosen text; a later call replaces it.
    historyListener = listener;
}

void FakeCore::storeTextHistory(int32_t kind, const String& text) {
    record("storeTextHistory", {number(kind), quoted(text)});
}

void FakeCore::saveTextHistory(int32_t first, int32_t second) {
    record("saveTextHistory", {number(first), number(second)});
}

void FakeCore::positionStateText(String& out) {
    record("positionStateText", {});
    out = positionState;
}

void FakeCore::positionStateLine(String& out, const Location& place, bool singleLine) {
    record("positionStateLine", {flag(singleLine)});
    // A line set by the test wins. With a null positionLine the place's own title is used, and
    // only then does singleLine affect the text.
    out = positionLine.isNull() ? place.titleText(singleLine) : positionLine;
}

// Looks the picture up by id alone; the variant is recorded but does not choose among images. An
// unknown id empties out, so the caller does not keep an older picture.
void FakeCore::getImage(SharedRef<Image>& out, int32_t imageId, int32_t variant) {
    record("getImage", {number(imageId), number(variant)});
    const auto found = images.find(imageId);
    out = found != images.end() ? found->second : SharedRef<Image>();
}

void FakeCore::getImageDefault(SharedRef<Image>& out, int32_t imageId) {
    record("getImageDefault", {number(imageId)});
    const auto found = images.find(imageId);
    out = found != images.end() ? found->second : SharedRef<Image>();
}

// The list is not filled, here or in the five methods that follow; the record tells which of them
// was called and with what value.
void FakeCore::fillImageList1(std::vector<SharedRef<Image>>&, int32_t value) {
    record("fillImageList1", {number(value)});
}

void FakeCore::fillImageList2(std::vector<SharedRef<Image>>&, int32_t value) {
    record("fillImageList2", {number(value)});
}

void FakeCore::fillImageList3(std::vector<SharedRef<Image>>&, int32_t value) {
    record("fillImageList3", {number(value)});
}

void FakeCore::fillImageList4(std::vector<SharedRef<Image>>&, int32_t value) {
    record("fillImageList4", {number(value)});
}

void FakeCore::fillImageList5(std::vector<SharedRef<Image>>&, int32_t value) {
    record("fillImageList5", {number(value)});
}

void FakeCore::fillImageList6(std::vector<SharedRef<Image>>&, int32_t value) {
    record("fillImageList6", {number(value)});
}

void FakeCore::setSessionFlag(bool on, int32_t value) {
    record("setSessionFlag", {flag(on), number(value)});
}

// One duration serves for all sounds, set by the test in segmentClipMs.
int32_t FakeCore::getSegmentClipDuration(int32_t soundId) {
    record("getSegmentClipDuration", {number(soundId)});
    return segmentClipMs;
}

void FakeCore::getSegmentClip(int32_t soundId, const uint8_t*& data, int32_t& length) {
    record("getSegmentClip", {number(soundId)});
    // No clip data is given for any sound, even when getSegmentClipDuration reports a length, so a
    // caller has to cope with null and 0.
    data = nullptr;
    length = 0;
}

// Looks the name up first and turns to screenMaker only when it is not registered. Without a
// maker, or when the maker gives nothing, the result is null. With keep the new screen is
// registered and owned here; without it the caller owns the screen and a second call makes
// another.
UiComponent* FakeCore::findComponentType(const String& name, HandlerBase* controller, bool keep) {
    record("findComponentType", {quoted(name), handler(controller), flag(keep)});
    const auto found = namedScreens.find(lowered(name));
    if (found != namedScreens.end()) {
        return found->second;
    }
    if (!screenMaker) {
        return nullptr;
    }
    std::unique_ptr<UiComponent> made = screenMaker(name, controller);
    if (!made) {
        return nullptr;
    }
    // Only a newly made screen is initialised here; one found by name is returned as it is.
    made->init();
    // The bare pointer is taken now, because made is empty after either branch below.
    UiComponent* screen = made.get();
    if (keep) {
        namedScreens.emplace(lowered(name), screen);
        madeScreens_.push_back(std::move(made));
    } else {
        // Remembered by address, so that registerNamedScreen can recognise the screen and take it
        // back into ownership.
        handedOut_.push_back(screen);
        (void)made.release();  // the caller owns it now
    }
    return screen;
}

// Does not ask screenMaker, so a name it could make counts as absent until a screen is registered
// under it.
bool FakeCore::hasNamedScreen(const String& name) {
    record("hasNamedScreen", {quoted(name)});
    return namedScreens.count(lowered(name)) > 0;
}

bool FakeCore::registerNamedScreen(const String& name, UiComponent* s) {
    record("registerNamedScreen", {quoted(name), screen(s)});
    // The first screen under a name stays. A second one is refused even if only the case of the
    // name differs, and its ownership does not change.
    if (s == nullptr || !namedScreens.emplace(lowered(name), s).second) {
        return false;
    }
    // A screen the maker handed out is kept here from now on, as the registry keeps it.
    const auto made = std::find(handedOut_.begin(), handedOut_.end(), s);
    // A screen that did not come from the maker is not in this list and remains the test's to
    // delete.
    if (made != handedOut_.end()) {
        // Taking it off the list keeps the ownership single: registered again under a second name,
        // the screen would otherwise be put in madeScreens_ twice and deleted twice.
        handedOut_.erase(made);
        madeScreens_.emplace_back(s);
    }
    return true;
}

// Reads the whole file into memory and returns a stream holding it. The result is null when the
// test set no folder, when the file cannot be read within the limit, or when the bytes cannot be
// written to the stream.
std::unique_ptr<ByteStream> FakeCore::openCdeckStream(const String& name) {
    record("openCdeckStream", {quoted(name)});
    if (cdeckFolder.isNull()) {
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    // The limit passed is 1 << 20, that is 1048576 bytes.
    if (services.readWholeFile(String(cdeckFolder, name), 1 << 20, bytes) !=
        FileServices::ReadStatus::kOk) {
        return nullptr;
    }
    auto stream = std::make_unique<ByteStream>(static_cast<int32_t>(bytes.size()));
    // An empty file skips the write and still gives a closed stream, so it differs from a file
    // that could not be read, which gives null.
    if (!bytes.empty() &&
        stream->writeBytes(bytes.data(), static_cast<int32_t>(bytes.size())) != ByteStream::kOk) {
        return nullptr;
    }
    (void)stream->close();  // the whole file is there
    return stream;
}

void FakeCore::getCdeckImage(SharedRef<Image>& out, const String& name) {
    record("getCdeckImage", {quoted(name)});
    const auto found = cdeckImages.find(lowered(name));
    // A name without a registered picture empties out, as in getImage.
    out = found != cdeckImages.end() ? found->second : SharedRef<Image>();
}

void FakeCore::openCdeckPage(PlaceRequester* listener) {
    record("openCdeckPage", {pointer(listener, "listener")});
    contentListener = listener;
}

HandlerBase* FakeCore::openCdeckContent(PlaceRequester* listener, const String& name,
                                        const String& reference) {
    record("openCdeckContent", {pointer(listener, "listener"), quoted(name), quoted(reference)});
    contentListener = listener;
    // The handler registered under 1000 is returned whatever the name and the reference are; a
    // test that registers none gets null.
    const auto found = handlers.find(1000);
    return found != handlers.end() ? found->second : nullptr;
}

void FakeCore::showCdeckText(const String& text, int32_t first, int32_t second) {
    record("showCdeckText", {quoted(text), number(first), number(second)});
}

void FakeCore::stampMainLoopTime() { record("stampMainLoopTime", {}); }

void FakeCore::showSplashScreen() { record("showSplashScreen", {}); }

void FakeCore::setLanguage(const String& code) { record("setLanguage", {quoted(code)}); }

void FakeCore::syncLanguagePack(const String& code, bool force) {
    record("syncLanguagePack", {quoted(code), flag(force)});
}

// The state is stored as well as recorded, so getDialogState can give it back; reading it leaves
// no line in the record.
void FakeCore::setDialogState(int32_t state) {
    record("setDialogState", {number(state)});
    dialogState = state;
}

int32_t FakeCore::getDialogState() { return dialogState; }

void FakeCore::routeLogName(SharedRef<Location> origin, SharedRef<Location> destination) {
    record("routeLogName", {place(origin), place(destination)});
}

void FakeCore::planRoute(SharedRef<Location> origin, SharedRef<Location> destination) {
    record("planRoute", {place(origin), place(destination)});
}

void FakeCore::resetRoutePlan(int32_t value) { record("resetRoutePlan", {number(value)}); }

void FakeCore::saveAudit(int32_t kind) { record("saveAudit", {number(kind)}); }
// The parameter hides the helper of the same name inside this method, so the value is written with
// number.
void FakeCore::endRoute(int32_t flag) { record("endRoute", {number(flag)}); }
void FakeCore::showStatusText() { record("showStatusText", {}); }

// Reports success without filling anything, so the caller goes on as if the audit were ready.
// fillSessionAudit does the same.
bool FakeCore::fillRouteAudit() {
    record("fillRouteAudit", {});
    return true;
}

void FakeCore::auditSetFlag8(bool on) { record("auditSetFlag8", {flag(on)}); }

// The common handler is the one registered under -1. The cast gives null when a handler of another
// class stands there, and the image methods below then treat it as absent.
CommonScreenHandler* FakeCore::commonHandler() const {
    const auto found = handlers.find(-1);
    return found != handlers.end() ? dynamic_cast<CommonScreenHandler*>(found->second) : nullptr;
}

void FakeCore::getManeuverImage(SharedRef<Image>& out, int32_t kind, bool day) {
    record("getManeuverImage", {number(kind), flag(day)});
    // Emptied first, so that without a common handler the caller gets no picture and not the one
    // it held before. The five image methods below follow the same order: record, empty, then ask
    // the real handler if there is one.
    out.reset();
    if (CommonScreenHandler* common = commonHandler()) {
        common->getManeuverImage(out, kind, day);
    }
}

void FakeCore::getSpecialImage(SharedRef<Image>& out, int32_t id) {
    record("getSpecialImage", {number(id)});
    out.reset();
    if (CommonScreenHandler* common = commonHandler()) {
        common->getSpecialImage(out, id);
    }
}

void FakeCore::getSimpleManeuverImage(SharedRef<Image>& out, int32_t kind) {
    record("getSimpleManeuverImage", {number(kind)});
    out.reset();
    if (CommonScreenHandler* common = commonHandler()) {
        common->getSimpleManeuverImage(out, kind);
    }
}

void FakeCore::getNextManeuverImage(SharedRef<Image>& out, int32_t kind) {
    record("getNextManeuverImage", {number(kind)});
    out.reset();
    if (CommonScreenHandler* common = commonHandler()) {
        common->getNextManeuverImage(out, kind);
    }
}

void FakeCore::getTrafficImage(SharedRef<Image>& out, int32_t kind) {
    record("getTrafficImage", {number(kind)});
    out.reset();
    if (CommonScreenHandler* common = commonHandler()) {
        common->getTrafficImage(out, kind);
    }
}

void FakeCore::getGpsStatusImage(SharedRef<Image>& out) {
    record("getGpsStatusImage", {});
    out.reset();
    if (CommonScreenHandler* common = commonHandler()) {
        common->getGpsStatusImage(out);
    }
}

bool FakeCore::fillSessionAudit() {
    record("fillSessionAudit", {});
    return true;
}

void FakeCore::auditSetResourceTexts(const String& first, const String& second) {
    record("auditSetResourceTexts", {quoted(first), quoted(second)});
}

void FakeCore::sendStoredAudit(int32_t kind) { record("sendStoredAudit", {number(kind)}); }

void FakeCore::sendIdentityRequest(LocationReplyListener* listener, int32_t priority,
                                   bool reportErrors) {
    // Shared with sendPointRequest: the last request decides which listener is kept. Nothing is
    // sent, so a reply comes only if the test calls the listener itself.
    locationListener = listener;
    record("sendIdentityRequest",
           {listener != nullptr ? "listener" : "null", number(priority), flag(reportErrors)});
}

void FakeCore::sendPointRequest(LocationReplyListener* listener, int32_t latitude,
                                int32_t longitude) {
    locationListener = listener;
    record("sendPointRequest",
           {listener != nullptr ? "listener" : "null", number(latitude), number(longitude)});
}

}  // namespace kelvor
