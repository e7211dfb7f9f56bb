/*
 * Tests how road names become label text, and which names are chosen for a maneuver. The first
 * fixture loads a route of one segment that carries the names and reads them back as elements, so
 * labels are built from decoded route data. The second builds a junction, analyses it and fills
 * the labels from the route and the analyzer, which is why the analysis has to succeed first.
 * Shape, analyzer and label record are members that later calls refill, so a result has to be
 * checked before the next one is asked for.
 */
#include "guidance/RoadLabels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/StringBuffer.h"
#include "guidance/ManeuverAnalyzer.h"
#include "guidance/NameElement.h"
#include "guidance/ObjectSlotPool.h"
#include "guidance/RouteData.h"
#include "guidance/SegmentLength.h"
#include "guidance/SegmentShape.h"
#include "tests/guidance/GuidanceTestSupport.h"
#include "tests/guidance/JunctionFixtures.h"
#include "tests/support/FakeClock.h"

namespace kelvor {
namespace {

using test::narrow;
using Name = RouteRecordWriter::Name;

// A suffix of -1 leaves hasSmall as it is, so the name gets no suffix; that differs from a code
// that is present but has no word, such as 54. The code is stored in a signed byte, so 127 is the
// largest that fits.
Name named(const std::string& text, int32_t kind, int32_t direction = 0, int32_t suffix = -1) {
    Name n = test::name(text, kind, direction);
    if (suffix != -1) {
        n.hasSmall = true;
        n.small = static_cast<int8_t>(suffix);
    }
    return n;
}

class RoadLabelsTest : public ::testing::Test {
protected:
    // A route of one segment that carries the names.
    const SegmentShape& namesOf(std::vector<Name> names) {
        test::Graph g;
        g.segments = {test::segment(1, {{1000, 1000}, {1100, 1000}})};
        g.segments[0].names = std::move(names);
        // A loaded route refuses another header, so it is cleared first; this is what lets one
        // test call namesOf twice.
        route.clear();
        EXPECT_EQ(test::load(route, g), RouteData::kTaken);
        EXPECT_EQ(route.fillShapeAndNames(1, shape), RouteData::kFound);
        return shape;
    }
    // Lends a pointer into the current shape; do not keep it across another namesOf call, which
    // refills the shape.
    const NameElement* element(int32_t i) const {
        return shape.elements[static_cast<size_t>(i)].get();
    }

    FakeClock clock;
    RouteData route{clock};
    SegmentShape shape;
    test::FixedTexts texts;
};

TEST_F(RoadLabelsTest, NumberOnlyNamesOfNumberedKindsBecomeTheRouteText) {
    struct Case {
        const char* name;
        int32_t kind;
        const char* expected;
    };
    // An all-digit name is put into the pattern for kinds 1, 5 and 12 but not for 0 and 3. 7A
    // holds a letter and stays as it is, and the empty name does not count as a number. 0815 keeps
    // its leading zero, so the digits must be carried over as text.
    const Case cases[] = {
        {"7", 1, "Route 7"}, {"7", 12, "Route 7"}, {"7A", 1, "7A"},           {"7", 3, "7"},
        {"7", 0, "7"},       {"", 1, ""},          {"0815", 5, "Route 0815"},
    };
    for (const Case& c : cases) {
        const String name = RoadLabels::roadName(String(c.name), c.kind, texts);
        EXPECT_FALSE(name.isNull()) << c.name;
        EXPECT_EQ(narrow(name), c.expected) << c.name << " kind " << c.kind;
    }
    // A null name comes out as a string that is not null, so callers need no check of their own.
    EXPECT_FALSE(RoadLabels::roadName(String(), 1, texts).isNull());
    // Without the pattern text the number still names the road.
    texts.remove(RoadLabels::kNumberedRoadText);
    EXPECT_EQ(narrow(RoadLabels::roadName(String("7"), 1, texts)), "7");
}

TEST_F(RoadLabelsTest, SuffixWords) {
    // Covers the first code, 0, the last one with a word, 53, and the first beyond it, 54. Codes
    // outside that range, below or above, give the empty word. 39 and 45 share a word, so a word
    // cannot be turned back into its code.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "Toll"},       {1, "Alt"},  {17, "SN"},  {35, "Collectors"},
        {36, "Access RD"}, {39, "VAR"}, {45, "VAR"}, {47, "II TRONCO"},
        {53, "NEU"},       {54, ""},    {-1, ""},    {127, ""}};
    for (const auto& [code, word] : cases) {
        EXPECT_EQ(narrow(RoadLabels::suffixWord(code)), word) << code;
    }
}

TEST_F(RoadLabelsTest, LabelsJoinNameSuffixAndDirection) {
    // Entry 1 shows the full order: 95 of kind 1 becomes Route 95, suffix code 2 adds -N, and
    // direction 2 adds a space and south. Code 54 in entry 2 has no word, so the hyphen is left
    // out too. Entry 3 has no name but keeps its suffix, and direction 5 in entry 6 adds nothing.
    namesOf({named("A1", 1, 0, 0), named("95", 1, 2, 2), named("A1", 1, 0, 54), named("", 1, 0, 0),
             named("M4", 0, 4), named("M5", 0, 1), named("B 7", 1, 5)});
    const char* expected[] = {"A1-Toll", "Route 95-N south", "A1", "-Toll",
                              "M4 east", "M5 north",         "B 7"};
    for (int32_t i = 0; i < 7; ++i) {
        // The 15 does not limit the label: Route 95-N south already has 16 characters.
        StringBuffer buffer(15);
        RoadLabels::buildRoadLabel(element(i), buffer, texts);
        EXPECT_EQ(narrow(buffer.toString()), expected[i]) << i;
    }
    // A direction whose text is missing adds nothing.
    texts.remove(554);
    // 554 is the text for direction 4. Without it the separating space has to go as well, or the
    // label would be M4 with a blank at its end.
    StringBuffer buffer(15);
    RoadLabels::buildRoadLabel(element(4), buffer, texts);
    EXPECT_EQ(narrow(buffer.toString()), "M4");
    // A null element is accepted and leaves the buffer empty.
    StringBuffer none(15);
    RoadLabels::buildRoadLabel(nullptr, none, texts);
    EXPECT_EQ(none.length(), 0);
    // Names longer than the room kept for decoding them, and not-ASCII ones, come out whole.
    const std::string longName = std::string(300, 'x') + "\xC3\xA9";
    // The long name is 302 bytes in UTF-8 but 301 characters, so bytes and characters must not be
    // mixed up when it is decoded. The other literal is split before its last letter because e is
    // a hex digit and would otherwise be read as part of the \x9F escape.
    namesOf({named(longName, 1, 1), named("Stra\xC3\x9F" "e", 0, 0, 0)});
    const char* expectedNames[] = {"north", "Stra\xC3\x9F" "e-Toll"};
    for (int32_t i = 0; i < 2; ++i) {
        StringBuffer buffer(15);
        RoadLabels::buildRoadLabel(element(i), buffer, texts);
        // Entry 0 has direction 1, so its expected text is the long name, a space and north; the
        // array holds just the last word of it.
        EXPECT_EQ(narrow(buffer.toString()), (i == 0 ? longName + " " : "") + expectedNames[i])
            << i;
    }
}

TEST_F(RoadLabelsTest, RoadTextOfRoadsAndTowards) {
    namesOf({named("A1", 1, 0, 0), named("E 50", 2)});
    struct Case {
        const NameElement* road1;
        const NameElement* road2;
        const char* towards;
        const char* expected;
    };
    // Two roads are joined by a slash. The towards part starts with a small letter after a road
    // and with a capital when it stands alone, and with neither the result is empty but not null.
    const Case cases[] = {
        {element(0), nullptr, "", "A1-Toll"},
        {element(0), element(1), "", "A1-Toll/E 50"},
        {element(0), nullptr, "Paris/Lyon", "A1-Toll towards Paris/Lyon"},
        {nullptr, nullptr, "Paris", "Towards Paris"},
        {nullptr, nullptr, "", ""},
    };
    for (const Case& c : cases) {
        const String text =
            RoadLabels::maneuverRoadText(c.road1, c.road2, String(c.towards), texts);
        EXPECT_FALSE(text.isNull());
        EXPECT_EQ(narrow(text), c.expected);
    }
}

// Labels of maneuvers at the junction fixtures.
class ManeuverLabelsTest : public RoadLabelsTest {
protected:
    // Loads the graph, analyses it and fills the labels, in that order, since each step reads the
    // result of the one before. The reference returned is to the one record inside labels, so the
    // next call also changes what earlier references show. The default mode fills the spoken names
    // and the sign too; kTextMode leaves them out.
    const LabelRecord& labelsOf(const test::Graph& graph, int32_t mode = 63) {
        route.clear();
        EXPECT_EQ(test::load(route, graph, 8), RouteData::kTaken);
        // The new analyzer is built before the old one is destroyed, so for a moment two of them
        // exist that were given the same pool.
        analyzer = std::make_unique<ManeuverAnalyzer>(pool, route, 0, lengths);
        int32_t endValue = 0;
        EXPECT_EQ(analyzer->analyze(1, 0, 0x7fffffff, endValue), ManeuverAnalyzer::kFound);
        labels.fillLabels(route, *analyzer, mode, texts);
        return labels.record();
    }
    // A missing element reads as a dash, so a failed comparison prints that instead of following a
    // null pointer.
    static std::string nameOf(const NameElement* element) {
        return element == nullptr ? "-" : narrow(element->text());
    }

    // The pool and the lengths stand before the analyzer that is built with them, so they are
    // destroyed after it.
    ObjectSlotPool pool{0x40000000};
    SegmentLength lengths;
    std::unique_ptr<ManeuverAnalyzer> analyzer;
    RoadLabels labels;
};

test::Road road(int32_t heading, const std::string& name, int32_t roadClass = 4,
                int32_t nameKind = 0) {
    test::Road r;
    r.heading = heading;
    r.name = name;
    r.roadClass = roadClass;
    r.nameKind = nameKind;
    return r;
}

test::JunctionLayout tJunction(test::Road approach, test::Road right, test::Road left) {
    test::JunctionLayout s;
    s.approach = std::move(approach);
    // The order matters: the first exit becomes segment 2, and it is the one the route takes
    // unless routeExit says otherwise.
    s.exits = {std::move(right), std::move(left)};
    return s;
}

TEST_F(ManeuverLabelsTest, PlainLabelsNameTheRoadTurnedOnto) {
    // A street: named, spoken, no sign.
    const LabelRecord& street = labelsOf(test::junction(
        tJunction(road(0, "Stem Road"), road(90, "Cross Road"), road(270, "Cross Road"))));
    EXPECT_EQ(nameOf(street.road1), "Cross Road");
    EXPECT_EQ(nameOf(street.spoken1), "Cross Road");
    EXPECT_EQ(street.signSegment, 2);
    EXPECT_EQ(street.signKind, -1);
    EXPECT_EQ(
        narrow(RoadLabels::maneuverRoadText(street.road1, street.road2, street.towards, texts)),
        "Cross Road");

    // A numbered road with its second name gives a sign of kind 1.
    test::Graph g = test::junction(
        tJunction(road(0, "Stem Road"), road(90, "B 7", 4, 1), road(270, "B 7", 4, 1)));
    // Index 1 is segment 2, the exit taken. The left exit does not get the second name, so finding
    // E 50 shows that the labels were read from the road turned onto.
    g.segments[1].names.push_back(test::name("E 50", 2));
    const LabelRecord& numbered = labelsOf(g);
    EXPECT_EQ(nameOf(numbered.road1), "B 7");
    EXPECT_EQ(nameOf(numbered.road2), "E 50");
    EXPECT_EQ(nameOf(numbered.spoken2), "E 50");
    EXPECT_EQ(numbered.signKind, 1);
    EXPECT_EQ(numbered.signValue, 2);

    // Only the text is asked for: nothing spoken, no sign.
    const LabelRecord& textOnly = labelsOf(g, RoadLabels::kTextMode);
    EXPECT_EQ(nameOf(textOnly.road1), "B 7");
    EXPECT_EQ(textOnly.spoken1, nullptr);
    EXPECT_EQ(textOnly.signKind, -1);

    // An unnamed exit: the label comes from the road the route goes on to.
    test::JunctionLayout unnamed = tJunction(road(0, "Stem Road"), road(90, ""), road(270, ""));
    unnamed.onward = {road(90, "Far Street")};
    const LabelRecord& onward = labelsOf(test::junction(unnamed));
    EXPECT_EQ(nameOf(onward.road1), "Far Street");
    // The sign segment moves along with the name: it is the onward road, segment 20, and no longer
    // the exit, segment 2.
    EXPECT_EQ(onward.signSegment, 20);

    // No name anywhere: no labels.
    const LabelRecord& none =
        labelsOf(test::junction(tJunction(road(0, "Stem Road"), road(90, ""), road(270, ""))));
    // The approach does have a name, Stem Road, but it is the road being left and must not be used
    // as the label.
    EXPECT_EQ(none.road1, nullptr);
    EXPECT_EQ(none.spoken1, nullptr);
}

// Sign names on the approach: group A (4-6), B (7-9), towards names C (10-12) and D (13-15), and
// an exit sign (3). The backward-only kind 6 does not hold on a forwards approach.
test::Graph signedJunction(int32_t approachClass, int32_t exitClass) {
    test::Graph g =
        test::junction(tJunction(road(0, "A1", approachClass, 1), road(90, "Ramp", exitClass),
                                 road(270, "Ramp", exitClass)));
    // A 8 is listed before A 7 but has the backward kind 6, so picking A 7 later proves that the
    // kind decides and not the list order. The empty towards name has to be passed over without
    // leaving an extra slash in Paris/Lyon.
    g.segments[0].names = {test::name("A1", 1),    test::name("A 8", 6),    test::name("A 7", 5),
                           test::name("B 12", 7),  test::name("Paris", 10), test::name("", 11),
                           test::name("Lyon", 13), test::name("Exit 12", 3)};
    return g;
}

TEST_F(ManeuverLabelsTest, SignLabelsFollowTheTransition) {
    // Major to minor: group B names the road, the exit sign gives the sign entry.
    const LabelRecord& exit = labelsOf(signedJunction(1, 4));
    // The transition selects the group that names the road, so it is checked before the labels:
    // from class 1 to class 4 is major to minor, and from 4 to 1 the reverse.
    ASSERT_EQ(analyzer->transition(), ManeuverAnalyzer::kMajorToMinor);
    EXPECT_EQ(nameOf(exit.road1), "B 12");
    EXPECT_EQ(nameOf(exit.spoken1), "B 12");
    EXPECT_EQ(nameOf(exit.exitSign), "Exit 12");
    EXPECT_EQ(narrow(exit.towards), "Paris/Lyon");
    // The sign kind repeats the kind of the name that supplied the entry: 3 for Exit 12 here, then
    // 5 for A 7 and 10 for Paris below.
    EXPECT_EQ(exit.signKind, 3);
    EXPECT_EQ(exit.signValue, 2);
    EXPECT_EQ(narrow(RoadLabels::maneuverRoadText(exit.road1, exit.road2, exit.towards, texts)),
              "B 12 towards Paris/Lyon");

    // Minor to major: group A first (its forward kind), no exit sign.
    test::Graph g = signedJunction(4, 1);
    const LabelRecord& onto = labelsOf(g);
    ASSERT_EQ(analyzer->transition(), ManeuverAnalyzer::kMinorToMajor);
    EXPECT_EQ(nameOf(onto.road1), "A 7");
    EXPECT_EQ(onto.road2, nullptr);
    EXPECT_EQ(onto.exitSign, nullptr);
    EXPECT_EQ(onto.signKind, 5);
    EXPECT_EQ(onto.signValue, 1);
    // Sign names sit on the approach, so the sign segment is 1, where the plain labels above gave
    // the exit, 2.
    EXPECT_EQ(onto.signSegment, 1);

    // Only towards names: the C kind gives the sign entry.
    g.segments[0].names = {test::name("Paris", 10), test::name("Lyon", 13)};
    const LabelRecord& towards = labelsOf(g);
    // onto refers to the same record as towards, so it now shows the new result: the A 7 it held
    // before is gone.
    EXPECT_EQ(onto.road1, nullptr);
    EXPECT_EQ(narrow(towards.towards), "Paris/Lyon");
    EXPECT_EQ(towards.signKind, 10);
    EXPECT_EQ(
        narrow(RoadLabels::maneuverRoadText(towards.road1, towards.road2, towards.towards, texts)),
        "Towards Paris/Lyon");

    // No sign names at all: the plain labels of the exit.
    g.segments[0].names = {test::name("A1", 1)};
    const LabelRecord& plain = labelsOf(g);
    // A1 has kind 1, which belongs to no sign group, so the approach supplies nothing and the
    // exit's own name is used.
    EXPECT_EQ(nameOf(plain.road1), "Ramp");
}

TEST_F(ManeuverLabelsTest, ForkKeepsItsRoad) {
    test::JunctionLayout fork;
    fork.approach = road(0, "Main Street");
    // The exits lie 20 degrees to either side of straight on, which the analyzer takes as a fork.
    // Taking the first exit keeps the name Main Street and gives sameRoad 1; taking Branch Road
    // gives 0.
    fork.exits = {road(340, "Main Street"), road(20, "Branch Road")};
    const LabelRecord& same = labelsOf(test::junction(fork));
    ASSERT_EQ(analyzer->kind(), ManeuverAnalyzer::kFork);
    EXPECT_EQ(same.sameRoad, 1);
    fork.routeExit = 1;
    const LabelRecord& other = labelsOf(test::junction(fork));
    ASSERT_EQ(analyzer->kind(), ManeuverAnalyzer::kFork);
    EXPECT_EQ(other.sameRoad, 0);
}

// A route whose segments lead round in a circle with no name anywhere ends the label walk.
TEST_F(ManeuverLabelsTest, LabelWalkEndsOnARouteThatLoops) {
    test::Graph g = test::junction(tJunction(road(0, "Stem Road"), road(90, ""), road(270, "")));
    // The exit leads back into itself.
    g.segments[1].forward.successors = {{2, true, true}};
    // Index 0 picks the one successor, segment 2 itself, so following the route from 2 leads to 2
    // again without end.
    g.segments[1].forward.nextIndex = 0;
    route.clear();
    ASSERT_EQ(test::load(route, g, 8), RouteData::kTaken);
    ManeuverAnalyzer m(pool, route, 0, lengths);
    int32_t endValue = 0;
    ASSERT_EQ(m.analyze(1, 0, 0x7fffffff, endValue), ManeuverAnalyzer::kFound);
    // What counts is that this call returns at all: with no name to stop at, the walk has to
    // notice the repeated segment.
    labels.fillLabels(route, m, 63, texts);
    EXPECT_EQ(labels.record().road1, nullptr);
}

}  // namespace
}  // namespace kelvor
