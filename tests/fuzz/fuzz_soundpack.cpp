// Loads arbitrary bytes as a sound pack and asks every table of it: a corrupt pack is refused
// or gives missing clips, never a read outside its bytes or a name past its buffer.

#include "foundation/CountedArray.h"
#include "foundation/String.h"
#include "guidance/SoundTable.h"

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
    using kelvor::IntArray;
    using kelvor::SoundTable;
    using kelvor::String;
    if (size > 65536) {
        return 0;
    }
    SoundTable table(1, nullptr, 250, 28000);
    if (table.loadPack(data, static_cast<int32_t>(size)) != SoundTable::kOk) {
        // Id 0 would be the first clip of a loaded pack, so it shows whether a refused one left
        // anything behind.
        check(table.clipAt(0) == -1 && table.clipPath(0).isNull() && table.clipNameCount() == 0);
        return 0;
    }
    // Runs from one below the first id to one past the last, so a pack without clips is still
    // asked for -1 and 0.
    for (int32_t id = -1; id <= table.clipNameCount(); ++id) {
        const String path = table.clipPath(id);
        if (id < 0 || id >= table.clipNameCount()) {
            check(path.isNull());
        }
        if (!path.isNull() && path.length() > 0) {
            const int32_t found = table.indexOfClipName(path);
            check(found >= -1 && found < table.clipNameCount());
        }
    }
    IntArray out;
    // The four-byte windows overlap, moving on one byte at a time: 6 bytes give keys at 0, 1 and
    // 2, fewer than 4 give none.
    for (int32_t i = 0; i < 16 && i + 4 <= static_cast<int32_t>(size); ++i) {
        // Big-endian; widening to unsigned first keeps a top byte of 0x80 or more from being
        // shifted into the sign of an int.
        const int32_t key =
            static_cast<int32_t>(uint32_t{data[i]} << 24 | uint32_t{data[i + 1]} << 16 |
                                 uint32_t{data[i + 2]} << 8 | data[i + 3]);
        if (table.phraseClips(key, out)) {
            check(out.count() <= SoundTable::kMaxPhraseClips);
        }
        (void)table.clipAt(key);
        (void)table.specialNumberClip(key);
    }
    for (const char* language : {"enus", "enuk", "fr", "de", "ar", "he", "es", "it"}) {
        table.setLanguage(String(language));
        for (int32_t n = 0; n <= 999; n += 7) {
            check(table.numberClips(n, out) <= 5);
        }
        // The last number is too big for a 32-bit int, which ends at 2147483647.
        check(table.textClips(String("A12 305-b 1234 77 99999999999"), out) >= 0);
    }
    return 0;
}
