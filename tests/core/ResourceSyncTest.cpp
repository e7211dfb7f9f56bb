/*
 * Checks ResourceSync over a fake file service: the small version files that say which pack is
 * held, and the resource files copied out of a server's answer. Version calls report no errors: an
 * unusable file reads as an empty version and a failed write is silent. Writing a resource file
 * answers false instead. Both kinds of file are replaced whole, so a write that breaks off leaves
 * the old content in place.
 */
#include "core/ResourceSync.h"

#include "foundation/ByteStream.h"
#include "tests/support/FakeFileServices.h"
#include "tests/support/FaultyFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvor {
namespace {

using Bytes = std::vector<uint8_t>;

// Null becomes a visible "<null>", so a comparison with the empty string fails on a null result
// instead of hiding it.
std::u16string text(const String& s) {
    return s.isNull() ? u"<null>" : std::u16string(s.chars(), static_cast<size_t>(s.length()));
}

class ResourceSyncTest : public ::testing::Test {
protected:
    FakeFileServices services;
    // Built from services, so it must stay declared after it.
    ResourceSync sync{services};
};

TEST_F(ResourceSyncTest, VersionFileHoldsOneStringThatReadsBack) {
    sync.writeVersion(String("sounds"), String("2.7\xC3\xA9"));
    // Two length bytes, high byte first, then the text. The length counts bytes, not characters:
    // "2.7" and an accented e are four characters but five bytes, because the last one takes two.
    EXPECT_EQ(services.files().bytes(String("res/sounds.ver")),
              (Bytes{0x00, 0x05, '2', '.', '7', 0xC3, 0xA9}));
    EXPECT_EQ(text(sync.readVersion(String("sounds"))), u"2.7\u00e9");
    // A newer version takes the whole file.
    sync.writeVersion(String("sounds"), String("3"));
    // The new content is shorter on purpose: three bytes replace seven, so an uncut file would
    // show leftovers.
    EXPECT_EQ(services.files().bytes(String("res/sounds.ver")), (Bytes{0x00, 0x01, '3'}));
}

TEST_F(ResourceSyncTest, UnusableVersionFilesReadAsNoVersion) {
    // The third case claims five bytes where only three follow. Each case must give an empty
    // string, not null, just like a pack that has no file.
    const struct {
        const char* label;
        Bytes bytes;
    } cases[] = {
        {"0 bytes", {}},
        {"one byte", {0x00}},
        {"length longer than the data", {0x00, 0x05, '1', '.', '0'}},
        {"empty string", {0x00, 0x00}},
    };
    for (const auto& c : cases) {
        services.files().put(String("res/poi.ver"), c.bytes);
        const String version = sync.readVersion(String("poi"));
        EXPECT_EQ(text(version), u"") << c.label;
    }
    EXPECT_EQ(text(sync.readVersion(String("images"))), u"") << "missing file";

    // A good version string at the front of a file longer than the longest string and its
    // length field is no version file either.
    Bytes oversized{0x00, 0x01, '1'};
    // Two length bytes can announce at most 65535 more, so 65537 is the largest size accepted. One
    // byte beyond that is refused although the front still reads as "1". At the limit it is read,
    // and the spaces after the string are ignored.
    oversized.resize(2 + 65535 + 1, ' ');
    services.files().put(String("res/poi.ver"), oversized);
    EXPECT_EQ(text(sync.readVersion(String("poi"))), u"") << "oversized";
    oversized.resize(2 + 65535);
    services.files().put(String("res/poi.ver"), oversized);
    EXPECT_EQ(text(sync.readVersion(String("poi"))), u"1") << "at the limit";
}

TEST_F(ResourceSyncTest, DeleteVersionRemovesTheFile) {
    sync.writeVersion(String("images"), String("1"));
    sync.deleteVersion(String("images"));
    EXPECT_FALSE(services.files().contains(String("res/images.ver")));
    sync.deleteVersion(String("images"));  // missing already: nothing to do
    EXPECT_EQ(text(sync.readVersion(String("images"))), u"");
}

TEST_F(ResourceSyncTest, FailedVersionWriteIsSilentAndLeavesNoVersion) {
    services.files().setWritesFail(true);
    sync.writeVersion(String("poi"), String("4"));
    // Switched back before reading, so that the result shows what the failed write left behind and
    // not a second fault.
    services.files().setWritesFail(false);
    EXPECT_EQ(text(sync.readVersion(String("poi"))), u"");
}

TEST_F(ResourceSyncTest, ResourceFileTakesBytesAtTheReadPositionWithoutMovingIt) {
    const Bytes answer = {9, 9, 'a', 'b', 'c', 'd', 7};
    ByteStream stream(answer.data(), static_cast<int32_t>(answer.size()));
    int8_t skipped = 0;
    // Two bytes are consumed, which puts the read position at 2, so the next four are "abcd" and
    // the final 7 must stay out of the file.
    ASSERT_EQ(stream.readByte(skipped), ByteStream::kOk);
    ASSERT_EQ(stream.readByte(skipped), ByteStream::kOk);

    // The older file is longer, so the four new bytes must replace it and not just overwrite its
    // front.
    services.files().put(String("res/s/a.mp3"), Bytes{1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_TRUE(sync.writeResourceFile(String("res/s/a.mp3"), stream, 4));
    EXPECT_EQ(services.files().bytes(String("res/s/a.mp3")), (Bytes{'a', 'b', 'c', 'd'}));
    // The caller has to move past the copied bytes itself before it reads on.
    EXPECT_EQ(stream.readPosition(), 2);

    // A count of zero is valid and still creates the file.
    EXPECT_TRUE(sync.writeResourceFile(String("res/empty.bin"), stream, 0));
    EXPECT_TRUE(services.files().contains(String("res/empty.bin")));
}

TEST_F(ResourceSyncTest, ResourceFileFailuresAreReported) {
    const Bytes answer = {'a', 'b', 'c'};
    ByteStream stream(answer.data(), static_cast<int32_t>(answer.size()));
    // More bytes than the stream holds, or a negative count: the file is not even opened.
    EXPECT_FALSE(sync.writeResourceFile(String("res/x.bin"), stream, 4));
    EXPECT_FALSE(sync.writeResourceFile(String("res/x.bin"), stream, -1));
    EXPECT_FALSE(services.files().contains(String("res/x.bin")));
    // A name the platform refuses.
    EXPECT_FALSE(sync.writeResourceFile(String("res/../data/settings"), stream, 3));
    // The refused name would lead out of the resource folder to the file that holds the settings.
    EXPECT_FALSE(services.files().contains(String("data/settings")));

    services.files().setWritesFail(true);
    EXPECT_FALSE(sync.writeResourceFile(String("res/x.bin"), stream, 3));
    services.files().setWritesFail(false);

    // Here no file object can be had at all, unlike the case above, where the write itself fails.
    services.createFileFails = true;
    EXPECT_FALSE(sync.writeResourceFile(String("res/x.bin"), stream, 3));
}

TEST(ResourceSyncNameTest, OnlyNamesThatStayInsideTheResourceFolderAreTaken) {
    // Checked by the sync itself, not left to a file store that may or may not refuse them.
    const struct {
        const char* name;
        bool taken;
    } cases[] = {
        {"i/logo.png", true},  {"a..b/c", true},   {"", false},
        {"/etc/x", false},     {"\\x", false},     {"C:x.bin", false},
        {"i/c:x", false},      {"../x", false},    {"i\\..\\x", false},
        {"i/..", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResourceSync::isResourceName(String(c.name)), c.taken) << c.name;
    }
}

TEST_F(ResourceSyncTest, ReplaceWholeKeepsTheOldPackAndVersionWhenAWriteFailsHalfWay) {
    const Bytes oldPack{1, 2, 3, 4, 5, 6, 7, 8};
    services.files().put(String("res/s/a.mp3"), oldPack);
    sync.writeVersion(String("sounds"), String("1"));
    const Bytes oldVersion = services.files().bytes(String("res/sounds.ver"));
    // Taken before the fault is set up, so that an extra file left by a broken write would show as
    // a new name.
    const std::vector<std::string> names = services.files().names();

    // Set only after the old pack and version were written normally; files made from here on break
    // off during the write.
    services.fileFactory = [this] {
        return std::make_unique<FaultyFile>(services.files(), FaultyFile::Fault::kHalfWrite);
    };
    const Bytes answer{'a', 'b', 'c', 'd', 'e', 'f'};
    ByteStream stream(answer.data(), static_cast<int32_t>(answer.size()));
    EXPECT_FALSE(sync.writeResourceFile(String("res/s/a.mp3"), stream, 6));
    sync.writeVersion(String("sounds"), String("2"));

    EXPECT_EQ(services.files().bytes(String("res/s/a.mp3")), oldPack);
    EXPECT_EQ(services.files().bytes(String("res/sounds.ver")), oldVersion);
    EXPECT_EQ(services.files().names(), names);  // no temporary file left behind
}

}  // namespace
}  // namespace kelvor
