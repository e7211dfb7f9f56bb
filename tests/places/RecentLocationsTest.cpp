/*
 * Checks the list of recent places: what adding, removing and copying do in memory, and how the
 * list goes to its file and back. Tests fill a list front first, save it through an in-memory file
 * system, and often open a second list over the same files to see what a later start would get.
 * That second list holds nothing until regionCode() or load() is called, so tests ask for the code
 * before they look at its entries. The later tests compare with a file written out field by field
 * and feed in damaged, overlong and half-written ones.
 */
#include "places/RecentLocations.h"

#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/RichLocation.h"
#include "foundation/StoredLocation.h"
#include "foundation/String.h"
#include "tests/support/FaultyFile.h"
#include "tests/support/LocationFakes.h"
#include "tests/support/ui/FakeCore.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvor {
namespace {

constexpr int32_t kUnset = Location::kUnset;
const String kPath(RecentLocations::kPath);

std::string utf8(const String& text) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    return bytes ? std::string(bytes.get()) : std::string("<null>");
}

class RecentLocationsTest : public testing::Test {
protected:
    // A street of kind 8 that tells itself by its number; code is its first text.
    SharedRef<Location> street(int32_t number, const char* code = "GB--", int32_t kind = 8) {
        auto place = std::make_unique<AppLocation>(core.richLocationContext(), kind);
        place->text1 = code;
        place->text3 = String(String("Street "), number);
        return SharedRef<Location>(std::move(place));
    }

    // Adds streets 0 .. n-1 in order, so that entry i is street n-1-i.
    void prefill(RecentLocations& list, int32_t n) {
        // add puts each new place at the front, so the numbers fall from front to back: n = 3
        // gives "2 1 0".
        for (int32_t i = 0; i < n; ++i) {
            (void)list.add(street(i));
        }
    }

    // The entries' third texts, front first, joined by spaces.
    static std::string streets(const RecentLocations& list) {
        std::string out;
        for (int32_t i = 0; i < list.count(); ++i) {
            // Cuts the 7 characters of "Street "; substr throws for a shorter text, so the list
            // must hold street() places.
            out += (i > 0 ? " " : "") + utf8(list.entryAt(i)->text3).substr(7);
        }
        return out;
    }

    // A second list over the same in-memory files stands for the next start of the program.
    RecentLocations fresh() { return RecentLocations(core.services, core.richLocationContext()); }
    MemoryFileSystem& files() { return core.services.files(); }

    // Declared before recent, which is built from its services and location context and has to be
    // destroyed first.
    FakeCore core;
    RecentLocations recent{core.services, core.richLocationContext()};
};

TEST_F(RecentLocationsTest, Add) {
    struct Case {
        const char* name;
        int32_t prefill;
        int32_t kind;
        int32_t number;  // the street added
        const char* code;
        const char* codeBefore;  // setRegionCode before the add, or null
        // 1 when the add changed the region code, 0 otherwise.
        int32_t result;
        const char* expected;  // the list's streets after
        bool frontKept;        // entry 0 is still the very object it was
        const char* region;
    };
    // Refused places leave the region code alone too: FR-- does not replace GB--. Kind 269 is 256
    // + 13, so one byte would keep 13, the kind of a stored place. With 8 streets entry 5 is
    // street 2, which moves to the front without being doubled. The list holds 15: the sixteenth
    // place pushes out street 0 at the end.
    const Case cases[] = {
        {"kind -1 refused", 3, -1, 9, "FR--", nullptr, 0, "2 1 0", true, "GB--"},
        {"kind 11 refused", 3, 11, 9, "FR--", nullptr, 0, "2 1 0", true, "GB--"},
        {"kind 12 refused", 3, 12, 9, "FR--", nullptr, 0, "2 1 0", true, "GB--"},
        {"kind 14 refused", 3, 14, 9, "FR--", nullptr, 0, "2 1 0", true, "GB--"},
        // Its record's kind byte would give it back as another kind.
        {"kind 269 refused", 3, 269, 9, "FR--", nullptr, 0, "2 1 0", true, "GB--"},
        {"the front place again", 3, 8, 2, "GB--", nullptr, 0, "2 1 0", true, "GB--"},
        {"equal to entry 5", 8, 8, 2, "GB--", nullptr, 0, "2 7 6 5 4 3 1 0", false, "GB--"},
        {"16th distinct place", 15, 8, 99, "GB--", nullptr, 0,
         "99 14 13 12 11 10 9 8 7 6 5 4 3 2 1", false, "GB--"},
        {"new region code", 2, 8, 99, "FR--", nullptr, 1, "99 1 0", false, "FR--"},
        {"empty region code", 2, 8, 99, nullptr, nullptr, 1, "99 1 0", false, ""},
        {"front place after a hand-chosen region", 2, 8, 1, "GB--", "DE--", 1, "1 0", true, "GB--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files().remove(kPath);
        RecentLocations list = fresh();
        prefill(list, c.prefill);
        if (c.codeBefore != nullptr) {
            // With DE-- set by hand, adding the front place again brings the code back to GB--
            // while the entries stay: the result is 1, yet the front object is kept.
            list.setRegionCode(String(c.codeBefore));
        }
        // Saving clears the dirty mark, so isDirty() below speaks of the one add under test.
        ASSERT_EQ(list.saveIfDirty(), RecentLocations::kOk);
        // Holding a reference keeps the old front alive, so a new object cannot take its address
        // and pass for it.
        const SharedRef<Location> front = list.entryAt(0);

        EXPECT_EQ(list.add(street(c.number, c.code, c.kind)), c.result);
        EXPECT_EQ(streets(list), c.expected);
        EXPECT_EQ(list.entryAt(0) == front, c.frontKept);
        // A change of either the code or the order marks the list for saving; adding the front
        // place with the same code does not, nor does a refused one.
        EXPECT_EQ(list.isDirty(), c.result == 1 || !c.frontKept);

        // What the next save writes is what a later start reads back.
        ASSERT_EQ(list.saveIfDirty(), RecentLocations::kOk);
        RecentLocations reread = fresh();
        // Asked before the entries, because this call is what loads the file.
        EXPECT_EQ(utf8(reread.regionCode()), c.region);
        EXPECT_EQ(streets(reread), c.expected);
    }
}

TEST_F(RecentLocationsTest, TextsLongerThanTheFileHoldsAreCutWhenAdded) {
    SharedRef<Location> place = street(1);
    place->text7 = String(std::string(70000, 'x').c_str());
    (void)recent.add(place);
    ASSERT_EQ(recent.saveIfDirty(), RecentLocations::kOk);
    RecentLocations reread = fresh();
    (void)reread.regionCode();
    ASSERT_EQ(reread.count(), 1);
    EXPECT_EQ(reread.entryAt(0)->text7.length(), ByteStream::kMaxTextBytes);
}

TEST_F(RecentLocationsTest, HoldsCopiesOfTheCallersPlaces) {
    const SharedRef<Location> place = street(1);
    (void)recent.add(place);
    place->text3 = "Changed";
    EXPECT_NE(recent.entryAt(0).get(), place.get());
    EXPECT_EQ(utf8(recent.entryAt(0)->text3), "Street 1");
}

TEST_F(RecentLocationsTest, RemoveAt) {
    struct Case {
        int32_t prefill;
        int32_t index;
        const char* expected;
        bool changed;
    };
    // Valid indices run from 0 to count - 1. Index 1 of "3 2 1 0" is street 2, leaving "3 1 0";
    // index 4 of four, -1, and index 0 of an empty list change nothing and do not mark the list
    // dirty.
    const Case cases[] = {
        {4, 0, "2 1 0", true},    {4, 1, "3 1 0", true},     {4, 3, "3 2 1", true},
        {4, 4, "3 2 1 0", false}, {4, -1, "3 2 1 0", false}, {0, 0, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " of " << c.prefill);
        // The file saved by the case before is not loaded here: no call to regionCode() or load()
        // is made. The last case relies on this, expecting 0 entries although four streets were
        // saved earlier.
        RecentLocations list = fresh();
        prefill(list, c.prefill);
        ASSERT_EQ(list.saveIfDirty(), RecentLocations::kOk);
        list.removeAt(c.index);
        EXPECT_EQ(streets(list), c.expected);
        EXPECT_EQ(list.count(), c.prefill - (c.changed ? 1 : 0));
        EXPECT_EQ(list.isDirty(), c.changed);
    }
}

TEST_F(RecentLocationsTest, CopyAll) {
    std::vector<SharedRef<Location>> out;
    // Left in place by a copy from an empty list, which returns 0; the copy of three streets then
    // replaces it, giving 3 entries and not 4.
    out.push_back(street(42));
    EXPECT_EQ(recent.copyAll(out), 0);
    ASSERT_EQ(out.size(), 1U);
    EXPECT_EQ(utf8(out[0]->text3), "Street 42");

    prefill(recent, 3);
    ASSERT_EQ(recent.copyAll(out), 3);
    ASSERT_EQ(out.size(), 3U);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_NE(out[i].get(), recent.entryAt(i).get());
        EXPECT_TRUE(out[i]->equals(*recent.entryAt(i)));
    }
    EXPECT_EQ(utf8(out[0]->text3), "Street 2");
}

// The three classes a list holds, each in its file form as written out field by field.
class RecentFileTest : public RecentLocationsTest {
protected:
    SharedRef<Location> appPlace() {
        auto place = std::make_unique<AppLocation>(core.richLocationContext(), 1);
        place->text1 = "GB--";
        place->text2 = "Oxford";
        place->text3 = "High St";
        place->text4 = "12";
        place->text7 = "12 High St";
        place->latitude = 51752000;
        place->longitude = -1257000;
        return SharedRef<Location>(std::move(place));
    }
    SharedRef<Location> storedPlace() {
        auto place = std::make_unique<StoredLocation>(core.richLocationContext());
        place->text1 = "FR--";
        place->pairHigh = 7;
        place->pairLow = 8;
        place->storedText4 = "Cafe";
        place->iconId = 5;
        place->storedKind = 3;
        return SharedRef<Location>(std::move(place));
    }
    SharedRef<Location> richPlace() {
        auto place = std::make_unique<RichLocation>(core.richLocationContext());
        place->name = "Museum";
        place->latitude = 1;
        place->longitude = 2;
        (void)place->fields.put(String("a"), String("1"));
        (void)place->fields.put(String("b"), String("2"));
        return SharedRef<Location>(std::move(place));
    }

    // The file of a list holding appPlace, storedPlace and richPlace, front first.
    static std::vector<uint8_t> goldenFile() {
        Bytes b;
        // Version, region code, count. A text takes 2 bytes of length and its characters, so the
        // header is 4 + 6 + 4 = 14 bytes.
        b.int32(100).text("GB--").int32(3);
        // The plain place, kind 1, in the long form.
        b.byte(1).text("GB--").text("Oxford").text("High St").text("12").text(nullptr);
        b.text(nullptr).text("12 High St").int32(51752000).int32(-1257000).text(nullptr);
        b.int32(kUnset).int32(kUnset).int32(kUnset).int32(kUnset).byte(2).byte(1);
        // The stored place: its Location long form, then its own fields.
        b.byte(13).text("FR--");
        for (int i = 0; i < 6; ++i) {
            b.text(nullptr);
        }
        b.int32(kUnset).int32(kUnset).text(nullptr);
        b.int32(kUnset).int32(kUnset).int32(kUnset).int32(kUnset).byte(2).byte(1);
        // pairHigh and pairLow, then the stored texts with "Cafe" after two nulls, and last the
        // icon 5 as an int and the stored kind 3 as a single byte.
        b.int32(7).int32(8).text(nullptr).text(nullptr).text("Cafe").text(nullptr);
        b.text(nullptr).text(nullptr).int32(5).byte(3);
        // The rich place in its own form.
        b.byte(15).byte(0).text("Museum").int32(1).int32(2).text(nullptr).text(nullptr);
        b.text(nullptr).text(nullptr).byte(2).text("a").text("1").text("b").text("2");
        return b.bytes();
    }

    // The fresh file that replaces one that does not read: version 100, no code, no entries.
    static std::vector<uint8_t> emptyFile() { return Bytes().int32(100).text("").int32(0).bytes(); }
};

TEST_F(RecentFileTest, WritesAndReadsTheFileForm) {
    (void)recent.add(richPlace());
    (void)recent.add(storedPlace());
    // Added last, this place ends up in front, as goldenFile expects. The result is 1 because GB--
    // replaces the FR-- of the stored place.
    EXPECT_EQ(recent.add(appPlace()), 1);
    ASSERT_EQ(recent.save(), RecentLocations::kOk);
    EXPECT_EQ(files().bytes(kPath), goldenFile());
    EXPECT_FALSE(files().contains(String("data/recent_locations.new")));

    RecentLocations reread = fresh();
    EXPECT_EQ(utf8(reread.regionCode()), "GB--");
    ASSERT_EQ(reread.count(), 3);
    // The kind byte at the start of each record picks the class to build: 1, 13 and 15 here.
    EXPECT_NE(dynamic_cast<AppLocation*>(reread.entryAt(0).get()), nullptr);
    EXPECT_NE(dynamic_cast<StoredLocation*>(reread.entryAt(1).get()), nullptr);
    EXPECT_NE(dynamic_cast<RichLocation*>(reread.entryAt(2).get()), nullptr);
    EXPECT_TRUE(reread.entryAt(0)->equals(*appPlace()));
    EXPECT_TRUE(reread.entryAt(1)->equals(*storedPlace()));
    EXPECT_TRUE(reread.entryAt(2)->equals(*richPlace()));
    EXPECT_FALSE(reread.isDirty());
}

TEST_F(RecentFileTest, AFileThatDoesNotReadIsReplacedByAnEmptyOne) {
    const std::vector<uint8_t> golden = goldenFile();
    // The header is 14 bytes; the second record starts after the first.
    ByteStream first(256);
    ASSERT_EQ(appPlace()->writeTo(first, true, false), ByteStream::kOk);
    // Takes the first record's real length after the 14-byte header. A cut 20 bytes further leaves
    // one whole record and a broken one; the list must still end empty rather than hold the first.
    const auto secondRecord = static_cast<std::ptrdiff_t>(14 + first.available());
    const std::vector<uint8_t> cutAfterCount(golden.begin(), golden.begin() + 14);
    const std::vector<uint8_t> cutInSecond(golden.begin(), golden.begin() + secondRecord + 20);
    struct Case {
        const char* name;
        bool present;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"missing", false, {}},
        {"empty", true, {}},
        {"version 101", true, Bytes().int32(101).text("GB--").int32(0).bytes()},
        {"cut after the count", true, cutAfterCount},
        {"cut inside the second record", true, cutInSecond},
        {"count -1", true, Bytes().int32(100).text("GB--").int32(-1).bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files().remove(kPath);
        if (c.present) {
            files().put(kPath, c.bytes);
        }
        files().remove(String("data/recent_locations.bad"));
        RecentLocations list = fresh();
        // This call loads the file; when that fails it writes the empty list in its place at once,
        // without a save from the test.
        EXPECT_EQ(utf8(list.regionCode()), "");
        EXPECT_EQ(list.count(), 0);
        EXPECT_EQ(files().bytes(kPath), emptyFile());
        // A file that did not read is kept aside whole.
        EXPECT_EQ(files().contains(String("data/recent_locations.bad")), c.present);
        // A missing file and an empty one both compare as no bytes here; the contains() check
        // before tells them apart.
        EXPECT_EQ(files().bytes(String("data/recent_locations.bad")), c.bytes);
        // 4 bytes of version, 2 for the empty text, 4 of count.
        EXPECT_EQ(files().bytes(kPath).size(), 10U);
    }
}

TEST_F(RecentFileTest, KeepsTheFirstFifteenOfALongerFile) {
    ByteStream stream(2048);
    ASSERT_EQ(stream.writeInt(100), ByteStream::kOk);
    ASSERT_EQ(stream.writeString(String("GB--")), ByteStream::kOk);
    ASSERT_EQ(stream.writeInt(20), ByteStream::kOk);
    // Written straight to the stream and not through add, so street 0 is the front and streets 15
    // to 19 are the ones dropped.
    for (int32_t i = 0; i < 20; ++i) {
        ASSERT_EQ(street(i)->writeTo(stream, true, false), ByteStream::kOk);
    }
    files().put(kPath, unreadBytes(stream));

    EXPECT_EQ(utf8(recent.regionCode()), "GB--");
    EXPECT_EQ(streets(recent), "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14");
}

TEST_F(RecentFileTest, LoadsOnlyOnTheFirstRegionCode) {
    files().put(kPath, goldenFile());
    EXPECT_EQ(utf8(recent.regionCode()), "GB--");
    // Changed behind the list's back: a second regionCode() must answer from memory, so the code
    // and the three entries stay those of the first read.
    files().put(kPath, Bytes().int32(100).text("FR--").int32(0).bytes());
    EXPECT_EQ(utf8(recent.regionCode()), "GB--");
    EXPECT_EQ(recent.count(), 3);
}

TEST_F(RecentFileTest, APlaceSavesToTheSameBytesHoweverOftenItIsReadAndSaved) {
    // A rich place whose two extra fields share a bucket of the place's map (the empty key
    // and "c"), stored with the empty one last: the map gives them back in the other order
    // after each read.
    const auto file = [](const char* firstKey, const char* secondKey) {
        Bytes b;
        b.int32(100).text("GB--").int32(1);
        b.byte(15).byte(0).text("Museum").int32(1).int32(2).text(nullptr).text(nullptr);
        b.text(nullptr).text(nullptr).byte(2).text(firstKey).text("").text(secondKey).text("");
        return b.bytes();
    };
    files().put(kPath, file("c", ""));
    // Each round reads what the round before saved, so an order that flipped on every read would
    // show up in one of the three.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        RecentLocations list = fresh();
        ASSERT_EQ(list.load(), RecentLocations::kOk);
        ASSERT_EQ(list.count(), 1);
        ASSERT_EQ(list.save(), RecentLocations::kOk);
        // The fields go out in the order of their keys, every time.
        EXPECT_EQ(files().bytes(kPath), file("", "c"));
    }
}

TEST_F(RecentFileTest, AWriteCutShortKeepsThePreviousFileAndTheList) {
    (void)recent.add(richPlace());
    (void)recent.add(storedPlace());
    ASSERT_EQ(recent.save(), RecentLocations::kOk);
    const std::vector<uint8_t> before = files().bytes(kPath);

    (void)recent.add(appPlace());
    // From here on files come from this factory and saving fails; the list must keep its third
    // entry and its dirty mark, so that a later saveIfDirty() tries again.
    core.services.fileFactory = [this] {
        return std::make_unique<FaultyFile>(files(), FaultyFile::Fault::kHalfWrite);
    };
    EXPECT_EQ(recent.saveIfDirty(), RecentLocations::kErrWrite);
    EXPECT_EQ(files().bytes(kPath), before);
    EXPECT_EQ(recent.count(), 3);
    EXPECT_TRUE(recent.isDirty());

    // Written once the files work again, without another change.
    core.services.fileFactory = nullptr;
    EXPECT_EQ(recent.saveIfDirty(), RecentLocations::kOk);
    EXPECT_EQ(files().bytes(kPath), goldenFile());
}

}  // namespace
}  // namespace kelvor
