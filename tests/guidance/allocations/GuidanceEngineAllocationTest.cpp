#include "guidance/GuidanceEngine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/String.h"
#include "foundation/TextSource.h"
#include "guidance/GuidanceContext.h"
#include "guidance/ManeuverList.h"
#include "guidance/ManeuverRecord.h"
#include "guidance/ProjectionHelper.h"
#include "guidance/RouteData.h"
#include "guidance/SoundTable.h"
#include "tests/guidance/ManeuverRoute.h"
#include "tests/guidance/allocations/AllocationCount.h"
#include "tools/replay/ReplayServices.h"

namespace kelvor {
namespace {

// Texts made once: handing one out shares it, as the program's text table does.
class KeptTexts : public TextSource {
public:
    String getText(int32_t id) const override { return id == 591 ? route_ : word_; }

private:
    String route_{"Route <target>"};
    String word_{"towards"};
};

// The road texts of the result's maneuvers, in order.
std::vector<std::string> roadTexts(const ManeuverList& list) {
    std::vector<std::string> texts;
    for (int32_t i = 0; i < list.used; ++i) {
        const ManeuverRecord& entry = list.entry(i);
        if (entry.entryKind == ManeuverRecord::kRoadText && !entry.text.isNull()) {
            const std::unique_ptr<char[]> bytes = entry.text.toMultiByte();
            texts.emplace_back(bytes ? bytes.get() : "");
        }
    }
    return texts;
}

class Context : public GuidanceContext {
public:
    const TextSource& texts() const override { return texts_; }
    const SoundTable& soundTable() const override { return sounds_; }
    int32_t poolParameter() const override { return 0x40000000; }
    bool eventWarningsEnabled() const override { return true; }

private:
    KeptTexts texts_;
    SoundTable sounds_{1, nullptr, 250, 28000};
};

// Legs of 2 km between turns, a major road "A1" and the named street by turns; the first, of
// 8 km, passes more plain segments than a walk's lists have room for at first.
std::vector<test::Leg> drivenLegs(const std::string& street) {
    std::vector<test::Leg> legs(5);
    for (size_t i = 0; i < legs.size(); ++i) {
        legs[i].turn = i == 0 ? 0 : (i % 2 == 1 ? 90 : -90);
        legs[i].length = i == 0 ? 8000 : 2000;
        legs[i].name = i % 2 == 0 ? "A1" : street;
        legs[i].roadClass = i % 2 == 0 ? 1 : 4;
    }
    return legs;
}

// Drives the route from its start to its last turn, a fix every 14 m, and expects no fix, the
// route's first among them, to allocate anything but a road text that no fix has made before
// (named holds those made): that one allocation is the text itself, which the lists that show
// it share, so it cannot be an older text written over. Answers the number of new texts.
int32_t driveAllocatingOnlyNewTexts(GuidanceEngine& engine, const std::vector<test::Leg>& legs,
                                    const test::ManeuverRoute& r, std::set<std::string>& named) {
    ManeuverList previous;
    previous.reset();
    ManeuverList result;
    // The caller's list of the segments a result covers keeps the room its longest result took
    // (every segment of the first leg); here it has it from the start.
    result.pieceIds.reserve(r.routeIds.size());
    int32_t newTexts = 0;
    for (size_t leg = 0; leg + 1 < legs.size(); ++leg) {
        const auto first = static_cast<size_t>(r.legStarts[leg]);
        const auto end = static_cast<size_t>(r.legStarts[leg + 1]);
        for (size_t k = first; k < end; ++k) {
            for (int32_t offset = 0; offset < r.lengths[k]; offset += 14) {
                SCOPED_TRACE("leg " + std::to_string(leg) + ", segment " + std::to_string(k) +
                             ", " + std::to_string(offset) + " m on");
                result.reset();
                const int64_t before = test::allocationCount();
                EXPECT_EQ(engine.compute({RoutePiece::kOnSegment, r.routeIds[k], offset}, previous,
                                         result, true, true, GuidanceEngine::kAllEntries),
                          GuidanceEngine::kDone);
                const int64_t made = test::allocationCount() - before;
                int32_t unseen = 0;
                for (const std::string& text : roadTexts(result)) {
                    unseen += named.insert(text).second ? 1 : 0;
                }
                newTexts += unseen;
                EXPECT_EQ(made, unseen);
                if (k == first && offset <= 14) {
                    // The next turn is found and named, its road text among its entries.
                    EXPECT_GE(result.maneuverCount, 1);
                    const std::vector<std::string> texts = roadTexts(result);
                    EXPECT_TRUE(!texts.empty() && texts.front() == legs[leg + 1].name);
                }
            }
        }
    }
    return newTexts;
}

// The engine's walks, with all they keep, are made when the route data is set and go over to
// the next route: the route's first fix walks the whole way to the first turn, the first fix
// after a turn walks afresh to the turn after it, works that junction out and names it, the fix
// after that moves the kept walk on (or, with walk reuse off, walks afresh); fixes whose walk
// fails keep their walk's analyzer too. Then a reroute, whose first fix is counted like the
// rest, after the first route's data is gone.
class GuidanceEngineAllocationTest : public ::testing::TestWithParam<bool> {};

TEST_P(GuidanceEngineAllocationTest, AFixAllocatesOnlyANewRoadText) {
    const std::vector<test::Leg> legs = drivenLegs("Oak Street");
    const test::ManeuverRoute r = test::maneuverRoute(legs);
    ReplayServices clock;
    auto route = std::make_unique<RouteData>(clock);
    ASSERT_EQ(test::load(*route, r.graph, 64), RouteData::kTaken);
    Context context;
    ProjectionHelper projection;
    GuidanceEngine engine(context, projection, String("enus"));
    engine.setWalkReuse(GetParam());
    engine.setRouteData(route.get());
    std::set<std::string> named;
    // "Oak Street" at the route's first fix, "A1" at the first turn.
    EXPECT_EQ(driveAllocatingOnlyNewTexts(engine, legs, r, named), 2);

    // More failed walks than the engine has analyzers.
    ManeuverList previous;
    previous.reset();
    ManeuverList result;
    for (int32_t i = 0; i < 6; ++i) {
        const int64_t before = test::allocationCount();
        EXPECT_EQ(engine.compute({RoutePiece::kOnSegment, 4999, 0}, previous, result, true, true,
                                 GuidanceEngine::kAllEntries),
                  GuidanceEngine::kWalkFailed);
        EXPECT_EQ(test::allocationCount() - before, 0) << "failed walk " << i;
    }

    const std::vector<test::Leg> rerouted = drivenLegs("Elm Road");
    const test::ManeuverRoute r2 = test::maneuverRoute(rerouted);
    RouteData reroute(clock);
    ASSERT_EQ(test::load(reroute, r2.graph, 64), RouteData::kTaken);
    engine.setRouteData(&reroute);
    // Nothing of the first route is read any more.
    route.reset();
    EXPECT_EQ(driveAllocatingOnlyNewTexts(engine, rerouted, r2, named), 1);
}

INSTANTIATE_TEST_SUITE_P(WalkReuse, GuidanceEngineAllocationTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("On") : std::string("Off");
                         });

}  // namespace
}  // namespace kelvor
