// Global memory family of the stand-in Windows API: blocks that one module allocates and hands to
// another by handle (the data of a clipboard format, a storage medium), with their size and lock
// count kept beside them.

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace kelvor {
namespace {

struct Block {
    std::unique_ptr<uint8_t[]> bytes;
    SIZE_T size = 0;
    UINT locks = 0;
};

class Blocks {
public:
    static Blocks& instance() {
        static Blocks* const blocks = new Blocks();  // never destroyed
        return *blocks;
    }

    std::mutex mutex;
    std::map<uintptr_t, Block> blocks;
    // Values are never reused, so a freed block's handle names nothing.
    uintptr_t next = 0x20000;

    Block* findLocked(HGLOBAL handle) {
        const auto found = blocks.find(reinterpret_cast<uintptr_t>(handle));
        return found == blocks.end() ? nullptr : &found->second;
    }
};

}  // namespace
}  // namespace kelvor

using kelvor::Blocks;

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    if ((uFlags & ~(GMEM_MOVEABLE | GMEM_ZEROINIT)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    kelvor::Block block;
    // Every block starts zeroed: the unused bytes of a block never carry old data across.
    block.bytes.reset(new (std::nothrow) uint8_t[dwBytes > 0 ? dwBytes : 1]());
    if (block.bytes == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    block.size = dwBytes;
    Blocks& blocks = Blocks::instance();
    std::lock_guard<std::mutex> lock(blocks.mutex);
    const uintptr_t value = blocks.next;
    blocks.next += 8;
    blocks.blocks[value] = std::move(block);
    return reinterpret_cast<HGLOBAL>(value);
}

LPVOID GlobalLock(HGLOBAL hMem) {
    Blocks& blocks = Blocks::instance();
    std::lock_guard<std::mutex> lock(blocks.mutex);
    kelvor::Block* block = blocks.findLocked(hMem);
    if (block == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++block->locks;
    return block->bytes.get();
}

BOOL GlobalUnlock(HGLOBAL hMem) {
    Blocks& blocks = Blocks::instance();
    std::lock_guard<std::mutex> lock(blocks.mutex);
    kelvor::Block* block = blocks.findLocked(hMem);
    if (block == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (block->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    --block->locks;
    // TRUE while the block stays locked; FALSE with NO_ERROR once it is unlocked.
    SetLastError(NO_ERROR);
    return block->locks > 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL hMem) {
    Blocks& blocks = Blocks::instance();
    std::lock_guard<std::mutex> lock(blocks.mutex);
    const kelvor::Block* block = blocks.findLocked(hMem);
    if (block == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return block->size;
}

HGLOBAL GlobalFree(HGLOBAL hMem) {
    Blocks& blocks = Blocks::instance();
    std::lock_guard<std::mutex> lock(blocks.mutex);
    if (blocks.blocks.erase(reinterpret_cast<uintptr_t>(hMem)) != 1) {
        SetLastError(ERROR_INVALID_HANDLE);
        return hMem;
    }
    return nullptr;
}
