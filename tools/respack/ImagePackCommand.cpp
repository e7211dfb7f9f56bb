/*
 * Turns the arguments of one command into an image pack on disk and an exit status: 2 for a bad
 * scale, 1 for a later failure, 0 when done. The whole pack is built in memory before the first
 * write, so a name without a recipe leaves root as it was.
 */
#include "tools/respack/ImagePackCommand.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/respack/IconFont.h"
#include "tools/respack/ImagePackBuilder.h"
#include "tools/respack/PackFiles.h"

namespace kelvor {

int buildImagePack(const char* iconFont, const char* sourceDir, const char* root, const char* scale,
                   const char* listFile) {
    char* end = nullptr;
    const long factor = std::strtol(scale, &end, 10);
    // An empty text leaves end at scale and "2x" stops at the x, so both are refused; a number too
    // big for long comes back clamped and fails the range test.
    if (end == scale || *end != '\0' || factor < 1 || factor > ImagePackBuilder::kMaxScale) {
        std::fprintf(stderr, "respack: scale %s is not 1..%d\n", scale,
                     ImagePackBuilder::kMaxScale);
        return 2;
    }
    IconFont font;
    if (font.open(iconFont) != IconFont::kOk) {
        std::fprintf(stderr, "respack: cannot open the icon font %s\n", iconFont);
        return 1;
    }
    ImagePackBuilder builder(font, sourceDir, static_cast<int32_t>(factor));
    std::vector<ImagePackBuilder::File> files;
    if (builder.build(files) != ImagePackBuilder::kOk) {
        std::fprintf(stderr, "respack: image pack: %s\n", builder.error().c_str());
        return 1;
    }
    const std::filesystem::path base(root);
    std::string list;
    for (const ImagePackBuilder::File& file : files) {
        if (!PackFiles::writeIfChanged(base / file.name, file.bytes)) {
            std::fprintf(stderr, "respack: cannot write %s\n", file.name.c_str());
            return 1;
        }
        list += file.name + "\n";
    }
    // Written last, so a failure above leaves the earlier list in place.
    if (!PackFiles::writeIfChanged(listFile, std::vector<uint8_t>(list.begin(), list.end()))) {
        std::fprintf(stderr, "respack: cannot write %s\n", listFile);
        return 1;
    }
    return 0;
}

}  // namespace kelvor
