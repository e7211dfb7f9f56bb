/*
 * Turns a directory's two source tables into spoken clip files and two index files. The builder
 * takes both tables and makes the pack in memory before the speaker is started, so a mistake it
 * finds in them ends the run before any speech work. The builder's clip list then drives the
 * speaking, the clean-up and the measuring of the files. The index files are written last; each
 * failure prints a reason to stderr and returns 1.
 */
#include "tools/respack/SoundPackCommand.h"

#include "tools/respack/ClipSpeaker.h"
#include "tools/respack/PackFiles.h"
#include "tools/respack/SoundPackBuilder.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kelvor {

int buildSoundPack(const char* sourceDir, const char* outRoot, const char* cacheDir) {
    const std::filesystem::path source(sourceDir);
    SoundPackBuilder builder;
    for (const char* name : {"clips.tsv", "prompts.tsv"}) {
        std::string text;
        if (!PackFiles::readAll(source / name, text)) {
            std::fprintf(stderr, "respack: cannot read %s\n", (source / name).c_str());
            return 1;
        }
        const int32_t status = std::string(name) == "clips.tsv" ? builder.addClipsSource(text)
                                                                : builder.addPromptsSource(text);
        if (status != SoundPackBuilder::kOk) {
            std::fprintf(stderr, "%s: %s\n", (source / name).c_str(), builder.error().c_str());
            return 1;
        }
    }
    std::vector<uint8_t> pack;
    // The bytes stay in memory until the clips have been spoken and measured, so a failure before
    // then leaves sound.bin and sound_size.bin as they were.
    if (builder.build(2, pack) != SoundPackBuilder::kOk) {
        std::fprintf(stderr, "%s: %s\n", sourceDir, builder.error().c_str());
        return 1;
    }
    if (builder.voice().empty()) {
        std::fprintf(stderr, "%s: prompts.tsv names no voice\n", sourceDir);
        return 1;
    }

    const std::filesystem::path res = std::filesystem::path(outRoot) / "res";
    ClipSpeaker speaker(res / "s", cacheDir);
    const std::vector<SoundPackBuilder::Clip> clips = builder.clips();
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is not known; 2 is passed in that case.
    if (!speaker.speakAll(builder.voice(), clips, cores == 0 ? 2 : static_cast<int32_t>(cores))) {
        std::fprintf(stderr, "respack: %s (are espeak-ng and lame installed?)\n",
                     speaker.error().c_str());
        return 1;
    }
    // Reached only once speakAll has succeeded, so a failed run does not get to the removal.
    speaker.removeOthers(clips);

    std::vector<std::pair<std::string, int32_t>> sizes;
    for (const auto& clip : clips) {
        std::error_code error;
        const auto size = std::filesystem::file_size(speaker.clipPath(clip.name), error);
        // A failed file_size returns the largest uintmax_t, so error is what tells failure apart;
        // the limit keeps the cast to int32_t exact.
        if (error || size > INT32_MAX) {
            std::fprintf(stderr, "respack: no clip file for %s\n", clip.name.c_str());
            return 1;
        }
        sizes.emplace_back(clip.name, static_cast<int32_t>(size));
    }
    if (!PackFiles::writeAll(res / "sound.bin", pack) ||
        !PackFiles::writeAll(res / "sound_size.bin", SoundPackBuilder::buildSizes(sizes))) {
        std::fprintf(stderr, "respack: cannot write the pack under %s\n", res.c_str());
        return 1;
    }
    std::printf("%s: %zu clips, %d spoken anew\n", sourceDir, clips.size(), speaker.spokenCount());
    return 0;
}

}  // namespace kelvor
