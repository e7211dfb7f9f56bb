#pragma once
// What the guidance tests share: fixed texts by id, the English sound pack that the build lays
// in the runtime tree, and a context that hands both to the guidance engine.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/String.h"
#include "foundation/TextSource.h"
#include "guidance/GuidanceContext.h"
#include "guidance/SoundTable.h"

namespace kelvor::test {

class FixedTexts : public TextSource {
public:
    FixedTexts() {
        texts_ = {{552, "north"},
                  {554, "east"},
                  {556, "south"},
                  {558, "west"},
                  {581, "You have arrived."},
                  {591, "Route <target>"},
                  {592, "towards"}};
    }
    String getText(int32_t id) const override {
        const auto found = texts_.find(id);
        return found == texts_.end() ? String() : String(found->second.c_str());
    }
    void set(int32_t id, const char* text) { texts_[id] = text; }
    void remove(int32_t id) { texts_.erase(id); }

private:
    std::map<int32_t, std::string> texts_;
};

// The English pack, or null when the build laid none.
inline std::unique_ptr<SoundTable> englishPack() {
    std::ifstream in(std::string(KELVOR_RUNTIME_ROOT) + "/res/sound.bin", std::ios::binary);
    if (!in) {
        return nullptr;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    auto table = std::make_unique<SoundTable>(1, nullptr, 250, 28000);
    if (table->loadPack(bytes.data(), static_cast<int32_t>(bytes.size())) != SoundTable::kOk) {
        return nullptr;
    }
    table->setLanguage(String("enus"));
    return table;
}

inline std::string narrow(const String& text) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    return bytes ? std::string(bytes.get()) : std::string("<null>");
}

// Clip names of sound ids; a recorded road name reads "road:<kind>:<segment>".
inline std::string clipNames(const SoundTable& sounds, const std::vector<int32_t>& ids) {
    std::string out;
    for (int32_t id : ids) {
        if (!out.empty()) {
            out += ' ';
        }
        if ((static_cast<uint32_t>(id) >> 24) == 1) {
            out += "road:" + std::to_string((id >> 16) & 0xff) + ":" + std::to_string(id & 0xffff);
        } else {
            out += narrow(sounds.clipPath(id));
        }
    }
    return out;
}

class TestContext : public GuidanceContext {
public:
    explicit TestContext(const SoundTable& sounds) : sounds_(sounds) {}
    const TextSource& texts() const override { return texts_; }
    const SoundTable& soundTable() const override { return sounds_; }
    int32_t poolParameter() const override { return 0x40000000; }
    bool eventWarningsEnabled() const override { return warnings; }

    FixedTexts texts_;
    bool warnings = true;

private:
    const SoundTable& sounds_;
};

}  // namespace kelvor::test
