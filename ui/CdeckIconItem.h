// A list row that application screens build in code: an image, a short side text (a value,
// for example) and a label of up to four lines, with a highlight drawn as a double frame. A
// label that would break a word beside the side text stands under it instead.
#pragma once

#include <cstdint>

#include "foundation/SharedRef.h"
#include "foundation/SharedString.h"
#include "foundation/String.h"
#include "ui/CdeckItem.h"

namespace kelvor {

class Graphics;
class Image;
class ListScreen;
class TextFormatter;
class UiConfig;

class CdeckIconItem : public CdeckItem {
public:
    static constexpr int32_t kMaxLabelLines = 4;

    // Kind 1, the image (taken over: the caller's reference is emptied), the side text, then
    // laid out for width.
    CdeckIconItem(ListScreen& screen, int32_t width, SharedRef<Image>& image,
                  const SharedString& sideText, const SharedString& label, int32_t number);
    ~CdeckIconItem() override;

    // The caller repaints.
    void setHighlighted(bool on) { highlighted_ = on; }
    bool isHighlighted() const { return highlighted_; }
    // Whether the label stands under the side text rather than beside it.
    bool labelBelow() const { return labelBelow_; }
    const SharedString& sideText() const { return sideText_; }
    // Width, label, and a height from image, side text and up to four label lines.
    void layoutFor(int32_t width, const SharedString& label);
    void relayout(int32_t width, bool rewrap) override;
    void paint(Graphics& graphics, int32_t h, bool focused) override;

    // Widens the side-text column by its width when set; no screen sets it yet.
    String columnText;

private:
    SharedString sideText_;
    TextFormatter& formatter_;
    const UiConfig& configuration_;
    bool highlighted_ = false;
    bool labelBelow_ = false;
};

}  // namespace kelvor
