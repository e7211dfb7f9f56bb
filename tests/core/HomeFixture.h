#pragma once
// The real core with its real home handler, over stub screens: the core operations the home
// handler calls are recorded in one log instead of run, the request sender records what it is
// handed, and the inbox records the places it receives. The request queue holds its requests
// (it does not send), so that a test sees each keep-alive the handler submits.

#include "core/HomeHandler.h"
#include "core/api/InboxPlaceTarget.h"
#include "core/api/PlaceRequester.h"
#include "core/api/RequestSender.h"
#include "foundation/AppLocation.h"
#include "foundation/Scheduler.h"
#include "foundation/Timer.h"
#include "net/KeepAliveMessage.h"
#include "net/NetRequest.h"
#include "net/NetworManager.h"
#include "tests/core/CoreDialogFixture.h"
#include "tests/core/ItemWriter.h"
#include "tests/support/RecordingLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvor::hometest {

using dialogtest::Log;
using dialogtest::str;

class RecordingSender : public RequestSender {
public:
    void send(SharedRef<ServerMessage> message, RequestListener* listener) override {
        sent.push_back(message);
        this->listener = listener;
    }
    void reportError(int32_t, const String&, int32_t) override {}

    std::vector<SharedRef<ServerMessage>> sent;
    RequestListener* listener = nullptr;
};

class RecordingInbox : public dialogtest::StubHandler, public InboxPlaceTarget {
public:
    RecordingInbox(NavigatorCore& core, int32_t id, Log& log) : StubHandler(core, id), log_(log) {}
    void runPendingAction(const SharedRef<Location>& place) override {
        log_.push_back("inbox " + std::to_string(place->latitude) + "," +
                       std::to_string(place->longitude));
    }

private:
    Log& log_;
};

// The core whose operations the home handler calls are recorded.
class HomeCore : public NavigatorCoreImpl {
public:
    HomeCore(DeviceServices& device, ComponentFactories table, Log& log)
        : NavigatorCoreImpl(device, std::move(table), ResourceBundle::Makers{}), log_(log) {}

    void openAddressSearch(PlaceRequester* requester) override {
        auto* handler = dynamic_cast<HandlerBase*>(requester);
        add("openAddressSearch " + num(handler != nullptr ? handler->handlerId() : -1));
    }
    HandlerBase* openCdeckContent(PlaceRequester*, const String& name,
                                  const String&) override {
        add("content " + str(name));
        return nullptr;
    }
    void openAddressBook(PlaceRequester* requester) override {
        add(requester != nullptr ? "openAddressBook requester" : "openAddressBook none");
    }
    void openInbox(PlaceRequester* requester) override {
        add(requester != nullptr ? "openInbox requester" : "openInbox none");
    }
    void openSettingsActionsDefault(int32_t v) override { add("settingsActions " + num(v)); }
    void openScreen(int32_t id, int32_t v) override { add("openScreen " + num(id) + " " + num(v)); }
    void showComponent(int32_t id, HandlerBase* h) override {
        add("showComponent " + num(id) + " " + num(h != nullptr ? h->handlerId() : -1));
    }
    void navigateTo(const SharedRef<Location>& place) override {
        add("navigateTo " + (place.get() != nullptr ? placeText(*place) : std::string("null")));
    }
    void setSessionRef(SharedRef<Location> place) override {
        add("setSessionRef " + placeText(*place));
    }
    void resetScreens(bool withRoute, bool pushOnly) override {
        add("resetScreens " + num(withRoute) + " " + num(pushOnly));
    }
    bool goBack(int32_t n) override {
        add("goBack " + num(n));
        return true;
    }
    void releaseHelper(int32_t a, int32_t b) override {
        add("releaseHelper " + num(a) + " " + num(b));
    }
    void showStatusText() override { add("statusText"); }
    void showConfirmDefault(ProgressCancelListener* listener, const String& text) override {
        add("wait " + str(text) + (listener != nullptr ? " listener" : ""));
    }
    bool dismissDialog(bool showNext) override {
        add("dismissDialog " + num(showNext));
        return true;
    }
    void showMessageWithTitle(const String& title, const String& text, int32_t kind,
                              int32_t durationMs) override {
        add("message " + str(title) + "|" + str(text) + "|" + num(kind) + " " + num(durationMs));
    }
    void configureLogger() override { add("configureLogger"); }
    void sendIdentityRequest(LocationReplyListener* listener, int32_t priority,
                             bool reportErrors) override {
        add("identity " + num(priority) + " " + num(reportErrors) +
            (listener != nullptr ? " listener" : ""));
    }
    void cancelCurrentRequest() override { add("cancelRequest"); }
    HandlerBase* createHandler(int32_t id) override {
        HandlerBase* handler = NavigatorCoreImpl::createHandler(id);
        add("createHandler " + num(id));
        return handler;
    }
    RequestSender* requestSender() const override { return sender; }
    kelvor::Log& log() override { return logTo != nullptr ? *logTo : NavigatorCoreImpl::log(); }
    void syncLanguagePack(const String&, bool) override {}
    PlacesContext& placesContext() override {
        return places != nullptr ? *places : NavigatorCoreImpl::placesContext();
    }

    static std::string placeText(const Location& place) {
        return num(place.kind) + ":" + num(place.latitude) + "," + num(place.longitude);
    }

    RequestSender* sender = nullptr;
    // Where the core's log lines go when set (the core's own logger otherwise).
    kelvor::Log* logTo = nullptr;
    // What placesContext answers when set (the core's own otherwise).
    PlacesContext* places = nullptr;

private:
    static std::string num(int32_t v) { return std::to_string(v); }
    void add(const std::string& line) { log_.push_back(line); }

    Log& log_;
};

class HomeFixture : public ::testing::Test {
protected:
    // The texts the home handler shows read "T<id>".
    static constexpr const char* kTexts = "150\tT150\n247\tT247\n258\tT258\n313\tT313\n407\tT407\n";

    HomeFixture() { build({}); }

    // A text pack of the TSV lines.
    static std::vector<uint8_t> pack(const std::string& tsv) {
        TextPackBuilder builder;
        EXPECT_EQ(builder.addSource(tsv), TextPackBuilder::kOk) << builder.error();
        return builder.build();
    }

    // A new core, with the customization items given as (item, flag) pairs and the texts.
    void build(const std::vector<std::pair<int32_t, int32_t>>& items,
               const std::string& texts = kTexts) {
        core.reset();
        ItemWriter writer;
        for (const auto& [item, value] : items) {
            writer.int32(item).byte(value);
        }
        services.files().put(String("res/customization.bin"), writer.bytes());
        services.files().put(String("res/text_xx.bin"), pack(texts));
        table = ComponentFactories::program();
        for (ComponentFactories::HandlerRow& row : table.handlers) {
            if (row.id == HomeHandler::kInboxId) {
                row.make = [this](NavigatorCore& c, int32_t id) -> std::unique_ptr<HandlerBase> {
                    return std::make_unique<RecordingInbox>(c, id, log);
                };
            } else if (!row.make) {
                row.make = [](NavigatorCore& c, int32_t id) -> std::unique_ptr<HandlerBase> {
                    return std::make_unique<dialogtest::StubHandler>(c, id);
                };
            }
        }
        auto screen = [](NavigatorCore& c, int32_t id, HandlerBase*) {
            return std::make_unique<dialogtest::StubScreen>(c, id);
        };
        for (ComponentFactories::ScreenRow& row : table.screens) {
            if (row.id != 110) {
                row.make = screen;
            }
        }
        table.confirmDialog = screen;
        table.progressScreen = screen;
        table.navigationMenu = screen;
        table.routeSession = nullptr;
        if (adjustTable) adjustTable(table);
        core = std::make_unique<HomeCore>(device, table, log);
        core->sender = &sender;
        core->logTo = &logged;
        core->init(services, 240, 320);
        core->setLanguage(String("xx"));
        // The queue keeps what is submitted, so that the tests see it.
        core->networManager()->setEnabled(0);
        log.clear();
    }

    HomeHandler& home() { return *static_cast<HomeHandler*>(core->registry()->homeHandler()); }
    NavSession& session() { return *core->navSession(); }
    NetworManager& net() { return *core->networManager(); }

    // Guided with neither report option: the keep-alive sends 1.
    void guide() { session().mainLoopState = HomeHandler::kGuiding; }

    // The keep-alives waiting in the queue, each taken out.
    int32_t takeKeepAlives() {
        int32_t count = 0;
        for (int32_t i = 0; i < net().pendingCount(); ++i) {
            if (net().pendingAt(i)->message()->typeId() == KeepAliveMessage::kTypeId) {
                ++count;
            }
        }
        net().dropPending();
        return count;
    }

    // Runs the scheduler a second of the clock at a time until a keep-alive is queued or
    // limitMs passed; the milliseconds it took (limitMs + 1 when none came).
    uint32_t msToNextKeepAlive(uint32_t limitMs) {
        const uint32_t start = services.GetUptimeMillis();
        for (uint32_t waited = 0; waited <= limitMs; waited += 1000) {
            (void)core->scheduler().runPass();
            if (takeKeepAlives() > 0) {
                return services.GetUptimeMillis() - start;
            }
            services.advance(1000);
        }
        return limitMs + 1;
    }

    SharedRef<Location> place(int32_t kind, int32_t latitude, int32_t longitude) {
        auto made = std::make_unique<AppLocation>(*core, kind);
        made->latitude = latitude;
        made->longitude = longitude;
        return SharedRef<Location>(std::move(made));
    }

    FakeSysServices services;
    FakeDeviceServices device;
    ComponentFactories table;
    // Changes the table before build makes the core.
    std::function<void(ComponentFactories&)> adjustTable;
    Log log;
    // The core's log lines.
    RecordingLog logged;
    RecordingSender sender;
    std::unique_ptr<HomeCore> core;
};

}  // namespace kelvor::hometest
