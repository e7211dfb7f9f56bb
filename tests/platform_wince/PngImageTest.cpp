/*
 * Checks the PNG decoder, the bitmaps it fills and the images made from them, from well-formed
 * files to ones that must be refused. The input is either a file of the PngSuite folder or a PNG
 * assembled in memory, chunk by chunk with appendChunk or through libpng's writer in writePng. The
 * bytes then go through WinImage::fromBytes, where the finished pixels can be compared, or through
 * an ImageSource into PngImage::load or an ImageDecoder, where stride, depth and the bitmap itself
 * can be seen. Colours are compared at RGB565 precision, with libpng's own reading as the
 * reference for the suite. The tests share no fixture and can run in any order.
 */
#include "platform/wince/PngImage.h"

#include <png.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/wince/ImageDecoder.h"
#include "platform/wince/ImageSource.h"
#include "platform/wince/WinImage.h"

namespace kelvor {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector and no error, so the caller sees it only as
// bytes that do not decode.
std::vector<uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path suiteFolder() { return fs::path(KELVOR_TESTDATA_DIR) / "png"; }

// The PngSuite images are shared test data beside the checkout; a clone without them skips the
// tests that read them.
#define SKIP_WITHOUT_PNG_SUITE()                                       \
    if (!fs::is_directory(suiteFolder())) {                            \
        GTEST_SKIP() << "no PngSuite images in " << suiteFolder();     \
    }

// Rows run from the top down with no padding, so pixel (x, y) starts at byte (y * width + x) * 4.
struct Rgba {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // red, green, blue, alpha
};

// The read position handed to libpng as its io pointer. It does not own the bytes, which must
// outlive the decoding.
struct Cursor {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

void readCursor(png_structp png, png_bytep data, size_t length) {
    auto* cursor = static_cast<Cursor*>(png_get_io_ptr(png));
    // png_error does not return: it jumps back to the setjmp in referenceDecode, so the copy below
    // runs only when the whole length is there.
    if (cursor->at + length > cursor->bytes->size()) {
        png_error(png, "short");
    }
    std::memcpy(data, cursor->bytes->data() + cursor->at, length);
    cursor->at += length;
}

// libpng's own reading, expanded to 8-bit RGBA with no gamma handling: what the pixels are.
bool referenceDecode(const std::vector<uint8_t>& bytes, Rgba& out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Cursor cursor{&bytes, 0};
    std::vector<png_bytep> rows;
    // Any libpng error from here on lands in this branch, which frees both structs and reports
    // failure. It must be set before the first read call, since readCursor can already fail in
    // png_read_info.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &cursor, readCursor);
    png_read_info(png, info);
    // Together these requests bring every colour type to four bytes a pixel: palettes and low grey
    // depths are expanded, 16-bit channels lose their low byte, grey becomes three channels, and a
    // picture without transparency gets 0xff as its alpha. They must all come before
    // png_read_update_info, which applies them to the row layout.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_tRNS_to_alpha(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    out.pixels.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
    rows.resize(static_cast<size_t>(out.height));
    for (int y = 0; y < out.height; ++y) {
        // libpng fills the picture through row pointers. They point into out.pixels, which
        // therefore must not be resized between here and png_read_image.
        rows[static_cast<size_t>(y)] = out.pixels.data() + static_cast<size_t>(y) * out.width * 4;
    }
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

uint32_t to565(uint32_t r, uint32_t g, uint32_t b) {
    // Keeps the top 5, 6 and 5 bits of the channels. For 10, 20, 30 that is 0x0800 | 0x00a0 |
    // 0x0003 = 0x08a3.
    return ((r & 0xf8) << 8) | ((g & 0xfc) << 3) | (b >> 3);
}
uint32_t to565(uint32_t argb) {
    // The alpha byte is dropped, so callers compare it separately: 0xfff80000 gives 0xf800.
    return to565((argb >> 16) & 0xff, (argb >> 8) & 0xff, argb & 0xff);
}

// Each visible pixel at RGB565 precision with its alpha; invisible pixels invisible.
void expectSamePixels(const WinImage& image, const Rgba& reference) {
    // A failed ASSERT leaves only this helper, not the calling test. It still keeps the loop below
    // from indexing a reference of another size.
    ASSERT_EQ(image.getWidth(), reference.width);
    ASSERT_EQ(image.getHeight(), reference.height);
    std::vector<uint32_t> argb(static_cast<size_t>(reference.width) * reference.height);
    image.getRgb(argb, 0, reference.width, 0, 0, reference.width, reference.height);
    // Counts differing pixels, not differing channels, and ends the loop at five so that a wholly
    // wrong picture does not flood the log.
    int faults = 0;
    for (size_t i = 0; i < argb.size() && faults < 5; ++i) {
        const uint8_t* p = &reference.pixels[i * 4];
        const uint32_t alpha = argb[i] >> 24;
        // The colour under a fully transparent pixel is not compared, because a WinImage can hold
        // its key colour there instead of the file's.
        if (p[3] == 0) {
            faults += alpha != 0;
            EXPECT_EQ(alpha, 0U) << "pixel " << i;
            continue;
        }
        faults += alpha != p[3] || to565(argb[i]) != to565(p[0], p[1], p[2]);
        EXPECT_EQ(alpha, p[3]) << "pixel " << i;
        EXPECT_EQ(to565(argb[i]), to565(p[0], p[1], p[2])) << "pixel " << i;
    }
}

TEST(PngImageTest, EveryPngSuiteImageDecodesToLibpngsPixels) {
    // The macro returns from the test body, so it has to stand before the directory_iterator,
    // which throws when the folder is missing.
    SKIP_WITHOUT_PNG_SUITE();
    int decoded = 0;
    for (const auto& entry : fs::directory_iterator(suiteFolder())) {
        const std::string name = entry.path().filename().string();
        // Names starting with x are the suite's broken files; the next test takes those and
        // expects the opposite result.
        if (entry.path().extension() != ".png" || name[0] == 'x') {
            continue;
        }
        SCOPED_TRACE(name);
        const auto bytes = readFile(entry.path());
        Rgba reference;
        ASSERT_TRUE(referenceDecode(bytes, reference));
        const auto image = WinImage::fromBytes(bytes);
        ASSERT_NE(image, nullptr);
        EXPECT_FALSE(image->isMutable());
        expectSamePixels(*image, reference);
        ++decoded;
    }
    // Without this a folder holding no matching file would pass with nothing compared.
    EXPECT_GT(decoded, 0) << "no PngSuite files in " << suiteFolder();
}

TEST(PngImageTest, CorruptAndCutFilesAreRefused) {
    SKIP_WITHOUT_PNG_SUITE();
    for (const auto& entry : fs::directory_iterator(suiteFolder())) {
        const std::string name = entry.path().filename().string();
        if (name[0] != 'x') {
            continue;
        }
        SCOPED_TRACE(name);
        EXPECT_EQ(WinImage::fromBytes(readFile(entry.path())), nullptr);
    }
    const auto whole = readFile(suiteFolder() / "basn6a08.png");
    // The uncut file has to decode first, so that the refusals below are due to the cut alone.
    ASSERT_NE(WinImage::fromBytes(whole), nullptr);
    // The lengths end the file at telling places: 7 is inside the 8-byte signature, 20 inside the
    // header chunk and 33 just after it (8 + 4 + 4 + 13 + 4). Taking off 13 bytes removes the
    // 12-byte IEND chunk and the last byte of the chunk before it.
    for (const size_t length : {size_t{0}, size_t{7}, size_t{20}, size_t{33}, size_t{100},
                                whole.size() / 2, whole.size() - 13}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(WinImage::fromBytes(std::span<const uint8_t>(whole.data(), length)), nullptr);
    }
}

TEST(PngImageTest, TheMemoryReaderNeverGoesPastTheBytes) {
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
    // The source is given four of the five bytes, so a 5 turning up or a larger count would show a
    // read past its end.
    ImageSource source("", std::span<const uint8_t>(bytes.data(), 4));
    std::vector<uint8_t> target(10, 0xee);
    EXPECT_EQ(source.read(std::span<uint8_t>(target.data(), 3)), 3U);
    EXPECT_EQ(source.read(target), 1U);  // only what is left
    // Each read writes from the start of the span it gets, so the fourth byte lands on top of the
    // 1 from the first read, and the rest of the target stays untouched.
    EXPECT_EQ(target[0], 4);
    EXPECT_EQ(target[3], 0xee);
    EXPECT_EQ(source.read(target), 0U);
}

void appendChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    // PNG stores its numbers with the high byte first.
    const auto put32 = [&out](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            out.push_back(static_cast<uint8_t>(v >> shift));
        }
    };
    put32(static_cast<uint32_t>(data.size()));
    // An index and not a pointer, since the inserts below may move the vector's storage.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The checksum covers the type and the data but not the length, so it starts at the type. A
    // wrong one would get the file refused for a reason the test does not mean.
    put32(
        static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

TEST(PngImageTest, AHugeHeaderIsRefusedBeforeAnythingIsAllocated) {
    // 65536 is here because 65536 x 65536 pixels are 2^32, which a 32-bit product would hold as 0
    // and take for a small picture.
    for (const uint32_t side : {100000u, 0x10000u, 5000u}) {
        SCOPED_TRACE(side);
        std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
        std::vector<uint8_t> header;
        // Width and height are the same number, each written as four bytes; the five bytes after
        // them say 8 bits a channel, RGB with alpha, and no interlacing.
        for (int i = 0; i < 2; ++i) {
            for (int shift = 24; shift >= 0; shift -= 8) {
                header.push_back(static_cast<uint8_t>(side >> shift));
            }
        }
        header.insert(header.end(), {8, 6, 0, 0, 0});
        appendChunk(png, "IHDR", header);
        appendChunk(png, "IDAT", {0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
        appendChunk(png, "IEND", {});
        // Were it allocated, 5000 x 5000 x 4 bytes would be a bitmap of 100 MB; none is made.
        ImageSource source("", png);
        PngImage image;
        EXPECT_FALSE(image.load(source));
        EXPECT_FALSE(image.hasBits());
    }
}

// A line of /proc/self/status in KiB ("VmHWM", "VmRSS"); -1 when it is not there.
long statusKib(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The colon is part of the match, so a field whose name merely begins with the one asked
        // for is not taken.
        if (line.rfind(field + ":", 0) == 0) {
            // stol skips the blanks after the colon and stops at the unit, so "VmRSS:   5120 kB"
            // gives 5120.
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return -1;
}

TEST(PngImageTest, AChunkThatDeclaresGigabytesIsRefusedFastAndSmall) {
    // A few bytes after the header that declare a chunk of 1.75 GiB: the decoder must refuse
    // the file without allocating what the length asks for.
    for (const char* type : {"tEXt", "zTXt", "iTXt", "iCCP", "eXIf", "sPLT", "prVt"}) {
        SCOPED_TRACE(type);
        std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
        appendChunk(png, "IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0});
        // The chunk is put together by hand because appendChunk would write the true length. This
        // one declares 0x70000000 bytes, has three and then the file ends.
        png.insert(png.end(), {0x70, 0, 0, 0});
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), {'a', 0, 'b'});
        // The peak starts again from here where the kernel allows it.
        { std::ofstream("/proc/self/clear_refs") << "5"; }
        // Resident size before the load, the base for the growth measured below. Where the peak
        // could not be reset, VmHWM still holds earlier highs of the process and the difference
        // comes out larger.
        const long before = statusKib("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        ImageSource source("", png);
        PngImage image;
        EXPECT_FALSE(image.load(source));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::seconds(1));
        const long peak = statusKib("VmHWM");
        // statusKib gives -1 when the line cannot be read, and a growth counted from that would
        // mean nothing.
        ASSERT_GT(before, 0);
        // 16 MiB leaves room for the decoder's ordinary buffers and is still far below the 1.75
        // GiB declared.
        EXPECT_LT(peak - before, 16 * 1024) << "KiB more at the peak";
        EXPECT_FALSE(image.loadError().empty());
    }
}

// The decoder's own cap on a chunk lies below the library's (8 MB): a whole, well-formed image
// with a text chunk of up to 1 MiB reads (the chunk skipped), one with a longer chunk, which the
// library alone would skip and read on past, is refused by its length.
TEST(PngImageTest, AChunkLongerThanTheDecodersCapIsRefused) {
    struct Case {
        size_t chunkBytes;
        bool reads;
    };
    // The first two cases pin the cap as inclusive: exactly kMaxChunkBytes reads, one byte more
    // does not. The third, 6 MiB, still lies under the library's own limit, so only the decoder's
    // cap can refuse it.
    for (const Case& c : {Case{PngImage::kMaxChunkBytes, true},
                          Case{PngImage::kMaxChunkBytes + 1, false}, Case{6u << 20, false}}) {
        SCOPED_TRACE(c.chunkBytes);
        std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
        appendChunk(png, "IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0});
        std::vector<uint8_t> text(c.chunkBytes, 'x');
        text[1] = 0;  // keyword "x", then the text
        appendChunk(png, "tEXt", text);
        appendChunk(png, "IDAT", {0x78, 0x9c, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01});
        appendChunk(png, "IEND", {});
        ImageSource source("", png);
        PngImage image;
        EXPECT_EQ(image.load(source), c.reads) << image.loadError();
        EXPECT_EQ(image.hasBits(), c.reads);
    }
}

TEST(PngImageTest, TransparencyIsStillReadWithTheAncillaryChunksSkipped) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    // Two pixels by one, 8 bits, palette colour: entry 0 will be red and entry 1 blue.
    appendChunk(png, "IHDR", {0, 0, 0, 2, 0, 0, 0, 1, 8, 3, 0, 0, 0});
    appendChunk(png, "tEXt", {'k', 0, 'v'});
    appendChunk(png, "PLTE", {255, 0, 0, 0, 0, 255});
    // tRNS counts as ancillary by its lower-case first letter, so a decoder that skipped all
    // ancillary chunks would lose it. It makes entry 0 invisible and entry 1 opaque.
    appendChunk(png, "tRNS", {0x00, 0xff});
    const uint8_t row[] = {0, 0, 1};  // filter byte, then indexes 0 and 1
    // compressBound gives the worst case for the buffer; compress then overwrites packedSize with
    // the size really used, and the resize cuts off the unused tail.
    uLongf packedSize = compressBound(sizeof row);
    std::vector<uint8_t> packed(packedSize);
    ASSERT_EQ(compress(packed.data(), &packedSize, row, sizeof row), Z_OK);
    packed.resize(packedSize);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", {});
    std::string why;
    const auto image = WinImage::fromBytes(png, why);
    ASSERT_NE(image, nullptr) << why;
    std::vector<uint32_t> argb(2);
    image->getRgb(argb, 0, 2, 0, 0, 2, 1);
    EXPECT_EQ(argb[0] >> 24, 0U);
    EXPECT_EQ(argb[1] >> 24, 0xffU);
    EXPECT_EQ(to565(argb[1]), 0x001fU);
}

// Writes an 8-bit-or-less image with libpng; palette entries as triples.
std::vector<uint8_t> writePng(int width, int height, int depth, int colourType,
                              const std::vector<uint8_t>& palette,
                              const std::vector<std::vector<uint8_t>>& packedRows) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error ends here and gives an empty vector, which the callers check before they
    // decode.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t length) {
            // The io pointer is the output vector, so each piece libpng writes is appended in
            // order.
            auto* target = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            target->insert(target->end(), data, data + length);
        },
        nullptr);
    // Indexes past the palette are what the test is about.
    png_set_check_for_invalid_index(png, 0);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 depth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette is a flat byte list read as three-byte entries, so its size must be a multiple
    // of 3. It has to be set before png_write_info, which writes it out.
    if (!palette.empty()) {
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(palette.data()),
                     static_cast<int>(palette.size() / 3));
    }
    png_write_info(png, info);
    for (const auto& row : packedRows) {
        // Rows are handed over already packed, so at depths under 8 the caller must pack the
        // pixels itself, the leftmost in the high bits.
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(PngImageTest, AnIndexBeyondThePaletteShowsTheKeyColour) {
    const auto bytes =
        writePng(3, 1, 8, PNG_COLOR_TYPE_PALETTE, {255, 0, 0, 0, 0, 255}, {{0, 1, 2}});
    ASSERT_FALSE(bytes.empty());
    const auto image = WinImage::fromBytes(bytes);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixels()[0], 0xf800);
    EXPECT_EQ(image->pixels()[1], 0x001f);
    // The palette has two entries, so index 2 names none and its pixel gets the key colour, which
    // getRgb below reports as transparent.
    EXPECT_EQ(image->pixels()[2], WinImage::kKeyColour565);
    EXPECT_EQ(image->keyColour(), WinImage::kKeyColour565);
    std::vector<uint32_t> argb(3);
    image->getRgb(argb, 0, 3, 0, 0, 3, 1);
    // Red went through RGB565, and its five bits come back with zeros below them: 0xf8, not 0xff.
    EXPECT_EQ(argb[0], 0xfff80000u);
    EXPECT_EQ(argb[2] >> 24, 0U);
}

TEST(PngImageTest, SmallDepthsAreUnpackedIntoRowsAsLongAsTheStride) {
    // 4 bits x 9 pixels: 5 packed bytes a row, 8 bytes of stride once unpacked to indexes.
    std::vector<uint8_t> palette;
    // Sixteen entries that stay distinct at RGB565 precision, so a wrongly unpacked index shows as
    // a wrong colour.
    for (int i = 0; i < 16; ++i) {
        palette.insert(palette.end(),
                       {static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i * 16),
                        static_cast<uint8_t>(i * 8)});
    }
    std::vector<std::vector<uint8_t>> rows;
    for (int y = 0; y < 3; ++y) {
        std::vector<uint8_t> row(5, 0);
        for (int x = 0; x < 9; ++x) {
            const int index = (x + y * 9) % 16;
            // An even x goes to the high half of its byte, an odd one to the low half. Pixel 8
            // sits alone in byte 4, whose low half stays as padding.
            row[static_cast<size_t>(x / 2)] |=
                static_cast<uint8_t>(x % 2 == 0 ? index << 4 : index);
        }
        rows.push_back(row);
    }
    const auto bytes = writePng(9, 3, 4, PNG_COLOR_TYPE_PALETTE, palette, rows);
    ASSERT_FALSE(bytes.empty());
    ImageSource source("", bytes);
    PngImage bitmap;
    ASSERT_TRUE(bitmap.load(source));
    EXPECT_EQ(bitmap.bitsPerPixel(), 8);
    // Nine one-byte indexes are rounded up to a multiple of four.
    EXPECT_EQ(bitmap.stride(), 12);
    // Rows lie bottom up in the bitmap. The picture's first row has index 8 at x = 8, while its
    // last has (8 + 18) % 16 = 10, so a flipped order would be noticed.
    EXPECT_EQ(bitmap.getPixelIndex(8, 2), 8);  // memory row 2 is the picture's first row
    const auto image = WinImage::fromBytes(bytes);
    ASSERT_NE(image, nullptr);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 9; ++x) {
            const size_t index = static_cast<size_t>((x + y * 9) % 16);
            // The WinImage has its rows top down and without padding, unlike the bitmap above,
            // hence y * 9 + x.
            EXPECT_EQ(image->pixels()[y * 9 + x],
                      to565(palette[index * 3], palette[index * 3 + 1], palette[index * 3 + 2]))
                << x << "," << y;
        }
    }
}

TEST(ImageDecoderTest, FormatsAreFoundByTheirUpperCaseExtension) {
    struct Case {
        const char* name;
        int32_t format;
    };
    const Case cases[] = {
        {"icon.PNG", ImageDecoder::kPng},        {"a.b.BMP", ImageDecoder::kBmp},
        {"x.GIF", ImageDecoder::kGif},           {"x.JPG", ImageDecoder::kJpg},
        {"x.XPM", ImageDecoder::kXpm},           {"icon.png", ImageDecoder::kUnknownFormat},
        {"icon.", ImageDecoder::kUnknownFormat}, {"PNG", ImageDecoder::kUnknownFormat},
        {"x.TIF", ImageDecoder::kUnknownFormat}, {"x.AAA", ImageDecoder::kUnknownFormat},
        {"x.ZZZ", ImageDecoder::kUnknownFormat},
    };
    // Only what follows the last dot counts, as a.b.BMP shows, and the match is case-sensitive:
    // icon.png is unknown. A name with no dot or with nothing after it is unknown as well.
    for (const Case& c : cases) {
        EXPECT_EQ(ImageDecoder::formatOfFileName(c.name), c.format) << c.name;
    }
}

TEST(ImageDecoderTest, OnlyPngOpensAndItsBitmapIsReused) {
    SKIP_WITHOUT_PNG_SUITE();
    const auto bytes = readFile(suiteFolder() / "basn2c08.png");
    ImageSource gif("x.GIF", bytes);
    // The bytes are a good PNG; with no format given, the name decides, and GIF is a format the
    // decoder recognises but does not open.
    ImageDecoder decoder(gif, ImageDecoder::kUnknownFormat);
    EXPECT_FALSE(decoder.opened());
    EXPECT_EQ(decoder.bitmap(), nullptr);

    ImageSource first("a.PNG", bytes);
    // A decoder whose first source failed can be opened again with another.
    ASSERT_TRUE(decoder.open(first, ImageDecoder::kUnknownFormat));
    const BitmapImage* bitmap = decoder.bitmap();
    EXPECT_EQ(decoder.format(), ImageDecoder::kPng);
    EXPECT_EQ(bitmap->width(), 32);
    // After a PNG load the flags hold the file's PNG colour type.
    EXPECT_EQ(bitmap->flags(), PNG_COLOR_TYPE_RGB);
    ImageSource second("", bytes);
    ASSERT_TRUE(decoder.open(second, ImageDecoder::kPng));
    // The same address shows that the second load filled the existing bitmap, so a pointer taken
    // earlier sees the new picture.
    EXPECT_EQ(decoder.bitmap(), bitmap);
    // A 16-bit image comes out at 8 bits a channel.
    const auto wide = readFile(suiteFolder() / "basn2c16.png");
    ImageSource third("", wide);
    ASSERT_TRUE(decoder.open(third, ImageDecoder::kPng));
    EXPECT_EQ(decoder.bitmap()->bitsPerPixel(), 24);
}

TEST(ImageDecoderTest, BitmapsKeepStandardColoursPixelsAndPalettes) {
    BitmapImage bitmap;
    // With -1 the flags follow from the depth: 0 here, 2 for the 24-bit bitmap below. Nine pixels
    // of 4 bits take 5 bytes, which the stride rounds up to 8.
    ASSERT_TRUE(bitmap.create(9, 2, 4, -1));
    EXPECT_EQ(bitmap.flags(), 0);
    EXPECT_EQ(bitmap.stride(), 8);
    const uint8_t* table = bitmap.dib() + BitmapImage::kHeaderSize;
    EXPECT_EQ(table[9 * 4 + 2], 255);  // entry 9 is red (blue, green, red, 0)
    EXPECT_EQ(table[9 * 4], 0);
    EXPECT_FALSE(bitmap.create(0, 2, 8, 0));
    ASSERT_TRUE(bitmap.create(2, 2, 24, -1));
    EXPECT_EQ(bitmap.flags(), 2);
    ASSERT_TRUE(bitmap.setPixelRGB(1, 1, 10, 20, 30));
    uint8_t r = 0, g = 0, b = 0;
    ASSERT_TRUE(bitmap.getPixelRGB(1, 1, r, g, b));
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(bitmap.getPixelIndex(0, 0), -1);  // above 8 bits a pixel
    // x runs from 0 to 1 here, so 2 is refused.
    EXPECT_FALSE(bitmap.setPixelRGB(2, 0, 1, 2, 3));

    ASSERT_TRUE(bitmap.create(4, 1, 8, 0));
    const uint8_t red[] = {0, 200, 90};
    // With no green or blue table the red values serve for all three channels, giving the greys 0,
    // 200 and 90.
    ASSERT_TRUE(bitmap.setPalette(3, red, nullptr, nullptr));  // grey ramp
    EXPECT_EQ(bitmap.flags() & BitmapImage::kPaletteFlags, BitmapImage::kPaletteFlags);
    // A colour outside the palette is stored as its nearest entry: grey 200 is off by 10, 10 and
    // 0, grey 90 by 100, 120 and 110. The exact colour is lost, so reading it back gives the
    // entry's 200, 200, 200.
    ASSERT_TRUE(bitmap.setPixelRGB(3, 0, 190, 210, 200));
    EXPECT_EQ(bitmap.getPixelIndex(3, 0), 1);
    ASSERT_TRUE(bitmap.getPixelRGB(3, 0, r, g, b));
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{200, 200, 200}));
    BitmapImage copy;
    ASSERT_TRUE(copy.create(1, 1, 8, 0));
    ASSERT_TRUE(copy.setPalette(bitmap.palette()));
    // With a null buffer GetPaletteEntries returns the number of entries: the copy has the three
    // that were set, not the 256 that 8 bits allow.
    EXPECT_EQ(GetPaletteEntries(copy.palette(), 0, 0, nullptr), 3U);
}

}  // namespace
}  // namespace kelvor
