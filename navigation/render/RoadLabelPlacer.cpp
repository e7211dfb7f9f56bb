/*
 * Turns roads into short boxed names with pointers, held in a fixed table of slots that the
 * methods share. The add calls store a map point, a road direction and a name index per slot;
 * layoutLabels turns these into view pixels and resets the slots it rejects; the drawing methods
 * then skip the reset ones. The order is clear, the route's label, the other roads, the layout,
 * then the drawing, because each step reads what the one before it left. The scratch shape is
 * overwritten by each add call that looks up a segment.
 */
#include "navigation/render/RoadLabelPlacer.h"

#include <algorithm>

#include "guidance/LabelPlacement.h"
#include "guidance/NameElement.h"
#include "guidance/Polyline.h"
#include "guidance/RouteData.h"
#include "navigation/render/OffscreenRenderer.h"
#include "navigation/render/PolygonRasterizer.h"
#include "navigation/render/SegmentClipper.h"
#include "platform/Font.h"
#include "platform/Graphics.h"

namespace kelvor {

RoadLabelPlacer::RoadLabelPlacer(OffscreenRenderer& view, const RouteData* graph,
                                 PolygonRasterizer& rasterizer, int32_t displayScale)
    : view_(view), graph_(graph), rasterizer_(rasterizer) {
    // A negative scale counts as 0, so no size below can turn negative.
    const int32_t s = std::max(displayScale, 0);
    s_ = s;
    // At a scale of 160 the integer divisions give m 16, p 10, q 14, e 3, c 2 and t 6.
    m_ = (s + 5) * 10 / 100;
    p_ = (6 * s + 50) / 100;
    q_ = (9 * s + 50) / 100;
    e_ = 2 * (s + 25) / 100;
    c_ = (s + 50) / 100;
    t_ = (4 * s + 50) / 100;
}

RoadLabelPlacer::~RoadLabelPlacer() = default;

// Resets all slots, not just the used ones, so that no text outlives its label. Without a style
// the previous one stays in force, and the covered areas are kept in either case.
void RoadLabelPlacer::clear(const Style* style) {
    for (size_t i = 0; i < labels_.size(); ++i) {
        labels_[i] = {};
        texts_[i] = String();
    }
    count_ = 0;
    if (style != nullptr) {
        style_ = *style;
        hasStyle_ = true;
    }
    // -1 matches no stored name, since preferredName refuses negative positions; until a route
    // label is added, addRoadLabel therefore filters nothing by name.
    routeName_ = -1;
}

bool RoadLabelPlacer::sideFlag() const { return graph_ != nullptr && graph_->mode31For(1) == 2; }

// Works on the segment last loaded into shape_, so fillShape must have succeeded just before, and
// graph_ must not be null. On false nameIndex is left untouched.
bool RoadLabelPlacer::preferredName(int32_t& nameIndex) {
    graph_->fillNameElements(shape_);
    const NameElement* element = shape_.preferredNameElement();
    if (element == nullptr || element->namePosition < 0) {
        return false;
    }
    nameIndex = element->namePosition;
    return true;
}

// Returns without using a slot when the table is full, the segment is unknown or it has no name.
// The sign of the id gives the travel direction along the shape.
void RoadLabelPlacer::addRouteLabel(int32_t segmentId, int32_t offset, int32_t type) {
    if (count_ >= kMaxLabels || graph_ == nullptr || segmentId == 0 ||
        graph_->fillShape(segmentId, shape_) != RouteData::kFound || shape_.pointCount < 1) {
        return;
    }
    int32_t nameIndex = -1;
    if (!preferredName(nameIndex)) {
        return;
    }
    LabelPlacement place;
    place.placeAlongShape(std::max(offset, 0), Polyline::length(&shape_), segmentId < 0 ? -1 : 1,
                          shape_);
    Label& l = labels_[static_cast<size_t>(count_++)];
    l = {};
    l.segmentId = segmentId;
    l.anchorX = place.x;
    l.anchorY = place.y;
    l.dirX = place.cos100;
    l.dirY = place.sin100;
    l.type = type;
    l.nameIndex = nameIndex;
    // Remembered so that addRoadLabel does not name the same road twice. This only works for roads
    // added after the route's label.
    if (type == kRouteLabel) {
        routeName_ = nameIndex;
    }
}

void RoadLabelPlacer::addRoadLabel(int32_t id, int32_t group, int32_t type) {
    if (count_ >= kMaxLabels || graph_ == nullptr || id == 0) {
        return;
    }
    // The two signs of an id are the two directions of one segment, so 17 and -17 count as the
    // same road and the first one added stays.
    for (int32_t i = 0; i < count_; ++i) {
        const int32_t other = labels_[static_cast<size_t>(i)].segmentId;
        if (other == id || other == -id) {
            return;
        }
    }
    if (graph_->fillShape(id, shape_) != RouteData::kFound || shape_.pointCount < 1) {
        return;
    }
    int32_t nameIndex = -1;
    // The name is looked up before a slot is taken, so a refused road leaves count_ as it was.
    if (!preferredName(nameIndex) || nameIndex == routeName_) {
        return;
    }
    // The middle of the road, walked in steps of 10 units, and its direction there.
    LabelPlacement place;
    const int32_t length = Polyline::length(&shape_);
    // Dividing before multiplying rounds down to a multiple of 10: a length of 137 gives 68, then
    // 60.
    place.placeAlongShape(length / 2 / 10 * 10, length, id < 0 ? -1 : 1, shape_);
    Label& l = labels_[static_cast<size_t>(count_++)];
    l = {};
    l.segmentId = id;
    l.anchorX = place.x;
    l.anchorY = place.y;
    l.dirX = place.cos100;
    l.dirY = place.sin100;
    l.type = type;
    l.group = group;
    l.nameIndex = nameIndex;
}

bool RoadLabelPlacer::roadShownAtRow(int32_t py) const {
    // Roads are clipped to the clipper's view before the rasterizer tilts them; in the tilted
    // view its top lies a third down the untilted plane. A road point above it is not drawn,
    // though the perspective would put it on the screen, between the roads' far edge and the
    // horizon. The clip is widened by half the pen and 2, so that a road just beyond still
    // shows its edge; so is this test. (Beside the clipper's trapezoid the perspective puts a
    // point off the screen, where no label is kept.)
    const SegmentClipper* clipper = view_.clipper();
    // Without a clipper, or in the flat view, there is no lowered far edge to respect.
    if (clipper == nullptr || clipper->mode() == 0) {
        return true;
    }
    // The row is doubled because the clipper counts in half pixels. With a top bound of 200 and a
    // pen of 12 the limit is 200 - 8 = 192, so row 96 passes and row 95 does not.
    return 2 * py >= clipper->topBound() - (clipper->pen() / 2 + 2);  // half pixels
}

// Empties the slot but neither moves the others nor lowers count_. Loops over the slots may
// therefore drop while they run, and the slot is not reused before clear.
void RoadLabelPlacer::drop(size_t i) {
    labels_[i] = {};
    texts_[i] = String();
}

int32_t RoadLabelPlacer::placedCount() const {
    int32_t n = 0;
    for (int32_t i = 0; i < count_; ++i) {
        n += alive(labels_[static_cast<size_t>(i)]) ? 1 : 0;
    }
    return n;
}

// Works in passes: place each label by itself, thin out repeated names within a group, settle
// overlaps between labels, then check the bottom edge. Later passes compare final positions, so
// they can't be merged into the first.
void RoadLabelPlacer::layoutLabels(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const int32_t viewW = view_.width();
    const int32_t viewH = view_.height();
    const bool side = sideFlag();
    for (size_t i = 0; i < static_cast<size_t>(count_); ++i) {
        Label& l = labels_[i];
        if (l.segmentId == 0 || l.nameIndex < 0 || !hasStyle_ || style_.font == nullptr) {
            drop(i);
            continue;
        }
        // The view hands its result back through outX and outY, so both are read before the next
        // call on the view overwrites them.
        view_.projectPoint(l.anchorX, l.anchorY, true);
        const int32_t px = view_.outX();
        const int32_t py = view_.outY();
        // Above the view's top, or where the tilted view draws no road: nothing of the road
        // shows there for the label to point at.
        if (py < 1 || !roadShownAtRow(py)) {
            drop(i);
            continue;
        }
        OffscreenRenderer::Offset o = view_.labelOffset(l.dirX, l.dirY, m_, 5);
        l.flags = 0;
        l.pointerHeight = 0;
        if (l.type == kRouteLabel) {
            // A route label is set off by the marker's size instead of the road offset. With a
            // marker 40 high and p 10, a side label's pointer tip ends 20 - 10 = 10 rows above the
            // projected point.
            o.y = -(style_.markerHeight / 2);
            if (o.side == 1) {
                drop(i);
                continue;
            }
            if (o.side == 3) {
                l.flags |= kPointerRight;
                o.x = style_.markerWidth / 4;
            } else if (o.side == 2) {
                l.flags |= kPointerLeft;
                o.x = -(style_.markerWidth / 4);
            } else {
                l.flags |= kCentred;
                o.x = 0;
                o.y = -style_.markerWidth;
            }
            l.flags |= kRoute;
            l.pointerHeight = p_;
            // Lowers the label by the pointer's height, so that the pointer takes up part of the
            // distance to the marker.
            o.y += p_;
        } else if (o.side == 2 || o.side == 3) {
            // Labels beside the road keep the offset, or half of it for this type; those above or
            // below it get it doubled further down.
            if (l.type == kHalfOffset) {
                o.x /= 2;
                o.y /= 2;
            }
            l.flags |= o.side == 2 ? kPointerRight : kPointerLeft;
            l.pointerHeight = p_;
        } else {
            l.flags |= kCentred | (o.side == 0 ? kAbove : kBelow);
            o.x *= 2;
            o.y *= 2;
        }
        int32_t x = px + o.x;
        int32_t y = py + o.y;
        // The offset was added in the untilted plane, so the perspective moves road point and
        // offset together. Rows outside the view are not projected.
        if (view_.mode3d() != 0 && y >= 0 && y < viewH) {
            (void)view_.applyPerspective(x, y);
            x = view_.outX();
            y = view_.outY();
            const int32_t horizon = view_.horizonRow();
            // Near the horizon a route label is given up: with a view height of 480 and the
            // horizon at 80, rows up to 80 + 400 / 8 = 130 are refused.
            if (l.type == kRouteLabel && y <= horizon + (viewH - horizon) / 8) {
                drop(i);
                continue;
            }
        }
        // graph_ can't be null here, because the add calls store nothing without it.
        const String name = graph_->nameText(l.nameIndex);
        if (name.isNull() || name.length() == 0) {
            drop(i);
            continue;
        }
        l.width = style_.font->stringWidth(name);
        l.height = style_.font->getHeight();
        l.anchorViewX = x;
        // Up to here y is the point to label. Except for a label below its road, the box moves up
        // by its height, which puts the pointer's tip, drawn at l.y + l.height, on that point.
        if ((l.flags & kBelow) == 0) {
            y -= l.height;
        }
        if ((l.flags & kCentred) != 0) {
            x -= l.width / 2;
            if (l.type != kRouteLabel && (l.flags & kAbove) != 0) {
                l.pointerHeight = p_;
                // The pointer of such a label leans to one side, so the box moves by q towards the
                // pointer's foot. drawBackgrounds and fitFreeArea pick the pointer from the same
                // flag and must agree with this.
                x += side ? q_ : -q_;
            }
        } else if ((l.flags & kPointerRight) != 0) {
            x -= l.width;
            if (x - e_ - 1 < 0) {
                // Slides the box back in by at most a third of its width, so that it stays near
                // its pointer. With width 90, x -20 and e 3 it moves by 24 to x 4; fitFreeArea
                // judges what still sticks out.
                x += std::min(l.width / 3, -(x - e_ - 1));
            }
        } else {
            const int32_t room = viewW - l.width - x - e_ - 1;
            if (room < 0) {
                x -= std::min(l.width / 3, -room);
            }
        }
        l.x = x;
        l.y = y;
        l.flags |= o.side;
        texts_[i] = name;
        // The rectangle kept free (the marker's box).
        const auto overlapsX = [&] { return l.x < right && l.x + l.width > left; };
        const auto overlapsY = [&] { return l.y < bottom && l.y + l.height > top; };
        if ((l.flags & (kRoute | kAbove)) != 0) {
            const int32_t overlap = l.y + l.height - top;
            // Lifts the label until it ends one row above the rectangle: with top 200, y 170 and
            // height 40 the overlap is 10 and y becomes 159. A label that starts at row 199 or
            // lower is not lifted and falls to the test below.
            if (overlapsX() && overlapsY() && overlap + 1 < l.height) {
                l.y -= overlap + 1;
            }
        } else if ((l.flags & kBelow) == 0 && overlapsY()) {
            if ((l.flags & kPointerLeft) != 0) {
                l.x = right + 1;
                l.anchorViewX = right + 1 + t_;
            } else {
                l.x = left - l.width - 1;
                l.anchorViewX = l.x + l.width - t_;
            }
        }
        // Catches what the moves above did not free, among them labels below their road, which are
        // not moved at all.
        if (overlapsX() && overlapsY()) {
            drop(i);
            continue;
        }
        if (!fitFreeArea(l, left, top, right, bottom)) {
            drop(i);
        }
    }
    // One label per name in a group: the one whose pointer sits on the favoured side.
    const auto disfavoured = [side](const Label& l) {
        return ((l.flags & kPointerRight) != 0 && side) ||
               ((l.flags & kPointerLeft) != 0 && !side) || (l.flags & kBelow) != 0;
    };
    for (size_t i = 0; i < static_cast<size_t>(count_); ++i) {
        for (size_t j = i + 1; j < static_cast<size_t>(count_) && alive(labels_[i]); ++j) {
            const Label& a = labels_[i];
            const Label& b = labels_[j];
            if (alive(b) && a.group != 0 && a.group == b.group && a.nameIndex == b.nameIndex) {
                // Dropping i ends the inner loop through its alive test, so later labels are then
                // compared from their own turn. If both are disfavoured the later one stays, and a
                // name thus never vanishes from its group.
                drop(disfavoured(a) ? i : j);
            }
        }
    }
    // Overlapping labels: the route's own label and the labels nearer the marker stay.
    const int32_t gap = 5 * (s_ + 10) / 100;
    for (size_t j = 1; j < static_cast<size_t>(count_); ++j) {
        for (size_t i = 0; i < j && alive(labels_[j]); ++i) {
            const Label& other = labels_[i];
            const Label& self = labels_[j];
            if (!alive(other)) {
                continue;
            }
            const bool overlap = other.y - other.pointerHeight - gap <= self.y + self.height &&
                                 other.y + other.height >= self.y - self.pointerHeight &&
                                 other.x <= self.x + self.width + 10 &&
                                 self.x <= other.x + other.width + 10;
            if (!overlap) {
                continue;
            }
            const bool otherIsRoute = (other.flags & kRoute) != 0;
            // An earlier label gives way to the route's label, or when it starts more than m below
            // the rectangle's top; otherwise the later one goes. An earlier route label is not
            // displaced.
            if (!otherIsRoute && ((self.flags & kRoute) != 0 || other.y > top + m_)) {
                drop(i);
            } else {
                drop(j);
            }
        }
    }
    for (size_t i = 0; i < static_cast<size_t>(count_); ++i) {
        const Label& l = labels_[i];
        // Asks for a further pointer height of room under the tip: y 455, height 20 and pointer 10
        // give 485, too much for a view of 480.
        if (alive(l) && l.y + l.height + l.pointerHeight > viewH) {
            drop(i);
        }
    }
}

// May change l.x even when it returns false, so the caller has to drop the label then.
bool RoadLabelPlacer::fitFreeArea(Label& l, int32_t left, int32_t top, int32_t right,
                                  int32_t bottom) const {
    const int32_t viewW = view_.width();
    const int32_t viewH = view_.height();
    // What the label draws: its box with the margins, from the pointer's height above the
    // label's y (where drawBackgrounds puts the box) down to the pointer's tip.
    const int32_t boxTop = l.y - l.pointerHeight;
    const int32_t boxBottom = l.y + l.height;
    if (boxTop < 0 || boxBottom > viewH) {
        return false;
    }
    int32_t boxLeft = l.x - 2 * c_;
    int32_t boxRight = l.x + l.width + 2 * c_;  // its last column
    // Wider than the view: no shift could show both ends.
    if (boxRight - boxLeft > viewW - 1) {
        return false;
    }
    int32_t shift = 0;
    if (boxLeft < 0) {
        shift = -boxLeft;
    } else if (boxRight > viewW - 1) {
        shift = viewW - 1 - boxRight;
    }
    if (shift != 0) {
        // The pointer stays where the road is; the box may slide along it only while the
        // pointer's foot still sits on the box's straight bottom edge.
        int32_t pointer = l.flags & (kPointerLeft | kPointerRight);
        if (l.type != kRouteLabel && (l.flags & kAbove) != 0) {
            pointer = sideFlag() ? kPointerLeft : kPointerRight;
        }
        const int32_t ax = l.anchorViewX;
        // The foot spans q / 2 to q beside the tip, on the side the box lies. These columns must
        // match the points drawBackgrounds emits, or a shifted box could lose its pointer. A label
        // without a pointer skips the test.
        const int32_t footLeft = pointer == kPointerRight ? ax - q_ : ax + q_ / 2;
        const int32_t footRight = pointer == kPointerRight ? ax - q_ / 2 : ax + q_;
        boxLeft += shift;
        boxRight += shift;
        if (pointer != 0 && (footLeft < boxLeft + e_ || footRight > boxRight - e_)) {
            return false;
        }
        l.x += shift;
        // The shift may have pushed the label back onto the rectangle that layoutLabels had moved
        // it away from.
        if (l.x < right && l.x + l.width > left && l.y < bottom && l.y + l.height > top) {
            return false;
        }
    }
    return !covered_.meets(boxLeft, boxTop, boxRight, boxBottom);
}

// Needs the positions from layoutLabels. For y 100, height 20 and pointer 10 the box runs from row
// 90 to 110 and the tip reaches 120.
void RoadLabelPlacer::drawBackgrounds() {
    if (!hasStyle_) {
        return;
    }
    const bool side = sideFlag();
    rasterizer_.beginLine(style_.fill, style_.border, style_.alpha);
    for (size_t i = 0; i < static_cast<size_t>(count_); ++i) {
        const Label& l = labels_[i];
        if (!alive(l) || texts_[i].isNull()) {
            continue;
        }
        const int32_t left = l.x - 2 * c_;
        const int32_t right = l.x + l.width + 2 * c_;
        const int32_t top = l.y - l.pointerHeight;
        const int32_t bottom = top + l.height;
        int32_t pointer = l.flags & (kPointerLeft | kPointerRight);
        if (l.type != kRouteLabel && (l.flags & kAbove) != 0) {
            pointer = side ? kPointerLeft : kPointerRight;
        }
        const auto point = [this](int32_t x, int32_t y) {
            rasterizer_.addPolygonPoint(x * 16, y * 16);
        };
        rasterizer_.beginPolygon(12, false);
        const int32_t ax = l.anchorViewX;
        // The pointer's points come first and run from right to left, so that the outline goes on
        // along the bottom edge to the left corner without crossing itself.
        if (pointer == kPointerRight) {
            point(ax - q_ / 2, bottom);
            point(ax, bottom + l.pointerHeight);
            point(ax - q_, bottom);
        } else if (pointer == kPointerLeft) {
            point(ax + q_, bottom);
            point(ax, bottom + l.pointerHeight);
            point(ax + q_ / 2, bottom);
        }
        // Eight points walk round the box, two per corner, each corner cut by e.
        point(left + e_, bottom);
        point(left, bottom - e_);
        point(left, top + e_);
        point(left + e_, top);
        point(right - e_, top);
        point(right, top + e_);
        point(right, bottom - e_);
        point(right - e_, bottom);
        rasterizer_.closePolygon();
    }
}

// Sets the font and colour of the graphics and leaves them set. dx and dy shift view pixels to
// where the picture sits on the target.
void RoadLabelPlacer::drawTexts(Graphics& graphics, int32_t dx, int32_t dy) const {
    if (!hasStyle_ || style_.font == nullptr) {
        return;
    }
    graphics.setFont(style_.font);
    graphics.setColor(static_cast<int32_t>(style_.textColour));
    for (size_t i = 0; i < static_cast<size_t>(count_); ++i) {
        const Label& l = labels_[i];
        if (alive(l) && !texts_[i].isNull() && texts_[i].length() > 0) {
            // The text starts at the top of the box, which lies the pointer's height above l.y.
            graphics.drawString(texts_[i], l.x + dx, l.y - l.pointerHeight + dy, 0);
        }
    }
}

// Applies the same tests and positions as drawTexts; a change to one belongs in both. The output
// is emptied first, so without a style no old texts remain.
void RoadLabelPlacer::placedTexts(std::vector<PlacedText>& out) const {
    out.clear();
    if (!hasStyle_ || style_.font == nullptr) {
        return;
    }
    for (size_t i = 0; i < static_cast<size_t>(count_); ++i) {
        const Label& l = labels_[i];
        if (alive(l) && !texts_[i].isNull() && texts_[i].length() > 0) {
            out.push_back({texts_[i], l.x, l.y - l.pointerHeight});
        }
    }
}

}  // namespace kelvor
