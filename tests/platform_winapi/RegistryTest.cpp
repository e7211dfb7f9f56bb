/*
 * Checks how registry keys and values are read from the text file registry.txt in the device
 * folder, through the Windows calls and through the file reader directly. Most tests open a key by
 * path, then query or enumerate it and close it. Each open sees the file as it stands at that
 * moment, while an open handle stays with the tree it was opened in. A missing file counts as an
 * empty registry, whereas a malformed or oversized one makes the open fail with ERROR_BADDB.
 */
#include <windows.h>

#include "platform/winapi/src/RegistryFile.h"
#include "tests/support/TempDeviceFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace kelvor {
namespace {

// Drivers and BuiltIn have no header of their own and exist only as parts of longer paths. The
// text also mixes line endings, names one value twice, leaves Audio without values and gives
// Software a default value, each of which a test below relies on.
const char* const kTree =
    "; the GPS drivers\n"
    "[HKEY_LOCAL_MACHINE\\Drivers\\BuiltIn\\GPSSerial]\n"
    "\"Prefix\"=\"COM\"\n"
    "\"Index\"=dword:00000004\r\n"
    "\"Blob\"=hex:01,a0,ff\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Drivers\\BuiltIn\\Serial2]\n"
    "\"Quoted\"=\"say \\\"hi\\\" \\\\ bye\"\n"
    "\"Index\"=dword:1\n"
    "\"Index\"=dword:2\n"
    "[HKEY_LOCAL_MACHINE\\Drivers\\BuiltIn\\Audio]\n"
    "[HKEY_CURRENT_USER\\Software]\n"
    "\"\"=\"default\"\n";

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(device_.write("registry.txt", kTree)); }

    TempDeviceFolder device_;
};

std::u16string queryText(HKEY key, const char16_t* name) {
    char16_t buffer[64] = {};
    DWORD size = sizeof buffer;
    DWORD type = REG_NONE;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ) {
        return u"<none>";
    }
    // The size is in bytes and counts the NUL: "COM" comes as 8 bytes, and 8 / 2 - 1 leaves 3
    // units.
    return std::u16string(buffer, size / 2 - 1);
}

TEST_F(RegistryTest, OpensKeysByPathWithoutRegardToCase) {
    // One key in four spellings: with a leading backslash, without it, in another case, and with a
    // trailing backslash.
    const char16_t* paths[] = {u"\\Drivers\\BuiltIn\\GPSSerial", u"Drivers\\BuiltIn\\GPSSerial",
                               u"DRIVERS\\builtin\\gpsserial", u"Drivers\\BuiltIn\\GPSSerial\\"};
    for (const char16_t* path : paths) {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, 0, &key), ERROR_SUCCESS);
        EXPECT_EQ(queryText(key, u"prefix"), u"COM");
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }
}

TEST_F(RegistryTest, MissingKeysAndValuesAreNotFound) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"\\Drivers\\Missing", 0, 0, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    // The path holds two backslashes in a row. Unlike a leading or trailing one, the empty name
    // between them is not passed over, so no key matches.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Drivers\\\\BuiltIn", 0, 0, &key),
              ERROR_FILE_NOT_FOUND);
    // No section of the file names this root, yet it is a valid handle: the answer is a missing
    // key, not ERROR_INVALID_HANDLE.
    EXPECT_EQ(RegOpenKeyExW(HKEY_USERS, u"Drivers", 0, 0, &key), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn\\Audio", 0, 0, &key),
              ERROR_SUCCESS);
    DWORD size = 0;
    // The key exists but has no values, and a missing value gives the same code as a missing key.
    EXPECT_EQ(RegQueryValueExW(key, u"Prefix", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A closed handle is refused from then on, both for a second close and for a query.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExW(key, u"Prefix", nullptr, nullptr, nullptr, &size),
              ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, ValuesComeWithTypeAndSizeWithinTheCallersBytes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn\\GPSSerial", 0, 0, &key),
              ERROR_SUCCESS);
    DWORD type = REG_NONE;
    DWORD number = 0;
    // The size goes both ways: the room in the buffer on the way in, the bytes of the value on the
    // way out. It has to be set again before each query, as the last call has changed it.
    DWORD size = sizeof number;
    ASSERT_EQ(
        RegQueryValueExW(key, u"Index", nullptr, &type, reinterpret_cast<LPBYTE>(&number), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(number, 4u);

    BYTE bytes[8] = {};
    size = sizeof bytes;
    ASSERT_EQ(RegQueryValueExW(key, u"Blob", nullptr, &type, bytes, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    // The size has dropped from the 8 bytes offered to the 3 that the hex list holds.
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(bytes[0], 0x01);
    EXPECT_EQ(bytes[2], 0xff);

    // "COM" and its NUL: 8 bytes. Asking with no buffer gives the size; a buffer one byte
    // short is not written and gives the size too.
    size = 0;
    // With no buffer, a size of 0 on entry is a success and not ERROR_MORE_DATA.
    ASSERT_EQ(RegQueryValueExW(key, u"Prefix", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 8u);
    // Filled with x so that a write into the buffer which is too short would show.
    char16_t text[4] = {u'x', u'x', u'x', u'x'};
    size = 7;
    EXPECT_EQ(
        RegQueryValueExW(key, u"Prefix", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size),
        ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(text[0], u'x');
    // A buffer without a size is refused, since the call could not know how much it may write.
    EXPECT_EQ(
        RegQueryValueExW(key, u"Prefix", nullptr, &type, reinterpret_cast<LPBYTE>(text), nullptr),
        ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, EscapesLaterValuesAndTheDefaultValue) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn\\Serial2", 0, 0, &key),
              ERROR_SUCCESS);
    // In the file each quote and backslash inside the text has a backslash before it; each such
    // pair reads as one character.
    EXPECT_EQ(queryText(key, u"Quoted"), u"say \"hi\" \\ bye");
    DWORD number = 0;
    DWORD size = sizeof number;
    // Both lines for this value have a single digit, so a dword may have fewer than eight digits.
    ASSERT_EQ(
        RegQueryValueExW(key, u"Index", nullptr, nullptr, reinterpret_cast<LPBYTE>(&number), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(number, 2u);  // the later line replaces the earlier
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, 0, &key), ERROR_SUCCESS);
    // The default value is written with an empty name in the file, and a null name and an empty
    // one both reach it.
    EXPECT_EQ(queryText(key, nullptr), u"default");
    EXPECT_EQ(queryText(key, u""), u"default");
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, InfoAndEnumerationFollowTheWrittenOrder) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn", 0, 0, &key), ERROR_SUCCESS);
    DWORD subkeys = 0;
    DWORD longestSubkey = 0;
    // Starts at 9 so that the 0 must have been written by the call.
    DWORD values = 9;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &longestSubkey, nullptr,
                               &values, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    // Only direct subkeys count; the values inside them do not add to the count for BuiltIn.
    EXPECT_EQ(subkeys, 3u);
    EXPECT_EQ(longestSubkey, 9u);  // "GPSSerial"
    EXPECT_EQ(values, 0u);

    // The order of the file, not of the alphabet, which would put Audio first.
    const std::u16string expected[] = {u"GPSSerial", u"Serial2", u"Audio"};
    for (DWORD i = 0; i < 3; ++i) {
        char16_t name[16];
        // On entry the length is the room including the NUL, on return the name without it: 16
        // goes in and 9 comes back for "GPSSerial".
        DWORD length = 16;
        ASSERT_EQ(RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(std::u16string(name, length), expected[i]);
        EXPECT_EQ(name[length], 0);
    }
    char16_t name[9];
    DWORD length = 9;  // "GPSSerial" needs ten units with its NUL
    EXPECT_EQ(RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    length = 9;
    // Three subkeys have the indexes 0 to 2, so index 3 is the end. A caller can loop until this
    // code without asking for the count.
    EXPECT_EQ(RegEnumKeyExW(key, 3, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn\\GPSSerial", 0, 0, &key),
              ERROR_SUCCESS);
    DWORD longestName = 0;
    DWORD longestData = 0;
    // The data of the three values takes 8 bytes as text, 4 as a number and 3 as binary, so the
    // longest is 8. Results the caller does not want are passed as null.
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                               &longestName, &longestData, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, 3u);
    EXPECT_EQ(longestName, 6u);  // "Prefix"
    EXPECT_EQ(longestData, 8u);  // "COM" with its NUL
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, AnOpenKeyKeepsTheTreeItWasOpenedIn) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn\\GPSSerial", 0, 0, &key),
              ERROR_SUCCESS);
    // The new file has no Drivers key. The handle still answers from the old tree, and the open at
    // the end fails, which shows that it reads the new file.
    ASSERT_TRUE(device_.write("registry.txt", "[HKEY_LOCAL_MACHINE\\Other]\n"));
    EXPECT_EQ(queryText(key, u"Prefix"), u"COM");
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Drivers", 0, 0, &key), ERROR_FILE_NOT_FOUND);
}

TEST(RegistryFileTest, AMissingFileIsAnEmptyRegistry) {
    TempDeviceFolder device;
    HKEY key = nullptr;
    // ERROR_FILE_NOT_FOUND and not ERROR_BADDB: having no file is no damage.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Drivers", 0, 0, &key), ERROR_FILE_NOT_FOUND);
}

TEST(RegistryFileTest, AMalformedFileIsACorruptRegistry) {
    const char* const texts[] = {
        "\"Prefix\"=\"COM\"\n",                              // a value before any key
        "[HKEY_LOCAL_MACHINE\\Drivers\n",                    // no closing bracket
        "[HKEY_NOWHERE\\Drivers]\n",                         // no such root
        "[HKEY_LOCAL_MACHINE\\A\\\\B]\n",                    // an empty key name
        "[HKEY_LOCAL_MACHINE\\A]\n\"X\"=dword:123456789\n",  // nine hex digits
        "[HKEY_LOCAL_MACHINE\\A]\n\"X\"=dword:12g4\n",
        "[HKEY_LOCAL_MACHINE\\A]\n\"X\"=hex:01,2\n",
        "[HKEY_LOCAL_MACHINE\\A]\n\"X\"=hex:01,\n",
        "[HKEY_LOCAL_MACHINE\\A]\n\"X\"=\"open\n",
        "[HKEY_LOCAL_MACHINE\\A]\n\"X\"=\"a\\n\"\n",  // an unknown escape
        "[HKEY_LOCAL_MACHINE\\A]\n\"X\"=string\n",
        "[HKEY_LOCAL_MACHINE\\A]\nX=\"a\"\n",
    };
    // Several of these texts have a good header for key A before the bad line, and opening A still
    // fails: one bad line spoils the whole file.
    for (const char* text : texts) {
        TempDeviceFolder device;
        ASSERT_TRUE(device.write("registry.txt", text));
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"A", 0, 0, &key), ERROR_BADDB) << text;
    }
}

TEST(RegistryFileTest, TheFileIsReadIntoATextOfItsOwnSize) {
    TempDeviceFolder device;
    // Text left from before must be cleared when there is no file, not kept.
    std::string text = "before";
    ASSERT_TRUE(RegistryFile::readText(text));
    EXPECT_EQ(text, "");

    ASSERT_TRUE(device.write("registry.txt", kTree));
    ASSERT_TRUE(RegistryFile::readText(text));
    EXPECT_EQ(text, kTree);
    // Not a buffer of the largest file cut down to the text: no more than it is held.
    EXPECT_LT(text.capacity(), 4096u);

    // One long comment line of exactly the largest size: 1 for the semicolon, kMaxFileBytes - 2
    // for the x's and 1 for the line break.
    const std::string largest = ";" + std::string(RegistryFile::kMaxFileBytes - 2, 'x') + "\n";
    ASSERT_TRUE(device.write("registry.txt", largest));
    ASSERT_TRUE(RegistryFile::readText(text));
    EXPECT_EQ(text.size(), RegistryFile::kMaxFileBytes);
    // One byte over the limit is refused outright rather than cut off, and the open below reports
    // it as a corrupt registry.
    ASSERT_TRUE(device.write("registry.txt", largest + ";"));
    EXPECT_FALSE(RegistryFile::readText(text));
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"A", 0, 0, &key), ERROR_BADDB);
}

TEST(RegistryFileTest, AKeyOfManyValuesOrSubkeysReadsInTimeLinearInTheFile) {
    // A file of the largest size, half a key of 20000 values, half a key of 20000 subkeys, each
    // named again later in another case: a reader that looks each name up among those read
    // before spends minutes on it under the sanitizers, one that indexes them under a second.
    constexpr int kCount = 20000;
    std::string text = "[HKEY_LOCAL_MACHINE\\Values]\n";
    for (int i = 0; i < kCount; ++i) {
        text += "\"v" + std::to_string(i) + "\"=dword:" + std::to_string(i % 10) + "\n";
    }
    text += "\"V0\"=\"last\"\n";
    for (int i = 0; i < kCount; ++i) {
        text += "[HKEY_LOCAL_MACHINE\\Keys\\k" + std::to_string(i) + "]\n";
    }
    text += "[HKEY_LOCAL_MACHINE\\KEYS\\K7]\n\"in seven\"=hex:07\n";
    // Past the limit the test would no longer measure the parser on a file that can be read, so a
    // larger kCount needs a check here.
    ASSERT_LT(text.size(), RegistryFile::kMaxFileBytes);

    std::vector<RegistryKey> roots;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(RegistryFile::parse(text, roots));
    const auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_LT(spent, std::chrono::seconds(30));

    // The roots have fixed places in the vector, with HKEY_LOCAL_MACHINE at index 2. It has two
    // subkeys, Values and Keys, as KEYS is the same key as Keys.
    const RegistryKey& machine = roots[2];
    ASSERT_EQ(machine.subkeys.size(), 2u);
    const RegistryKey* values = machine.findSubkey(u"values");
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->values.size(), static_cast<size_t>(kCount));
    // A value named again takes the earlier one's place, with the later name and data.
    EXPECT_EQ(values->values[0].name, u"V0");
    // Text data is held as little-endian UTF-16 with its NUL: five units, ten bytes.
    EXPECT_EQ(values->values[0].data, (std::vector<uint8_t>{'l', 0, 'a', 0, 's', 0, 't', 0, 0, 0}));
    EXPECT_EQ(values->values[kCount - 1].name, u"v19999");
    // 19999 % 10 is 9, held as four bytes with the lowest first.
    EXPECT_EQ(values->values[kCount - 1].data, (std::vector<uint8_t>{9, 0, 0, 0}));
    const RegistryKey* keys = machine.findSubkey(u"Keys");
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(keys->subkeys.size(), static_cast<size_t>(kCount));
    // A key named again is the same key, under the name it was first written with.
    EXPECT_EQ(keys->subkeys[7]->name, u"k7");
    // The value written under KEYS\K7 has to land in k7, the eighth subkey.
    ASSERT_EQ(keys->subkeys[7]->values.size(), 1u);
    EXPECT_EQ(keys->subkeys[7]->values[0].data, std::vector<uint8_t>{7});
    EXPECT_TRUE(keys->subkeys[kCount - 1]->values.empty());
}

TEST(RegistryFileTest, KeyNamesAreLimitedTo255Units) {
    TempDeviceFolder device;
    const std::string longest(255, 'k');
    ASSERT_TRUE(device.write("registry.txt", "[HKEY_LOCAL_MACHINE\\" + longest + "]\n"));
    HKEY key = nullptr;
    // Widening char by char is right only because the name is plain ASCII, which also makes its
    // 255 bytes 255 units.
    const std::u16string name(longest.begin(), longest.end());
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, name.c_str(), 0, 0, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (name + u"k").c_str(), 0, 0, &key),
              ERROR_INVALID_PARAMETER);

    // A name of 256 units in a path is the caller's error, but in the file it makes the whole
    // registry corrupt, even for a caller who asks for a shorter name.
    ASSERT_TRUE(device.write("registry.txt", "[HKEY_LOCAL_MACHINE\\" + longest + "k]\n"));
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, name.c_str(), 0, 0, &key), ERROR_BADDB);
}

}  // namespace
}  // namespace kelvor
