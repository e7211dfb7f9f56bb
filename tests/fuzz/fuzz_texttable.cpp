// Loads arbitrary bytes as a text pack and reads every text, plain, with a suffix and with a
// tag replaced: a corrupt pack gives missing texts, never a read outside its bytes.

#include "foundation/TextTable.h"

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
    using kelvor::String;
    using kelvor::TextTable;
    if (size > 65536) {
        return 0;
    }
    TextTable table;
    if (table.load(data, static_cast<int32_t>(size)) != TextTable::kOk) {
        check(table.textCount() == 0 && table.readText(0).isNull());
        return 0;
    }
    const String suffix(u"!?");
    for (int32_t id = -1; id <= table.textCount(); ++id) {
        const kelvor::SharedString text = table.readText(id);
        const kelvor::SharedString suffixed = table.readTextWithSuffix(id, suffix);
        check(text.isNull() == suffixed.isNull());
        check(text.isNull() || suffixed.length() == text.length() + 2);
        const String tagged = table.getTextWithTag(id, "<a>", String(u"xy"));
        check(tagged.isNull() == text.isNull());
    }
    return 0;
}
