#include "tests/support/ui/FakeCore.h"

#include <memory>
#include <vector>

#include "tools/respack/TextPackBuilder.h"

namespace kelvor {

const std::string_view FakeCore::kDefaultTexts =
    "0\tOK\n"
    "1\tBack\n"
    "2\tMenu\n"
    "3\tSelect\n";

namespace {

std::string number(int32_t value) { return std::to_string(value); }

std::string pointer(const void* p, const char* name) { return p != nullptr ? name : "null"; }

}  // namespace

FakeCore::FakeCore() : scheduler_(services), formatter_(&texts_, config, services) {
    // The built-in texts always build; a failure would show in every test that reads one.
    (void)setTexts(kDefaultTexts);
}

FakeCore::~FakeCore() = default;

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

std::string FakeCore::callText() const {
    std::string out;
    for (const std::string& call : calls) {
        out += call;
        out += '\n';
    }
    return out;
}

std::string FakeCore::quoted(const String& text) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    return bytes ? "\"" + std::string(bytes.get()) + "\"" : "null";
}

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

void FakeCore::exitApplication(bool ask) { record("exitApplication", {number(ask ? 1 : 0)}); }

void FakeCore::forwardToStack(int32_t forward) { record("forwardToStack", {number(forward)}); }

bool FakeCore::goBack(int32_t n) {
    record("goBack", {number(n)});
    return goBackAnswer;
}

UiComponent* FakeCore::getComponent(int32_t id, int32_t value) {
    record("getComponent", {number(id), number(value)});
    const auto found = components.find(id);
    return found != components.end() ? found->second : nullptr;
}

void FakeCore::openScreen(int32_t id, int32_t value) {
    record("openScreen", {number(id), number(value)});
}

void FakeCore::openSettingsActionsDefault(int32_t value) {
    record("openSettingsActionsDefault", {number(value)});
}

void FakeCore::clearStatusText() { record("clearStatusText", {}); }

void FakeCore::openPositionInfo(int32_t value) { record("openPositionInfo", {number(value)}); }

void FakeCore::goHomeConfirmed(int32_t value) { record("goHomeConfirmed", {number(value)}); }

void FakeCore::openDeveloperSettings() { record("openDeveloperSettings", {}); }

void FakeCore::showTextHistory(int32_t kind, int32_t value, const String& text,
                               TextHistoryListener* listener) {
    record("showTextHistory",
           {number(kind), number(value), quoted(text), pointer(listener, "listener")});
    historyListener = listener;
}

void FakeCore::storeTextHistory(int32_t kind, const String& text) {
    record("storeTextHistory", {number(kind), quoted(text)});
}

void FakeCore::saveTextHistory(int32_t first, int32_t second) {
    record("saveTextHistory", {number(first), number(second)});
}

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

void FakeCore::getCdeckImage(SharedRef<Image>& out, const String& name) {
    record("getCdeckImage", {quoted(name)});
    const std::unique_ptr<char[]> key = name.toLowerCase().toMultiByte();
    const auto found = key ? cdeckImages.find(key.get()) : cdeckImages.end();
    out = found != cdeckImages.end() ? found->second : SharedRef<Image>();
}

void FakeCore::stampMainLoopTime() { record("stampMainLoopTime", {}); }

}  // namespace kelvor
