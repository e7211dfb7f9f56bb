#pragma once
// The phone's text message layer: a protocol opened for sending, one message sent with its
// destination, its text and the protocol's own data (message class, user data header), and
// the protocol closed again. The stand-in appends every message sent to the device folder's
// "sms/outbox" and fails sends when "sms.txt" says so (see platform/winapi/src/DeviceFolder.h).

#include "windef.h"
#include "winerror.h"

struct _SYSTEMTIME;

typedef HANDLE SMS_HANDLE;
typedef DWORD SMS_ADDRESS_TYPE;
typedef DWORD SMS_DATA_ENCODING;
typedef DWORD SMS_MESSAGE_ID;
typedef DWORD PROVIDER_SPECIFIC_MESSAGE_CLASS;
typedef DWORD PROVIDER_SPECIFIC_REPLACE_OPTION;

// The plain text protocol, the one that carries user data headers.
#define SMS_MSGTYPE_TEXT u"Microsoft Text SMS Protocol"

inline constexpr DWORD SMS_MODE_RECEIVE = 0x00000001;
inline constexpr DWORD SMS_MODE_SEND = 0x00000002;

inline constexpr DWORD SMS_MAX_ADDRESS_LENGTH = 256;
// The most bytes of one message's user data, its header included.
inline constexpr DWORD SMS_DATAGRAM_SIZE = 140;

inline constexpr SMS_ADDRESS_TYPE SMSAT_UNKNOWN = 0;
inline constexpr SMS_ADDRESS_TYPE SMSAT_INTERNATIONAL = 1;
inline constexpr SMS_ADDRESS_TYPE SMSAT_NATIONAL = 2;
inline constexpr SMS_ADDRESS_TYPE SMSAT_NETWORKSPECIFIC = 3;
inline constexpr SMS_ADDRESS_TYPE SMSAT_SUBSCRIBER = 4;
inline constexpr SMS_ADDRESS_TYPE SMSAT_ALPHANUMERIC = 5;
inline constexpr SMS_ADDRESS_TYPE SMSAT_ABBREVIATED = 6;

// The layer picks the smallest coding that holds the text.
inline constexpr SMS_DATA_ENCODING SMSDE_OPTIMAL = 0;
inline constexpr SMS_DATA_ENCODING SMSDE_GSM = 1;
inline constexpr SMS_DATA_ENCODING SMSDE_UCS2 = 2;

inline constexpr PROVIDER_SPECIFIC_MESSAGE_CLASS PS_MESSAGE_CLASS0 = 0;
inline constexpr PROVIDER_SPECIFIC_MESSAGE_CLASS PS_MESSAGE_CLASS1 = 1;
inline constexpr PROVIDER_SPECIFIC_MESSAGE_CLASS PS_MESSAGE_CLASS2 = 2;
inline constexpr PROVIDER_SPECIFIC_MESSAGE_CLASS PS_MESSAGE_CLASS3 = 3;

inline constexpr PROVIDER_SPECIFIC_REPLACE_OPTION PSRO_NONE = 0;

inline constexpr DWORD PS_MESSAGE_OPTION_NONE = 0x00000000;
inline constexpr DWORD SMS_OPTION_DELIVERY_NONE = 0x00000000;

typedef struct sms_address_tag {
    SMS_ADDRESS_TYPE smsatAddressType;
    WCHAR ptsAddress[SMS_MAX_ADDRESS_LENGTH];
} SMS_ADDRESS, *LPSMS_ADDRESS;

// The text protocol's own data of a message: options, class, whether it replaces an earlier
// one, and the user data header that goes before the text.
typedef struct text_provider_specific_data_tag {
    DWORD dwMessageOptions;
    PROVIDER_SPECIFIC_MESSAGE_CLASS psMessageClass;
    PROVIDER_SPECIFIC_REPLACE_OPTION psReplaceOption;
    DWORD dwHeaderDataSize;
    BYTE pbHeaderData[SMS_DATAGRAM_SIZE];
    BOOL fMessageContainsEMSHeaders;
    DWORD dwProtocolID;
} TEXT_PROVIDER_SPECIFIC_DATA;

// Opens the protocol in the modes asked for; SMS_MODE_SEND only here. The event of arriving
// messages is not made (*phMessageAvailableEvent is null).
HRESULT SmsOpen(LPCWSTR ptsMessageProtocol, DWORD dwMessageModes, SMS_HANDLE* psmshHandle,
                HANDLE* phMessageAvailableEvent);
// Sends one message: the data is the text (UTF-16 units with SMSDE_OPTIMAL), the provider data
// at least a TEXT_PROVIDER_SPECIFIC_DATA. The message centre address and the validity period
// may be null. E_INVALIDARG for a bad handle or argument, E_FAIL when the network refuses it.
HRESULT SmsSendMessage(SMS_HANDLE smshHandle, const SMS_ADDRESS* psmsaSMSCAddress,
                       const SMS_ADDRESS* psmsaDestinationAddress,
                       const struct _SYSTEMTIME* pstValidityPeriod, const BYTE* pbData,
                       DWORD dwDataSize, const BYTE* pbProviderSpecificData,
                       DWORD dwProviderSpecificDataSize, SMS_DATA_ENCODING smsdeDataEncoding,
                       DWORD dwOptions, SMS_MESSAGE_ID* psmsmidMessageID);
HRESULT SmsClose(SMS_HANDLE smshHandle);
