// Parses arbitrary bytes as a country table and walks every group and country: a corrupt
// table does not load, and one that loads answers only for what it holds.

#include "core/CountryTable.h"
#include "foundation/ByteStream.h"
#include "platform/posix/PosixSysServices.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelvor;
    if (size > 65536) {
        return 0;
    }
    // The services only reach the platform when a flag is decoded, which this does not do.
    static PosixSysServices services("/nonexistent");
    CountryTable table(services, services);
    ByteStream stream(data, static_cast<int32_t>(size));
    const bool loaded = table.parse(stream, static_cast<int32_t>(size));
    check(loaded == table.isLoaded());
    StringList groups;
    table.getGroupNames(groups);
    check(loaded || groups.isEmpty());
    for (const String& group : groups) {
        Vector<CountryEntry*> entries;
        check(table.getGroupEntries(group, entries));
        check(!entries.isEmpty());
        for (CountryEntry* entry : entries) {
            check(entry->isAvailable() && entry->getKey().equals(group));
            CountryEntry copy;
            check(table.findEntryByName(entry->getName(), copy));
            check(copy.getName().equals(entry->getName()));
        }
    }
    return 0;
}
