#include "guidance/GuidanceEngine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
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

// The road text of the result's first maneuver; empty when it has none.
std::string roadText(const ManeuverList& list) {
    for (int32_t i = 0; i < list.used; ++i) {
        const ManeuverRecord& entry = list.entry(i);
        if (entry.entryKind == ManeuverRecord::kRoadText && !entry.text.isNull()) {
            const std::unique_ptr<char[]> bytes = entry.text.toMultiByte();
            return bytes ? std::string(bytes.get()) : std::string();
        }
    }
    return std::string();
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

// Once the engine has guided through one turn, the first fix after the next one, which walks
// afresh to the turn after it, works that junction out and names it, allocates nothing, and
// neither does the fix after it, which only moves the kept walk on: the walks keep their
// analyzers, lists and what they read between fixes, and a maneuver's road text is built in a
// kept buffer and handed out again where it was made before.
TEST(GuidanceEngineAllocationTest, TheFirstFixAfterATurnAllocatesNothing) {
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
                // Both found the next turn and made its entries, its road text among them.
                EXPECT_GE(result.maneuverCount, 1);
                EXPECT_GT(result.used, 0);
                EXPECT_EQ(roadText(result), legs[leg + 1].name) << "after turn " << leg;
                EXPECT_EQ(made, 0) << "after turn " << leg << ", " << offset << " m on";
            }
        }
    }
}

}  // namespace
}  // namespace kelvor
