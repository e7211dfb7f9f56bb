#pragma once
// The countries that the address search offers, in named groups, read from the pack
// "res/countries.bin": each with its display name, region code and flag.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CountryEntry.h"
#include "core/api/ResourceLoader.h"
#include "foundation/String.h"
#include "foundation/StringList.h"
#include "foundation/Vector.h"

namespace kelvor {

class ByteStream;
class DrawingServices;
class FileServices;
class SpanReader;

// The pack, big-endian, texts as 16-bit byte length and UTF-8:
//   16-bit signed image count I; I times a 16-bit signed length L and L bytes of an image file;
//   8-bit group count G; G times the group name, a 16-bit entry count E and E times the
//   display name, the second text, the region code and a 16-bit image index.
// An image index outside 0..I-1 gives the entry no flag.
class CountryTable : public ResourceLoader {
public:
    static constexpr const char* kPath = "res/countries.bin";
    // The largest pack that is read: a flag for every country takes a few hundred KB.
    static constexpr int32_t kMaxPackBytes = 4 * 1024 * 1024;

    // Empty and not loaded; the pack is read through files and the flags decoded through
    // drawing, which must outlive the table and every entry it hands out.
    CountryTable(FileServices& files, DrawingServices& drawing);
    ~CountryTable() override;

    CountryTable(const CountryTable&) = delete;
    CountryTable& operator=(const CountryTable&) = delete;

    // Reads the pack whole and parses it; true when it loaded. A missing, empty or malformed
    // pack leaves the table not loaded, and every query answers "nothing".
    [[nodiscard]] bool load() override;
    // Parses length bytes at stream's read position (consuming them) in place of what the
    // table held; true and loaded only when the whole table was read.
    [[nodiscard]] virtual bool parse(ByteStream& stream, int32_t length);

    bool isLoaded() const { return loaded_; }

    // Appends the names of the groups in pack order; a group without countries has no name
    // (a group's name is its countries' key) and is left out. Nothing when not loaded.
    void getGroupNames(StringList& names) const;
    // Appends the countries of the first group named name, which stay the table's; false when
    // not loaded or no such group.
    [[nodiscard]] bool getGroupEntries(const String& name, Vector<CountryEntry*>& entries) const;
    // Copies the first country, in group and entry order, whose display name is name into
    // entry; false (entry untouched) when there is none.
    [[nodiscard]] bool findEntryByName(const String& name, CountryEntry& entry) const;

private:
    using Group = std::vector<std::unique_ptr<CountryEntry>>;

    void clear();
    [[nodiscard]] bool parseTable(SpanReader& in);

    FileServices& files_;
    DrawingServices& drawing_;
    std::vector<CountryEntry::ImageBytes> images_;
    std::vector<Group> groups_;
    bool loaded_ = false;
};

}  // namespace kelvor
