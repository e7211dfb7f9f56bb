// The line layout's cost: layoutTextLines of a 2000-character text of Latin and Hebrew words
// into 240-pixel lines, each line reordered for display (mode 2), in a font of fixed-width
// characters (6 pixels, 10 wide for capitals). Each iteration lays the text out afresh, as a
// screen does when it is shown or resized; the lines counter is the lines it makes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "foundation/SharedString.h"
#include "foundation/String.h"
#include "platform/Font.h"
#include "ui/text/LineLayout.h"
#include "ui/text/WrappedText.h"

namespace {

using kelvor::LineLayout;
using kelvor::SharedString;
using kelvor::WrappedText;

class BenchFont final : public kelvor::Font {
public:
    int32_t getHeight() const override { return 12; }
    int32_t getSize() const override { return kSizeSmall; }
    int32_t getStyle() const override { return 0; }
    int32_t getKind() const override { return kNativeKind; }
    int32_t charsWidth(const char16_t* chars, int32_t offset, int32_t length) const override {
        int32_t width = 0;
        for (int32_t i = 0; chars != nullptr && i < length; ++i) {
            width += charWidth(chars[offset + i]);
        }
        return width;
    }
    int32_t charWidth(char16_t ch) const override { return ch >= u'A' && ch <= u'Z' ? 10 : 6; }
    int32_t stringWidth(const kelvor::String& text) const override {
        return charsWidth(text.chars(), 0, text.length());
    }
    int32_t substringWidth(const kelvor::String& text, int32_t offset,
                           int32_t length) const override {
        return charsWidth(text.chars(), offset, length);
    }
    int32_t getDescent() const override { return 2; }
};

std::u16string mixedText(size_t length) {
    const char16_t* words[] = {u"Turn",
                               u"left",
                               u"onto",
                               u"\u05E8\u05D7\u05D5\u05D1",
                               u"\u05D4\u05E8\u05E6\u05DC",
                               u"street,",
                               u"then",
                               u"(A4)",
                               u"\u05D9\u05E8\u05D5\u05E9\u05DC\u05D9\u05DD",
                               u"12:30"};
    std::u16string text;
    size_t i = 0;
    while (text.size() < length) {
        text += words[i++ % std::size(words)];
        text += u' ';
    }
    text.resize(length);
    return text;
}

void BM_LayoutTextLines(benchmark::State& state) {
    const std::u16string text = mixedText(2000);
    const SharedString shared(text.data(), static_cast<int32_t>(text.size()));
    const BenchFont font;
    const LineLayout layout(2);
    WrappedText wrapped(shared, 8);
    for (auto _ : state) {
        layout.layoutTextLines(wrapped, &font, LineLayout::kBreakAfter, LineLayout::kForcedBreaks,
                               1000, 240, true);
        benchmark::DoNotOptimize(wrapped.lineCount());
    }
    state.counters["lines"] = wrapped.lineCount();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LayoutTextLines)->Unit(benchmark::kMicrosecond);

}  // namespace
