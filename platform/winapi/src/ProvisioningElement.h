#pragma once
// One element of a provisioning document (UTF-8) with its attributes and child elements: what
// the configuration manager stand-in reads from the documents it processes and from the device
// folder, and writes back there. Text between elements carries nothing in these documents and
// is dropped.

#include <string>
#include <utility>
#include <vector>

namespace kelvor {

class ProvisioningElement {
public:
    // Limits that keep a damaged document from taking unbounded time or memory.
    static constexpr size_t kMaxDepth = 32;
    static constexpr size_t kMaxElements = 10000;

    ProvisioningElement() = default;
    ProvisioningElement(std::string name,
                        std::vector<std::pair<std::string, std::string>> attributes)
        : name(std::move(name)), attributes(std::move(attributes)) {}

    // The document's one root element; false when the text is not a well-formed document of
    // elements (an optional declaration and comments aside) or passes a limit.
    [[nodiscard]] static bool parse(const std::string& text, ProvisioningElement& root);

    // The attribute's value; empty when the element has none of that name.
    std::string attribute(const std::string& key) const;
    // The first child of the element name whose "type" is type; null when there is none.
    ProvisioningElement* findChild(const std::string& childName, const std::string& type);
    const ProvisioningElement* findChild(const std::string& childName,
                                         const std::string& type) const;
    // The element as XML, attribute values escaped.
    std::string toXml() const;

    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;  // decoded values, in order
    std::vector<ProvisioningElement> children;
};

}  // namespace kelvor
