#include "guidance/GuidanceEngine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/String.h"
#include "foundation/TextSource.h"
#include "guidance/GuidanceContext.h"
#include "guidance/ManeuverList.h"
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

// Once the engine has guided through one turn, the first fix after the next one, which walks
// afresh to the turn after it and works that junction out, allocates no more than the fix after
// it, which only moves the kept walk on: the walks keep their analyzers, lists and what they read
// between fixes. What both allocate are the texts of the maneuver's entries.
TEST(GuidanceEngineAllocationTest, TheFirstFixAfterATurnAllocatesNoMoreThanTheNext) {
    std::vector<test::Leg> legs(5);
    for (size_t i = 0; i < legs.size(); ++i) {
        legs[i].turn = i == 0 ? 0 : (i % 2 == 1 ? 90 : -90);
        legs[i].length = 2000;
        legs[i].name = i % 2 == 0 ? "A1" : "Oak Street";
        legs[i].roadClass = i % 2 == 0 ? 1 : 4;
    }
    const test::ManeuverRoute r = test::maneuverRoute(legs);
    ReplayServices clock;
    RouteData route(clock);
    ASSERT_EQ(test::load(route, r.graph, 64), RouteData::kTaken);
    Context context;
    ProjectionHelper projection;
    GuidanceEngine engine(context, projection, String("enus"));
    engine.setRouteData(&route);
    ManeuverList previous;
    previous.reset();
    ManeuverList result;
    // A fix every 14 m along each segment; the first two fixes of legs 2 and 3 are counted.
    for (size_t leg = 0; leg + 1 < legs.size(); ++leg) {
        const auto first = static_cast<size_t>(r.legStarts[leg]);
        const auto end = static_cast<size_t>(r.legStarts[leg + 1]);
        int64_t afterTurn = -1;
        for (size_t k = first; k < end; ++k) {
            for (int32_t offset = 0; offset < r.lengths[k]; offset += 14) {
                result.reset();
                const int64_t before = test::allocationCount();
                ASSERT_EQ(engine.compute({RoutePiece::kOnSegment, r.routeIds[k], offset}, previous,
                                         result, true, true, GuidanceEngine::kAllEntries),
                          GuidanceEngine::kDone);
                const int64_t made = test::allocationCount() - before;
                if (leg < 2 || k != first || offset > 14) {
                    continue;
                }
                // Both found the next turn and made its entries.
                EXPECT_GE(result.maneuverCount, 1);
                EXPECT_GT(result.used, 0);
                if (offset == 0) {
                    afterTurn = made;
                } else {
                    EXPECT_LE(afterTurn, made) << "after turn " << leg;
                }
            }
        }
    }
}

}  // namespace
}  // namespace kelvor
