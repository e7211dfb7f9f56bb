// The real core against the stand-in server on loopback, from a fresh root: the first start
// fetches the basic packs the root lacks, the language pack mode and the session's background
// synchronisations fetch only what the server holds newer, and a pack the server cannot give
// leaves no version file behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/ComponentFactories.h"
#include "core/CustomizationDefaults.h"
#include "core/NavigatorCoreImpl.h"
#include "core/ResourceSync.h"
#include "core/ResourceSyncHandler.h"
#include "core/ServerRequestHandler.h"
#include "core/Settings.h"
#include "foundation/Scheduler.h"
#include "net/AuditRecord.h"
#include "net/NetRequest.h"
#include "net/NetworManager.h"
#include "net/SyncRequest.h"
#include "tests/support/FakeDeviceServices.h"
#include "tests/support/FakeSysServices.h"
#include "tests/support/NetFakes.h"
#include "tests/support/curl/CurlHttpRequest.h"
#include "tools/navserver/NavServer.h"
#include "ui/HandlerBase.h"
#include "ui/UiComponent.h"

namespace kelvor {
namespace {

namespace fs = std::filesystem;
using testing::textOf;

class StubHandler : public HandlerBase {
public:
    StubHandler(NavigatorCore& core, int32_t id) : HandlerBase(core, id) {}
};

class StubScreen : public UiComponent {
public:
    StubScreen(NavigatorCore& core, int32_t id) : UiComponent(core, id) {}
};

// The stand-in server's packs: one or two small files of each basic pack, a clip in the sound
// pack's subfolder, and a text pack that is not a basic pack.
struct PackFolder {
    PackFolder() {
        char pattern[] = "/tmp/kelvor-packs-XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made != nullptr ? made : "";
        for (const auto& [name, bytes] : files) {
            fs::create_directories(fs::path(path + "/" + name).parent_path());
            std::ofstream(path + "/" + name, std::ios::binary) << bytes;
        }
    }
    ~PackFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }

    std::string path;
    const std::vector<std::pair<std::string, std::string>> files = {
        {"i/menu.png", "IMG1"}, {"i/general/route.png", "IMG2"}, {"sound.bin", "SND"},
        {"s/turn.mp3", "MP3"},  {"countries.bin", "CTY"},        {"poi.bin", "POI"},
        {"text_en.bin", "TXT"},
    };
};

class BasicPacksEndToEndTest : public ::testing::Test {
protected:
    BasicPacksEndToEndTest() {
        table = ComponentFactories::program();
        for (ComponentFactories::HandlerRow& row : table.handlers) {
            if (!row.make) {
                row.make = [](NavigatorCore& c, int32_t id) -> std::unique_ptr<HandlerBase> {
                    return std::make_unique<StubHandler>(c, id);
                };
            }
        }
        auto screen = [](NavigatorCore& c, int32_t id, HandlerBase*) {
            return std::make_unique<StubScreen>(c, id);
        };
        for (ComponentFactories::ScreenRow& row : table.screens) {
            if (!row.make) row.make = screen;
        }
        table.confirmDialog = screen;
        table.progressScreen = screen;
        table.navigationMenu = screen;
        table.routeSession = nullptr;
        table.startScreen = [this](NavigatorCore& c) {
            ++startScreens;
            return std::make_unique<StubScreen>(c, kStartScreenId);
        };
    }
    ~BasicPacksEndToEndTest() override { stopCore(); }

    // A server on the pack folder; its URL goes into the settings file, as an installer's.
    void serve(const std::string& newerPack = "", const std::string& errorPack = "") {
        stopCore();
        if (server) server->stop();
        ServerOptions options;
        options.resFolder = packs.path;
        options.newerPack = newerPack;
        options.errorPack = errorPack;
        server = std::make_unique<NavServer>(options);
        const int32_t port = server->start();
        ASSERT_GT(port, 0);
        store([port](Settings& settings) {
            settings.setText(Settings::kTagServerUrl,
                             String(("http://127.0.0.1:" + std::to_string(port)).c_str()));
        });
    }
    // Changes the settings file as the next start reads it.
    void store(const std::function<void(Settings&)>& change) {
        stopCore();
        CustomizationDefaults config;
        Settings settings(config, services, services, &device);
        (void)settings.load();
        change(settings);
        settings.markDirty();
        ASSERT_TRUE(settings.save());
    }
    // The program's customization with the language choice (item 12) set or clear.
    void customize(bool languageChoice) {
        // Item 13 off: no choice after the session stands between it and its synchronisations.
        constexpr int32_t kItemChoiceAfterSession = 13;
        ByteStream out(16);
        ASSERT_EQ(out.writeInt(CustomizationDefaults::kItemLanguageChoice) |
                      out.writeByte(languageChoice ? 1 : 0) |
                      out.writeInt(kItemChoiceAfterSession) | out.writeByte(0),
                  ByteStream::kOk);
        services.files().put(
            String("res/customization.bin"),
            std::vector<uint8_t>(out.readPointer(), out.readPointer() + out.available()));
    }
    // A core made and initialised on the root: its start-up runs here.
    void startCore() {
        stopCore();
        startScreens = 0;
        core = std::make_unique<NavigatorCoreImpl>(device, table);
        core->init(services, 240, 320);
        transfers = std::make_unique<CurlTransfers>(core->scheduler());
        services.httpFactory = [this](HttpListener& listener, const String& url,
                                      ByteStream& response) {
            return transfers->create(listener, url, response);
        };
    }
    void stopCore() {
        core.reset();
        services.httpFactory = nullptr;
        transfers.reset();
    }

    // Runs the scheduler, the clock moving on 10 ms whenever nothing is due, until done holds
    // or 30 s of the clock have passed; each pass is followed by check.
    void runUntil(const std::function<bool()>& done, const std::function<void()>& check = {}) {
        const uint32_t start = services.GetUptimeMillis();
        while (!done() && services.GetUptimeMillis() - start < 30000) {
            if (core->scheduler().runPass() != 0) services.advance(10);
            if (check) check();
        }
    }
    // The sync request waiting in the queue: "pack=version ..."; empty when there is none.
    std::string queuedSync() const {
        const NetworManager* manager = core->networManager();
        for (int32_t i = 0; manager != nullptr && i < manager->pendingCount(); ++i) {
            const auto* sync =
                dynamic_cast<const SyncRequest*>(manager->pendingAt(i)->message().get());
            if (sync == nullptr) continue;
            std::string out;
            for (size_t k = 0; k < sync->names().size(); ++k) {
                if (!out.empty()) out += ' ';
                out += textOf(sync->names()[k]) + "=" + textOf(sync->versions()[k]);
            }
            return out;
        }
        return "";
    }
    std::vector<std::string> logged(const char* type) const {
        std::vector<std::string> lines;
        for (const std::string& line : server->requestLog()) {
            if (line.rfind(type, 0) == 0) lines.push_back(line);
        }
        return lines;
    }
    bool has(const char* path) { return services.files().contains(String(path)); }
    std::string version(const char* pack) {
        ResourceSync files(services);
        return textOf(files.readVersion(String(pack)));
    }
    bool anyVersionFile() {
        for (const char* pack : {"images", "sounds", "countries", "poi"}) {
            if (has(ResourceSync::versionPath(String(pack)).toMultiByte().get())) return true;
        }
        return false;
    }
    bool allPackFiles() {
        for (const char* path : {"res/i/menu.png", "res/i/general/route.png", "res/sound.bin",
                                 "res/s/turn.mp3", "res/countries.bin", "res/poi.bin"}) {
            if (!has(path)) return false;
        }
        return true;
    }
    // A first start against the server, run until the start screen shows.
    void firstStart() {
        startCore();
        runUntil([&] { return startScreens > 0; });
        ASSERT_EQ(startScreens, 1);
    }

    static constexpr int32_t kStartScreenId = -3;

    PackFolder packs;
    FakeSysServices services;
    FakeDeviceServices device;
    ComponentFactories table;
    std::unique_ptr<NavServer> server;
    std::unique_ptr<NavigatorCoreImpl> core;
    std::unique_ptr<CurlTransfers> transfers;
    int32_t startScreens = 0;
};

TEST_F(BasicPacksEndToEndTest, AFirstStartFetchesTheMissingBasicPacksThenShowsTheStartScreen) {
    ASSERT_FALSE(packs.path.empty());
    serve();
    customize(false);
    startCore();
    EXPECT_EQ(queuedSync(), "images= sounds= countries= poi=");
    EXPECT_EQ(core->currentScreenId(), NavigatorCoreImpl::kConfirmScreenId) << "the wait dialog";
    EXPECT_EQ(startScreens, 0);

    bool versionsEarly = false;
    runUntil([&] { return startScreens > 0; },
             [&] { versionsEarly = versionsEarly || (anyVersionFile() && !allPackFiles()); });
    ASSERT_EQ(startScreens, 1);
    EXPECT_FALSE(versionsEarly) << "a version file came before the pack's files";
    EXPECT_EQ(core->currentScreenId(), kStartScreenId);
    EXPECT_EQ(logged("type=11").size(), 1u);
    for (const auto& [name, bytes] : packs.files) {
        if (name == "text_en.bin") continue;  // not a basic pack
        EXPECT_EQ(services.files().text(String(("res/" + name).c_str())), bytes) << name;
    }
    for (const char* pack : {"images", "sounds", "countries", "poi"}) {
        EXPECT_EQ(version(pack).rfind("1.", 0), 0u) << pack << " " << version(pack);
    }
    EXPECT_FALSE(has("res/text_en.bin"));
    EXPECT_EQ(core->settings().value(Settings::kTagLanguagePack), 2);

    // Another client version at the next start: the check finds every pack and asks nothing.
    store([](Settings& settings) { settings.setText(Settings::kTagLastVersion, String("4.0")); });
    firstStart();
    EXPECT_TRUE(core->versionChanged());
    EXPECT_EQ(logged("type=11").size(), 1u);

    // With one pack missing only that one is asked for, though the server holds another newer.
    const std::string countries = version("countries");
    serve("countries");
    services.files().remove(String("res/poi.ver"));
    services.files().remove(String("res/poi.bin"));
    store([](Settings& settings) { settings.setText(Settings::kTagLastVersion, String("4.0")); });
    startCore();
    EXPECT_EQ(queuedSync(), "poi=");
    runUntil([&] { return startScreens > 0; });
    EXPECT_EQ(version("countries"), countries);
    EXPECT_EQ(services.files().text(String("res/poi.bin")), "POI");
    EXPECT_FALSE(version("poi").empty());
}

TEST_F(BasicPacksEndToEndTest, TheLanguagePackModeFetchesOnlyTheNewerPack) {
    ASSERT_FALSE(packs.path.empty());
    serve();
    customize(false);
    firstStart();
    std::string stored;
    for (const char* pack : {"images", "sounds", "countries", "poi"}) {
        stored += std::string(stored.empty() ? "" : " ") + pack + "=" + version(pack);
    }
    const std::string countries = version("countries");

    serve("countries");
    customize(true);
    store([](Settings& settings) {
        settings.setValue(Settings::kTagLanguagePack, 0);
        settings.setText(Settings::kTagUiLanguage, String("de"));
    });
    // The language's texts are on the phone: a pack that the English texts stand in for would
    // be fetched afresh with every other.
    const uint8_t oneText[] = {0, 0, 0, 0, 0, 0,   0,   1,   0,   0,  0,
                               0, 0, 5, 0, 5, 'S', 'a', 'l', 'u', 't'};
    services.files().put(String("res/text_de.bin"),
                         std::vector<uint8_t>(std::begin(oneText), std::end(oneText)));
    services.files().remove(String("res/sound.bin"));
    startCore();
    EXPECT_EQ(queuedSync(), stored);
    runUntil([&] { return startScreens > 0; });
    ASSERT_EQ(startScreens, 1);
    EXPECT_EQ(version("countries").rfind("2.", 0), 0u) << version("countries");
    EXPECT_FALSE(has("res/sound.bin")) << "a current pack is not sent again";
    const std::vector<std::string> syncs = logged("type=11");
    ASSERT_EQ(syncs.size(), 1u);
    EXPECT_NE(syncs[0].find("answers=15,16,end"), std::string::npos) << syncs[0];
    EXPECT_EQ(core->settings().value(Settings::kTagLanguagePack), 2);
    // The session audit names the language before and the one fetched.
    const String language = core->settings().text(Settings::kTagUiLanguage);
    ASSERT_GT(language.length(), 0);
    EXPECT_EQ(textOf(core->auditRecord()->sessionText(2)), textOf(language));
    EXPECT_EQ(textOf(core->auditRecord()->sessionText(3)), textOf(language));
}

TEST_F(BasicPacksEndToEndTest, TheSessionsSynchronisationsFetchOnlyTheNewerPack) {
    ASSERT_FALSE(packs.path.empty());
    serve();
    customize(false);
    firstStart();
    const std::string countries = version("countries");

    serve("images");
    startCore();
    runUntil([&] { return startScreens > 0; });
    EXPECT_TRUE(logged("type=11").empty()) << "the start-up check found every pack";
    auto* session =
        dynamic_cast<ServerRequestHandler*>(core->createHandler(ServerRequestHandler::kHandlerId));
    ASSERT_NE(session, nullptr);
    // The start screen's timer starts the second phase and the session: starting it here as
    // well would make the main screens twice while the first ones are on the stack.
    auto ended = [&] {
        for (int32_t i = 0; i < 3; ++i) {
            if (!session->sessionSync(i).currentMessage().isEmpty()) return false;
        }
        return logged("type=11").size() == 3;
    };
    runUntil(ended);
    ASSERT_TRUE(ended());
    EXPECT_EQ(version("images").rfind("2.", 0), 0u) << version("images");
    EXPECT_EQ(version("countries"), countries);
    const std::vector<std::string> types = [&] {
        std::vector<std::string> out;
        for (const std::string& line : server->requestLog()) out.push_back(line.substr(0, 7));
        return out;
    }();
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types[0], "type=8 ") << "the session first";
    int32_t withFiles = 0;
    for (const std::string& line : logged("type=11")) {
        withFiles += line.find("answers=15,16,16,end") != std::string::npos ? 1 : 0;
        EXPECT_TRUE(line.find("answers=15,end") != std::string::npos ||
                    line.find("answers=15,16,16,end") != std::string::npos)
            << line;
    }
    EXPECT_EQ(withFiles, 1) << "the two image files, once";
}

TEST_F(BasicPacksEndToEndTest, APackAnsweredWithAnErrorLeavesNoVersionFile) {
    ASSERT_FALSE(packs.path.empty());
    serve("", "poi");
    customize(false);
    startCore();
    auto* handler =
        dynamic_cast<ResourceSyncHandler*>(core->createHandler(ResourceSyncHandler::kHandlerId));
    ASSERT_NE(handler, nullptr);
    runUntil([&] { return handler->exchange().currentMessage().isEmpty(); });
    for (int32_t i = 0; i < 10; ++i) (void)core->scheduler().runPass();
    EXPECT_EQ(handler->exchange().state(), ResourceSync::kStateFailed);
    EXPECT_TRUE(has("res/countries.bin")) << "what came before the error stays";
    EXPECT_FALSE(anyVersionFile());
    EXPECT_EQ(startScreens, 0);
    EXPECT_NE(core->currentScreenId(), NavigatorCoreImpl::kConfirmScreenId);
}

}  // namespace
}  // namespace kelvor
