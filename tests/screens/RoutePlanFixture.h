// What the suites of the plan screens (503, 504, 505) share: a real route planning handler on
// a FakeCore, fed an alternatives answer written by the server's codec, and a general handler
// whose pictures tell their ids apart by size (special picture n is n x 1, maneuver sign k is
// 1 x (k + 1)).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/api/CommonScreenHandler.h"
#include "foundation/ByteStream.h"
#include "foundation/LocationContext.h"
#include "guidance/NavSession.h"
#include "guidance/NavSessionSettings.h"
#include "navigation/session/RoutePlanHandler.h"
#include "net/codec/RoutePlanAnswers.h"
#include "tests/screens/ScreenFixture.h"
#include "tests/support/FakeImage.h"
#include "tests/support/NetFakes.h"
#include "ui/CdeckItem.h"
#include "ui/HandlerBase.h"
#include "ui/ListScreen.h"

namespace kelvor::screentest {

class PlanPlaces final : public LocationContext {
public:
    int32_t contextValue() const override { return 0; }
    const TextSource* textSource() const override { return nullptr; }
    const CoordinateFormatter* coordinateFormatter() const override { return nullptr; }
    void getImage(SharedRef<Image>& out, int32_t, int32_t) override { out.reset(); }
};

class PlanSessionSettings final : public NavSessionSettings {
public:
    bool alternativeRoutesEnabled() const override { return false; }
    GpsFix lastKnownPosition() const override { return GpsFix(); }
};

class SizedPictures final : public HandlerBase, public CommonScreenHandler {
public:
    explicit SizedPictures(NavigatorCore& core) : HandlerBase(core, -1) {}
    void setMessage(ProgressCancelListener*, const String&, bool) override {}
    void setChoice(DialogListener*, const String&, bool, int32_t, int32_t, bool, Font*) override {}
    void setProgress(const String&, const StringList&, int32_t, int32_t) override {}
    void setText(const String&) override {}
    void setStatusText(const String&) override {}
    void askExit(const String&) override {}
    ProgressCancelListener* messageListener() const override { return nullptr; }
    void setFlag(uint8_t) override {}
    uint8_t flag() const override { return 0; }
    void getSpecialImage(SharedRef<Image>& out, int32_t id) override {
        out = SharedRef<Image>(std::make_unique<FakeImage>(id, 1));
    }
    void getManeuverImage(SharedRef<Image>& out, int32_t kind, bool) override {
        out = SharedRef<Image>(std::make_unique<FakeImage>(1, kind + 1));
    }
};

struct RoutePlanFixture : ScreenFixture {
    explicit RoutePlanFixture(int32_t width = 240, int32_t height = 320)
        : ScreenFixture(width, height) {
        core.handlers[-1] = &pictures;
    }

    // Hands the handler an alternatives answer for a request in mode.
    void offer(int32_t mode, const RoutePlanAnswers::Plan& plan) {
        handler.requestRoute(mode, origin, destination);
        ByteStream out(8192);
        EXPECT_EQ(RoutePlanAnswers::write(out, plan), ByteStream::kOk);
        ByteStream in(out.readPointer(), out.available());
        handler.onAnswer(SharedRef<ServerMessage>(), RoutePlanHandler::kAnswerAlternatives, in,
                         in.available());
        core.calls.clear();
    }
    // One alternative per name, with the flag bytes given (0 where none).
    static RoutePlanAnswers::Plan planOf(const std::vector<std::string>& names,
                                         const std::vector<int32_t>& flags = {}) {
        RoutePlanAnswers::Plan plan;
        for (size_t i = 0; i < names.size(); ++i) {
            RoutePlanAnswers::Alternative alternative;
            alternative.id = static_cast<int32_t>(i + 1);
            alternative.name = names[i];
            alternative.secondByte = i < flags.size() ? flags[i] : 0;
            plan.alternatives.push_back(alternative);
        }
        return plan;
    }
    bool called(const std::string& prefix) const {
        for (const std::string& line : core.calls) {
            if (line.rfind(prefix, 0) == 0) {
                return true;
            }
        }
        return false;
    }
    static std::vector<CdeckItem*> rowsOf(const ListScreen& list) {
        std::vector<CdeckItem*> rows;
        for (CdeckItem* row = list.headItem(); row != nullptr; row = row->next) {
            rows.push_back(row);
        }
        return rows;
    }

    SizedPictures pictures{core};
    PlanPlaces places;
    PlanSessionSettings noStored;
    NavSession session{core.services, places, noStored};
    testing::TableConfigReader netConfig;
    SharedRef<Location> origin;
    SharedRef<Location> destination;
    RoutePlanHandler handler{
        NavigationHandler::Parts{core, session, settings, netConfig, places, 505}};
};

}  // namespace kelvor::screentest
