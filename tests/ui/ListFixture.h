// What the list suites share: the canvas fixture (a FakeCore at 240 x 320 with a recording
// canvas), a list screen on it, and a reader that runs a small screen-language text through
// the XML parser into one item.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/ByteStream.h"
#include "foundation/XmlParser.h"
#include "tests/support/FakeImage.h"
#include "tests/ui/CanvasFixture.h"
#include "ui/CdeckItem.h"
#include "ui/ListScreen.h"

namespace kelvor {

inline std::string utf8(const StringRep& text) {
    if (text.isNull()) {
        return "(null)";
    }
    const std::unique_ptr<char[]> bytes = String(text).toMultiByte();
    return bytes ? bytes.get() : "(null)";
}

// Hands the first "item" start tag to the item under test; everything else is accepted.
class ItemReader final : public XmlHandler, public XmlParserOwner {
public:
    ItemReader(Scheduler& scheduler, CdeckItem& item) : parser_(*this, scheduler), item_(item) {}

    // Reads the document; false when a handler refused something (the parser reports that
    // to its owner as an empty error text) or a parse error was reported.
    bool read(const std::string& document) {
        errors_ = 0;
        if (!parser_.setInput(*this, std::make_unique<ByteStream>(
                                         document.data(), static_cast<int32_t>(document.size())))) {
            return false;
        }
        for (int i = 0; i < 1000 && parser_.parseStep() != -1; ++i) {
        }
        return errors_ == 0;
    }

    bool begin(int32_t, int32_t) override { return true; }
    bool startTag(const String& name, const StringMap& attributes) override {
        return name.equals("item") ? item_.begin(parser_, name, attributes) : true;
    }
    bool endTag(const String&) override { return true; }
    bool endDocument() override { return true; }
    bool text(const String&, const String&) override { return true; }
    bool attach(XmlParser&, const String&) override { return false; }
    void showCdeckText(const String&) override { ++errors_; }

private:
    XmlParser parser_;
    CdeckItem& item_;
    int32_t errors_ = 0;
};

struct ListFixture : CanvasFixture {
    ListFixture() { core.config.scale = 100; }

    // Runs document through the parser into item.
    bool read(CdeckItem& item, const std::string& document) {
        ItemReader reader(core.scheduler(), item);
        return reader.read(document);
    }
    static SharedRef<Image> picture(int32_t width, int32_t height) {
        return SharedRef<Image>(std::make_unique<FakeImage>(width, height));
    }
};

}  // namespace kelvor
