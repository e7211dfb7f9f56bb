// Connection manager family of the stand-in Windows API ("cellcore.dll"): it answers from the
// device folder's "connmgr.txt" and the networks provisioned there (see DeviceFolder.h) and logs
// every call to its "log.txt".

#include <connmgr.h>
#include <connmgr_proxy.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/winapi/src/DeviceFolder.h"
#include "platform/winapi/src/GuidText.h"
#include "platform/winapi/src/ProvisioningElement.h"
#include "foundation/Utf8.h"

namespace kelvor {
namespace {

// What "connmgr.txt" says.
struct ConnMgrFile {
    // Tells a configured status of 0 from no status line at all, since status alone is 0 in both
    // cases.
    bool hasStatus = false;
    DWORD status = 0;
    // Connections succeed unless the file says otherwise: an empty text, a missing "establish"
    // line or one without a number leaves this true.
    bool establishes = true;
    std::map<std::string, std::string> proxies;              // by upper-case braced destination id
    std::vector<std::pair<GUID, std::string>> destinations;  // id and name, in file order
};

// Parses the text afresh for each caller and keeps nothing between calls. The first word of a line
// picks its kind; unknown kinds and lines that do not parse are passed over. A later "status",
// "establish" or same-id "proxy" line replaces the earlier one, while "destination" lines add up,
// duplicates included.
ConnMgrFile readConnMgrFile() {
    ConnMgrFile result;
    std::istringstream lines(DeviceFolder::readFile("connmgr.txt"));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "status") {
            unsigned long value = 0;
            // The range check comes before the cast to 32 bits: where unsigned long has 64 bits,
            // "status 4294967296" would otherwise be cut to 0 and reported as a real status.
            if (words >> value && value <= 0xffffffffUL) {
                result.hasStatus = true;
                result.status = static_cast<DWORD>(value);
            }
        } else if (kind == "establish") {
            int value = 1;
            if (words >> value) {
                result.establishes = value != 0;
            }
        } else if (kind == "proxy") {
            std::string id;
            std::string proxy;
            GUID guid{};
            if (words >> id >> proxy && GuidText::parse(id, guid)) {
                // The key is formatted from the parsed id, just as ConnMgrProviderMessage builds
                // its lookup key, so the spelling used in the file does not matter once it parses.
                result.proxies[GuidText::format(guid)] = proxy;
            }
        } else if (kind == "destination") {
            std::string id;
            GUID guid{};
            if (words >> id && GuidText::parse(id, guid)) {
                std::string name;
                // The name is the rest of the line, inner blanks included: "destination {id} Work
                // Net" gives "Work Net". Without a name the string stays empty and the destination
                // is still listed.
                std::getline(words >> std::ws, name);
                // getline cuts only at '\n', so a file with CRLF line ends leaves '\r' on the
                // name. The words read with >> need no such step, as '\r' counts as blank there.
                if (!name.empty() && name.back() == '\r') {
                    name.pop_back();
                }
                result.destinations.emplace_back(guid, name);
            }
        }
    }
    return result;
}

// The device's destination networks: those of "connmgr.txt", then the networks provisioned
// ("provisioning/CM_Networks.xml": each network's characteristic is named by the network and
// holds its id as the parameter DestId).
std::vector<std::pair<GUID, std::string>> destinationNetworks() {
    // The entries of "connmgr.txt" come first, so provisioning more networks does not shift their
    // indexes in ConnMgrEnumDestinations. An empty or unparsable XML text, or one without the
    // list, still leaves these entries as the answer.
    std::vector<std::pair<GUID, std::string>> result = readConnMgrFile().destinations;
    ProvisioningElement root;
    const std::string networks = DeviceFolder::readFile("provisioning/CM_Networks.xml");
    if (networks.empty() || !ProvisioningElement::parse(networks, root)) {
        return result;
    }
    const ProvisioningElement* const list = root.findChild("characteristic", "CM_Networks");
    if (list == nullptr) {
        return result;
    }
    for (const ProvisioningElement& network : list->children) {
        GUID guid{};
        // A network is listed only when one of its DestId parameters parses as a GUID. The break
        // after the first such parameter keeps a network from being listed twice.
        for (const ProvisioningElement& parm : network.children) {
            if (network.name == "characteristic" && parm.name == "parm" &&
                parm.attribute("name") == "DestId" &&
                GuidText::parse(parm.attribute("value"), guid)) {
                result.emplace_back(guid, network.attribute("type"));
                break;
            }
        }
    }
    return result;
}

// The connections handed out, by handle, with their destination.
class Connections {
public:
    static Connections& instance() {
        // Never destroyed, so a call made while the process is ending still finds the table.
        static Connections* const connections = new Connections();
        return *connections;
    }

    // The handle is the address of a GUID on the heap that the table owns, so no two live
    // connections share one. Connecting twice to the same destination gives two handles, each to
    // be released on its own.
    HANDLE add(const GUID& destination) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto token = std::make_unique<GUID>(destination);
        HANDLE handle = token.get();
        live_[handle] = std::move(token);
        return handle;
    }
    // The handle is only compared as a key and never followed as a pointer, so a null, foreign or
    // released one is simply not found. The GUID is copied out under the lock, because another
    // thread's remove may free the stored one right afterwards.
    bool find(HANDLE handle, GUID& destination) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = live_.find(handle);
        if (found == live_.end()) {
            return false;
        }
        destination = *found->second;
        return true;
    }
    bool remove(HANDLE handle) {
        std::lock_guard<std::mutex> lock(mutex_);
        return live_.erase(handle) > 0;
    }

private:
    std::mutex mutex_;
    std::map<HANDLE, std::unique_ptr<GUID>> live_;
};

// Comparing raw bytes works because the 4 + 2 + 2 + 8 bytes of a GUID leave no padding between the
// fields.
bool sameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace
}  // namespace kelvor

using kelvor::Connections;
using kelvor::DeviceFolder;
using kelvor::GuidText;

HRESULT ConnMgrConnectionStatus(HANDLE hConnection, DWORD* pdwStatus) {
    DeviceFolder::appendLog("connmgr: status");
    if (pdwStatus == nullptr) {
        return E_INVALIDARG;
    }
    const kelvor::ConnMgrFile file = kelvor::readConnMgrFile();
    GUID destination{};
    // A status from the file wins over the table, whatever the handle. Otherwise the handle
    // decides, and an unknown or released one is no error: it yields S_OK with the disconnected
    // status.
    if (file.hasStatus) {
        *pdwStatus = file.status;
    } else {
        *pdwStatus = Connections::instance().find(hConnection, destination)
                         ? CONNMGR_STATUS_CONNECTED
                         : CONNMGR_STATUS_DISCONNECTED;
    }
    return S_OK;
}

HRESULT ConnMgrEstablishConnectionSync(CONNMGR_CONNECTIONINFO* pConnInfo, HANDLE* phConnection,
                                       DWORD dwTimeout, DWORD* pdwStatus) {
    (void)dwTimeout;
    // The destination id counts only when dwParams flags it as set, so a request without the flag
    // is refused before guidDestNet is read. A refusal here leaves both outputs untouched.
    if (pConnInfo == nullptr || phConnection == nullptr || pdwStatus == nullptr ||
        pConnInfo->cbSize != sizeof(CONNMGR_CONNECTIONINFO) ||
        (pConnInfo->dwParams & CONNMGR_PARAM_GUIDDESTNET) == 0) {
        DeviceFolder::appendLog("connmgr: establish refused");
        return E_INVALIDARG;
    }
    DeviceFolder::appendLog("connmgr: establish " + GuidText::format(pConnInfo->guidDestNet));
    *phConnection = nullptr;
    // A configured failure adds nothing to the table: the caller gets a null handle and has
    // nothing to release.
    if (!kelvor::readConnMgrFile().establishes) {
        *pdwStatus = CONNMGR_STATUS_CONNECTIONFAILED;
        return E_FAIL;
    }
    *phConnection = Connections::instance().add(pConnInfo->guidDestNet);
    *pdwStatus = CONNMGR_STATUS_CONNECTED;
    return S_OK;
}

HRESULT ConnMgrProviderMessage(HANDLE hConnection, const GUID* pguidProvider, DWORD* pdwIndex,
                               DWORD dwMsg1, DWORD dwMsg2, PBYTE pParams, ULONG cbParamSize) {
    (void)pdwIndex;
    (void)dwMsg1;
    (void)dwMsg2;
    GUID destination{};
    const bool known = Connections::instance().find(hConnection, destination);
    // Logged before the parameters are checked, so that refused calls show up in the log as well.
    DeviceFolder::appendLog("connmgr: proxy " + (known ? GuidText::format(destination)
                                                       : std::string("unknown connection")));
    if (!known || pguidProvider == nullptr ||
        !kelvor::sameGuid(*pguidProvider, IID_ConnPrv_IProxyExtension) || pParams == nullptr ||
        cbParamSize < sizeof(PROXY_CONFIG)) {
        return E_INVALIDARG;
    }
    PROXY_CONFIG config;
    // pParams is a plain byte pointer with no promised alignment, so the record is copied out,
    // changed locally and copied back. Until the last copy the caller's buffer is unchanged, so no
    // failure leaves it half written.
    std::memcpy(&config, pParams, sizeof config);
    const kelvor::ConnMgrFile file = kelvor::readConnMgrFile();
    const auto found = file.proxies.find(GuidText::format(destination));
    // The caller names the wanted kind of proxy in dwType. Only HTTP is answered, and only for a
    // destination that has a "proxy" line.
    if (config.dwType != CONNMGR_FLAG_PROXY_HTTP || found == file.proxies.end()) {
        return E_FAIL;
    }
    const std::u16string server = kelvor::wideOf(found->second);
    // A name of exactly the maximum size is refused too, because its terminator would have no
    // room. A cut server name would be useless, so it fails here, unlike the descriptions in
    // ConnMgrEnumDestinations, which are shortened.
    if (server.size() >= CMPROXY_PROXYSERVER_MAXSIZE) {
        return E_FAIL;
    }
    // Clearing the whole field first supplies the terminator, as the copy below brings only the
    // name's own units.
    std::memset(config.szProxyServer, 0, sizeof config.szProxyServer);
    std::memcpy(config.szProxyServer, server.data(), server.size() * sizeof(WCHAR));
    config.dwEnable = TRUE;
    std::memcpy(pParams, &config, sizeof config);
    return S_OK;
}

HRESULT ConnMgrReleaseConnection(HANDLE hConnection, LONG lCache) {
    (void)lCache;
    DeviceFolder::appendLog("connmgr: release");
    // Erasing the entry also frees the GUID behind the handle, so a second release of the same
    // handle gets E_INVALIDARG.
    return Connections::instance().remove(hConnection) ? S_OK : E_INVALIDARG;
}

// The phone's record: 16 bytes of id, 128 UTF-16 units of name, the flag.
static_assert(sizeof(CONNMGR_DESTINATION_INFO) == 276);

// Callers count nIndex up from 0 until E_FAIL marks the end of the list. The list is built anew
// for each index, so a change of the files during such a walk can shift the entries.
HRESULT ConnMgrEnumDestinations(int nIndex, CONNMGR_DESTINATION_INFO* pDestInfo) {
    DeviceFolder::appendLog("connmgr: destination " + std::to_string(nIndex));
    if (pDestInfo == nullptr) {
        return E_INVALIDARG;
    }
    const auto networks = kelvor::destinationNetworks();
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= networks.size()) {
        return E_FAIL;
    }
    const auto& [guid, name] = networks[static_cast<size_t>(nIndex)];
    // Zeroing the record ends the name with a NUL and leaves no old bytes of the caller's behind
    // it.
    std::memset(pDestInfo, 0, sizeof *pDestInfo);
    pDestInfo->guid = guid;
    // A longer name is cut to what the record holds, its NUL included.
    const std::u16string wide = kelvor::wideOf(name).substr(0, CONNMGR_MAX_DESC - 1);
    std::memcpy(pDestInfo->szDescription, wide.data(), wide.size() * sizeof(WCHAR));
    pDestInfo->fSecure = FALSE;
    return S_OK;
}
