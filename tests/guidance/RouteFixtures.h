#pragma once
// Small road graphs for the route tests, written with the route record writer, and a helper
// that hands their records to a RouteData.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "guidance/RouteData.h"
#include "tools/routecodec/RouteRecordWriter.h"

namespace kelvor::test {

using Graph = RouteRecordWriter::Route;
using Bytes = std::vector<uint8_t>;

inline RouteRecordWriter::Segment segment(int32_t id, std::vector<RouteRecordWriter::Point> points,
                                          int32_t roadClass = 4, int32_t roadType = 0) {
    RouteRecordWriter::Segment s;
    s.id = id;
    s.points = std::move(points);
    s.roadClass = roadClass;
    s.roadType = roadType;
    return s;
}

inline RouteRecordWriter::Name name(const std::string& text, int32_t kind = 0,
                                    int32_t direction = 0) {
    RouteRecordWriter::Name n;
    n.text = text;
    n.kind = kind;
    n.direction = direction;
    return n;
}

inline void leadsTo(RouteRecordWriter::Direction& d, std::vector<int32_t> successors,
                    int32_t nextIndex, int32_t remainingDistance = -1, int32_t remainingTime = 0) {
    for (int32_t id : successors) {
        d.successors.push_back({id, true, false});
    }
    d.nextIndex = nextIndex;
    if (remainingDistance >= 0) {
        d.hasRemaining = true;
        d.remainingDistance = remainingDistance;
        d.remainingTime = remainingTime;
    }
}

// Three segments along x, driven 1 -> 2 -> 3, 300 m and 30 s from the end at the start of 1.
inline Graph straightRoad() {
    Graph g;
    g.shift1 = 2;
    g.shift2 = 1;
    g.timeStamp = 36000;
    g.endIds[0] = 3;  // the route ends on segment 3, 100 m into it; no second end
    g.endOffsets[0] = 100;
    g.segments = {segment(1, {{1000, 500}, {1050, 500}, {1100, 501}}),
                  segment(2, {{1100, 501}, {1200, 501}}),
                  segment(3, {{1200, 501}, {1300, 502}, {1400, 503}})};
    const int32_t remaining[3] = {300, 200, 100};
    for (int32_t i = 0; i < 3; ++i) {
        RouteRecordWriter::Segment& s = g.segments[static_cast<size_t>(i)];
        s.names = {name("Main Street")};
        if (i < 2) {
            leadsTo(s.forward, {i + 2}, 0, remaining[i], remaining[i] / 10);
        } else {
            leadsTo(s.forward, {}, -1, remaining[i], remaining[i] / 10);
        }
    }
    return g;
}

// A stem (1) that meets a crossing road: east (2), west (3). The route turns east. Segment 3
// lists its own turn-back as a dead end; secondary 10 links the stem and the east road.
inline Graph tJunction() {
    Graph g;
    g.firstSecondaryId = 10;
    g.segments = {segment(1, {{500, 100}, {500, 200}}, 2), segment(2, {{500, 200}, {600, 200}}, 3),
                  segment(3, {{500, 200}, {400, 200}}, 5),
                  segment(10, {{500, 150}, {550, 200}}, 6, 6)};
    RouteRecordWriter::Segment& stem = g.segments[0];
    stem.forward.successors = {{2, true, false}, {3, false, true}};
    stem.forward.nextIndex = 0;
    stem.forward.flagA = true;
    stem.forward.flagC = true;
    stem.reverse.turnBackFlag2 = true;
    stem.names = {name("North Road", 1, 3), name("B 12", 0)};
    g.segments[2].forward.successors = {{-3, true, true}};
    g.segments[3].forward.successors = {{2}};
    g.segments[3].reverse.successors = {{-1}};
    return g;
}

// A four-segment ring (road type 4) with an exit after each ring segment; entered from 5 and
// left at the second exit (12).
inline Graph roundabout() {
    Graph g;
    const RouteRecordWriter::Point corners[4] = {
        {1000, 960}, {1040, 1000}, {1000, 1040}, {960, 1000}};
    const RouteRecordWriter::Point exits[4] = {
        {1100, 1000}, {1000, 1100}, {900, 1000}, {1000, 900}};
    for (int32_t i = 0; i < 4; ++i) {
        RouteRecordWriter::Segment ring = segment(i + 1, {corners[i], corners[(i + 1) % 4]}, 3, 4);
        leadsTo(ring.forward, {(i + 1) % 4 + 1, 11 + i}, i == 0 ? 0 : (i == 1 ? 1 : -1));
        ring.forward.successors[1].flag2 = true;  // an exit
        RouteRecordWriter::Name ringName = name("Ring", 1);
        ringName.signImage = {0x89, 'P', 'N', 'G'};
        ringName.clip = {0x49, 0x44, 0x33};
        ring.names = {ringName};
        g.segments.push_back(ring);
        RouteRecordWriter::Segment exit = segment(11 + i, {corners[(i + 1) % 4], exits[i]}, 4);
        exit.names = {name("Exit " + std::to_string(i + 1))};
        g.segments.push_back(exit);
    }
    RouteRecordWriter::Segment entry = segment(5, {{1000, 850}, {1000, 960}}, 4);
    leadsTo(entry.forward, {1}, 0);
    g.segments.push_back(entry);
    return g;
}

// Hands the graph's header, data blocks and point tile table (when it has points) to the route; the
// first status that is not kTaken, or kTaken. A graph the writer cannot encode fails the test and
// answers kMalformed.
inline RouteData::RecordResult load(RouteData& route, const Graph& graph,
                                    int32_t segmentsPerBlock = 2) {
    RouteRecordWriter writer(graph);
    if (writer.status() != RouteRecordWriter::kOk) {
        ADD_FAILURE() << "the writer refuses the graph: " << writer.status();
        return RouteData::kMalformed;
    }
    if (RouteData::RecordResult status =
            route.receiveRecord(RouteData::kHeaderRecord, writer.header());
        status != RouteData::kTaken) {
        return status;
    }
    std::vector<Bytes> blocks;
    if (writer.dataBlocks(segmentsPerBlock, blocks) != RouteRecordWriter::kOk) {
        ADD_FAILURE() << "the writer cannot split the graph into blocks";
        return RouteData::kMalformed;
    }
    for (const Bytes& block : blocks) {
        if (RouteData::RecordResult status = route.receiveRecord(RouteData::kDataBlock, block);
            status != RouteData::kTaken) {
            return status;
        }
    }
    if (!writer.pointTable().empty()) {
        return route.receiveRecord(RouteData::kPointTable, writer.pointTable());
    }
    return RouteData::kTaken;
}

}  // namespace kelvor::test
