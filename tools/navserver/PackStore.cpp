#include "tools/navserver/PackStore.h"

#include <algorithm>
#include <cctype>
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
    {"images", nullptr, "i"}, {"sounds", "sound", "s"},    {"countries", "countries"},
    {"poi", "poi"},           {"cdeck", nullptr, "cdeck"}, {"text", "text_"},
};

uint32_t fnv1a(uint32_t hash, const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        hash = (hash ^ bytes[i]) * 16777619u;
    }
    return hash;
}

uint32_t hashOf(uint32_t hash, const PackStore::File& file) {
    hash = fnv1a(hash, reinterpret_cast<const uint8_t*>(file.name.data()), file.name.size());
    return fnv1a(hash, file.bytes.data(), file.bytes.size());
}

constexpr uint32_t kHashStart = 2166136261u;

std::string versionText(uint32_t hash, bool newer) {
    char text[24];
    std::snprintf(text, sizeof text, "%d.%08x", newer ? 2 : 1, hash);
    return text;
}

// The language a regional variant belongs to ("esmx": "es"); empty for a code of two letters.
std::string baseLanguage(const std::string& language) {
    return language.size() > 2 ? language.substr(0, 2) : std::string();
}

// A language code names a file of the client's res/: only letters and digits, and short.
bool plainCode(const std::string& language) {
    constexpr size_t kMaxCode = 8;
    return !language.empty() && language.size() <= kMaxCode &&
           std::all_of(language.begin(), language.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

bool startsWith(const std::string& text, const char* prefix) {
    return prefix != nullptr && text.rfind(prefix, 0) == 0;
}

// The regular files of folder (and of its subfolders when deep), each named prefix + its path
// below folder with '/' between the parts, in name order; version files and files too large for
// one answer are left out.
std::vector<std::shared_ptr<const PackStore::File>> filesOf(const std::string& folder,
                                                            const std::string& prefix, bool deep) {
    namespace fs = std::filesystem;
    std::vector<std::shared_ptr<const PackStore::File>> all;
    const auto take = [&](const fs::directory_entry& entry) {
        std::error_code error;
        if (!entry.is_regular_file(error) || entry.path().extension() == ".ver") return;
        const auto size = entry.file_size(error);
        if (error || size > static_cast<uintmax_t>(PackStore::kMaxFileBytes)) return;
        // Read in one call of its size (a file cut meanwhile keeps what it holds): the server
        // reads every pack at each start, and a byte at a time that cost the sanitized test
        // programs seconds per start.
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (in.bad()) return;
        bytes.resize(static_cast<size_t>(in.gcount()));
        all.push_back(std::make_shared<PackStore::File>(PackStore::File{
            prefix + entry.path().lexically_relative(folder).generic_string(), std::move(bytes)}));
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
              [](const auto& a, const auto& b) { return a->name < b->name; });
    return all;
}

// The files of one pack kind in a res/ folder: those of the folder (top, read once) whose names
// begin with its prefix, and those of its subfolder.
std::vector<std::shared_ptr<const PackStore::File>> packFilesOf(
    const PackFiles& kind, const std::string& res,
    const std::vector<std::shared_ptr<const PackStore::File>>& top) {
    std::vector<std::shared_ptr<const PackStore::File>> files;
    for (const auto& file : top) {
        if (startsWith(file->name, kind.prefix)) files.push_back(file);
    }
    if (kind.folder != nullptr) {
        const std::string sub = kind.folder;
        for (auto& file : filesOf(res + "/" + sub, sub + "/", true))
            files.push_back(std::move(file));
    }
    return files;
}

// The packs a language's own folder may hold; the pictures and the text packs are the main
// folder's alone.
bool languagePack(const PackFiles& kind) {
    const std::string name = kind.pack;
    return name != "images" && name != "text";
}

}  // namespace

PackStore::PackStore(const std::string& folder, const std::string& newerPack) {
    const auto all = filesOf(folder, "", false);
    const auto add = [&](Pack pack, bool newer) {
        uint32_t hash = kHashStart;
        for (const auto& file : pack.files) hash = hashOf(hash, *file);
        pack.version = versionText(hash, newer);
        packs_.push_back({std::move(pack), hash, newer});
    };
    for (const PackFiles& kind : kPackFiles) {
        if (std::string(kind.pack) == "text") {
            // One pack "text" per language file: text_<language>.bin.
            for (const auto& file : all) {
                if (startsWith(file->name, kind.prefix)) {
                    add({file->name, "", {file}, ""}, newerPack == "text");
                }
            }
            continue;
        }
        Pack pack{kind.pack, "", packFilesOf(kind, folder, all), ""};
        if (!pack.files.empty()) add(std::move(pack), newerPack == kind.pack);
    }
    namespace fs = std::filesystem;
    std::error_code error;
    for (fs::directory_iterator it(fs::path(folder) / "language_packs", error), end;
         !error && it != end; it.increment(error)) {
        if (!it->is_directory(error)) continue;
        const std::string res = (it->path() / "res").string();
        const std::string language = it->path().filename().string();
        const auto top = filesOf(res, "", false);
        for (const PackFiles& kind : kPackFiles) {
            if (!languagePack(kind)) continue;
            auto files = packFilesOf(kind, res, top);
            if (!files.empty()) {
                add({kind.pack, "", std::move(files), language}, newerPack == kind.pack);
            }
        }
    }
}

const PackStore::Stored* PackStore::stored(const std::string& name,
                                           const std::string& language) const {
    const Stored* anyLanguage = nullptr;
    const Stored* base = nullptr;
    const std::string baseCode = baseLanguage(language);
    for (const Stored& entry : packs_) {
        if (entry.pack.name != name) continue;
        if (entry.pack.language == language) return &entry;
        if (!baseCode.empty() && entry.pack.language == baseCode && base == nullptr) {
            base = &entry;
        }
        if (entry.pack.language.empty() && anyLanguage == nullptr) anyLanguage = &entry;
    }
    return base != nullptr ? base : anyLanguage;
}

std::shared_ptr<const PackStore::File> PackStore::textFor(const std::string& language) const {
    if (!plainCode(language)) return nullptr;
    const std::string wanted = "text_" + language + ".bin";
    for (const std::string& code : {language, baseLanguage(language), std::string("en")}) {
        if (code.empty()) continue;
        const Stored* text = stored("text_" + code + ".bin", "");
        if (text == nullptr) continue;
        const std::shared_ptr<const File>& file = text->pack.files.front();
        if (file->name == wanted) return file;
        return std::make_shared<const File>(File{wanted, file->bytes});
    }
    return nullptr;
}

std::optional<PackStore::Pack> PackStore::find(const std::string& name,
                                               const std::string& language) const {
    const Stored* entry = stored(name == "text" ? "text_" + language + ".bin" : name,
                                 name == "text" ? std::string() : language);
    if (entry == nullptr) return std::nullopt;
    if (name != "sounds") return entry->pack;
    Pack pack = entry->pack;
    if (const std::shared_ptr<const File> text = textFor(language)) {
        pack.files.push_back(text);
        pack.version = versionText(hashOf(entry->hash, *text), entry->newer);
    }
    return pack;
}

}  // namespace kelvor
