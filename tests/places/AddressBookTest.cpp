/*
 * Checks the address book's file format, sorting, updates and recovery from bad files or failed
 * writes, all on a file system in memory. Books made by the fixture share that file system, so a
 * second book loaded later shows what the first really stored. Files built by hand, byte for byte,
 * stand in for older versions and damaged data. A book is loaded before it is changed; a change is
 * written at once, and isSaved() tells whether that write succeeded.
 */
#include "places/AddressBook.h"

#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/String.h"
#include "places/SavedLocation.h"
#include "tests/support/ui/FakeCore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvor {
namespace {

const String kPath(AddressBook::kPath);

std::string utf8(const String& text) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    return bytes ? std::string(bytes.get()) : std::string("<null>");
}

class AddressBookTest : public testing::Test {
protected:
    // A street place that tells itself by its third text.
    SharedRef<Location> street(const char* name) {
        auto place = std::make_unique<AppLocation>(core.richLocationContext(), 8);
        place->text1 = "GB--";
        place->text3 = name;
        return SharedRef<Location>(std::move(place));
    }

    // Id 0 stands for an entry without a server id. Such entries are added and never matched with
    // one another, so several can be in the book together.
    std::unique_ptr<SavedLocation> entry(const char* name, int64_t id = 0) {
        auto saved = std::make_unique<SavedLocation>(core.richLocationContext());
        saved->place = street(name);
        saved->name = name;
        saved->id = id;
        return saved;
    }

    // A file of that version (with a counter of 7 from 101), count and the given entries,
    // each written as entryVersion.
    std::vector<uint8_t> file(int32_t version, int32_t count,
                              const std::vector<std::pair<int32_t, const SavedLocation*>>& entries) {
        // The stream grows beyond this starting size; the test of the full book writes some 6 MB
        // through it.
        ByteStream stream(2048);
        EXPECT_EQ(stream.writeInt(version), ByteStream::kOk);
        // Version 100 has no counter, so its entry count follows the version directly.
        if (version > 100) {
            EXPECT_EQ(stream.writeInt(7), ByteStream::kOk);
        }
        // Written as given and not taken from the list, so a test can make a file whose count is
        // wrong.
        EXPECT_EQ(stream.writeInt(count), ByteStream::kOk);
        for (const auto& [entryVersion, e] : entries) {
            EXPECT_EQ(stream.writeInt(entryVersion), ByteStream::kOk);
            // An entry of version 1 has no id; later ones have it as two words, high first, ahead
            // of the texts.
            if (entryVersion != 1) {
                EXPECT_EQ(stream.writeInt(SavedLocation::highWord(e->id)), ByteStream::kOk);
                EXPECT_EQ(stream.writeInt(SavedLocation::lowWord(e->id)), ByteStream::kOk);
            }
            EXPECT_EQ(stream.writeString(e->name), ByteStream::kOk);
            EXPECT_EQ(stream.writeString(e->description), ByteStream::kOk);
            EXPECT_EQ(stream.writeString(e->phone), ByteStream::kOk);
            EXPECT_EQ(e->place->writeTo(stream, true, false), ByteStream::kOk);
        }
        const auto* p = stream.readPointer();
        return std::vector<uint8_t>(p, p + stream.available());
    }

    std::string names(const AddressBook& book) {
        std::string out;
        for (const auto& e : book.entries()) out += (out.empty() ? "" : " ") + utf8(e->name);
        return out;
    }

    // Each byte is widened to unsigned before it is shifted, because 0x80 moved up by 24 bits does
    // not fit a signed int.
    int32_t intAt(const std::vector<uint8_t>& bytes, size_t at) {
        return static_cast<int32_t>(static_cast<uint32_t>(bytes[at]) << 24 |
                                    static_cast<uint32_t>(bytes[at + 1]) << 16 |
                                    static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3]);
    }

    MemoryFileSystem& files() { return core.services.files(); }
    // Not loaded yet, so a test can prepare the file first.
    AddressBook fresh() { return AddressBook(core.services, core.richLocationContext()); }

    FakeCore core;
};

TEST_F(AddressBookTest, MissingFileBecomesAnEmptyOne) {
    AddressBook book = fresh();
    EXPECT_TRUE(book.load());
    EXPECT_EQ(book.count(), 0);
    // Loading creates the file: version 101, counter 0 and count 0, four bytes each.
    EXPECT_EQ(files().bytes(kPath), (std::vector<uint8_t>{0, 0, 0, 101, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(AddressBookTest, Version100IsWrittenBackAs101WithTheCounter) {
    const auto home = entry("Home", 5);
    files().put(kPath, file(100, 1, {{2, home.get()}}));
    AddressBook book = fresh();
    ASSERT_TRUE(book.load());
    // The old version holds no counter, so it starts at 0, while the entry's id is read as usual.
    EXPECT_EQ(book.nextId(), 0);
    ASSERT_EQ(names(book), "Home");
    EXPECT_EQ(book.entryAt(0)->id, 5);

    book.setNextId(9);
    ASSERT_TRUE(book.save());
    const auto bytes = files().bytes(kPath);
    EXPECT_EQ(intAt(bytes, 0), 101);
    EXPECT_EQ(intAt(bytes, 4), 9);
    AddressBook reread = fresh();
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(reread.nextId(), 9);
    EXPECT_TRUE(reread.entryAt(0)->equalsIgnoringId(*home, true));
}

TEST_F(AddressBookTest, FileForms) {
    const auto a = entry("A", 3);
    const auto b = entry("B", 4);
    std::vector<std::pair<int32_t, const SavedLocation*>> many;
    // The same entry 120 times over; the file needs the right number of entries, not different
    // ones.
    for (int i = 0; i < 120; ++i) many.push_back({2, a.get()});
    auto cut = file(101, 2, {{2, a.get()}, {2, b.get()}});
    // Takes the last three bytes, so the second entry is incomplete while the first is whole.
    cut.resize(cut.size() - 3);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool kept;  // the file reads; else it is deleted and the book is empty
        int32_t count;
        int64_t firstId;
    };
    // A count above 99 is lowered to 99 and a negative one is taken as 0, and both files stay.
    // When an entry is incomplete or absent the whole file is given up, so the cut file yields 0
    // entries and not 1. The first case expects id 0 although its entry was made with 3, since
    // version 1 does not store it.
    const Case cases[] = {
        {"entry version 1 has no id", file(101, 2, {{1, a.get()}, {2, b.get()}}), true, 2, 0},
        {"count 120 reads 99", file(101, 120, many), true, 99, 3},
        {"negative count", file(101, -4, {{2, a.get()}}), true, 0, 0},
        {"cut entry", cut, false, 0, 0},
        {"version 99", file(99, 0, {}), false, 0, 0},
        {"count beyond the bytes", file(101, 2, {{2, a.get()}}), false, 0, 0},
        {"empty file", {}, false, 0, 0},
    };
    const String aside("data/AddressBook.bad");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files().put(kPath, c.bytes);
        // Removes what an earlier case put aside, or a file that reads well would seem to have
        // been rejected.
        files().remove(aside);
        AddressBook book = fresh();
        EXPECT_EQ(book.load(), c.kept);
        EXPECT_EQ(files().contains(kPath), c.kept);
        // A file that does not read is kept aside whole before the book starts afresh.
        EXPECT_EQ(files().contains(aside), !c.kept);
        // For a file that was kept there is nothing aside, and the expected bytes are empty.
        EXPECT_EQ(files().bytes(aside), c.kept ? std::vector<uint8_t>() : c.bytes);
        EXPECT_EQ(book.count(), c.count);
        if (c.count > 0) {
            EXPECT_EQ(book.entryAt(0)->id, c.firstId);
        }
    }
}

TEST_F(AddressBookTest, TextsLongerThanTheFileHoldsAreCutWhenStored) {
    // Plain letters take one byte each, so the length read back can be compared with the limit in
    // bytes.
    const String longText(std::string(70000, 'x').c_str());
    AddressBook book = fresh();
    ASSERT_TRUE(book.load());
    auto e = entry("Mill");
    e->description = longText;
    e->place->text7 = longText;
    (void)book.addOrUpdate(*e);
    // Texts over the limit are shortened and do not make the write fail.
    EXPECT_TRUE(book.isSaved());
    AddressBook reread = fresh();
    ASSERT_TRUE(reread.load());
    ASSERT_EQ(reread.count(), 1);
    EXPECT_EQ(reread.entryAt(0)->description.length(), ByteStream::kMaxTextBytes);
    EXPECT_EQ(reread.entryAt(0)->place->text7.length(), ByteStream::kMaxTextBytes);
}

TEST_F(AddressBookTest, AFullBookOfFullLengthTextsIsWrittenAndReadBack) {
    // 99 places with full-length names: a file of some 6 MB.
    const auto full = [](int32_t i, char fill) {
        // Adding 100 gives each name three digits, 100 to 198, so the names differ and their
        // alphabetical order is also their numerical one. The comparison by index at the end
        // depends on that.
        std::string text = std::to_string(100 + i);
        text.resize(ByteStream::kMaxTextBytes, fill);
        return String(text.c_str());
    };
    std::vector<std::unique_ptr<SavedLocation>> entries;
    std::vector<std::pair<int32_t, const SavedLocation*>> written;
    for (int32_t i = 0; i < AddressBook::kMaxEntries; ++i) {
        // Ids start at 1, as 0 would mean that the entry has none.
        auto e = entry(std::to_string(i).c_str(), i + 1);
        e->name = full(i, 'n');
        written.emplace_back(2, e.get());
        entries.push_back(std::move(e));
    }
    files().put(String(AddressBook::kPath), file(101, AddressBook::kMaxEntries, written));
    AddressBook book = fresh();
    ASSERT_TRUE(book.load());
    ASSERT_EQ(book.count(), AddressBook::kMaxEntries);
    // A change writes the whole book, which reads back whole.
    book.removeAt(0);
    ASSERT_TRUE(book.isSaved());
    // 6291456 bytes over the 98 entries left is more than 64000 each, so the names cannot have
    // been shortened much on the way.
    EXPECT_GT(files().bytes(String(AddressBook::kPath)).size(), 6U * 1024 * 1024);
    AddressBook reread = fresh();
    ASSERT_TRUE(reread.load());
    ASSERT_EQ(reread.count(), AddressBook::kMaxEntries - 1);
    for (int32_t i = 0; i < reread.count(); ++i) {
        const SavedLocation& e = *reread.entryAt(i);
        // The first entry was removed, so entry i of the new file is entry i + 1 of the original
        // list.
        EXPECT_TRUE(e.equalsIgnoringId(*entries[static_cast<size_t>(i + 1)], true)) << i;
    }
}

TEST_F(AddressBookTest, IdWithTheLowWordsTopBitIsWrittenBackAsRead) {
    const auto e = entry("Mill", SavedLocation::joinId(0x00000001, static_cast<int32_t>(0x80000000)));
    const auto original = file(101, 1, {{2, e.get()}});
    files().put(kPath, original);
    AddressBook book = fresh();
    ASSERT_TRUE(book.load());
    // The low word has to be joined as unsigned. Extended with its sign, 0x80000000 would fill the
    // upper half with ones and lose the 1 that stands there.
    EXPECT_EQ(book.entryAt(0)->id, 0x180000000LL);
    ASSERT_TRUE(book.writeTo());
    // Written without any change, the file must match byte for byte, its counter of 7 included.
    EXPECT_EQ(files().bytes(kPath), original);
}

TEST_F(AddressBookTest, NormalizeNameTakesThePlacesTitleCutAt50) {
    const std::string fifty(50, 'x');
    // 51 characters, one over the limit: the first 47 stay and ".. " brings the result to exactly
    // 50.
    const std::string fiftyOne = std::string(47, 'y') + "zzzz";
    struct Case {
        std::string name;
        std::string title;
        std::string expected;
    };
    // The title is used just when the name is empty. A typed name stays as it is, even at 60
    // characters, so the limit applies to the title alone.
    const Case cases[] = {
        {"", fifty, fifty},
        {"", fiftyOne, std::string(47, 'y') + ".. "},
        {"typed", fiftyOne, "typed"},
        {std::string(60, 't'), "x", std::string(60, 't')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        auto e = entry("");
        e->name = c.name.c_str();
        e->place->title = c.title.c_str();
        AddressBook::normalizeName(*e);
        EXPECT_EQ(utf8(e->name), c.expected);
    }
}

TEST_F(AddressBookTest, AddsSortedByNameIgnoringCase) {
    AddressBook book = fresh();
    ASSERT_TRUE(book.load());
    for (const char* name : {"beta", "Alpha", "delta", "Beta", "ALPHA", "charlie"}) {
        (void)book.addOrUpdate(*entry(name));
    }
    // "Beta" was added after "beta" and stands before it, and "ALPHA" before "Alpha" for the same
    // reason.
    const std::string sorted = names(book);
    // Equal lower-cased names sit together; the later one goes before the earlier.
    EXPECT_EQ(sorted, "ALPHA Alpha Beta beta charlie delta");
    EXPECT_TRUE(book.isSaved());
    AddressBook reread = fresh();
    ASSERT_TRUE(reread.load());
    // Loading keeps the stored order, so entries with equal names do not change places each time
    // the file is read.
    EXPECT_EQ(names(reread), sorted);
    // The place keeps the name as its own title in the file.
    EXPECT_EQ(utf8(reread.entryAt(4)->place->title), "charlie");
}

TEST_F(AddressBookTest, UpdateByIdReplacesInPlace) {
    AddressBook book = fresh();
    ASSERT_TRUE(book.load());
    (void)book.addOrUpdate(*entry("Home", 11));
    (void)book.addOrUpdate(*entry("Work", 12));
    auto changed = entry("Work", 11);
    changed->description = "moved";
    // The id decides and not the name: this replaces "Home" although another entry is already
    // called "Work". The result is the index of the entry, which keeps its place.
    EXPECT_EQ(book.addOrUpdate(*changed), 0);
    EXPECT_EQ(book.count(), 2);
    EXPECT_EQ(utf8(book.entryAt(0)->description), "moved");
    EXPECT_EQ(book.indexOfId(12), 1);
    EXPECT_EQ(book.indexOfId(99), -1);

    book.removeById(11);
    EXPECT_EQ(names(book), "Work");
    // An index past the end and an unknown id are both ignored, and the count stays at 1.
    book.removeAt(5);
    book.removeById(99);
    EXPECT_EQ(book.count(), 1);
    EXPECT_EQ(book.entryAt(1), nullptr);
}

TEST_F(AddressBookTest, FailedWriteKeepsTheOldFile) {
    AddressBook book = fresh();
    ASSERT_TRUE(book.load());
    (void)book.addOrUpdate(*entry("Home"));
    const auto before = files().bytes(kPath);

    files().setWritesFail(true);
    (void)book.addOrUpdate(*entry("Work"));
    // The new entry remains in memory although it could not be written, so the book and its file
    // now differ.
    EXPECT_FALSE(book.isSaved());
    EXPECT_FALSE(book.save());
    EXPECT_EQ(files().bytes(kPath), before);

    files().setWritesFail(false);
    // Once writing works again, save() stores the entry that failed before, without its being
    // added a second time.
    EXPECT_TRUE(book.save());
    AddressBook reread = fresh();
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(names(reread), "Home Work");
}

}  // namespace
}  // namespace kelvor
