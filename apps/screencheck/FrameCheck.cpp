#include "apps/screencheck/FrameCheck.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace kelvor {

namespace {

std::string describe(const DrawnText& t) {
    return "\"" + t.text + "\" at " + std::to_string(t.cell.left) + "," +
           std::to_string(t.cell.top) + "-" + std::to_string(t.cell.right) + "," +
           std::to_string(t.cell.bottom);
}

bool empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

int64_t area(const RECT& r) {
    return empty(r) ? 0 : static_cast<int64_t>(r.right - r.left) * (r.bottom - r.top);
}

bool inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool meets(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A line that ends in a letter and a hyphen holds the first part of a word broken in two.
bool brokenWord(const std::string& text) {
    return text.size() >= 2 && text.back() == '-' &&
           std::isalpha(static_cast<unsigned char>(text[text.size() - 2])) != 0;
}

int32_t overlapOf(LONG a0, LONG a1, LONG b0, LONG b1) {
    return static_cast<int32_t>(std::min(a1, b1) - std::max(a0, b0));
}

// A glyph's cell holds the font's leading above and below the letters: a clip or a neighbour
// that takes less than this share of the cell's height takes none of the letters.
constexpr int32_t kLeadingShareDivisor = 5;

// A label of the open menu, whole or ended with "..." where the menu cut it.
bool isMenuLabel(const FrameCheck::Rules& rules, const std::string& text) {
    if (rules.menuLabels.count(text) != 0) {
        return true;
    }
    const std::string dots = "...";
    if (!endsWith(text, dots)) {
        return false;
    }
    const std::string start = text.substr(0, text.size() - dots.size());
    for (const std::string& label : rules.menuLabels) {
        if (label.rfind(start, 0) == 0) return true;
    }
    return false;
}

std::string describe(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

double luminance(COLORREF colour) {
    const auto linear = [](unsigned channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(GetRValue(colour)) + 0.7152 * linear(GetGValue(colour)) +
           0.0722 * linear(GetBValue(colour));
}

COLORREF colourOf565(uint16_t pixel) {
    const unsigned r = pixel >> 11;
    const unsigned g = (pixel >> 5) & 0x3f;
    const unsigned b = pixel & 0x1f;
    return RGB((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
}

std::string ratio(double value) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f:1", value);
    return text;
}

}  // namespace

double FrameCheck::contrast(COLORREF a, COLORREF b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

FrameCheck::FrameCheck(const ObservedGraphics::Frame& frame, const std::vector<DrawnText>& log,
                       const Rules& rules)
    : rules_(rules) {
    for (const ObservedGraphics::TextCall& call : frame.texts) {
        for (const DrawnText& entry : log) {
            if (entry.sequence < call.first || entry.sequence > call.last) {
                continue;
            }
            if (!empty(rules.menu) && meets(entry.cell, rules.menu) &&
                (!inside(entry.cell, rules.menu) || !isMenuLabel(rules, entry.text))) {
                continue;
            }
            const auto same = std::find_if(texts_.begin(), texts_.end(), [&](const Text& t) {
                return t.drawn.text == entry.text && t.drawn.cell.left == entry.cell.left &&
                       t.drawn.cell.top == entry.cell.top;
            });
            if (same != texts_.end()) {
                // The same text again in one place: the drawing a person sees is the one that
                // showed any of it.
                // What the first drawing stood on is what the text stands on: a second
                // drawing over it stands on its own ink.
                if (area(entry.ink) >= area(same->drawn.ink)) {
                    std::vector<DrawnText::Under> under = std::move(same->drawn.under);
                    *same = Text{entry, call.clip};
                    if (!under.empty()) same->drawn.under = std::move(under);
                }
            } else {
                texts_.push_back(Text{entry, call.clip});
            }
        }
    }
    for (Text& t : texts_) {
        for (const ObservedGraphics::Picture& picture : frame.pictures) {
            if (picture.after >= t.drawn.sequence && meets(t.drawn.ink, picture.area)) {
                t.covered = true;
                break;
            }
        }
    }
    marked_ = markShown(frame);
    checkEach();
    checkPairs();
    checkPictures();
    checkContrast();
    checkImages(frame);
    checkValues();
    checkScrollMark();
}

void FrameCheck::checkEach() {
    for (const Text& t : texts_) {
        const RECT& cell = t.drawn.cell;
        const int32_t leading = (cell.bottom - cell.top) / kLeadingShareDivisor;
        if (t.covered) {
            continue;  // checkPictures
        }
        if (empty(t.drawn.ink)) {
            // Drawn wholly outside its box: a row outside the view, unless it shows in
            // another place as well.
            const bool shown = std::any_of(texts_.begin(), texts_.end(), [&](const Text& o) {
                return o.drawn.text == t.drawn.text && !empty(o.drawn.ink);
            });
            // Beneath the open command menu the screen's rows are not the menu's to mark.
            if (!shown && empty(rules_.menu) && rowCut_.empty()) {
                rowCut_ = describe(t.drawn) + " (not shown)";
            }
            continue;
        }
        if (cell.left < 0 || cell.right > rules_.width || cell.top + leading < 0 ||
            cell.bottom - leading > rules_.height) {
            findings_.push_back("off the screen: " + describe(t.drawn));
            continue;
        }
        if (cell.left < t.clip.left || cell.right > t.clip.right) {
            findings_.push_back("cut by its box at the side: " + describe(t.drawn));
        }
        if ((cell.top + leading < t.clip.top || cell.bottom - leading > t.clip.bottom) &&
            rowCut_.empty()) {
            rowCut_ = describe(t.drawn) + " in its box " + std::to_string(t.clip.left) + "," +
                      std::to_string(t.clip.top) + "-" + std::to_string(t.clip.right) + "," +
                      std::to_string(t.clip.bottom);
        }
        const bool dotted = t.drawn.text.find("...") != std::string::npos ||
                            t.drawn.text.find("\u2026") != std::string::npos;
        if (dotted && !rules_.dotsAllowed && !isWording(t.drawn.text)) {
            findings_.push_back("ended with dots: " + describe(t.drawn));
        }
        if (brokenWord(t.drawn.text)) {
            findings_.push_back("a word broken over two lines: " + describe(t.drawn));
        }
    }
}

void FrameCheck::checkPairs() {
    for (size_t i = 0; i < texts_.size(); ++i) {
        const DrawnText& a = texts_[i].drawn;
        if (empty(a.ink) || texts_[i].covered) {
            continue;
        }
        for (size_t j = i + 1; j < texts_.size(); ++j) {
            const DrawnText& b = texts_[j].drawn;
            if (empty(b.ink) || texts_[j].covered) {
                continue;
            }
            const int32_t across = overlapOf(a.cell.left, a.cell.right, b.cell.left, b.cell.right);
            const int32_t down = overlapOf(a.cell.top, a.cell.bottom, b.cell.top, b.cell.bottom);
            const int32_t shorter =
                std::min(a.cell.bottom - a.cell.top, b.cell.bottom - b.cell.top);
            if (across > 0 && down > shorter / kLeadingShareDivisor) {
                findings_.push_back("over each other: " + describe(a) + " and " + describe(b));
            }
        }
    }
}

void FrameCheck::checkPictures() {
    for (const Text& t : texts_) {
        if (!t.covered) {
            continue;
        }
        // Under a scroll mark, a picture drawn over a row is the frame round the view over
        // the row it cuts.
        if (marked_) {
            if (rowCut_.empty()) rowCut_ = describe(t.drawn) + " (covered)";
        } else {
            findings_.push_back("under a picture or fill drawn over it: " + describe(t.drawn));
        }
    }
}

void FrameCheck::checkContrast() {
    for (const Text& t : texts_) {
        if (t.covered || empty(t.drawn.ink)) {
            continue;
        }
        // Ink of some size always covers some pixels for the most part: none noted means the
        // drawing layer was not asked to note what lies under texts, and the rule would pass
        // every text unseen.
        if (t.drawn.under.empty()) {
            const RECT& ink = t.drawn.ink;
            if ((ink.right - ink.left) * (ink.bottom - ink.top) >= kLeastInkRead) {
                findings_.push_back("no colours noted under its ink: " + describe(t.drawn));
            }
            continue;
        }
        uint32_t all = 0;
        uint32_t faint = 0;
        double worst = 21.0;
        for (const DrawnText::Under& under : t.drawn.under) {
            const double value = contrast(t.drawn.colour, under.colour);
            all += under.pixels;
            if (value < kLeastContrast) {
                faint += under.pixels;
                worst = std::min(worst, value);
            }
        }
        if (faint * kFaintShareDivisor > all) {
            findings_.push_back("too faint: " + std::to_string(faint * 100 / all) +
                                "% of its ink at " + ratio(worst) + ": " + describe(t.drawn));
        }
    }
}

void FrameCheck::checkImages(const ObservedGraphics::Frame& frame) {
    const RECT screen{0, 0, rules_.width, rules_.height};
    for (const ObservedGraphics::Picture& picture : frame.pictures) {
        // A band as wide as the screen is laid across an element and cut to it (the shade
        // over a disabled row).
        if (!picture.image || picture.whole.right - picture.whole.left >= rules_.width) {
            continue;
        }
        // Beneath the open command menu the screen's pictures are not the menu's to check.
        if (!empty(rules_.menu) && meets(picture.area, rules_.menu) &&
            !inside(picture.box, rules_.menu)) {
            continue;
        }
        const RECT& whole = picture.whole;
        // Nothing of it shows: drawn wholly outside its box (or the screen), it is lost to
        // the user, not merely cut.
        const std::string lost = empty(picture.area) ? " (not shown)" : "";
        if (!inside(whole, screen)) {
            findings_.push_back("a picture off the screen: " + describe(whole) + lost);
        } else if (whole.left < picture.box.left || whole.right > picture.box.right) {
            findings_.push_back("a picture cut by its box at the side: " + describe(whole) +
                                " in " + describe(picture.box) + lost);
        } else if (!inside(whole, picture.box) && rowCut_.empty()) {
            // Above or below its box it is a row outside the view, which a scroll mark
            // answers for.
            rowCut_ =
                "a picture " + describe(whole) + " in its box " + describe(picture.box) + lost;
        }
    }
}

void FrameCheck::checkValues() {
    // A label's value stands beside it, or is the next text below it (in view or drawn past
    // the view's edge, which the scroll mark answers for); a label of a row the view does not
    // show is the scroll mark's to answer for.
    for (const std::string& label : rules_.valued) {
        const auto shown = std::find_if(texts_.begin(), texts_.end(), [&](const Text& t) {
            return t.drawn.text == label && !empty(t.drawn.ink) && !t.covered;
        });
        if (shown == texts_.end()) {
            continue;
        }
        const RECT& at = shown->drawn.cell;
        const int32_t height = at.bottom - at.top;
        const int32_t leading = height / kLeadingShareDivisor;
        bool beside = false;
        const Text* below = nullptr;
        for (const Text& t : texts_) {
            const RECT& c = t.drawn.cell;
            if (&t == &*shown || t.drawn.text.find_first_not_of(' ') == std::string::npos) {
                continue;
            }
            if (c.left >= at.right - leading &&
                overlapOf(c.top, c.bottom, at.top, at.bottom) > height / 2) {
                beside = beside || rules_.valued.count(t.drawn.text) == 0;
            } else if (c.top >= at.bottom - leading &&
                       overlapOf(c.left, c.right, at.left, at.right) > 0 &&
                       (below == nullptr || c.top < below->drawn.cell.top)) {
                below = &t;
            }
        }
        if (!beside && (below == nullptr || rules_.valued.count(below->drawn.text) != 0)) {
            findings_.push_back("a label without its value: " + describe(shown->drawn));
        }
    }
}

bool FrameCheck::markShown(const ObservedGraphics::Frame& frame) const {
    if (frame.pixels.size() != static_cast<size_t>(rules_.width) * rules_.height) {
        return false;
    }
    const auto pixel = [&](LONG x, LONG y) {
        return frame.pixels[static_cast<size_t>(y) * rules_.width + static_cast<size_t>(x)];
    };
    for (const ObservedGraphics::Triangle& mark : frame.triangles) {
        const RECT& a = mark.area;
        int64_t own = 0;
        for (LONG y = a.top; y < a.bottom && y < rules_.height; ++y) {
            for (LONG x = a.left; x < a.right && x < rules_.width; ++x) {
                own += pixel(x, y) == mark.colour ? 1 : 0;
            }
        }
        if (own * kMarkShareDivisor < area(a)) {
            continue;
        }
        const COLORREF colour = colourOf565(mark.colour);
        for (LONG y = std::max<LONG>(a.top - 1, 0); y < std::min<LONG>(a.bottom + 1, rules_.height);
             ++y) {
            for (LONG x = std::max<LONG>(a.left - 1, 0);
                 x < std::min<LONG>(a.right + 1, rules_.width); ++x) {
                if (contrast(colourOf565(pixel(x, y)), colour) >= kMarkContrast) return true;
            }
        }
    }
    return false;
}

void FrameCheck::checkScrollMark() {
    if (marked_) {
        return;
    }
    if (rules_.rowsBeyondView) {
        findings_.push_back("rows outside the view without a scroll mark");
    } else if (!rowCut_.empty()) {
        findings_.push_back("a row cut at the view's edge without a scroll mark: " + rowCut_);
    }
}

bool FrameCheck::isWording(const std::string& text) const {
    if (rules_.wordings == nullptr) {
        return false;
    }
    for (const std::string& wording : *rules_.wordings) {
        // The last line of a wording wrapped over several ("Calculating" over "route...").
        if (text.size() < wording.size() && endsWith(wording, text) &&
            wording[wording.size() - text.size() - 1] == ' ') {
            return true;
        }
        const size_t open = wording.find('<');
        const size_t close = wording.find('>', open == std::string::npos ? 0 : open);
        if (open == std::string::npos || close == std::string::npos) {
            if (text == wording) return true;
            continue;
        }
        const std::string before = wording.substr(0, open);
        const std::string after = wording.substr(close + 1);
        if (text.size() >= before.size() + after.size() && text.rfind(before, 0) == 0 &&
            endsWith(text, after)) {
            return true;
        }
    }
    return false;
}

}  // namespace kelvor
