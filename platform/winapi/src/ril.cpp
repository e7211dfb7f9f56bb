// Radio interface family of the stand-in Windows API ("ril.dll"): the cell tower that the
// device folder's "cell.txt" sets is answered on a thread of the layer's own, as the phone's
// radio answers (see DeviceFolder.h).

#include <ril.h>
#include <windows.h>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/winapi/src/DeviceFolder.h"

namespace kelvor {
namespace {

constexpr DWORD kMaxAnswerBytes = 4096;
// How long a command that answers early waits for its answer to be taken before it returns.
constexpr auto kEarlyAnswerGrace = std::chrono::milliseconds(50);

struct CellFile {
    RILCELLTOWERINFO info{};
    bool paramsGiven = false;
    DWORD size = sizeof(RILCELLTOWERINFO);
    DWORD delayMs = 10;
    bool early = false;
};

bool parseNumber(const std::string& word, DWORD& value) {
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const char* first = word.data() + (hex ? 2 : 0);
    const char* last = word.data() + word.size();
    const std::from_chars_result parsed = std::from_chars(first, last, value, hex ? 16 : 10);
    return first != last && parsed.ec == std::errc() && parsed.ptr == last;
}

CellFile readCellFile() {
    CellFile result;
    result.info.cbSize = sizeof(RILCELLTOWERINFO);
    DWORD fieldBits = 0;
    DWORD params = 0;
    std::istringstream text(DeviceFolder::readFile("cell.txt"));
    std::string kind;
    std::string word;
    // Words in pairs: several may share a line.
    while (text >> kind >> word) {
        DWORD value = 0;
        if (!parseNumber(word, value)) {
            continue;
        }
        if (kind == "mcc") {
            result.info.dwMobileCountryCode = value;
            fieldBits |= RIL_PARAM_CTI_MOBILECOUNTRYCODE;
        } else if (kind == "mnc") {
            result.info.dwMobileNetworkCode = value;
            fieldBits |= RIL_PARAM_CTI_MOBILENETWORKCODE;
        } else if (kind == "lac") {
            result.info.dwLocationAreaCode = value;
            fieldBits |= RIL_PARAM_CTI_LOCATIONAREACODE;
        } else if (kind == "cell") {
            result.info.dwCellID = value;
            fieldBits |= RIL_PARAM_CTI_CELLID;
        } else if (kind == "params") {
            params = value;
            result.paramsGiven = true;
        } else if (kind == "size" && value <= kMaxAnswerBytes) {
            result.size = value;
        } else if (kind == "delay" && value <= 60000) {
            result.delayMs = value;
        } else if (kind == "early") {
            result.early = value != 0;
        }
    }
    result.info.dwParams = result.paramsGiven ? params : fieldBits;
    return result;
}

// One client of the layer, with the threads that carry its answers.
class RilClient {
public:
    RilClient(RILRESULTCALLBACK result, DWORD_PTR param) : result_(result), param_(param) {}

    ~RilClient() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ending_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : answers_) {
            thread.join();
        }
    }

    HRESULT askCellTower() {
        const CellFile cell = readCellFile();
        std::vector<BYTE> answer(cell.size, 0);
        // A file may ask for an answer of no bytes: it has no room to copy the record into.
        if (!answer.empty()) {
            std::memcpy(answer.data(), &cell.info,
                        cell.size < sizeof(cell.info) ? cell.size : sizeof(cell.info));
        }
        // Where an early answer stands: its thread is calling back, then it is done.
        auto calling = std::make_shared<bool>(false);
        auto done = std::make_shared<bool>(false);
        std::unique_lock<std::mutex> lock(mutex_);
        const HRESULT id = nextId_++;
        answers_.emplace_back([this, id, answer, cell, calling, done]() {
            std::unique_lock<std::mutex> inner(mutex_);
            if (cell.early) {
                *calling = true;
                wake_.notify_all();
            } else if (wake_.wait_for(inner, std::chrono::milliseconds(cell.delayMs),
                                      [this] { return ending_; })) {
                return;
            }
            inner.unlock();
            result_(RIL_RESULT_OK, id, answer.data(), static_cast<DWORD>(answer.size()), param_);
            inner.lock();
            *done = true;
            wake_.notify_all();
        });
        if (cell.early) {
            // The answer is on its way before the command returns: give it the moment it needs
            // to be taken, or to find that its client is not ready for it yet.
            wake_.wait(lock, [&calling] { return *calling; });
            (void)wake_.wait_for(lock, kEarlyAnswerGrace, [&done] { return *done; });
        }
        return id;
    }

private:
    RILRESULTCALLBACK result_;
    DWORD_PTR param_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
    HRESULT nextId_ = 1;
    std::vector<std::thread> answers_;
};

class RilClients {
public:
    static RilClients& instance() {
        static RilClients* const clients = new RilClients();
        return *clients;
    }
    std::mutex mutex;
    std::set<RilClient*> live;
};

}  // namespace
}  // namespace kelvor

using kelvor::RilClient;
using kelvor::RilClients;

HRESULT RIL_Initialize(DWORD dwIndex, RILRESULTCALLBACK pfnResult, RILNOTIFYCALLBACK pfnNotify,
                       DWORD dwNotificationClasses, DWORD_PTR dwParam, LPHRIL lphRil) {
    (void)pfnNotify;
    (void)dwNotificationClasses;
    if (dwIndex != 1 || pfnResult == nullptr || lphRil == nullptr) {
        return E_INVALIDARG;
    }
    auto* client = new RilClient(pfnResult, dwParam);
    RilClients& clients = RilClients::instance();
    std::lock_guard<std::mutex> lock(clients.mutex);
    clients.live.insert(client);
    *lphRil = client;
    return S_OK;
}

HRESULT RIL_GetCellTowerInfo(HRIL hRil) {
    RilClients& clients = RilClients::instance();
    RilClient* client = nullptr;
    {
        std::lock_guard<std::mutex> lock(clients.mutex);
        const auto found = clients.live.find(static_cast<RilClient*>(hRil));
        if (found == clients.live.end()) {
            return E_INVALIDARG;
        }
        client = *found;
    }
    return client->askCellTower();
}

HRESULT RIL_Deinitialize(HRIL hRil) {
    RilClients& clients = RilClients::instance();
    RilClient* client = nullptr;
    {
        std::lock_guard<std::mutex> lock(clients.mutex);
        const auto found = clients.live.find(static_cast<RilClient*>(hRil));
        if (found == clients.live.end()) {
            return E_INVALIDARG;
        }
        client = *found;
        clients.live.erase(found);
    }
    delete client;
    return S_OK;
}
