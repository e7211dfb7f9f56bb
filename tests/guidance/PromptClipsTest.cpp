/*
 * Checks how a maneuver becomes a list of sound clips, from the packed phrase key up to the whole
 * spoken prompt. The key test needs no sound data; the fixture tests read clips back as names from
 * the English sound pack and are skipped when it is absent. A whole prompt runs through a fixed
 * chain: load the route, let the analyzer find the maneuver, fill the road labels from it, then
 * fill the clips from all three. Each step reads what the one before it left, so the order
 * matters.
 */
#include "guidance/PromptClips.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "guidance/LabelRecord.h"
#include "guidance/ManeuverAnalyzer.h"
#include "guidance/NameElement.h"
#include "guidance/ObjectSlotPool.h"
#include "guidance/RoadLabels.h"
#include "guidance/RouteData.h"
#include "guidance/SegmentLength.h"
#include "guidance/SegmentShape.h"
#include "guidance/SoundTable.h"
#include "tests/guidance/GuidanceTestSupport.h"
#include "tests/guidance/JunctionFixtures.h"
#include "tests/support/FakeClock.h"

namespace kelvor {
namespace {

TEST(PhraseKeyTest, KeysOfManeuversDistancesAndDestinations) {
    struct Case {
        int32_t kind, transition, side, promptType;
        bool thenForm;
        int32_t destinationSide;
        uint32_t key;
    };
    // The keys read by hex digit. The lowest is a code for the kind (1, 2, 4, 3, 5 for kinds 1 to
    // 5), the next the transition, with 0 taken as 1. A roundabout's exit count goes in the third,
    // so 17 leaves 1. The fifth is the side less 12, plus 3 for the then-form: left is 2, "then
    // left" 5. The seventh is the distance. The eighth is the destination side, 3 when unknown,
    // with 3 more added before arrival: 3 + 3 = 6.
    const Case cases[] = {
        {1, 1, 15, 1, false, 0, 0x30011},     // turn right at the turn
        {1, 2, 14, 3, false, 0, 0x2020021},   // 200 m before a left turn onto a major road
        {1, 1, 14, 1, true, 0, 0x50011},      // "then turn left"
        {1, 4, 14, 1, true, 0, 0x20041},      // staying on major roads clears the then-form
        {4, 2, 15, 1, true, 0, 0x60023},      // a fork keeps it
        {3, 1, 14, 1, true, 0, 0x20014},      // every way turns: never the then-form
        {1, 1, 16, 10, false, 0, 0x7040011},  // U-turn, 2 miles
        {2, 1, 3, 4, false, 0, 0x3000312},    // roundabout, third exit, 500 m
        {2, 3, 17, 1, false, 0, 0x132},       // the exit count's low four bits
        {1, 1, 13, 2, false, 0, 0x1010011},  {1, 1, 13, 6, false, 0, 0x4010011},
        {1, 1, 13, 7, false, 0, 0x5010011},  {1, 1, 13, 8, false, 0, 0x6010011},
        {5, 1, 13, 1, false, 0, 0x30010015},  // at the destination, by its side
        {5, 1, 13, 1, false, 2, 0x20010015}, {5, 4, 13, 1, false, 1, 0x10010045},
        {5, 1, 13, 3, false, 0, 0x62010015},  // before it
        {5, 1, 13, 2, false, 2, 0x51010015}, {5, 1, 13, 4, true, 3, 0x43010015},
        {0, 0, 12, 5, false, 0, 0x10},  // unknown kind, side and type
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<uint32_t>(PromptClips::phraseKey(
                      c.kind, c.transition, c.side, c.promptType, c.thenForm, c.destinationSide)),
                  c.key)
            << c.kind << " " << c.transition << " " << c.side << " " << c.promptType << " "
            << c.thenForm;
    }
}

// Holds what a prompt is built from. Members are created in the order declared and destroyed in
// reverse, so the clock exists before the route that is constructed with it, and prompts goes away
// before the sound table it was built on.
class PromptClipsTest : public ::testing::Test {
protected:
    // Skipping here keeps the test body from running, so the bodies can use sounds and prompts
    // without checking them for null.
    void SetUp() override {
        sounds = test::englishPack();
        if (!sounds) {
            GTEST_SKIP() << "no English sound pack under " << KELVOR_RUNTIME_ROOT;
        }
        prompts = std::make_unique<PromptClips>(*sounds);
    }

    // Elements of one segment that carries the names.
    void names(std::vector<RouteRecordWriter::Name> list) {
        test::Graph g;
        // One segment is enough, as only its names matter; its id 1 is the one asked for below.
        // Clearing the route first lets a test load another list over the last.
        g.segments = {test::segment(1, {{1000, 1000}, {1100, 1000}})};
        g.segments[0].names = std::move(list);
        route.clear();
        ASSERT_EQ(test::load(route, g), RouteData::kTaken);
        ASSERT_EQ(route.fillShapeAndNames(1, shape), RouteData::kFound);
    }
    // Refers to what names() put into shape, so names() has to run first; the index is the name's
    // place in that list.
    const NameElement& element(int32_t i) const { return *shape.elements[static_cast<size_t>(i)]; }
    std::string spoken(int32_t i, const NameElement* second = nullptr) {
        std::vector<int32_t> clips;
        // A fresh list for each call, so clips of an earlier name can't show up in the result.
        prompts->spokenRoadName(element(i), second, clips);
        return test::clipNames(*sounds, clips);
    }

    // The prompt of the maneuver at a junction fixture, walked from its approach.
    std::string prompt(const test::Graph& graph, int32_t promptType, bool thenForm = false) {
        // The checks are EXPECT rather than ASSERT because googletest's ASSERT macros return
        // without a value, which a function returning a string does not allow.
        route.clear();
        EXPECT_EQ(test::load(route, graph, 8), RouteData::kTaken);
        ManeuverAnalyzer m(pool, route, 0, lengths);
        int32_t endValue = 0;
        // The walk starts at the beginning of segment 1, the approach, and the largest 32-bit
        // limit keeps distance from ending it early. endValue is filled here and handed on below,
        // where it serves as the destination side.
        EXPECT_EQ(m.analyze(1, 0, 0x7fffffff, endValue), ManeuverAnalyzer::kFound);
        // Has to come before fillPromptClips, which takes the road names for the prompt from
        // labels.record().
        labels.fillLabels(route, m, 63, texts);
        std::vector<int32_t> clips;
        prompts->fillPromptClips(route, m, labels.record(), promptType, thenForm, endValue, clips);
        return test::clipNames(*sounds, clips);
    }

    std::unique_ptr<SoundTable> sounds;
    std::unique_ptr<PromptClips> prompts;
    FakeClock clock;
    RouteData route{clock};
    SegmentShape shape;
    ObjectSlotPool pool{0x40000000};
    SegmentLength lengths;
    RoadLabels labels;
    test::FixedTexts texts;
};

TEST_F(PromptClipsTest, NumberedRoadNamesAreSpokenWithTheirPrefixWord) {
    names({test::name("RT 9", 1), test::name("Rt9", 1), test::name("RTE 9", 1),
           test::name("HWY 101", 1), test::name("HWY101", 1), test::name("RT", 1),
           test::name("HW", 1), test::name("R", 1), test::name("95", 1, 1),
           test::name("I-95", 1, 4), test::name("", 1)});
    struct Case {
        int32_t element;
        const char* clips;
    };
    // Case does not matter for a prefix, nor does a space after it: "Rt9" and "RT 9" sound alike.
    // "RTE" is not a known prefix and is spelled out. 95 is spoken as 90 and 5, but 101 digit by
    // digit. The hyphen in "I-95" has no clip, and an empty name gives no clips at all.
    const Case cases[] = {
        {0, "word_route num_9"},
        {1, "word_route num_9"},
        {2, "letter_r letter_t letter_e num_9"},
        {3, "word_highway num_1 num_0 num_1"},
        {4, "word_highway num_1 num_0 num_1"},
        // Names no longer than their prefix are spelled; no read goes past the name.
        {5, "letter_r letter_t"},
        {6, "letter_h letter_w"},
        {7, "letter_r"},
        {8, "num_90 num_5 dir_north"},
        {9, "letter_i num_90 num_5 dir_east"},
        {10, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spoken(c.element), c.clips) << c.element;
    }
}

TEST_F(PromptClipsTest, DirectionIsDroppedWhenTheSecondNameSaysItOtherwise) {
    names({test::name("95", 1, 1), test::name("95", 2, 2), test::name("96", 2, 2),
           test::name("95", 2, 1)});
    // All three conditions count: a second name with the same number and another direction drops
    // the direction. With 96 the number differs, and in the last case both names say north, so
    // there the direction stays.
    EXPECT_EQ(spoken(0, &element(1)), "num_90 num_5");
    EXPECT_EQ(spoken(0, &element(2)), "num_90 num_5 dir_north");
    EXPECT_EQ(spoken(0, &element(3)), "num_90 num_5 dir_north");
}

// A junction with no road straight on, only one to the right and one to the left. The tests take
// the route to the right, which is the first exit; routeExit itself is left at its default here.
test::JunctionLayout turnRightOnto(const std::string& name, int32_t kind, int32_t approachClass = 4,
                                   int32_t exitClass = 4) {
    test::JunctionLayout s;
    s.approach.heading = 0;
    s.approach.name = "Stem Road";
    s.approach.roadClass = approachClass;
    test::Road right;
    right.heading = 90;
    right.name = name;
    right.nameKind = kind;
    right.roadClass = exitClass;
    // Copied from the right-hand road, name and class included, so the heading is all that tells
    // the two exits apart.
    test::Road left = right;
    left.heading = 270;
    s.exits = {right, left};
    return s;
}

TEST_F(PromptClipsTest, ManeuverPrompts) {
    // A street is named only when the route carries its recording.
    test::Graph recorded = test::junction(turnRightOnto("Cross Road", 0));
    // Segment 1 of the graph is the right-hand exit, the road the route turns onto.
    recorded.segments[1].names[0].clip = {0x49, 0x44, 0x33};
    struct Case {
        const char* what;
        test::Graph graph;
        int32_t promptType;
        bool thenForm;
        const char* clips;
    };
    // Without a recording the street's name goes and "onto" goes with it, so the prompt never ends
    // on a hanging word. A numbered road needs no recording, as it is put together from number
    // clips. A bare "95" gets the word "route" in a whole prompt, though spokenRoadName gives the
    // number alone in the tests above. The distance, or "then", comes first.
    const Case cases[] = {
        {"street without a recording", test::junction(turnRightOnto("Cross Road", 0)), 1, false,
         "turn_right"},
        {"recorded street", recorded, 3, false, "dist_200_m turn_right conn_onto road:0:2"},
        {"numbered road", test::junction(turnRightOnto("RT 9", 1)), 4, false,
         "dist_500_m turn_right conn_onto word_route num_9"},
        {"number only", test::junction(turnRightOnto("95", 1)), 1, false,
         "turn_right conn_onto word_route num_90 num_5"},
        {"then-form", test::junction(turnRightOnto("95", 1)), 1, true,
         "conn_then turn_right conn_onto word_route num_90 num_5"},
        {"dead end", test::junction([] {
             // The approach has no exits and the route goes back along it, which gives one fixed
             // phrase with no road name.
             test::JunctionLayout s;
             s.approach.name = "Cul-de-sac";
             s.routeExit = test::JunctionLayout::kBack;
             return s;
         }()),
         1, false, "dead_end_u_turn"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(prompt(c.graph, c.promptType, c.thenForm), c.clips) << c.what;
    }
}

// The words of a prompt follow the maneuver the analyzer finds, whatever roads meet there:
// "turn" at crossroads and other junctions, "keep" at forks, "take the exit" only where a fork
// leaves a major road for a ramp.
TEST_F(PromptClipsTest, PromptWordsFollowTheManeuverKind) {
    const auto road = [](int32_t heading, const char* name, int32_t roadClass,
                         int32_t roadType = 0) {
        test::Road r;
        r.heading = heading;
        r.name = name;
        r.roadClass = roadClass;
        r.roadType = roadType;
        return r;
    };
    // routeExit is an index into exits, so the order of the roads in a case decides which way the
    // route goes.
    const auto layout = [](test::Road approach, std::vector<test::Road> exits, int32_t routeExit) {
        test::JunctionLayout s;
        s.approach = std::move(approach);
        s.exits = std::move(exits);
        s.routeExit = routeExit;
        return s;
    };
    const test::Road avenue = road(0, "North Avenue", 2);
    // At the crossroads index 1 is the road at 90 degrees and index 2 the one at 270, which
    // changes right to left with nothing else altered. At the fork neither road runs straight on:
    // 340 bears left and 20 right. The two class cases swap 1 and 4 between approach and exit and
    // still give a plain turn. The ramps leave at 15 and 345 degrees, so the side follows the
    // heading.
    const struct {
        const char* what;
        test::JunctionLayout junction;
        const char* clips;
    } cases[] = {
        {"crossroads of avenues",
         layout(
             avenue,
             {road(0, "North Avenue", 2), road(90, "East Avenue", 2), road(270, "West Avenue", 2)},
             1),
         "turn_right"},
        {"crossroads of avenues, left",
         layout(
             avenue,
             {road(0, "North Avenue", 2), road(90, "East Avenue", 2), road(270, "West Avenue", 2)},
             2),
         "turn_left"},
        {"major road into a minor one", turnRightOnto("Cross Road", 0, 1, 4), "turn_right"},
        {"minor road onto a major one", turnRightOnto("Cross Road", 0, 4, 1), "turn_right"},
        {"fork", layout(road(0, "Main Street", 4), {road(340, "Left", 4), road(20, "Right", 4)}, 1),
         "keep_right"},
        {"motorway exit onto a ramp",
         layout(road(0, "A1", 0), {road(0, "A1", 0), road(15, "Exit Ramp", 3, 5)}, 1),
         "take_exit_right"},
        {"motorway exit onto a ramp, left",
         layout(road(0, "A1", 0), {road(0, "A1", 0), road(345, "Exit Ramp", 3, 5)}, 1),
         "take_exit_left"},
    };
    for (const auto& c : cases) {
        // Prompt type 1 adds no distance and none of these streets has a recording, so what
        // remains is the single maneuver clip under test.
        EXPECT_EQ(prompt(test::junction(c.junction), 1), c.clips) << c.what;
    }
}

// Nothing may follow the destination phrase, neither "onto" nor a road name. The test builds its
// prompt by hand instead of calling prompt(), because it starts on another segment and sets the
// destination side itself.
TEST_F(PromptClipsTest, DestinationPromptEndsAfterItsPhrase) {
    test::JunctionLayout s = turnRightOnto("Cross Road", 0);
    s.exits[0].name = "";
    s.exits[1].name = "";
    s.routeExit = 0;
    test::Graph g = test::junction(s);
    // Puts the route's end on the exit road, so the walk has a destination to find there.
    g.endOffsets[0] = 50;
    route.clear();
    ASSERT_EQ(test::load(route, g, 8), RouteData::kTaken);
    ManeuverAnalyzer m(pool, route, 0, lengths);
    int32_t endValue = 0;
    // Starts on segment 2, past the turn, where prompt() would start on the approach and find the
    // right turn first.
    ASSERT_EQ(m.analyze(2, 0, 0x7fffffff, endValue), ManeuverAnalyzer::kFound);
    ASSERT_EQ(m.kind(), ManeuverAnalyzer::kDestination);
    labels.fillLabels(route, m, 63, texts);
    struct Case {
        int32_t promptType;
        int32_t side;
        const char* clips;
    };
    // Side 1 is left and side 2 right, and 0 adds no side clip. With a distance in front the
    // wording changes from "reached" to "ahead".
    const Case cases[] = {
        {1, 0, "dest_reached"},
        {1, 2, "dest_reached dest_on_right"},
        {1, 1, "dest_reached dest_on_left"},
        {3, 0, "dist_200_m dest_ahead"},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> clips;
        // c.side stands where prompt() passes the analyzer's endValue, so one walk serves for
        // every side.
        prompts->fillPromptClips(route, m, labels.record(), c.promptType, false, c.side, clips);
        EXPECT_EQ(test::clipNames(*sounds, clips), c.clips) << c.promptType << " " << c.side;
    }
}

}  // namespace
}  // namespace kelvor
