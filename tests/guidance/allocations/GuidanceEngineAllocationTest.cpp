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

// After the route's first fix, which makes the engine's walks and what they keep, no fix
// allocates, the first turn of the fresh engine among them (its walk reads more segments than
// the first fix's did: the walks' records were all made at once), except for a road text that
// no fix has made before: that one allocation is the text itself, which the lists that show it
// share, so it cannot be an older text written over. The fix after a turn walks afresh to the
// turn after it, works that junction out and names it; the fix after that only moves the kept
// walk on; a text made before is handed out again.
TEST(GuidanceEngineAllocationTest, AfterTheFirstFixOnlyANewRoadTextAllocates) {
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
    std::set<std::string> named;
    int32_t newTexts = 0;
    // A fix every 14 m along each segment.
    for (size_t leg = 0; leg + 1 < legs.size(); ++leg) {
        const auto first = static_cast<size_t>(r.legStarts[leg]);
        const auto end = static_cast<size_t>(r.legStarts[leg + 1]);
        for (size_t k = first; k < end; ++k) {
            for (int32_t offset = 0; offset < r.lengths[k]; offset += 14) {
                SCOPED_TRACE("leg " + std::to_string(leg) + ", segment " + std::to_string(k) +
                             ", " + std::to_string(offset) + " m on");
                const bool routeFirstFix = leg == 0 && k == first && offset == 0;
                result.reset();
                const int64_t before = test::allocationCount();
                ASSERT_EQ(engine.compute({RoutePiece::kOnSegment, r.routeIds[k], offset}, previous,
                                         result, true, true, GuidanceEngine::kAllEntries),
                          GuidanceEngine::kDone);
                const int64_t made = test::allocationCount() - before;
                int32_t unseen = 0;
                for (const std::string& text : roadTexts(result)) {
                    unseen += named.insert(text).second ? 1 : 0;
                }
                if (routeFirstFix) {
                    continue;
                }
                newTexts += unseen;
                EXPECT_EQ(made, unseen);
                if (k == first && offset <= 14) {
                    // The next turn is found and named, its road text among its entries.
                    EXPECT_GE(result.maneuverCount, 1);
                    ASSERT_FALSE(roadTexts(result).empty());
                    EXPECT_EQ(roadTexts(result).front(), legs[leg + 1].name);
                }
            }
        }
    }
    // The first turn's next road is the first named "A1".
    EXPECT_EQ(newTexts, 1);
}

}  // namespace
}  // namespace kelvor
