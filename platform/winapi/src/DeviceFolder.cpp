/*
 * Finds the device folder and reads and appends to the text files in it. Lookups go back to the
 * disk on each call and cache nothing, so an edited file counts from the next call on. The port,
 * Bluetooth and display settings pass through readLines, which skips comments and splits a line
 * into three parts, while forEachLine hands over lines of other files unfiltered. Failures to open
 * a file are not reported: reads come back empty and appended lines are dropped.
 */
#include "platform/winapi/src/DeviceFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <vector>

namespace kelvor {
namespace {

// One entry split at blanks: "port COM4: /dev/pts/3" gives kind "port", key "COM4:" and target
// "/dev/pts/3". The target is the rest of the line, so it may contain blanks or be empty.
struct Line {
    std::string kind;
    std::string key;
    std::string target;
};

std::string trim(const std::string& text) {
    // Counting "\r" as a blank lets files with Windows line ends parse the same way.
    const size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) {
        return std::string();
    }
    const size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

std::vector<Line> readLines(const char* name = "ports.txt") {
    std::vector<Line> lines;
    std::ifstream file(DeviceFolder::path() + "/" + name, std::ios::binary);
    if (!file) {
        return lines;
    }
    // One byte more than the limit is requested so that an oversized file shows itself: 65536
    // bytes are accepted, while reading 65537 gives an empty list instead of a cut one.
    std::string text(DeviceFolder::kMaxFileBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (static_cast<size_t>(file.gcount()) > DeviceFolder::kMaxFileBytes) {
        return lines;
    }
    text.resize(static_cast<size_t>(file.gcount()));
    std::istringstream input(text);
    std::string raw;
    while (std::getline(input, raw)) {
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream words(line);
        Line entry;
        words >> entry.kind >> entry.key;
        std::string rest;
        std::getline(words, rest);
        entry.target = trim(rest);
        // A lone word is dropped, but an entry without a target is kept, because display() takes
        // its number from the key.
        if (!entry.key.empty()) {
            lines.push_back(entry);
        }
    }
    return lines;
}

bool equalsIgnoreAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        // Only a to z are folded, by the fixed distance of 32, so the result does not depend on
        // the locale.
        x = (x >= 'a' && x <= 'z') ? static_cast<char>(x - 32) : x;
        y = (y >= 'a' && y <= 'z') ? static_cast<char>(y - 32) : y;
        if (x != y) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Colons are skipped wherever they stand, so only the digit count matters. The output is written
// only on success; a caller's value survives a failed parse.
bool DeviceFolder::parseBluetoothAddress(const std::string& text, uint64_t& address) {
    uint64_t value = 0;
    int digits = 0;
    for (const char c : text) {
        if (c == ':') {
            continue;
        }
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        // Stopping at the 13th digit also keeps the value within 48 bits.
        if (digit < 0 || ++digits > 12) {
            return false;
        }
        // The first digit ends up highest: after "00:0A:3" the value is 0xA3.
        value = (value << 4) | static_cast<uint64_t>(digit);
    }
    if (digits != 12) {
        return false;
    }
    address = value;
    return true;
}

std::string DeviceFolder::path() {
    if (const char* configured = std::getenv("KELVOR_DEVICE");
        configured != nullptr && configured[0] != '\0') {
        return configured;
    }
    // The program's folder is the executable's; "device" sits beside it.
    std::string program(4096, '\0');
    // readlink adds no terminating zero, so the returned length is what sets the string's size.
    const ssize_t length = ::readlink("/proc/self/exe", program.data(), program.size() - 1);
    if (length <= 0) {
        return "device";
    }
    program.resize(static_cast<size_t>(length));
    const size_t folderEnd = program.rfind('/');
    const std::string folder = folderEnd == std::string::npos ? "." : program.substr(0, folderEnd);
    // Two path parts are cut off: "/opt/app/bin/prog" gives the folder "/opt/app/bin", the parent
    // "/opt/app" and the result "/opt/app/device".
    const size_t parentEnd = folder.rfind('/');
    const std::string parent = parentEnd == std::string::npos ? "." : folder.substr(0, parentEnd);
    return parent + "/device";
}

DisplaySettings DeviceFolder::display() {
    DisplaySettings settings;
    struct Field {
        const char* name;
        int DisplaySettings::*value;
        int most;
    };
    const Field fields[] = {{"width", &DisplaySettings::width, 4096},
                            {"height", &DisplaySettings::height, 4096},
                            {"dpi", &DisplaySettings::dpi, 1000},
                            {"zoom", &DisplaySettings::zoom, 8}};
    for (const Line& line : readLines("display.txt")) {
        // At most four characters keeps the sum below far from overflow. Text after the number, as
        // in "width 240 px", rules the line out.
        if (!line.target.empty() || line.key.size() > 4) {
            continue;
        }
        int number = 0;
        bool digits = true;
        for (const char c : line.key) {
            digits = digits && c >= '0' && c <= '9';
            // Runs for non-digits too, but the digits flag then keeps the number from being used.
            number = number * 10 + (c - '0');
        }
        for (const Field& field : fields) {
            // A rejected value leaves the default or an earlier line's value standing: "zoom 9"
            // exceeds 8 and changes nothing. Among valid lines for one name, the last wins.
            if (digits && line.kind == field.name && number >= 1 && number <= field.most) {
                settings.*field.value = number;
            }
        }
    }
    return settings;
}

std::string DeviceFolder::readFile(const std::string& name) {
    // The whole file: a list cut at some size would lose its last entries in silence.
    std::ifstream file(path() + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void DeviceFolder::forEachLine(
    const std::string& name,
    const std::function<void(const std::string& line, const std::string& kind,
                             std::istream& words)>& take) {
    std::istringstream lines(readFile(name));
    std::string line;
    // Empty lines and "#" lines are passed on as well, the empty ones with an empty kind, so take
    // must skip what it does not want. The words stream lives only for the one call.
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        take(line, kind, words);
    }
}

std::string DeviceFolder::restOf(const std::string& line, const std::string& kind) {
    // kind must be the line's first word, as forEachLine gives it. For "oem Maker Phone 2" the
    // search starts at index 3 and the result is "Maker Phone 2".
    const size_t start = line.find_first_not_of(" \t", line.find(kind) + kind.size());
    return start == std::string::npos ? std::string() : line.substr(start);
}

void DeviceFolder::appendLog(const std::string& line) {
    std::string text = line;
    for (char& c : text) {
        // Keeps one call to one line in the log, whatever the text contains.
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    std::ofstream file(path() + "/log.txt", std::ios::binary | std::ios::app);
    file << text << '\n';
}

void DeviceFolder::appendLine(const std::string& name, const std::string& line) {
    // One mutex serves all file names, so threads of this process append one after another. It
    // does not hold back other processes.
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    const std::filesystem::path file = std::filesystem::path(path()) / name;
    std::error_code ignored;
    // An error here needs no handling of its own: if the folder is still missing, the open below
    // fails and nothing is written.
    std::filesystem::create_directories(file.parent_path(), ignored);
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << line << '\n';
}

bool DeviceFolder::findPort(const std::string& name, std::string& target) {
    for (const Line& line : readLines()) {
        // The key is compared whole, colon included: "com4:" matches "COM4:", but "COM4" does not.
        if (line.kind == "port" && !line.target.empty() && equalsIgnoreAsciiCase(line.key, name)) {
            target = line.target[0] == '/' ? line.target : path() + "/" + line.target;
            return true;
        }
    }
    return false;
}

bool DeviceFolder::findBluetooth(uint64_t address, std::string& host, uint16_t& port) {
    // Bits above the 48 of an address are ignored, since a parsed line never has them set.
    const uint64_t wanted = address & 0xffffffffffffull;
    for (const Line& line : readLines()) {
        uint64_t lineAddress = 0;
        if (line.kind != "bluetooth" || line.target.empty() ||
            !parseBluetoothAddress(line.key, lineAddress) || lineAddress != wanted) {
            continue;
        }
        const size_t colon = line.target.rfind(':');
        if (colon == std::string::npos || colon + 1 >= line.target.size() ||
            line.target.size() - colon - 1 > 5) {
            // The first line with the address decides: a malformed target ends the search, and
            // later lines for the same address are not tried.
            return false;
        }
        uint32_t number = 0;
        for (size_t i = colon + 1; i < line.target.size(); ++i) {
            const char c = line.target[i];
            if (c < '0' || c > '9') {
                return false;
            }
            number = number * 10 + static_cast<uint32_t>(c - '0');
        }
        if (number == 0 || number > 65535) {
            return false;
        }
        // Written only after the port has passed its checks, so host and port stay unchanged on
        // failure.
        host = line.target.substr(0, colon);
        if (host == "localhost") {
            host = "127.0.0.1";
        }
        port = static_cast<uint16_t>(number);
        return true;
    }
    return false;
}

}  // namespace kelvor
