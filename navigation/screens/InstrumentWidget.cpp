/*
 * Turns the display record's change bits into texts that are ready to draw. An update sets the
 * colours first, then rewrites the texts whose bits are set, refreshes the traffic delay and has
 * the subclass lay the texts out through layoutTexts. The heading and the reception image follow
 * after that. Painting and placing are left to the subclass, which reads the texts, colours and
 * image kept here. The traffic delay comes from the guidance screen itself, looked up through the
 * core at each use and not stored.
 */
#include "navigation/screens/InstrumentWidget.h"

#include "core/api/NavigatorCore.h"
#include "foundation/GpsFix.h"
#include "foundation/String.h"
#include "foundation/StringBuffer.h"
#include "guidance/NavSession.h"
#include "navigation/screens/TrafficDelaySource.h"
#include "navigation/session/NavigationSettings.h"
#include "platform/Graphics.h"
#include "ui/SysCanvas.h"
#include "ui/UiComponent.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

namespace {

constexpr int32_t kNightBackground = 0x000000;
constexpr int32_t kNightText = 0xffffff;
constexpr int32_t kNightLines = 0xa7a7a7;
constexpr int32_t kDayBackground = 0xf6f7f8;
constexpr int32_t kDayText = 0x1d3749;
constexpr int32_t kDayLines = 0x92aabf;
constexpr int32_t kTimeTextCapacity = 15;
// Any unit mode but 1 picks the formatter's short unit texts.
constexpr int32_t kShortUnits = 2;

// The placeholder of the traffic-delay text.
constexpr char16_t kMinutesPlaceholder[] = u"<minutes>";

SharedString sharedOf(const StringBuffer& buffer) { return buffer.substring(0, buffer.length()); }

}  // namespace

InstrumentWidget::InstrumentWidget(const GuidanceScreenContext& context, Font* font)
    : UiElement(context.core, kWidgetId), context_(context), font_(font) {}

InstrumentWidget::~InstrumentWidget() = default;

int32_t InstrumentWidget::onTimer(int32_t timerId) {
    (void)timerId;
    return 0;
}

void InstrumentWidget::setDayColours(bool day) {
    backgroundColour_ = day ? kDayBackground : kNightBackground;
    textColour_ = day ? kDayText : kNightText;
    lineColour_ = day ? kDayLines : kNightLines;
}

// The highlight makes no difference to the look: the call goes straight on to the subclass's own
// paint.
void InstrumentWidget::paint(Graphics& graphics, bool highlighted) {
    (void)highlighted;
    paint(graphics);
}

// Maps the count to one of five steps with thresholds at 1, 4, 6 and 9. Seven satellites at night
// give step 3 and so 143 + 6 + 1 = 150; a count below 1 stays at step 0.
int32_t InstrumentWidget::signalImageId(int32_t satellites, bool day) {
    int32_t step = 0;
    if (satellites >= 9) {
        step = 4;
    } else if (satellites >= 6) {
        step = 3;
    } else if (satellites >= 4) {
        step = 2;
    } else if (satellites >= 1) {
        step = 1;
    }
    // Day and night images alternate: 143 day, 144 night, 145 day, ...
    return 143 + 2 * step + (day ? 0 : 1);
}

// Texts whose bit is not set keep their last value, so the first update needs all bits set to fill
// them. Colours, traffic delay, layout and reception image are renewed whatever the bits say.
void InstrumentWidget::update(uint32_t bits) {
    const bool day = context_.dayColours();
    setDayColours(day);
    TextFormatter& formatter = context_.core.textFormatter();
    NavStateRecord& state = context_.state();
    if ((bits & NavStateRecord::kRemainingDistanceBit) != 0) {
        // The short unit ("km"): the value shares a narrow strip with the time left.
        const int32_t unitMode = compact_ ? 0 : kShortUnits;
        distanceText_ = formatter.toDisplayOrder(
            formatDistanceText(formatter, context_.metricUnits(), state.getRemainingDistance(),
                               unitMode, u' ', false));
    }
    if ((bits & NavStateRecord::kRemainingTimeBit) != 0) {
        // A duration, not a time of day: no 24-hour wrap.
        const SharedString clock = formatter.formatClockTime(state.getRemainingTime(), false, 0);
        const SharedString suffix = formatter.textById(kTextTimeSuffix);
        StringBuffer buffer(kTimeTextCapacity);
        if (context_.core.uiConfig().uiLeftToRight()) {
            buffer.appendString(clock).appendChar(u' ').appendString(suffix);
        } else {
            buffer.appendString(suffix).appendChar(u' ').appendString(clock);
        }
        timeText_ = formatter.toDisplayOrder(sharedOf(buffer));
        clockText_ = formatter.toDisplayOrder(clock);
    }
    // No change bit announces a new delay, so it is read at every update. Without an event ahead
    // the old text stays in place, and trafficDelayShown tells whether it counts.
    if (const TrafficDelaySource* screen = trafficScreen(); screen != nullptr) {
        const String pattern(formatter.textById(kTextTrafficMinutes));
        const String placeholder(kMinutesPlaceholder);
        const int32_t at = pattern.indexOfString(placeholder, 0);
        StringBuffer buffer(kTimeTextCapacity);
        if (at < 0) {
            // A pattern without the placeholder is shown as it is. Otherwise the number replaces
            // it: "+<minutes> min" with 7 minutes becomes "+7 min".
            buffer.append(pattern);
        } else {
            buffer.append(pattern.substring(0, at))
                .appendInt(screen->trafficMinutes())
                .append(pattern.substringFrom(at + placeholder.length()));
        }
        minutesText_ = sharedOf(buffer);
    }
    layoutTexts();
    if ((bits & NavStateRecord::kHeadingBit) != 0) {
        const int32_t status = context_.session.mainLoopState;
        const int32_t heading = state.getHeading();
        // The text is emptied here and not on the change of state itself, so a caller reporting
        // such a change must pass the heading bit too.
        if (status == kStatusIdle || status == kStatusArrived) {
            directionText_ = SharedString();
        } else {
            directionText_ = formatter.toDisplayOrder(formatter.compassPointText(heading));
        }
    }
    GpsFix fix;
    context_.session.currentFix(fix, NavSession::kNoAgeLimit, 0);
    context_.core.getImage(signalImage_, signalImageId(fix.satellites, day), 1);
}

// The conditions run from cheap to costly, and the component is fetched once the screen id fits.
// The result is borrowed and may be null, so callers test it each time.
const TrafficDelaySource* InstrumentWidget::trafficScreen() const {
    if (!context_.settings.onlineConfiguration()) {
        return nullptr;
    }
    const int32_t id = context_.core.currentScreenId();
    if (id != kScreenPanel && id != kScreenArrows) {
        return nullptr;
    }
    // Any screen may stand under these ids in a test or a later build: the cast is checked.
    const auto* screen = dynamic_cast<const TrafficDelaySource*>(context_.core.getComponent(id, 0));
    if (screen == nullptr || !screen->eventAhead()) {
        return nullptr;
    }
    return screen;
}

bool InstrumentWidget::trafficDelayShown() const {
    const TrafficDelaySource* screen = trafficScreen();
    return screen != nullptr && screen->trafficMinutes() != 0;
}

// The 50 rounds to the nearest pixel: a scale of 100 gives 4, and 150 gives 650 / 100 = 6.
int32_t InstrumentWidget::margin4() const {
    return (4 * context_.core.uiConfig().displayScale() + 50) / 100;
}

// A width that has gone negative, as when margins exceed a narrow strip, is raised to 0 before
// wrapping.
void InstrumentWidget::wrap(WrappedText& lines, const SharedString& text, const Font* font,
                            int32_t maxLines, int32_t width) {
    lines.setSharedText(text, true);
    (void)context_.core.textFormatter().wrapText(lines, font, maxLines, width < 0 ? 0 : width,
                                                 false);
}

Font* InstrumentWidget::configFont(int32_t index) const {
    return context_.core.uiConfig().font(index);
}

void InstrumentWidget::repaintCanvas() {
    if (SysCanvas* canvas = context_.core.getCanvas(); canvas != nullptr) {
        (void)canvas->repaintAll();
    }
}

}  // namespace kelvor
