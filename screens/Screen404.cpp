/*
 * Shows five framed boxes about the guided route: destination, distance, time, a clock time and
 * the heading. With a route to follow, recompute derives the figures from the route's segment
 * records and the tracker status at each forwarded event, refresh and show. On foot, onShow works
 * out the distance and the clock time, and forwarded events change nothing. Both ways leave
 * finished texts in members; painting reads those and lays the boxes out afresh, so a longer
 * destination or a new delay line moves the boxes below it.
 */
#include "screens/Screen404.h"

#include <algorithm>
#include <utility>

#include "core/api/NavigatorCore.h"
#include "foundation/Location.h"
#include "foundation/TextTable.h"
#include "guidance/NavSession.h"
#include "guidance/RouteData.h"
#include "guidance/RouteWalk.h"
#include "guidance/SegmentLength.h"
#include "navigation/session/NavHelper.h"
#include "navigation/session/NavigationSettings.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "platform/SysServices.h"
#include "screens/ScreenFonts.h"
#include "ui/SysCanvas.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"
#include "ui/text/WrappedText.h"

namespace kelvor {

namespace {

constexpr int32_t kDayLength = 86400;
// Distances with their unit after a space.
constexpr int32_t kUnitMode = 1;
constexpr int32_t kUnitSeparator = u' ';
// The text shown where there is no heading: the formatter's own "no value".
constexpr char16_t kNoHeading[] = u"--";
constexpr char kMinutesTag[] = "<minutes>";

int32_t heightOf(const Font* font) { return font != nullptr ? font->getHeight() : 0; }

// The place the guided route leads to. Once guidance starts, the session's destination is
// emptied for the next target and the route keeps its own copy of its end points.
const Location* routeDestination(const NavSession* navigation) {
    if (navigation == nullptr) {
        return nullptr;
    }
    const Location* kept = navigation->routeDestination.get();
    // A kept place of unknown kind counts as empty, and the session's own destination is used
    // instead. That one may be null too, so callers have to check the result.
    if (kept != nullptr && kept->kind != Location::kKindUnknown) {
        return kept;
    }
    return navigation->destination.get();
}

// The labels in box order.
enum BoxSlot : int32_t { kBoxDestination = 0, kBoxDistance, kBoxTime, kBoxArrival, kBoxHeading };

}  // namespace

Screen404::Screen404(NavigatorCore& core, NavHelper& helper)
    : ScrollTextScreen(core, kScreenId, String(u"")), helper_(helper) {
    setMenuValue(kMenuStyle);
    backgroundColour = kBackground;
    panelColour = kBackground;
}

Screen404::~Screen404() { removeAllCommands(); }

NavSession* Screen404::session() const { return owner_.navSession(); }

// The helper's mode is asked at each call and not stored, so a change of mode shows at the next
// event or paint.
bool Screen404::onFoot() const { return helper_.mode() == kModeNoRoute; }

void Screen404::init() {
    const TextTable& texts = owner_.textTable();
    TextFormatter& formatter = owner_.textFormatter();
    labels_[kBoxDestination] =
        formatter.displayText(texts.readTextWithSuffix(kTextDestination, String(u":")));
    labels_[kBoxTime] = formatter.displayText(texts.getText(kTextTime).toSharedString());
    labels_[kBoxHeading] = formatter.displayText(texts.getText(kTextHeading).toSharedString());
    labels_[kBoxDistance] = formatter.displayText(texts.getText(kTextDistance).toSharedString());
    labels_[kBoxArrival] = formatter.textById(kTextArrival);
    // On foot the arrival box holds the current time of day, so it is drawn with the time label
    // instead of the arrival label.
    walkingTimeLabel_ = labels_[kBoxTime];
    scratch_ = std::make_unique<WrappedText>();
    destinationWrap_ = std::make_unique<WrappedText>();
    if (SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas()) {
        addCommand(canvas->command(SysCanvas::kBack));
    }
}

void Screen404::onForwardedEvent(int32_t a, int32_t b) {
    (void)a;
    (void)b;
    if (onFoot()) {
        return;
    }
    // The texts are brought up to date even while the screen is hidden; only the repaint depends
    // on its being shown.
    recompute();
    if (shown_) {
        repaint();
    }
}

void Screen404::refresh() { onForwardedEvent(0, 0); }

void Screen404::onShow() {
    const NavSession* navigation = session();
    const Location* place = routeDestination(navigation);
    const TextTable& texts = owner_.textTable();
    if (place != nullptr && place->kind == kKindMapPoint) {
        destination_ = texts.getText(kTextMapPoint);
    } else if (place != nullptr && place->kind == kKindCurrentPosition) {
        destination_ = texts.getText(kTextHere);
    } else {
        // The given name, else the description: a place the address search found has no name.
        const String title = place != nullptr ? place->titleText(true) : String();
        destination_ = title.isNull() ? String(u"") : title;
    }
    if (destinationWrap_ != nullptr) {
        destinationWrap_->setText(destination_);
    }
    if (onFoot()) {
        TextFormatter& formatter = owner_.textFormatter();
        walking_ = formatDistanceText(formatter, owner_.uiConfig().metricUnits(), walkingDistance(),
                                      kUnitMode, kUnitSeparator, false);
        const int32_t now = owner_.sysServices().GetLocalSecondsOfDay();
        // The remainder in C++ keeps the sign of its left operand, so a day's length is added and
        // the remainder taken again: -3600 becomes 82800, which is 23:00.
        clock_ = formatter.formatClockTime(((now % kDayLength) + kDayLength) % kDayLength, true, 0);
    } else {
        recompute();
    }
}

// Without a session, a route or a record for the segment, the distance, time, arrival and delay
// keep their last values. The heading is set in either case.
void Screen404::recompute() {
    const NavSession* navigation = session();
    const RouteData* route = navigation != nullptr ? navigation->route.get() : nullptr;
    if (navigation != nullptr && route != nullptr) {
        const TrackerStatus& status = navigation->trackerStatus;
        // A segment id of 0 means the tracker names no segment; the route's value13() then serves
        // as the start, as it does in walkingDistance.
        const int32_t id = status.segmentId != 0 ? status.segmentId : route->value13();
        if (route->fillSegment(id, record_) == RouteData::kFound) {
            // The figures are copied out here because the lookup of the next segment below fills
            // the same record_ and overwrites them.
            const int64_t d = record_.remainingDistance;
            int64_t t = record_.remainingTime;
            const int64_t p = std::max(status.distanceIn, 0);
            const int32_t linked = record_.nextSegment;
            if (linked != 0 && route->fillSegment(linked, record_) == RouteData::kFound) {
                const int64_t d2 = record_.remainingDistance;
                const int64_t t2 = record_.remainingTime;
                // The share of the segment's time already driven comes off what is left, but
                // never more than the segment's own time.
                if (d - d2 > 0 && t > t2) {
                    // With 1000 and 100 s left at this segment, 600 and 60 s at the next, and 100
                    // driven, the time is 100 - 100 * 40 / 400 = 90. At 500 driven the formula
                    // gives 50 and is raised to 60. The condition above keeps the divisor
                    // positive, and 64-bit values hold the product of distance and time.
                    t = std::max(t2, t - p * (t - t2) / (d - d2));
                }
            }
            // The difference turns negative when the distance driven exceeds what the record
            // gives; clamping keeps the cast within 32 bits.
            const auto left =
                static_cast<int32_t>(std::clamp<int64_t>(d - p, INT32_MIN, INT32_MAX));
            const auto seconds = static_cast<int32_t>(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX));
            TextFormatter& formatter = owner_.textFormatter();
            distance_ = formatDistanceText(formatter, owner_.uiConfig().metricUnits(), left,
                                           kUnitMode, kUnitSeparator, false);
            String time(formatter.formatClockTime(seconds, false, 0));
            time.append(String(u" "));
            time.append(owner_.textTable().getText(kTextMinutesLeft));
            time_ = time.toSharedString();
            const int64_t now = owner_.sysServices().GetLocalSecondsOfDay();
            // An arrival past midnight wraps round: 82800 (23:00) plus 7200 s is 90000, which
            // becomes 3600, or 01:00.
            const auto arrival =
                static_cast<int32_t>(((now + seconds) % kDayLength + kDayLength) % kDayLength);
            arrival_ = formatter.formatClockTime(arrival, true, 0);
            // The delay is cleared before the lookup, so one that no longer applies disappears.
            // Text and minutes are set together, and the layout and the painting both test the
            // pair.
            traffic_ = SharedString();
            delayMinutes_ = 0;
            if (helper_.settings().onlineConfiguration() &&
                helper_.routeEntryAfter(left, &entry_) != 0) {
                delayMinutes_ = entry_.delayMinutes();
                traffic_ = owner_.textTable()
                               .getTextWithTag(kTextDelay, kMinutesTag, String(delayMinutes_))
                               .toSharedString();
            }
        }
    }
    setHeading();
}

void Screen404::setHeading() {
    const NavSession* navigation = session();
    if (navigation == nullptr) {
        heading_ = SharedString(kNoHeading);
        return;
    }
    // When no current fix is to be had, speed and heading come from the previous tracker status.
    const TrackerStatus& status = owner_.getCurrentFixQuiet(kFixAgeSeconds, false)
                                      ? navigation->trackerStatus
                                      : navigation->previousTrackerStatus;
    // A standstill gives no heading, nor does the value -1. A heading of 0 is valid and is shown.
    if (status.speed == 0 || status.heading == -1) {
        heading_ = SharedString(kNoHeading);
        return;
    }
    TextFormatter& formatter = owner_.textFormatter();
    heading_ = formatter.toDisplayOrder(formatter.compassPointText(status.heading));
}

// Adds up segment lengths along the route. The result is -1 when there is no route or when no
// segment could be measured.
int32_t Screen404::walkingDistance() const {
    const NavSession* navigation = session();
    const RouteData* route = navigation != nullptr ? navigation->route.get() : nullptr;
    if (navigation == nullptr || route == nullptr) {
        return -1;
    }
    const TrackerStatus& leg = navigation->trackerStatus;
    const bool onLeg = leg.status == TrackerStatus::Kind::kOnRoute ||
                       leg.status == TrackerStatus::Kind::kCarriedOn;
    const int32_t first = route->value13();
    // While the tracker is still on the first segment no walk is needed: a distanceIn of 30
    // against a total4() of 200 gives 170, and the sign is dropped.
    if (onLeg && leg.segmentId == first) {
        const int32_t apart = leg.distanceIn - route->total4();
        return apart < 0 ? -apart : apart;
    }
    // The segments that can be measured add up; one that cannot adds nothing.
    int64_t sum = 0;
    // Tells a true length of 0 from a walk in which nothing could be measured.
    bool measured = false;
    RouteWalk walk;
    SegmentRecord record;
    SegmentLength length;
    (void)walk.followNext(*route, first, record, [&](const SegmentRecord& segment) {
        int32_t part = SegmentLength::kUnknown;
        // The segment the tracker is on adds its distanceIn instead of its measured length, with
        // negative values counted as 0.
        if (onLeg && segment.travelId == leg.segmentId) {
            part = std::max(leg.distanceIn, 0);
        } else {
            part = length.measure(*route, segment);
        }
        if (part >= 0) {
            sum += part;
            measured = true;
        }
        return true;
    });
    return measured ? static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX)) : -1;
}

// Wraps the destination into the shared destinationWrap_ and returns its line count, at least 1,
// so that an empty destination still gets a line in the layout.
int32_t Screen404::wrapDestination(int32_t width) const {
    if (destinationWrap_ == nullptr) {
        return 1;
    }
    destinationWrap_->setText(destination_);
    const int32_t lines = owner_.textFormatter().wrapText(
        *destinationWrap_, ScreenFonts::text(owner_.uiConfig()), kDestinationLines, width, true);
    return std::clamp(lines, 1, kDestinationLines);
}

// Works out the boxes in label order, together with the side margin and the vertical gap that
// painting has to use with them.
std::array<Screen404::Box, Screen404::kBoxes> Screen404::layoutBoxes(int32_t& labelMargin,
                                                                     int32_t& valueGap) const {
    const UiConfig& config = owner_.uiConfig();
    const int32_t f = ScreenFonts::baseSizeUnit(config);
    const int32_t valueLine = heightOf(ScreenFonts::text(config));
    const int32_t labelLine = heightOf(ScreenFonts::label(config));
    const int32_t m1 = (f + 5) * 10 / 100;
    int32_t m2 = (f + 25) * 2 / 100;
    // With f at 25, a value line of 20 and a label line of 16, m1 is 3, m2 is 1 and h is 1 + 2 +
    // 36 = 39.
    int32_t h = (f + 25) * 2 / 100 + 2 * m2 + valueLine + labelLine;
    const int32_t w = textWidth();
    const int32_t n = wrapDestination(w - 2 * m1);
    const int32_t extra = delayMinutes_ > 0 && !traffic_.isNull() ? valueLine : 0;
    // Four heights are counted for five boxes because the last two share a row. In a viewport of
    // 300 with a destination of two lines, 300 - 156 - 20 - 2 leaves 122, so each row grows by 30
    // to 69 and m2 by 10 to 11. If nothing is left over, the rows keep their smallest height.
    const int32_t spare = viewportHeight() - 4 * h - (n - 1) * valueLine - extra - 2;
    if (spare > 0) {
        const int32_t growth = spare / 4;
        h += growth;
        m2 += growth / 3;
    }
    std::array<Box, kBoxes> boxes;
    // For a text width of 240 and the row height of 69, the tops are 1, 90, 159 and 228. The last
    // row splits into 2 to 120 and 121 to 237.
    boxes[0] = {2, 1, w - 3, (n - 1) * valueLine + h};
    boxes[1] = {2, boxes[0].bottom + 1, w - 3, boxes[0].bottom + h};
    boxes[2] = {2, boxes[1].bottom + 1, w - 3, boxes[1].bottom + h + extra};
    boxes[3] = {2, boxes[2].bottom + 1, w / 2, boxes[2].bottom + h};
    boxes[4] = {boxes[3].right + 1, boxes[3].top, w - 3, boxes[3].bottom};
    labelMargin = m1;
    valueGap = m2;
    return boxes;
}

// Returns the y just below the last row, which paintBody passes on to the frame as the end of the
// content.
int32_t Screen404::paintContent(Graphics& graphics) {
    int32_t m1 = 0;
    int32_t m2 = 0;
    const std::array<Box, kBoxes> boxes = layoutBoxes(m1, m2);
    const UiConfig& config = owner_.uiConfig();
    Font* labelFont = ScreenFonts::label(config);
    Font* valueFont = ScreenFonts::text(config);
    const int32_t labelLine = heightOf(labelFont);
    const int32_t valueLine = heightOf(valueFont);
    const bool foot = onFoot();
    // The destination's place stays empty because that box is painted from its wrapped lines and
    // skips the single-line path.
    const std::array<SharedString, kBoxes> values = {SharedString(), foot ? walking_ : distance_,
                                                     time_, foot ? clock_ : arrival_, heading_};
    for (int32_t i = 0; i < kBoxes; ++i) {
        const Box& box = boxes[static_cast<size_t>(i)];
        graphics.setColor(frameColour);
        graphics.drawRect(box.left, box.top, box.right - box.left, box.bottom - box.top);
        graphics.setColor(textColour);
        graphics.setFont(labelFont);
        const SharedString& label =
            foot && i == kBoxArrival ? walkingTimeLabel_ : labels_[static_cast<size_t>(i)];
        const int32_t x = box.left + m1;
        int32_t y = box.top + m2;
        paintTextRow(label, x, y);
        y += labelLine + m2;
        graphics.setFont(valueFont);
        const int32_t width = box.right - box.left - 2 * m1;
        // Wrapped again at the width layoutBoxes used, so the lines drawn are those the box was
        // sized for.
        if (i == kBoxDestination) {
            if (destinationWrap_ != nullptr) {
                (void)wrapDestination(textWidth() - 2 * m1);
                (void)paintText(*destinationWrap_, x, y, valueLine, false);
            }
            continue;
        }
        paintTextRow(
            owner_.textFormatter().fitLine(values[static_cast<size_t>(i)], valueFont, width), x, y);
        // This must stay the same condition as for extra in layoutBoxes; otherwise the delay line
        // would run over the box's lower edge or leave a blank line.
        if (i == kBoxTime && !traffic_.isNull() && delayMinutes_ > 0) {
            paintTextRow(owner_.textFormatter().fitLine(traffic_, valueFont, width), x,
                         y + valueLine);
        }
    }
    return boxes[kBoxes - 1].bottom + 2;
}

void Screen404::paintBody(Graphics& graphics) {
    int32_t end = textEnd();
    if (beginTextPaint(graphics)) {
        end = paintContent(graphics);
    }
    paintFrame(graphics, end);
}

}  // namespace kelvor
