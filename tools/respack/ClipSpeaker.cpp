#include "tools/respack/ClipSpeaker.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;

namespace kelvor {

namespace {

// Runs a program found on the path with the arguments (no shell, so words need no quoting);
// true when it exits with 0.
bool run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return out.good();
}

std::vector<std::string> encoderArguments(const std::string& wav, const std::string& mp3) {
    // Mono, constant bit rate, no info frame: clips are joined as they are, so each must be
    // plain audio frames whose byte count tells its play time.
    return {"lame",
            "--quiet",
            "--cbr",
            "-b",
            std::to_string(ClipSpeaker::kBitRateKbps),
            "-m",
            "m",
            "--resample",
            "22.05",
            "-t",
            "--noreplaygain",
            wav,
            mp3};
}

}  // namespace

ClipSpeaker::ClipSpeaker(std::filesystem::path clipDir, std::filesystem::path cacheDir)
    : clipDir_(std::move(clipDir)), cacheDir_(std::move(cacheDir)) {}

std::filesystem::path ClipSpeaker::clipPath(const std::string& name) const {
    return clipDir_ / (name + ".mp3");
}

std::filesystem::path ClipSpeaker::cachedPath(const std::string& voice,
                                              const SoundPackBuilder::Clip& clip) const {
    // What the clip is made from: the voice, the words and the encoder's settings. Its 64-bit
    // FNV-1a digest names the cached file, so that every build tree that shares the cache finds
    // a clip that any of them spoke, and a changed word makes a file of its own.
    std::ostringstream recipe;
    recipe << "espeak-ng -v " << voice << "\n" << clip.words << "\n";
    for (const std::string& a : encoderArguments("", "")) recipe << a << ' ';
    uint64_t digest = 14695981039346656037ull;
    for (const char c : recipe.str()) {
        digest = (digest ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
    return cacheDir_ / (clip.name + "-" + hex + ".mp3");
}

bool ClipSpeaker::speak(const std::string& voice, const SoundPackBuilder::Clip& clip) {
    const std::filesystem::path cached = cachedPath(voice, clip);
    std::error_code error;
    if (!std::filesystem::exists(cached, error)) {
        // Other build trees may speak the same clip at the same time: each works on files of
        // its own and renames the result into place whole.
        const std::string own = clip.name + "." + std::to_string(getpid());
        const std::filesystem::path text = cacheDir_ / (own + ".txt");
        const std::filesystem::path wav = cacheDir_ / (own + ".wav");
        const std::filesystem::path encoded = cacheDir_ / (own + ".mp3.part");
        // The words go through a file, so that no word is taken for an option.
        bool ok = writeText(text, clip.words) &&
                  run({"espeak-ng", "-v", voice, "-w", wav.string(), "-f", text.string()}) &&
                  run(encoderArguments(wav.string(), encoded.string()));
        if (ok) {
            std::filesystem::rename(encoded, cached, error);
            ok = !error;
        }
        std::filesystem::remove(text, error);
        std::filesystem::remove(wav, error);
        std::filesystem::remove(encoded, error);
        if (!ok) {
            return false;
        }
        ++spoken_;
    }
    // The pack's copy, rewritten only when its bytes differ, through a file of its own.
    const std::filesystem::path target = clipPath(clip.name);
    const std::string bytes = readText(cached);
    if (bytes.empty()) {
        return false;
    }
    if (std::filesystem::exists(target, error) && readText(target) == bytes) {
        return true;
    }
    const std::filesystem::path part = clipDir_ / (clip.name + ".mp3.part");
    if (!writeText(part, bytes)) {
        return false;
    }
    std::filesystem::rename(part, target, error);
    return !error;
}

bool ClipSpeaker::speakAll(const std::string& voice,
                           const std::vector<SoundPackBuilder::Clip>& clips, int32_t jobs) {
    std::error_code error;
    std::filesystem::create_directories(clipDir_, error);
    std::filesystem::create_directories(cacheDir_, error);
    std::atomic<size_t> next{0};
    std::mutex failureLock;
    std::string failure;
    auto worker = [&] {
        for (size_t i = next++; i < clips.size(); i = next++) {
            if (!speak(voice, clips[i])) {
                std::lock_guard<std::mutex> hold(failureLock);
                if (failure.empty()) failure = "cannot speak or encode clip " + clips[i].name;
                return;
            }
        }
    };
    std::vector<std::thread> workers;
    for (int32_t j = 0; j < (jobs < 1 ? 1 : jobs); ++j) workers.emplace_back(worker);
    for (std::thread& w : workers) w.join();
    error_ = failure;
    return failure.empty();
}

void ClipSpeaker::removeOthers(const std::vector<SoundPackBuilder::Clip>& clips) {
    std::error_code error;
    std::vector<std::filesystem::path> stale;
    for (const auto& entry : std::filesystem::directory_iterator(clipDir_, error)) {
        if (entry.path().extension() != ".mp3") continue;
        bool listed = false;
        for (const auto& clip : clips) listed = listed || entry.path().stem() == clip.name;
        if (!listed) stale.push_back(entry.path());
    }
    for (const auto& path : stale) {
        std::filesystem::remove(path, error);
    }
}

}  // namespace kelvor
