// A NavigatorCore for the tests of screens, widgets and handlers: it records every operation
// called on it, with its arguments, in order (compared as text), answers from values the test
// sets (screens and images by id), and holds what the real core holds for everyone: a text
// table made from a small TSV, the configuration (FakeUiConfig), a scheduler on the clock of
// its FakeSysServices, those services, the real text formatter over them and a recording log.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/api/NavigatorCore.h"
#include "foundation/Scheduler.h"
#include "foundation/SharedRef.h"
#include "foundation/TextTable.h"
#include "platform/Image.h"
#include "tests/support/FakeSysServices.h"
#include "tests/support/FakeUiConfig.h"
#include "tests/support/RecordingLog.h"
#include "ui/text/TextFormatter.h"

namespace kelvor {

class FakeCore : public NavigatorCore {
public:
    // The texts every FakeCore starts with (ids 0..3: "OK", "Back", "Menu", "Select").
    static const std::string_view kDefaultTexts;

    FakeCore();
    ~FakeCore() override;

    FakeCore(const FakeCore&) = delete;
    FakeCore& operator=(const FakeCore&) = delete;

    // Replaces the texts by those of a TSV ("<id><TAB><text>" lines, as the text packs' sources).
    // False (the texts unchanged) when the TSV does not build; error() tells why.
    [[nodiscard]] bool setTexts(std::string_view tsv);
    const std::string& error() const { return error_; }

    // The recorded calls as lines, each ended by a newline, such as
    // "openScreen(101,0)\nshowTextHistory(2,7,\"abc\",listener)\n".
    std::string callText() const;
    // A text as it appears in a recorded call: quoted UTF-8, or null.
    static std::string quoted(const String& text);

    // Public so that tests set them; the services come first, as the scheduler runs on them.
    FakeSysServices services;
    FakeUiConfig config;
    // Recorded calls, one line each.
    std::vector<std::string> calls;
    // Answers.
    SysCanvas* canvas = nullptr;
    bool goBackAnswer = true;
    std::map<int32_t, UiComponent*> components;
    std::map<int32_t, SharedRef<Image>> images;
    // By lower-cased name.
    std::map<std::string, SharedRef<Image>> cdeckImages;
    // What was logged through log().
    RecordingLog records;
    // The listener of the last showTextHistory; null before.
    TextHistoryListener* historyListener = nullptr;

    SysCanvas* getCanvas() override;
    void exitApplication(bool ask) override;
    void forwardToStack(int32_t forward) override;
    bool goBack(int32_t n) override;
    UiComponent* getComponent(int32_t id, int32_t value) override;
    void openScreen(int32_t id, int32_t value) override;
    void openSettingsActionsDefault(int32_t value) override;
    void clearStatusText() override;
    void openPositionInfo(int32_t value) override;
    void goHomeConfirmed(int32_t value) override;
    void openDeveloperSettings() override;
    void showTextHistory(int32_t kind, int32_t value, const String& text,
                         TextHistoryListener* listener) override;
    void storeTextHistory(int32_t kind, const String& text) override;
    void saveTextHistory(int32_t first, int32_t second) override;
    void getImage(SharedRef<Image>& out, int32_t imageId, int32_t variant) override;
    void getImageDefault(SharedRef<Image>& out, int32_t imageId) override;
    void getCdeckImage(SharedRef<Image>& out, const String& name) override;
    void stampMainLoopTime() override;

    const TextTable& textTable() const override { return texts_; }
    const UiConfig& uiConfig() const override { return config; }
    Scheduler& scheduler() override { return scheduler_; }
    SysServices& sysServices() override { return services; }
    Log& log() override { return records; }
    TextFormatter& textFormatter() override { return formatter_; }

private:
    void record(const char* name, std::initializer_list<std::string> arguments);

    Scheduler scheduler_;
    TextTable texts_;
    TextFormatter formatter_;
    std::string error_;
};

}  // namespace kelvor
