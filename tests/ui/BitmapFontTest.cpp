/*
 * Checks bitmap fonts from file to screen. Each test describes its ranges in a BitmapFontFile;
 * install() writes that and the alpha planes into an in-memory file system and loads the font.
 * Planes are read only when a glyph is drawn, and the AlphaBudget shared with the font counts
 * their bytes and makes room by dropping planes. RecordingGraphics logs each mask drawn and keeps
 * the pixels, so tests can compare positions as well as colours.
 */
#include "ui/text/BitmapFont.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ByteStream.h"
#include "foundation/String.h"
#include "platform/File.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeFileServices.h"
#include "tests/support/MemoryFile.h"
#include "tests/support/RecordingGraphics.h"
#include "ui/text/AlphaBudget.h"
#include "ui/text/BitmapFontFile.h"

namespace kelvor {
namespace {

using Glyph = BitmapFontFile::Glyph;
constexpr uint16_t kNo = BitmapFontFile::kNoGlyph;

// A range of one glyph cell filling its whole plane (width x height, every byte `value`), for
// every character of the index table that is not kNo.
BitmapFontFile::Range range(char16_t first, std::vector<uint16_t> index, const char* picture,
                            int32_t width, int32_t height, int32_t advance = 0) {
    BitmapFontFile::Range r;
    r.first = first;
    // The index must not be empty: with no entries, last would fall one below first.
    r.last = static_cast<char16_t>(first + index.size() - 1);
    r.index = std::move(index);
    r.picture = picture;
    r.planeWidth = width;
    r.planeHeight = height;
    // The cell starts at the plane's corner and has a bearing of (1, 2), so masks appear one pixel
    // right of and two below the pen. Unless a test gives an advance, it is the width plus one.
    r.glyphs.push_back(Glyph{0, 0, width, height, 1, 2, advance == 0 ? width + 1 : advance});
    return r;
}

// The expectation does not stop the caller; if write() fails, the test is marked as failed and
// goes on with whatever bytes were written.
std::string bytesOf(const BitmapFontFile& font) {
    ByteStream out(256);
    EXPECT_EQ(font.write(out), BitmapFontFile::kOk);
    return std::string(reinterpret_cast<const char*>(out.readPointer()),
                       static_cast<size_t>(out.available()));
}

// A File that counts the opens of alpha planes and, when asked, cuts every read short.
class CountingFile final : public File {
public:
    // The counter belongs to the test and is held by reference, because the font creates and drops
    // these files itself; it must outlive them.
    CountingFile(MemoryFileSystem& files, int32_t& planeOpens, bool shortReads)
        : file_(files), planeOpens_(planeOpens), shortReads_(shortReads) {}
    bool open(const String& path, int32_t mode) override {
        // Only planes count, so opening the font file does not disturb the total.
        if (std::string(path.toMultiByte().get()).ends_with(".alpha")) ++planeOpens_;
        return file_.open(path, mode);
    }
    bool close() override { return file_.close(); }
    int32_t read(void* target, int32_t length) override {
        // The first read gives one byte less than asked and every later one fails, so a reader
        // that loops to collect the rest cannot complete the plane either.
        if (shortReads_) {
            if (cut_) return -1;
            cut_ = true;
            return file_.read(target, length - 1);
        }
        return file_.read(target, length);
    }
    bool write(const void* bytes, int32_t length) override { return file_.write(bytes, length); }
    int32_t getSize() override { return file_.getSize(); }

private:
    MemoryFile file_;
    int32_t& planeOpens_;
    bool shortReads_;
    bool cut_ = false;
};

class BitmapFontTest : public ::testing::Test {
protected:
    BitmapFontTest() {
        font.lineHeight = 12;
        font.ascent = 9;
        font.spaceWidth = 3;
        font.sizeCode = Font::kSizeLarge;
    }

    // Writes the font file and the planes of its ranges (plane bytes all `value`, `cut`
    // bytes short), and loads it.
    void install(int32_t cut = 0, uint8_t value = 200) {
        // Has to run after the test has set up `font`, since the file is made from its state at
        // this moment. Loading again also replaces what an earlier install() left in `bitmap`.
        fileRole.files().put("res/f/test.fnt", bytesOf(font));
        for (const BitmapFontFile::Range& r : font.ranges) {
            // A positive cut makes each plane file shorter than the width times height that the
            // font file declares.
            const size_t size = static_cast<size_t>(r.planeWidth * r.planeHeight - cut);
            fileRole.files().put(String(String(r.picture.c_str()), ".alpha"),
                                 std::string(size, static_cast<char>(value)));
        }
        ASSERT_EQ(bitmap.load(String("res/f/test.fnt")), BitmapFont::kOk);
    }

    void draw(const std::u16string& text, int32_t x = 10, int32_t y = 10,
              int32_t anchor = Graphics::kLeft | Graphics::kTop) {
        graphics.setFont(&bitmap);
        // The log is cleared for each call, so masks() reports only the latest draw.
        graphics.clearLog();
        graphics.drawChars(text.data(), 0, static_cast<int32_t>(text.size()), x, y, anchor);
    }

    // The drawAlphaMask lines of the log.
    std::vector<std::string> masks() const {
        std::vector<std::string> out;
        for (const std::string& op : graphics.ops()) {
            // Cuts the line off before the colour, so expected strings hold only the position,
            // size and remaining numbers of the mask.
            if (op.starts_with("drawAlphaMask")) out.push_back(op.substr(0, op.find(" c=")));
        }
        return out;
    }

    FakeFileServices fileRole;
    FakeClock clock{1000};
    AlphaBudget budget;
    BitmapFontFile font;
    // Declared after the file services, clock and budget that it is given, because members are
    // constructed in order of declaration and destroyed in reverse.
    BitmapFont bitmap{fileRole, clock, budget};
    RecordingGraphics graphics{64, 32};
};

TEST_F(BitmapFontTest, FindsGlyphsOnlyWhereARangeHasOne) {
    font.ranges = {range(u'A', {0, kNo, 0}, "res/f/upper", 4, 5),
                   range(u'a', {0, 0}, "res/f/lower", 3, 5)};
    install();
    EXPECT_EQ(bitmap.findGlyph(u'A'), &bitmap.range(0));
    EXPECT_EQ(bitmap.findGlyph(u'B'), nullptr);  // index entry 0xFFFF
    EXPECT_EQ(bitmap.findGlyph(u'D'), nullptr);  // between the ranges
    EXPECT_EQ(bitmap.findGlyph(u'b'), &bitmap.range(1));
    // C comes after the gap left by B, so a missing glyph must not end the range.
    EXPECT_EQ(bitmap.findGlyph(u'C'), &bitmap.range(0));
    EXPECT_EQ(bitmap.findGlyph(0xFFFF), nullptr);

    // Skipped characters take no room; a space takes the space width; tab, CR, LF nothing.
    EXPECT_EQ(bitmap.charsWidth(u"ABD\ta", 0, 5), 5 + 4);
    draw(u"ABD a\r\n");
    // A is drawn at 10 + 1 = 11. The pen then moves by 5 for A and 3 for the space to 18, which
    // puts a at 19.
    EXPECT_EQ(masks(), (std::vector<std::string>{"drawAlphaMask(0,4,11,12,4,5,100)",
                                                 "drawAlphaMask(0,3,19,12,3,5,100)"}));
}

TEST_F(BitmapFontTest, APlaneThatCannotBeReadWholeDisablesItsRangeForGood) {
    font.ranges = {range(u'A', {0}, "res/f/upper", 4, 5), range(u'a', {0}, "res/f/lower", 3, 5)};
    const struct {
        const char* name;
        int32_t cut;      // bytes missing from the plane files
        bool shortReads;  // the file cuts a read short
        bool missing;
    } cases[] = {
        {"one byte short", 1, false, false},
        {"short read", 0, true, false},
        {"missing file", 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading the font again brings back the range that the previous case disabled.
        install(c.cut);
        if (c.missing) {
            ASSERT_TRUE(fileRole.files().remove(String("res/f/upper.alpha")));
        }
        int32_t planeOpens = 0;
        // Set only after install(), so the font file itself is read whole and the short reads hit
        // the plane alone.
        fileRole.fileFactory = [this, &planeOpens, &c] {
            return std::make_unique<CountingFile>(fileRole.files(), planeOpens, c.shortReads);
        };
        draw(u"AAA");
        draw(u"A");
        // Four characters in two draws lead to one open: after the first failure the plane is not
        // tried again, which spares a file access for every later glyph.
        EXPECT_EQ(planeOpens, 1);
        EXPECT_TRUE(masks().empty());
        EXPECT_EQ(bitmap.findGlyph(u'A'), nullptr);
        EXPECT_FALSE(bitmap.range(0).planeLoaded());
        // A failed load must give back whatever it reserved, or the budget would shrink with each
        // broken plane.
        EXPECT_EQ(budget.totalBytes(), 0);
        EXPECT_EQ(budget.loadCount(), 0);
        // The factory captures planeOpens and c by reference, and both end with this pass of the
        // loop. It must be gone before the next install() opens a file.
        fileRole.fileFactory = nullptr;
    }
}

TEST_F(BitmapFontTest, APlaneThatWouldPassTheBudgetEvictsTheOneUsedLongestAgo) {
    // One plane byte per pixel gives the sizes: 300 * 200 = 60000, 250 * 200 = 50000 and 100 * 100
    // = 10000.
    font.ranges = {range(u'A', {0}, "res/f/big", 300, 200), range(u'B', {0}, "res/f/mid", 250, 200),
                   range(u'C', {0}, "res/f/small", 100, 100)};
    install();
    draw(u"A");  // 60000 bytes
    // Time has to move between draws, since the time of last use decides which plane goes first.
    clock.advance(10);
    draw(u"C");  // 10000 fit beside them
    EXPECT_EQ(budget.totalBytes(), 70000);
    clock.advance(10);
    draw(u"B");  // 50000 more would reach 120000: A, used longest ago, goes
    EXPECT_FALSE(bitmap.range(0).planeLoaded());
    EXPECT_TRUE(bitmap.range(1).planeLoaded());
    EXPECT_TRUE(bitmap.range(2).planeLoaded());
    EXPECT_EQ(budget.totalBytes(), 60000);
    // The peak stays at 70000 because A is released before B is counted; the other order would
    // have shown 120000.
    EXPECT_EQ(budget.peakBytes(), 70000);
    EXPECT_EQ(budget.loadCount(), 3);
    EXPECT_EQ(masks().size(), 1u);

    draw(u"A");  // evicted planes load again when drawn
    EXPECT_TRUE(bitmap.range(0).planeLoaded());
    // The 60000 of A do not fit on top of the 60000 in use. Which plane makes way is left open;
    // only the limit is checked.
    EXPECT_LE(budget.totalBytes(), AlphaBudget::kLimitBytes);
    EXPECT_EQ(budget.loadCount(), 4);
}

TEST_F(BitmapFontTest, AnchorsPlaceTheStringByItsWidthAndTheLineHeight) {
    // An advance of 10, set apart from the glyph width of 4, shows that anchoring goes by the
    // advances: 2 * 10 = 20.
    font.ranges = {range(u'A', {0}, "res/f/upper", 4, 5, 10)};
    install();
    const std::u16string text = u"AA";  // 20 pixels wide, line height 12
    // From (30, 20), right anchoring takes off the full width, 30 - 20 = 10, and centring half of
    // it. Vertically, bottom takes off the line height, 20 - 12 = 8, and centre takes off 6.
    // Baseline gives the same 8 as bottom: the ascent of 9 plays no part, or y would be 11.
    const struct {
        int32_t anchor;
        int32_t x;
        int32_t y;
    } cases[] = {
        {Graphics::kLeft | Graphics::kTop, 30, 20},
        {Graphics::kRight | Graphics::kTop, 10, 20},
        {Graphics::kHCenter | Graphics::kTop, 20, 20},
        {Graphics::kLeft | Graphics::kBottom, 30, 8},
        {Graphics::kLeft | Graphics::kBaseline, 30, 8},
        {Graphics::kLeft | Graphics::kVCenter, 30, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.anchor);
        EXPECT_EQ(bitmap.anchorX(text.data(), 0, 2, 30, c.anchor), c.x);
        EXPECT_EQ(bitmap.anchorY(20, c.anchor), c.y);
        draw(text, 30, 20, c.anchor);
        ASSERT_EQ(masks().size(), 2u);
        // The glyph's bearing (1, 2) is added to the anchored corner.
        EXPECT_EQ(masks()[0], "drawAlphaMask(0,4," + std::to_string(c.x + 1) + "," +
                                  std::to_string(c.y + 2) + ",4,5,100)");
    }
}

TEST_F(BitmapFontTest, TheOutlineGoesAroundTheGlyphInItsColourAndSkipsPlacesOutsideTheClip) {
    font.outline = true;
    font.outlineColor = 0x112233;
    font.ranges = {range(u'A', {0}, "res/f/upper", 2, 2)};
    install(0, 255);
    graphics.setColor(0xFF0000);
    // The glyph's cell is 11..12 x 12..13; outline places at x 10 still reach into the clip.
    graphics.setClip(11, 0, 50, 32);
    draw(u"A");
    const std::string log = graphics.logText();
    const std::vector<std::string> drawn = masks();
    // The eight outline places come row by row, and the glyph is drawn last so that it covers the
    // parts of the outline that overlap it.
    EXPECT_EQ(drawn, (std::vector<std::string>{
                         "drawAlphaMask(0,2,10,11,2,2,100)", "drawAlphaMask(0,2,11,11,2,2,100)",
                         "drawAlphaMask(0,2,12,11,2,2,100)", "drawAlphaMask(0,2,10,12,2,2,100)",
                         "drawAlphaMask(0,2,12,12,2,2,100)", "drawAlphaMask(0,2,10,13,2,2,100)",
                         "drawAlphaMask(0,2,11,13,2,2,100)", "drawAlphaMask(0,2,12,13,2,2,100)",
                         "drawAlphaMask(0,2,11,12,2,2,100)"}));
    EXPECT_NE(log.find("setColor(0x112233)"), std::string::npos);
    // The outline changes the colour while drawing, and the caller's colour must be back
    // afterwards.
    EXPECT_EQ(graphics.getColor(), 0xFF0000);
    EXPECT_EQ(graphics.rgbAt(11, 12) & 0xF80000, 0xF80000);  // the glyph itself on top

    graphics.setClip(12, 0, 50, 32);  // now the left column of outline places lies outside
    draw(u"A");
    // Places at x 10 cover columns 10 and 11 and now miss the clip, which removes three of the
    // eight. Five outline masks and the glyph, which still reaches column 12, remain.
    EXPECT_EQ(masks().size(), 6u);
}

TEST_F(BitmapFontTest, TheCoverageFadesFromTheTopFactorToTheBottomFactor) {
    // 256 stands for full coverage, so row 1 with a factor of 224 gives 200 * 224 / 256 = 175. The
    // last row uses 160; the bottom factor of 128 would only be reached one row further down.
    font.topFactor = 256;
    font.bottomFactor = 128;
    font.ranges = {range(u'A', {0}, "res/f/upper", 1, 4)};
    install(0, 200);
    graphics.setColor(0x000000);
    draw(u"A", 0, 0);
    // The factor falls by (128 - 256) / 4 = 32 a row: 200, 175, 150, 125.
    for (const auto& [row, alpha] : {std::pair{0, 200}, {1, 175}, {2, 150}, {3, 125}}) {
        // Drawn at (0, 0), the glyph starts at its bearing (1, 2), hence column 1 and rows from 2
        // on.
        EXPECT_EQ(graphics.pixel(1, 2 + row), RecordingGraphics::blend(0xFFFF, 0, alpha)) << row;
    }
}

TEST_F(BitmapFontTest, AFontFileWithACountIndexOrOffsetPastItsBytesIsRefusedWhole) {
    font.ranges = {range(u'A', {0, 0}, "p", 4, 5)};
    const std::string good = bytesOf(font);
    // Layout: a 27-byte font header; the range's first, last, name length at 31, the name
    // "p" at 33, plane width 34, height 36, glyph count 38, two index entries at 40 and 42,
    // then the glyph: x 44, y 46, width 48, height 50.
    const struct {
        const char* name;
        size_t at;
        // The lengths are given explicitly because these strings contain zero bytes, at which a
        // plain literal would end.
        std::string bytes;  // written over the good file at `at`; "" cuts it there
        int32_t status;
    } cases[] = {
        {"glyph count past the bytes", 38, std::string("\x7F\xFF", 2), BitmapFontFile::kErrFormat},
        {"range count past the bytes", 25, std::string("\x00\x02", 2), BitmapFontFile::kErrFormat},
        {"name length past the bytes", 31, std::string("\x10\x00", 2), BitmapFontFile::kErrFormat},
        {"index past the glyphs", 42, std::string("\x00\x01", 2), BitmapFontFile::kErrFormat},
        {"glyph x past the plane", 44, std::string("\x00\x01", 2), BitmapFontFile::kErrFormat},
        {"glyph height past the plane", 50, std::string("\x00\x06", 2), BitmapFontFile::kErrFormat},
        {"last before first", 29, std::string("\x00\x40", 2), BitmapFontFile::kErrFormat},
        {"truncated", good.size() - 1, "", BitmapFontFile::kErrFormat},
        {"trailing byte", good.size(), std::string("\x00", 1), BitmapFontFile::kErrFormat},
        {"bad magic", 0, "X", BitmapFontFile::kErrFormat},
        {"other version", 4, std::string("\x00\x02", 2), BitmapFontFile::kErrVersion},
    };
    fileRole.files().put("res/f/good.fnt", good);
    // Loading a good file first means the first bad one must also clear a font already in place,
    // not merely fail to fill an empty one.
    ASSERT_EQ(bitmap.load(String("res/f/good.fnt")), BitmapFont::kOk);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bad = good.substr(0, c.at) + c.bytes;
        // Puts back the rest of the good file after the changed bytes. Nothing follows when the
        // case cuts the file or appends to it.
        if (!c.bytes.empty() && c.at + c.bytes.size() < good.size()) {
            bad += good.substr(c.at + c.bytes.size());
        }
        fileRole.files().put("res/f/bad.fnt", bad);
        EXPECT_EQ(bitmap.load(String("res/f/bad.fnt")), c.status);
        EXPECT_EQ(bitmap.rangeCount(), 0);
        EXPECT_EQ(bitmap.findGlyph(u'A'), nullptr);
        EXPECT_EQ(bitmap.getHeight(), 0);
    }
    EXPECT_EQ(bitmap.load(String("res/f/none.fnt")), BitmapFont::kErrOpen);
}

}  // namespace
}  // namespace kelvor
