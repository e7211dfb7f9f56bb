/*
 * Turns a small text file of the device folder into a map from names to lists of whole numbers,
 * and back. Reading takes the file in one bounded piece and parses it line by line; writing builds
 * a second file and renames it over the old one, so that a reader meets either the old content or
 * the new.
 */
#include "platform/winapi/src/DeviceState.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/winapi/src/DeviceFolder.h"

namespace kelvor {

DeviceState::Values DeviceState::read(const std::string& name) {
    Values values;
    std::ifstream file(DeviceFolder::path() + "/" + name, std::ios::binary);
    if (!file) {
        return values;
    }
    // One byte above the limit, so that a file that is too long shows in gcount() and gives no
    // values.
    std::string text(DeviceFolder::kMaxFileBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (static_cast<size_t>(file.gcount()) > DeviceFolder::kMaxFileBytes) {
        return values;
    }
    text.resize(static_cast<size_t>(file.gcount()));
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key;
        if (!(words >> key) || key[0] == '#') {
            continue;
        }
        std::vector<long> numbers;
        long number = 0;
        while (words >> number) {
            numbers.push_back(number);
        }
        // For "taskbar 1" the words have run out here and the line is kept; "taskbar x" stops
        // before the x and is dropped.
        if (words.eof()) {
            values[key] = numbers;
        }
    }
    return values;
}

bool DeviceState::write(const std::string& name, const Values& values) {
    const std::string path = DeviceFolder::path() + "/" + name;
    const std::string temp = path + ".new";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        for (const auto& [key, numbers] : values) {
            file << key;
            for (const long number : numbers) {
                file << ' ' << number;
            }
            file << '\n';
        }
        if (!file.flush()) {
            return false;
        }
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace kelvor
