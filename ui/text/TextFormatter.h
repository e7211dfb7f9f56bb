// The core's one object for turning values into display texts: texts by id in display order,
// word-wrapped texts, distances in metric or imperial units, speeds, clock times, compass
// points and coordinates; it also makes the filled and faded images the screens paint with.
// Numbers are composed in one work buffer, so it is used from the core's thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "foundation/CoordinateFormatter.h"
#include "foundation/SharedString.h"
#include "foundation/StringBuffer.h"
#include "ui/text/LineLayout.h"
#include "ui/text/WrappedText.h"

namespace kelvor {

class Font;
class Image;
class StringRep;
class DrawingServices;
class TextTable;
class UiConfig;

class TextFormatter final : public CoordinateFormatter {
public:
    // Text ids.
    static constexpr int32_t kNorth = 552;  // 552..559 clockwise by eighths
    static constexpr int32_t kLatitudeNorth = 560;
    static constexpr int32_t kLatitudeSouth = 561;
    static constexpr int32_t kLongitudeEast = 562;
    static constexpr int32_t kLongitudeWest = 563;
    // Unit texts come in pairs: the first in unit mode 1, the second in any other mode.
    static constexpr int32_t kMetres = 564;
    static constexpr int32_t kKilometres = 566;
    static constexpr int32_t kYards = 568;
    static constexpr int32_t kMiles = 570;
    static constexpr int32_t kFeet = 572;
    static constexpr int32_t kMph = 574;
    static constexpr int32_t kKmh = 575;
    // The alpha values that dither the faded images.
    static constexpr int32_t kDither[4] = {201, 181, 191, 177};

    // The texts may be null until a language is loaded (texts by id are then null); the
    // configuration and the drawing services must outlive the formatter.
    TextFormatter(const TextTable* texts, const UiConfig& config, DrawingServices& drawing);
    ~TextFormatter() override;

    TextFormatter(const TextFormatter&) = delete;
    TextFormatter& operator=(const TextFormatter&) = delete;

    // The table of the new language takes the place of the old one.
    void setTextTable(const TextTable* texts) { texts_ = texts; }
    const UiConfig& config() const { return config_; }

    // The text of id, reordered for display when the configuration's mode is not 0 and the
    // text has 2 or more characters.
    SharedString textById(int32_t id) const;
    // A copy of the text reordered in the same way (the text itself stays as it is).
    SharedString toDisplayOrder(const SharedString& text) const;
    SharedString displayText(const SharedString& text) const { return toDisplayOrder(text); }

    // New WrappedTexts laid out with the break characters "-,:;/\", the forced breaks LF and
    // CR, at most maxLines lines (below 1 counts as 1) of width pixels, each line reordered.
    std::unique_ptr<WrappedText> wrapTextById(int32_t id, const Font* font, int32_t maxLines,
                                              int32_t width);
    std::unique_ptr<WrappedText> wrapNewText(const SharedString& text, const Font* font,
                                             int32_t maxLines, int32_t width);
    // Lays out an existing WrappedText the same way, reordering the lines only when asked;
    // the number of lines.
    int32_t wrapText(WrappedText& wrapped, const Font* font, int32_t maxLines, int32_t width,
                     bool reorderLines);
    // The text as one line of width pixels, cut with "..." when it does not fit. The text is
    // taken in display order as it is; an empty text when nothing can be laid out.
    SharedString fitLine(const SharedString& text, const Font* font, int32_t width);
    // Whether the text, laid out as wrapText does, stands whole in at most maxLines lines of
    // width pixels: no "..." at its end and no word cut with a hyphen.
    bool fitsWhole(const SharedString& text, const Font* font, int32_t maxLines, int32_t width);
    // The font to lay the text out in: the given one when the text stands whole in it,
    // otherwise the first of the configuration's smaller fonts of the same style (one size
    // step at a time) in which it does; the given one again when it fits in none. A phone's
    // narrow screen cuts fewer texts this way than by "..." alone.
    Font* fittingFont(const SharedString& text, Font* font, int32_t maxLines, int32_t width);
    // The configuration's tallest font of the same style that is lower than font; null when
    // there is none.
    Font* smallerFont(const Font* font) const;

    // Distances: with unitMode not 0 followed by the separator (when not 0) and the unit.
    // A negative distance gives "--" unless isSigned; then "-" and its absolute value.
    SharedString formatMetricDistance(int32_t metres, int32_t unitMode, int32_t separator,
                                      bool isSigned);
    SharedString formatImperialDistance(int32_t metres, int32_t unitMode, int32_t separator,
                                        bool isSigned);
    // The unit of a metric number: kilometres from 990 m on (where the number switches to
    // kilometres), else metres.
    SharedString metricUnitText(int32_t value, int32_t unitMode) const;
    // Miles from the tenths-of-a-mile threshold on, else yards or, in the miles-and-feet
    // system, feet.
    SharedString imperialUnitText(int32_t metres, int32_t unitMode) const;

    // The number, the separator (when not 0) and the unit; "--" for a negative speed.
    SharedString formatSpeedKmh(int32_t metresPerSecond, int32_t separator);
    SharedString formatSpeedMph(int32_t metresPerSecond, int32_t separator);
    // The same from tenths of a metre per second, as a receiver reports them: converted from
    // the tenths, so that 11.5 m/s reads 41 km/h and 25 mph rather than the whole metres' 39
    // and 24.
    SharedString formatSpeedKmhTenths(int32_t decimetresPerSecond, int32_t separator);
    SharedString formatSpeedMphTenths(int32_t decimetresPerSecond, int32_t separator);
    // hh:mm, hours modulo 24 when asked; mode 1 adds ":ss", mode 2 " h"; "--:--" for a
    // negative time.
    SharedString formatClockTime(int32_t seconds, bool modulo24, int32_t mode);
    // The text of the eighth of the compass the heading lies in.
    SharedString compassPointText(int32_t degrees) const;
    // Degrees, minutes and seconds in the latitude (kind 0) or longitude (kind 1) text; "--"
    // for 0x80000000, which stands for no value.
    String formatCoordinate(int32_t millionths, int32_t kind) const override;
    // Only the characters 0-9, '+' and '*' of the text, in order.
    static SharedString phoneDigits(const StringRep& text);

    // An image of one colour and one alpha; null when a side is not positive or too large.
    std::unique_ptr<Image> makeFilledImage(int32_t width, int32_t height, int32_t color,
                                           int32_t alpha);
    // An image with a dithered alpha. Not vertical: length wide and count high, row i of
    // colour colors[i], fading by rows (the alpha never wraps below 0 back to opaque);
    // vertical: count wide and length high, column j of colour colors[j], without fade. Null
    // when count or length is not positive or colors holds fewer than count.
    std::unique_ptr<Image> makeFadedImage(std::span<const int32_t> colors, int32_t count,
                                          int32_t baseAlpha, int32_t length, bool vertical);

private:
    SharedString readText(int32_t id) const;
    SharedString finish() const;
    void appendTwoDigits(int32_t value) const;
    void appendUnit(int32_t separator, const SharedString& unit) const;
    // Starts a signed number: false ("--" is due) for a negative value unless isSigned, and
    // for -2^31, whose absolute value does not exist; else value becomes absolute.
    bool beginSigned(int32_t& value, bool isSigned) const;
    // A non-negative speed times numerator / denominator (rounded down), then the unit; "--"
    // for a negative one.
    SharedString formatSpeed(int32_t speed, int32_t numerator, int32_t denominator,
                             int32_t separator, int32_t unitText);

    const TextTable* texts_;
    const UiConfig& config_;
    DrawingServices& drawing_;
    LineLayout layout_;
    // The work buffer of every number.
    mutable StringBuffer work_{15};
    // The formatter's own layout for one-line fitting.
    WrappedText line_;
};

// One of the two distance forms by the metric flag.
SharedString formatDistanceText(TextFormatter& formatter, bool metric, int32_t metres,
                                int32_t unitMode, int32_t separator, bool isSigned);

// The font's width of the whole text; 0 for a null font or a null or empty text.
int32_t textWidth(const Font* font, const StringRep& text);

}  // namespace kelvor
