// Contact chooser of the stand-in Windows API ("aygshell.dll" by ordinal): the user's pick is
// the first line of the device folder's "chooser.txt", which each call takes away (see
// DeviceFolder.h); the picked contact is looked up in the contacts store.

#include <aygshell.h>
#include <oleauto.h>

#include "platform/winapi/src/ContactStore.h"
#include "platform/winapi/src/DeviceFolder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

namespace kelvor {
namespace {

constexpr const char* kScriptName = "chooser.txt";

// Takes the script's first line that is neither empty nor a comment and writes back the rest;
// empty when the script has none.
std::string takeNextPick() {
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    std::istringstream lines(DeviceFolder::readFile(kScriptName));
    std::string line;
    std::string pick;
    std::string rest;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (pick.empty() && line.find_first_not_of(" \t") != std::string::npos && line[0] != '#') {
            pick = line;
        } else {
            rest += line + "\n";
        }
    }
    if (!pick.empty()) {
        std::ofstream(DeviceFolder::path() + "/" + kScriptName, std::ios::binary | std::ios::trunc)
            << rest;
    }
    return pick;
}

// The contact id of a "pick N" line; 0 for anything else (a cancel).
uint32_t pickedId(const std::string& line) {
    std::istringstream words(line);
    std::string kind;
    std::string id;
    words >> kind >> id;
    if (kind != "pick" || id.empty() || id[0] == '-') {
        return 0;
    }
    char* end = nullptr;
    const unsigned long long value = std::strtoull(id.c_str(), &end, 0);
    return *end == '\0' && value <= 0x7fffffffu ? static_cast<uint32_t>(value) : 0;
}

std::string hexOf(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

// The first of the required properties that the contact has; null when none.
const std::u16string* requiredProperty(const ContactStore::Contact& contact,
                                       const CHOOSECONTACT& request, CEPROPID& property) {
    for (UINT i = 0; i < request.cRequiredProperties; ++i) {
        if (const std::u16string* text = contact.phone(request.rgpropidRequiredProperties[i])) {
            property = request.rgpropidRequiredProperties[i];
            return text;
        }
    }
    return nullptr;
}

BSTR newText(const std::u16string& text) {
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

}  // namespace
}  // namespace kelvor

HRESULT ChooseContact(LPCHOOSECONTACT pcc) {
    using kelvor::DeviceFolder;
    if (pcc == nullptr || pcc->cbSize < sizeof(CHOOSECONTACT) ||
        (pcc->cRequiredProperties > 0 && pcc->rgpropidRequiredProperties == nullptr)) {
        return E_INVALIDARG;
    }
    const uint32_t id = kelvor::pickedId(kelvor::takeNextPick());
    if (id == 0) {
        DeviceFolder::appendLog("chooser: cancel");
        return E_ABORT;
    }
    const kelvor::ContactStore store = kelvor::ContactStore::load();
    const kelvor::ContactStore::Contact* contact = store.find(id);
    CEPROPID property = 0;
    const std::u16string* value =
        contact != nullptr ? kelvor::requiredProperty(*contact, *pcc, property) : nullptr;
    if (pcc->cRequiredProperties > 0 && value == nullptr) {
        // Only contacts with a required property are offered: a script's pick of another one
        // is refused rather than answered with a text it does not have.
        DeviceFolder::appendLog("chooser: pick " + std::to_string(id) + " has no such property");
        return E_FAIL;
    }
    pcc->oidContactID = id;
    pcc->bstrContactName = nullptr;
    pcc->propidSelected = 0;
    pcc->bstrPropertyValueSelected = nullptr;
    if ((pcc->dwFlags & CCF_RETURNCONTACTNAME) != 0 && contact != nullptr) {
        const std::u16string blank =
            contact->firstName.empty() || contact->lastName.empty() ? u"" : u" ";
        pcc->bstrContactName = kelvor::newText(contact->firstName + blank + contact->lastName);
    }
    if ((pcc->dwFlags & CCF_RETURNPROPERTYVALUE) != 0 && value != nullptr) {
        pcc->propidSelected = property;
        pcc->bstrPropertyValueSelected = kelvor::newText(*value);
        DeviceFolder::appendLog("chooser: pick " + std::to_string(id) + " property " +
                                kelvor::hexOf(property));
        return S_OK;
    }
    DeviceFolder::appendLog("chooser: pick " + std::to_string(id));
    return S_OK;
}
