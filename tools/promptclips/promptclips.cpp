// promptclips RES_S_FOLDER PLAYED_FOLDER: the words of every played prompt, one prompt a line,
// its clip names separated by spaces ("?" where bytes match no clip of the pack).
#include <cstdio>
#include <string>

#include "tools/promptclips/PlayedPrompts.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: promptclips RES_S_FOLDER PLAYED_FOLDER\n");
        return 2;
    }
    kelvor::PlayedPrompts clips;
    if (!clips.loadPack(argv[1])) {
        std::fprintf(stderr, "promptclips: no clips in %s\n", argv[1]);
        return 1;
    }
    for (const auto& prompt : clips.splitPlayed(argv[2])) {
        std::string line;
        for (const std::string& name : prompt) line += (line.empty() ? "" : " ") + name;
        std::printf("%s\n", line.c_str());
    }
    return 0;
}
