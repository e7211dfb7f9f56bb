/*
 * Turns the session's position state and fix into ready-made strings and paints from those strings
 * alone, so painting never asks for a fix. show() builds the title, commands, picture and labels
 * before it runs layout() and refresh(). A forwarded position update runs refresh() again, which
 * replaces the value strings and asks for a repaint while the screen is shown. paintBody() has
 * rows() work out the arrangement on each paint, so no row positions are stored that a new width
 * or a longer value could outdate. Chosen commands go to the handler, which does the work.
 */
#include "position/screens/GpsInfoScreen.h"

#include <algorithm>
#include <utility>

#include "core/api/NavigatorCore.h"
#include "foundation/CoordinateFormatter.h"
#include "foundation/TextTable.h"
#include "places/PlacesContext.h"
#include "platform/DeviceServices.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "position/screens/GpsInfoHandler.h"
#include "ui/Command.h"
#include "ui/SysCanvas.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

namespace {

constexpr char16_t kNoCoordinate[] = u"----";
constexpr char16_t kNoTime[] = u"--:--";
constexpr char16_t kNoValue[] = u"--";

int32_t heightOf(const Font* font) { return font != nullptr ? font->getHeight() : 0; }

int32_t widthOf(const Font* font, const SharedString& text) {
    return font != nullptr && !text.isNull() ? font->stringWidth(String(text)) : 0;
}

}  // namespace

GpsInfoScreen::GpsInfoScreen(NavigatorCore& core, int32_t id, GpsInfoHandler& handler)
    : UiComponent(core, id), handler_(handler) {
    // Sets the placeholders at once, so the text getters have something to return before the first
    // refresh().
    clearTexts();
}

// The component holds plain pointers to the commands, so its list is emptied before setup_ and
// send_ are destroyed.
GpsInfoScreen::~GpsInfoScreen() { removeAllCommands(); }

void GpsInfoScreen::makeCommands() {
    removeAllCommands();
    setup_.reset();
    send_.reset();
    // Without a canvas of its own the screen asks the core for one; Back is left out when neither
    // exists.
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    if (canvas != nullptr) {
        addCommand(canvas->command(SysCanvas::kBack));
    }
    // An empty setting counts as enabled here, while "2" without a port does not and leaves only
    // Back.
    if (!handler_.gpsEnabled()) {
        return;
    }
    // An empty label from the device services means no set-up command, and setup_ stays null.
    const String setupLabel = owner_.getDeviceServices().GetGpsChoiceText();
    if (setupLabel.length() > 0) {
        setup_ = std::make_unique<Command>(setupLabel, kCommandType, kCommandPriority);
        addCommand(setup_.get());
    }
    const PlacesContext& places = owner_.placesContext();
    if (places.smsEnabled() && places.smsSendCommandEnabled()) {
        send_ = std::make_unique<Command>(owner_.textTable().getText(kSendPositionText),
                                          kCommandType, kCommandPriority);
        addCommand(send_.get());
    }
}

void GpsInfoScreen::show() {
    const TextTable& texts = owner_.textTable();
    setTitle(texts.getText(kTitleText), titleAlignment());
    makeCommands();
    owner_.getImageDefault(image_, kImageId);
    TextFormatter& formatter = owner_.textFormatter();
    // The colon is joined on before formatting, so labelColumn() measures it with the label.
    latitudeLabel_ =
        formatter.displayText(String(texts.getText(kLatitudeText), ": ").toSharedString());
    longitudeLabel_ =
        formatter.displayText(String(texts.getText(kLongitudeText), ": ").toSharedString());
    layout();
    refresh();
    UiComponent::show();
}

void GpsInfoScreen::layout() {
    // Three percent of the font height, rounded to the nearest pixel: height 16 gives 98 / 100 =
    // 0, height 20 gives 110 / 100 = 1.
    lineGap_ = (heightOf(font_) * 3 + 50) / 100;
    margin_ = titlePad();
}

void GpsInfoScreen::setSize(int32_t width, int32_t height) {
    UiComponent::setSize(width, height);
    layout();
}

void GpsInfoScreen::clearTexts() {
    latitude_ = SharedString(kNoCoordinate);
    longitude_ = SharedString(kNoCoordinate);
    time_ = SharedString(kNoTime);
    heading_ = SharedString(kNoValue);
    speed_ = SharedString(kNoValue);
    satellites_ = SharedString(kNoValue);
}

SharedString GpsInfoScreen::satellitesFor(int32_t count) {
    // A count outside 0 to 24 shows the placeholder. Within it, 0 and 1 take the one-satellite
    // text and 2 upwards the other.
    if (count < 0 || count > kMaxSatellites) {
        return SharedString(kNoValue);
    }
    satellitesBuffer_.setLength(0);
    satellitesBuffer_.appendInt(count);
    satellitesBuffer_.appendChar(u' ');
    satellitesBuffer_.append(
        owner_.textTable().getText(count < 2 ? kOneSatelliteText : kSatellitesText));
    return satellitesBuffer_.toString().toSharedString();
}

void GpsInfoScreen::fillTexts(const GpsFix& fix) {
    TextFormatter& formatter = owner_.textFormatter();
    // Starting from the placeholders keeps a value of the previous fix from staying on screen when
    // the new fix lacks it.
    clearTexts();
    if (fix.status == GpsFix::kStatusNone) {
        return;
    }
    // The coordinates are tested separately, so one can show its value while the other keeps its
    // dashes.
    if (fix.latitude != GpsFix::kNoCoordinate) {
        latitude_ = formatter.displayText(
            formatter.formatCoordinate(fix.latitude, CoordinateFormatter::kLatitude)
                .toSharedString());
    }
    if (fix.longitude != GpsFix::kNoCoordinate) {
        longitude_ = formatter.displayText(
            formatter.formatCoordinate(fix.longitude, CoordinateFormatter::kLongitude)
                .toSharedString());
    }
    // The marker for a missing time is tested on the raw value, before timeSeconds() divides it:
    // 45296789 becomes 45296 s, which is 12:34:56.
    if (fix.timeOfDay != GpsFix::kNoValue) {
        time_ = formatter.displayText(
            formatter.formatClockTime(GpsInfoHandler::timeSeconds(fix), true, 0));
    }
    if (fix.course != GpsFix::kNoValue) {
        heading_ = formatter.displayText(formatter.compassPointText(fix.course));
    }
    if (fix.speed != GpsFix::kNoValue) {
        // From the receiver's tenths: whole metres per second would lose up to 3 km/h.
        speed_ = formatter.displayText(owner_.uiConfig().metricUnits()
                                           ? formatter.formatSpeedKmhTenths(fix.speed, u' ')
                                           : formatter.formatSpeedMphTenths(fix.speed, u' '));
    }
    satellites_ = formatter.displayText(satellitesFor(fix.satellites));
}

void GpsInfoScreen::refresh() {
    String state;
    owner_.positionStateText(state);
    state_ = owner_.textFormatter().displayText(state.isNull() ? SharedString(u"")
                                                               : state.toSharedString());
    fillTexts(handler_.displayedFix());
    // A hidden screen only keeps its new strings; no repaint is asked for.
    if (canvas_ != nullptr && isShown()) {
        (void)canvas_->repaintAll();
    }
}

void GpsInfoScreen::onForwardedEvent(int32_t a, int32_t b) {
    (void)a;
    (void)b;
    refresh();
}

// The wider label sets the column for both coordinates, so their values line up: widths 60 and 72
// give 72 + 4 = 76.
int32_t GpsInfoScreen::labelColumn() const {
    return std::max(widthOf(font_, latitudeLabel_), widthOf(font_, longitudeLabel_)) + kLabelPad;
}

std::vector<GpsInfoScreen::Row> GpsInfoScreen::rows() const {
    const int32_t column = labelColumn();
    const int32_t widest = std::max(widthOf(font_, latitude_), widthOf(font_, longitude_));
    const int32_t picture = image_ ? image_->getWidth() + kLabelPad : 0;
    // With column 76, widest value 90 and a picture of 48 + 4, the sum is 218. At width 240 and
    // margin 4 there is room for 232, so the values stand beside their labels and six rows result;
    // at width 220 only 212 is left and there are eight.
    const bool beside = column + widest + picture <= width_ - 2 * margin_;
    std::vector<Row> result;
    for (const auto& [label, value] :
         {std::pair{&latitudeLabel_, &latitude_}, std::pair{&longitudeLabel_, &longitude_}}) {
        if (beside) {
            result.push_back({*label, *value, column});
        } else {
            result.push_back({*label, SharedString(), 0});
            result.push_back({SharedString(), *value, 0});
        }
    }
    for (const SharedString* line : {&time_, &heading_, &speed_, &satellites_}) {
        result.push_back({SharedString(), *line, 0});
    }
    return result;
}

void GpsInfoScreen::paintRow(Graphics& graphics, const Row& row, int32_t y) const {
    const bool leftToRight = owner_.uiConfig().uiLeftToRight();
    // Right-to-left mirrors the edge, the offset and the anchor together. With width 240, margin 4
    // and offset 76, a value starts at x = 80, or ends at x = 160 when mirrored.
    const int32_t edge = leftToRight ? margin_ : width_ - margin_;
    const int32_t anchor = (leftToRight ? Graphics::kLeft : Graphics::kRight) | Graphics::kTop;
    if (!row.label.isNull()) {
        graphics.drawString(row.label, edge, y, anchor);
    }
    if (!row.text.isNull()) {
        graphics.drawString(row.text, leftToRight ? edge + row.textOffset : edge - row.textOffset,
                            y, anchor);
    }
}

void GpsInfoScreen::paintBody(Graphics& graphics) {
    paintBackground(graphics);
    graphics.setFont(font_);
    graphics.setColor(textColour);
    // The state line and the rows share this step, so a font height of 20 with a gap of 1 puts
    // them 21 pixels apart.
    const int32_t step = heightOf(font_) + lineGap_;
    int32_t y = contentTop_ + lineGap_;
    graphics.drawString(state_, width_ / 2, y, Graphics::kHCenter | Graphics::kTop);
    y += step;
    // The picture stands at the end edge beside the rows.
    if (const Image* image = image_.get(); image != nullptr) {
        const bool leftToRight = owner_.uiConfig().uiLeftToRight();
        graphics.drawImage(image, leftToRight ? width_ - margin_ : margin_, y,
                           (leftToRight ? Graphics::kRight : Graphics::kLeft) | Graphics::kTop);
    }
    for (const Row& row : rows()) {
        paintRow(graphics, row, y);
        y += step;
    }
}

void GpsInfoScreen::onCommand(Command* command) {
    // The null test must come first: setup_ or send_ is null when its command is not offered, and
    // a null command would match it.
    if (command == nullptr) {
        return;
    }
    if (command == setup_.get()) {
        handler_.setupGps();
    } else if (command == send_.get()) {
        handler_.sendPosition();
    }
}

}  // namespace kelvor
