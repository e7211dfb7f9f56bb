#pragma once
// Turns paths into pixels of a Surface565: filled polygons (markers, label boxes, areas) and
// thick lines (roads, the route, arrows) with anti-aliased edges. Coordinates are in 1/16
// pixel; pixel centres lie on whole coordinates. Edges go into an edge table; the fill walks
// the rows from the highest row number down, pairing the active edges (in order for polygons,
// even-odd; by side and nesting depth for strokes, non-zero).
//
// The rows an edge covers come from its ends rounded to whole rows: rows bottom .. top - 1
// (bottom = its lower row number), so an edge within one row adds no record: the rows of its
// neighbours already end there. Its position along the rows is exact: on each row an edge
// gives the pixels it crosses the part of them that lies inside the shape, and nothing
// outside, from its exact line (1/2^24 pixel): a steep edge one end pixel (where the line
// crosses the row's centre line), a shallow edge the run of pixels whose centres the line
// passes within the row, its coverage following the line column by column. So a shape is as
// wide as its outline, and two edges a pixel apart stay a pixel apart all along.
//
// A shape with an outline colour is drawn twice: whole in the outline colour, then one pixel
// in from its edges in the fill colour (a stroke with a pen two pixels narrower and an arrow
// head moved in by a pixel, a polygon with its sides moved in), so that the outline is a band
// one pixel wide that follows every edge.
//
// In 3D mode every edge end is projected through the view's perspective first.
// The edge table and the point lists grow in blocks and are reused from path to path.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "navigation/render/LineStroker.h"

namespace kelvor {

class Surface565;

class PolygonRasterizer {
public:
    // Add-edge flags.
    static constexpr int32_t kPolygonEdge = 0x100;
    static constexpr int32_t kLeftOutline = 0x200;
    static constexpr int32_t kRightOutline = 0x300;
    static constexpr int32_t kCapOrJoin = 0x1000;  // an edge of a cap or join
    static constexpr int32_t kHidden = 0x10;
    // Flag bits of an edge record besides the add-edge flags.
    static constexpr int32_t kSide1 = 1;
    static constexpr int32_t kSide2 = 2;
    static constexpr int32_t kSecondPassBit = 4;
    static constexpr int32_t kHiddenBit = 16;
    // The id of hidden edges; real edges never take it.
    static constexpr int16_t kHiddenId = 1000;
    // The width of an outline, 1/16 pixel.
    static constexpr int32_t kOutlineWidth = 16;

    struct Edge {
        int32_t next = -1;
        int32_t bottom = 0;
        int32_t top = 0;
        int32_t firstX = 0;  // the column at the top row
        int32_t lastX = 0;   // the column at the bottom row
        int32_t flags = 0;
        int32_t inverseSlope = 0;
        int16_t id = 0;
        int32_t sortX = 0;
        int32_t x = 0;          // the pixel on the current row (a shallow edge's run: its end)
        int32_t previousX = 0;  // a shallow edge's run: its first pixel
        int16_t direction = 0;  // +1 right, -1 left, 0 vertical (as the row number falls)
        int16_t edgeClass = 0;  // 1 shallow, 2 steep or vertical, 0 horizontal
        // The exact line, 1/2^24 pixel: its top end, its run down to the bottom end, x's step
        // per row, the fall in rows per column of a shallow edge, and where it crosses the
        // centre line of the row it was last placed on.
        int64_t xTop = 0;
        int64_t yTop = 0;
        int64_t dx = 0;
        int64_t dy = 1;
        int64_t rowStep = 0;
        int64_t columnFall = 0;
        int64_t centre = 0;
        int32_t placedRow = 0;
    };

    PolygonRasterizer();
    virtual ~PolygonRasterizer();
    PolygonRasterizer(const PolygonRasterizer&) = delete;
    PolygonRasterizer& operator=(const PolygonRasterizer&) = delete;

    // Draws into surface, within its clip rectangle.
    void bindSurface(Surface565& surface);
    // The view's perspective (q = h / 4, focal distance f, eye distance e, offset y0, in
    // pixels) and its 3D mode byte.
    void setPerspective(int32_t q, int32_t f, int32_t e, int32_t y0, uint8_t mode);
    // A thick line of width pixels in opaque colours (second: the outline, or kNoColour).
    void beginStroke(int32_t width, uint32_t colour, uint32_t second);
    // Polygon mode with the colours and alpha of the polygons that follow.
    void beginLine(uint32_t colour, uint32_t second, int32_t alpha);
    // Starts a polygon: the edge table holds at least max(capacity, 30) edges; the mask test is
    // off; unless keepMode the 3D mode is off until endPolygon.
    void beginPolygon(int32_t capacity, bool keepMode);
    // A polygon corner in 1/16 pixel: an edge from the previous corner.
    void addPolygonPoint(int32_t x, int32_t y);
    // Adds the closing edge (three corners or more, last != first) and fills.
    void closePolygon();
    // Fills the polygon when it has more than one edge; restores the 3D mode.
    void endPolygon();

    // Stroke points in half pixels.
    [[nodiscard]] bool isNewPoint(int32_t x, int32_t y) const;
    // 1 when the point is taken (a repeat of the last point is ignored and counts as taken),
    // 0 when the stroker rejects it. close marks the last point of a closed line.
    int32_t addPoint(int32_t x, int32_t y, bool close);
    // Finishes a stroke with its end cap and fills it; in polygon mode only resets the path.
    void endPath();
    // As endPath with an arrow head of width x length pixels in place of the end cap.
    void endPathWithCaps(int32_t width, int32_t length);

    // The common entry of all edges (1/16 pixel).
    void addEdge(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t flags);

    // Inspection for tests and the views.
    int32_t edgeCount() const { return edgeCount_; }
    const Edge& edge(int32_t i) const { return edges_[static_cast<size_t>(i)]; }
    int32_t edgeCapacity() const { return static_cast<int32_t>(edges_.size()); }
    int32_t lowestRow() const { return lowestRow_; }
    int32_t highestRow() const { return highestRow_; }
    uint8_t mode3d() const { return mode3d_; }
    const LineStroker& stroker() const { return stroker_; }

private:
    struct PathPoint {
        LineStroker::Point p;
        bool close = false;
    };

    void finishStroke(bool arrow, int32_t width, int32_t length);
    // The points to stroke a closed line with, from the middle of its longest side round to it
    // again; empty when the path is not a closed line.
    std::vector<PathPoint> closedRing() const;
    // Drops the edges of the path and strokes path afresh.
    void restroke(const std::vector<PathPoint>& path);
    void strokePass(bool arrow, int32_t width, int32_t length);
    int32_t takePoint(LineStroker::Point p, bool close);
    void fillPolygonPass(bool inset);
    void addPolygonEdges(bool inset);
    void clearEdges();
    void resetPath();
    void ensureTables(int32_t edgeCapacity);
    void addExactEdge(int64_t ax, int64_t ay, int64_t bx, int64_t by, int32_t flags);
    int16_t nextId();
    void fillEdges();
    void activate(Edge& e, int32_t row) const;
    void advance(Edge& e) const;
    void place(Edge& e, int32_t row) const;
    void fillBetween(int32_t row, const Edge& left, const Edge& right);
    // The columns an edge covers on the current row.
    static int32_t lowColumn(const Edge& e);
    static int32_t highColumn(const Edge& e);
    // Coverage (1/65536) inside the shape of a steep edge's pixel, and of a shallow edge's
    // first run pixel with its change per column.
    static int64_t steepCoverage(const Edge& e, bool left);
    static int64_t runCoverage(const Edge& e, int32_t row, bool left, int64_t& step);
    static int64_t coverageAt(const Edge& e, int32_t row, int32_t column, bool left);
    void drawEdge(int32_t row, const Edge& e, bool left);

    Surface565* surface_ = nullptr;
    LineStroker stroker_;
    std::vector<Edge> edges_;
    int32_t edgeCount_ = 0;
    std::vector<int32_t> active_;
    std::vector<PathPoint> points_;  // the path's points, again for the fill inside an outline
    int32_t minX_ = 0;
    int32_t maxX_ = -1;
    int32_t minY_ = 0;
    int32_t maxY_ = -1;
    int32_t bandWidth_ = 0;
    int32_t bandHeight_ = 0;
    int32_t q_ = 0;
    int32_t f_ = 0;
    int32_t e_ = 0;
    int32_t y0_ = 0;
    uint8_t mode3d_ = 0;
    uint8_t savedMode_ = 0;
    bool modeSaved_ = false;
    int32_t mode_ = 0;  // 0 polygon, 1 stroke
    // The colours and pen of the strokes or polygons that follow.
    uint32_t colour_ = 0;
    uint32_t outline_ = 0xFF000000u;
    int32_t alpha_ = 0;
    int32_t pen_ = 0;  // 1/16 pixel
    bool closing_ = false;
    int32_t pointState_ = 0;  // 0 none, 1 one point, 2 drawing
    bool accepted_ = false;
    bool pending_ = false;
    LineStroker::Point last_;
    LineStroker::Point first_;
    LineStroker::Point pendingPoint_;
    int32_t pointCount_ = 0;
    int32_t idCounter_ = 0;
    int32_t lowestRow_ = 0x7fffffff;
    int32_t highestRow_ = static_cast<int32_t>(0x80000001u);
    int32_t row_ = 0;
};

}  // namespace kelvor
