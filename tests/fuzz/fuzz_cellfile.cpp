// Reads arbitrary bytes as the device folder's "cell.txt" through the radio layer's calls as the
// program makes them (register a client, ask for the cell tower, take the answer on the layer's
// thread, deregister). Whatever the file says, the command gets an id, at most one answer comes
// for it and none after the client is gone, and an answer holds at most 4096 bytes: the tower
// record (its size field set) cut to them, zeros after it.
#include "platform/winapi/src/DeviceFolder.h"
#include "platform/wince/RilCellInfo.h"

#include <ril.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

using kelvor::DeviceFolder;
using kelvor::RilCellInfo;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The default answer comes after 10 ms; a file that asks for a longer delay is not waited for.
constexpr auto kAnswerWait = std::chrono::milliseconds(200);
constexpr size_t kMaxAnswerBytes = 4096;

// The fuzzer's own device folder, made once for the process and removed at its end.
class Folder {
public:
    Folder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "fuzz_cell_XXXXXX").string();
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

// What the layer's thread hands over.
struct Answers {
    std::mutex mutex;
    std::condition_variable arrived;
    int32_t count = 0;
    HRESULT id = 0;
    DWORD code = 0;
    std::vector<uint8_t> bytes;
};

void CALLBACK onResult(DWORD code, HRESULT commandId, const void* data, DWORD size,
                       DWORD_PTR param) {
    auto* answers = reinterpret_cast<Answers*>(param);
    std::lock_guard<std::mutex> lock(answers->mutex);
    ++answers->count;
    answers->id = commandId;
    answers->code = code;
    check(size == 0 || data != nullptr);
    const auto* first = static_cast<const uint8_t*>(data);
    answers->bytes.assign(first, first + size);
    answers->arrived.notify_all();
}

void CALLBACK onNotify(DWORD, const void*, DWORD, DWORD_PTR) {}

void checkAnswer(const std::vector<uint8_t>& bytes) {
    check(bytes.size() <= kMaxAnswerBytes);
    RILCELLTOWERINFO record{};
    const size_t kept = std::min(bytes.size(), sizeof record);
    if (kept > 0) {
        std::memcpy(&record, bytes.data(), kept);
    }
    if (kept >= sizeof record.cbSize) {
        check(record.cbSize == sizeof record);
    }
    for (size_t i = sizeof record; i < bytes.size(); ++i) {
        check(bytes[i] == 0);
    }
    if (bytes.size() == RilCellInfo::kAnswerBytes) {
        // What the program takes from a whole record: a short cell id, with any longer one whole
        // beside it.
        const RilCellInfo::Cell cell = RilCellInfo::cellOf(record);
        check(cell.cellId < 0x10000);
        check(cell.fullCellId == 0 || (cell.fullCellId & 0xffff) == cell.cellId);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > DeviceFolder::kMaxFileBytes) {
        return 0;
    }
    static Folder folder;
    {
        std::ofstream out(folder.root / "cell.txt", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        check(out.good());
    }
    Answers answers;
    HRIL client = nullptr;
    check(RIL_Initialize(1, &onResult, &onNotify, RilCellInfo::kNotificationClasses,
                         reinterpret_cast<DWORD_PTR>(&answers), &client) == S_OK);
    const HRESULT id = RIL_GetCellTowerInfo(client);
    check(id > 0);
    {
        std::unique_lock<std::mutex> lock(answers.mutex);
        (void)answers.arrived.wait_for(lock, kAnswerWait, [&answers] { return answers.count > 0; });
    }
    check(RIL_Deinitialize(client) == S_OK);
    // The client is gone: its answer came before, or never will.
    std::lock_guard<std::mutex> lock(answers.mutex);
    check(answers.count <= 1);
    if (answers.count == 1) {
        check(answers.id == id && answers.code == RIL_RESULT_OK);
        checkAnswer(answers.bytes);
    }
    return 0;
}
