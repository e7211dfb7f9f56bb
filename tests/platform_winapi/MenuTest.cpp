/*
 * Checks menu, clipboard format and global memory calls against exact results, failures included.
 * The menu test is one running sequence: its four inserts fix the order that the later positions,
 * ids and states rely on, so changing an insert shifts them. The menu and memory tests also go on
 * using a handle after it is freed, to see that the calls refuse it.
 */
#include <objidl.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace kelvor {
namespace {

// Reads into 64 zeroed units, so a longer text would come back cut to 63, and a position without
// an item gives an empty string.
std::u16string textAt(HMENU menu, UINT position) {
    WCHAR text[64] = {};
    GetMenuStringW(menu, position, text, 64, MF_BYPOSITION);
    return text;
}

TEST(MenuTest, ItemsGoInByPositionAndAreFoundByCommand) {
    const HMENU menu = CreatePopupMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 0);
    ASSERT_TRUE(InsertMenuW(menu, 0, MF_BYPOSITION | MF_STRING, 10, u"first"));
    ASSERT_TRUE(InsertMenuW(menu, 0, MF_BYPOSITION | MF_STRING, 11, u"second"));
    // Position -1 appends, so the order is now second, first, last. The next insert names command
    // 10 instead of a position and lands in front of "first", which moves to position 2.
    ASSERT_TRUE(InsertMenuW(menu, static_cast<UINT>(-1), MF_BYPOSITION | MF_STRING, 12, u"last"));
    ASSERT_TRUE(InsertMenuW(menu, 10, MF_BYCOMMAND | MF_STRING | MF_GRAYED, 13, u"before 10"));
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(textAt(menu, 0), u"second");
    EXPECT_EQ(textAt(menu, 1), u"before 10");
    EXPECT_EQ(textAt(menu, 2), u"first");
    EXPECT_EQ(textAt(menu, 3), u"last");
    EXPECT_EQ(GetMenuItemID(menu, 1), 13u);
    EXPECT_EQ(GetMenuItemID(menu, 3), 12u);
    EXPECT_EQ(GetMenuItemID(menu, 4), static_cast<UINT>(-1));
    EXPECT_EQ(GetMenuItemID(menu, -1), static_cast<UINT>(-1));

    EXPECT_EQ(GetMenuState(menu, 13, MF_BYCOMMAND), MF_GRAYED);
    // EnableMenuItem returns the state from before the call: MF_ENABLED here, MF_GRAYED when the
    // item is enabled again, and -1 when no item has the command.
    EXPECT_EQ(EnableMenuItem(menu, 10, MF_BYCOMMAND | MF_GRAYED), static_cast<BOOL>(MF_ENABLED));
    EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(menu, 10, MF_BYCOMMAND | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
    EXPECT_EQ(GetMenuState(menu, 10, MF_BYCOMMAND), 0u);
    EXPECT_EQ(EnableMenuItem(menu, 99, MF_BYCOMMAND | MF_GRAYED), -1);
    EXPECT_EQ(GetMenuState(menu, 4, MF_BYPOSITION), static_cast<UINT>(-1));

    // A short buffer takes what fits, terminated; no buffer asks for the length.
    WCHAR shortBuffer[4] = {u'x', u'x', u'x', u'x'};
    // The size counts the terminator but the result does not: four units hold "sec" and a zero,
    // and 3 is returned. The x filling proves that the zero was written.
    EXPECT_EQ(GetMenuStringW(menu, 11, shortBuffer, 4, MF_BYCOMMAND), 3);
    EXPECT_EQ(std::u16string(shortBuffer), u"sec");
    EXPECT_EQ(GetMenuStringW(menu, 11, nullptr, 0, MF_BYCOMMAND), 6);
    EXPECT_EQ(GetMenuStringW(menu, 99, shortBuffer, 4, MF_BYCOMMAND), 0);

    // With MF_POPUP the id argument stands for a submenu handle, and 14 is not one.
    EXPECT_FALSE(InsertMenuW(menu, 0, MF_BYPOSITION | MF_POPUP, 14, u"sub"));
    EXPECT_FALSE(InsertMenuW(menu, 99, MF_BYCOMMAND, 14, u"before nothing"));
    ASSERT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(DestroyMenu(menu));
    EXPECT_EQ(GetMenuItemCount(menu), -1);
    EXPECT_EQ(GetMenuItemID(menu, 0), static_cast<UINT>(-1));
    EXPECT_FALSE(InsertMenuW(menu, 0, MF_BYPOSITION, 1, u"gone"));
}

TEST(MenuTest, ClipboardFormatsAreOneNumberPerName) {
    const UINT format = RegisterClipboardFormatW(u"ItemRefArray");
    EXPECT_GE(format, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormatW(u"itemrefarray"), format);
    EXPECT_NE(RegisterClipboardFormatW(u"Other"), format);
    EXPECT_EQ(RegisterClipboardFormatW(u""), 0u);
    EXPECT_EQ(RegisterClipboardFormatW(nullptr), 0u);
}

TEST(GlobalMemoryTest, BlocksKeepTheirSizeLocksAndGoWhenFreed) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 12);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 12u);
    auto* bytes = static_cast<BYTE*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[11], 0);  // zeroed even without GMEM_ZEROINIT
    bytes[0] = 7;
    // This second lock makes the count 2. The first unlock leaves one lock and returns TRUE. The
    // second reaches zero and returns FALSE with NO_ERROR, so only the last error tells it from
    // the third, which really fails.
    EXPECT_EQ(static_cast<BYTE*>(GlobalLock(block))[0], 7);
    EXPECT_TRUE(GlobalUnlock(block));
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);

    // A medium without a release object frees its block.
    STGMEDIUM medium = {};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = block;
    ReleaseStgMedium(&medium);
    EXPECT_EQ(medium.tymed, TYMED_NULL);
    EXPECT_EQ(GlobalSize(block), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalLock(block), nullptr);
    // GlobalFree returns null on success and the handle itself on failure, so getting the block
    // back means that it was already gone.
    EXPECT_EQ(GlobalFree(block), block);

    EXPECT_EQ(GlobalAlloc(0x1000, 4), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A block of no bytes still has a handle, so a size of 0 alone does not mean failure.
    const HGLOBAL empty = GlobalAlloc(GPTR, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GlobalSize(empty), 0u);
    EXPECT_EQ(GlobalFree(empty), nullptr);
}

}  // namespace
}  // namespace kelvor
