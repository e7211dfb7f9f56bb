#include "tools/navserver/PackStore.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace kelvor {

namespace {

// Which files of the folder make up each pack: those whose names begin so. Text packs are one
// per language and are told apart by the client's language.
struct PackFiles {
    const char* pack;
    // Null: no file of the folder itself belongs to the pack.
    const char* prefix;
    // A subfolder whose files, in its own subfolders too, also belong to the pack (named
    // "<folder>/<path>", as the client keeps them under res/); null: none.
    const char* folder = nullptr;
};
// The client reads its pictures from res/i/ (in folders of their own, such as general/), so the
// image pack is that folder and nothing beside it; the same holds for the server-driven pages'
// documents and pictures under res/cdeck/.
constexpr PackFiles kPackFiles[] = {
    {"images", nullptr, "i"}, {"sounds", "sound", "s"},      {"countries", "countries"},
    {"poi", "poi"},           {"cdeck", nullptr, "cdeck"}, {"text", "text_"},
};

uint32_t fnv1a(uint32_t hash, const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        hash = (hash ^ bytes[i]) * 16777619u;
    }
    return hash;
}

std::string versionOf(const std::vector<PackStore::File>& files, bool newer) {
    uint32_t hash = 2166136261u;
    for (const PackStore::File& file : files) {
        hash = fnv1a(hash, reinterpret_cast<const uint8_t*>(file.name.data()), file.name.size());
        hash = fnv1a(hash, file.bytes.data(), file.bytes.size());
    }
    char text[24];
    std::snprintf(text, sizeof text, "%d.%08x", newer ? 2 : 1, hash);
    return text;
}

bool startsWith(const std::string& text, const char* prefix) {
    return prefix != nullptr && text.rfind(prefix, 0) == 0;
}

// The regular files of folder (and of its subfolders when deep), each named prefix + its path
// below folder with '/' between the parts, in name order; version files and files too large for
// one answer are left out.
std::vector<PackStore::File> filesOf(const std::string& folder, const std::string& prefix,
                                     bool deep) {
    namespace fs = std::filesystem;
    std::vector<PackStore::File> all;
    const auto take = [&](const fs::directory_entry& entry) {
        std::error_code error;
        if (!entry.is_regular_file(error) || entry.path().extension() == ".ver") return;
        const auto size = entry.file_size(error);
        if (error || size > static_cast<uintmax_t>(PackStore::kMaxFileBytes)) return;
        std::ifstream in(entry.path(), std::ios::binary);
        PackStore::File file{prefix + entry.path().lexically_relative(folder).generic_string(),
                             std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                                  std::istreambuf_iterator<char>())};
        if (in.bad()) return;
        all.push_back(std::move(file));
    };
    std::error_code error;
    if (deep) {
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            take(*it);
        }
    } else {
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            take(*it);
        }
    }
    std::sort(all.begin(), all.end(),
              [](const PackStore::File& a, const PackStore::File& b) { return a.name < b.name; });
    return all;
}

// The sound pack's files in a res/ folder: those of the folder whose names begin with "sound"
// and the clips of its s/ subfolder.
std::vector<PackStore::File> soundFilesOf(const std::string& res) {
    std::vector<PackStore::File> files;
    for (PackStore::File& file : filesOf(res, "", false)) {
        if (startsWith(file.name, "sound")) files.push_back(std::move(file));
    }
    for (PackStore::File& file : filesOf(res + "/s", "s/", true)) files.push_back(std::move(file));
    return files;
}

}  // namespace

PackStore::PackStore(const std::string& folder, const std::string& newerPack) {
    const std::vector<File> all = filesOf(folder, "", false);
    for (const PackFiles& kind : kPackFiles) {
        if (std::string(kind.pack) == "text") {
            // One pack "text" per language file: text_<language>.bin.
            for (const File& file : all) {
                if (startsWith(file.name, kind.prefix)) {
                    packs_.push_back({file.name, "", {file}, ""});
                }
            }
            continue;
        }
        Pack pack{kind.pack, "", {}, ""};
        for (const File& file : all) {
            if (startsWith(file.name, kind.prefix)) pack.files.push_back(file);
        }
        if (kind.folder != nullptr) {
            const std::string sub = kind.folder;
            for (File& file : filesOf(folder + "/" + sub, sub + "/", true)) {
                pack.files.push_back(std::move(file));
            }
        }
        if (!pack.files.empty()) packs_.push_back(std::move(pack));
    }
    namespace fs = std::filesystem;
    std::error_code error;
    for (fs::directory_iterator it(fs::path(folder) / "sound_packs", error), end;
         !error && it != end; it.increment(error)) {
        if (!it->is_directory(error)) continue;
        std::vector<File> files = soundFilesOf((it->path() / "res").string());
        if (!files.empty()) {
            packs_.push_back({"sounds", "", std::move(files), it->path().filename().string()});
        }
    }
    for (Pack& pack : packs_) {
        const bool isText = startsWith(pack.name, "text_");
        pack.version =
            versionOf(pack.files, newerPack == (isText ? std::string("text") : pack.name));
    }
}

const PackStore::Pack* PackStore::find(const std::string& name, const std::string& language) const {
    const std::string wanted = name == "text" ? "text_" + language + ".bin" : name;
    const Pack* anyLanguage = nullptr;
    for (const Pack& pack : packs_) {
        if (pack.name != wanted) continue;
        if (pack.language == language) return &pack;
        if (pack.language.empty() && anyLanguage == nullptr) anyLanguage = &pack;
    }
    return anyLanguage;
}

}  // namespace kelvor
