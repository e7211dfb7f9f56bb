// Builds the program's resource packs from the readable sources under resources/.
//   respack text <source.tsv> <pack.bin> [<reference.tsv>]   a text pack from a table of
//       (id, text) lines; with a reference (the English table), only when the source has a
//       text for each of its ids, no other id, and the same tags in each text
//   respack countries <source.tsv> <pack.bin> [<names.tsv>]   the country table; flags beside
//       the source; with names, the groups and countries named in another language
//   respack customization <source.tsv> <pack.bin>   configuration items over the defaults
//   respack poi <source dir> <pack.bin> [<names.tsv>]   the point-of-interest categories and
//       their icons; with names, the categories named in another language
//   respack sound <source dir> <root> <cache dir>   a language's sound pack under <root>/res
//   respack font <face.ttf> <size code> <style bits> <root>   a bitmap font under <root>/res/f
//   respack images <icon font> <source dir> <root> <scale> <list file>   the pictures under
//       <root>/res/i, and the list of their files

#include "tools/respack/BitmapFontBuilder.h"
#include "tools/respack/CountryPackBuilder.h"
#include "tools/respack/CustomizationBuilder.h"
#include "tools/respack/ImagePackCommand.h"
#include "tools/respack/PackFiles.h"
#include "tools/respack/PoiPackBuilder.h"
#include "tools/respack/SoundPackCommand.h"
#include "tools/respack/TextPackBuilder.h"
#include "tools/respack/TextPackCheck.h"
#include "tools/respack/TranslatedNames.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: respack text <source.tsv> <pack.bin> [<reference.tsv>]\n"
                 "       respack countries <source.tsv> <pack.bin> [<names.tsv>]\n"
                 "       respack customization <source.tsv> <pack.bin>\n"
                 "       respack poi <source dir> <pack.bin> [<names.tsv>]\n"
                 "       respack sound <source dir> <root> <cache dir>\n"
                 "       respack font <face.ttf> <size code> <style bits> <root>\n"
                 "       respack images <icon font> <source dir> <root> <scale> <list file>\n");
    return 2;
}

// Reads a source, has add() give it to the builder, and writes the pack the builder makes.
template <typename Builder, typename Add>
int buildPack(const char* sourcePath, const char* packPath, Builder& builder, Add add) {
    std::string source;
    if (!kelvor::PackFiles::readAll(sourcePath, source)) {
        std::fprintf(stderr, "respack: cannot read %s\n", sourcePath);
        return 1;
    }
    if (add(source) != Builder::kOk) {
        std::fprintf(stderr, "%s: %s\n", sourcePath, builder.error().c_str());
        return 1;
    }
    if (!kelvor::PackFiles::writeAll(packPath, builder.build())) {
        std::fprintf(stderr, "respack: cannot write %s\n", packPath);
        return 1;
    }
    return 0;
}

// Reads a text source into builder; false (after saying why) when it cannot.
bool readTexts(const char* sourcePath, kelvor::TextPackBuilder& builder) {
    std::string source;
    if (!kelvor::PackFiles::readAll(sourcePath, source)) {
        std::fprintf(stderr, "respack: cannot read %s\n", sourcePath);
        return false;
    }
    if (builder.addSource(source) != kelvor::TextPackBuilder::kOk) {
        std::fprintf(stderr, "%s: %s\n", sourcePath, builder.error().c_str());
        return false;
    }
    return true;
}

// A language's pack is made only when it has every text of the reference (English), with its
// tags: a text it lacked would be shown empty, a tag it lost would drop the caller's value.
int buildTextPack(const char* sourcePath, const char* packPath, const char* referencePath) {
    kelvor::TextPackBuilder builder;
    if (!readTexts(sourcePath, builder)) {
        return 1;
    }
    if (referencePath != nullptr) {
        kelvor::TextPackBuilder reference;
        if (!readTexts(referencePath, reference)) {
            return 1;
        }
        kelvor::TextPackCheck check;
        if (check.compare(reference.texts(), builder.texts()) != kelvor::TextPackCheck::kOk) {
            std::fprintf(stderr, "%s: against %s: %s\n", sourcePath, referencePath,
                         check.error().c_str());
            return 1;
        }
    }
    if (!kelvor::PackFiles::writeAll(packPath, builder.build())) {
        std::fprintf(stderr, "respack: cannot write %s\n", packPath);
        return 1;
    }
    return 0;
}

bool readBytes(const std::filesystem::path& path, std::vector<uint8_t>& out) {
    std::string bytes;
    if (!kelvor::PackFiles::readAll(path.c_str(), bytes)) {
        return false;
    }
    out.assign(bytes.begin(), bytes.end());
    return true;
}

// The names of another language (none when namesPath is null) into names; false (after saying
// why) when they cannot be read.
bool readNames(const char* namesPath, kelvor::TranslatedNames& names) {
    if (namesPath == nullptr) {
        return true;
    }
    std::string source;
    if (!kelvor::PackFiles::readAll(namesPath, source)) {
        std::fprintf(stderr, "respack: cannot read %s\n", namesPath);
        return false;
    }
    if (names.addSource(source) != kelvor::TranslatedNames::kOk) {
        std::fprintf(stderr, "%s: %s\n", namesPath, names.error().c_str());
        return false;
    }
    return true;
}

int buildCountryPack(const char* sourcePath, const char* packPath, const char* namesPath) {
    kelvor::TranslatedNames names;
    if (!readNames(namesPath, names)) {
        return 1;
    }
    const std::filesystem::path folder = std::filesystem::path(sourcePath).parent_path();
    const auto load = [&](const std::string& name, std::vector<uint8_t>& bytes) {
        return readBytes(folder / name, bytes);
    };
    kelvor::CountryPackBuilder builder;
    return buildPack(sourcePath, packPath, builder, [&](const std::string& source) {
        return builder.addSource(source, load, namesPath != nullptr ? &names : nullptr);
    });
}

// The categories are the folder's categories.tsv; the icons are the PNG files beside it.
int buildPoiPack(const char* folderPath, const char* packPath, const char* namesPath) {
    kelvor::TranslatedNames names;
    if (!readNames(namesPath, names)) {
        return 1;
    }
    const std::filesystem::path folder(folderPath);
    const auto load = [&](const std::string& name, std::vector<uint8_t>& bytes) {
        return readBytes(folder / name, bytes);
    };
    const std::string source = (folder / "categories.tsv").string();
    kelvor::PoiPackBuilder builder;
    return buildPack(source.c_str(), packPath, builder, [&](const std::string& text) {
        return builder.addSource(text, load, namesPath != nullptr ? &names : nullptr);
    });
}

int buildCustomization(const char* sourcePath, const char* packPath) {
    kelvor::CustomizationBuilder builder;
    return buildPack(sourcePath, packPath, builder,
                     [&](const std::string& source) { return builder.addSource(source); });
}

bool parseNumber(const char* text, int32_t& value) {
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < 0 || parsed > 255) {
        return false;
    }
    value = static_cast<int32_t>(parsed);
    return true;
}

int buildBitmapFont(const char* facePath, const char* sizeText, const char* styleText,
                    const char* root) {
    int32_t sizeCode = 0;
    int32_t style = 0;
    if (!parseNumber(sizeText, sizeCode) || !parseNumber(styleText, style)) {
        return usage();
    }
    kelvor::BitmapFontBuilder builder;
    kelvor::BitmapFontBuilder::Output out;
    if (builder.build(facePath, sizeCode, style, out) != kelvor::BitmapFontBuilder::kOk) {
        std::fprintf(stderr, "%s: %s\n", facePath, builder.error().c_str());
        return 1;
    }
    const std::filesystem::path base(root);
    // The planes first: a font file never names a plane that is not there yet.
    for (const kelvor::BitmapFontBuilder::Plane& plane : out.planes) {
        if (!kelvor::PackFiles::writeIfChanged(base / plane.name, plane.bytes)) {
            std::fprintf(stderr, "respack: cannot write %s\n", plane.name.c_str());
            return 1;
        }
    }
    if (!kelvor::PackFiles::writeIfChanged(base / out.fontName, out.font)) {
        std::fprintf(stderr, "respack: cannot write %s\n", out.fontName.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "text") == 0) {
        return buildTextPack(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
    }
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "countries") == 0) {
        return buildCountryPack(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
    }
    if (argc == 4 && std::strcmp(argv[1], "customization") == 0) {
        return buildCustomization(argv[2], argv[3]);
    }
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "poi") == 0) {
        return buildPoiPack(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
    }
    if (argc == 5 && std::strcmp(argv[1], "sound") == 0) {
        return kelvor::buildSoundPack(argv[2], argv[3], argv[4]);
    }
    if (argc == 6 && std::strcmp(argv[1], "font") == 0) {
        return buildBitmapFont(argv[2], argv[3], argv[4], argv[5]);
    }
    if (argc == 7 && std::strcmp(argv[1], "images") == 0) {
        return kelvor::buildImagePack(argv[2], argv[3], argv[4], argv[5], argv[6]);
    }
    return usage();
}
