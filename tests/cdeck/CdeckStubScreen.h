#pragma once
// A screen of a server-driven page for tests: like the real one it asks the controller for its
// root attributes when it is initialised, reads the rest of its "screen" element from the
// parser, and shows the content error when there are none. It counts how many of it live.

#include "cdeck/CdeckController.h"
#include "foundation/StringMap.h"
#include "foundation/XmlHandler.h"
#include "foundation/XmlParser.h"
#include "ui/UiComponent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kelvor::cdecktest {

inline std::string utf8(const String& text) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    return bytes ? std::string(bytes.get()) : std::string();
}

struct ScreenCount {
    int32_t made = 0;
    int32_t live = 0;
};

// It records the tags it read.
class StubScreen final : public UiComponent, public XmlHandler {
public:
    StubScreen(NavigatorCore& core, int32_t id, CdeckController& controller, String name,
               ScreenCount& count)
        : UiComponent(core, id), controller_(controller), name_(std::move(name)), count_(count) {
        ++count_.made;
        ++count_.live;
    }
    ~StubScreen() override { --count_.live; }

    void init() override {
        const StringMap* attributes = controller_.attributesFor(name_);
        if (attributes == nullptr) {
            controller_.showContentError();
            return;
        }
        const String* title = attributes->find(String("title"));
        titleText = title != nullptr ? utf8(*title) : std::string();
        parser_ = &controller_.parser();
        parser_->pushHandler(*this);
    }

    bool begin(int32_t, int32_t) override { return true; }
    bool startTag(const String& name, const StringMap&) override {
        tags.push_back(utf8(name));
        return true;
    }
    bool endTag(const String& name) override {
        if (name.equals("screen") && parser_ != nullptr) {
            parser_->popHandler();
            parser_ = nullptr;
        }
        return true;
    }
    bool endDocument() override { return true; }
    bool text(const String&, const String&) override { return true; }
    bool attach(XmlParser&, const String&) override { return true; }

    std::string titleText;
    std::vector<std::string> tags;

private:
    CdeckController& controller_;
    String name_;
    ScreenCount& count_;
    XmlParser* parser_ = nullptr;
};

}  // namespace kelvor::cdecktest
