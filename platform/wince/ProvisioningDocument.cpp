/*
 * Builds the provisioning XML that queries GPRS entries or adds a network, and reads entries back
 * from an answer. An answer is turned into UTF-8 and parsed to its end within one call, while a
 * handler tracks element depth to tell the list, its entries and their contents apart. In the
 * other direction the configuration's texts are escaped first and then set into fixed templates,
 * the optional proxy part before the document that encloses it.
 */
#include "platform/wince/ProvisioningDocument.h"

#include "foundation/ByteStream.h"
#include "foundation/Clock.h"
#include "foundation/Scheduler.h"
#include "foundation/String.h"
#include "foundation/StringMap.h"
#include "foundation/Utf8.h"
#include "foundation/XmlHandler.h"
#include "foundation/XmlParser.h"
#include "foundation/XmlParserOwner.h"
#include "platform/wince/AccessPointConfig.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace kelvor {
namespace {

constexpr char16_t kProxyTemplate[] =
    u"<characteristic type=\"CM_ProxyEntries\"><characteristic type=\"HTTP\">"
    u"<parm name=\"SrcId\" value=\"%s\" />"
    u"<parm name=\"DestId\" value=\"{436EF144-B4FB-4863-A041-8F905A62C572}\" />"
    u"<parm name=\"Proxy\" value=\"%s:%d\" /><parm name=\"Type\" value=\"1\" />"
    u"<parm name=\"Enable\" value=\"1\" /><parm name=\"UserName\" value=\"%s\" />"
    u"<parm name=\"Password\" value=\"%s\" /></characteristic></characteristic>";

// Takes name, id, proxy fragment, then name, id and access point. The fragment may be empty. Both
// DestId values get the same id, which ties the GPRS entry to the network.
constexpr char16_t kNetworkTemplate[] =
    u"<wap-provisioningdoc><characteristic type=\"CM_Networks\"><characteristic type=\"%s\">"
    u"<parm name=\"DestId\" value=\"%s\" /></characteristic></characteristic>%s"
    u"<characteristic type=\"CM_GPRSEntries\"><characteristic type=\"%s\">"
    u"<parm name=\"DestId\" value=\"%s\" /><parm name=\"Enabled\" value=\"1\" />"
    u"<characteristic type=\"DevSpecificCellular\">"
    u"<parm name=\"GPRSInfoAccessPointName\" value=\"%s\" /></characteristic>"
    u"</characteristic></characteristic></wap-provisioningdoc>";

// The template with each "%s" or "%d" replaced by the next value, in order.
std::u16string fill(const char16_t* pattern, std::initializer_list<const std::u16string*> values) {
    std::u16string out;
    auto next = values.begin();
    for (const char16_t* at = pattern; *at != 0; ++at) {
        if (at[0] == u'%' && (at[1] == u's' || at[1] == u'd') && next != values.end()) {
            // The inserted value is not scanned again, so a password such as a%sb stays whole and
            // uses up no later value.
            out += **next++;
            ++at;
        } else {
            out += *at;
        }
    }
    return out;
}

std::u16string decimal(int32_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string textOf(const String& text) {
    return text.isNull() ? std::u16string() : std::u16string(text.chars(), text.length());
}

std::u16string attributeOf(const StringMap& attributes, const char* name) {
    return textOf(attributes.get(String(name)));
}

// The parser reads the whole answer at once here: its scheduler never runs a pass, and a
// damaged answer just ends the reading where it is damaged.
class StillClock : public Clock {
public:
    uint32_t uptimeMs() const override { return 0; }
};

class QuietOwner : public XmlParserOwner {
public:
    void showCdeckText(const String& /*text*/) override {}
};

// Collects the entries of the first GPRS entries list as the parser reports its elements.
class GprsEntriesReader : public XmlHandler {
public:
    explicit GprsEntriesReader(XmlParser& parser) : parser_(parser) {}

    std::vector<ProvisioningDocument::GprsEntry> entries;

    bool begin(int32_t /*mode*/, int32_t /*quote*/) override { return true; }

    bool startTag(const String& name, const StringMap& attributes) override {
        // Levels count from 1 at the root: with the list directly under it, the list is at 2, an
        // entry at 3 and the entry's parameters at 4.
        const size_t level = ++depth_;
        const bool characteristic = name.equals("characteristic");
        if (!listSeen_ && characteristic &&
            attributeOf(attributes, "type") == u"CM_GPRSEntries") {
            listSeen_ = true;
            listDepth_ = level;
        } else if (listDepth_ != 0 && level == listDepth_ + 1 && characteristic) {
            // Only a direct child of the list opens an entry. Both flags start afresh, so nothing
            // found in the previous entry counts for this one.
            entryDepth_ = level;
            entry_ = {std::u16string(), attributeOf(attributes, "type")};
            hasDestId_ = false;
            cellular_ = false;
        } else if (entryDepth_ != 0) {
            // Whatever lies deeper in the open entry lands here. The cellular part and the DestId
            // may come in either order, since the entry is judged at its end tag.
            if (characteristic && attributeOf(attributes, "type") == u"DevSpecificCellular") {
                cellular_ = true;
            } else if (name.equals("parm") && !hasDestId_ &&
                       attributeOf(attributes, "name") == u"DestId") {
                // The first DestId wins, even an empty one.
                hasDestId_ = true;
                entry_.destId = attributeOf(attributes, "value");
            }
        }
        return true;
    }

    bool endTag(const String& /*name*/) override {
        // depth_ still counts the closing element, as it is lowered last. An entry whose end tag
        // never arrives is therefore never added.
        if (entryDepth_ != 0 && depth_ == entryDepth_) {
            takeEntry();
            entryDepth_ = 0;
        }
        if (depth_ == listDepth_) {
            parser_.cancel();  // only the first list counts
        }
        --depth_;
        return true;
    }

    bool endDocument() override { return true; }
    bool text(const String& /*elementName*/, const String& /*text*/) override { return true; }
    bool attach(XmlParser& /*parser*/, const String& /*name*/) override { return false; }

private:
    void takeEntry() {
        if (!hasDestId_ || !cellular_ ||
            entry_.destId.size() > ProvisioningDocument::kMaxDestIdChars) {
            return;
        }
        if (entry_.name.size() > ProvisioningDocument::kMaxEntryNameChars) {
            entry_.name.resize(ProvisioningDocument::kMaxEntryNameChars);
        }
        entries.push_back(entry_);
    }

    XmlParser& parser_;
    // Depths of the open element, the list's and the entry's (0: none open).
    size_t depth_ = 0;
    size_t listDepth_ = 0;
    size_t entryDepth_ = 0;
    // Stays set for the whole answer, so a CM_GPRSEntries nested in the list cannot start a second
    // one.
    bool listSeen_ = false;
    ProvisioningDocument::GprsEntry entry_;
    bool hasDestId_ = false;
    bool cellular_ = false;
};

}  // namespace

const std::u16string& ProvisioningDocument::gprsQuery() {
    static const std::u16string kQuery =
        u"<wap-provisioningdoc>\t\t\t\t\t\t\t   <characteristic-query type=\"CM_GPRSEntries\"/>"
        u"\t\t\t\t\t\t\t   </wap-provisioningdoc>";
    return kQuery;
}

std::vector<ProvisioningDocument::GprsEntry> ProvisioningDocument::gprsEntries(
    const std::u16string& answer) {
    const std::string bytes = utf8Of(answer);
    // The stream takes its length as int32_t, so a longer text could not be passed on whole.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) {
        return {};
    }
    StillClock clock;
    Scheduler scheduler(clock);
    QuietOwner owner;
    XmlParser parser(owner, scheduler);
    GprsEntriesReader reader(parser);
    (void)parser.setInput(reader, std::make_unique<ByteStream>(
                                      bytes.data(), static_cast<int32_t>(bytes.size())));
    // Every step reads at least one byte of the closed stream, so this bound is never reached.
    for (size_t step = 0; parser.isParsing() && step <= bytes.size(); ++step) {
        (void)parser.parseStep();
    }
    return std::move(reader.entries);
}

// out is emptied first, so it must not be the same string as value. After a refusal it holds only
// the part before the refused character.
bool ProvisioningDocument::escape(const std::u16string& value, std::u16string& out) {
    out.clear();
    for (size_t i = 0; i < value.size(); ++i) {
        const char16_t c = value[i];
        switch (c) {
            case u'&':
                out += u"&amp;";
                continue;
            case u'<':
                out += u"&lt;";
                continue;
            case u'>':
                out += u"&gt;";
                continue;
            case u'"':
                out += u"&quot;";
                continue;
            case u'\'':
                out += u"&apos;";
                continue;
            // An XML parser turns a raw tab or line break in an attribute value into a space;
            // written as a reference it survives.
            case u'\t':
                out += u"&#9;";
                continue;
            case u'\n':
                out += u"&#10;";
                continue;
            case u'\r':
                out += u"&#13;";
                continue;
            default:
                break;
        }
        // A low surrogate that reaches this test has no high one before it, because a valid pair
        // is consumed whole below.
        if (c < 0x20 || c == 0xfffe || c == 0xffff || (c >= 0xdc00 && c <= 0xdfff)) {
            return false;
        }
        if (c >= 0xd800 && c <= 0xdbff) {
            // For example d83d de00 passes and both units are copied, while d83d at the end or
            // before a letter is refused.
            if (i + 1 >= value.size() || value[i + 1] < 0xdc00 || value[i + 1] > 0xdfff) {
                return false;
            }
            out += c;
            out += value[++i];
            continue;
        }
        out += c;
    }
    return true;
}

bool ProvisioningDocument::networkDocument(const AccessPointConfig& config,
                                           const std::u16string& idText, std::u16string& document) {
    std::u16string name;
    std::u16string accessPoint;
    std::u16string host;
    std::u16string user;
    std::u16string password;
    // All five texts are checked even without a proxy, so an unusable password fails the document
    // then too. idText goes in unescaped and must already suit an attribute value.
    if (!escape(config.networkName, name) || !escape(config.accessPointName, accessPoint) ||
        !escape(config.proxyHost, host) || !escape(config.userName, user) ||
        !escape(config.password, password)) {
        return false;
    }
    std::u16string proxy;
    if (config.proxyEnabled) {
        const std::u16string port = decimal(config.proxyPort);
        proxy = fill(kProxyTemplate, {&idText, &host, &port, &user, &password});
    }
    std::u16string text =
        fill(kNetworkTemplate, {&name, &idText, &proxy, &name, &idText, &accessPoint});
    // With two-byte units and the NUL counted, 8191 units just fit: 8192 * 2 = 16384. Escaping
    // counts, so one ampersand takes five units.
    if ((text.size() + 1) * sizeof(char16_t) > kBufferBytes) {
        return false;
    }
    // Assigned only now, so a refusal leaves the caller's document untouched.
    document = std::move(text);
    return true;
}

}  // namespace kelvor
