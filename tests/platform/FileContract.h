// The file behaviour the core relies on, as cases that every services object's files pass:
// each suite that includes this instantiates FileTest with its own FileBackend values.
#pragma once

#include "foundation/String.h"
#include "platform/File.h"
#include "platform/SysServices.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace kelvor {

// A services object whose files the cases run on. onDisk: its files lie below root, where
// the cases also look; keep holds whatever the services need to live.
struct FileBackend {
    const char* name;
    bool onDisk;
    // Builds the services for one test. What it stores in keep is held by the fixture until after
    // the services are destroyed.
    std::unique_ptr<SysServices> (*make)(const std::string& root, std::shared_ptr<void>& keep);
};

// Test names show the backend's name.
inline void PrintTo(const FileBackend& backend, std::ostream* out) { *out << backend.name; }

// Each test gets its own services object from the backend's maker, and on disk its own temporary
// folder. The helpers put and get go through the same File interface that is under test, so the
// cases run unchanged on files in memory.
class FileTest : public ::testing::TestWithParam<FileBackend> {
protected:
    void SetUp() override {
        if (GetParam().onDisk) {
            // The root is a folder inside the temporary one, not the temporary one itself. A name
            // that climbs one level out then lands in base_, where a case can look for it and
            // TearDown removes it.
            std::string pattern = (std::filesystem::temp_directory_path() / "kelvor-file-XXXXXX");
            // mkdtemp replaces the X characters in the buffer it is given, so pattern holds the
            // real folder name only after this call.
            ASSERT_NE(mkdtemp(pattern.data()), nullptr);
            base_ = pattern;
            std::filesystem::create_directory(base_ / "root");
        }
        // Without a disk base_ is empty and the maker receives just "root".
        services_ = GetParam().make((base_ / "root").string(), keep_);
        ASSERT_NE(services_, nullptr);
    }

    void TearDown() override {
        // base_ is set only once the folder exists, so a backend without a disk, or a failed
        // mkdtemp, leaves nothing to remove.
        if (!base_.empty()) {
            std::filesystem::remove_all(base_);
        }
    }

    std::unique_ptr<File> newFile() {
        // EXPECT is used because the ASSERT macros return without a value and do not compile in a
        // function that returns one.
        std::unique_ptr<File> file = services_->CreateFile();
        EXPECT_NE(file, nullptr);
        return file;
    }

    // A failed ASSERT leaves only this helper: the test is marked as failed, but its next
    // statement still runs.
    void put(const char* name, const std::string& content) {
        std::unique_ptr<File> file = newFile();
        ASSERT_TRUE(file->open(String(name), File::kCreateOrEmpty));
        ASSERT_TRUE(file->write(content.data(), static_cast<int32_t>(content.size())));
        ASSERT_TRUE(file->close());
    }

    // The whole content, or nothing when the file cannot be opened for reading.
    std::optional<std::string> get(const char* name) {
        std::unique_ptr<File> file = newFile();
        if (!file->open(String(name), File::kRead)) {
            return std::nullopt;
        }
        std::string content;
        // Seven bytes make longer contents take several reads: the 14 characters of
        // "old-contentnew" arrive as 7 and 7, and a third read tells the end.
        char buffer[7];
        int32_t count = 0;
        while ((count = file->read(buffer, sizeof buffer)) > 0) {
            content.append(buffer, static_cast<size_t>(count));
        }
        // The loop also stops at 0, so this insists that the end is told by -1.
        EXPECT_EQ(count, -1);
        return content;
    }

    std::filesystem::path base_;
    // Must stay declared before services_: members are destroyed in reverse order, so what the
    // services rely on goes after them.
    std::shared_ptr<void> keep_;
    std::unique_ptr<SysServices> services_;
};

TEST_P(FileTest, OpenModes) {
    struct Case {
        const char* existing;  // nullptr: no file
        int32_t mode;
        bool opens;
        // Separate from opens, because a file opened with kRead opens but still refuses the write.
        bool writes;
        const char* after;  // nullptr: still no file
    };
    const Case cases[] = {
        {nullptr, File::kRead, false, false, nullptr},
        {nullptr, File::kRewrite, false, false, nullptr},
        {nullptr, File::kCreate, false, false, nullptr},  // create counts only with write
        {nullptr, File::kAppend, false, false, nullptr},
        {nullptr, File::kCreateOrEmpty, true, true, "new"},
        {nullptr, File::kAppendOrCreate, true, true, "new"},
        {"old-content", File::kRead, true, false, "old-content"},
        {"old-content", File::kRewrite, true, true, "new"},
        {"old-content", File::kCreateOrEmpty, true, true, "new"},
        {"old-content", File::kAppendOrCreate, true, true, "old-contentnew"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << index << " mode " << c.mode);
        // Each case has a file name of its own, such as data/mode0, so none sees what an earlier
        // one left.
        const std::string name = "data/mode" + std::to_string(index++);
        if (c.existing != nullptr) {
            put(name.c_str(), c.existing);
        }
        std::unique_ptr<File> file = newFile();
        ASSERT_EQ(file->open(String(name.c_str()), c.mode), c.opens);
        EXPECT_EQ(file->write("new", 3), c.writes);
        // The answer is not checked, since some cases have no open file at this point.
        file->close();
        EXPECT_EQ(get(name.c_str()),
                  c.after == nullptr ? std::nullopt : std::optional<std::string>(c.after));
    }
}

TEST_P(FileTest, ReadsToTheEndThenAnswersMinusOne) {
    put("res/pack.bin", "0123456789");
    std::unique_ptr<File> file = newFile();
    ASSERT_TRUE(file->open(String("res/pack.bin"), File::kRead));
    EXPECT_EQ(file->getSize(), 10);
    char buffer[16];
    // Of the 10 bytes the first read takes 4. The second asks for 16 and gets the 6 that are left,
    // and only the third answers -1.
    EXPECT_EQ(file->read(buffer, 4), 4);
    EXPECT_EQ(file->read(buffer, 16), 6);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(file->read(buffer, 16), -1);
    // A negative count is answered like the end of the file.
    EXPECT_EQ(file->read(buffer, -1), -1);
    EXPECT_TRUE(file->close());
    // Once closed, the object answers as one without a file: a second close fails, and size and
    // read give -1.
    EXPECT_FALSE(file->close());
    EXPECT_EQ(file->getSize(), -1);
    EXPECT_EQ(file->read(buffer, 4), -1);

    put("res/empty.bin", "");
    // The same object can be opened again after a close. An empty file has size 0, yet its first
    // read already answers -1, not 0.
    ASSERT_TRUE(file->open(String("res/empty.bin"), File::kRead));
    EXPECT_EQ(file->getSize(), 0);
    EXPECT_EQ(file->read(buffer, 4), -1);
}

TEST_P(FileTest, MakesMissingFoldersAndTakesEitherSeparator) {
    // The name mixes both separators and is read back with slashes only, so both spellings must
    // lead to the same file.
    put("data\\deep\\er/file.bin", "x");
    EXPECT_EQ(get("data/deep/er/file.bin"), "x");
    if (GetParam().onDisk) {
        EXPECT_TRUE(std::filesystem::is_directory(base_ / "root/data/deep/er"));
    }
    // A read does not make folders.
    std::unique_ptr<File> file = newFile();
    EXPECT_FALSE(file->open(String("absent/file.bin"), File::kRead));
    if (GetParam().onDisk) {
        EXPECT_FALSE(std::filesystem::exists(base_ / "root/absent"));
    }
}

TEST_P(FileTest, RefusesNamesOutsideTheRoot) {
    // One level up, up again from inside a folder, the same with a backslash, and an absolute
    // path.
    for (const char* name : {"../escape", "data/../../escape", "..\\escape", "/tmp/escape"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<File> file = newFile();
        EXPECT_FALSE(file->open(String(name), File::kCreateOrEmpty));
        EXPECT_FALSE(services_->RenameFile(String("data/x"), String(name)));
        // Deleting a missing file answers true, so false here means that the name itself was
        // refused.
        EXPECT_FALSE(services_->DeleteFile(String(name)));
    }
    if (GetParam().onDisk) {
        // Both "../escape" and "data/../../escape" would end here if they were followed, since the
        // root is base_/root.
        EXPECT_FALSE(std::filesystem::exists(base_ / "escape"));
    }
}

TEST_P(FileTest, RenameReplacesAnExistingFile) {
    put("data/settings", "old");
    put("data/settings.tmp", "new");
    // The target is spelled with a backslash, so renaming has to treat separators as opening does.
    EXPECT_TRUE(services_->RenameFile(String("data/settings.tmp"), String("data\\settings")));
    EXPECT_EQ(get("data/settings"), "new");
    EXPECT_EQ(get("data/settings.tmp"), std::nullopt);

    // A missing source changes nothing.
    EXPECT_FALSE(services_->RenameFile(String("data/settings.tmp"), String("data/settings")));
    EXPECT_EQ(get("data/settings"), "new");
}

TEST_P(FileTest, DeleteCountsAMissingFileAsGone) {
    put("data/audit", "x");
    EXPECT_TRUE(services_->DeleteFile(String("data/audit")));
    EXPECT_EQ(get("data/audit"), std::nullopt);
    // The second call finds no file and still succeeds, so callers need not check for the file
    // first.
    EXPECT_TRUE(services_->DeleteFile(String("data/audit")));
}

TEST_P(FileTest, WriteNeedsAFileOpenForWriting) {
    std::unique_ptr<File> file = newFile();
    EXPECT_FALSE(file->write("x", 1));
    ASSERT_TRUE(file->open(String("data/log"), File::kCreateOrEmpty));
    // A negative length is refused even though the file is open for writing, while a length of 0
    // succeeds.
    EXPECT_FALSE(file->write("x", -1));
    EXPECT_TRUE(file->write("", 0));
    EXPECT_TRUE(file->write("abc", 3));
    // Opening again closes the first file; the new one starts empty.
    ASSERT_TRUE(file->open(String("data/log"), File::kRewrite));
    EXPECT_EQ(file->getSize(), 0);
}

// GoogleTest builds the test names from this, so each backend's name has to be unique within its
// suite and made of letters and digits.
inline std::string fileBackendName(const ::testing::TestParamInfo<FileBackend>& info) {
    return info.param.name;
}

}  // namespace kelvor
