/*
 * Lets a test drive the core's dialog logic and read what it did as lines of text. The fixture
 * takes the program's factory table, puts makers of the classes below in its rows, and starts a
 * core with it. Those classes write to one shared log, so the order of its lines is the order of
 * calls across handlers. Tests play the user by calling the listener that the general handler kept
 * from the latest dialog. The log is cleared at the end of the set-up, so a test starts with an
 * empty one.
 */
#pragma once
// The real core over stub screens and recording stand-ins of the handlers it asks: the general
// handler records what the dialogs are filled with, and the address book, the content handler,
// the route planning controller and handler, the navigation handler, the address search and
// the route session record their calls in one log, in order. The texts come from a small pack
// in which text id reads "T<id>", so that a test names the text it expects by id.

#include "core/ComponentRegistry.h"
#include "core/NavigatorCoreImpl.h"
#include "core/ResourceBundle.h"
#include "core/SessionConfig.h"
#include "core/Settings.h"
#include "core/api/AddressBookOpener.h"
#include "core/api/AddressSearchEntry.h"
#include "core/api/CommonScreenHandler.h"
#include "core/api/ContentOpener.h"
#include "core/api/NavigationTarget.h"
#include "core/api/PlaceRequester.h"
#include "core/api/RouteGuidanceControl.h"
#include "core/api/RoutePlanRequests.h"
#include "core/api/RouteStartConfirm.h"
#include "foundation/AddressFields.h"
#include "foundation/AppLocation.h"
#include "foundation/GpsFix.h"
#include "foundation/PositionSource.h"
#include "foundation/String.h"
#include "guidance/NavSession.h"
#include "platform/Image.h"
#include "tests/support/FakeDeviceServices.h"
#include "tests/support/FakeSysServices.h"
#include "tools/respack/TextPackBuilder.h"
#include "ui/HandlerBase.h"
#include "ui/ScreenStack.h"
#include "ui/UiComponent.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kelvor::dialogtest {

using Log = std::vector<std::string>;

// Each character is narrowed to one byte, which suits the plain ASCII texts of these tests; wider
// characters would not survive.
inline std::string str(const String& s) {
    std::string out;
    for (int32_t i = 0; i < s.length(); ++i) {
        out.push_back(static_cast<char>(s.charAt(i)));
    }
    return out;
}

// Entries are joined by a bar with none at either end: "a" and "b" give "a|b", and an empty list
// gives an empty string.
inline std::string lines(const StringList& list) {
    std::string out;
    for (int32_t i = 0; i < list.size(); ++i) {
        out += (i > 0 ? "|" : "") + str(list[i]);
    }
    return out;
}

// Adds nothing to the base handler but a public constructor, so the recorders below can share it
// and override just the interface they record.
class StubHandler : public HandlerBase {
public:
    StubHandler(NavigatorCore& core, int32_t id) : HandlerBase(core, id) {}
};

// The menu's handler, a level of the address search like the program's.
class StubHome : public StubHandler, public PlaceRequester {
public:
    using StubHandler::StubHandler;
};

// A screen with an id and no behaviour of its own, enough for checks on the stack and the current
// screen id.
class StubScreen : public UiComponent {
public:
    StubScreen(NavigatorCore& core, int32_t id) : UiComponent(core, id) {}
};

// Besides logging, it keeps the listeners it is given, so that a test can answer or cancel a
// dialog without any key or painted screen.
class RecordingCommon : public StubHandler, public CommonScreenHandler {
public:
    RecordingCommon(NavigatorCore& core, int32_t id, Log& log) : StubHandler(core, id), log_(log) {}
    void setMessage(ProgressCancelListener* listener, const String& text, bool exit) override {
        // The latest call replaces the listener, also with null, so messageListener() belongs to
        // the last confirmation asked for.
        listener_ = listener;
        log_.push_back("confirm " + str(text) + (exit ? " exit" : ""));
    }
    void setChoice(DialogListener* listener, const String& text, bool centred, int32_t first,
                   int32_t second, bool sound, Font* font) override {
        // Stays set after the dialog has gone, which lets a test send an answer when no question
        // is open.
        choice = listener;
        // Flags print as 1 or 0 and a null font as "standard", so a centred question with sound
        // reads "choice T65 1 372 373 1 standard".
        log_.push_back("choice " + str(text) + " " + std::to_string(centred) + " " +
                       std::to_string(first) + " " + std::to_string(second) + " " +
                       std::to_string(sound) + (font == nullptr ? " standard" : " font"));
    }
    void setProgress(const String& text, const StringList& list, int32_t mode,
                     int32_t periodMs) override {
        // The title comes before the bracket and the lines inside it. With no title a space still
        // stands before the bracket, as in "progress [hello] 3 5000"; with one it reads "progress
        // T[a] 4 2147483647".
        log_.push_back("progress " + str(text) + "[" + lines(list) + "] " + std::to_string(mode) +
                       " " + std::to_string(periodMs));
    }
    void setText(const String& text) override { log_.push_back("text " + str(text)); }
    void setStatusText(const String& text) override { log_.push_back("status " + str(text)); }
    void askExit(const String&) override {}
    ProgressCancelListener* messageListener() const override { return listener_; }
    void setFlag(uint8_t) override {}
    uint8_t flag() const override { return 0; }
    void callNumber(const String& number) override { log_.push_back("call " + str(number)); }
    void getManeuverImage(SharedRef<Image>&, int32_t kind, bool day) override {
        // This and the other image lookups log the request and leave the caller's image reference
        // as it was.
        log_.push_back("maneuverImage " + std::to_string(kind) + " " + std::to_string(day));
    }
    void getSpecialImage(SharedRef<Image>&, int32_t id) override {
        log_.push_back("specialImage " + std::to_string(id));
    }
    void getSimpleManeuverImage(SharedRef<Image>&, int32_t kind) override {
        log_.push_back("simpleImage " + std::to_string(kind));
    }
    void getNextManeuverImage(SharedRef<Image>&, int32_t kind) override {
        log_.push_back("nextImage " + std::to_string(kind));
    }
    void getTrafficImage(SharedRef<Image>&, int32_t kind) override {
        log_.push_back("trafficImage " + std::to_string(kind));
    }
    void getGpsStatusImage(SharedRef<Image>&) override { log_.push_back("gpsImage"); }

    DialogListener* choice = nullptr;

private:
    // A reference to the fixture's log, which must outlive this handler.
    Log& log_;
    ProgressCancelListener* listener_ = nullptr;
};

// Handlers 300, 499, 500, 601, 650 and 1000 in one class: each id answers as its own handler.
class RecordingHandler : public StubHandler,
                         public AddressBookOpener,
                         public ContentOpener,
                         public RouteStartConfirm,
                         public RoutePlanRequests,
                         public NavigationTarget,
                         public AddressSearchEntry {
public:
    // The start answer is held by reference and read at each confirmStart, so a test can change it
    // after the core has built its handlers.
    RecordingHandler(NavigatorCore& core, int32_t id, Log& log, int32_t& startAnswer)
        : StubHandler(core, id), log_(log), startAnswer_(startAnswer) {}
    void open(PlaceRequester* requester) override {
        // A null requester is logged as 0 and not dereferenced, so the line shows whether one was
        // passed on.
        log_.push_back("book " + std::to_string(requester != nullptr ? requester->requestCode() : 0));
    }
    void setPage(const String& name, const String& reference) override {
        log_.push_back("page " + str(name) + " " + str(reference));
    }
    void openItemContent(PlaceRequester* item) override {
        log_.push_back(item != nullptr ? "item" : "item none");
    }
    int32_t confirmStart(int32_t mode, int32_t value) override {
        log_.push_back("confirmStart " + std::to_string(mode) + " " + std::to_string(value));
        return startAnswer_;
    }
    void requestRoute(int32_t mode, const SharedRef<Location>& origin,
                      const SharedRef<Location>& destination) override {
        // Both places are dereferenced unchecked, so a caller must pass real ones, here as in
        // navigateTo and startGuidance.
        log_.push_back("requestRoute " + std::to_string(mode) + " " + str(origin->fullText()) +
                       " to " + str(destination->fullText()));
    }
    void reset(int32_t value) override { log_.push_back("resetPlan " + std::to_string(value)); }
    void navigateTo(const SharedRef<Location>& place, bool flag) override {
        log_.push_back("navigateTo " + str(place->fullText()) + " " + std::to_string(flag));
    }
    void start(PlaceRequester*) override {}
    void startWithContent(PlaceRequester*) override {}
    void chooseDefaultCountry(bool, bool) override {}
    void pushLevel(PlaceRequester* level) override {
        // A cast across to the handler side of the same object: a level that is also a handler
        // logs its id, while null or any other requester logs -1.
        auto* handler = dynamic_cast<HandlerBase*>(level);
        log_.push_back("level " + std::to_string(handler != nullptr ? handler->handlerId() : -1));
    }
    void searchFromRecord(const Location& place) override {
        log_.push_back("searchFromRecord " + str(place.text2) + "|" + str(place.text3));
    }
    void searchForAddress(const AddressFields& f, const String& description) override {
        // The address fields are separated by bars, so an empty one still holds its place in the
        // line; the description follows after a space.
        log_.push_back("search " + str(f.country) + "|" + str(f.state) + "|" + str(f.city) + "|" +
                       str(f.street) + "|" + str(f.houseNumber) + "|" + str(f.zipCode) + "|" +
                       str(f.phone) + "|" + std::to_string(f.number) + " " + str(description));
    }

private:
    Log& log_;
    int32_t& startAnswer_;
};

// Records the start and stop of guidance without touching the session, so any change a test sees
// in the session's words is made by the core itself.
class RecordingRouteSession : public StubHandler, public RouteGuidanceControl {
public:
    RecordingRouteSession(NavigatorCore& core, int32_t id, Log& log)
        : StubHandler(core, id), log_(log) {}
    void startGuidance(const SharedRef<Location>& origin, const SharedRef<Location>& destination,
                       int32_t value) override {
        log_.push_back("guide " + str(origin->fullText()) + " to " + str(destination->fullText()) +
                       " " + std::to_string(value));
    }
    void stopGuidance(int32_t first, int32_t second) override {
        log_.push_back("stopGuidance " + std::to_string(first) + " " + std::to_string(second));
    }

private:
    Log& log_;
};

// Delivers no fixes of its own. A test that needs one writes it into the session with giveFix(),
// and switches the source between present and absent through the public flag.
class StubSource : public PositionSource {
public:
    void start() override {}
    void stop() override {}
    bool isAvailable() const override { return available; }
    uint32_t getFix(GpsFix&) override { return 0; }
    uint32_t fixCount() override { return 0; }
    int32_t sourceKind() const override { return kKindSerial; }

    bool available = false;
};

// The real core except for two operations. Saving an audit becomes a log line and writes no file,
// which lets a test check its place among the handlers' calls, and syncing a language pack does
// nothing.
class TestCore : public NavigatorCoreImpl {
public:
    TestCore(DeviceServices& device, ComponentFactories table, Log& log)
        : NavigatorCoreImpl(device, std::move(table), ResourceBundle::Makers{}), log_(log) {}
    void saveAudit(int32_t kind) override { log_.push_back("audit " + std::to_string(kind)); }
    void syncLanguagePack(const String&, bool) override {}

private:
    Log& log_;
};

class CoreDialogFixture : public ::testing::Test {
protected:
    // The ids are kept as text because they are pasted into the pack's source as they stand. An id
    // that a test expects to read as "T<id>" has to be listed here, or the pack will not hold it.
    static constexpr const char* kPackIds[] = {
        "28",  "47",  "58",  "61",  "65",  "78",  "79",  "80",  "83",  "84",  "132",
        "141", "142", "149", "150", "151", "160", "206", "252", "255", "256", "257",
        "258", "259", "263", "302", "303", "304", "305", "372", "373", "526"};

    CoreDialogFixture() {
        // The pack is stored before the core exists and its name carries the language set further
        // down, "xx". A pack stored after setLanguage would come too late for it.
        services.files().put(String("res/text_xx.bin"), pack(526));
        table = ComponentFactories::program();
        // One maker serves every screen row and the three separate slots below, since they take
        // the same arguments.
        auto screen = [](NavigatorCore& c, int32_t id, HandlerBase*) {
            return std::make_unique<StubScreen>(c, id);
        };
        // The makers capture the fixture and hand its log and start answer to each handler, so the
        // fixture must outlive the core that calls them.
        for (ComponentFactories::HandlerRow& row : table.handlers) {
            row.make = [this](NavigatorCore& c, int32_t id) -> std::unique_ptr<HandlerBase> {
                return std::make_unique<RecordingHandler>(c, id, log, startAnswer);
            };
        }
        for (ComponentFactories::ScreenRow& row : table.screens) {
            row.make = screen;
        }
        table.commonHandler = [this](NavigatorCore& c, int32_t id) {
            auto made = std::make_unique<RecordingCommon>(c, id, log);
            // A plain pointer beside the owner: the handler goes to whoever called the maker, so
            // this must not be used once the core is gone.
            common = made.get();
            return made;
        };
        table.confirmDialog = screen;
        table.progressScreen = screen;
        table.navigationMenu = screen;
        // The menu's handler needs a class of its own because it is also a requester, which a
        // plain StubHandler is not.
        table.homeHandler = [](NavigatorCore& c, int32_t id) {
            return std::make_unique<StubHome>(c, id);
        };
        table.routeSession = [this](NavigatorCore& c, int32_t id, MainLoop*) {
            return std::make_unique<RecordingRouteSession>(c, id, log);
        };
        // The table is passed by value, so the core works on a copy. The rows have to be replaced
        // before this line; later changes to the member would not reach it.
        core = std::make_unique<TestCore>(device, table, log);
        core->init(services, 240, 320);
        core->start(0);
        core->setLanguage(String("xx"));
        core->resetScreens(false, false);
        // Comes after start-up and replaces whatever source the session had, so that source() can
        // cast to this type.
        session().positionSource = std::make_unique<StubSource>();
        // Drops the lines written during start-up; without this, tests that compare the whole log
        // could fail on them.
        log.clear();
    }

    // A text pack in which every id of kPackIds up to last reads "T<id>", text 55 names the
    // application and text 131 takes the avoided kind.
    static std::vector<uint8_t> pack(int32_t last) {
        std::string tsv = "55\tno <app_name>\n131\tavoid <avoid>\n";
        for (const char* id : kPackIds) {
            // Leaves out the ids above last, which is how a test gets a pack with missing texts:
            // pack(258) has 258 but not 259.
            if (std::stoi(id) <= last) {
                tsv += std::string(id) + "\tT" + id + "\n";
            }
        }
        TextPackBuilder builder;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so does not
        // compile in a function that returns one.
        EXPECT_EQ(builder.addSource(tsv), TextPackBuilder::kOk) << builder.error();
        return builder.build();
    }

    NavSession& session() { return *core->navSession(); }
    // The cast is unchecked and holds as long as the session keeps the source set in the
    // constructor.
    StubSource& source() { return static_cast<StubSource&>(*session().positionSource); }
    ScreenStack& stack() { return *core->screenStack(); }

    // A fix taken now, counted.
    void giveFix() {
        // The fix is stamped with the services' clock, so its age is whatever the test advances
        // afterwards: advance(15001) makes it 15001 ms old.
        GpsFix fix;
        fix.status = GpsFix::kStatusValid;
        fix.stamp = static_cast<int32_t>(services.GetUptimeMillis());
        session().lastFix = fix;
        session().fixCount = 1;
    }

    // The street goes into both text fields. Tests can then empty one of them to see which one a
    // description is taken from.
    SharedRef<Location> place(const char* street) {
        auto made = std::make_unique<AppLocation>(*core, 3);
        made->text4 = String(street);
        made->text7 = String(street);
        return SharedRef<Location>(std::move(made));
    }

    FakeSysServices services;
    FakeDeviceServices device;
    ComponentFactories table;
    Log log;
    RecordingCommon* common = nullptr;
    int32_t startAnswer = 1;
    // Declared last and so destroyed first: an action still waiting in the core writes to the log
    // from its destructor, and the makers refer to the members above.
    std::unique_ptr<TestCore> core;
};

// An action that records its runs; it may start another action as it runs.
class RecordingAction : public CoreAction {
public:
    RecordingAction(Log& log, std::string name, std::function<void()> then = {})
        : log_(log), name_(std::move(name)), then_(std::move(then)) {}
    // Logging the destructor shows when the core frees an action, also when it has never run.
    ~RecordingAction() override { log_.push_back("~" + name_); }
    void run(int32_t first, int32_t second) override {
        log_.push_back("run " + name_ + " " + std::to_string(first) + " " + std::to_string(second));
        // Calling an empty std::function throws, and most actions are made without one. Whatever
        // it does is logged between "run" and "ran", so a "~" in between would mean the action was
        // freed while still running.
        if (then_) {
            then_();
        }
        log_.push_back("ran " + name_);
    }

private:
    Log& log_;
    std::string name_;
    std::function<void()> then_;
};

}  // namespace kelvor::dialogtest
