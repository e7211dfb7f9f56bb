// imgdump: decodes each image file named on the command line as the program decodes image
// bytes it is given, and prints per file "NAME: ok WIDTH HEIGHT" (followed by "alpha" when
// the image has an alpha plane, or "key" when its pixels of the key colour stay unseen) or
// "NAME: refused: WHY". Exit status 1 when any file was refused or unreadable, 2 without files.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/wince/WinImage.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: imgdump FILE...\n");
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::printf("%s: unreadable\n", argv[i]);
            status = 1;
            continue;
        }
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        std::string why;
        const auto image = kelvor::WinImage::fromBytes(bytes, why);
        if (!image) {
            std::printf("%s: refused: %s\n", argv[i], why.c_str());
            status = 1;
            continue;
        }
        const char* kind = image->alphaPlane() != nullptr ? " alpha"
                           : image->hasAlpha()            ? " key"
                                                          : "";
        std::printf("%s: ok %d %d%s\n", argv[i], image->getWidth(), image->getHeight(), kind);
    }
    return status;
}
