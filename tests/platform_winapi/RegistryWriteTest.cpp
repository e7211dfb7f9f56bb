/*
 * Changes the registry through the Windows calls and checks the result twice: by reading it back
 * through new handles, and as the exact text of registry.txt. A successful change is in the file
 * when the call returns, with the whole tree written in one regular form. A refused change must
 * leave the file as it was, byte for byte. The last test has several processes write at once, so
 * each change must build on what the others have stored.
 */
#include <windows.h>

#include "tests/support/TempDeviceFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvor {
namespace {

// Holds a number and binary data beside the texts, so that a rewrite caused by some other change
// can be seen to keep them. The parents of GPSSerial have no header here, and the roots stand in
// another order than in the stored form.
const char* const kTree =
    "[HKEY_LOCAL_MACHINE\\Drivers\\BuiltIn\\GPSSerial]\n"
    "\"Prefix\"=\"COM\"\n"
    "\"Index\"=dword:00000004\n"
    "\"Blob\"=hex:01,a0,ff\n"
    "[HKEY_LOCAL_MACHINE\\Empty]\n"
    "[HKEY_CURRENT_USER\\Software]\n"
    "\"\"=\"say \\\"hi\\\" \\\\ bye\"\n";

class RegistryWriteTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(device_.write("registry.txt", kTree)); }

    // Reads the file itself and not through the registry calls, so it shows what is really stored.
    // A missing file gives an empty string.
    std::string stored() const {
        std::ifstream file(device_.path() + "/registry.txt");
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    TempDeviceFolder device_;
};

LONG setText(HKEY key, const char16_t* name, const std::u16string& text) {
    // The size is in bytes and includes the NUL that c_str provides: "x" is 2 units, so 4 bytes.
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}

// Opens a handle of its own for each read, so it sees the stored tree and not one that an earlier
// handle holds. The two markers tell a missing key from a missing or non-text value.
std::u16string readText(HKEY root, const char16_t* path, const char16_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return u"<no key>";
    }
    char16_t buffer[64] = {};
    DWORD size = sizeof buffer;
    DWORD type = REG_NONE;
    const LONG read =
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS && type == REG_SZ ? std::u16string(buffer) : u"<no value>";
}

TEST_F(RegistryWriteTest, CreatedKeysAndTextsAreStoredAndTheRestKeptAsItWas) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    // None of the three names on the path exists yet; one call creates them all.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{X}\\InprocServer32", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // A null name sets the key's default value, which the file writes with an empty name.
    ASSERT_EQ(setText(key, nullptr, u"/lib/a \"b\".so"), ERROR_SUCCESS);
    // The key reads its own change at once; the text is stored with one NUL unit.
    char16_t buffer[32] = {};
    DWORD size = sizeof buffer;
    ASSERT_EQ(RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer),
                               &size),
              ERROR_SUCCESS);
    // The text has 13 units, and the NUL makes 14.
    EXPECT_EQ(size, 14u * sizeof(char16_t));
    ASSERT_EQ(setText(key, u"Name", u"Πλοήγηση"), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // Another case finds the same key, and the stored text below still has the name as it was
    // first written.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"clsid\\{x}", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);

    EXPECT_EQ(readText(HKEY_CLASSES_ROOT, u"CLSID\\{X}\\InprocServer32", nullptr),
              u"/lib/a \"b\".so");
    EXPECT_EQ(readText(HKEY_CLASSES_ROOT, u"CLSID\\{X}\\InprocServer32", u"Name"), u"Πλοήγηση");
    // The roots come in a fixed order, and each key has its own header, parents before their
    // subkeys, so Drivers and BuiltIn now have lines that they lacked. Quotes and backslashes are
    // escaped again.
    EXPECT_EQ(stored(),
              "[HKEY_CLASSES_ROOT\\CLSID]\n"
              "[HKEY_CLASSES_ROOT\\CLSID\\{X}]\n"
              "[HKEY_CLASSES_ROOT\\CLSID\\{X}\\InprocServer32]\n"
              "\"\"=\"/lib/a \\\"b\\\".so\"\n"
              "\"Name\"=\"Πλοήγηση\"\n"
              "[HKEY_CURRENT_USER\\Software]\n"
              "\"\"=\"say \\\"hi\\\" \\\\ bye\"\n"
              "[HKEY_LOCAL_MACHINE\\Drivers]\n"
              "[HKEY_LOCAL_MACHINE\\Drivers\\BuiltIn]\n"
              "[HKEY_LOCAL_MACHINE\\Drivers\\BuiltIn\\GPSSerial]\n"
              "\"Prefix\"=\"COM\"\n"
              "\"Index\"=dword:00000004\n"
              "\"Blob\"=hex:01,a0,ff\n"
              "[HKEY_LOCAL_MACHINE\\Empty]\n");
}

TEST_F(RegistryWriteTest, DeletingAKeyTakesItsSubkeysAndValues) {
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn"), ERROR_SUCCESS);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn\\GPSSerial", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    // Only the last key on the path goes, with all below it; its parent stays.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Drivers", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn"), ERROR_FILE_NOT_FOUND);
    // An empty path would mean the root itself, which cannot be deleted.
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u""), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryWriteTest, RefusedChangesLeaveTheStoredTreeAlone) {
    const std::string before = stored();
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Empty", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    const DWORD number = 4;
    struct Case {
        const char* what;
        LONG result;
        LONG expected;
    };
    const char16_t odd[] = u"ab";
    HKEY none = nullptr;
    // The calls are made here, while the array is filled; the loop only compares results. The
    // stored text is checked after all five, so none of them may have changed it.
    const Case cases[] = {
        {"a number", RegSetValueExW(key, u"N", 0, REG_DWORD,
                                    reinterpret_cast<const BYTE*>(&number), sizeof number),
         ERROR_NOT_SUPPORTED},
        {"a line break in the text", setText(key, u"T", u"a\nb"), ERROR_INVALID_PARAMETER},
        {"a line break in the name", setText(key, u"T\r", u"a"), ERROR_INVALID_PARAMETER},
        {"an odd byte count",
         RegSetValueExW(key, u"T", 0, REG_SZ, reinterpret_cast<const BYTE*>(odd), 3),
         ERROR_INVALID_PARAMETER},
        {"an empty name inside the path",
         RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"a\\\\b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                         &none, nullptr),
         ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result, c.expected);
    }
    EXPECT_EQ(stored(), before);

    // A key deleted behind an open handle is not brought back by a change through it.
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Empty"), ERROR_SUCCESS);
    // The handle itself is still valid, hence this code and not ERROR_INVALID_HANDLE.
    EXPECT_EQ(setText(key, u"T", u"a"), ERROR_KEY_DELETED);
    RegCloseKey(key);

    // A stored tree that cannot be read is not written over.
    ASSERT_TRUE(device_.write("registry.txt", "not a registry\n"));
    // A root can be written to directly, without opening it first. Here the file must be read
    // before the change can be added, and that fails.
    EXPECT_EQ(setText(HKEY_LOCAL_MACHINE, u"T", u"a"), ERROR_BADDB);
    EXPECT_EQ(stored(), "not a registry\n");
}

TEST_F(RegistryWriteTest, ProcessesWritingAtOnceLoseNoneOfEachOthersValues) {
    constexpr int kProcesses = 4;
    constexpr int kValues = 25;
    pid_t children[kProcesses];
    for (int p = 0; p < kProcesses; ++p) {
        // Each child writes 25 names of its own, from "0_0" to "3_24". As no two are alike, a
        // process that stored an outdated tree would drop another's values and lower the count at
        // the end.
        children[p] = fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0) {
            bool ok = true;
            for (int v = 0; v < kValues; ++v) {
                const std::string name = std::to_string(p) + "_" + std::to_string(v);
                // After the first failure no more values are written, and the exit code reports
                // it.
                ok = ok && setText(HKEY_LOCAL_MACHINE, std::u16string(name.begin(), name.end()).c_str(),
                                   u"x") == ERROR_SUCCESS;
            }
            // Leaves at once, so the child runs neither the fixture's teardown nor the rest of the
            // tests.
            _exit(ok ? 0 : 1);
        }
    }
    for (const pid_t child : children) {
        int status = 0;
        // All children must have ended before the values are counted.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    HKEY root = nullptr;
    // A null path opens the root itself.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &root), ERROR_SUCCESS);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(root, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    // The root had no values in the starting tree, so the count is exactly 4 * 25 = 100.
    EXPECT_EQ(values, static_cast<DWORD>(kProcesses * kValues));
    RegCloseKey(root);
}

}  // namespace
}  // namespace kelvor
