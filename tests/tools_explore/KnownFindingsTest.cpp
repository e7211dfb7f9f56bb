// The findings a screen has by its own rule, read from the explorer's file, are not reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/explore/Explorer.h"

namespace kelvor {
namespace {

// Two tests run a table of known findings through readKnown and then ask isKnown about pairs of a
// state and a finding. A row holds a screen number, a pattern and a reason, parted by tabs. The
// first test uses a small table of its own to fix the matching rules, and the second reads the
// table kept in the source tree, so an edit to that file can fail it.
TEST(KnownFindings, MatchTheScreenAndTheFindingsWordsInOrder) {
    const auto known = Explorer::readKnown(
        "# comment\n"
        "601\ttoo faint*\"Cross street\"\ta disabled row's caption is greyed\n"
        "612\tended with dots\tlong lines end so\n"
        "a line without its reason\n");
    // Four lines give two entries: the comment and the line without tabs are left out rather than
    // kept as rows that match nothing.
    ASSERT_EQ(known.size(), 2u);
    // The row's screen must be the last one in the state, whatever leads to it: 612 matches
    // 100>1000>610>612, but neither 612/-1 nor 100>612>300. The words around a star must come in
    // that order.
    const struct {
        const char* state;
        const char* finding;
        bool known;
    } cases[] = {
        {"100>600>601", "screen check: too faint: 100% of its ink at 2.8:1: \"Cross street\"",
         true},
        {"100>650>600>601", "screen check: too faint: 9% of its ink at 1.9:1: \"Cross street\"",
         true},
        {"100>600>601", "screen check: too faint: 100% of its ink at 2.8:1: \"Street\"", false},
        {"100>600>601", "\"Cross street\" too faint", false},
        {"100>1000>610>612", "screen check: ended with dots: \"Ash Street, 4.3 k...\"", true},
        {"100>1000>610>612/-1", "screen check: ended with dots: \"Ash Street\"", false},
        {"100>612>300", "screen check: ended with dots: \"Ash Street, 4.3 k...\"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Explorer::isKnown(known, c.state, c.finding), c.known)
            << c.state << ": " << c.finding;
    }
}

TEST(KnownFindings, TheExplorersFileHoldsOnlyTheRowsItsReasonsName) {
    // The path starts from this source file's own, so the test needs the source tree where the
    // compiler saw it.
    const std::filesystem::path file =
        std::filesystem::path(__FILE__).parent_path() / "../../tools/explore/known-findings.txt";
    std::ifstream in(file);
    // Without this stop an unopened file would read as an empty table, and the cases expected to
    // be unknown would pass for the wrong reason.
    ASSERT_TRUE(in) << file;
    std::ostringstream text;
    text << in.rdbuf();
    const auto known = Explorer::readKnown(text.str());
    const struct {
        const char* state;
        const char* finding;
        bool known;
    } cases[] = {
        {"100>600",
         "screen check: under a picture or fill drawn over it: \"My position\" at 1,2-3,4", true},
        {"100>600",
         "screen check: under a picture or fill drawn over it: \"Plan route\" at 1,2-3,4", false},
        {"100>8>5",
         "screen check: too faint: 100% of its ink at 2.4:1: \"Traffic jams\" at 1,2-3,4", true},
        {"100>8>5",
         "screen check: too faint: 100% of its ink at 2.4:1: \"Traffic signs\" at 1,2-3,4", false},
        // The places found and recent places show their whole label: a cut one is a fault.
        {"100>600>602", "screen check: ended with dots: \"16 Forest Lane, Ashfo...\"", false},
        {"100>page:Services>610>612", "screen check: ended with dots: \"Harbour Pub 3, 81...\"",
         false},
        {"100>page:Services>610>612", "screen check: ended with dots: \"Next...\" at 1,2-3,4",
         true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Explorer::isKnown(known, c.state, c.finding), c.known)
            << c.state << ": " << c.finding;
    }
}

}  // namespace
}  // namespace kelvor
