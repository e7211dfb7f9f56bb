// The states from which no step leads back to the menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/explore/WalkGraph.h"

namespace kelvor {
namespace {

TEST(WalkGraph, TellsTheStatesWithNoWayBackToTheMenu) {
    WalkGraph graph;
    for (const char* state : {"100", "100>600", "100>600>601", "100>300", "100>300/-1"}) {
        EXPECT_TRUE(graph.addState(state, "keys"));
    }
    EXPECT_FALSE(graph.addState("100>600", "other keys"));
    EXPECT_EQ(graph.reachedBy("100>600"), "keys");
    graph.addEdge("100", "RETURN", "100>600");
    graph.addEdge("100>600", "RETURN", "100>600>601");
    // Back twice from the form: home through the destination menu.
    graph.addEdge("100>600>601", "ESCAPE", "100>600");
    graph.addEdge("100>600", "ESCAPE", "100");
    // The route plan leads only to itself and to a wait that leads back to it.
    graph.addEdge("100", "F1", "100>300");
    graph.addEdge("100>300", "ESCAPE", "100>300");
    graph.addEdge("100>300", "RETURN", "100>300/-1");
    graph.addEdge("100>300/-1", "F2", "100>300");
    // Ending the program is no way back.
    graph.addEdge("100>300", "F2", "end");
    EXPECT_EQ(graph.trapped("100"), (std::vector<std::string>{"100>300", "100>300/-1"}));

    graph.addEdge("100>300/-1", "ESCAPE", "100>600>601");
    EXPECT_TRUE(graph.trapped("100").empty());
    // The first key of the shortest way home by keys alone.
    const auto keys = [](const std::string& step) { return step == "ESCAPE" || step == "F2"; };
    EXPECT_EQ(graph.firstStepHome("100>300", "100", keys), "");
    EXPECT_EQ(graph.firstStepHome("100>300/-1", "100", keys), "ESCAPE");
    EXPECT_EQ(graph.firstStepHome("100>600>601", "100", keys), "ESCAPE");
    EXPECT_EQ(graph.firstStepHome("100", "100", keys), "");
    // Towards the nearest other state wanted (never the state itself).
    const auto any = [](const std::string&) { return true; };
    EXPECT_EQ(graph.firstStepTo(
                  "100>300", [](const std::string& s) { return s == "100>300/-1"; }, any),
              "RETURN");
    EXPECT_EQ(graph.firstStepTo(
                  "100>300", [](const std::string& s) { return s == "100>600"; }, any),
              "RETURN");
    EXPECT_EQ(graph.firstStepTo(
                  "100>300", [](const std::string& s) { return s == "100>300"; }, any),
              "");
    EXPECT_NE(graph.text().find("100>300 --RETURN--> 100>300/-1\n"), std::string::npos);
}

}  // namespace
}  // namespace kelvor
