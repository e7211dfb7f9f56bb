/*
 * Judges one painted frame by its drawn texts and turns what a person would see as wrong into
 * lines of findings. The constructor does all the work: it joins the frame's text calls to the log
 * by sequence number, drops what lies beneath an open menu, merges repeats and marks the texts
 * that a later picture covers. The checks then share that list. A row cut at the top or bottom is
 * no finding by itself; it is remembered in rowCut_ until the last check knows whether a scroll
 * mark excuses it.
 */
#include "tests/apps/screens/FrameCheck.h"

#include <algorithm>
#include <cctype>

namespace kelvor {

namespace {

std::string describe(const DrawnText& t) {
    return "\"" + t.text + "\" at " + std::to_string(t.cell.left) + "," +
           std::to_string(t.cell.top) + "-" + std::to_string(t.cell.right) + "," +
           std::to_string(t.cell.bottom);
}

bool empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

int64_t area(const RECT& r) {
    // Widened before multiplying, so a large rectangle does not overflow 32 bits.
    return empty(r) ? 0 : static_cast<int64_t>(r.right - r.left) * (r.bottom - r.top);
}

bool inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool meets(const RECT& a, const RECT& b) {
    // Right and bottom edges are exclusive, so rectangles that merely touch do not meet.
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
    // Zero or negative when the spans do not overlap: 0-10 with 8-20 gives 2, 0-10 with 12-20
    // gives -2.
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
    // "Sett..." is accepted when some label starts with "Sett". A bare "..." leaves an empty
    // start, which fits any label.
    const std::string start = text.substr(0, text.size() - dots.size());
    for (const std::string& label : rules.menuLabels) {
        if (label.rfind(start, 0) == 0) return true;
    }
    return false;
}

}  // namespace

FrameCheck::FrameCheck(const ObservedGraphics::Frame& frame, const std::vector<DrawnText>& log,
                       const Rules& rules)
    : rules_(rules) {
    for (const ObservedGraphics::TextCall& call : frame.texts) {
        for (const DrawnText& entry : log) {
            // Both ends of the call's range count, since one call may log several texts.
            if (entry.sequence < call.first || entry.sequence > call.last) {
                continue;
            }
            // With a menu open, a text touching its area is kept only if it lies wholly inside and
            // reads as a menu label. Others are taken for the screen's own rows beneath, which
            // would otherwise be reported as overlapping the labels.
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
                if (area(entry.ink) >= area(same->drawn.ink)) {
                    *same = Text{entry, call.clip};
                }
            } else {
                texts_.push_back(Text{entry, call.clip});
            }
        }
    }
    for (Text& t : texts_) {
        for (const ObservedGraphics::Picture& picture : frame.pictures) {
            // Tests the ink and not the cell, so a picture reaching only into the blank part of a
            // cell does not cover the text. A picture drawn before the text has a smaller number
            // and is passed over.
            if (picture.after >= t.drawn.sequence && meets(t.drawn.ink, picture.area)) {
                t.covered = true;
                break;
            }
        }
    }
    // The order matters: checkEach and checkPictures may fill rowCut_, which checkScrollMark
    // reads, so that one has to stay last.
    checkEach();
    checkPairs();
    checkPictures(frame);
    checkScrollMark(frame);
}

void FrameCheck::checkEach() {
    for (const Text& t : texts_) {
        const RECT& cell = t.drawn.cell;
        // A cell 20 high allows 4: a top at -4 still passes as on the screen, -5 does not. The
        // sides get no such allowance.
        const int32_t leading = (cell.bottom - cell.top) / kLeadingShareDivisor;
        if (t.covered) {
            continue;  // checkPictures
        }
        if (empty(t.drawn.ink)) {
            // Drawn wholly outside its box: a row outside the view, unless it shows in
            // another place as well.
            const bool shown = std::any_of(texts_.begin(), texts_.end(), [&](const Text& o) {
                // The text cannot find itself here, as its own ink is empty.
                return o.drawn.text == t.drawn.text && !empty(o.drawn.ink);
            });
            // Beneath the open command menu the screen's rows are not the menu's to mark.
            if (!shown && empty(rules_.menu) && rowCut_.empty()) {
                // Only the first cut row is kept, as one example is enough for the single finding
                // about a missing scroll mark.
                rowCut_ = describe(t.drawn) + " (not shown)";
            }
            continue;
        }
        if (cell.left < 0 || cell.right > rules_.width || cell.top + leading < 0 ||
            cell.bottom - leading > rules_.height) {
            findings_.push_back("off the screen: " + describe(t.drawn));
            // Skips the box checks, so a text off the screen is not reported a second time as cut.
            continue;
        }
        if (cell.left < t.clip.left || cell.right > t.clip.right) {
            // Reported at once, unlike a cut at top or bottom, because a scroll mark does not
            // excuse a cut at the side.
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
        // Dots that belong to the program's own wording are no sign of a shortened text.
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
        // Starting after i compares each pair once and never a text with itself.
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

void FrameCheck::checkPictures(const ObservedGraphics::Frame& frame) {
    for (const Text& t : texts_) {
        if (!t.covered) {
            continue;
        }
        // Under a scroll mark, a picture drawn over a row is the frame round the view over
        // the row it cuts.
        if (!frame.triangles.empty()) {
            // Keeps an earlier cut row if there is one. As a scroll mark is present here,
            // checkScrollMark will not report it.
            if (rowCut_.empty()) rowCut_ = describe(t.drawn) + " (covered)";
        } else {
            findings_.push_back("under a picture or fill drawn over it: " + describe(t.drawn));
        }
    }
}

void FrameCheck::checkScrollMark(const ObservedGraphics::Frame& frame) {
    // One triangle anywhere in the frame counts as the scroll mark and excuses every cut row.
    if (!frame.triangles.empty()) {
        return;
    }
    // Rows known to lie beyond the view take precedence over a cut row, so a frame gets at most
    // one finding from here.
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
        const size_t open = wording.find('<');
        // Searched from the opening bracket on, so a stray '>' before it is not taken for the end
        // of the placeholder.
        const size_t close = wording.find('>', open == std::string::npos ? 0 : open);
        if (open == std::string::npos || close == std::string::npos) {
            if (text == wording) return true;
            continue;
        }
        const std::string before = wording.substr(0, open);
        const std::string after = wording.substr(close + 1);
        // The placeholder may stand for anything, even nothing: "Delete <name>..." fits "Delete
        // Home...". The length test keeps the two fixed parts from sharing letters: "ab<x>ba" must
        // not fit "aba". Only the first placeholder is open; a second one in the wording would
        // have to appear literally.
        if (text.size() >= before.size() + after.size() && text.rfind(before, 0) == 0 &&
            endsWith(text, after)) {
            return true;
        }
    }
    return false;
}

}  // namespace kelvor
