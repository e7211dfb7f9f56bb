#pragma once
// The content controller over FakeCore: pages read from the fake's files under "res/cdeck/",
// screens built by the stub screen, a request queue over fake HTTP requests, a sender that
// records resends, and a parser owner that does what the core does with the parser's texts.

#include "cdeck/CdeckController.h"
#include "core/api/PlaceRequester.h"
#include "core/api/RequestSender.h"
#include "foundation/ByteStream.h"
#include "foundation/XmlParserOwner.h"
#include "net/codec/ContentAnswers.h"
#include "tests/cdeck/CdeckStubScreen.h"
#include "tests/support/QueueFakes.h"
#include "tests/support/ui/FakeCore.h"
#include "ui/UiComponent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kelvor::cdecktest {

// What the item content went to.
class TestListener : public PlaceRequester {
public:
    int32_t deliverPlace(SharedRef<Location> place) override {
        delivered.push_back(std::move(place));
        return 0;
    }
    void onObjectsPicked(const std::vector<SharedRef<Location>>& objects, int32_t count) override {
        picked.assign(objects.begin(), objects.begin() + count);
        ++pickCalls;
    }

    std::vector<SharedRef<Location>> delivered;
    std::vector<SharedRef<Location>> picked;
    int32_t pickCalls = 0;
};

class RecordingSender : public RequestSender {
public:
    void send(SharedRef<ServerMessage> message, RequestListener* listener) override {
        sent.push_back(std::move(message));
        this->listener = listener;
    }
    void reportError(int32_t, const String&, int32_t) override {}

    std::vector<SharedRef<ServerMessage>> sent;
    RequestListener* listener = nullptr;
};

// The core's side: a refusal is only noted, a parse error is the content error.
class CoreLikeParserOwner final : public XmlParserOwner {
public:
    void showCdeckText(const String& text) override {
        texts.push_back(utf8(text));
        if (text.length() > 0 && controller != nullptr) {
            controller->showContentError();
        }
    }

    CdeckController* controller = nullptr;
    std::vector<std::string> texts;
};

class CdeckFixture : public ::testing::Test {
public:
    static constexpr const char* kTexts =
        "55\tno <app_name>\n74\tT74\n117\tT117\n135\tT135\n263\tT263\n28\tT28\n";

    CdeckFixture() {
        EXPECT_TRUE(core.setTexts(kTexts)) << core.error();
        core.cdeckFolder = String("res/cdeck/");
        core.manager = &queue.manager;
        core.sender = &sender;
        core.screenMaker = [this](const String& name,
                                  HandlerBase* handler) -> std::unique_ptr<UiComponent> {
            auto* owner = dynamic_cast<CdeckController*>(handler);
            if (owner == nullptr) {
                return nullptr;
            }
            return std::make_unique<StubScreen>(core, nextScreenId++, *owner, name, screens);
        };
        renew();
    }

    // A new controller in place of the old one.
    void renew() {
        // The old controller's shown screens go with it.
        core.shown.clear();
        controller.reset();
        controller = std::make_unique<CdeckController>(core, CdeckController::kHandlerId, owner);
        owner.controller = controller.get();
        core.handlers[CdeckController::kHandlerId] = controller.get();
        controller->init();
        core.calls.clear();
    }

    void put(const std::string& name, const std::string& text) {
        core.services.files().put(String(("res/cdeck/" + name).c_str()), text);
    }

    // Runs the parser to the end of what it reads.
    void parse() {
        for (int32_t i = 0; i < 1000 && controller->parser().isParsing(); ++i) {
            (void)core.scheduler().runPass();
        }
        EXPECT_FALSE(controller->parser().isParsing()) << "the parser never stopped";
    }

    // The recorded core calls since the last look, without the fix look-ups.
    std::string calls() {
        std::string text;
        for (const std::string& call : core.calls) {
            if (call.rfind("getCurrentFixQuiet", 0) != 0) {
                text += call + "\n";
            }
        }
        core.calls.clear();
        return text;
    }

    // The reply bytes of answer 26.
    static std::vector<uint8_t> replyBytes(const ContentAnswers& answers) {
        ByteStream out(256);
        EXPECT_EQ(answers.write(out), ByteStream::kOk);
        return std::vector<uint8_t>(out.readPointer(), out.readPointer() + out.available());
    }

    void reply(const std::vector<uint8_t>& bytes, int32_t type = ContentAnswers::kAnswerType) {
        ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        controller->onAnswer(SharedRef<ServerMessage>(), type, stream,
                             static_cast<int32_t>(bytes.size()));
    }

    StubScreen* screenOf(const std::string& name) {
        const auto found = core.namedScreens.find(name);
        return found != core.namedScreens.end() ? dynamic_cast<StubScreen*>(found->second)
                                                : nullptr;
    }

    ScreenCount screens;
    FakeCore core;
    testing::QueueRig queue;
    RecordingSender sender;
    CoreLikeParserOwner owner;
    int32_t nextScreenId = 1000;
    std::unique_ptr<CdeckController> controller;
};

}  // namespace kelvor::cdecktest
