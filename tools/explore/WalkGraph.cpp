/*
 * Stores states as nodes and key presses as directed edges, each kept once in the order met, and
 * answers questions about ways through them by breadth-first search. One search runs forwards from
 * a state to a wanted one and gives only the first step to take; the other runs backwards from
 * home. Both read the edges noted so far, so an answer can change as the walk adds more.
 */
#include "tools/explore/WalkGraph.h"

#include <deque>

namespace kelvor {

bool WalkGraph::addState(const std::string& state, const std::string& keysFromMenu) {
    if (reachedBy_.count(state) != 0) {
        return false;
    }
    reachedBy_[state] = keysFromMenu;
    order_.push_back(state);
    return true;
}

void WalkGraph::addEdge(const std::string& from, const std::string& keys, const std::string& to) {
    // The line breaks keep the three parts apart in the lookup key; a step met again adds no
    // second edge.
    if (edgeSet_.insert(from + "\n" + keys + "\n" + to).second) {
        edges_.push_back({from, keys, to});
    }
}

std::string WalkGraph::firstStepHome(const std::string& from, const std::string& home,
                                     const std::function<bool(const std::string&)>& usable) const {
    return firstStepTo(
        from, [&](const std::string& state) { return state == home; }, usable);
}

std::string WalkGraph::firstStepTo(const std::string& from,
                                   const std::function<bool(const std::string&)>& wanted,
                                   const std::function<bool(const std::string&)>& usable) const {
    // Breadth first from the state, each state noting the first step that reached it.
    std::map<std::string, std::string> first{{from, ""}};
    std::deque<std::string> open{from};
    while (!open.empty()) {
        const std::string state = open.front();
        open.pop_front();
        // The starting state never counts as found, so asking the way home from home gives an
        // empty text.
        if (state != from && wanted(state)) {
            return first[state];
        }
        for (const Edge& edge : edges_) {
            if (edge.from != state || !usable(edge.keys) || first.count(edge.to) != 0) {
                continue;
            }
            // Later states inherit the step that left the start: with A --5--> B and B --3--> C,
            // the answer for C from A is "5".
            first[edge.to] = state == from ? edge.keys : first[state];
            open.push_back(edge.to);
        }
    }
    return std::string();
}

std::vector<std::string> WalkGraph::trapped(const std::string& home) const {
    // Walk the steps backwards from home: every state met can get there.
    std::map<std::string, std::vector<std::string>> into;
    for (const Edge& edge : edges_) {
        into[edge.to].push_back(edge.from);
    }
    // Home counts as reached from the outset, so it is never listed as trapped, even without
    // edges.
    std::set<std::string> reaches{home};
    std::deque<std::string> open{home};
    while (!open.empty()) {
        const std::string state = open.front();
        open.pop_front();
        for (const std::string& from : into[state]) {
            if (reaches.insert(from).second) {
                open.push_back(from);
            }
        }
    }
    std::vector<std::string> stuck;
    for (const std::string& state : order_) {
        if (reaches.count(state) == 0) {
            stuck.push_back(state);
        }
    }
    return stuck;
}

std::string WalkGraph::text() const {
    std::string out;
    for (const Edge& edge : edges_) {
        out += edge.from + " --" + edge.keys + "--> " + edge.to + "\n";
    }
    return out;
}

}  // namespace kelvor
