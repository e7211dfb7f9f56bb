#pragma once
// The resource packs the stand-in server hands out: the files of its own res/ folder (with the
// sound clips of its s/ subfolder in the sound pack, and the pictures under i/ as the image
// pack), grouped into packs by name, each pack with a version made from its files' names and
// bytes (so a client whose stored version differs gets the pack). One pack can be marked newer,
// so that even a current client fetches it again.

#include <cstdint>
#include <string>
#include <vector>

namespace kelvor {

class PackStore {
public:
    struct File {
        std::string name;  // as the client stores it under res/
        std::vector<uint8_t> bytes;
    };
    struct Pack {
        std::string name;
        std::string version;
        std::vector<File> files;
    };

    // A file larger than this is not handed out: it would not fit one answer.
    static constexpr int64_t kMaxFileBytes = 3 * 1024 * 1024;

    // Reads the packs of folder (missing folder: no packs); newerPack (may be empty) gets a
    // version above the one its files give.
    PackStore(const std::string& folder, const std::string& newerPack);

    // The pack of that name for a client of that language; null when the folder holds none.
    const Pack* find(const std::string& name, const std::string& language) const;

private:
    std::vector<Pack> packs_;
};

}  // namespace kelvor
