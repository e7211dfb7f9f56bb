// Text message family of the stand-in Windows API: each message sent is appended to the device
// folder's "sms/outbox" as one readable record, and a line "fail 1" in "sms.txt" makes the
// network refuse every send (see DeviceFolder.h).

#include <sms.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "platform/winapi/src/DeviceFolder.h"
#include "platform/winapi/src/HandleTable.h"
#include "platform/winapi/src/KernelObject.h"
#include "platform/winapi/src/SmsRecord.h"
#include "foundation/Utf8.h"

namespace kelvor {
namespace {

// An open text protocol.
class SmsProtocol final : public KernelObject {};

bool sendsFail() {
    // The last readable "fail" line wins: "fail 1" followed by "fail 0" lets messages through. A
    // line whose value is not a number changes nothing, and without such a line sending works.
    bool fail = false;
    DeviceFolder::forEachLine("sms.txt", [&](const std::string&, const std::string& kind,
                                             std::istream& words) {
        int value = 0;
        if (kind == "fail" && (words >> value)) {
            fail = value != 0;
        }
    });
    return fail;
}

std::u16string addressOf(const SMS_ADDRESS& address) {
    // The length limit is tested before the character, so an address that fills the whole array
    // without an end mark is not read past its last element.
    size_t length = 0;
    while (length < SMS_MAX_ADDRESS_LENGTH && address.ptsAddress[length] != 0) ++length;
    return std::u16string(address.ptsAddress, length);
}

std::u16string textOf(const BYTE* data, DWORD size) {
    // The size is in bytes, two to a character, low byte first: 0x3A 0x04 becomes 0x043A. Building
    // each unit from bytes needs no alignment of the caller's data, and a size of 0 never touches
    // the pointer, which may then be null.
    std::u16string text(size / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    return text;
}

}  // namespace
}  // namespace kelvor

using kelvor::HandleTable;
using kelvor::SmsProtocol;

HRESULT SmsOpen(LPCWSTR ptsMessageProtocol, DWORD dwMessageModes, SMS_HANDLE* psmshHandle,
                HANDLE* phMessageAvailableEvent) {
    // The mode must equal SMS_MODE_SEND exactly, so a combination with receiving is refused too.
    // That is why the event handle, when asked for, comes back null: no arriving message would
    // ever signal it.
    if (ptsMessageProtocol == nullptr || psmshHandle == nullptr ||
        std::u16string(ptsMessageProtocol) != SMS_MSGTYPE_TEXT || dwMessageModes != SMS_MODE_SEND) {
        return E_INVALIDARG;
    }
    if (phMessageAvailableEvent != nullptr) {
        *phMessageAvailableEvent = nullptr;
    }
    *psmshHandle = HandleTable::instance().add(std::make_shared<SmsProtocol>());
    return S_OK;
}

HRESULT SmsSendMessage(SMS_HANDLE smshHandle, const SMS_ADDRESS* psmsaSMSCAddress,
                       const SMS_ADDRESS* psmsaDestinationAddress,
                       const struct _SYSTEMTIME* pstValidityPeriod, const BYTE* pbData,
                       DWORD dwDataSize, const BYTE* pbProviderSpecificData,
                       DWORD dwProviderSpecificDataSize, SMS_DATA_ENCODING smsdeDataEncoding,
                       DWORD dwOptions, SMS_MESSAGE_ID* psmsmidMessageID) {
    (void)psmsaSMSCAddress;
    (void)pstValidityPeriod;
    (void)dwOptions;
    // Everything is checked before anything is logged or recorded. An odd byte count is refused
    // because the text is made of two-byte units: 5 bytes would leave half a character. Null data
    // is allowed only with size 0, which sends an empty text.
    if (HandleTable::instance().findAs<SmsProtocol>(smshHandle) == nullptr ||
        psmsaDestinationAddress == nullptr || (pbData == nullptr && dwDataSize != 0) ||
        dwDataSize % 2 != 0 || pbProviderSpecificData == nullptr ||
        dwProviderSpecificDataSize < sizeof(TEXT_PROVIDER_SPECIFIC_DATA) ||
        smsdeDataEncoding > SMSDE_UCS2) {
        return E_INVALIDARG;
    }
    TEXT_PROVIDER_SPECIFIC_DATA provider;
    // The provider data arrives as plain bytes with no promised alignment, so it is copied into a
    // real structure before its fields are read.
    std::memcpy(&provider, pbProviderSpecificData, sizeof provider);
    // This bound has to hold before the header is copied below, where the caller's count decides
    // how many bytes are read from pbHeaderData.
    if (provider.dwHeaderDataSize > SMS_DATAGRAM_SIZE) {
        return E_INVALIDARG;
    }
    // The refusal comes after the argument checks, so a malformed call still gets E_INVALIDARG
    // while the network is refusing. A refused message leaves a log line but no outbox record.
    if (kelvor::sendsFail()) {
        kelvor::DeviceFolder::appendLog("sms: send refused");
        return E_FAIL;
    }
    kelvor::SmsRecord record;
    record.to = kelvor::utf8Of(kelvor::addressOf(*psmsaDestinationAddress));
    record.addressType = psmsaDestinationAddress->smsatAddressType;
    record.messageClass = provider.psMessageClass;
    record.header.assign(provider.pbHeaderData, provider.pbHeaderData + provider.dwHeaderDataSize);
    record.text = kelvor::utf8Of(kelvor::textOf(pbData, dwDataSize));
    kelvor::DeviceFolder::appendLine(kelvor::SmsRecord::kOutbox, record.format());
    if (psmsmidMessageID != nullptr) {
        // One counter serves all handles of the process, and being atomic it gives two threads
        // sending at once different numbers. It moves only when the caller asks for an ID, so the
        // IDs count those requests and not the messages sent.
        static std::atomic<SMS_MESSAGE_ID> next{1};
        *psmsmidMessageID = next++;
    }
    return S_OK;
}

HRESULT SmsClose(SMS_HANDLE smshHandle) {
    return HandleTable::instance().remove(smshHandle) != nullptr ? S_OK : E_INVALIDARG;
}
