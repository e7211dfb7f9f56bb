// What a person would find wrong on one painted frame, read from what was drawn: a text that
// leaves the screen, a text its box cuts (at the side, ended with "..." where its wording does
// not end so, or a word broken over two lines), two texts over each other, a text a picture was
// drawn over, a text too faint against what it stands on, a picture that leaves the screen or
// the box it was drawn in, a label shown without the value the screen holds for it, and rows
// outside the view (a row or picture the view cuts at its top or bottom, or rows the screen says
// it holds beyond it) without a scroll mark that shows in the frame's pixels. The screen's texts
// beneath the open command menu are left out.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "apps/screencheck/ObservedGraphics.h"
#include "platform/winapi/src/DrawnTextLog.h"

namespace kelvor {

class FrameCheck {
public:
    struct Rules {
        int32_t width = 0;
        int32_t height = 0;
        // The screen ends long texts with "..." by its own rule.
        bool dotsAllowed = false;
        // The screen holds rows beyond its view (a list scrolled, or longer than it shows).
        bool rowsBeyondView = false;
        // The area of the open command menu (empty when none is open) and its labels: other
        // texts in that area are the screen's beneath it.
        RECT menu{};
        std::set<std::string> menuLabels;
        // Texts whose own wording ends in "..." ("Searching..."); a tag such as <name> in one
        // stands for any text.
        const std::set<std::string>* wordings = nullptr;
        // Labels the screen holds a value for: each drawn with a text beside or below it.
        std::set<std::string> valued;
    };

    // A text must stand out from what it is drawn on at least this much (the ratio of the
    // lighter colour's relative luminance to the darker one's, each plus 0.05)...
    static constexpr double kLeastContrast = 4.5;
    // ...over all its glyphs' pixels but a sliver: more than one in this many under a colour too
    // close to its own is a part of it that does not show (the foot of a title that reaches
    // past its band takes one in 50 to 70).
    static constexpr uint32_t kFaintShareDivisor = 200;
    // Ink of at least this many pixels' box must come with the colours under it.
    static constexpr LONG kLeastInkRead = 16;
    // A scroll mark shows when this share of its box shows its colour, next to a pixel that
    // stands out from it at least 3:1.
    static constexpr int32_t kMarkShareDivisor = 3;
    static constexpr double kMarkContrast = 3.0;

    // The contrast of two colours (0x00BBGGRR), 1 to 21.
    static double contrast(COLORREF a, COLORREF b);

    // The texts the frame drew, each once (the latest drawing of a text in one place), with
    // the clip each was drawn in.
    struct Text {
        DrawnText drawn;
        RECT clip;
        // A picture was drawn over it afterwards.
        bool covered = false;
    };

    FrameCheck(const ObservedGraphics::Frame& frame, const std::vector<DrawnText>& log,
               const Rules& rules);

    const std::vector<Text>& texts() const { return texts_; }
    // One line per finding, naming the texts.
    const std::vector<std::string>& findings() const { return findings_; }

private:
    void checkEach();
    void checkPairs();
    void checkPictures();
    void checkContrast();
    void checkImages(const ObservedGraphics::Frame& frame);
    void checkValues();
    void checkScrollMark();
    // Whether any scroll mark shows in the frame's pixels.
    bool markShown(const ObservedGraphics::Frame& frame) const;
    bool isWording(const std::string& text) const;

    Rules rules_;
    std::vector<Text> texts_;
    std::vector<std::string> findings_;
    // A visible row cut at the top or bottom of its box (or drawn wholly outside it), if any.
    std::string rowCut_;
    bool marked_ = false;
};

}  // namespace kelvor
