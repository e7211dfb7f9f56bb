// Reads arbitrary bytes as one kind's "data/text_history_<kind>" as the text history handler
// loads its files when the core builds it. The first byte picks the kind; the other kinds hold a
// file of one text. A file that is refused is deleted and its list left empty, and the other
// kinds' lists and files are untouched; one that reads holds at most fifteen texts, stays as it
// was, and once written back loads again to the same texts and writes to the same bytes.
#include "foundation/ByteStream.h"
#include "foundation/String.h"
#include "places/TextHistory.h"
#include "tests/support/ui/FakeCore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace kelvor;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The file of a kind that is not fuzzed: version 100, one text.
std::vector<uint8_t> oneTextFile() {
    ByteStream out(64);
    check(out.writeInt(TextHistory::kFileVersion) == ByteStream::kOk);
    check(out.writeCount(1) == ByteStream::kOk);
    check(out.writeString(String("Mill Lane")) == ByteStream::kOk);
    return std::vector<uint8_t>(out.readPointer(), out.readPointer() + out.available());
}

bool sameTexts(const TextHistory& a, const TextHistory& b, int32_t kind) {
    if (a.textCount(kind) != b.textCount(kind)) {
        return false;
    }
    for (int32_t i = 0; i < a.textCount(kind); ++i) {
        const String left = a.textAt(kind, i);
        const String right = b.textAt(kind, i);
        if (left.isNull() != right.isNull() || (!left.isNull() && !left.equals(right))) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) {
        return 0;
    }
    FakeCore core;
    static const std::vector<uint8_t> other = oneTextFile();
    MemoryFileSystem& files = core.services.files();
    const int32_t fuzzed = data[0] % TextHistory::kKinds;
    const std::vector<uint8_t> file(data + 1, data + size);
    for (int32_t kind = 0; kind < TextHistory::kKinds; ++kind) {
        files.put(TextHistory::filePath(kind), kind == fuzzed ? file : other);
    }

    TextHistory history(core, TextHistory::kHandlerId);
    history.init();
    for (int32_t kind = 0; kind < TextHistory::kKinds; ++kind) {
        check(history.isInSync(kind));
        if (kind != fuzzed) {
            check(history.textCount(kind) == 1 && history.textAt(kind, 0).equals("Mill Lane"));
            check(files.bytes(TextHistory::filePath(kind)) == other);
        }
    }
    const String path = TextHistory::filePath(fuzzed);
    const int32_t count = history.textCount(fuzzed);
    check(count >= 0 && count <= TextHistory::kCapacity);
    if (!files.contains(path)) {
        // Refused: nothing of it is kept.
        check(count == 0);
        return 0;
    }
    check(files.bytes(path) == file);
    // Two bytes of length per text at least, after the version and the count.
    check(8 + 2 * static_cast<int64_t>(count) <= static_cast<int64_t>(file.size()));

    // A text of malformed bytes may not encode again; such a list is not written.
    if (history.recreate(fuzzed) != TextHistory::kOk) {
        check(files.bytes(path) == file);
        return 0;
    }
    const std::vector<uint8_t> written = files.bytes(path);
    TextHistory again(core, TextHistory::kHandlerId);
    again.init();
    check(again.isInSync(fuzzed));
    check(sameTexts(history, again, fuzzed));
    check(again.recreate(fuzzed) == TextHistory::kOk);
    check(files.bytes(path) == written);
    return 0;
}
