// What the walk learnt: the states reached (by their keys), the first keys from the main menu
// that reached each, and each key's step from one state to another. From it: the states from
// which no step leads back to the main menu without ending the program.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kelvor {

class WalkGraph {
public:
    struct Edge {
        std::string from;
        std::string keys;
        std::string to;
    };

    // Notes a state and, the first time, the keys from the menu that reached it; true when new.
    bool addState(const std::string& state, const std::string& keysFromMenu);
    void addEdge(const std::string& from, const std::string& keys, const std::string& to);

    // The first step of a shortest known way from the state to home taken only by usable
    // steps (those that need no row found); empty when none is known.
    std::string firstStepHome(const std::string& from, const std::string& home,
                              const std::function<bool(const std::string&)>& usable) const;
    // The same towards the nearest other state that is wanted.
    std::string firstStepTo(const std::string& from,
                            const std::function<bool(const std::string&)>& wanted,
                            const std::function<bool(const std::string&)>& usable) const;
    // The states from which no chain of steps reaches home.
    std::vector<std::string> trapped(const std::string& home) const;

    bool has(const std::string& state) const { return reachedBy_.count(state) != 0; }
    const std::string& reachedBy(const std::string& state) const { return reachedBy_.at(state); }
    const std::vector<std::string>& order() const { return order_; }
    const std::vector<Edge>& edges() const { return edges_; }
    // One line a step, "FROM --KEYS--> TO", in the order met.
    std::string text() const;

private:
    std::map<std::string, std::string> reachedBy_;
    std::vector<std::string> order_;
    std::vector<Edge> edges_;
    std::set<std::string> edgeSet_;
};

}  // namespace kelvor
