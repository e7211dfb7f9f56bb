// The stand-in's files family: where device paths lead, the open dispositions and share mode,
// positions, sizes and cuts, folders, deleting and the two renames, and the module name.
#include <windows.h>

#include "tests/support/TempDeviceFolder.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Works with two host folders: root_, which KELVOR_ROOT names and which stands for the program's
// own folder, and device_, whose files folder takes the other device paths.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the real name over the six X's, so pattern has to be a writable string
        // and is copied to root_ only afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvor-files-XXXXXX");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        setenv("KELVOR_ROOT", root_.c_str(), 1);
    }
    void TearDown() override {
        // The variable belongs to the whole process; left set, it would point later tests at a
        // folder that is gone.
        unsetenv("KELVOR_ROOT");
        std::filesystem::remove_all(root_);
    }

    // Reads through the host's file system and not the functions under test, so it shows what
    // really reached the disk. A missing file reads as empty too.
    static std::string read(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    static HANDLE open(const char16_t* path, DWORD access, DWORD disposition, DWORD share = 0) {
        return CreateFileW(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    }
    // A failed ASSERT in here ends only this helper; the calling test goes on.
    static void write(HANDLE file, const std::string& text) {
        DWORD written = 0;
        ASSERT_TRUE(
            WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
        ASSERT_EQ(written, text.size());
    }

    kelvor::TempDeviceFolder device_;
    std::string root_;
};

TEST_F(FilesTest, DevicePathsLeadToTheProgramRootOrTheDevicesFiles) {
    struct Case {
        const char16_t* path;
        const char* where;  // nullptr: refused
    };
    // Letter case and the kind of slash make no difference. "Kelvor Navigator Two" begins like the
    // program's folder but is a different one, so the whole folder name has to match. A step up
    // with "..", a relative path and a colon in the name are refused.
    const Case cases[] = {
        {u"\\Program Files\\Kelvor Navigator\\a.txt", "root/a.txt"},
        {u"\\program files\\KELVOR NAVIGATOR/a.txt", "root/a.txt"},
        {u"\\Program Files\\Kelvor Navigator Two\\a.txt",
         "files/Program Files/Kelvor Navigator Two/a.txt"},
        {u"\\My Documents\\a.txt", "files/My Documents/a.txt"},
        {u"\\Program Files\\Kelvor Navigator\\..\\a.txt", nullptr},
        {u"a.txt", nullptr},
        {u"\\Program Files\\Kelvor Navigator\\a.txt:stream", nullptr},
    };
    // Opening a file does not create its folders, so they have to exist beforehand.
    std::filesystem::create_directories(device_.path() + "/files/My Documents");
    std::filesystem::create_directories(device_.path() +
                                        "/files/Program Files/Kelvor Navigator Two");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where == nullptr ? "refused" : c.where);
        const HANDLE file = open(c.path, GENERIC_WRITE, CREATE_ALWAYS);
        if (c.where == nullptr) {
            EXPECT_EQ(file, INVALID_HANDLE_VALUE);
            continue;
        }
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        write(file, "x");
        EXPECT_TRUE(CloseHandle(file));
        const std::string where(c.where);
        // "root/a.txt" loses its first four characters, and "/a.txt" is appended to root_.
        const std::string path =
            where.rfind("root/", 0) == 0 ? root_ + where.substr(4) : device_.path() + "/" + where;
        EXPECT_EQ(read(path), "x");
        // The first two cases lead to the same file; removing it makes the second create its own.
        std::filesystem::remove(path);
    }
}

TEST_F(FilesTest, DispositionsAccessAndSharing) {
    const char16_t* path = u"\\Program Files\\Kelvor Navigator\\f";
    EXPECT_EQ(open(path, GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(open(u"\\Program Files\\Kelvor Navigator\\no\\f", GENERIC_WRITE, CREATE_ALWAYS),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    HANDLE file = open(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The failed open before left ERROR_PATH_NOT_FOUND, so this shows that creating the file
    // resets the error.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    write(file, "0123456789");
    // Share mode 0: nobody else opens it, whatever they ask for.
    EXPECT_EQ(open(path, GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);

    EXPECT_EQ(SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
    EXPECT_EQ(SetFilePointer(file, -2, nullptr, FILE_CURRENT), 2u);
    // The file has 10 bytes, so this would land at -10. The refused move leaves the position at 2,
    // and that is where SetEndOfFile then cuts the file.
    EXPECT_EQ(SetFilePointer(file, -20, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_TRUE(SetEndOfFile(file));
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(file, &high), 2u);
    EXPECT_EQ(high, 0u);
    EXPECT_TRUE(CloseHandle(file));

    file = open(path, GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buffer[8] = {};
    DWORD got = 9;
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(std::string(buffer, got), "01");
    // Reading at the end succeeds with zero bytes; it is not an error.
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(got, 0u);  // the end
    DWORD written = 5;
    EXPECT_FALSE(WriteFile(file, "x", 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Cutting needs write access just as writing does, so the file still holds "01" afterwards.
    EXPECT_FALSE(SetEndOfFile(file));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(read(root_ + "/f"), "01");

    // CREATE_ALWAYS empties it and says it was there.
    file = open(path, GENERIC_WRITE, CREATE_ALWAYS);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(read(root_ + "/f"), "");
}

TEST_F(FilesTest, FoldersAttributesDeletingAndRenaming) {
    const char16_t* folder = u"\\Program Files\\Kelvor Navigator\\data";
    EXPECT_EQ(GetFileAttributesW(folder), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(CreateDirectoryW(u"\\Program Files\\Kelvor Navigator\\x\\y", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(CreateDirectoryW(folder, nullptr));
    EXPECT_FALSE(CreateDirectoryW(folder, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(GetFileAttributesW(folder), FILE_ATTRIBUTE_DIRECTORY);
    // DeleteFileW is for files only; the folder stays and is used below.
    EXPECT_FALSE(DeleteFileW(folder));

    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // next call touches it.
    std::ofstream(root_ + "/data/a") << "a";
    std::ofstream(root_ + "/data/b") << "b";
    const char16_t* a = u"\\Program Files\\Kelvor Navigator\\data\\a";
    const char16_t* b = u"\\Program Files\\Kelvor Navigator\\data\\b";
    const char16_t* c = u"\\Program Files\\Kelvor Navigator\\data\\c";
    EXPECT_EQ(GetFileAttributesW(a), FILE_ATTRIBUTE_NORMAL);
    // MoveFileW never replaces; DeleteAndRenameFile only replaces.
    EXPECT_FALSE(MoveFileW(a, b));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // The file to be replaced comes first and its replacement second. With no c there is nothing
    // to replace, so the call fails and a stays. The next call puts a's content into b, and the
    // name a is gone.
    EXPECT_FALSE(DeleteAndRenameFile(c, a));
    EXPECT_TRUE(DeleteAndRenameFile(b, a));
    EXPECT_EQ(read(root_ + "/data/b"), "a");
    EXPECT_EQ(GetFileAttributesW(a), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(MoveFileW(b, c));
    EXPECT_EQ(read(root_ + "/data/c"), "a");
    EXPECT_TRUE(DeleteFileW(c));
    EXPECT_FALSE(DeleteFileW(c));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, TheModuleNameIsTheProgramsOnTheDevice) {
    WCHAR name[MAX_PATH] = {};
    const std::u16string expected = u"\\Program Files\\Kelvor Navigator\\KelvorNav.exe";
    // The returned length leaves out the terminator.
    EXPECT_EQ(GetModuleFileNameW(nullptr, name, MAX_PATH), expected.size());
    EXPECT_EQ(std::u16string(name), expected);
    WCHAR small[8] = {};
    // Eight places hold seven characters and the terminator. A cut name returns the size of the
    // buffer, so the error code is what tells it from a name that fits.
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 8), 8u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(small), expected.substr(0, 7));
}

}  // namespace
