// The bitmap font's drawing cost: BitmapFont::drawString of a 40-character line into a
// graphics that only takes the glyph masks. "Loaded": the line's planes stay in memory.
// "Churn": the line's glyphs come from four ranges whose 45000-byte planes do not fit the
// budget together, so nearly every glyph evicts a plane and reads its file again. The glyphs
// counter is per second.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ByteStream.h"
#include "foundation/Clock.h"
#include "foundation/String.h"
#include "platform/FileServices.h"
#include "platform/Graphics.h"
#include "ui/text/AlphaBudget.h"
#include "ui/text/BitmapFont.h"
#include "ui/text/BitmapFontFile.h"

namespace {

using kelvor::BitmapFont;
using kelvor::BitmapFontFile;
using kelvor::String;

// The lookup is on the path's exact multibyte text, with no normalising, so a file must be stored
// under the same spelling the font asks for. The text is copied into the std::string within this
// one expression, before the temporary that holds it is destroyed.
std::string key(const String& path) { return std::string(path.toMultiByte().get()); }

// Files in memory, read only.
class MemoryFiles final : public kelvor::FileServices {
public:
    // Readers point straight at the vectors in this map. Adding entries leaves those pointers
    // valid, but erasing or reassigning an entry while a reader has it open would not.
    std::map<std::string, std::vector<uint8_t>> files;

    // Keeps a reference to its MemoryFiles and a pointer into its map, so the owner must outlive
    // each reader.
    class Reader final : public kelvor::File {
    public:
        explicit Reader(const MemoryFiles& owner) : owner_(owner) {}
        // Opening again rewinds to the first byte, and the mode argument is ignored. An unknown
        // path leaves bytes_ null and returns false; read and getSize dereference bytes_, so they
        // need a successful open first.
        bool open(const String& path, int32_t) override {
            const auto found = owner_.files.find(key(path));
            bytes_ = found == owner_.files.end() ? nullptr : &found->second;
            at_ = 0;
            return bytes_ != nullptr;
        }
        bool close() override { return bytes_ != nullptr; }
        // Copies at most what is left and returns that count, so a read may come up short: on a
        // 16000-byte file a request for 20000 returns 16000, and the next returns -1. A negative
        // length also gives -1.
        int32_t read(void* target, int32_t length) override {
            const int32_t left = static_cast<int32_t>(bytes_->size()) - at_;
            if (left <= 0 || length < 0) return -1;
            const int32_t n = std::min(left, length);
            std::memcpy(target, bytes_->data() + at_, static_cast<size_t>(n));
            at_ += n;
            return n;
        }
        bool write(const void*, int32_t) override { return false; }
        int32_t getSize() override { return static_cast<int32_t>(bytes_->size()); }

    private:
        const MemoryFiles& owner_;
        const std::vector<uint8_t>* bytes_ = nullptr;
        int32_t at_ = 0;
    };

    std::unique_ptr<kelvor::File> CreateFile() override { return std::make_unique<Reader>(*this); }
    bool DeleteFile(const String&) override { return false; }
    bool RenameFile(const String&, const String&) override { return false; }
};

// Time here counts queries, not milliseconds: the first call returns 1, the next 2. Runs therefore
// see the same stamps whatever the machine's speed. The counter is mutable because uptimeMs is
// const.
class TickingClock final : public kelvor::Clock {
public:
    uint32_t uptimeMs() const override { return ++now_; }

private:
    mutable uint32_t now_ = 0;
};

// Takes the masks and sums a byte of each, so that nothing is optimised away.
class MaskSink final : public kelvor::Graphics {
public:
    uint64_t sum = 0;
    void flush() override {}
    int32_t getColor() const override { return color_; }
    void setColor(int32_t rgb) override { color_ = rgb; }
    int32_t getClipX() const override { return 0; }
    int32_t getClipY() const override { return 0; }
    int32_t getClipHeight() const override { return 320; }
    int32_t getClipWidth() const override { return 240; }
    void clipRect(int32_t, int32_t, int32_t, int32_t) override {}
    void setClip(int32_t, int32_t, int32_t, int32_t) override {}
    int32_t getTranslateX() const override { return 0; }
    int32_t getTranslateY() const override { return 0; }
    void translate(int32_t, int32_t) override {}
    void drawImage(const kelvor::Image*, int32_t, int32_t, int32_t) override {}
    void drawRegion(const kelvor::Image*, int32_t, int32_t, int32_t, int32_t, int32_t,
                    int32_t) override {}
    void drawRgb565(std::span<const uint16_t>, int32_t, int32_t, int32_t, int32_t, int32_t,
                    int32_t) override {}
    void drawAlphaMask(std::span<const uint8_t> mask, int32_t, int32_t, int32_t, int32_t, int32_t,
                       int32_t, int32_t) override {
        // An empty mask has no middle byte to index, hence the test. One byte keeps the sink's own
        // cost constant per call, whatever the mask's size: 320 bytes would give index 160.
        sum += mask.empty() ? 0 : mask[mask.size() / 2];
    }
    void setFont(kelvor::Font*) override {}
    kelvor::Font* getFont() const override { return nullptr; }
    void drawChar(char16_t, int32_t, int32_t, int32_t) override {}
    void drawChars(const char16_t*, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void drawString(const kelvor::StringRep&, int32_t, int32_t, int32_t) override {}
    void drawLine(int32_t, int32_t, int32_t, int32_t) override {}
    void drawRect(int32_t, int32_t, int32_t, int32_t) override {}
    void drawRoundRect(int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void fillRectBlended(int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void fillRect(int32_t, int32_t, int32_t, int32_t) override {}
    void fillRoundRect(int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void fillTriangle(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    uint16_t* getPixelBuffer() override { return nullptr; }
    int32_t getRowStride() const override { return 0; }

private:
    int32_t color_ = 0;
};

// Four ranges of ten characters from '0', 'A', 'a' and 0x5D0, glyphs of 16 x 20 pixels in
// planes of planeBytes bytes.
void installFont(MemoryFiles& files, int32_t planeBytes) {
    // The plane height is planeBytes / 160 rounded down, so 16000 gives 100 rows and 45000 gives
    // 281 rows, or 44960 bytes. At least 3200 bytes are needed for the 20 rows a glyph covers.
    BitmapFontFile font;
    font.lineHeight = 24;
    font.ascent = 19;
    font.spaceWidth = 6;
    font.topFactor = 256;
    font.bottomFactor = 192;
    const char16_t starts[] = {u'0', u'A', u'a', 0x5D0};
    for (int32_t r = 0; r < 4; ++r) {
        BitmapFontFile::Range range;
        range.first = starts[r];
        // The last character is inclusive: '0' + 9 is '9', and 0x5D0 + 9 is 0x5D9. The sum is an
        // int, hence the cast.
        range.last = static_cast<char16_t>(starts[r] + 9);
        range.picture = "f" + std::to_string(r);
        range.planeWidth = 160;
        range.planeHeight = planeBytes / 160;
        for (int32_t g = 0; g < 10; ++g) {
            range.index.push_back(static_cast<uint16_t>(g));
            // Ten glyphs side by side fill the plane's width exactly: the last starts at 9 * 16 =
            // 144 and ends at 160. A wider glyph or an eleventh one would need a larger
            // planeWidth.
            range.glyphs.push_back(BitmapFontFile::Glyph{g * 16, 0, 16, 20, 0, 2, 17});
        }
        files.files[range.picture + ".alpha"] =
            std::vector<uint8_t>(static_cast<size_t>(range.planeWidth * range.planeHeight), 180);
        // The range is moved from here, so its picture name and plane sizes have to be used for
        // the .alpha entry before this.
        font.ranges.push_back(std::move(range));
    }
    kelvor::ByteStream out(1024);
    if (font.write(out) != BitmapFontFile::kOk) std::abort();
    files.files["f.fnt"] =
        std::vector<uint8_t>(out.readPointer(), out.readPointer() + out.available());
}

// The font is declared after the files, clock and budget it is given, so it is destroyed before
// them. Setup failures abort, since timing a font that did not load would give meaningless
// figures.
void drawLines(benchmark::State& state, int32_t planeBytes, const std::u16string& line) {
    MemoryFiles files;
    installFont(files, planeBytes);
    TickingClock clock;
    kelvor::AlphaBudget budget;
    BitmapFont font(files, clock, budget);
    if (font.load(String("f.fnt")) != BitmapFont::kOk) std::abort();
    MaskSink sink;
    const int32_t length = static_cast<int32_t>(line.size());
    for (auto _ : state) {
        font.drawString(sink, line.data(), 0, length, 0, 0,
                        kelvor::Graphics::kLeft | kelvor::Graphics::kTop);
    }
    benchmark::DoNotOptimize(sink.sum);
    // The rate divides by elapsed time: 1000 iterations of 40 characters in 0.01 s show as 4
    // million glyphs per second.
    state.counters["glyphs"] = benchmark::Counter(static_cast<double>(state.iterations()) * length,
                                                  benchmark::Counter::kIsRate);
    // A plain total for the whole run, not per iteration, so compare it with the iteration count.
    state.counters["loads"] = static_cast<double>(budget.loadCount());
}

void BM_DrawStringLoaded(benchmark::State& state) {
    // 40 characters of two ranges whose 16000-byte planes fit the budget together.
    drawLines(state, 16000, u"ABCDEFGHIJabcdefghijABCDEFGHIJabcdefghij");
}
BENCHMARK(BM_DrawStringLoaded);

void BM_DrawStringEvictionChurn(benchmark::State& state) {
    // 40 characters cycling through four ranges of 45000-byte planes: two fit at a time.
    drawLines(state, 45000,
              u"0Aa\u05D01Bb\u05D12Cc\u05D23Dd\u05D34Ee\u05D45Ff\u05D56Gg\u05D67Hh\u05D78Ii\u05D89J"
              u"j\u05D9");
}
BENCHMARK(BM_DrawStringEvictionChurn);

}  // namespace
