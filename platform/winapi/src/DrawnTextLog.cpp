/*
 * Keeps drawn texts in one numbered list for the whole process and wakes those who wait for a
 * certain text. append() numbers an entry, writes it to the log file when the environment asks for
 * one, and stores it. A reader remembers newest() and later asks since() or waitFor() for what
 * came after that number. One mutex guards the list, the counter and the file; the colour flag is
 * atomic and needs no lock.
 */
#include "platform/winapi/src/DrawnTextLog.h"

#include "platform/winapi/src/DeviceFolder.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace kelvor {
namespace {

struct State {
    std::mutex mutex;
    std::condition_variable added;
    std::deque<DrawnText> entries;
    uint64_t newest = 0;
    // The file of the device folder it was opened in; reopened when the folder changes.
    std::FILE* file = nullptr;
    std::string filePath;
    std::atomic<bool> noteColoursUnder{false};
};

State& state() {
    static State* const instance = new State();
    return *instance;
}

// The caller holds the mutex. The variable is looked up for each entry, so logging follows a
// change of it while the program runs.
void writeLineLocked(State& s, const DrawnText& entry) {
    const char* wanted = std::getenv("KELVOR_TEXT_LOG");
    if (wanted == nullptr || *wanted == '\0') {
        return;
    }
    const std::string folder = DeviceFolder::path() + "/log";
    const std::string path = folder + "/texts";
    // A file that could not be opened is still null here, so the next entry tries again.
    if (s.file == nullptr || s.filePath != path) {
        if (s.file != nullptr) {
            std::fclose(s.file);
        }
        ::mkdir(DeviceFolder::path().c_str(), 0755);
        ::mkdir(folder.c_str(), 0755);
        s.file = std::fopen(path.c_str(), "a");
        s.filePath = path;
        if (s.file == nullptr) {
            return;
        }
    }
    std::fprintf(s.file, "%llu %s %d,%d %d,%d,%d,%d %s\n",
                 static_cast<unsigned long long>(entry.sequence), entry.surface.c_str(),
                 static_cast<int>(entry.position.x), static_cast<int>(entry.position.y),
                 static_cast<int>(entry.ink.left), static_cast<int>(entry.ink.top),
                 static_cast<int>(entry.ink.right), static_cast<int>(entry.ink.bottom),
                 entry.text.c_str());
    // Flushed after each line, so that another process can read it at once.
    std::fflush(s.file);
}

}  // namespace

void DrawnTextLog::append(DrawnText entry) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A line break inside the text would split the file's line.
    for (char& c : entry.text) {
        // The change is made to the stored entry too, so a needle with a line break in it finds
        // nothing.
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    // Numbered under the same lock that stores it, so the entries and the lines of the file are in
    // rising order.
    entry.sequence = ++s.newest;
    writeLineLocked(s, entry);
    s.entries.push_back(std::move(entry));
    if (s.entries.size() > kMaxEntries) {
        s.entries.pop_front();
    }
    s.added.notify_all();
}

void DrawnTextLog::noteColoursUnder(bool on) {
    // Relaxed order is enough, because no other data depends on the flag.
    state().noteColoursUnder.store(on, std::memory_order_relaxed);
}

bool DrawnTextLog::notesColoursUnder() {
    return state().noteColoursUnder.load(std::memory_order_relaxed);
}

uint64_t DrawnTextLog::newest() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.newest;
}

std::vector<DrawnText> DrawnTextLog::since(uint64_t after) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<DrawnText> found;
    for (const DrawnText& entry : s.entries) {
        if (entry.sequence > after) {
            found.push_back(entry);
        }
    }
    return found;
}

bool DrawnTextLog::waitFor(const std::string& needle, uint64_t after, uint32_t timeoutMs) {
    State& s = state();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(s.mutex);
    // Everything up to this number has been searched, so each wake-up looks only at newer entries.
    uint64_t checked = after;
    for (;;) {
        for (const DrawnText& entry : s.entries) {
            if (entry.sequence > checked && entry.text.find(needle) != std::string::npos) {
                return true;
            }
        }
        checked = std::max(checked, s.newest);
        // An entry may arrive just as the time runs out. The counter then differs from what was
        // searched, and the loop looks once more before giving up.
        if (s.added.wait_until(lock, deadline) == std::cv_status::timeout && s.newest == checked) {
            return false;
        }
    }
}

}  // namespace kelvor
