// The provisioning documents of the phone's network destinations: the query of the GPRS
// entries and the reading of its answer, and the document that adds a network of our own with
// its GPRS entry and, when the configuration asks for one, its HTTP proxy.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kelvor {

class AccessPointConfig;

class ProvisioningDocument {
public:
    // The buffer the network document is made in, its terminating NUL included.
    static constexpr size_t kBufferBytes = 16384;
    // Longest DestId text read from an answer (a braced id is 38) and longest entry name.
    static constexpr size_t kMaxDestIdChars = 40;
    static constexpr size_t kMaxEntryNameChars = 128;

    // One GPRS entry of an answer: its DestId text and its name.
    struct GprsEntry {
        std::u16string destId;
        std::u16string name;
    };

    // The query document of the GPRS entries.
    static const std::u16string& gprsQuery();
    // The entries of a GPRS entries answer: after the characteristic of type CM_GPRSEntries,
    // each characteristic in it that holds a characteristic of type DevSpecificCellular and a
    // DestId parameter, in document order. The answer is read with the XML parser: attribute
    // values are decoded, element names match in any case, character data is text. An entry
    // whose DestId is longer than kMaxDestIdChars is left out, and a longer name is cut.
    // Reading stops where the answer stops being well-formed; the entries before stay.
    static std::vector<GprsEntry> gprsEntries(const std::u16string& answer);
    // The document that adds the network of config under the braced id text: its network, its
    // proxy (when config's proxy flag is set) and its GPRS entry. The configuration's texts
    // stand escaped in it. False when a text holds a character that no document can carry or
    // the document does not fit in kBufferBytes.
    [[nodiscard]] static bool networkDocument(const AccessPointConfig& config,
                                              const std::u16string& idText,
                                              std::u16string& document);
    // value with "&", "<", ">", the quotes and the line and tab characters written as
    // references, for an attribute value; false when it holds another control character, a
    // non-character or half a surrogate pair.
    [[nodiscard]] static bool escape(const std::u16string& value, std::u16string& out);
};

}  // namespace kelvor
