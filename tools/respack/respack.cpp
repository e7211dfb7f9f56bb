// Builds the program's resource packs from the readable sources under resources/.
//   respack text <source.tsv> <pack.bin>   a text pack from a table of (id, text) lines
//   respack countries <source.tsv> <pack.bin>   the country table; flags beside the source
//   respack customization <source.tsv> <pack.bin>   configuration items over the defaults
//   respack sound <source dir> <root> <cache dir>   a language's sound pack under <root>/res

#include "tools/respack/CountryPackBuilder.h"
#include "tools/respack/CustomizationBuilder.h"
#include "tools/respack/SoundPackCommand.h"
#include "tools/respack/TextPackBuilder.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: respack text|countries|customization <source.tsv> <pack.bin>\n"
                 "       respack sound <source dir> <root> <cache dir>\n");
    return 2;
}

bool readAll(const char* path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Writes beside the target and renames, so that an interrupted build never leaves half a pack.
bool writeAll(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::error_code error;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), error);
    }
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out.good()) {
            return false;
        }
    }
    std::filesystem::rename(temporary, path, error);
    return !error;
}

// Reads a source, has add() give it to the builder, and writes the pack the builder makes.
template <typename Builder, typename Add>
int buildPack(const char* sourcePath, const char* packPath, Builder& builder, Add add) {
    std::string source;
    if (!readAll(sourcePath, source)) {
        std::fprintf(stderr, "respack: cannot read %s\n", sourcePath);
        return 1;
    }
    if (add(source) != Builder::kOk) {
        std::fprintf(stderr, "%s: %s\n", sourcePath, builder.error().c_str());
        return 1;
    }
    if (!writeAll(packPath, builder.build())) {
        std::fprintf(stderr, "respack: cannot write %s\n", packPath);
        return 1;
    }
    return 0;
}

int buildTextPack(const char* sourcePath, const char* packPath) {
    kelvor::TextPackBuilder builder;
    return buildPack(sourcePath, packPath, builder,
                     [&](const std::string& source) { return builder.addSource(source); });
}

bool readBytes(const std::filesystem::path& path, std::vector<uint8_t>& out) {
    std::string bytes;
    if (!readAll(path.c_str(), bytes)) {
        return false;
    }
    out.assign(bytes.begin(), bytes.end());
    return true;
}

int buildCountryPack(const char* sourcePath, const char* packPath) {
    const std::filesystem::path folder = std::filesystem::path(sourcePath).parent_path();
    const auto load = [&](const std::string& name, std::vector<uint8_t>& bytes) {
        return readBytes(folder / name, bytes);
    };
    kelvor::CountryPackBuilder builder;
    return buildPack(sourcePath, packPath, builder,
                     [&](const std::string& source) { return builder.addSource(source, load); });
}

int buildCustomization(const char* sourcePath, const char* packPath) {
    kelvor::CustomizationBuilder builder;
    return buildPack(sourcePath, packPath, builder,
                     [&](const std::string& source) { return builder.addSource(source); });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "text") == 0) {
        return buildTextPack(argv[2], argv[3]);
    }
    if (argc == 4 && std::strcmp(argv[1], "countries") == 0) {
        return buildCountryPack(argv[2], argv[3]);
    }
    if (argc == 4 && std::strcmp(argv[1], "customization") == 0) {
        return buildCustomization(argv[2], argv[3]);
    }
    if (argc == 5 && std::strcmp(argv[1], "sound") == 0) {
        return kelvor::buildSoundPack(argv[2], argv[3], argv[4]);
    }
    return usage();
}
