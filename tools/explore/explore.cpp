// Walks the running program as a user would, key by key, and prints what it finds (see
// Explorer.h): explore [--size WxH] [--language CODE] [--depth N]
// [--start menu|route|steps|guidance|places|developer] [--expect ID,ID,...] [--skip ID,ID,...]
// [--out DIR] [--build DIR] [--known FILE] [--seed N] [--traffic] (the server grants the
// traffic service); --skip names screens checked and not walked on. One line per
// screen reached ("screen ID: reached by KEYS"), one per finding ("finding: STATE: WHAT:
// KEYS"), one per state not reached again and per screen expected and not reached, and a last
// line with the counts. Exit code 0 with no finding, 1 with findings or a walk that did not
// walk, 2 when the program could not be run.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "tools/explore/Explorer.h"
#include "tools/explore/ProgramRun.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: explore [--size WxH] [--language CODE] [--depth N]\n"
                 "               [--start menu|route|steps|guidance|places|developer]\n"
                 "               [--expect ID,ID,...] [--skip ID,ID,...] [--out DIR]\n"
                 "               [--build DIR] [--known FILE] [--seed N] [--traffic]\n");
    return 2;
}

// Screen ids separated by commas; false when one is not a number.
bool readScreens(const std::string& text, std::set<int32_t>& screens) {
    std::istringstream ids(text);
    for (std::string id; std::getline(ids, id, ',');) {
        char* end = nullptr;
        const long screen = std::strtol(id.c_str(), &end, 10);
        if (id.empty() || *end != '\0' || screen < 0 || screen > INT_MAX) {
            return false;
        }
        screens.insert(static_cast<int32_t>(screen));
    }
    return true;
}

// The build tree this program was built in: two folders above it (<build>/tools/explore).
std::string ownBuildTree() {
    char path[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return ".";
    }
    return std::filesystem::path(std::string(path, static_cast<size_t>(length)))
        .parent_path()
        .parent_path()
        .parent_path()
        .string();
}

}  // namespace

int main(int argc, char** argv) {
    kelvor::Explorer::Options options;
    options.known = KELVOR_EXPLORE_KNOWN;
    int width = 240;
    int height = 320;
    unsigned seed = 1;
    std::string build = ownBuildTree();
    bool traffic = false;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--traffic") {
            traffic = true;
            continue;
        }
        if (i + 1 >= argc) {
            return usage();
        }
        const std::string value = argv[++i];
        if (flag == "--size") {
            if (std::sscanf(value.c_str(), "%dx%d", &width, &height) != 2 || width < 100 ||
                height < 100 || width > 2000 || height > 2000) {
                return usage();
            }
        } else if (flag == "--language") {
            options.language = value;
        } else if (flag == "--depth") {
            options.depth = std::atoi(value.c_str());
            if (options.depth < 1 || options.depth > 20) {
                return usage();
            }
        } else if (flag == "--start") {
            const std::vector<std::string> starts = kelvor::Explorer::starts();
            if (std::find(starts.begin(), starts.end(), value) == starts.end()) {
                return usage();
            }
            options.start = value;
        } else if (flag == "--expect" || flag == "--skip") {
            if (!readScreens(value, flag == "--expect" ? options.expect : options.skip)) {
                return usage();
            }
        } else if (flag == "--out") {
            options.out = value;
        } else if (flag == "--build") {
            build = value;
        } else if (flag == "--known") {
            options.known = value;
        } else if (flag == "--seed") {
            seed = static_cast<unsigned>(std::atoi(value.c_str()));
        } else {
            return usage();
        }
    }
    std::error_code failure;
    if (!options.out.empty()) {
        std::filesystem::create_directories(options.out, failure);
        options.out = std::filesystem::absolute(options.out, failure).string();
    }
    std::string folder =
        (std::filesystem::temp_directory_path() / "kelvor-explore-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        std::cout << "could not run: no temporary folder" << std::endl;
        return 2;
    }
    int code = 2;
    {
        kelvor::ProgramRun run(kelvor::ProgramRun::besideTools(build), folder, width, height, seed);
        run.setTraffic(traffic);
        kelvor::Explorer explorer(run, options, std::cout);
        code = explorer.walk();
    }
    if (std::getenv("KELVOR_EXPLORE_KEEP") != nullptr) {
        std::cout << "kept " << folder << std::endl;
    } else if (code != 2 || options.out.empty()) {
        std::filesystem::remove_all(folder, failure);
    }
    return code;
}
