/*
 * Checks how resource names become files under res/cdeck/, which names and sizes are refused, and
 * when a decoded picture is reused. The fixture seeds three fake files, and the tests judge the
 * reader by its results and by the counters of the fakes beneath it. Those counters run on through
 * a test, so the order of calls within one matters.
 */
#include "cdeck/CdeckResources.h"

#include "cdeck/ResourceName.h"
#include "foundation/ByteStream.h"
#include "tests/support/CountingFileServices.h"
#include "tests/support/FakeDrawingServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvor {
namespace {

class CdeckResourcesTest : public ::testing::Test {
protected:
    CountingFileServices files;
    FakeDrawingServices drawing;
    // Declared after files and drawing because members are built in declaration order and this one
    // is constructed from both.
    CdeckResources resources{files, drawing};

    CdeckResourcesTest() {
        files.files().put(String("res/cdeck/main.xml"), std::string("<screen/>"));
        files.files().put(String("res/cdeck/logo.png"), std::string("PNG"));
        files.files().put(String("res/cdeck/a/b"), std::string("B"));
    }
};

TEST_F(CdeckResourcesTest, ReadsDocumentsFromItsFolder) {
    const std::unique_ptr<ByteStream> stream = resources.openStream(String("Main.xml"));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream->readPointer()),
                          static_cast<size_t>(stream->available())),
              "<screen/>");
    // The path is Main.xml in lower case; checking it before other.xml is requested keeps that
    // second request out of the list.
    EXPECT_EQ(files.opened, (std::vector<std::string>{"res/cdeck/main.xml"}));
    EXPECT_EQ(resources.openStream(String("other.xml")), nullptr);
    EXPECT_STREQ(CdeckResources::categoryName(), "cdeck");
}

TEST_F(CdeckResourcesTest, OnlyPlainNamesBecomePaths) {
    // Dots are fine inside a name but not as a whole path segment, and an empty segment is refused
    // wherever the slash stands. The two long names put the length limit somewhere from 200 to 299
    // characters.
    const struct {
        std::string name;
        bool plain;
    } cases[] = {
        {"main", true},
        {"a/b", true},
        {"logo.png", true},
        {"x_1-2.xml", true},
        {"..", false},
        {".", false},
        {"a/../b", false},
        {"a/./b", false},
        {"/x", false},
        {"a/", false},
        {"a//b", false},
        {"a\\b", false},
        {"a\\..\\b", false},
        {"", false},
        {"a b", false},
        {"c:x", false},
        {std::string(200, 'n'), true},
        {std::string(300, 'n'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isPlainResourceName(String(c.name.c_str())), c.plain);
    }
    EXPECT_FALSE(isPlainResourceName(String()));
    // A refused name reaches no file at all.
    std::vector<uint8_t> bytes{1};
    // bytes starts with one element, so finding it empty shows that a refusal clears the output.
    EXPECT_FALSE(resources.readFile(String("../../data/settings"), bytes));
    EXPECT_TRUE(bytes.empty());
    SharedRef<Image> image;
    resources.getImage(image, String("/etc/x"), true);
    EXPECT_FALSE(image);
    EXPECT_EQ(files.filesMade, 0);
    EXPECT_TRUE(resources.readFile(String("a/b"), bytes));
}

TEST_F(CdeckResourcesTest, UnreadableOrOversizedFilesGiveNothing) {
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(resources.readFile(String("missing.xml"), bytes));
    // An unknown size, or one that no file of this folder has, sizes no buffer.
    for (const int32_t size : {-1, 0x7fffffff}) {
        SCOPED_TRACE(size);
        // Both files exist, so only the reported size can cause the refusal.
        files.reportedSize = size;
        EXPECT_FALSE(resources.readFile(String("main.xml"), bytes));
        EXPECT_TRUE(bytes.empty());
        SharedRef<Image> image;
        resources.getImage(image, String("logo.png"), true);
        EXPECT_FALSE(image);
    }
    // Back to real sizes, otherwise full.xml would still be reported as 0x7fffffff bytes.
    files.reportedSize = CountingFileServices::kRealSize;
    const auto cap = static_cast<size_t>(CdeckResources::kMaxFileBytes);
    files.files().put(String("res/cdeck/full.xml"), std::string(cap, 'x'));
    files.files().put(String("res/cdeck/over.xml"), std::string(cap + 1, 'x'));
    EXPECT_TRUE(resources.readFile(String("full.xml"), bytes));
    EXPECT_EQ(bytes.size(), cap);
    EXPECT_FALSE(resources.readFile(String("over.xml"), bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST_F(CdeckResourcesTest, KeptPicturesComeFromTheCacheUntilTheNextLoad) {
    SharedRef<Image> first;
    SharedRef<Image> second;
    // Not kept: decoded again on every call.
    resources.getImage(first, String("logo.png"), false);
    // The omitted third argument does not keep the picture either: the next call with true still
    // decodes, which brings imagesMade to 3.
    resources.getImage(second, String("logo.png"));
    ASSERT_TRUE(first);
    EXPECT_NE(first, second);
    EXPECT_EQ(drawing.imagesMade, 2);
    // Kept: the second call touches no file.
    resources.getImage(first, String("logo.png"), true);
    files.filesMade = 0;
    // Asking with false still uses a kept picture, and the cache ignores case: LOGO.png finds
    // logo.png.
    resources.getImage(second, String("LOGO.png"), false);
    EXPECT_EQ(first, second);
    EXPECT_EQ(files.filesMade, 0);
    EXPECT_EQ(drawing.imagesMade, 3);
    // A new pack: the picture is read again.
    EXPECT_TRUE(resources.load());
    // load() dropped the kept picture; filesMade was reset to 0, so the 1 below is this read
    // alone.
    resources.getImage(second, String("logo.png"), false);
    EXPECT_NE(first, second);
    EXPECT_EQ(files.filesMade, 1);
    // Nothing to decode, nothing kept.
    drawing.imagesDecode = false;
    // first still holds a picture, so finding it empty afterwards shows that the failed decode
    // cleared it.
    resources.getImage(first, String("a/b"), true);
    EXPECT_FALSE(first);
    resources.getImage(first, String(""), true);
    EXPECT_FALSE(first);
}

}  // namespace
}  // namespace kelvor
