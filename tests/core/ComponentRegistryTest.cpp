/*
 * Drives a ComponentRegistry over a fake core and checks which handlers and screens it builds, in
 * what order, under which ids, and when it deletes them. The fixture takes the program's factory
 * table and puts logging stubs in place of its makers, so the rows under test are the program's
 * while the objects are trivial. The stubs write to one shared log when they are made, initialised
 * and deleted; a test clears that log before the step it measures and compares what follows. Other
 * tests compare pointers or handler ids to show which ids share an object. The log has to outlive
 * the registry, whose destruction still writes to it.
 */
#include "core/ComponentRegistry.h"

#include "core/ComponentFactories.h"
#include "core/CustomizationDefaults.h"
#include "core/api/CommonScreenHandler.h"
#include "foundation/ByteStream.h"
#include "foundation/String.h"
#include "tests/support/ui/FakeCore.h"
#include "ui/HandlerBase.h"
#include "ui/UiComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace kelvor {
namespace {

using Log = std::vector<std::string>;

// Handlers and screens that log their making, initialisation and deletion.
class StubHandler : public HandlerBase {
public:
    StubHandler(NavigatorCore& core, int32_t id, Log& log) : HandlerBase(core, id), log_(log) {
        log_.push_back("make h" + std::to_string(id));
    }
    // The base part is still alive at this point, so handlerId() can be read while the stub is
    // being deleted.
    ~StubHandler() override { log_.push_back("~h" + std::to_string(handlerId())); }
    void init() override { log_.push_back("init h" + std::to_string(handlerId())); }

private:
    // Borrowed from the fixture; it must outlive the stub because the destructor writes to it.
    Log& log_;
};

class StubScreen : public UiComponent {
public:
    StubScreen(NavigatorCore& core, int32_t id, HandlerBase* handler, Log& log)
        : UiComponent(core, id), handler(handler), log_(log) {
        log_.push_back("make s" + std::to_string(id));
    }
    ~StubScreen() override { log_.push_back("~s" + std::to_string(screenId())); }
    void init() override { log_.push_back("init s" + std::to_string(screenId())); }

    // The handler passed at construction, not owned and possibly null, kept so that a test can ask
    // which handler a screen was bound to.
    HandlerBase* const handler;

private:
    Log& log_;
};

// The general handler also answers as the core's dialog record.
class StubCommonHandler : public StubHandler, public CommonScreenHandler {
public:
    using StubHandler::StubHandler;
    // The dialog calls do nothing: the tests only ask whether commonScreenHandler() gives an
    // object, not what a dialog would show.
    void setMessage(ProgressCancelListener*, const String&, bool) override {}
    void setChoice(DialogListener*, const String&, bool, int32_t, int32_t, bool, Font*) override {}
    void setProgress(const String&, const StringList&, int32_t, int32_t) override {}
    void setText(const String&) override {}
    void setStatusText(const String&) override {}
    void askExit(const String&) override {}
    ProgressCancelListener* messageListener() const override { return nullptr; }
    void setFlag(uint8_t) override {}
    uint8_t flag() const override { return 0; }
};

class ComponentRegistryTest : public testing::Test {
protected:
    ComponentRegistryTest() {
        // The program's rows, each with a stub in place of its class.
        table = ComponentFactories::program();
        // Only the maker is replaced; the rest of each row stays as the program has it. The
        // lambdas capture the fixture and reach the log through it, so they must not be called
        // after it is gone.
        for (ComponentFactories::HandlerRow& row : table.handlers) {
            row.make = [this](NavigatorCore& c, int32_t id) {
                return std::make_unique<StubHandler>(c, id, log);
            };
        }
        for (ComponentFactories::ScreenRow& row : table.screens) {
            row.make = [this](NavigatorCore& c, int32_t id, HandlerBase* h) {
                return std::make_unique<StubScreen>(c, id, h, log);
            };
        }
        // One maker serves several slots with the same signature; the id passed in tells the stubs
        // apart in the log.
        auto screen = [this](NavigatorCore& c, int32_t id, HandlerBase* h) {
            return std::make_unique<StubScreen>(c, id, h, log);
        };
        auto handler = [this](NavigatorCore& c, int32_t id) {
            return std::make_unique<StubHandler>(c, id, log);
        };
        table.commonHandler = [this](NavigatorCore& c, int32_t id) {
            return std::make_unique<StubCommonHandler>(c, id, log);
        };
        table.confirmDialog = screen;
        table.progressScreen = screen;
        table.homeHandler = handler;
        table.navigationMenu = screen;
        // Logs whether the loop passed in is the core's own before making the handler, so "loop
        // given" comes just ahead of "make h400".
        table.routeSession = [this](NavigatorCore& c, int32_t id, MainLoop* loop) {
            log.push_back(loop == core.loop ? "loop given" : "wrong loop");
            return std::make_unique<StubHandler>(c, id, log);
        };
        // The panels share this maker and differ by mode, which is logged ahead of the stub: mode
        // 5 goes with screen 400 and mode 6 with screen 401.
        table.guidancePanel = [this](int32_t mode, NavigatorCore& c, int32_t id, HandlerBase* h) {
            log.push_back("mode " + std::to_string(mode));
            return std::make_unique<StubScreen>(c, id, h, log);
        };
        table.namedScreen = [this](NavigatorCore& c, int32_t id, const String&, HandlerBase* h) {
            return std::make_unique<StubScreen>(c, id, h, log);
        };
        // The stubs only compare this pointer and never follow it, so any distinct non-null
        // address serves. Nothing may use it as a loop.
        core.loop = reinterpret_cast<MainLoop*>(&loopStandIn);
        registry = std::make_unique<ComponentRegistry>(core, table);
    }

    void SetUp() override {
        // Every row the program has, unless a test clears an item.
        for (const int32_t item :
             {CustomizationDefaults::kItemLocationMessaging,
              CustomizationDefaults::kItemTrafficFeatures, CustomizationDefaults::kItemScreen217,
              CustomizationDefaults::kItemScreens218,
              CustomizationDefaults::kItemConnectionChoice}) {
            setItem(item, true);
        }
    }

    // Sends the item a one-byte stream, 1 for on and 0 for off, and records a failure if the item
    // is not accepted. The ASSERT leaves only this function, so the calling test runs on.
    void setItem(int32_t item, bool on) {
        const uint8_t value = on ? 1 : 0;
        ByteStream stream(&value, 1);
        ASSERT_TRUE(core.customization.applyCustomizationItem(item, stream)) << item;
    }

    // Gives -99 when the screen is null, is no StubScreen or has no handler. The usual -1 would be
    // ambiguous here, since it is the id of a handler built at start-up.
    static int32_t handlerIdOf(const UiComponent* screen) {
        const auto* stub = dynamic_cast<const StubScreen*>(screen);
        return stub && stub->handler ? stub->handler->handlerId() : -99;
    }

    // Members are destroyed from the bottom up: the registry goes first, and the stubs it deletes
    // still write to the log and were built on the core, so both must stay declared above it.
    Log log;
    int loopStandIn = 0;
    FakeCore core;
    ComponentFactories table;
    std::unique_ptr<ComponentRegistry> registry;
};

// Handlers come before the screens made with them: -1 before 3 and 2 here, then 100 and 400 before
// the main screens of the second call. The route session is made but not initialised by either
// call, so "init h400" is in neither log.
TEST_F(ComponentRegistryTest, StartUpAndMainScreensAreBuiltInOrder) {
    registry->createStartupObjects();
    EXPECT_EQ(log, (Log{"make h-1", "init h-1", "make s3", "init s3", "make s2", "init s2",
                        "make h100", "init h100", "loop given", "make h400"}));
    log.clear();
    registry->createMainScreens();
    EXPECT_EQ(log, (Log{"make s100", "init s100", "mode 5", "make s400", "init s400", "mode 6",
                        "make s401", "init s401"}));
    EXPECT_NE(registry->commonScreenHandler(), nullptr);
    // These screens exist already, so a null handler is enough to get them back, and each reports
    // the handler it was built with: 401 belongs to 400.
    EXPECT_EQ(handlerIdOf(registry->getScreen(3, nullptr)), -1);
    EXPECT_EQ(handlerIdOf(registry->getScreen(2, nullptr)), -1);
    EXPECT_EQ(handlerIdOf(registry->getScreen(100, nullptr)), 100);
    EXPECT_EQ(handlerIdOf(registry->getScreen(401, nullptr)), 400);
    // The main screens have ids of their own and use up none of the dynamic ones.
    EXPECT_EQ(registry->nextDynamicId(), 1000);
}

// Checks which handler answers for each id, first with only the five handlers below built, then
// again after start-up. Id 205 finds nothing at first and handler 100 later, while 208 finds 207
// both times. The lookup builds nothing: 5 stays without a handler, although getScreen(5) in the
// destruction test makes one.
TEST_F(ComponentRegistryTest, FindHandlerBeforeAndAfterTheStartUpObjects) {
    // The handlers that other ids share, built first.
    for (const int32_t id : {207, 212, 218, 1000, 950}) {
        ASSERT_NE(registry->getHandler(id), nullptr) << id;
    }
    struct Case {
        int32_t id;
        int32_t before;  // handler id found before the start-up objects; 0 for none
        int32_t after;
    };
    const Case cases[] = {
        {-1, 0, -1},     {1, 0, -1},      {7, 0, -1},        {100, 0, 100},      {110, 0, 100},
        {205, 0, 100},   {215, 0, 100},   {220, 0, 100},     {400, 0, 400},      {401, 0, 400},
        {206, 212, 212}, {208, 207, 207}, {209, 207, 207},   {210, 207, 207},    {211, 207, 207},
        {218, 218, 218}, {219, 218, 218}, {901, 1000, 1000}, {1000, 1000, 1000}, {1001, 1000, 1000},
        {950, 950, 950}, {952, 950, 950}, {5, 0, 0},         {-7, 0, 0},
    };
    // No handler is reported as 0, because -1 is a handler id that the table expects.
    auto found = [this](int32_t id) {
        const HandlerBase* h = registry->findHandler(id);
        return h ? h->handlerId() : 0;
    };
    for (const Case& c : cases) {
        EXPECT_EQ(found(c.id), c.before) << c.id;
    }
    registry->createStartupObjects();
    for (const Case& c : cases) {
        EXPECT_EQ(found(c.id), c.after) << c.id;
    }
}

TEST_F(ComponentRegistryTest, SharedHandlersAreBuiltOnceUnderOneKey) {
    HandlerBase* contacts = registry->getHandler(950);
    EXPECT_EQ(registry->getHandler(952), contacts);
    // Asking for 901 first still makes the handler with id 1000, so the later requests for 1001
    // and 1000 find that object instead of making their own.
    HandlerBase* content = registry->getHandler(901);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->handlerId(), 1000);
    EXPECT_EQ(registry->getHandler(1001), content);
    EXPECT_EQ(registry->getHandler(1000), content);
    // One location-message handler per id, both made with 700.
    HandlerBase* sms = registry->getHandler(700);
    HandlerBase* smsScreen = registry->getHandler(701);
    ASSERT_NE(smsScreen, nullptr);
    EXPECT_NE(smsScreen, sms);
    EXPECT_EQ(smsScreen->handlerId(), 700);
    // The same from the other side of a pair: 219 is asked first, the handler is made as 218, and
    // the request for 218 then returns it.
    EXPECT_EQ(registry->getHandler(219)->handlerId(), 218);
    EXPECT_EQ(registry->getHandler(218), registry->getHandler(219));
}

// Some ids use a handler that another id has to build. Asking for 206 or for screen 208 too early
// gives null and makes nothing, which the empty log proves; the same requests succeed once 212 and
// 207 exist.
TEST_F(ComponentRegistryTest, IdsThatShareAHandlerGiveNoneUntilItExists) {
    EXPECT_EQ(registry->getHandler(206), nullptr);
    EXPECT_EQ(registry->getScreen(208, nullptr), nullptr);
    EXPECT_TRUE(log.empty());
    HandlerBase* h207 = registry->getHandler(207);
    HandlerBase* h212 = registry->getHandler(212);
    EXPECT_EQ(registry->getHandler(206), h212);
    UiComponent* s208 = registry->getScreen(208, nullptr);
    ASSERT_NE(s208, nullptr);
    EXPECT_EQ(dynamic_cast<StubScreen*>(s208)->handler, h207);
    EXPECT_EQ(registry->getScreen(208, nullptr), s208);
    EXPECT_EQ(handlerIdOf(registry->getScreen(206, nullptr)), 212);
    // 212 and 214 are handler-only ids.
    EXPECT_EQ(registry->getScreen(212, nullptr), nullptr);
    // Passing a handler makes no difference, as this id has no screen to build.
    EXPECT_EQ(registry->getScreen(214, h207), nullptr);
}

// Screen 4 needs a handler from its caller, so the first request, with null, builds nothing. The
// handler counts only in the call that builds the screen: later calls with another handler or with
// null return the same screen, still bound to 60.
TEST_F(ComponentRegistryTest, AScreenKeepsTheHandlerItWasFirstBuiltWith) {
    StubHandler first(core, 60, log);
    StubHandler second(core, 61, log);
    // Drops the lines the two stack handlers logged, so that only the screen's own remain to
    // compare.
    log.clear();
    EXPECT_EQ(registry->getScreen(4, nullptr), nullptr);
    UiComponent* screen = registry->getScreen(4, &first);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(registry->getScreen(4, &second), screen);
    EXPECT_EQ(registry->getScreen(4, nullptr), screen);
    EXPECT_EQ(handlerIdOf(screen), 60);
    EXPECT_EQ(log, (Log{"make s4", "init s4"}));
    registry.reset();  // deletes the screen before the handlers on the stack go
}

// Runs the same table twice on one registry. With the items clear, each id must give null and log
// nothing; with them set again, each must build, so an earlier refusal must not be remembered.
TEST_F(ComponentRegistryTest, RowsWhoseConfigurationItemIsClearBuildNothing) {
    StubHandler given(core, 60, log);
    struct Case {
        int32_t item;
        int32_t screenId;   // built with the given handler; 0 for none
        int32_t handlerId;  // a handler of its own; 0 for none
        bool ownScreen;     // and a screen built with that handler
    };
    const Case cases[] = {
        {CustomizationDefaults::kItemTrafficFeatures, 800, 0, false},
        {CustomizationDefaults::kItemTrafficFeatures, 801, 0, false},
        {CustomizationDefaults::kItemScreen217, 217, 0, false},
        {CustomizationDefaults::kItemScreens218, 0, 218, true},
        {CustomizationDefaults::kItemScreens218, 0, 219, true},
        {CustomizationDefaults::kItemLocationMessaging, 0, 700, false},
        {CustomizationDefaults::kItemLocationMessaging, 0, 701, true},
        {CustomizationDefaults::kItemConnectionChoice, 0, 951, true},
    };
    for (const Case& c : cases) {
        setItem(c.item, false);
    }
    log.clear();
    for (const Case& c : cases) {
        if (c.screenId != 0) {
            EXPECT_EQ(registry->getScreen(c.screenId, &given), nullptr) << c.screenId;
        } else {
            EXPECT_EQ(registry->getHandler(c.handlerId), nullptr) << c.handlerId;
            // The null handler is deliberate: these screens have to find their handler by
            // themselves.
            if (c.ownScreen) {
                EXPECT_EQ(registry->getScreen(c.handlerId, nullptr), nullptr) << c.handlerId;
            }
        }
    }
    EXPECT_TRUE(log.empty());
    for (const Case& c : cases) {
        setItem(c.item, true);
    }
    for (const Case& c : cases) {
        if (c.screenId != 0) {
            EXPECT_NE(registry->getScreen(c.screenId, &given), nullptr) << c.screenId;
        } else {
            EXPECT_NE(registry->getHandler(c.handlerId), nullptr) << c.handlerId;
            if (c.ownScreen) {
                EXPECT_NE(registry->getScreen(c.handlerId, nullptr), nullptr) << c.handlerId;
            }
        }
    }
    // Screens 800, 801 and 217 were built with the local handler, which would otherwise be
    // destroyed before the fixture's registry.
    registry.reset();
}

// Dynamic ids run from 1000 to 1999. "p0" takes 1000 and "p999" takes 1999, so the thousandth name
// is the last that gets a screen.
TEST_F(ComponentRegistryTest, TheLastDynamicIdIsMadeAndThenNoneMore) {
    registry->createMainScreens();
    UiComponent* last = nullptr;
    for (int i = 0; i < 1000; ++i) {
        last = registry->getNamedScreen(String(("p" + std::to_string(i)).c_str()), nullptr, true);
        ASSERT_NE(last, nullptr) << i;
    }
    EXPECT_EQ(last->screenId(), 1999);
    // With no id left a new name gives null, whether or not the screen was to be kept. A name
    // already kept is still answered, since that needs no new id.
    EXPECT_EQ(registry->getNamedScreen(String("another"), nullptr, true), nullptr);
    EXPECT_EQ(registry->getNamedScreen(String("another"), nullptr, false), nullptr);
    EXPECT_EQ(registry->getNamedScreen(String("p999"), nullptr, true), last);
}

TEST_F(ComponentRegistryTest, NamesAreOneScreenWhateverTheirCase) {
    UiComponent* main = registry->getNamedScreen(String("Main"), nullptr, true);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(registry->getNamedScreen(String("main"), nullptr, true), main);
    EXPECT_TRUE(registry->hasNamed(String("MAIN")));
    EXPECT_FALSE(registry->hasNamed(String("other")));

    // The pointer keeps ownership while registration can be refused. "mAin" is refused because
    // "Main" holds that name in another case, and a null screen is refused too; only the call that
    // returns true takes the screen over.
    auto stranger = std::make_unique<StubScreen>(core, 1500, nullptr, log);
    EXPECT_FALSE(registry->registerNamed(String("mAin"), stranger.get()));
    EXPECT_FALSE(registry->registerNamed(String("other"), nullptr));
    EXPECT_TRUE(registry->registerNamed(String("Other"), stranger.get()));
    stranger.release();  // the registry holds it now
    EXPECT_TRUE(registry->hasNamed(String("other")));
}

TEST_F(ComponentRegistryTest, AnUnkeptServerScreenIsFreedOnceByItsHolder) {
    // With false as the last argument the registry does not keep the screen, so the caller owns it
    // and must delete it.
    std::unique_ptr<UiComponent> page(registry->getNamedScreen(String("page"), nullptr, false));
    ASSERT_NE(page, nullptr);
    const int32_t id = page->screenId();
    EXPECT_FALSE(registry->hasNamed(String("page")));
    // A second request is another screen: nothing keeps the first under its name.
    std::unique_ptr<UiComponent> again(registry->getNamedScreen(String("page"), nullptr, false));
    EXPECT_NE(again.get(), page.get());
    // The registry goes first to show that its destruction leaves the page alone: no deletion is
    // logged until the holders are reset. The final count of exactly one also shows that the
    // second page has another id, or its deletion would be counted as well.
    registry.reset();
    const std::string deleted = "~s" + std::to_string(id);
    EXPECT_EQ(std::count(log.begin(), log.end(), deleted), 0);
    page.reset();
    again.reset();
    EXPECT_EQ(std::count(log.begin(), log.end(), deleted), 1);
}

// A maker may return null, and the registry must then store no entry, call no init on it and
// answer later requests with null.
TEST_F(ComponentRegistryTest, AMakerThatGivesNoneKeepsNothing) {
    auto noHandler = [](NavigatorCore&, int32_t) { return std::unique_ptr<HandlerBase>(); };
    auto noScreen = [](NavigatorCore&, int32_t, HandlerBase*) {
        return std::unique_ptr<UiComponent>();
    };
    table.handlerRow(101)->make = noHandler;
    table.screenRow(4)->make = noScreen;
    table.commonHandler = noHandler;
    table.confirmDialog = noScreen;
    table.progressScreen = noScreen;
    table.homeHandler = noHandler;
    table.navigationMenu = noScreen;
    table.guidancePanel = [](int32_t, NavigatorCore&, int32_t, HandlerBase*) {
        return std::unique_ptr<UiComponent>();
    };
    table.namedScreen = [](NavigatorCore&, int32_t, const String&, HandlerBase*) {
        return std::unique_ptr<UiComponent>();
    };
    // Replaces the fixture's registry with one made from the changed table.
    registry = std::make_unique<ComponentRegistry>(core, table);
    registry->createStartupObjects();
    registry->createMainScreens();
    EXPECT_EQ(registry->commonScreenHandler(), nullptr);
    EXPECT_EQ(registry->homeHandler(), nullptr);
    // The route session's maker was left working, so a valid handler is passed here and a missing
    // one cannot be the reason for the null.
    for (const int32_t id : {2, 3, 100, 400, 401}) {
        EXPECT_EQ(registry->getScreen(id, registry->routeSession()), nullptr) << id;
    }
    EXPECT_EQ(registry->getHandler(101), nullptr);
    EXPECT_EQ(registry->findHandler(101), nullptr);
    EXPECT_EQ(registry->getScreen(4, registry->routeSession()), nullptr);
    EXPECT_EQ(registry->getNamedScreen(String("main"), nullptr, true), nullptr);
    EXPECT_FALSE(registry->hasNamed(String("main")));
    // The named screen that failed has not used up an id.
    EXPECT_EQ(registry->nextDynamicId(), 1000);
}

// Screens go before the handlers they were made with: s5 before h5, s3 and s2 before h-1, s400 and
// s401 before h400. Reversing this would leave a screen holding a deleted handler during its own
// destruction.
TEST_F(ComponentRegistryTest, DestructionDeletesInOrder) {
    registry->createStartupObjects();
    registry->createMainScreens();
    // Screen 5 brings a handler of its own and "main" takes dynamic id 1000, so both kinds are
    // present beside the start-up objects.
    ASSERT_NE(registry->getScreen(5, nullptr), nullptr);
    ASSERT_NE(registry->getNamedScreen(String("main"), nullptr, true), nullptr);
    log.clear();
    registry.reset();
    EXPECT_EQ(log, (Log{"~s5", "~h5", "~s1000", "~s3", "~s2", "~s100", "~s400", "~s401", "~h-1",
                        "~h100", "~h400"}));
}

}  // namespace
}  // namespace kelvor
