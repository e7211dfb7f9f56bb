// Provisioning family of the stand-in Windows API: the configuration manager's entry, which
// answers characteristic queries from the device folder's "provisioning/" files, adds the
// characteristics of the documents it processes to those files (see DeviceFolder.h), and logs
// each call to its "log.txt".

#include <cfgmgrapi.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#include "platform/winapi/src/DeviceFolder.h"
#include "platform/winapi/src/ProvisioningElement.h"
#include "foundation/Utf8.h"

using kelvor::DeviceFolder;
using kelvor::ProvisioningElement;

namespace {

constexpr const char* kRoot = "wap-provisioningdoc";
constexpr const char* kCharacteristic = "characteristic";
constexpr int kMaxKeptDocuments = 9999;

// A characteristic type names a file of the device folder: letters, digits, "_" and "-" only.
bool plainType(const std::string& type) {
    bool plain = !type.empty() && type.size() <= 64;
    for (const char c : type) {
        plain = plain && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-');
    }
    return plain;
}

// The answer document, made with new[] as the caller frees it.
LPWSTR answerOf(const std::string& text) {
    const std::u16string wide = kelvor::wideOf(text);
    auto* out = new WCHAR[wide.size() + 1];
    std::memcpy(out, wide.data(), wide.size() * sizeof(WCHAR));
    out[wide.size()] = 0;
    return out;
}

// Replaces the device folder's file by text (through a temporary file, so that a reader never
// sees half of it).
bool writeDeviceFile(const std::string& name, const std::string& text) {
    const std::filesystem::path path = std::filesystem::path(DeviceFolder::path()) / name;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    const std::string temp = path.string() + ".new";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        file << text;
        if (!file.flush()) {
            return false;
        }
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

// The element of parent that stands for the same setting as element: the same element name,
// "type" and "name".
ProvisioningElement* sameSetting(ProvisioningElement& parent, const ProvisioningElement& element) {
    for (ProvisioningElement& child : parent.children) {
        if (child.name == element.name && child.attribute("type") == element.attribute("type") &&
            child.attribute("name") == element.attribute("name")) {
            return &child;
        }
    }
    return nullptr;
}

// Processes a document that changes the device: each top-level characteristic of type T adds
// its settings to "provisioning/T.xml" (a setting already there is replaced), and the document
// is kept as "provisioning/processed/NNNN.xml". Nothing changes unless all of it applies.
HRESULT processDocument(const std::string& document) {
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    ProvisioningElement root;
    if (!ProvisioningElement::parse(document, root) || root.name != kRoot) {
        DeviceFolder::appendLog("provisioning: document refused");
        return E_FAIL;
    }
    std::map<std::string, ProvisioningElement> held;  // by type, as the files will read
    for (const ProvisioningElement& part : root.children) {
        const std::string type = part.attribute("type");
        if (part.name != kCharacteristic || !plainType(type)) {
            DeviceFolder::appendLog("provisioning: document refused");
            return E_FAIL;
        }
        auto found = held.find(type);
        if (found == held.end()) {
            ProvisioningElement file(kRoot, {});
            const std::string text = DeviceFolder::readFile("provisioning/" + type + ".xml");
            if (!text.empty() && (!ProvisioningElement::parse(text, file) || file.name != kRoot)) {
                DeviceFolder::appendLog("provisioning: provisioning/" + type + ".xml damaged");
                return E_FAIL;
            }
            found = held.emplace(type, std::move(file)).first;
        }
        ProvisioningElement* target = found->second.findChild(kCharacteristic, type);
        if (target == nullptr) {
            found->second.children.emplace_back(
                kCharacteristic, std::vector<std::pair<std::string, std::string>>{{"type", type}});
            target = &found->second.children.back();
        }
        for (const ProvisioningElement& setting : part.children) {
            ProvisioningElement* const existing = sameSetting(*target, setting);
            if (existing != nullptr) {
                *existing = setting;
            } else {
                target->children.push_back(setting);
            }
        }
    }
    std::map<std::string, std::string> files;
    for (const auto& [type, file] : held) {
        std::string text = file.toXml();
        if (text.size() > DeviceFolder::kMaxFileBytes) {
            DeviceFolder::appendLog("provisioning: provisioning/" + type + ".xml full");
            return E_FAIL;
        }
        files["provisioning/" + type + ".xml"] = std::move(text);
    }
    std::string kept;
    for (int number = 1; number <= kMaxKeptDocuments && kept.empty(); ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "processed/%04d.xml", number);
        std::error_code error;
        if (!std::filesystem::exists(DeviceFolder::path() + "/provisioning/" + name, error)) {
            kept = name;
        }
    }
    if (kept.empty()) {
        DeviceFolder::appendLog("provisioning: document refused");
        return E_FAIL;
    }
    for (const auto& [name, text] : files) {
        if (!writeDeviceFile(name, text)) {
            DeviceFolder::appendLog("provisioning: " + name + " not written");
            return E_FAIL;
        }
    }
    if (!writeDeviceFile("provisioning/" + kept, document)) {
        DeviceFolder::appendLog("provisioning: provisioning/" + kept + " not written");
        return E_FAIL;
    }
    DeviceFolder::appendLog("provisioning: processed " + kept);
    return S_OK;
}

}  // namespace

HRESULT DMProcessConfigXML(LPCWSTR pszWXMLin, DWORD dwFlags, LPWSTR* ppszwXMLout) {
    if (pszWXMLin == nullptr || ppszwXMLout == nullptr || dwFlags != CFGFLAG_PROCESS) {
        return E_INVALIDARG;
    }
    *ppszwXMLout = nullptr;
    const std::string document = kelvor::utf8Of(pszWXMLin);
    static const std::string kQuery = "<characteristic-query type=\"";
    const size_t start = document.find(kQuery);
    if (start == std::string::npos) {
        const HRESULT result = processDocument(document);
        if (result == S_OK) {
            // Like the device, the answer of a processed document is the document.
            *ppszwXMLout = answerOf(document);
        }
        return result;
    }
    const size_t typeStart = start + kQuery.size();
    const size_t typeEnd = document.find('"', typeStart);
    std::string type = typeEnd == std::string::npos
                           ? std::string()
                           : document.substr(typeStart, typeEnd - typeStart);
    if (!plainType(type)) {
        DeviceFolder::appendLog("provisioning: query refused");
        return E_INVALIDARG;
    }
    DeviceFolder::appendLog("provisioning: query " + type);
    std::string answer = DeviceFolder::readFile("provisioning/" + type + ".xml");
    if (answer.empty()) {
        answer =
            "<wap-provisioningdoc><characteristic type=\"" + type + "\"/></wap-provisioningdoc>";
    }
    *ppszwXMLout = answerOf(answer);
    return S_OK;
}
