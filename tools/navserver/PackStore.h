#pragma once
// The resource packs the stand-in server hands out: the files of its own res/ folder (with the
// sound clips of its s/ subfolder in the sound pack, and the pictures under i/ as the image
// pack), grouped into packs by name, each pack with a version made from its files' names and
// bytes (so a client whose stored version differs gets the pack). One pack can be marked newer,
// so that even a current client fetches it again. The packs of other languages than the folder's
// own (sounds, countries, point-of-interest categories, server-driven pages) lie in its
// language_packs/<language>/, each laid out as a phone's root (res/ with the pack's files); a
// client of such a language gets its own, a regional variant ("esmx") its language's ("es"), any
// other client, or one whose language lacks that pack, the folder's. The sound pack also carries
// the client's text pack, text_<language>.bin: the folder's file of that name, or of the variant's
// language, or else the English one under the client's name; a phone that changes language
// therefore finds its sound pack's version changed and gets its voice and its texts in one
// exchange.

#include <cstdint>
#include <memory>
#include <optional>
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
        // Shared with the store: the packs handed to each language share their files.
        std::vector<std::shared_ptr<const File>> files;
        // The clients' language the pack is for; empty: any language without a pack of its own.
        std::string language;
    };

    // A file larger than this is not handed out: it would not fit one answer.
    static constexpr int64_t kMaxFileBytes = 3 * 1024 * 1024;

    // Reads the packs of folder (missing folder: no packs); newerPack (may be empty) gets a
    // version above the one its files give.
    PackStore(const std::string& folder, const std::string& newerPack);

    // The pack of that name for a client of that language; none when the folder holds none.
    std::optional<Pack> find(const std::string& name, const std::string& language) const;

private:
    struct Stored {
        Pack pack;
        uint32_t hash = 0;  // of its files' names and bytes
        bool newer = false;
    };

    const Stored* stored(const std::string& name, const std::string& language) const;
    // The text pack a client of that language is handed, named for its language; null: none.
    std::shared_ptr<const File> textFor(const std::string& language) const;

    std::vector<Stored> packs_;
};

}  // namespace kelvor
