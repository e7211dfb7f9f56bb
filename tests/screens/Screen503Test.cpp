#include "screens/Screen503.h"

#include <gtest/gtest.h>

#include "foundation/AppLocation.h"
#include "tests/screens/RoutePlanFixture.h"
#include "tests/screens/SearchedPlace.h"

namespace kelvor::screentest {
namespace {

struct SummaryFixture : RoutePlanFixture {
    SummaryFixture() {
        EXPECT_TRUE(core.setTexts("171\tDetails\n178\tSummary\n234\tFrom\n245\tTo\n265\tHere\n"
                                  "298\tDistance\n299\tTime\n327\th\n377\tBack\n566\tkm\n567\tkm\n"));
        auto from = std::make_unique<AppLocation>(places, 12);
        origin = SharedRef<Location>(std::move(from));
        auto to = std::make_unique<AppLocation>(places, Location::kKindCoordinates);
        to->title = String("Harbour Gate");
        destination = SharedRef<Location>(std::move(to));
        RoutePlanAnswers::Plan plan = planOf({"Fast", "Same", "Longer"});
        const int32_t distances[] = {12500, 12500, 12500};
        const int32_t times[] = {5400, 5400, 5460};
        for (size_t i = 0; i < 3; ++i) {
            plan.alternatives[i].distance = distances[i];
            plan.alternatives[i].time = times[i];
        }
        offer(0, plan);
        screen.setSize(240, 320);
        screen.init();
        screen.show();
    }
    Screen503 screen{core, handler};
};

// The values are made again only when the distance or the time changed: an alternative with
// the same totals keeps the texts, one whose time differs makes new ones.
TEST(Screen503Test, ValuesAreRecomputedOnlyOnAChange) {
    SummaryFixture f;
    EXPECT_EQ(FakeCore::quoted(f.screen.title()), "\"Summary\"");
    EXPECT_EQ(FakeCore::quoted(String(f.screen.distanceText())), "\"12.5 km\"");
    EXPECT_EQ(FakeCore::quoted(String(f.screen.timeText())), "\"01:30 h\"");
    EXPECT_FALSE(f.screen.updateValues());
    f.handler.previewAlternative(1);
    EXPECT_FALSE(f.screen.updateValues());
    f.handler.previewAlternative(2);
    EXPECT_TRUE(f.screen.updateValues());
    EXPECT_EQ(FakeCore::quoted(String(f.screen.timeText())), "\"01:31 h\"");
}

// The texts and lines the text paint draws top to bottom, between its translation and the
// frame's.
std::vector<std::string> drawnRows(Screen503& screen) {
    RecordingGraphics g(240, 320);
    screen.paintBody(g);
    std::vector<std::string> seen;
    bool inBody = false;
    for (const std::string& op : g.ops()) {
        if (op.rfind("translate(", 0) == 0) {
            inBody = op.rfind("translate(5,", 0) == 0;
        } else if (!inBody) {
        } else if (op.rfind("drawString(\"", 0) == 0) {
            seen.push_back(op.substr(12, op.find('"', 12) - 12));
        } else if (op.rfind("drawLine(", 0) == 0) {
            seen.push_back("line");
        }
    }
    return seen;
}

// Labels and values top to bottom, with a line across the screen
// before the distance and before the time; the current position is named by text 265.
TEST(Screen503Test, TheRowsTopToBottom) {
    SummaryFixture f;
    EXPECT_EQ(drawnRows(f.screen),
              (std::vector<std::string>{"From", "Here", "To:", "Harbour Gate", "line",
                                        "Distance:", "12.5 km", "line", "Time:", "01:30 h"}));
}

// Places found by the address search have no name of their own: both show their description.
TEST(Screen503Test, SearchedPlacesShowTheirDescription) {
    SummaryFixture f;
    f.origin = searchedHouse(f.places, "13", "Church Lane", "Tarnmouth");
    f.destination = searchedHouse(f.places, "4", "Mill Road", "Tarnmouth");
    f.offer(0, RoutePlanFixture::planOf({"Fast"}));
    f.screen.onShow();
    const std::vector<std::string> rows = drawnRows(f.screen);
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 4),
              (std::vector<std::string>{"From", "13 Church Lane, Tarnmouth",
                                        "To:", "4 Mill Road, Tarnmouth"}));
}

}  // namespace
}  // namespace kelvor::screentest
