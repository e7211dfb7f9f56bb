// Reads arbitrary bytes as the device folder's "phone.txt" through the telephony calls the
// program makes (initialise, each line's capabilities, open, general information, registration,
// close, shut down). The first byte sets the room the caller gives the records. Whatever the
// file says, every line opens and closes, and a record's texts lie inside the room given, end
// with a zero unit and are counted in the bytes used; only a "corrupt" line may point a text
// past the record's end.
#include "platform/winapi/src/DeviceFolder.h"

#include <extapi.h>
#include <tapi.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using kelvor::DeviceFolder;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The fuzzer's own device folder, made once for the process and removed at its end.
class Folder {
public:
    Folder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "fuzz_phone_XXXXXX").string();
        check(mkdtemp(pattern.data()) != nullptr);
        root = pattern;
        check(setenv("KELVOR_DEVICE", pattern.c_str(), 1) == 0);
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::filesystem::path root;
};

// A text of size bytes at offset: inside total bytes, within the bytes used, zero-ended.
void checkText(const std::vector<DWORD>& buffer, DWORD total, DWORD used, DWORD size,
               DWORD offset) {
    if (size == 0) {
        return;
    }
    check(size % 2 == 0 && offset + size <= used && used <= total);
    const auto* bytes = reinterpret_cast<const uint8_t*>(buffer.data());
    char16_t last = 0;
    std::memcpy(&last, bytes + offset + size - 2, sizeof last);
    check(last == 0);
}

void checkLine(HLINEAPP app, DWORD device, DWORD room, bool corrupt) {
    std::vector<DWORD> caps((sizeof(LINEDEVCAPS) + room + 3) / 4, 0);
    auto* devCaps = reinterpret_cast<LINEDEVCAPS*>(caps.data());
    const DWORD capsTotal = static_cast<DWORD>(caps.size() * 4);
    devCaps->dwTotalSize = capsTotal;
    check(lineGetDevCaps(app, device, 0x00020000, 0, devCaps) == 0);
    check(devCaps->dwUsedSize <= devCaps->dwNeededSize);
    checkText(caps, capsTotal, devCaps->dwUsedSize, devCaps->dwLineNameSize,
              devCaps->dwLineNameOffset);

    HLINE line = 0;
    check(lineOpen(app, device, &line, 0x00020000, 0, 0, LINECALLPRIVILEGE_NONE,
                   LINEMEDIAMODE_DATAMODEM, nullptr) == 0);
    std::vector<DWORD> info((sizeof(LINEGENERALINFO) + room + 3) / 4, 0);
    auto* general = reinterpret_cast<LINEGENERALINFO*>(info.data());
    const DWORD infoTotal = static_cast<DWORD>(info.size() * 4);
    general->dwTotalSize = infoTotal;
    check(lineGetGeneralInfo(line, general) == 0);
    check(general->dwUsedSize <= general->dwNeededSize && general->dwUsedSize <= infoTotal);
    if (!corrupt) {
        checkText(info, infoTotal, general->dwUsedSize, general->dwSerialNumberSize,
                  general->dwSerialNumberOffset);
        checkText(info, infoTotal, general->dwUsedSize, general->dwSubscriberNumberSize,
                  general->dwSubscriberNumberOffset);
    }
    DWORD status = 0;
    (void)lineGetRegisterStatus(line, &status);
    check(lineClose(line) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > DeviceFolder::kMaxFileBytes) {
        return 0;
    }
    static Folder folder;
    {
        std::ofstream out(folder.root / "phone.txt", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data) + 1, static_cast<std::streamsize>(size - 1));
        check(out.good());
    }
    // The telephony calls log to the folder; each input starts without the last one's lines.
    std::error_code ignored;
    std::filesystem::remove(folder.root / "log.txt", ignored);
    const DWORD room = static_cast<DWORD>(data[0]) * 2;
    const bool corrupt =
        std::string(reinterpret_cast<const char*>(data) + 1, size - 1).find("corrupt") !=
        std::string::npos;

    HLINEAPP app = 0;
    DWORD devices = 0;
    DWORD version = 0;
    LINEINITIALIZEEXPARAMS params{};
    params.dwTotalSize = sizeof params;
    params.dwOptions = LINEINITIALIZEEXOPTION_USEEVENT;
    check(lineInitializeEx(&app, nullptr, nullptr, u"fuzz", &devices, &version, &params) == 0);
    check(devices >= 1);
    // The first lines are enough to reach every field; a file of thousands would only be slow.
    for (DWORD device = 0; device < devices && device < 4; ++device) {
        checkLine(app, device, room, corrupt);
    }
    check(lineShutdown(app) == 0);
    return 0;
}
