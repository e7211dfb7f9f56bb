/*
 * Shows a summary of the planned route as labelled texts: origin, destination, distance and time.
 * init prepares the labels, onShow reads the place names and calls updateValues, which formats
 * distance and time from the handler's selected route. paintBody then stacks the four blocks from
 * top to bottom, each paintLabelled call returning the y at which the next one continues.
 */
#include "screens/Screen503.h"

#include "core/api/NavigatorCore.h"
#include "foundation/Location.h"
#include "foundation/TextTable.h"
#include "navigation/session/RoutePlanHandler.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "screens/ScreenFonts.h"
#include "ui/SysCanvas.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"
#include "ui/text/WrappedText.h"

namespace kelvor {

namespace {

int32_t heightOf(const Font* font) { return font != nullptr ? font->getHeight() : 0; }

// The place's given name, else its description: a place found by the address search has no
// name of its own.
String placeTitle(const SharedRef<Location>& place) {
    // A missing place and a place whose title is null both become an empty string, so the painting
    // code gets a real string either way.
    if (!place) {
        return String(u"");
    }
    const String title = place->titleText(true);
    return title.isNull() ? String(u"") : title;
}

}  // namespace

Screen503::Screen503(NavigatorCore& core, RoutePlanHandler& handler)
    : ScrollTextScreen(core, kScreenId, core.textTable().getText(kTextFirstTitle)),
      handler_(handler) {
    setMenuValue(kMenuStyle);
    setScreenFont(ScreenFonts::standard(core.uiConfig()));
}

Screen503::~Screen503() { removeAllCommands(); }

int32_t Screen503::margin() const {
    // 2% of the base size unit, rounded to the nearest whole: 124 gives 298 / 100 = 2 and 125
    // gives 3.
    return 2 * (ScreenFonts::baseSizeUnit(owner_.uiConfig()) + 25) / 100;
}

void Screen503::init() {
    setTitle(owner_.textTable().getText(kTextTitle), kAlignCentre);
    const TextTable& texts = owner_.textTable();
    TextFormatter& formatter = owner_.textFormatter();
    const String colon(u":");
    distanceLabel_ = formatter.displayText(texts.readTextWithSuffix(kTextDistance, colon));
    timeLabel_ = formatter.displayText(texts.readTextWithSuffix(kTextTime, colon));
    originLabel_ = formatter.textById(kTextOrigin);
    destinationLabel_ = formatter.displayText(texts.readTextWithSuffix(kTextDestination, colon));
    if (SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas()) {
        addCommand(canvas->command(SysCanvas::kBack));
    }
}

void Screen503::onShow() {
    const SharedRef<Location>& from = handler_.planOrigin();
    // An origin that is the current position gets a fixed text in place of a title. A null origin
    // falls through to placeTitle and ends up empty.
    origin_ = from && from->kind == kKindCurrentPosition ? owner_.textTable().getText(kTextHere)
                                                         : placeTitle(from);
    destination_ = placeTitle(handler_.planDestination());
    (void)updateValues();
}

bool Screen503::updateValues() {
    const int32_t distance = handler_.selectedDistance();
    const int32_t time = handler_.selectedTime();
    // Unchanged numbers skip the formatting, and the result tells the caller whether the texts
    // were renewed. valuesSet_ forces the first call through, whatever the last values happen to
    // hold.
    if (valuesSet_ && distance == lastDistance_ && time == lastTime_) {
        return false;
    }
    valuesSet_ = true;
    lastDistance_ = distance;
    lastTime_ = time;
    TextFormatter& formatter = owner_.textFormatter();
    distanceValue_ = formatDistanceText(formatter, owner_.uiConfig().metricUnits(), distance, 1,
                                        u' ', false);
    String clock(formatter.formatClockTime(time, false, 0));
    clock.append(String(u" "));
    clock.append(owner_.textTable().getText(kTextMinutesUnit));
    timeValue_ = clock.toSharedString();
    return true;
}

int32_t Screen503::paintLabelled(Graphics& graphics, const SharedString& label,
                                 const String& text, int32_t lines, int32_t y) {
    const UiConfig& config = owner_.uiConfig();
    Font* bold = ScreenFonts::bold(config);
    Font* plain = ScreenFonts::standard(config);
    // paintTextRow is not given a font, so the bold one has to be set before the label and the
    // plain one before the text.
    graphics.setFont(bold);
    paintTextRow(label, 0, y);
    y += heightOf(bold);
    graphics.setFont(plain);
    std::unique_ptr<WrappedText> wrapped =
        owner_.textFormatter().wrapNewText(text.toSharedString(), plain, lines, textWidth());
    // Without wrapped text the returned y lies just under the label, and the next block moves up.
    if (wrapped != nullptr) {
        y = paintText(*wrapped, 0, y, heightOf(plain), false);
    }
    return y;
}

void Screen503::paintBody(Graphics& graphics) {
    // Stays in use when beginTextPaint declines and no text is laid out in this pass.
    int32_t end = textEnd();
    if (beginTextPaint(graphics)) {
        const UiConfig& config = owner_.uiConfig();
        const int32_t lines = heightOf(ScreenFonts::bold(config)) +
                              heightOf(ScreenFonts::standard(config));
        // Centres two blocks of a label and one text line in the top third. A height of 320 with
        // both fonts at 16 leaves 106 - 64 = 42 and starts at 21; a height of 160 leaves -11, so
        // the margin is used.
        const int32_t spare = height_ / 3 - 2 * lines;
        const int32_t m = margin();
        int32_t y = spare < 1 ? m : spare / 2;
        graphics.setColor(textColour);
        y = paintLabelled(graphics, originLabel_, origin_, kPlaceLines, y) + m;
        y = paintLabelled(graphics, destinationLabel_, destination_, kPlaceLines, y) + m;
        // Subtracting translateX_ cancels a sideways shift of that size, so the rule spans the
        // full width.
        graphics.drawLine(-translateX_, y, width_ - translateX_, y);
        y = paintLabelled(graphics, distanceLabel_, String(distanceValue_), 1, y + m) + m;
        graphics.drawLine(-translateX_, y, width_ - translateX_, y);
        y = paintLabelled(graphics, timeLabel_, String(timeValue_), 1, y + m);
        end = y;
    }
    paintFrame(graphics, end);
}

}  // namespace kelvor
