#include "tests/support/app/AppHarness.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "core/ComponentFactories.h"
#include "core/CustomizationDefaults.h"
#include "core/NavigatorCoreImpl.h"
#include "core/Settings.h"
#include "foundation/Scheduler.h"
#include "guidance/NavSession.h"
#include "guidance/PromptPlayer.h"
#include "guidance/SoundTable.h"
#include "platform/posix/PosixSysServices.h"
#include "platform/posix/SchedulerDriver.h"
#include "tests/support/curl/CurlHttpRequest.h"
#include "ui/CanvasMenu.h"
#include "ui/ScreenStack.h"
#include "ui/SysCanvas.h"
#include "ui/TextView.h"
#include "ui/UiComponent.h"

namespace kelvor {
namespace {

namespace fs = std::filesystem;

// The pack state that says the language pack is current.
constexpr int32_t kPackReady = 2;

ServerOptions serverOptions(const AppHarness::Display& display) {
    ServerOptions options;
    options.plannedRoutes = display.plannedRoutes;
    options.traffic = display.traffic;
    options.sessionNotice = display.sessionNotice;
    options.port = 0;
    options.worldSeed = AppHarness::kWorldSeed;
    options.resFolder = std::string(KELVOR_RUNTIME_ROOT) + "/res";
    return options;
}

// Plays a prompt for the length of its clips on the real clock, as the media player would, and
// appends its sound ids, with the route distance left when it started, to logs that outlive it.
class LoggingPromptPlayer final : public PromptPlayer {
public:
    LoggingPromptPlayer(const TimeServices& clock, FileServices& files, SoundTable& sounds,
                        std::shared_ptr<std::vector<std::vector<int32_t>>> log,
                        std::shared_ptr<std::vector<int32_t>> distances,
                        std::function<int32_t()> distanceLeft)
        : PromptPlayer(files, sounds, nullptr),
          clock_(clock),
          sounds_(sounds),
          log_(std::move(log)),
          distances_(std::move(distances)),
          distanceLeft_(std::move(distanceLeft)) {}

    bool isIdle() const override { return PromptPlayer::isIdle() || finished(); }
    [[nodiscard]] bool play(std::span<const int32_t> ids) override {
        if (!PromptPlayer::isIdle() && finished()) {
            onPlaybackDone();
        }
        return PromptPlayer::play(ids);
    }

protected:
    bool playClip(std::span<const int32_t> ids) override {
        log_->emplace_back(ids.begin(), ids.end());
        distances_->push_back(distanceLeft_());
        started_ = clock_.GetUptimeMillis();
        length_ = 0;
        for (const int32_t id : ids) {
            // A recorded road name lasts about as long as a spoken word or two.
            length_ +=
                (static_cast<uint32_t>(id) >> 24) == 1 ? kRoadNameMs : sounds_.durationOf(id);
        }
        return true;
    }
    void stopClip() override {}

private:
    static constexpr int32_t kRoadNameMs = 800;
    bool finished() const {
        return clock_.GetUptimeMillis() - started_ >= static_cast<uint32_t>(length_);
    }

    const TimeServices& clock_;
    const SoundTable& sounds_;
    std::shared_ptr<std::vector<std::vector<int32_t>>> log_;
    std::shared_ptr<std::vector<int32_t>> distances_;
    std::function<int32_t()> distanceLeft_;
    uint32_t started_ = 0;
    int32_t length_ = 0;
};

// The text of a drawn-text line of the recording graphics' log ("drawChars(\"abc\",1,2,3) ...");
// false for any other line.
bool drawnText(const std::string& op, std::string& text) {
    if (op.rfind("drawChars(\"", 0) != 0 && op.rfind("drawString(\"", 0) != 0 &&
        op.rfind("drawChar(\"", 0) != 0) {
        return false;
    }
    const size_t open = op.find("(\"") + 2;
    const size_t close = op.rfind("\",");
    if (close == std::string::npos || close < open) {
        return false;
    }
    text = op.substr(open, close - open);
    return !text.empty();
}

}  // namespace

AppHarness::AppHarness() : AppHarness(Display{}) {}

AppHarness::AppHarness(Display display)
    : display_(std::move(display)),
      server_(serverOptions(display_)),
      prompts_(std::make_shared<std::vector<std::vector<int32_t>>>()),
      promptDistances_(std::make_shared<std::vector<int32_t>>()) {
    port_ = server_.start();
    if (port_ <= 0) {
        setupError_ = "the stand-in server cannot listen";
        return;
    }
    if (!layRoot()) {
        return;
    }
    services_ =
        std::make_unique<HarnessServices>(root_, display_.width, display_.height, display_.drawing);
}

AppHarness::~AppHarness() {
    driver_.reset();
    if (services_ != nullptr) {
        services_->screenShowing = nullptr;
    }
    core_.reset();
    if (services_ != nullptr) {
        services_->httpFactory = nullptr;
    }
    transfers_.reset();
    services_.reset();
    server_.stop();
    if (!root_.empty()) {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
}

bool AppHarness::layRoot() {
    std::string pattern = (fs::temp_directory_path() / "kelvor-app-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        setupError_ = "no temporary root";
        return false;
    }
    root_ = pattern;
    std::error_code failure;
    // The packs the build made, with their version files; nothing of the user's, nor the other
    // languages' sound packs that only the server hands out.
    fs::copy(std::string(KELVOR_RUNTIME_ROOT) + "/res", root_ + "/res", fs::copy_options::recursive,
             failure);
    if (!failure) fs::remove_all(root_ + "/res/language_packs", failure);
    if (failure) {
        setupError_ = "cannot copy the build's packs: " + failure.message();
        return false;
    }
    if (!display_.customization.empty()) {
        std::ofstream items(root_ + "/res/customization.bin", std::ios::binary | std::ios::app);
        items.write(reinterpret_cast<const char*>(display_.customization.data()),
                    static_cast<std::streamsize>(display_.customization.size()));
        if (!items) {
            setupError_ = "cannot add to the customization";
            return false;
        }
    }
    PosixSysServices files(root_);
    CustomizationDefaults config;
    (void)config.loadCustomization(files);
    Settings settings(config, files, files, nullptr);
    settings.setText(Settings::kTagServerUrl,
                     String(("http://127.0.0.1:" + std::to_string(port_) + "/").c_str()));
    settings.setValue(Settings::kTagTestDrive, 1);
    // The language pack is current and this build ran before: start-up shows the start screen.
    settings.setValue(Settings::kTagLanguagePack, kPackReady);
    settings.setText(Settings::kTagLastVersion, settings.clientVersion());
    settings.setText(Settings::kTagLastBuild, settings.buildText());
    settings.markDirty();
    if (!settings.save()) {
        setupError_ = "cannot write the settings";
        return false;
    }
    return true;
}

bool AppHarness::start() {
    if (!ready() || core_ != nullptr) {
        return false;
    }
    // A phone with an equipment identity and a subscriber of a test network.
    device_.identityEntries = {DeviceEntry{7, String("350123451234560")},
                               DeviceEntry{9, String("001010123456789")}};
    device_.gpsChoiceText = String(u"");
    std::lock_guard<GlobalLock> lock(lock_);
    core_ = std::make_unique<NavigatorCoreImpl>(device_);
    transfers_.reset();
    services_->httpFactory = [this](HttpListener& listener, const String& url,
                                    ByteStream& response) -> std::unique_ptr<HttpRequest> {
        return transfers_ != nullptr ? transfers_->create(listener, url, response) : nullptr;
    };
    services_->mediaPlayerFactory = [this]() -> std::unique_ptr<SoundPlayer> {
        if (core_ == nullptr || core_->soundTable() == nullptr) {
            return nullptr;
        }
        return std::make_unique<LoggingPromptPlayer>(
            *services_, *services_, *core_->soundTable(), prompts_, promptDistances_, [this] {
                const NavSession* session = core_ != nullptr ? core_->navSession() : nullptr;
                return session != nullptr ? session->trackerStatus.remainingDistance : -1;
            });
    };
    // Every screen the stack makes current, also one that gives way within the same pass.
    services_->screenShowing = [this] {
        const ScreenStack* stack = core_ != nullptr ? core_->screenStack() : nullptr;
        if (stack != nullptr && stack->currentScreen() != nullptr) {
            noteScreen(stack->currentScreen()->screenId());
        }
    };
    core_->init(*services_, display_.width, display_.height);
    transfers_ = std::make_unique<CurlTransfers>(core_->scheduler());
    driver_ = std::make_unique<SchedulerDriver>(core_->scheduler(), lock_);
    observe();
    return true;
}

void AppHarness::press(int32_t code) {
    std::lock_guard<GlobalLock> lock(lock_);
    if (SysCanvas* canvas = core_ != nullptr ? core_->getCanvas() : nullptr) {
        (void)canvas->keyPressed(code);
    }
}

void AppHarness::release(int32_t code) {
    std::lock_guard<GlobalLock> lock(lock_);
    if (SysCanvas* canvas = core_ != nullptr ? core_->getCanvas() : nullptr) {
        (void)canvas->keyReleased(code);
    }
}

void AppHarness::key(int32_t code) {
    // A tap: the release is queued with the press, so that a slow pass after the press (a
    // loaded machine) cannot outlast the list's key-repeat delay and move the focus twice.
    press(code);
    release(code);
    settle();
}

void AppHarness::act(const std::function<void()>& action) {
    {
        std::lock_guard<GlobalLock> lock(lock_);
        action();
    }
    settle();
}

bool AppHarness::openMenu(uint32_t timeoutMs) {
    key(SysCanvas::kKeyLeftSoft);
    return runUntil(
        [&] {
            const CanvasMenu* menu = core_->getCanvas()->menuInUse();
            const auto* view = dynamic_cast<const TextView*>(menu);
            return menu != nullptr && menu->isOpen() && (view == nullptr || !view->isSliding());
        },
        timeoutMs);
}

void AppHarness::settle() {
    // A window's key messages come one at a time, with the scheduler's passes between them:
    // the work a key started (a focus moved, a text box handed to the next item) is done
    // before the next key or typed text comes.
    // The canvas takes one queued event per pass: a release still queued is work not done.
    (void)runUntil([&] { return settled(); }, kSettleLimitMs);
}

bool AppHarness::settled() const {
    const SysCanvas* canvas = core_->getCanvas();
    return (canvas == nullptr || canvas->queuedEvents() == 0) &&
           core_->scheduler().timeToNextWork(services_->GetUptimeMillis()) > 0;
}

void AppHarness::tap(int32_t x, int32_t y) {
    std::lock_guard<GlobalLock> lock(lock_);
    if (SysCanvas* canvas = core_ != nullptr ? core_->getCanvas() : nullptr) {
        (void)canvas->pointerPressed(x, y);
        (void)canvas->pointerReleased(x, y);
    }
}

bool AppHarness::type(const std::string& text) {
    // The box comes with the work of the keys before (a focus moved, a box handed to the next
    // item), which on a loaded machine may outlast settle's guard: the keys' work done and a
    // box being edited are waited for, so that the text lands in the box the keys led to.
    return runUntil([&] { return settled() && typeInto(text); }, kTypeLimitMs);
}

bool AppHarness::typeInto(const std::string& text) {
    for (auto it = services_->textBoxes.rbegin(); it != services_->textBoxes.rend(); ++it) {
        RecordingTextBox::State& box = **it;
        if (box.visible && box.focused) {
            box.text = String(text.c_str());
            return true;
        }
    }
    return false;
}

bool AppHarness::enterAddress(const std::string& city, const std::string& street, int32_t number) {
    if (!type(city)) {
        return false;
    }
    key(SysCanvas::kKeyDown);
    if (!type(street)) {
        return false;
    }
    for (int i = 0; i < 3; ++i) key(SysCanvas::kKeyDown);
    if (!type(std::to_string(number))) {
        return false;
    }
    key(SysCanvas::kKeyDown);
    return true;
}

int32_t AppHarness::currentScreenId() const {
    return screenIds_.empty() ? NavigatorCore::kNoScreen : screenIds_.back();
}

bool AppHarness::runUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
    if (driver_ == nullptr) {
        return false;
    }
    // Each pass ends in done, which is asked under the global lock after every pass.
    return driver_->runUntil(
        [&] {
            observe();
            return done();
        },
        timeoutMs);
}

bool AppHarness::waitForScreen(int32_t id, uint32_t timeoutMs) {
    return runUntil([&] { return currentScreenId() == id; }, timeoutMs);
}

bool AppHarness::waitForRequest(const std::string& type, uint32_t timeoutMs) {
    return runUntil(
        [&] {
            for (const std::string& line : server_.requestLog()) {
                if (line.rfind(type + " ", 0) == 0) return true;
            }
            return false;
        },
        timeoutMs);
}

bool AppHarness::waitForExit(uint32_t timeoutMs) {
    return runUntil([&] { return services_->exitCount > 0; }, timeoutMs);
}

bool AppHarness::waitForText(int32_t id, const std::string& part, uint32_t timeoutMs) {
    return runUntil([&] { return drawnOn(id, part); }, timeoutMs);
}

bool AppHarness::waitUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
    return runUntil(done, timeoutMs);
}

bool AppHarness::drawnOn(int32_t id, const std::string& part) const {
    const auto found = texts_.find(id);
    if (found == texts_.end()) return false;
    for (const std::string& text : found->second) {
        if (text.find(part) != std::string::npos) return true;
    }
    return false;
}

void AppHarness::noteScreen(int32_t id) {
    if (id != currentScreenId()) {
        screenIds_.push_back(id);
    }
}

void AppHarness::observe() {
    const int32_t id = core_->currentScreenId();
    noteScreen(id);
    if (services_->drawsElsewhere()) {
        if (display_.takeTexts) {
            for (std::string& text : display_.takeTexts()) {
                if (seenTexts_[id].insert(text).second) {
                    texts_[id].push_back(std::move(text));
                }
            }
        }
        return;
    }
    RecordingGraphics& buffer = services_->backBuffer();
    std::string text;
    for (const std::string& op : buffer.ops()) {
        if (drawnText(op, text) && seenTexts_[id].insert(text).second) {
            texts_[id].push_back(text);
        }
    }
    buffer.clearLog();
    if (buffer.flushCount() != lastFlushes_) {
        lastFlushes_ = buffer.flushCount();
        // The newest frame of each screen stands for it.
        (void)buffer.writePngIfAsked("screen-" + std::to_string(id));
    }
}

std::vector<std::string> AppHarness::textsOn(int32_t id) const {
    const auto found = texts_.find(id);
    return found != texts_.end() ? found->second : std::vector<std::string>();
}

std::vector<std::vector<int32_t>> AppHarness::prompts() const { return *prompts_; }

}  // namespace kelvor
