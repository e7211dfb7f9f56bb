#pragma once
// The base of the Renderer's views (the map view and the maneuver picture): the view geometry
// (centre, rotation, scale and the tilted 3D projection), the projection of map points to
// pixels of the Renderer's Surface565, the position marker, the route-end icon, and the copy
// of the finished picture to the screen. Lines and areas go through the PolygonRasterizer and
// the SegmentClipper that prepare creates.
//
// Geometry. Map x grows east and y north; screen y grows down. The view turns the map about
// its centre by the rotation angle (a heading of the angle points up) and keeps its box in that
// turned frame, in map units: a point p is kept as c + R (p - c). Fitting scales the box into
// the w x h view (pixels per map unit in 1/1024) and makes its minimum corner the origin.
// Cosines and sines are in 1/1024; intermediate products are 64-bit.
//
// Flag words of the map-area query (level 1, the drawing level): the road class in bits 0-3,
// 16 the segment's last point inside, 32 its first point inside, 64 road class 4 and 128
// classes 5 and 6, as the route's tile quadtree answers them. The route's own segments are not
// told apart there (bit 64 is a road class, and the server writes side roads as primary
// segments too), so the views mark them themselves: the chain of the route from its first
// segment (RouteData::value13) along the next-segment links, walked with a bounded RouteWalk,
// gets kRouteElement in the query's result, and that bit is what "route element" means to the
// views (pickContinuation skips such entries; a class-4 side road stays a candidate).
//
// State word: 0 new, 1 render under way, 2 picture complete, -1 ended without a picture, -2
// abandoned by the Renderer. paintTo draws a complete picture; while the next one is drawn over
// the surface it draws the last complete one (a screen painted for another reason meanwhile, a
// traffic update's texts among them, does not show a blank map), until the view is cleared from
// outside (Renderer::clearView, clear) or takes another size. That picture keeps the geometry it
// was drawn with, so that a map point's pixel in the picture shown (pixelInPicture) is found in
// that picture, not in the one being drawn. Its pixels are never copied: they stay where they
// were drawn until the next picture clears the surface, which first exchanges its drawing pixels
// with its spare ones (the Renderer's surface has a spare; without one the picture is
// forgotten), so a finished picture costs nothing whether or not a repaint comes meanwhile.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "foundation/SharedRef.h"
#include "guidance/Polyline.h"
#include "guidance/SegmentRecord.h"
#include "guidance/SegmentShape.h"
#include "navigation/render/PolylinePainter.h"

namespace kelvor {

class Graphics;
class Image;
class MapAreaQuery;
class MapPalette;
class PolygonRasterizer;
class RenderListener;
class Renderer;
class RouteData;
class SegmentClipper;
class Surface565;
struct ManeuverPicture;

class OffscreenRenderer {
public:
    // State word.
    static constexpr int32_t kNew = 0;
    static constexpr int32_t kBusy = 1;
    static constexpr int32_t kComplete = 2;
    static constexpr int32_t kEnded = -1;
    static constexpr int32_t kAbandoned = -2;
    // Kind byte.
    static constexpr uint8_t kMapKind = 0;
    static constexpr uint8_t kManeuverKind = 1;
    // Query flag bits besides the route tile quadtree's.
    static constexpr int32_t kRouteElement = 0x200000;
    static constexpr int32_t kDone = 0x1000000;
    // The map-area query of the views.
    static constexpr int32_t kQueryKind = 2;
    static constexpr int32_t kQueryLevel = 1;
    static constexpr int32_t kDefaultTilt = 160;
    static constexpr int32_t kMinTilt = 110;
    static constexpr int32_t kMaxTilt = 230;
    // A road is followed through at most this many continuations.
    static constexpr int32_t kFollowLimit = 8;

    // A pixel offset and the side it points to (0 above, 1 below, 2 left, 3 right).
    struct Offset {
        int32_t x = 0;
        int32_t y = 0;
        int32_t side = 0;
    };
    // Where an icon of the route's end goes.
    struct IconPlace {
        bool placed = false;
        int32_t x = 0;
        int32_t y = 0;
        int32_t flags = 0;
    };
    // What turns a map point into a pixel of a picture: the view's centre, turn, origin and
    // scale, its size, and the tilted view's perspective. A picture keeps the one it was drawn
    // with, so that its pixels can be found while the next picture is drawn.
    struct ViewGeometry {
        int32_t cx = -1;
        int32_t cy = -1;
        int32_t cos = 1024;
        int32_t sin = 0;
        int32_t originX = 0;
        int32_t originY = 0;
        int32_t scale = 0;
        int32_t w = 0;
        int32_t h = 0;
        uint8_t mode3d = 0;
        // t, isqrt(t) + 105, Q = h / 4, F, E, Y0, horizon row, near and far half-widths.
        std::array<int32_t, 9> tilt{};
    };
    // An image's ARGB pixels, copied once so that drawing never asks the image again.
    struct CachedImage {
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint32_t> pixels;
        bool empty() const { return pixels.empty(); }
    };
    // Copies an image's pixels (opaque when it has no alpha); empty for no image, or one
    // without pixels or too large to keep.
    static void copyImage(const Image* image, CachedImage& out);

    OffscreenRenderer(Renderer& owner, Surface565& surface, const MapPalette* palette, int32_t w,
                      int32_t h, uint8_t kind);
    virtual ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    // Takes the map graph and the icons from the Renderer, creates the rasterizer, the clipper
    // and the map-area query.
    virtual void prepare();
    // The marker triangles from the display scale, the palette and the car icons.
    virtual void buildView();
    // Caches the day (layers 4 and 5) or night (6 and 7) car icons and rebuilds the triangles.
    virtual void setDayNight(bool day);
    virtual void setMarkerColour(uint32_t colour, uint32_t outline);
    virtual void setSize(int32_t w, int32_t h);
    // Resets the query, the route-end records and the subclass's drawing state, clears the
    // view and learns the route's first and last segments.
    virtual void clear();
    // The subclass's own drawing state: the maneuver picture's description (null: none).
    virtual void setManeuver(const ManeuverPicture* picture) = 0;
    // One scheduler run of drawing: the delay to the next run, 0 at once, -1 when done.
    virtual int32_t render(uint32_t startMs) = 0;
    // A tilt within 110..230 is taken (any other keeps the old one), the perspective is
    // recomputed for the size and the mode, and the tilt in force is returned.
    virtual int32_t setTilt(int32_t mode, int32_t tilt);
    virtual void setDrawMode(uint8_t mode);
    virtual void restoreDrawMode();

    // Geometry.
    void setRotation(int32_t angle, int32_t cx, int32_t cy);
    // projectPoint and applyPerspective for a geometry: the results go to outX / outY.
    static void project(const ViewGeometry& g, int32_t x, int32_t y, bool scaled, int32_t& outX,
                        int32_t& outY);
    static bool perspective(const ViewGeometry& g, int32_t x, int32_t y, int32_t& outX,
                            int32_t& outY);
    // The pixel (scaled) or turned map point (not scaled) of a map point, in outX / outY.
    void projectPoint(int32_t x, int32_t y, bool scaled);
    // Projects a pixel of the untilted plane through the perspective into outX / outY; false
    // when the point cannot be drawn (behind the eye, beside or below the view, or less than
    // 10 rows below the horizon).
    bool applyPerspective(int32_t x, int32_t y);
    // A map direction (about 100 units long) as a pixel offset of the length, turned to a side
    // (0, 4, 5 as it is; 1 reversed; 2 and 3 across), and the side of the point it lies on.
    Offset labelOffset(int32_t dx, int32_t dy, int32_t length, int32_t side) const;
    // Grows the box by a map point (turned about the centre).
    void addToBox(int32_t x, int32_t y);
    // Scales the box into the view, widens it to fill it, makes its corner the origin and
    // queries the map for the visible area.
    void fitViewBox();
    // Widens the box, centred, to what the view shows at the scale; its corner becomes the
    // origin.
    void widenToView();
    // Queries the map for the visible area of the box (rectangle in 2D, trapezoid in 3D).
    void queryVisibleArea();
    // Marks the route's own chain in the query's result with kRouteElement.
    void markRouteChain();
    void drawMarkerArrow(int32_t x, int32_t y, int32_t heading);
    void drawMarkerSquare(int32_t x, int32_t y, int32_t size);
    void placeRouteIcon(int32_t distance);
    void beginRender();
    void endRender(bool more, bool quiet);
    void clearView();
    void setOptions(bool labels, bool second);
    // The segment that continues (dx, dy) at the travel end (end set) or start of the signed
    // segment id among the query's entries; 0 when none does.
    int32_t pickContinuation(int32_t id, bool end, int32_t dx, int32_t dy);
    // Copies a complete picture to the screen at (x, y), then the route icons; while another
    // picture is drawn, the last complete one with its icons.
    virtual void paintTo(Graphics& graphics, int32_t x, int32_t y) const;
    // Forgets the last complete picture: nothing is shown until the next one is complete.
    void forgetPicture();
    // The pixel (px, py) of a map point in the picture that paintTo shows, counted from the
    // picture's top-left corner, with the geometry that picture was drawn with; false while no
    // picture is shown, and for a point outside it or one the tilted view cannot show.
    bool pixelInPicture(int32_t x, int32_t y, int32_t& px, int32_t& py) const;
    // Whether paintTo shows the last complete picture while the next one is drawn.
    bool showsKeptPicture() const { return state_ != kComplete && kept_.shown; }

    // Fills polyline with a segment's shape turned into the view's doubled map units and
    // walked in the id's direction; false when the graph has no shape for it.
    bool shapeInView(int32_t id, Polyline& polyline);

    int32_t state() const { return state_; }
    void setState(int32_t state) { state_ = state; }
    uint8_t kind() const { return kind_; }
    int32_t width() const { return view_.w; }
    int32_t height() const { return view_.h; }
    int32_t angle() const { return angle_; }
    int32_t cosine() const { return view_.cos; }
    int32_t sine() const { return view_.sin; }
    int32_t centreX() const { return view_.cx; }
    int32_t centreY() const { return view_.cy; }
    int32_t scale() const { return view_.scale; }
    int32_t outX() const { return outX_; }
    int32_t outY() const { return outY_; }
    int32_t tilt() const { return view_.tilt[0]; }
    int32_t horizonRow() const { return view_.tilt[6]; }
    // t, isqrt(t) + 105, Q = h / 4, F, E, Y0, horizon row, near and far half-widths.
    const std::array<int32_t, 9>& tiltBlock() const { return view_.tilt; }
    uint8_t mode3d() const { return view_.mode3d; }
    int32_t boxMinX() const { return boxMinX_; }
    int32_t boxMaxX() const { return boxMaxX_; }
    int32_t boxMinY() const { return boxMinY_; }
    int32_t boxMaxY() const { return boxMaxY_; }
    const std::array<int32_t, 6>& activeTriangle() const { return triangle_; }
    const IconPlace& destinationIcon() const { return destination_; }
    const MapPalette* palette() const { return palette_; }
    void setPalette(const MapPalette* palette) { palette_ = palette; }
    // The listener told when a render ends (the Renderer's until a request names one).
    void setListener(RenderListener* listener) { listener_ = listener; }
    MapAreaQuery* query() const { return query_.get(); }
    const RouteData* mapGraph() const { return graph_; }
    PolygonRasterizer* rasterizer() const { return rasterizer_.get(); }
    SegmentClipper* clipper() const { return clipper_.get(); }
    Surface565& surface() const { return surface_; }
    Renderer& owner() const { return owner_; }

protected:
    // A 64-bit intermediate brought back into 32 bits, saturated.
    static int32_t clamp32(int64_t v);
    // The length of a shape's piece from point a to point b, map units.
    static int64_t pieceLength(const SegmentShape& shape, size_t a, size_t b);
    // Draws a segment's shape through the clipper into the open path: the clipper's outcode of
    // the last point, or -1 when the graph has no shape for it.
    int32_t drawSegment(int32_t id);
    // Draws a road from a signed id on through its continuations (pickContinuation, at most
    // kFollowLimit) as one line, marking each kDone. The walk stops at an entry that carries any
    // of stopFlags or, with sameClass, whose road class differs from the first one's.
    void drawRoadChain(int32_t id, int32_t stopFlags, bool sameClass);
    // The mark of an offset (map units) along a segment walked in its direction of travel; reads
    // the segment's shape into shape_.
    PolylinePainter::Mark markAt(int32_t id, int32_t offset);
    // Cosine and sine of an angle in whole degrees, in 1/1024.
    static void turn(int32_t angle, int32_t& c, int32_t& s);
    void cacheImage(int32_t layer, CachedImage& out) const;
    // Keeps the complete picture's icons and geometry (its pixels stay in the surface until the
    // next clear moves them to the spare), then lets the subclass keep what it draws over it.
    void keepPicture();
    virtual void pictureKept() {}
    // The surface's pixels (w x h of a surface width wide) and the icons at (x, y).
    void paintPixels(Graphics& graphics, std::span<const uint16_t> pixels, int32_t surfaceWidth,
                     int32_t surfaceHeight, const IconPlace& destination, const IconPlace& camera,
                     int32_t x, int32_t y) const;
    void fillTriangle(int32_t x16, int32_t y16, int32_t c, int32_t s,
                      const std::array<int32_t, 6>& corners, bool rounded);

    Renderer& owner_;
    const MapPalette* palette_;
    Surface565& surface_;
    std::unique_ptr<PolygonRasterizer> rasterizer_;
    std::unique_ptr<SegmentClipper> clipper_;
    std::unique_ptr<MapAreaQuery> query_;
    const RouteData* graph_ = nullptr;
    RenderListener* listener_ = nullptr;

    int32_t state_ = kNew;
    int32_t boxMinX_ = 0;
    int32_t boxMaxX_ = 0;
    int32_t boxMinY_ = 0;
    int32_t boxMaxY_ = 0;
    int32_t angle_ = 0;
    // The view's centre, turn, origin, scale, size and tilt, which turn map points into pixels.
    ViewGeometry view_;

    SegmentShape shape_;
    SegmentShape shape2_;
    // The segment being drawn, turned into the view.
    Polyline polyline_;
    SegmentRecord record_;
    IconPlace destination_;
    IconPlace routeStart_;
    IconPlace camera_;
    // The last complete picture (its pixels, its icons' places and its geometry), kept while
    // the next one is drawn. Its pixels are the surface's drawing pixels until the next picture
    // clears them, then the surface's spare ones.
    struct KeptPicture {
        bool shown = false;  // there is a picture to show
        bool inSurface = false;  // its pixels are still the drawing pixels
        int32_t width = 0;
        int32_t height = 0;
        IconPlace destination;
        IconPlace camera;
        ViewGeometry geometry;
    };
    KeptPicture kept_;
    SharedRef<Image> destinationImage_;
    SharedRef<Image> cameraImage_;
    CachedImage positionIcon_;
    CachedImage car2d_;
    CachedImage car3d_;

    std::array<int32_t, 6> triangle3d_{};  // three corner x, then three corner y
    std::array<int32_t, 6> triangle2d_{};
    std::array<int32_t, 6> triangle_{};
    uint32_t markerColour_ = 0;
    uint32_t markerOutline_ = 0;
    int32_t outX_ = 0;
    int32_t outY_ = 0;
    int32_t markerMinX_ = 0;
    int32_t markerMaxX_ = 0;
    int32_t markerMinY_ = 0;
    int32_t markerMaxY_ = 0;
    uint8_t kind_;
    uint8_t labels_ = 0;
    uint8_t secondOption_ = 0;
    uint8_t previousMode_ = 1;
    int32_t routeFirstId_ = 0;
    int32_t routeLastId_ = 0;
};

}  // namespace kelvor
