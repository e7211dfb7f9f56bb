/*
 * Checks how a saved location is written, read, copied and compared, for three classes of place
 * with kinds 8, 13 and 15. The stored form goes out and back through one stream. The wire form
 * differs between writer and reader, so each side is checked against bytes built by hand: the
 * fixture gives the common head and the place's own writer gives the tail. The flag passed to
 * equalsIgnoringId decides whether the id counts, in spite of the method's name.
 */
#include "places/SavedLocation.h"

#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/RichLocation.h"
#include "foundation/StoredLocation.h"
#include "foundation/String.h"
#include "tests/support/ui/FakeCore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace kelvor {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies what is left to read without moving the read position, so the same stream can still be
// read from afterwards.
Bytes bytesOf(const ByteStream& stream) {
    const uint8_t* p = stream.readPointer();
    return Bytes(p, p + stream.available());
}

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
// Highest byte first: 0x80000001 becomes 80 00 00 01.
void appendInt(Bytes& out, uint32_t v) { append(out, Bytes{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}); }
// A text is a two-byte length, high byte first, then its characters with no closing zero: "Pub"
// becomes 00 03 50 75 62. It must be shorter than 65536 bytes, or the cast drops the upper part of
// the length.
void appendText(Bytes& out, const char* ascii) {
    const auto n = static_cast<uint16_t>(std::strlen(ascii));
    append(out, Bytes{uint8_t(n >> 8), uint8_t(n)});
    out.insert(out.end(), ascii, ascii + n);
}

class SavedLocationTest : public testing::Test {
protected:
    RichLocationContext& places() { return core.richLocationContext(); }

    SharedRef<Location> plain() {
        auto p = std::make_unique<AppLocation>(places(), 8);
        p->text1 = "GB--";
        p->text2 = "Leeds";
        p->text3 = "Mill Lane";
        p->latitude = 53800000;
        p->longitude = -1550000;
        return SharedRef<Location>(std::move(p));
    }
    SharedRef<Location> stored() {
        auto p = std::make_unique<StoredLocation>(places());
        p->storedText2 = "Mill Inn";
        p->storedText4 = "Pub";
        p->storedValue = 4;
        p->pairLow = 9;
        p->pairHigh = 1;
        p->latitude = 53800000;
        p->longitude = -1550000;
        return SharedRef<Location>(std::move(p));
    }
    SharedRef<Location> rich() {
        auto p = std::make_unique<RichLocation>(places());
        p->name = "Bridge Cafe";
        p->phoneNumber = "0456";
        p->latitude = 53800000;
        p->longitude = -1550000;
        return SharedRef<Location>(std::move(p));
    }

    std::unique_ptr<SavedLocation> entry(SharedRef<Location> place) {
        auto e = std::make_unique<SavedLocation>(places());
        e->place = std::move(place);
        e->name = "Pub";
        e->description = "Fridays";
        e->phone = "+44 1";
        // The low word has its top bit set, so joining must not let its sign spread upwards: the
        // id is 0x0000000280000001, and the reader test expects 2 from its high word.
        e->id = SavedLocation::joinId(2, static_cast<int32_t>(0x80000001));
        return e;
    }

    // What a place writes in its short form, as the place's own writer gives it.
    Bytes shortForm(const Location& place) {
        ByteStream stream(256);
        EXPECT_EQ(place.writeTo(stream, false, false), ByteStream::kOk);
        return bytesOf(stream);
    }

    // id 2:0x80000001 and the three texts, as both wire forms begin.
    Bytes wireHead() {
        // This makes 29 bytes: 8 for the id, then 5, 9 and 7 for the texts with their lengths.
        Bytes out;
        appendInt(out, 2);
        appendInt(out, 0x80000001u);
        appendText(out, "Pub");
        appendText(out, "Fridays");
        appendText(out, "+44 1");
        return out;
    }

    struct PlaceCase {
        const char* name;
        // Takes the fixture because the makers need its context, while the case table is static.
        std::function<SharedRef<Location>(SavedLocationTest&)> make;
        int32_t kind;
        bool shortFormHasKind;  // the place's short form begins with its kind byte
    };
    static std::vector<PlaceCase> placeCases() {
        return {
            {"plain", [](SavedLocationTest& t) { return t.plain(); }, 8, true},
            {"stored", [](SavedLocationTest& t) { return t.stored(); }, 13, false},
            {"rich", [](SavedLocationTest& t) { return t.rich(); }, 15, true},
        };
    }

    FakeCore core;
};

TEST_F(SavedLocationTest, StoredFormReadsBackEqualForEachPlaceClass) {
    for (const PlaceCase& c : placeCases()) {
        SCOPED_TRACE(c.name);
        const auto writtenEntry = entry(c.make(*this));
        const SavedLocation& written = *writtenEntry;
        ByteStream stream(256);
        ASSERT_EQ(written.write(stream, true), ByteStream::kOk);
        const Bytes bytes = bytesOf(stream);
        Bytes head;
        appendInt(head, 2);
        // The stored form has one more integer before the head, so the kind is at offset 4 + 29 =
        // 33.
        append(head, wireHead());
        // The test must stop here on failure, as the range and the index below would run past the
        // bytes.
        ASSERT_GE(bytes.size(), head.size() + 1);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + head.size()), head);
        EXPECT_EQ(bytes[head.size()], c.kind);

        SavedLocation read(places());
        ASSERT_EQ(read.read(stream, true), ByteStream::kOk);
        EXPECT_EQ(stream.available(), 0);
        EXPECT_EQ(read.place->kind, c.kind);
        EXPECT_TRUE(read.equalsIgnoringId(written, true));
    }
}

TEST_F(SavedLocationTest, WriterWireForm) {
    for (const PlaceCase& c : placeCases()) {
        SCOPED_TRACE(c.name);
        const auto made = entry(c.make(*this));
        SavedLocation& e = *made;
        // Cleared before the short form is taken, so the expected tail and the written entry
        // describe the same place.
        e.place->flag = false;
        Bytes expected = wireHead();
        append(expected, Bytes{static_cast<uint8_t>(c.kind), 0});
        const Bytes tail = shortForm(*e.place);
        // The plain and rich places' own forms repeat their kind; the stored one's does not.
        EXPECT_EQ(tail[0] == c.kind, c.shortFormHasKind);
        append(expected, tail);
        ByteStream stream(256);
        ASSERT_EQ(e.writeEntry(stream), ByteStream::kOk);
        EXPECT_EQ(bytesOf(stream), expected);
    }
}

TEST_F(SavedLocationTest, ReaderWireForm) {
    for (const PlaceCase& c : placeCases()) {
        SCOPED_TRACE(c.name);
        const auto sentEntry = entry(c.make(*this));
        const SavedLocation& sent = *sentEntry;
        // The reader takes three bytes after the head where the writer gives two, and then the
        // place without its kind. For the plain place the writer gives 08 00 and a form that
        // begins with 08; the reader takes 08 5A 00 and the form after its 08.
        Bytes bytes = wireHead();
        append(bytes, Bytes{static_cast<uint8_t>(c.kind), 0x5A, 0});  // kind, unused, flag 0
        Bytes form = shortForm(*sent.place);
        if (c.shortFormHasKind) form.erase(form.begin());
        append(bytes, form);

        ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        SavedLocation read(places());
        ASSERT_EQ(read.read(stream, false), ByteStream::kOk);
        EXPECT_EQ(stream.available(), 0);
        EXPECT_EQ(read.id, sent.id);
        EXPECT_EQ(SavedLocation::highWord(read.id), 2);
        EXPECT_EQ(read.place->kind, c.kind);
        EXPECT_FALSE(read.place->flag);
        EXPECT_TRUE(read.equalsIgnoringId(sent, true));

        // A form cut anywhere fails and leaves a reset entry.
        for (size_t cut : {size_t{3}, bytes.size() / 2, bytes.size() - 1}) {
            // A cut of 3 ends inside the first integer. The other two fall after the id, so an id
            // that was already complete must go back to 0 as well.
            ByteStream shortStream(bytes.data(), static_cast<int32_t>(cut));
            SavedLocation broken(places());
            EXPECT_NE(broken.read(shortStream, false), ByteStream::kOk) << cut;
            EXPECT_EQ(broken.id, 0);
            EXPECT_EQ(broken.place->kind, -1);
        }
    }
}

TEST_F(SavedLocationTest, CopyResetAndEquality) {
    const auto made = entry(plain());
    const SavedLocation& a = *made;
    SavedLocation b(places());
    b.copyFrom(&a);
    EXPECT_TRUE(b.equalsIgnoringId(a, true));
    // The copy has its own place, equal in content but a different object.
    EXPECT_NE(b.place.get(), a.place.get());
    // A different id matters only when the flag is true; a different phone matters even when it is
    // false.
    b.id = 7;
    EXPECT_TRUE(b.equalsIgnoringId(a, false));
    EXPECT_FALSE(b.equalsIgnoringId(a, true));
    b.phone = "2";
    EXPECT_FALSE(b.equalsIgnoringId(a, false));
    // Copying from null resets the entry: its id and kind end as they do after a failed read.
    b.copyFrom(nullptr);
    EXPECT_EQ(b.id, 0);
    EXPECT_EQ(b.place->kind, -1);
    EXPECT_TRUE(b.name.equals(""));
}

}  // namespace
}  // namespace kelvor
