/*
 * Shares window lists between processes through files and passes activation requests between them
 * through datagrams. publish() and announce() both go through announceLocked(), which sets up the
 * lock file and the request thread once per device folder, under the mutex of the shared Presence.
 * find() looks in this process first and then reads the lists of those others that isAlive()
 * confirms. activate() reads the owner out of the handle and either raises the window here or
 * sends a request, which the owner's serveRequests() turns into the same local call.
 */
#include "platform/winapi/src/DeviceWindows.h"

#include "platform/winapi/src/DeviceFolder.h"
#include "foundation/Utf8.h"
#include "platform/winapi/src/WindowManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

namespace kelvor {
namespace {

// What this process has set up for the device folder it last published to.
struct Presence {
    // Guards the two fields below; announceLocked() relies on its caller to hold it.
    std::mutex mutex;
    std::string folder;
    // The open descriptor is what keeps the lock: closing it tells the other processes that this
    // one is gone. It is -1 while no lock is held.
    int aliveFd = -1;
};

Presence& presence() {
    // Never destroyed, so that a call made while the process shuts down still finds it; the system
    // frees the lock when the process ends.
    static Presence* const instance = new Presence();
    return *instance;
}

std::string listFolder(const std::string& device) { return device + "/windows"; }

// The datagram address of a process's requests: abstract, so that no file is left behind, and
// named after the device folder, so that devices never mix.
sockaddr_un requestAddress(const std::string& device, long pid, socklen_t& length) {
    // The folder's path may be longer than a socket address can hold, so it is reduced to 16 hex
    // digits. Sender and receiver each compute the address, so both must use the same spelling of
    // the path and the same arithmetic.
    uint64_t hash = 1469598103934665603ull;
    for (const char c : device) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The first byte of sun_path stays zero, which is what makes the address abstract on Linux.
    const int written =
        std::snprintf(address.sun_path + 1, sizeof(address.sun_path) - 1,
                      "kelvor-windows-%016llx-%ld", static_cast<unsigned long long>(hash), pid);
    // Every byte within the length counts as part of an abstract name, zeros too, so the length
    // covers just the leading zero and the characters written.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + written);
    return address;
}

// Tabs, line breaks and backslashes escaped, so that a line holds one window.
std::string escape(const std::u16string& text) {
    std::string out;
    // Going byte by byte is enough: in UTF-8 the bytes of a longer character never equal one of
    // these ASCII characters.
    for (const char c : utf8Of(text)) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

// Reverses escape(). A backslash before any other character gives that character, which also
// covers the doubled backslash; a single one at the very end is kept as it is.
std::u16string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return wideOf(out);
}

// Compares class names without regard to case, but only for the letters A to Z; other characters
// must match exactly. Titles are not compared this way: find() wants them equal.
bool sameClass(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i];
        char16_t y = b[i];
        x = (x >= u'A' && x <= u'Z') ? static_cast<char16_t>(x + 32) : x;
        y = (y >= u'A' && y <= u'Z') ? static_cast<char16_t>(y + 32) : y;
        if (x != y) {
            return false;
        }
    }
    return true;
}

void logActivation(HWND window) {
    WindowManager::TopLevel view;
    if (!WindowManager::instance().topLevel(window, view)) {
        return;
    }
    DeviceFolder::appendLog("window activated: class " + utf8Of(view.className) + ", title \"" +
                            utf8Of(view.title) + "\"");
}

// The common end of a local activation and of a request from another process, so both leave the
// same line in the log. Nothing is logged when the window could not be raised.
bool activateHere(HWND window) {
    if (!WindowManager::instance().setForeground(window)) {
        return false;
    }
    logActivation(window);
    return true;
}

// Answers the other processes' requests for as long as the process lives.
void serveRequests(int socketFd) {
    // A request is "activate " and at most 16 hex digits, 25 characters, so it fits with room for
    // the terminator that is added after receiving.
    char buffer[64];
    for (;;) {
        // Each call takes one whole datagram, so requests never run together. An interrupted call
        // is repeated; any other error ends the thread.
        const ssize_t got = ::recv(socketFd, buffer, sizeof(buffer) - 1, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        buffer[got] = '\0';
        unsigned long long value = 0;
        // A datagram with another text is ignored, and no answer goes back in either case.
        if (std::sscanf(buffer, "activate %llx", &value) == 1) {
            (void)activateHere(reinterpret_cast<HWND>(static_cast<uintptr_t>(value)));
        }
    }
}

// Makes this process known in the device folder: its lock, held while it lives, and the
// socket on which it takes requests. The lock file gets its name only once it is locked, so
// that no one takes a process that is starting for a dead one.
void announceLocked(Presence& state, const std::string& device) {
    // Already set up for this folder: publish() comes here on every change of the windows, and a
    // second lock or request thread must not arise.
    if (state.folder == device) {
        return;
    }
    // The device folder has changed. Giving up the old lock lets the processes of the former
    // folder clear this one's files away.
    if (state.aliveFd >= 0) {
        ::close(state.aliveFd);
        state.aliveFd = -1;
    }
    // Noted before the steps that can fail, so a set-up that failed is not tried again until the
    // folder changes.
    state.folder = device;
    const std::string folder = listFolder(device);
    ::mkdir(folder.c_str(), 0755);
    const std::string alive = folder + "/" + std::to_string(::getpid()) + ".alive";
    const std::string starting = alive + ".new";
    const int fd = ::open(starting.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    {
        // Named before the lock is, so that a live process always has its name.
        std::ofstream exe(folder + "/" + std::to_string(::getpid()) + ".exe",
                          std::ios::binary | std::ios::trunc);
        exe << utf8Of(DeviceWindows::ownExeFile()) << '\n';
    }
    // The lock belongs to the open file and not to its name, so it survives the rename and the
    // ".alive" name appears already locked.
    if (::flock(fd, LOCK_EX) != 0 || ::rename(starting.c_str(), alive.c_str()) != 0) {
        ::close(fd);
        ::unlink(starting.c_str());
        return;
    }
    // Stays open from here on; the local descriptor must not be closed on the paths below.
    state.aliveFd = fd;

    const int socketFd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    socklen_t length = 0;
    const sockaddr_un address = requestAddress(device, ::getpid(), length);
    // Without a socket the process still counts as alive and its windows can be found; only
    // requests to it fail.
    if (socketFd < 0 ||
        ::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        if (socketFd >= 0) {
            ::close(socketFd);
        }
        return;
    }
    std::thread(serveRequests, socketFd).detach();
}

// A process whose lock can be taken has died: its files go.
bool isAlive(const std::string& folder, const std::string& pid) {
    const std::string alive = folder + "/" + pid + ".alive";
    const int fd = ::open(alive.c_str(), O_RDWR | O_CLOEXEC);
    // Without a lock file no living process stands behind the other two files, so they are removed
    // as leftovers.
    if (fd < 0) {
        ::unlink((folder + "/" + pid + ".txt").c_str());
        ::unlink((folder + "/" + pid + ".exe").c_str());
        return false;
    }
    // The attempt does not wait: EWOULDBLOCK means that the owner still holds the lock. A lock
    // gained here is given back when the descriptor is closed below.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!locked) {
        ::unlink((folder + "/" + pid + ".txt").c_str());
        ::unlink((folder + "/" + pid + ".exe").c_str());
        ::unlink(alive.c_str());
    }
    ::close(fd);
    return locked;
}

}  // namespace

void DeviceWindows::publish() {
    const std::string device = DeviceFolder::path();
    const std::vector<WindowManager::TopLevel> windows = WindowManager::instance().topLevels();
    Presence& state = presence();
    std::lock_guard<std::mutex> lock(state.mutex);
    // A process that has shown no window and was not announced leaves no trace in the folder. Once
    // it is known there, an empty list is written too, so that its closed windows disappear.
    if (windows.empty() && state.folder != device) {
        return;
    }
    // Must come before the list is written: isAlive() deletes a list that has no lock file beside
    // it.
    announceLocked(state, device);
    std::ostringstream text;
    for (const WindowManager::TopLevel& window : windows) {
        char handle[32];
        std::snprintf(handle, sizeof(handle), "%llx",
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window.handle)));
        // One window per line: handle in hex, class and title, separated by tabs. Escaping leaves
        // no other tab or line break in the line, which find() relies on when it splits it.
        text << handle << '\t' << escape(window.className) << '\t' << escape(window.title) << '\n';
    }
    const std::string list = listFolder(device) + "/" + std::to_string(::getpid()) + ".txt";
    {
        // Written beside the list and renamed at the end, so that a reader never sees half a list.
        // The ".new" ending also keeps find() from picking it up, as it looks for names that end
        // in ".txt".
        std::ofstream file(list + ".new", std::ios::binary | std::ios::trunc);
        file << text.str();
        // After a failed write the former list stays in place.
        if (!file) {
            return;
        }
    }
    ::rename((list + ".new").c_str(), list.c_str());
}

// A null class name or title matches everything. Windows of this process win over those of others;
// among the others the first match in directory order is returned.
HWND DeviceWindows::find(const std::u16string* className, const std::u16string* title) {
    if (const HWND local = WindowManager::instance().findLocal(className, title)) {
        return local;
    }
    const std::string folder = listFolder(DeviceFolder::path());
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        return nullptr;
    }
    // The names are collected before any is checked, because isAlive() may delete files of the
    // folder that is being read.
    std::vector<std::string> pids;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) {
            const std::string pid = name.substr(0, name.size() - 4);
            // This process's own list is left out, as findLocal() has already answered for it.
            // Names that are not plain numbers do not belong to a process.
            if (pid != std::to_string(::getpid()) &&
                pid.find_first_not_of("0123456789") == std::string::npos) {
                pids.push_back(pid);
            }
        }
    }
    ::closedir(directory);
    for (const std::string& pid : pids) {
        if (!isAlive(folder, pid)) {
            continue;
        }
        std::ifstream file(folder + "/" + pid + ".txt", std::ios::binary);
        std::string line;
        while (std::getline(file, line)) {
            const size_t first = line.find('\t');
            // For a line of "1234", tab, "Tray", tab, "Home" the tabs are at 4 and 9: the class is
            // the 4 characters from 5 and the title starts at 10. A line with fewer than two tabs
            // is skipped.
            const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
            if (second == std::string::npos) {
                continue;
            }
            if (className != nullptr &&
                !sameClass(unescape(line.substr(first + 1, second - first - 1)), *className)) {
                continue;
            }
            if (title != nullptr && unescape(line.substr(second + 1)) != *title) {
                continue;
            }
            unsigned long long value = 0;
            // Reading the hex number stops at the first tab. Zero is refused, since the caller
            // would take it for "not found".
            if (std::sscanf(line.c_str(), "%llx", &value) == 1 && value != 0) {
                return reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
            }
        }
    }
    return nullptr;
}

bool DeviceWindows::activate(HWND window) {
    const auto value = reinterpret_cast<uintptr_t>(window);
    // The upper 32 bits of a handle name the owning process: 0x4d200000010 belongs to process
    // 0x4d2, which is 1234. A handle with nothing there is treated as local.
    const long pid = static_cast<long>(value >> 32);
    if (pid == ::getpid() || pid == 0) {
        return activateHere(window);
    }
    const std::string device = DeviceFolder::path();
    // Checked before sending, so that a window of a process that has ended is reported as an
    // invalid handle and its files are cleared away.
    if (!isAlive(listFolder(device), std::to_string(pid))) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    const int socketFd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0) {
        return false;
    }
    socklen_t length = 0;
    const sockaddr_un address = requestAddress(device, pid, length);
    char request[64];
    const int size = std::snprintf(request, sizeof(request), "activate %llx",
                                   static_cast<unsigned long long>(value));
    // Success means that the datagram was handed over whole. Whether the other process then raised
    // the window is not known here.
    const bool sent = ::sendto(socketFd, request, static_cast<size_t>(size), 0,
                               reinterpret_cast<const sockaddr*>(&address), length) == size;
    ::close(socketFd);
    if (!sent) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    return sent;
}

void DeviceWindows::announce() {
    const std::string device = DeviceFolder::path();
    Presence& state = presence();
    std::lock_guard<std::mutex> lock(state.mutex);
    announceLocked(state, device);
}

// Goes by the ".alive" files and not by the window lists, so that a process without windows is
// found as well.
std::vector<DeviceWindows::Process> DeviceWindows::processes() {
    const std::string folder = listFolder(DeviceFolder::path());
    std::vector<Process> found;
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        return found;
    }
    std::vector<std::string> pids;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name.size() > 6 && name.compare(name.size() - 6, 6, ".alive") == 0) {
            const std::string pid = name.substr(0, name.size() - 6);
            if (pid.find_first_not_of("0123456789") == std::string::npos) {
                pids.push_back(pid);
            }
        }
    }
    ::closedir(directory);
    for (const std::string& pid : pids) {
        // This process needs no test of its own lock; the file's presence is enough.
        const bool own = pid == std::to_string(::getpid());
        if (!own && !isAlive(folder, pid)) {
            continue;
        }
        std::ifstream file(folder + "/" + pid + ".exe", std::ios::binary);
        std::string exe;
        // A process whose executable name is missing or empty is left out of the result.
        if (!std::getline(file, exe) || exe.empty()) {
            continue;
        }
        found.push_back({static_cast<DWORD>(std::strtoul(pid.c_str(), nullptr, 10)), wideOf(exe)});
    }
    return found;
}

std::u16string DeviceWindows::ownExeFile() {
    std::string program(4096, '\0');
    // readlink() adds no terminator and returns the length, so the string is cut to it, or to
    // nothing on failure.
    const ssize_t length = ::readlink("/proc/self/exe", program.data(), program.size() - 1);
    program.resize(length > 0 ? static_cast<size_t>(length) : 0);
    // "/usr/bin/tool" has its last slash at 8, so the name starts at 9 and the result is
    // "tool.exe". Without a slash, npos + 1 wraps to 0 and the whole string is taken.
    const std::string file = program.substr(program.rfind('/') + 1);
    if (file == "kelvornav") {
        return u"KelvorNav.exe";
    }
    return wideOf(file + ".exe");
}

}  // namespace kelvor
