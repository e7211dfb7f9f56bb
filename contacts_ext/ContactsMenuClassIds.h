// The class ids under which the Contacts extension is registered (both give the same object),
// and the ids of what it reads of the Contacts application.
#pragma once

#include <objbase.h>

namespace kelvor {

// "Contacts Context Menu Extension"
constexpr CLSID kContactsContextMenuClass = {
    0x883d0675, 0x0f20, 0x4ded, {0xa7, 0x81, 0xeb, 0x96, 0x1d, 0xd2, 0xf9, 0xda}};
// "Contacts Softkey Menu Extension"
constexpr CLSID kContactsSoftkeyMenuClass = {
    0xe23947db, 0xd1df, 0x40c4, {0x8e, 0x33, 0xe4, 0x1b, 0xd1, 0x3c, 0x86, 0x21}};
// The item type of a contact in an "ItemRefArray".
constexpr GUID kContactItemType = {
    0x18103fdf, 0xcaec, 0x42eb, {0x90, 0xe7, 0x1c, 0x76, 0xd6, 0xe6, 0x0d, 0x24}};
// The clipboard format in which the Contacts application's site gives the chosen items.
constexpr char16_t kItemRefArrayFormat[] = u"ItemRefArray";

}  // namespace kelvor
