// What a person would find wrong on one painted frame, read from what was drawn: a text that
// leaves the screen, a text its box cuts (at the side, ended with "..." where its wording does
// not end so, or a word broken over two lines), two texts over each other, a text a picture was
// drawn over, and rows outside the view (a row the view cuts at its top or bottom, or rows the
// screen says it holds beyond it) without a scroll mark. The screen's texts beneath the open
// command menu are left out.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/winapi/src/DrawnTextLog.h"
#include "tests/apps/screens/ObservedGraphics.h"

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
    };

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
    void checkPictures(const ObservedGraphics::Frame& frame);
    void checkScrollMark(const ObservedGraphics::Frame& frame);
    bool isWording(const std::string& text) const;

    Rules rules_;
    std::vector<Text> texts_;
    std::vector<std::string> findings_;
    // A visible row cut at the top or bottom of its box (or drawn wholly outside it), if any.
    std::string rowCut_;
};

}  // namespace kelvor
