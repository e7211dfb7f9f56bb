#pragma once
// The resource packs the stand-in server hands out: the files of its own res/ folder (with the
// sound clips of its s/ subfolder in the sound pack, and the pictures under i/ as the image
// pack), grouped into packs by name, each pack with a version made from its files' names and
// bytes (so a client whose stored version differs gets the pack). One pack can be marked newer,
// so that even a current client fetches it again. The sound packs of other languages than the
// folder's own lie in its sound_packs/<language>/, each laid out as a phone's root (res/ with
// the pack's files); a client of such a language gets its own, any other client the folder's.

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
        // The clients' language the pack is for; empty: any language without a pack of its own.
        std::string language;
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
