// The icons of the category pack that the build lays in the runtime tree, each read by the
// platform layer's own PNG reader.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/ByteStream.h"
#include "places/PoiCategories.h"
#include "platform/wince/ImageDecoder.h"
#include "platform/wince/ImageSource.h"
#include "tests/support/FakeSysServices.h"

namespace kelvor {
namespace {

TEST(PoiPackTest, EveryIconDecodesWithThePlatformsReader) {
    std::ifstream in(std::string(KELVOR_RUNTIME_ROOT) + "/res/poi.bin", std::ios::binary);
    const std::vector<uint8_t> pack{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(pack.empty());
    FakeSysServices services;
    PoiCategories tree(services.fileServices(), services);
    ByteStream stream(pack.data(), static_cast<int32_t>(pack.size()));
    ASSERT_TRUE(tree.parse(stream, static_cast<int32_t>(pack.size())));
    const PoiIconTable& icons = tree.icons();
    ASSERT_GT(icons.size(), 0);
    for (int32_t i = 0; i < icons.size(); ++i) {
        const std::unique_ptr<char[]> name = icons.nameAt(i).toMultiByte();
        SCOPED_TRACE(name.get());
        ImageSource source(std::string(name.get()) + ".PNG", icons.bytesAt(i));
        ImageDecoder decoder(source, ImageDecoder::kPng);
        ASSERT_TRUE(decoder.opened());
        EXPECT_TRUE(decoder.hasBits());
    }
}

}  // namespace
}  // namespace kelvor
