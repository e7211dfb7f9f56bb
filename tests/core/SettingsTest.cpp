/*
 * Exercises Settings through its public calls while its files live in fake file services, so tests
 * can inspect or plant the stored bytes. Two files are covered: a tagged settings file and a
 * registration identity file. Round trips save with one Settings object and load with a second
 * that shares the same services and configuration, so a match must have come from the file.
 * Byte-level tests write input with ItemWriter or take a saved file apart with layoutOf, which
 * does its own tag walk instead of calling the loader. Tests of derived values first fill a
 * CustomizationDefaults or a fake device, then construct Settings and query it.
 */
#include "core/Settings.h"

#include "core/CustomizationDefaults.h"
#include "core/SessionConfig.h"
#include "foundation/ByteStream.h"
#include "tests/core/ItemWriter.h"
#include "tests/support/FakeDeviceServices.h"
#include "tests/support/FakeFileServices.h"
#include "tests/support/FakeSysServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelvor {
namespace {

using Bytes = std::vector<uint8_t>;

// Both paths have to equal the ones Settings itself opens, because the tests plant and read files
// under these names behind its back.
const char* const kSettingsPath = "data/settings";
const char* const kRmsIdPath = "data/rmsid";

// A null String becomes "<null>", so an expectation of "" also proves that the value is empty and
// not null.
std::string text(const String& s) { return s.isNull() ? "<null>" : s.toMultiByte().get(); }

// Applies customization items written by build to config.
void customize(CustomizationDefaults& config, const std::function<void(ItemWriter&)>& build) {
    // The stream is a run of item numbers, each followed by its value. applyCustomizationItem has
    // to consume exactly that value, or the next readInt starts in the wrong place. A failed
    // ASSERT leaves only this function, and the calling test goes on with a partly filled config.
    ItemWriter writer;
    build(writer);
    const Bytes bytes = writer.bytes();
    ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    while (stream.available() > 0) {
        int32_t item = 0;
        ASSERT_EQ(stream.readInt(item), ByteStream::kOk);
        ASSERT_TRUE(config.applyCustomizationItem(item, stream)) << item;
    }
}

// Returns the encoded fix as plain bytes, so that a test can place it inside a hand-written file
// with raw().
Bytes fixBytes(const GpsFix& fix) {
    ByteStream stream(64);
    EXPECT_EQ(fix.writeTo(stream), ByteStream::kOk);
    return Bytes(stream.readPointer(), stream.readPointer() + stream.available());
}

// The fields get differing values and the longitude is negative, so swapped fields or a lost sign
// would show after a round trip.
GpsFix sampleFix() {
    GpsFix fix;
    fix.latitude = 52123456;
    fix.longitude = -1234567;
    fix.speed = 123;
    fix.course = 270;
    fix.satellites = 7;
    fix.timeOfDay = 3600000;
    fix.stamp = 99;
    fix.status = GpsFix::kStatusValid;
    return fix;
}

// A tag is stored without a length or type, so a reader must know the shape of its value to find
// where the next tag begins.
enum class Kind { kString, kByte, kCount, kFix, kConnection };

// How each tag is stored, as the file format gives it.
Kind kindOf(int32_t tag) {
    // A new tag that isn't a single byte needs a case here. Otherwise it falls to the default, one
    // byte is read, and the rest of its value is taken for the next tag.
    switch (tag) {
        case 0:
        case 1:
        case 2:
        case 24:
        case 34:
        case 35:
        case 40:
        case 41:
        case 45:
            return Kind::kString;
        case 4:
        case 8:
        case 13:
        case 33:
            return Kind::kCount;
        case 15:
            return Kind::kFix;
        case 30:
            return Kind::kConnection;
        default:
            return Kind::kByte;
    }
}

// The tags of a version-101 file in file order, with the raw value of each one-byte tag.
struct FileLayout {
    int32_t version = 0;
    std::vector<int32_t> order;
    // Filled for one-byte tags alone, so at() throws for a string, count, fix or connection tag.
    // If a tag is repeated, the last value stays.
    std::map<int32_t, int32_t> bytes;
};

// Reads the four-byte version, then pairs of four-byte tag and value until the bytes run out. For
// example 0 0 0 101, 0 0 0 9, 1 gives version 101, order {9} and bytes {9: 1}. Failures are
// recorded without stopping the test, and the caller gets what was read so far.
FileLayout layoutOf(const Bytes& file) {
    FileLayout layout;
    ByteStream s(file.data(), static_cast<int32_t>(file.size()));
    EXPECT_EQ(s.readInt(layout.version), ByteStream::kOk);
    while (s.available() > 0) {
        int32_t tag = -1;
        EXPECT_EQ(s.readInt(tag), ByteStream::kOk);
        layout.order.push_back(tag);
        int32_t status = ByteStream::kOk;
        switch (kindOf(tag)) {
            case Kind::kString: {
                String t;
                status = s.readString(t);
                break;
            }
            case Kind::kCount: {
                int32_t v = 0;
                status = s.readInt(v);
                break;
            }
            case Kind::kFix: {
                GpsFix f;
                status = f.readFrom(s);
                break;
            }
            case Kind::kConnection: {
                ConnectionId id;
                status = id.readFrom(s);
                break;
            }
            case Kind::kByte: {
                uint8_t b = 0;
                status = s.readByte(b);
                // Kept raw, before the loader's rules apply, so a test can tell what was written
                // from what a load makes of it.
                layout.bytes[tag] = b;
                break;
            }
        }
        // After a value that did not read, the start of the next tag is unknown, so the walk ends.
        // This break leaves the while loop, as the switch is already closed.
        if (status != ByteStream::kOk) {
            ADD_FAILURE() << "cut after tag " << tag;
            break;
        }
    }
    return layout;
}

// googletest builds a new fixture for each test, so no file or customization item carries over
// from one test to the next.
class SettingsTest : public ::testing::Test {
protected:
    // The fake services object is passed twice, once as file services and once as system services.
    // Objects made within one test share it, so a second make() acts like a restart that finds the
    // files of the first. The configuration is shared too, so customize has to come first when
    // construction should see the items.
    std::unique_ptr<Settings> make() {
        return std::make_unique<Settings>(config, services, services, &device);
    }
    Bytes file(const char* path) { return services.files().bytes(String(path)); }
    // Replaces the stored bytes directly, without Settings knowing, which is how damaged or old
    // files are set up.
    void put(const char* path, const Bytes& bytes) { services.files().put(String(path), bytes); }

    FakeSysServices services;
    FakeDeviceServices device;
    CustomizationDefaults config;
};

// A new object counts as changed before anything is set, so its first save writes a file even when
// it holds nothing but defaults.
TEST_F(SettingsTest, DefaultsOfEveryTag) {
    const auto settings = make();
    EXPECT_TRUE(settings->isDirty());
    const std::map<int32_t, int32_t> values = {
        {3, 0},  {4, 0},  {5, 0},  {6, 0},  {7, 0},  {8, 1},  {9, 1},  {11, 0},
        {12, 1}, {13, 0}, {14, 0}, {18, 0}, {19, 0}, {20, 1}, {21, 0}, {22, 4},
        {23, 1}, {25, 0}, {26, 0}, {27, 0}, {28, 1}, {29, 1}, {31, 1}, {32, 1},
        {33, 0}, {36, 0}, {37, 0}, {38, 0}, {39, 0}, {42, 0}, {43, 1}, {44, 0}};
    for (const auto& [tag, value] : values) {
        EXPECT_EQ(settings->value(tag), value) << "tag " << tag;
    }
    for (int32_t tag : {0, 1, 24, 40, 41}) {
        EXPECT_EQ(text(settings->text(tag)), "") << "tag " << tag;
    }
    // Compared with configuration item 29 itself instead of a literal, so the test holds whatever
    // URL the configuration has by default.
    EXPECT_EQ(text(settings->text(2)), text(config.text(29)));
    EXPECT_EQ(text(settings->text(35)), "de");
    EXPECT_EQ(settings->storedFix(), GpsFix());
    // The fake platform provisions no access point, so no destination is chosen.
    EXPECT_TRUE(settings->connection().isNull());
    EXPECT_EQ(text(settings->clientVersion()), "4.57.42.01");
    EXPECT_EQ(text(settings->buildText()), "08");
    EXPECT_EQ(text(settings->projectName()), "base");
    EXPECT_TRUE(settings->copiedFlag());
    EXPECT_FALSE(settings->hasRegistration());
    // With no registration both halves read as -1, the same values that resetRmsId writes to the
    // identity file.
    EXPECT_EQ(settings->registrationHigh(), -1);
    EXPECT_EQ(settings->registrationLow(), -1);
}

// Each number here differs from its default, so a tag that was skipped on save or load would show
// up. 255 in tag 22 would come back as -1 if the byte were read as signed, and 0x12345678 in tag
// 33 exposes lost or reordered bytes.
TEST_F(SettingsTest, EveryTagSurvivesSaveAndLoad) {
    const auto saved = make();
    const std::map<int32_t, int32_t> values = {
        {3, 2},  {4, 0x1F}, {5, 7},  {6, 3},  {7, 1},  {8, 6},  {11, 1},   {12, 0},
        {13, 3}, {14, 1},   {18, 1}, {19, 1}, {20, 0}, {21, 1}, {22, 255}, {23, 0},
        {25, 1}, {26, 1},   {27, 1}, {28, 0}, {29, 0}, {31, 0}, {32, 0},   {33, 0x12345678},
        {36, 2}, {37, 1},   {38, 1}, {39, 1}, {42, 1}, {43, 0}, {44, 1}};
    for (const auto& [tag, value] : values) {
        saved->setValue(tag, value);
    }
    const std::map<int32_t, std::string> texts = {{0, "driver"},
                                                  {1, "second"},
                                                  {2, "http://example.test/vestrel/handset"},
                                                  {24, "note \xC3\xA9"},
                                                  {34, "he"},
                                                  {35, "fr"},
                                                  {40, "07"},
                                                  {41, "4.57.41.00"},
                                                  {45, "1123456789012"}};
    for (const auto& [tag, value] : texts) {
        saved->setText(tag, String(value.c_str()));
    }
    saved->setStoredFix(sampleFix());
    ConnectionId id;
    // Neighbouring bytes differ, so a shifted or shortened copy does not compare equal.
    for (int32_t i = 0; i < ConnectionId::kSize; ++i) {
        id.bytes()[i] = static_cast<uint8_t>(0xF0 + i);
    }
    saved->setConnection(id);
    ASSERT_TRUE(saved->save());
    EXPECT_FALSE(saved->isDirty());

    const auto loaded = make();
    EXPECT_TRUE(loaded->loadSettingsFile());
    EXPECT_FALSE(loaded->isDirty());
    for (const auto& [tag, value] : values) {
        EXPECT_EQ(loaded->value(tag), value) << "tag " << tag;
    }
    // Tag 9 is left out of the table above because it loads as 1 whatever the file holds.
    EXPECT_EQ(loaded->value(9), 1);
    for (const auto& [tag, value] : texts) {
        EXPECT_EQ(text(loaded->text(tag)), value) << "tag " << tag;
    }
    EXPECT_EQ(loaded->storedFix(), sampleFix());
    EXPECT_EQ(loaded->connection(), id);
}

// The exact tag order is part of the format being checked. Tags 37 and 38 sit between 30 and 18
// when they are present, which is why the expected list is kept as a head and a tail.
TEST_F(SettingsTest, FileOrderAndFixedValues) {
    const std::vector<int32_t> head = {0, 1,  2,  3,  32, 4,  33, 5,  6,  7,  8,
                                       9, 11, 12, 13, 14, 15, 16, 22, 23, 24, 30};
    const std::vector<int32_t> tail = {18, 28, 19, 20, 21, 26, 25, 27, 29, 31,
                                       34, 35, 36, 39, 40, 41, 42, 43, 44, 45};
    {
        // A new object is dirty, so this save writes a complete file without any value being set.
        const auto settings = make();
        ASSERT_TRUE(settings->save());
        const FileLayout layout = layoutOf(file(kSettingsPath));
        std::vector<int32_t> expected = head;
        expected.insert(expected.end(), {37, 38});
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(layout.version, 101);
        EXPECT_EQ(layout.order, expected);
        EXPECT_EQ(layout.bytes.at(9), 1);
        EXPECT_EQ(layout.bytes.at(16), 0);
    }
    // Without traffic features 37 and 38 are not saved; without items 3 and 82 tags 18 and 20
    // are written as 1 and read as 0.
    customize(config, [](ItemWriter& w) { w.int32(2).byte(0).int32(3).byte(0).int32(82).byte(0); });
    // Constructed after the items were applied. Its save replaces the file from the block above,
    // so the layout read next is entirely its own.
    const auto settings = make();
    ASSERT_TRUE(settings->save());
    const FileLayout layout = layoutOf(file(kSettingsPath));
    std::vector<int32_t> expected = head;
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(layout.order, expected);
    EXPECT_EQ(layout.bytes.at(18), 1);
    EXPECT_EQ(layout.bytes.at(20), 1);
    // The same file holds 1 for both tags, so the zeros seen below come from the loader's rule and
    // not from the stored bytes.
    const auto loaded = make();
    EXPECT_TRUE(loaded->loadSettingsFile());
    EXPECT_EQ(loaded->value(18), 0);
    EXPECT_EQ(loaded->value(20), 0);
}

// Version 100 has no tags: 16 values follow in the fixed order 0 to 15. After three strings come
// byte 1 for tag 3, int 4 for tag 4, byte 2 for tag 5 and so on. The place of tag 9 holds 0 and
// still loads as 1, the place of tag 10 is read past, and the fix comes last as tag 15.
TEST_F(SettingsTest, ReadsTheOldFormat) {
    GpsFix fix = sampleFix();
    ItemWriter w;
    w.int32(100).str("old user").str("u2").str("http://old.test/vestrel/handset");
    w.byte(1).int32(4).byte(2).byte(1).byte(1).int32(5).byte(0).byte(1).byte(1).byte(0);
    w.int32(3).byte(1).raw(fixBytes(fix));
    put(kSettingsPath, w.bytes());

    const auto settings = make();
    EXPECT_TRUE(settings->loadSettingsFile());
    EXPECT_EQ(text(settings->text(0)), "old user");
    EXPECT_EQ(text(settings->text(1)), "u2");
    EXPECT_EQ(text(settings->text(2)), "http://old.test/vestrel/handset");
    const std::map<int32_t, int32_t> values = {{3, 1},  {4, 4}, {5, 2},  {6, 1},  {7, 1},
                                               {8, 5},  {9, 1}, {11, 1}, {12, 0}, {13, 3},
                                               {14, 1}, {22, 4}};  // 22 is not in the old form
    for (const auto& [tag, value] : values) {
        EXPECT_EQ(settings->value(tag), value) << "tag " << tag;
    }
    EXPECT_EQ(settings->storedFix(), fix);
    // The file itself is left as it was until the next save.
    EXPECT_EQ(file(kSettingsPath), w.bytes());
}

// Each row is a well-formed version 101 file, so loading must succeed even where a value is
// changed or dropped. In the row with tags 10 and 16, the 2 that follows in tag 22 arrives only if
// exactly one byte was consumed for each of them. A file with just the version is valid too and
// leaves the defaults, such as 4 in tag 22.
TEST_F(SettingsTest, GoodFilesAndTheRulesOfSingleTags) {
    const struct {
        const char* name;
        std::function<void(ItemWriter&)> build;  // after the version
        // Written as configuration items 3 and 82, which decide whether a stored 1 in tags 18 and
        // 20 is kept or read as 0.
        bool item3;
        bool item82;
        int32_t tag;
        int32_t expected;
    } cases[] = {
        {"route choice 7 loads as 0", [](ItemWriter& w) { w.int32(3).byte(7); }, true, true, 3, 0},
        {"route choice 2 stays", [](ItemWriter& w) { w.int32(3).byte(2); }, true, true, 3, 2},
        {"tag 9 always loads as 1", [](ItemWriter& w) { w.int32(9).byte(0); }, true, true, 9, 1},
        {"tag 18 kept with item 3", [](ItemWriter& w) { w.int32(18).byte(1); }, true, true, 18, 1},
        {"tag 18 is 0 without item 3", [](ItemWriter& w) { w.int32(18).byte(1); }, false, true, 18,
         0},
        {"tag 20 is 0 without item 82", [](ItemWriter& w) { w.int32(20).byte(1); }, true, false, 20,
         0},
        {"tags 10 and 16 read and dropped",
         [](ItemWriter& w) { w.int32(10).byte(1).int32(16).byte(9).int32(22).byte(2); }, true, true,
         22, 2},
        {"any order, the last of a repeated tag wins",
         [](ItemWriter& w) { w.int32(44).byte(1).int32(8).int32(2).int32(8).int32(6); }, true, true,
         8, 6},
        {"only the version", [](ItemWriter&) {}, true, true, 22, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Files and configuration are new for each row, so a row cannot see the file or the items
        // of the one before.
        FakeFileServices files;
        CustomizationDefaults configuration;
        customize(configuration, [&c](ItemWriter& w) {
            w.int32(3).byte(c.item3 ? 1 : 0).int32(82).byte(c.item82 ? 1 : 0);
        });
        ItemWriter w;
        w.int32(101);
        c.build(w);
        files.files().put(String(kSettingsPath), w.bytes());
        Settings settings(configuration, files, services, &device);
        EXPECT_TRUE(settings.loadSettingsFile());
        EXPECT_EQ(settings.value(c.tag), c.expected);
    }
}

TEST_F(SettingsTest, AFileWithoutTheGpsSettingLoadsItEmpty) {
    // Files written before the GPS setting was kept end at tag 44.
    ItemWriter w;
    // A file may end after any complete value. Tags that it lacks do not make it malformed, so the
    // load still returns true.
    w.int32(101).int32(44).byte(1);
    put(kSettingsPath, w.bytes());
    const auto settings = make();
    EXPECT_TRUE(settings->loadSettingsFile());
    EXPECT_EQ(text(settings->text(Settings::kTagGpsSetting)), "");
}

// Whatever the damage, loadSettingsFile returns false, resets memory to the defaults and writes a
// new file. The rows cover counts that don't fit: a string length of 8 with two characters
// present, two leftover bytes where a four-byte tag would start, and tag 45 with one byte where a
// two-byte string length belongs. Tag 17 is refused, unlike tags 10 and 16, which are read and
// dropped.
TEST_F(SettingsTest, MalformedFilesAreReplacedByTheDefaults) {
    const struct {
        const char* name;
        // Separates a file that does not exist from one that exists with no bytes. Both fail to
        // load, but only the existing one is put aside.
        bool present;
        std::function<void(ItemWriter&)> build;
    } cases[] = {
        {"missing", false, [](ItemWriter&) {}},
        {"empty", true, [](ItemWriter&) {}},
        {"cut version", true,
         [](ItemWriter& w) {
             w.raw({0, 0, 0});
         }},
        {"unknown version", true, [](ItemWriter& w) { w.int32(102).int32(0).str("x"); }},
        {"tag 17", true, [](ItemWriter& w) { w.int32(101).int32(0).str("x").int32(17).byte(0); }},
        {"tag 45", true, [](ItemWriter& w) { w.int32(101).int32(0).str("x").int32(45).byte(0); }},
        {"negative tag", true, [](ItemWriter& w) { w.int32(101).int32(-1).byte(0); }},
        {"value cut inside", true,
         [](ItemWriter& w) {
             w.int32(101).int32(0).raw({0x00, 0x08, 'a', 'b'});
         }},
        {"fix cut inside", true, [](ItemWriter& w) { w.int32(101).int32(15).int32(1).int32(2); }},
        {"leftover bytes", true,
         [](ItemWriter& w) {
             w.int32(101).int32(0).str("x").raw({0, 0});
         }},
        {"old form with fewer than 16 values", true,
         [](ItemWriter& w) { w.int32(100).str("x").str("y").str("z").byte(1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFileServices files;
        if (c.present) {
            ItemWriter w;
            c.build(w);
            files.files().put(String(kSettingsPath), w.bytes());
        }
        Settings settings(config, files, services, &device);
        // Set before loading, so the empty text expected below shows that a failed load clears
        // what was in memory.
        settings.setText(0, String("kept in memory"));
        // Must be copied before the load, which replaces the file under this path.
        const Bytes damaged = files.files().bytes(String(kSettingsPath));
        EXPECT_FALSE(settings.loadSettingsFile());
        // The file that did not read is kept aside whole.
        const String aside = String(String(kSettingsPath), FileServices::kBadSuffix);
        EXPECT_EQ(files.files().contains(aside), c.present);
        EXPECT_EQ(files.files().bytes(aside), damaged);
        EXPECT_EQ(text(settings.text(0)), "");
        EXPECT_EQ(settings.value(22), 4);
        // Nothing is pending, because the load has already stored the defaults.
        EXPECT_FALSE(settings.isDirty());
        // The defaults are written back at once, in the current form.
        const Bytes rewritten = files.files().bytes(String(kSettingsPath));
        ASSERT_GE(rewritten.size(), 4u);
        EXPECT_EQ(layoutOf(rewritten).version, 101);
        // A second object reads the rewritten file without trouble, so the failure does not repeat
        // at the next start.
        Settings again(config, files, services, &device);
        EXPECT_TRUE(again.loadSettingsFile());
    }
}

// save also returns false when there is nothing to write, so false alone does not mean that
// writing failed; isDirty tells the two apart.
TEST_F(SettingsTest, SavesOnlyWhenChanged) {
    const auto settings = make();
    ASSERT_TRUE(settings->save());
    // With the file gone, a needless write would be visible as the file coming back.
    ASSERT_TRUE(services.files().remove(String(kSettingsPath)));
    EXPECT_FALSE(settings->save());
    EXPECT_FALSE(services.files().contains(String(kSettingsPath)));
    settings->setValue(7, 0);  // unchanged: still nothing to save
    EXPECT_FALSE(settings->isDirty());
    settings->setValue(7, 1);
    EXPECT_TRUE(settings->save());
    EXPECT_TRUE(services.files().contains(String(kSettingsPath)));
}

// A save that fails must lose neither side: the old file keeps its bytes, and the object stays
// dirty so that a later save tries again.
TEST_F(SettingsTest, FailedSaveKeepsThePreviousFileAndTheChanges) {
    const auto settings = make();
    settings->setText(0, String("before"));
    ASSERT_TRUE(settings->save());
    const Bytes before = file(kSettingsPath);
    // The full list of names is compared later, so a temporary file left by either the failed or
    // the repeated save would be noticed.
    const std::vector<std::string> names = services.files().names();

    settings->setText(0, String("after"));
    services.files().setWritesFail(true);
    EXPECT_FALSE(settings->save());
    EXPECT_TRUE(settings->isDirty());
    EXPECT_EQ(file(kSettingsPath), before);
    EXPECT_EQ(services.files().names(), names);  // no half-written file left behind

    services.files().setWritesFail(false);
    EXPECT_TRUE(settings->save());
    const auto loaded = make();
    EXPECT_TRUE(loaded->loadSettingsFile());
    EXPECT_EQ(text(loaded->text(0)), "after");
    EXPECT_EQ(services.files().names(), names);
}

// The text in tag 0 lies at the start of the file and survives the cut, yet it reads as empty
// afterwards. Values read before the error are not kept.
TEST_F(SettingsTest, CutFileLoadsAsDefaults) {
    const auto settings = make();
    settings->setText(0, String("driver"));
    ASSERT_TRUE(settings->save());
    Bytes cut = file(kSettingsPath);
    // The cut has to land inside a tag or a value, since a file that ends between two tags loads
    // normally. Keep this in mind when a change alters the length of the saved file.
    cut.resize(cut.size() / 2);
    put(kSettingsPath, cut);
    const auto loaded = make();
    EXPECT_FALSE(loaded->loadSettingsFile());
    EXPECT_EQ(text(loaded->text(0)), "");
}

// The identity file holds version 100, the high and low halves as four big-endian bytes each, then
// a two-byte length and the text. A low half of 0x80000001 has its top bit set, which checks that
// a negative number is stored and read back unchanged.
TEST_F(SettingsTest, RegistrationIdentity) {
    const auto settings = make();
    settings->setRegistration(0x01020304, static_cast<int32_t>(0x80000001u), String("id-7"));
    ASSERT_TRUE(settings->saveRmsId());
    EXPECT_EQ(file(kRmsIdPath),
              (Bytes{0, 0, 0, 100, 1, 2, 3, 4, 0x80, 0, 0, 1, 0, 4, 'i', 'd', '-', '7'}));
    const auto loaded = make();
    EXPECT_TRUE(loaded->loadRmsId());
    EXPECT_TRUE(loaded->hasRegistration());
    EXPECT_EQ(loaded->registrationHigh(), 0x01020304);
    EXPECT_EQ(loaded->registrationLow(), static_cast<int32_t>(0x80000001u));
    EXPECT_EQ(text(loaded->registrationText()), "id-7");

    // resetRmsId writes the cleared identity at once, without a call to saveRmsId: both halves as
    // FF bytes, which is -1, and a text of length 0.
    EXPECT_TRUE(loaded->resetRmsId());
    EXPECT_FALSE(loaded->hasRegistration());
    EXPECT_EQ(file(kRmsIdPath),
              (Bytes{0, 0, 0, 100, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}));
}

// A missing or unreadable identity makes loadRmsId return false and store the cleared form itself.
// Version 101 is refused here although the settings file uses it, as the two files number their
// versions separately. The last row promises five characters and holds one.
TEST_F(SettingsTest, MalformedIdentityIsClearedAndWrittenBack) {
    const Bytes cleared = {0, 0, 0, 100, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
    const struct {
        const char* name;
        bool present;
        Bytes bytes;
    } cases[] = {
        {"missing", false, {}},
        {"wrong version", true, {0, 0, 0, 101, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0}},
        {"cut half", true, {0, 0, 0, 100, 0, 0, 0, 1, 0, 0}},
        {"cut text", true, {0, 0, 0, 100, 0, 0, 0, 1, 0, 0, 0, 2, 0, 5, 'a'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFileServices files;
        if (c.present) {
            files.files().put(String(kRmsIdPath), c.bytes);
        }
        Settings settings(config, files, services, &device);
        // Stale values are put in first, so that the -1 and empty results show that memory was
        // cleared as well as the file.
        settings.setRegistration(5, 6, String("stale"));
        EXPECT_FALSE(settings.loadRmsId());
        EXPECT_EQ(settings.registrationHigh(), -1);
        EXPECT_EQ(settings.registrationLow(), -1);
        EXPECT_EQ(text(settings.registrationText()), "");
        EXPECT_EQ(files.files().bytes(String(kRmsIdPath)), cleared);
    }
}

// load returns true when both files read well. Once the identity file is removed it returns false,
// although the settings file is still intact.
TEST_F(SettingsTest, LoadReadsBothFiles) {
    const auto saved = make();
    saved->setRegistration(1, 2, String("r"));
    ASSERT_TRUE(saved->saveRmsId());
    saved->setText(0, String("u"));
    ASSERT_TRUE(saved->save());
    const auto loaded = make();
    EXPECT_TRUE(loaded->load());
    EXPECT_EQ(loaded->registrationLow(), 2);
    EXPECT_EQ(text(loaded->text(0)), "u");
    ASSERT_TRUE(services.files().remove(String(kRmsIdPath)));
    EXPECT_FALSE(make()->load());
}

// Language, voice and server URL as the configuration and the device decide them.
TEST_F(SettingsTest, DerivedFromConfigurationAndDevice) {
    // Shared by the rows that choose from the device's language index. The lambda that captures it
    // by reference is run in the loop below, so it must stay in scope until then.
    const std::function<void(ItemWriter&)> byList = [](ItemWriter& w) {
        w.int32(32).int32(0).int32(78).byte(0);  // the device's language, as the list allows
    };
    const struct {
        const char* name;
        std::function<void(ItemWriter&)> items;
        // The index the fake device reports: here 2 leads to English, 4 to French and 7 to
        // Spanish, while -1 means none and 16 lies past the table.
        int32_t languageIndex;
        const char* imsi;  // kind 9 entry; nullptr for none
        const char* language;
        // False when the language is a fallback or no choice is offered. The row where mode 1
        // forces item 22 expects true with the same "de", so the text alone does not tell the two
        // apart.
        bool found;
        const char* serverUrl;  // nullptr: configuration item 29
    } cases[] = {
        {"no device language: item 22", [](ItemWriter&) {}, -1, nullptr, "de", false, nullptr},
        {"index past the table: item 22", byList, 16, nullptr, "de", false, nullptr},
        {"English takes the list's regional form", byList, 2, nullptr, "enuk", true, nullptr},
        {"a code missing from the list: item 22", byList, 0, nullptr, "de", false, nullptr},
        {"Spanish takes esmx", byList, 7, nullptr, "esmx", true, nullptr},
        {"Spanish takes the list's first match",
         [&byList](ItemWriter& w) {
             byList(w);
             w.int32(31).int32(3).str("fr").str("es").str("esmx");
         },
         7, nullptr, "es", true, nullptr},
        {"language mode 1 forces item 22", [](ItemWriter& w) { w.int32(78).byte(0); }, 4, nullptr,
         "de", true, nullptr},
        {"by network: UK", [](ItemWriter&) {}, 4, "234150123456789", "enuk", true, nullptr},
        {"by network: elsewhere", [](ItemWriter&) {}, 4, "208011234567890", "fr", true, nullptr},
        {"no language choice", [](ItemWriter& w) { w.int32(12).byte(0); }, 2, nullptr, "", false,
         nullptr},
        {"UK network takes the second URL",
         [](ItemWriter& w) {
             w.int32(34).str("http://uk.test/v").int32(33).str("http://3.test/v");
         },
         -1, "235000000000000", "de", false, "http://uk.test/v"},
        {"other network takes the third URL",
         [](ItemWriter& w) {
             w.int32(34).str("http://uk.test/v").int32(33).str("http://3.test/v");
         },
         -1, "208000000000000", "de", false, "http://3.test/v"},
        {"UK network without a second URL takes the third",
         [](ItemWriter& w) { w.int32(34).str("").int32(33).str("http://3.test/v"); }, -1,
         "234000000000000", "de", false, "http://3.test/v"},
        {"NA is no URL", [](ItemWriter&) {}, -1, "234000000000000", "de", false, nullptr},
        {"not chosen by country",
         [](ItemWriter& w) {
             w.int32(17).byte(0).int32(34).str("http://uk.test/v").int32(33).str("http://3.test/v");
         },
         -1, "234000000000000", "de", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CustomizationDefaults configuration;
        customize(configuration, [&c](ItemWriter& w) {
            // The common items go in before those of the row, so a row can add to them. "it" in
            // item 23 differs from the "de" of item 22, which shows that tag 35 does not take its
            // value from item 22.
            w.int32(29).str("http://primary.test/vestrel/handset").int32(23).str("it");
            c.items(w);
        });
        FakeDeviceServices phone;
        phone.languageIndex = c.languageIndex;
        // An entry of another kind comes first, so the lookup has to go by kind and not take the
        // first entry.
        phone.identityEntries.push_back(DeviceEntry{7, String("350000000000000")});
        if (c.imsi != nullptr) {
            phone.identityEntries.push_back(DeviceEntry{9, String(c.imsi)});
        }
        Settings settings(configuration, services, services, &phone);
        EXPECT_EQ(text(settings.text(34)), c.language);
        EXPECT_EQ(settings.languageFound(), c.found);
        EXPECT_EQ(text(settings.text(35)), "it");
        EXPECT_EQ(text(settings.text(2)),
                  c.serverUrl != nullptr ? c.serverUrl : "http://primary.test/vestrel/handset");
    }
}

// The device pointer may be null: the language then comes from item 22, and the network does not
// count as UK.
TEST_F(SettingsTest, WithoutDeviceServices) {
    customize(config, [](ItemWriter& w) { w.int32(78).byte(0); });
    Settings settings(config, services, services, nullptr);
    EXPECT_EQ(text(settings.text(34)), "de");
    EXPECT_FALSE(settings.isUkNetwork());
}

// The first entry of kind 9 decides, by a prefix of 234 or 235. "235" alone is long enough and
// "23" is not. In the last row 208 comes first, so the 234 after it has no effect.
TEST_F(SettingsTest, UkNetworkFromTheSubscriberIdentity) {
    const struct {
        std::vector<DeviceEntry> entries;
        bool uk;
    } cases[] = {
        {{}, false},
        {{{9, String("234100000000000")}}, true},
        {{{7, String("350000000000000")}, {9, String("235")}}, true},
        {{{9, String("208100000000000")}}, false},
        {{{9, String("310100000000000")}}, false},
        {{{10, String("234100000000000")}}, false},
        {{{9, String(u"")}}, false},
        {{{9, String("23")}}, false},
        {{{9, String("208100000000000")}, {9, String("234100000000000")}}, false},
    };
    int32_t i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(i++);
        // Set before make(), so a new object meets these entries and nothing remembered from an
        // earlier row can affect the answer.
        device.identityEntries = c.entries;
        EXPECT_EQ(make()->isUkNetwork(), c.uk);
    }
}

// Tags 18, 33, 37 and 38 start at 0 and are not set here, so their new values come from
// applyConfigurationDefaults. Tag 42 goes the other way, from 1 back to 0.
TEST_F(SettingsTest, ConfigurationDefaultsFollowOtherTags) {
    const auto settings = make();
    settings->setValue(25, 1);
    settings->setValue(26, 1);
    settings->setValue(27, 1);
    settings->setValue(42, 1);
    settings->applyConfigurationDefaults();
    EXPECT_EQ(settings->value(37), 1);
    EXPECT_EQ(settings->value(38), 1);
    EXPECT_EQ(settings->value(18), 1);
    EXPECT_EQ(settings->value(33), 7);
    EXPECT_EQ(settings->value(42), 0);
    // A reset keeps 25, 26 and 27.
    settings->resetToDefaults();
    EXPECT_EQ(settings->value(25), 1);
    EXPECT_EQ(settings->value(26), 1);
    EXPECT_EQ(settings->value(27), 1);

    // The configuration changes after Settings was constructed and the next call still follows it.
    // Settings reads the caller's object at that moment, so the object has to outlive it.
    customize(config, [](ItemWriter& w) { w.int32(3).byte(0); });
    settings->applyConfigurationDefaults();
    EXPECT_EQ(settings->value(18), 0);
}

// Text id 400 stores 0 in tag 21 and other ids store 1. An unrelated id such as 12 is therefore
// read back as 401, not as 12.
TEST_F(SettingsTest, TextIdsOfTheDisplayModeAndRouteParameters) {
    const auto settings = make();
    const struct {
        int32_t setTo;
        int32_t stored;
        int32_t textId;
    } modes[] = {{400, 0, 400}, {401, 1, 401}, {12, 1, 401}};
    for (const auto& m : modes) {
        settings->setModeByTextId(m.setTo);
        EXPECT_EQ(settings->value(21), m.stored) << m.setTo;
        EXPECT_EQ(settings->getModeTextId(), m.textId) << m.setTo;
        EXPECT_TRUE(settings->isDirty());
    }
    // The sign of the whole number decides, not single bits: -3 has low bits set and still gives
    // 440, while 1 and 7 give 457.
    for (auto [mask, textId] :
         std::vector<std::pair<int32_t, int32_t>>{{0, 440}, {-3, 440}, {1, 457}, {7, 457}}) {
        settings->setValue(33, mask);
        EXPECT_EQ(settings->getRouteParamsTextId(), textId) << mask;
    }
}

// The parameter arrives as text and is accepted from 0 to 3. "4", "-1", "x" and a missing
// parameter all end at 1, the value given to item 25 here.
TEST_F(SettingsTest, RestoreDefaultsTakesTheUnitsFromServerParameter14) {
    customize(config, [](ItemWriter& w) { w.int32(25).byte(1); });
    const struct {
        const char* param;  // nullptr: not sent
        int32_t units;
    } cases[] = {{"2", 2}, {"0", 0}, {"3", 3}, {"4", 1}, {"-1", 1}, {"x", 1}, {nullptr, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.param != nullptr ? c.param : "none");
        SessionConfig session(config);
        if (c.param != nullptr) {
            // Ids and values are parallel arrays in which equal positions belong together. Both
            // are moved into the session and must not be used afterwards.
            CountedArray<int16_t> ids(1);
            CountedArray<String> values(1);
            ids[0] = 14;
            values[0] = String(c.param);
            session.setServerParams(std::move(ids), std::move(values));
        }
        const auto settings = make();
        // Starts from 2, so the rows that expect another number show a real change. The save then
        // clears the dirty flag, which leaves restoreDefaults to set it again.
        settings->setValue(6, 2);
        ASSERT_TRUE(settings->save());
        settings->restoreDefaults(session);
        EXPECT_EQ(settings->value(6), c.units);
        EXPECT_TRUE(settings->isDirty());
    }
}

// The fake refuses to provision unless told otherwise. The failure clears the destination and
// marks the settings dirty, so the next save stores the cleared choice too.
TEST_F(SettingsTest, FailedConnectionChoiceClearsTheDestination) {
    const auto settings = make();
    ConnectionId id;
    // One byte other than zero is enough to make the id differ from the null connection.
    id.bytes()[0] = 7;
    settings->setConnection(id);
    ASSERT_TRUE(settings->save());
    EXPECT_FALSE(settings->applyConnectionChoice());
    EXPECT_TRUE(settings->connection().isNull());
    EXPECT_TRUE(settings->isDirty());
}

// A successful choice leaves the destination as it was, but still marks the settings dirty after
// the save above had cleared the flag.
TEST_F(SettingsTest, ConnectionChoiceThatSucceedsKeepsTheDestination) {
    const auto settings = make();
    ConnectionId id;
    id.bytes()[0] = 7;
    settings->setConnection(id);
    ASSERT_TRUE(settings->save());
    services.provisionSucceeds = true;
    EXPECT_TRUE(settings->applyConnectionChoice());
    EXPECT_EQ(settings->connection(), id);
    // Calling back() on an empty container is undefined, so an empty list has to stop the test
    // here.
    ASSERT_FALSE(services.provisioned.empty());
    EXPECT_EQ(services.provisioned.back(), id);  // the platform was handed the choice
    EXPECT_TRUE(settings->isDirty());
}

}  // namespace
}  // namespace kelvor
