// Provisioning family of the stand-in Windows API: the configuration manager's entry, which
// answers characteristic queries from the device folder's "provisioning/" files (see
// DeviceFolder.h) and logs each call to its "log.txt".

#include <cfgmgrapi.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "platform/winapi/src/DeviceFolder.h"
#include "platform/winapi/src/WideText.h"

using kelvor::DeviceFolder;

HRESULT DMProcessConfigXML(LPCWSTR pszWXMLin, DWORD dwFlags, LPWSTR* ppszwXMLout) {
    if (pszWXMLin == nullptr || ppszwXMLout == nullptr || dwFlags != CFGFLAG_PROCESS) {
        return E_INVALIDARG;
    }
    *ppszwXMLout = nullptr;
    const std::string document = kelvor::utf8Of(pszWXMLin);
    static const std::string kQuery = "<characteristic-query type=\"";
    const size_t start = document.find(kQuery);
    if (start == std::string::npos) {
        // Documents that change the device are not taken here.
        DeviceFolder::appendLog("provisioning: document refused");
        return E_NOTIMPL;
    }
    const size_t typeStart = start + kQuery.size();
    const size_t typeEnd = document.find('"', typeStart);
    std::string type = typeEnd == std::string::npos
                           ? std::string()
                           : document.substr(typeStart, typeEnd - typeStart);
    // The type names a file of the device folder: letters, digits, "_" and "-" only.
    bool plain = !type.empty() && type.size() <= 64;
    for (const char c : type) {
        plain = plain && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-');
    }
    if (!plain) {
        DeviceFolder::appendLog("provisioning: query refused");
        return E_INVALIDARG;
    }
    DeviceFolder::appendLog("provisioning: query " + type);
    std::string answer = DeviceFolder::readFile("provisioning/" + type + ".xml");
    if (answer.empty()) {
        answer =
            "<wap-provisioningdoc><characteristic type=\"" + type + "\"/></wap-provisioningdoc>";
    }
    const std::u16string wide = kelvor::wideOf(answer);
    auto* out = new WCHAR[wide.size() + 1];
    std::memcpy(out, wide.data(), wide.size() * sizeof(WCHAR));
    out[wide.size()] = 0;
    *ppszwXMLout = out;
    return S_OK;
}
