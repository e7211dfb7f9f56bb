/*
 * Runs the real core over fake device and system services and checks its start-up, its exit and
 * the calls that screens and handlers make on it. The fixture swaps most makers in the component
 * table for stubs, and a test may put single real ones back. Tests lay packs into the fake files,
 * build the core with make(), and move clock and scheduler together with runFor(). Stubs and the
 * core's watched operations write to one shared log, so the order of its entries is part of what
 * is checked; tests clear it once their set-up is done.
 */
#include "core/NavigatorCoreImpl.h"

#include "core/ComponentRegistry.h"
#include "core/ConnectionChoiceHandler.h"
#include "core/CustomizationDefaults.h"
#include "core/Logger.h"
#include "core/MessageListener.h"
#include "core/ResourceBundle.h"
#include "core/SessionConfig.h"
#include "core/Settings.h"
#include "core/api/CdeckResourceSource.h"
#include "core/api/CommonScreenHandler.h"
#include "core/api/ResourceLoader.h"
#include "core/api/RouteScreenLookup.h"
#include "foundation/ByteStream.h"
#include "foundation/GpsFix.h"
#include "foundation/PositionSource.h"
#include "foundation/Scheduler.h"
#include "foundation/String.h"
#include "foundation/TextTable.h"
#include "guidance/NavSession.h"
#include "guidance/ProjectionHelper.h"
#include "guidance/RouteData.h"
#include "guidance/SoundTable.h"
#include "navigation/render/OffscreenRenderer.h"
#include "navigation/render/Renderer.h"
#include "navigation/render/RendererServices.h"
#include "navigation/session/ItineraryHandler.h"
#include "navigation/session/MainLoop.h"
#include "navigation/session/RouteSession.h"
#include "net/AuditData.h"
#include "net/AuditRecord.h"
#include "platform/SoundPlayer.h"
#include "position/TestDriveSource.h"
#include "tests/core/ItemWriter.h"
#include "tests/guidance/RouteFixtures.h"
#include "tests/support/FakeDeviceServices.h"
#include "tests/support/FakeSysServices.h"
#include "tests/support/FaultyFile.h"
#include "ui/HandlerBase.h"
#include "ui/ScreenStack.h"
#include "ui/UiComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kelvor {
namespace {

using Log = std::vector<std::string>;

// Keeps the low byte of each unit, so it suits only the plain ASCII texts compared here.
std::string text(const String& s) {
    std::string out;
    for (int32_t i = 0; i < s.length(); ++i) {
        out.push_back(static_cast<char>(s.charAt(i)));
    }
    return out;
}

// The packs the build lays under the runtime root.
std::vector<uint8_t> runtimePack(const std::string& name) {
    // A pack that cannot be opened gives an empty vector and no error, so a wrong runtime root
    // shows up later, in the checks on the texts or sounds.
    std::ifstream in(std::string(KELVOR_RUNTIME_ROOT) + "/res/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class StubHandler : public HandlerBase {
public:
    StubHandler(NavigatorCore& core, int32_t id) : HandlerBase(core, id) {}
};

// Every screen asks the core for the top of the back stack as it goes: the stack must not
// hold a screen the registry already deleted.
class StubScreen : public UiComponent {
public:
    StubScreen(NavigatorCore& core, int32_t id, Log& log)
        : UiComponent(core, id), core_(core), log_(log) {}
    // The entry reads "~s", the id, " top " and the id on top of the back stack. The destructor
    // calls the core, so a screen has to go while its core can still answer.
    ~StubScreen() override {
        log_.push_back("~s" + std::to_string(screenId()) + " top " +
                       std::to_string(core_.previousScreenId()));
    }

private:
    NavigatorCore& core_;
    Log& log_;
};

// A second class of screen, for two screens that share an id.
class OtherStubScreen : public StubScreen {
public:
    using StubScreen::StubScreen;
};

class StubCommonHandler : public StubHandler, public CommonScreenHandler {
public:
    using StubHandler::StubHandler;
    void setMessage(ProgressCancelListener*, const String&, bool) override {}
    void setChoice(DialogListener*, const String&, bool, int32_t, int32_t, bool, Font*) override {}
    void setProgress(const String&, const StringList&, int32_t, int32_t) override {}
    void setText(const String&) override {}
    void setStatusText(const String&) override {}
    // The question is only kept and never answered, so an exit that asks stays open for the test
    // to look at.
    void askExit(const String& question) override { questions.push_back(text(question)); }
    ProgressCancelListener* messageListener() const override { return nullptr; }
    void setFlag(uint8_t value) override { flagValue = value; }
    uint8_t flag() const override { return flagValue; }

    std::vector<std::string> questions;
    uint8_t flagValue = 0;
};

// The route session's screen lookups, logged.
class StubRouteSession : public StubHandler, public RouteScreenLookup {
public:
    // The screen has the id 404 whatever id is looked up, which is why a look-up of 800 later
    // shows 404 as the current screen. It is a member, so the pointer handed out lives no longer
    // than this handler.
    StubRouteSession(NavigatorCore& core, int32_t id, Log& log)
        : StubHandler(core, id), screen_(core, 404, log), log_(log) {}
    UiComponent* lookupRouteScreen(int32_t id, int32_t value) override {
        log_.push_back("lookup " + std::to_string(id) + " " + std::to_string(value));
        return &screen_;
    }
    void showRouteScreen(int32_t id, int32_t value) override {
        log_.push_back("show " + std::to_string(id) + " " + std::to_string(value));
    }

private:
    StubScreen screen_;
    Log& log_;
};

// The screen resources' loader: a one-byte document of any name, and the names of the
// pictures asked for.
class StubCdeckResources : public ResourceLoader, public CdeckResourceSource {
public:
    explicit StubCdeckResources(Log& log) : log_(log) {}
    bool load() override { return true; }
    std::unique_ptr<ByteStream> openStream(const String&) override {
        // Static, so that the byte outlives the stream made over it.
        static const uint8_t kByte = 1;
        return std::make_unique<ByteStream>(&kByte, 1);
    }
    void getImage(SharedRef<Image>& out, const String& name) override {
        log_.push_back("image " + text(name));
        // The caller's reference is emptied; the tests look only at the name that was asked for.
        out = SharedRef<Image>();
    }

private:
    Log& log_;
};

// The real core; the operations that other work fills are watched here.
class TestCore : public NavigatorCoreImpl {
public:
    TestCore(DeviceServices& device, ComponentFactories table, ResourceBundle::Makers bundles,
             Log& log)
        : NavigatorCoreImpl(device, std::move(table), std::move(bundles)), log_(log) {}
    // Replaces the fetch and does not call the base, so no test reaches for the network. The log
    // tells a forced fetch from a plain one by the ending " forced".
    void syncLanguagePack(const String& code, bool force) override {
        log_.push_back("sync " + text(code) + (force ? " forced" : ""));
    }
    void showSplashScreen() override {
        // Logged before the base runs, here and in start() and openScreen(), so the entry comes
        // ahead of whatever the call itself causes to be logged.
        log_.push_back("splash");
        NavigatorCoreImpl::showSplashScreen();
    }
    void start(int32_t value) override {
        log_.push_back("start");
        NavigatorCoreImpl::start(value);
    }
    void showStatusText() override { log_.push_back("status"); }
    void openScreen(int32_t id, int32_t value) override {
        log_.push_back("open " + std::to_string(id));
        NavigatorCoreImpl::openScreen(id, value);
    }

private:
    Log& log_;
};

class CoreFixture : public testing::Test {
protected:
    CoreFixture() {
        // The real packs go into the fake file system, where a test can replace or remove one
        // without touching the files on disk.
        for (const char* name :
             {"text_en.bin", "sound.bin", "sound_size.bin", "countries.bin", "customization.bin"}) {
            services.files().put(String(("res/" + std::string(name)).c_str()), runtimePack(name));
        }
        // The program's table comes first and is then overwritten row by row. What is not replaced
        // below, such as the renderer's maker, remains the program's own.
        table = ComponentFactories::program();
        auto screen = [this](NavigatorCore& c, int32_t id, HandlerBase*) {
            return std::make_unique<StubScreen>(c, id, log);
        };
        auto handler = [](NavigatorCore& c, int32_t id) {
            return std::make_unique<StubHandler>(c, id);
        };
        for (ComponentFactories::HandlerRow& row : table.handlers) {
            row.make = handler;
        }
        for (ComponentFactories::ScreenRow& row : table.screens) {
            row.make = screen;
        }
        table.commonHandler = [this](NavigatorCore& c, int32_t id) {
            auto made = std::make_unique<StubCommonHandler>(c, id);
            // Only a borrowed pointer: the maker hands the handler itself over to its caller, so
            // it must not be used after the core is gone.
            common = made.get();
            return made;
        };
        table.confirmDialog = screen;
        table.progressScreen = screen;
        table.homeHandler = handler;
        table.navigationMenu = screen;
        table.routeSession = [this](NavigatorCore& c, int32_t id, MainLoop* loop) {
            // Kept so that a test can compare the loop handed to the route session with the core's
            // own.
            loopGiven = loop;
            return std::make_unique<StubRouteSession>(c, id, log);
        };
        bundles.countries = nullptr;
        bundles.poiCategories = nullptr;
        bundles.cdeckResources = [this](NavigatorCore&) {
            return std::make_unique<StubCdeckResources>(log);
        };
        table.guidancePanel = [this](int32_t, NavigatorCore& c, int32_t id, HandlerBase*) {
            return std::make_unique<StubScreen>(c, id, log);
        };
        // The start screen gets id 1, which is what currentScreenId() reports while it is shown.
        table.startScreen = [this](NavigatorCore& c) {
            ++startScreensMade;
            return std::make_unique<StubScreen>(c, 1, log);
        };
    }

    void make() {
        // Table and makers are copied, so a test can change the fixture's table and call make()
        // again. Tests that build several cores reset the old one first; the assignment alone
        // would build the new core while the old one still lives. The files in services stay from
        // one core to the next.
        core = std::make_unique<TestCore>(device, table, bundles, log);
        // 240 wide and 320 high, an upright screen, hence the landscape value 0 in the first test.
        core->init(services, 240, 320);
    }

    // Runs the scheduler for ms of the services' clock, in steps of 10 ms.
    void runFor(uint32_t ms) {
        // The clock moves before each pass, so a task due after 100 ms runs in the tenth pass. A
        // time that is no multiple of 10 is rounded up.
        for (uint32_t t = 0; t < ms; t += 10) {
            services.advance(10);
            (void)core->scheduler().runPass();
        }
    }

    int32_t count(const std::string& entry) const {
        // Counts whole entries, not beginnings: "open 216" does not match "open 2160".
        return static_cast<int32_t>(std::count(log.begin(), log.end(), entry));
    }

    FakeSysServices services;
    FakeDeviceServices device;
    ComponentFactories table;
    ResourceBundle::Makers bundles = ResourceBundle::Makers::program();
    Log log;
    StubCommonHandler* common = nullptr;
    int32_t startScreensMade = 0;
    MainLoop* loopGiven = nullptr;
    // Declared last and so destroyed first: the screens' destructors still write to the log, and
    // the core refers to services and device.
    std::unique_ptr<TestCore> core;
};

using CoreStartupTest = CoreFixture;
using CoreExitTest = CoreFixture;
using CoreSlotsTest = CoreFixture;

TEST_F(CoreStartupTest, BuildsOverTheRealPacks) {
    make();
    EXPECT_GT(core->textTable().textCount(), 0);
    EXPECT_NE(core->getCanvas(), nullptr);
    EXPECT_NE(core->networManager(), nullptr);
    EXPECT_NE(core->registry()->commonScreenHandler(), nullptr);
    EXPECT_EQ(core->deviceInfo().filled, 1);
    EXPECT_EQ(core->deviceInfo().landscape, 0);
    // A first run stores this build's version and saves the settings at once.
    EXPECT_TRUE(core->versionChanged());
    // The build number "08" matters elsewhere too: the language test writes "07" in its place to
    // make the version look changed.
    EXPECT_EQ(text(core->settings().text(Settings::kTagLastVersion)), "4.57.42.01");
    EXPECT_EQ(text(core->settings().text(Settings::kTagLastBuild)), "08");
    EXPECT_TRUE(services.files().contains(String("data/settings")));
    EXPECT_EQ(core->isExiting(), false);
}

// Each case writes its own customization pack and settings, builds a fresh core and looks at the
// first thing the core does to choose its language.
TEST_F(CoreStartupTest, ChoosesBetweenStartScreenSyncAndLanguageScreen) {
    struct Case {
        const char* name;
        bool languageChoice;  // item 12
        int32_t packState;    // tag 36
        bool versionChanged;
        int32_t languages;  // entries of item 31
        int32_t mode;       // item 32
        bool byNetwork;     // item 78
        const char* imsi;
        const char* expected;
    };
    // Pack state 2 leads straight to the splash screen while the version is unchanged; with a new
    // version and mode 1 the same state gives "sync de". State 3 where the case before has 0 turns
    // that fetch into a forced one. With the choice by network, "23410" gives "enuk" and "26201"
    // gives "fr". Only mode 5 without the network choice opens screen 216.
    const Case cases[] = {
        {"no choice, same version", false, 0, false, 3, 1, false, "", "splash"},
        {"no choice, new version", false, 0, true, 3, 1, false, "", "sync ui"},
        {"pack ready", true, 2, false, 3, 1, false, "", "splash"},
        {"pack state 1", true, 1, false, 3, 1, false, "", "splash"},
        {"one language", true, 0, false, 1, 1, false, "", "sync ui"},
        {"mode 1", true, 0, false, 3, 1, false, "", "sync de"},
        {"mode 1 forced", true, 3, false, 3, 1, false, "", "sync de forced"},
        {"new version, mode 1", true, 2, true, 3, 1, false, "", "sync de"},
        {"by network, UK", true, 0, false, 3, 5, true, "23410", "sync enuk"},
        {"by network, other", true, 0, false, 3, 5, true, "26201", "sync fr"},
        {"language screen", true, 0, false, 3, 5, false, "", "open 216"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pack is a run of items, each an id followed by its value; item 31 holds a count and
        // then that many texts.
        ItemWriter items;
        items.int32(12).byte(c.languageChoice ? 1 : 0);
        items.int32(31).int32(c.languages);
        for (int32_t i = 0; i < c.languages; ++i) {
            // The first language is "en" and all others are "de", so a case with three languages
            // lists "de" twice.
            items.str(i == 0 ? "en" : "de");
        }
        items.int32(32).int32(c.mode);
        items.int32(78).byte(c.byNetwork ? 1 : 0);
        services.files().put(String("res/customization.bin"), items.bytes());
        // The language's texts are there: a pack the English texts stand in for is fetched.
        services.files().put(String("res/text_de.bin"), runtimePack("text_en.bin"));
        device.identityEntries = {DeviceEntry{9, String(c.imsi)}};
        (void)services.files().remove(String("data/settings"));
        // The saved settings were removed just before, so each core begins as on a first run and
        // nothing set by the previous case carries over.
        make();
        core->settings().setValue(Settings::kTagLanguagePack, c.packState);
        core->settings().setText(Settings::kTagUiLanguage, String("de"));
        if (c.versionChanged) {
            // Differs from the build's own "08", so the checkVersion() below finds a new version.
            core->settings().setText(Settings::kTagLastBuild, String("07"));
        }
        (void)core->checkVersion();
        // Building the core and ending the previous one both write entries; without the clear,
        // log.front() would be one of those.
        log.clear();
        core->chooseStartLanguage();
        // The language screen opens only after a delay, at 100 ms; a shorter run would find the
        // log empty in that case.
        runFor(100);
        ASSERT_FALSE(log.empty());
        // "sync ui" is no entry of the log but a mark in the table: it is replaced by the language
        // the core's session settings name at this moment.
        const std::string expected = std::string(c.expected) == "sync ui"
                                         ? "sync " + text(core->sessionConfig().uiLanguage())
                                         : c.expected;
        EXPECT_EQ(log.front(), expected);
        core.reset();
    }
}

TEST_F(CoreStartupTest, SecondPhaseRunsOnceAfterTheStartScreen) {
    make();
    log.clear();
    core->showSplashScreen();
    EXPECT_EQ(core->currentScreenId(), 1);
    // The second phase follows about two seconds after the start screen: nothing at 1990 ms, one
    // start by 2010 ms. The 5000 ms after that show that the task does not come again.
    runFor(1990);
    EXPECT_EQ(count("start"), 0);
    runFor(20);
    EXPECT_EQ(count("start"), 1);
    EXPECT_NE(core->soundTable(), nullptr);
    EXPECT_GT(core->soundTable()->clipNameCount(), 0);
    EXPECT_NE(core->resourceBundle(), nullptr);
    runFor(5000);
    EXPECT_EQ(count("start"), 1);
}

TEST_F(CoreStartupTest, MainLoopIsMadeAtInitAndStartsInTheSecondPhase) {
    make();
    ASSERT_NE(core->mainLoop(), nullptr);
    EXPECT_EQ(loopGiven, core->mainLoop());
    // The main loop exists after init, but the position source appears only with start(); here,
    // before it, the session has none.
    EXPECT_EQ(core->navSession()->positionSource, nullptr);
    core->start(0);
    ASSERT_NE(core->navSession()->positionSource, nullptr);
    EXPECT_EQ(core->navSession()->positionSource->sourceKind(), PositionSource::kKindNone);
}

TEST_F(CoreStartupTest, TheProgramsRouteSessionAndItineraryWorkOnTheCoresSession) {
    const ComponentFactories program = ComponentFactories::program();
    // Only the route session and handler 405 go back to the program's makers. They are taken from
    // a fresh table, as the fixture has overwritten the rows of its own.
    table.routeSession = program.routeSession;
    table.handlerRow(405)->make = program.handlerRow(405)->make;
    make();
    auto* route = dynamic_cast<RouteSession*>(core->createHandler(400));
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->mainLoop(), core->mainLoop());
    EXPECT_EQ(&route->session(), core->navSession());
    EXPECT_NE(dynamic_cast<ItineraryHandler*>(core->createHandler(405)), nullptr);
}

// The program's renderer works over the core: the device's display scale, the core's scheduler
// and images; the route session lays it out for its guidance view and hands it on from there.
// A table without a renderer maker gives a main loop without a renderer.
TEST_F(CoreStartupTest, TheProgramsRendererWorksOverTheCoresServices) {
    // Set before the core is built, so that the renderer's services can report this value as their
    // display scale.
    device.displayDpi = 192;
    table.routeSession = ComponentFactories::program().routeSession;
    make();
    core->start(0);
    auto* renderer = dynamic_cast<Renderer*>(core->mainLoop()->renderer());
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->services().displayScale(), 192);
    EXPECT_EQ(renderer->scheduler(), &core->scheduler());
    auto* route = dynamic_cast<RouteSession*>(core->createHandler(400));
    ASSERT_NE(route, nullptr);
    // The size has to be known before the look-up below, which lays the view out; the width of 240
    // and height of 200 are then read back from the renderer's view.
    route->setViewSize(240, 200, false);
    (void)route->lookupRouteScreen(0, 0);
    EXPECT_EQ(route->mapView(), renderer);
    ASSERT_NE(renderer->view(), nullptr);
    EXPECT_EQ(renderer->view()->width(), 240);
    EXPECT_EQ(renderer->view()->height(), 200);
    // Ends the first core before the second is built; the renderer and route pointers above must
    // not be used from here on.
    core.reset();

    table.renderer = nullptr;
    make();
    core->start(0);
    EXPECT_EQ(core->mainLoop()->renderer(), nullptr);
}

TEST_F(CoreStartupTest, LanguageScreenOpensOnce) {
    // Two languages, mode 5 and no choice by network: the same combination that leads to the
    // language screen in the table of cases above.
    ItemWriter items;
    items.int32(12)
        .byte(1)
        .int32(31)
        .int32(2)
        .str("en")
        .str("de")
        .int32(32)
        .int32(5)
        .int32(78)
        .byte(0);
    services.files().put(String("res/customization.bin"), items.bytes());
    make();
    log.clear();
    core->chooseStartLanguage();
    // Nothing yet at 90 ms, and one opening by 110 ms. The further second shows that the delayed
    // opening is not repeated.
    runFor(90);
    EXPECT_EQ(count("open 216"), 0);
    runFor(20);
    EXPECT_EQ(count("open 216"), 1);
    EXPECT_EQ(core->currentScreenId(), 216);
    runFor(1000);
    EXPECT_EQ(count("open 216"), 1);
}

TEST_F(CoreStartupTest, LoggerFollowsTheSettings) {
    struct Case {
        const char* name;
        bool console;
        const char* userName;
        int32_t output;
        int32_t mode;
        const char* logName;
    };
    // With a platform console the setting is overruled: output 3 would mean the file, yet the mode
    // is the console. An output the core does not know, such as 9, turns logging off. An empty
    // logName in a row means that the name is not checked.
    const Case cases[] = {
        {"platform console", true, "", 3, Logger::kModeConsole, ""},
        {"off", false, "anna", 0, Logger::kModeOff, ""},
        {"console", false, "anna", 1, Logger::kModeConsole, ""},
        {"upload, device name", false, "", 2, Logger::kModeUpload, "phone7_KelvorNav.log"},
        {"file", false, "anna", 3, Logger::kModeFile, "anna_KelvorNav.log"},
        {"unknown output", false, "anna", 9, Logger::kModeOff, ""},
    };
    device.deviceName = String("phone7");
    make();
    // All cases share one core, so this also shows that configureLogger() can be run again and
    // replaces the mode chosen before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.hasConsole = c.console;
        core->settings().setText(Settings::kTagUserName, String(c.userName));
        core->settings().setValue(Settings::kTagLogOutput, c.output);
        core->configureLogger();
        EXPECT_EQ(core->logger()->mode(), c.mode);
        if (c.logName[0] != '\0') {
            EXPECT_EQ(text(core->logger()->logName()), c.logName);
        }
        // An empty user name is filled with the device's name and stored in the settings, which is
        // where "phone7_KelvorNav.log" comes from.
        if (!c.console && c.userName[0] == '\0') {
            EXPECT_EQ(text(core->settings().text(Settings::kTagUserName)), "phone7");
        }
    }
}

// A language whose text pack is missing or unreadable shows the installation's English texts,
// from the start on, and the log names the pack; a language with a pack of its own shows that.
TEST_F(CoreStartupTest, AMissingOrUnreadableTextPackGivesTheEnglishTexts) {
    const std::vector<uint8_t> english = runtimePack("text_en.bin");
    // A table of its own, loaded from the same pack, gives the count and the text that the core's
    // table is measured against.
    TextTable englishTexts(nullptr);
    ASSERT_EQ(englishTexts.load(english.data(), static_cast<int32_t>(english.size())),
              TextTable::kOk);
    ASSERT_GT(englishTexts.textCount(), 0);
    constexpr int32_t kSomeText = 133;  // the language screen's title
    const String englishText = englishTexts.getText(kSomeText);
    ASSERT_GT(englishText.length(), 0);
    ItemWriter language;
    // Item 22 is appended to the real pack; the check after make() shows that it makes "fr" the
    // language from the start on.
    language.raw(runtimePack("customization.bin")).int32(22).str("fr");
    services.files().put(String("res/customization.bin"), language.bytes());
    make();
    ASSERT_TRUE(core->sessionConfig().uiLanguage().equals("fr"));
    EXPECT_EQ(core->textTable().textCount(), englishTexts.textCount());
    EXPECT_TRUE(core->textTable().getText(kSomeText).equals(englishText));

    // With a console the logger writes to standard output, where the test can capture it. The
    // level lets warnings through.
    services.hasConsole = true;
    core->settings().setValue(Settings::kTagLogLevel, kelvor::Log::kWarn);
    core->configureLogger();
    // A pack of one text, "Hallo", and packs that hold nothing usable.
    ItemWriter own;
    own.int32(0).int32(1).int32(0).raw({0, 5, 0, 5}).raw({'H', 'a', 'l', 'l', 'o'});
    ItemWriter none;
    none.int32(0).int32(0);
    // The first 12 bytes of the English pack: a file that is there but cannot be read to its end.
    const std::vector<uint8_t> cut(english.begin(), english.begin() + 12);
    struct Case {
        const char* name;
        std::optional<std::vector<uint8_t>> pack;  // res/text_fr.bin; none: missing
        const char* shown;                         // its text 0; null: the English texts shown
    };
    const Case cases[] = {
        {"missing", std::nullopt, nullptr},
        {"cut short", cut, nullptr},
        {"without a text", none.bytes(), nullptr},
        {"its own", own.bytes(), "Hallo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (void)services.files().remove(String("res/text_fr.bin"));
        // Each case first removes the file, so the missing pack is simply the case that puts
        // nothing back.
        if (c.pack) services.files().put(String("res/text_fr.bin"), *c.pack);
        // The capture starts before the language is set and ends after the scheduler has run, so
        // it also holds lines that are written later than the call itself.
        testing::internal::CaptureStdout();
        core->setLanguage(String("fr"));
        runFor(100);
        const std::string logged = testing::internal::GetCapturedStdout();
        if (c.shown == nullptr) {
            EXPECT_EQ(core->textTable().textCount(), englishTexts.textCount());
            EXPECT_TRUE(core->textTable().getText(kSomeText).equals(englishText));
            EXPECT_NE(logged.find("res/text_fr.bin is missing or unreadable"), std::string::npos)
                << logged;
        } else {
            EXPECT_EQ(text(core->textTable().getText(0)), c.shown);
            // The ids the pack lacks show the English texts, not empty ones.
            EXPECT_TRUE(core->textTable().getText(kSomeText).equals(englishText));
            // A pack that could be read must not be reported, even if it lacks most of the ids.
            EXPECT_EQ(logged, "");
        }
        EXPECT_EQ(core->textsStoodIn(), c.shown == nullptr);
    }
    // Without the English pack itself there is nothing to show in its place.
    services.fileFactory = [this] {
        // Every file opened from here on reads short, so neither the chosen pack nor the English
        // one can be loaded and the table ends up empty. Taking the factory away brings the texts
        // back on the next setLanguage().
        return std::make_unique<FaultyFile>(services.files(), FaultyFile::Fault::kShortRead);
    };
    core->setLanguage(String("en"));
    EXPECT_EQ(core->textTable().textCount(), 0);
    services.fileFactory = nullptr;
    core->setLanguage(String("en"));
    EXPECT_EQ(core->textTable().textCount(), englishTexts.textCount());
}

// A pack the English texts stood in for is fetched afresh at the start, though its version file
// says it is current, and its texts replace the English ones once it came.
TEST_F(CoreStartupTest, ALostTextPackIsFetchedAtTheStartAndShownOnceItCame) {
    ItemWriter items;
    items.int32(12).byte(1).int32(31).int32(2).str("en").str("de").int32(32).int32(1);
    services.files().put(String("res/customization.bin"), items.bytes());
    make();
    core->settings().setText(Settings::kTagUiLanguage, String("de"));
    // State 2 alone leads to the splash screen, as in the case "pack ready". Here the missing pack
    // has to outweigh it.
    core->settings().setValue(Settings::kTagLanguagePack, 2);
    (void)core->checkVersion();
    // No text_de.bin is among the files, so the English texts are shown and the core remembers
    // that they stand in.
    core->setLanguage(String("de"));
    ASSERT_TRUE(core->textsStoodIn());
    log.clear();
    core->chooseStartLanguage();
    runFor(100);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "sync de forced");

    ItemWriter own;
    own.int32(0).int32(1).int32(0).raw({0, 5, 0, 5}).raw({'H', 'a', 'l', 'l', 'o'});
    // The file is in place before the result is reported, because the core reads the texts again
    // in answer to that message.
    services.files().put(String("res/text_de.bin"), own.bytes());
    core->messageListener().onSyncResult(MessageListener::kPackUpdated);
    EXPECT_FALSE(core->textsStoodIn());
    EXPECT_EQ(text(core->textTable().getText(0)), "Hallo");

    // With its pack in place, the next start fetches nothing.
    log.clear();
    core->chooseStartLanguage();
    runFor(100);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "splash");
}

TEST_F(CoreStartupTest, CutSoundPackLeavesAnEmptyTable) {
    make();
    core->loadSounds();
    ASSERT_GT(core->soundTable()->clipNameCount(), 0);
    services.fileFactory = [this] {
        return std::make_unique<FaultyFile>(services.files(), FaultyFile::Fault::kShortRead);
    };
    // The second load must not leave the clips of the first one behind: a failed read gives an
    // empty table, which is still there to be asked.
    core->loadSounds();
    EXPECT_EQ(core->soundTable()->clipNameCount(), 0);
}

TEST_F(CoreStartupTest, ListenersStartOnce) {
    make();
    core->startListeners();
    // The cast turns the core's pointer into its listener base, the type under which the services
    // hold it.
    EXPECT_EQ(services.requestListener, static_cast<NavigationRequestListener*>(core.get()));
    // Emptied by hand, so that a second registration would show; the check below finds it still
    // null.
    services.requestListener = nullptr;
    core->startListeners();
    EXPECT_EQ(services.requestListener, nullptr);
}

TEST_F(CoreExitTest, SessionAuditHoldsTheUptime) {
    make();
    // 125,400 ms of uptime count as 125 whole seconds; the remaining 400 ms are dropped.
    services.advance(125'400);
    core->exitApplication(false);
    EXPECT_TRUE(core->isExiting());
    EXPECT_EQ(services.exitCount, 1);
    EXPECT_EQ(core->auditRecord()->sessionCounter(100), 125);
    EXPECT_EQ(core->auditRecord()->sessionCounter(102), 0);
    EXPECT_FALSE(services.files().bytes(String(AuditData::kSessionFile)).empty());
}

TEST_F(CoreExitTest, AskingShowsTheExitQuestion) {
    make();
    core->exitApplication(true);
    EXPECT_EQ(services.exitCount, 0);
    ASSERT_EQ(common->questions.size(), 1u);
    const std::string& question = common->questions.front();
    EXPECT_FALSE(question.empty());
    // The text holds the mark <app_name>, which must have been replaced by the application's name
    // before the question is shown.
    EXPECT_EQ(question.find("<app_name>"), std::string::npos);
    EXPECT_NE(question.find(text(core->sessionConfig().applicationName())), std::string::npos);
    // Asked, nothing has ended yet: the answer No leaves no session audit saved as ended.
    EXPECT_FALSE(core->isExiting());
    EXPECT_FALSE(services.files().contains(String(AuditData::kSessionFile)));
}

TEST_F(CoreExitTest, StackLetsGoOfScreensBeforeTheRegistryDeletesThem) {
    make();
    core->start(0);
    // Three screens are put on show one after the other, so the stack is filled when the core
    // goes. Guidance is left active as well, so that the end of the core is also tried in that
    // state.
    core->showScreen(core->createComponent(100, nullptr));
    core->showScreen(core->createComponent(400, nullptr));
    core->showScreen(core->createComponent(5, nullptr));
    core->navSession()->guidanceActive = 1;
    core.reset();
    // Every screen saw an empty stack as it went (a freed screen on the stack would have been
    // read by the sanitizer).
    int32_t deleted = 0;
    for (const std::string& entry : log) {
        if (entry.rfind("~s", 0) == 0) {
            ++deleted;
            // -99999 is the answer of previousScreenId() for an empty stack. Any other number
            // would mean that the registry deleted a screen while the stack still pointed to one.
            EXPECT_NE(entry.find("top -99999"), std::string::npos) << entry;
        }
    }
    // Without a lower bound the loop would also pass if no screen had logged its end.
    EXPECT_GE(deleted, 5);
}

TEST_F(CoreSlotsTest, ShowScreenByIdGoesBackOrUnwindsToTheMenu) {
    make();
    core->start(0);
    core->showScreen(core->createComponent(100, nullptr));
    core->showScreen(core->createComponent(5, nullptr));
    core->showScreen(core->createComponent(101, nullptr));
    // Screen 5 is still on the stack of 100, 5 and 101, so the core goes back to it and drops 101.
    // previousScreenId() reads the top of the stack, which is now the shown screen itself, hence 5
    // twice.
    core->showScreenById(5);
    EXPECT_EQ(core->currentScreenId(), 5);
    EXPECT_EQ(core->previousScreenId(), 5);
    // 110 is not on the stack, so everything above the menu is unwound and 110 is put on top: 100
    // and 110, two screens, with 5 gone.
    core->showScreenById(110);
    EXPECT_EQ(core->currentScreenId(), 110);
    ASSERT_EQ(core->screenStack()->count(), 2);
    EXPECT_EQ(core->screenStack()->screenAt(0)->screenId(), 100);
}

TEST_F(CoreSlotsTest, ResetScreensPutsTheMenuBack) {
    struct Case {
        bool withRoute;
        bool pushOnly;
        int32_t current;
        int32_t count;
    };
    // Screen 300 has a stub maker: with the route flag it opens over the menu.
    const Case cases[] = {
        {false, false, 100, 1},
        {false, true, NavigatorCore::kNoScreen, 1},
        {true, false, 300, 2},
    };
    make();
    core->start(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.withRoute) + std::to_string(c.pushOnly));
        // The core is shared by the cases, so each one first shows another screen to give the
        // reset something to clear away.
        core->showScreen(core->createComponent(5, nullptr));
        core->resetScreens(c.withRoute, c.pushOnly);
        EXPECT_EQ(core->currentScreenId(), c.current);
        EXPECT_EQ(core->screenStack()->count(), c.count);
        EXPECT_EQ(core->screenStack()->screenAt(0)->screenId(), 100);
    }
}

TEST_F(CoreSlotsTest, RouteSessionAnswersItsScreensOutsidePlanningMode1) {
    struct Case {
        int32_t mode;
        bool asked;
        Log expected;  // "open" is the test core's own entry
    };
    // In mode 1 the route session is not asked at all: both look-ups give null and only the test
    // core's own "open 405" is logged. In mode 2 the ids 404, 800 and 405 reach it together with
    // the value passed along.
    const Case cases[] = {
        {1, false, {"open 405"}},
        {2, true, {"lookup 404 7", "lookup 800 8", "open 405", "show 405 9"}},
    };
    make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        core->setRoutePlanningMode(c.mode);
        log.clear();
        EXPECT_EQ(core->getComponent(404, 7) != nullptr, c.asked);
        EXPECT_EQ(core->getComponent(800, 8) != nullptr, c.asked);
        core->openScreen(405, 9);
        EXPECT_EQ(log, c.expected);
        // Any other id is the registry's.
        EXPECT_EQ(core->getComponent(101, 0)->screenId(), 101);
        // The stub's showRouteScreen() only logs, so opening 405 leaves no current screen in
        // either mode.
        EXPECT_EQ(core->currentScreenId(), NavigatorCore::kNoScreen);
    }
}

TEST_F(CoreSlotsTest, NavigationViewIsTheRouteSessionsTrafficView) {
    for (const bool online : {false, true}) {
        SCOPED_TRACE(online);
        ItemWriter items;
        items.int32(2).byte(online ? 1 : 0);
        services.files().put(String("res/customization.bin"), items.bytes());
        make();
        log.clear();
        // A first argument of 0 does nothing, with item 2 on or off.
        core->showNavigationView(0, 3);
        EXPECT_TRUE(log.empty());
        core->showNavigationView(1, 3);
        EXPECT_EQ(log, online ? Log{"lookup 800 3"} : Log{});
        // The look-up asks for 800, but the stub hands out its one screen with the id 404, and
        // this is the one the core shows.
        EXPECT_EQ(core->currentScreenId(), online ? 404 : NavigatorCore::kNoScreen);
        // Takes the shown screen away before the core ends; it belongs to the route session's
        // handler, not to the stack.
        core->resetScreens(false, true);
        core.reset();
    }
}

TEST_F(CoreSlotsTest, ConnectionChoiceShowsTheListOnlyWhenConfigured) {
    // The fixture has put a stub in every handler row, so the real connection choice has to be put
    // back before make().
    table.handlerRow(ConnectionChoiceHandler::kHandlerId)->make = [](NavigatorCore& c, int32_t id) {
        return std::make_unique<ConnectionChoiceHandler>(c, id);
    };
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        ItemWriter items;
        items.int32(CustomizationDefaults::kItemConnectionChoice).byte(allowed ? 1 : 0);
        services.files().put(String("res/customization.bin"), items.bytes());
        make();
        // The return value tells whether the list was opened. Without permission nothing is shown
        // and the current screen stays as it was.
        EXPECT_EQ(core->chooseConnection(), allowed);
        EXPECT_EQ(core->currentScreenId(),
                  allowed ? ConnectionChoiceHandler::kScreenId : NavigatorCore::kNoScreen);
        core->resetScreens(false, true);
        core.reset();
    }
}

TEST_F(CoreSlotsTest, CurrentFixByAgeAndCount) {
    struct Case {
        const char* name;
        bool hasFix;
        uint32_t ageMs;
        int32_t fixCount;
        bool showStatus;
        bool valid;
        bool statusShown;
    };
    // In this order: a valid answer comes before the case without any fix.
    const Case cases[] = {
        {"fresh", true, 3000, 1, true, true, false},
        {"no fix at all after a valid one", false, 0, 1, false, false, false},
        {"too old, quiet", true, 11000, 1, false, false, false},
        {"too old, status", true, 11000, 1, true, false, true},
        {"no fix taken yet", true, 0, 0, true, false, true},
    };
    make();
    services.setUptime(100000);
    ASSERT_NE(core->navSession()->startLocation.get(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that a fix from the case before cannot answer for one that has
        // none.
        core->navSession()->lastFix.reset();
        if (c.hasFix) {
            GpsFix fix;
            fix.latitude = 52500000;
            fix.longitude = 13400000;
            fix.status = GpsFix::kStatusValid;
            // The stamp is on the services' clock, set to 100000 above: an age of 3000 ms gives
            // 97000.
            fix.stamp = static_cast<int32_t>(100000 - c.ageMs);
            core->navSession()->lastFix = fix;
        }
        core->navSession()->fixCount = c.fixCount;
        log.clear();
        EXPECT_EQ(core->getCurrentFix(10, c.showStatus, 1), c.valid);
        EXPECT_EQ(count("status"), c.statusShown ? 1 : 0);
        if (c.valid) {
            // An accepted fix is also written to the session's start location, not just reported
            // as valid.
            EXPECT_EQ(core->navSession()->startLocation->latitude, 52500000);
            EXPECT_EQ(core->navSession()->startLocation->longitude, 13400000);
        }
    }
}

// Counts the starts of the position source.
class RecordingSource : public PositionSource {
public:
    void start() override { ++starts; }
    void stop() override {}
    bool isAvailable() const override { return true; }
    uint32_t getFix(GpsFix&) override { return 0; }
    uint32_t fixCount() override { return 0; }
    int32_t sourceKind() const override { return kKindNone; }

    int32_t starts = 0;
};

TEST_F(CoreSlotsTest, AChosenGpsTurnsTheTestDriveOffAndRebuildsTheSourceLeavingRestartsIt) {
    make();
    auto source = std::make_unique<RecordingSource>();
    // Taken before the source is moved into the session. It stays usable because a choice only
    // marks the source as changed and leaves the object in place.
    RecordingSource* seen = source.get();
    core->settings().setValue(Settings::kTagTestDrive, 1);
    core->settings().setCopiedFlag(true);
    (void)core->settings().save();
    core->setSessionFlag(false, 7);  // without a source: nothing to start
    core->navSession()->positionSource = std::move(source);
    // Leaving the set-up without a choice: the source reads again, nothing else changes.
    core->setSessionFlag(false, 5);
    EXPECT_EQ(seen->starts, 1);
    EXPECT_FALSE(core->settings().isDirty());
    EXPECT_FALSE(core->navSession()->sourceChanged);
    EXPECT_TRUE(core->settings().flag(Settings::kTagTestDrive));
    // A choice: the main loop builds the GPS reader on its next turn, without the test drive.
    core->setSessionFlag(true, 9);
    EXPECT_TRUE(core->navSession()->sourceChanged);
    EXPECT_FALSE(core->settings().flag(Settings::kTagTestDrive));
    EXPECT_TRUE(core->settings().copiedFlag());
    EXPECT_TRUE(core->settings().isDirty());
    // Still one start: a choice leaves the old source alone, as it is to be replaced anyway.
    EXPECT_EQ(seen->starts, 1);
}

TEST_F(CoreSlotsTest, MainLoopTimeStampNeedsTheIdleTime) {
    // Item 77 is the idle time after which the main loop closes the network session; each
    // stamp of user activity lets it close again once that time has passed.
    struct Case {
        int32_t idleMs;
        int32_t closedBeforeStamp;
        int32_t closedAfterStamp;
    };
    // With 5000 ms the session is closed once within the first 6000 ms, then not again until the
    // stamp allows it and another 6000 ms have passed, which makes two. An idle time of 0 switches
    // the closing off.
    const Case cases[] = {{0, 0, 0}, {5000, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idleMs);
        ItemWriter items;
        items.int32(77).int32(c.idleMs);
        services.files().put(String("res/customization.bin"), items.bytes());
        // The counter belongs to the services, which outlive the cores, so each case begins by
        // setting it back.
        services.networkSessionsClosed = 0;
        make();
        core->start(0);
        runFor(6000);
        EXPECT_EQ(services.networkSessionsClosed, c.closedBeforeStamp);
        core->stampMainLoopTime();
        runFor(6000);
        EXPECT_EQ(services.networkSessionsClosed, c.closedAfterStamp);
        core.reset();
    }
}

TEST_F(CoreSlotsTest, RoadNameClipsComeFromTheRoute) {
    test::Graph graph = test::straightRoad();
    // Segment 1 has two names of different kinds, and only the first of them gets a clip, of 500
    // bytes.
    graph.segments[1].names = {test::name("Elm Street", 0), test::name("B 7", 1)};
    graph.segments[1].names[0].clip = std::vector<uint8_t>(500, 0x11);
    RouteRecordWriter writer(graph);
    std::vector<test::Bytes> blocks;
    ASSERT_EQ(writer.dataBlocks(10, blocks), RouteRecordWriter::kOk);
    make();
    RouteData& route = *core->navSession()->route;
    // The header record goes in before the data blocks, and each record has to be taken, or the
    // look-ups below would run on an incomplete route.
    ASSERT_EQ(route.receiveRecord(RouteData::kHeaderRecord, writer.header()), RouteData::kTaken);
    for (const test::Bytes& block : blocks) {
        ASSERT_EQ(route.receiveRecord(RouteData::kDataBlock, block), RouteData::kTaken);
    }
    core->sessionConfig().setClipTiming(250, 28000);
    struct Case {
        const char* name;
        uint32_t soundId;
        int32_t length;
    };
    const Case cases[] = {
        {"recorded name", 0x01000002, 500},           {"name without a clip", 0x01000001, 0},
        {"element kind with no clip", 0x01010002, 0}, {"no element of that kind", 0x01030002, 0},
        {"segment not in the route", 0x01000009, 0},  {"not a road-name id", 0x02000002, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With 250 per byte and a fixed part of 28000, the clip of 500 bytes lasts (28000 +
        // 125000) / 1000 = 153 ms. Without a clip the duration is 0, and the fixed part is not
        // counted either.
        const auto id = static_cast<int32_t>(c.soundId);
        // (fixed + per byte x bytes) / 1000, in ms.
        EXPECT_EQ(core->getSegmentClipDuration(id), c.length > 0 ? (28000 + 250 * 500) / 1000 : 0);
        const int32_t before = core->auditRecord()->counter(6);
        const uint8_t* data = nullptr;
        // Starts at -1, so that a length of 0 shows the call has written it.
        int32_t length = -1;
        core->getSegmentClip(id, data, length);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(data != nullptr, c.length > 0);
        // Counter 6 goes up by one for a clip that was delivered and stays put for a request that
        // found none.
        EXPECT_EQ(core->auditRecord()->counter(6), before + (c.length > 0 ? 1 : 0));
    }
}

TEST_F(CoreSlotsTest, PlaySoundNeedsTheSecondPhase) {
    make();
    EXPECT_EQ(core->playSound(0), 0);
}

// A player that plays one prompt at a time and stays busy with it.
class OnePromptPlayer final : public SoundPlayer {
public:
    bool isIdle() const override { return !busy; }
    void setMuted(bool) override {}
    [[nodiscard]] bool play(std::span<const int32_t>) override {
        // A busy player refuses, which the core has to pass on as 0; the prompt is not kept for
        // later.
        if (busy) {
            return false;
        }
        busy = true;
        return true;
    }
    bool isMuted() const override { return false; }

    bool busy = false;
};

TEST_F(CoreSlotsTest, APromptIsPlayedOnlyByAnIdlePlayer) {
    OnePromptPlayer* player = nullptr;
    // The factory keeps a pointer to the player it hands over, so the test can later say that the
    // prompt has ended.
    services.mediaPlayerFactory = [&player]() -> std::unique_ptr<SoundPlayer> {
        auto made = std::make_unique<OnePromptPlayer>();
        player = made.get();
        return made;
    };
    make();
    const std::vector<int32_t> prompt{0, 1};
    EXPECT_EQ(core->playPrompt(prompt), 0);  // no player before the second phase
    core->start(0);
    ASSERT_NE(player, nullptr);
    EXPECT_NE(core->playPrompt(prompt), 0);
    EXPECT_EQ(core->playPrompt(prompt), 0);  // busy with the first
    // Stands for the end of the first prompt, after which the player takes the next one.
    player->busy = false;
    EXPECT_NE(core->playPrompt(prompt), 0);
}

TEST_F(CoreSlotsTest, TestDriveSpeedStaysWithinItsBounds) {
    make();
    core->changeTestDriveSpeed(true);  // no test drive: nothing to change
    // The drive is built by hand and placed in the session, so the speed can be changed without a
    // route being driven.
    RouteData route(services);
    ProjectionHelper projection;
    auto drive = std::make_unique<TestDriveSource>(route, services, projection);
    TestDriveSource* seen = drive.get();
    core->navSession()->positionSource = std::move(drive);
    core->changeTestDriveSpeed(true);
    EXPECT_EQ(seen->speedFactor(), 200);
    // Each step doubles or halves the factor. From 200 it reaches 3200 after four steps up and
    // stays there; from 3200 it reaches 25 after seven steps down. Ten steps each way therefore
    // run into the bound, and the last step up gives 50, so the factor does not stick at the lower
    // one.
    for (int32_t i = 0; i < 10; ++i) {
        core->changeTestDriveSpeed(true);
    }
    EXPECT_EQ(seen->speedFactor(), 3200);
    for (int32_t i = 0; i < 10; ++i) {
        core->changeTestDriveSpeed(false);
    }
    EXPECT_EQ(seen->speedFactor(), 25);
    core->changeTestDriveSpeed(true);
    EXPECT_EQ(seen->speedFactor(), 50);
}

TEST_F(CoreSlotsTest, CdeckStreamNeedsTheBundleAndContentKind) {
    make();
    // Before the second phase there is no resource bundle.
    EXPECT_EQ(core->openCdeckStream(String("main")), nullptr);
    core->start(0);
    for (const int32_t state : {0, 2, 3, 4, 5}) {
        SCOPED_TRACE(state);
        core->setContentState(state);
        // The stub loader opens a stream for any name, so a null here comes from the content state
        // alone: only 3 and 4 let the request through.
        EXPECT_EQ(core->openCdeckStream(String("main")) != nullptr, state == 3 || state == 4);
    }
}

TEST_F(CoreSlotsTest, CdeckImageIsAskedByTheLowerCasedName) {
    make();
    log.clear();
    SharedRef<Image> image;
    core->getCdeckImage(image, String("Logo_Big"));
    // Before start() there is no bundle to ask, so the request ends without an entry in the log.
    EXPECT_TRUE(log.empty());
    core->start(0);
    log.clear();
    core->getCdeckImage(image, String("Logo_Big"));
    EXPECT_EQ(log, Log{"image logo_big"});
}

TEST_F(CoreSlotsTest, CurrentScreenComparesIdAndClass) {
    make();
    // Both screens carry the id 2001 and differ only in their class, so comparing ids alone would
    // take the second for the current one.
    StubScreen listA(*core, 2001, log);
    OtherStubScreen listB(*core, 2001, log);
    core->showScreen(&listA);
    EXPECT_TRUE(core->isCurrentScreen(&listA));
    EXPECT_FALSE(core->isCurrentScreen(&listB));
    // The two screens are locals and the core outlives them in the fixture, so it has to let go of
    // them before this test returns.
    core->resetScreens(false, false);
}

}  // namespace
}  // namespace kelvor
