#pragma once
// The registry: a tree of keys holding named, typed values. Here it lives in the device folder
// as the text file "registry.txt" (see RegistryFile), read afresh whenever a key is opened from
// one of the predefined roots.

#include "winbase.h"
#include "windef.h"
#include "winerror.h"

struct HKEY__;
typedef struct HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef DWORD REGSAM;
typedef LONG LSTATUS;

#define HKEY_CLASSES_ROOT \
    (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000000u))))
#define HKEY_CURRENT_USER \
    (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000001u))))
#define HKEY_LOCAL_MACHINE \
    (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000002u))))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000003u))))

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opens the key at lpSubKey below hKey ("\" separates names, which compare without regard to
// ASCII case; a leading "\" is allowed). ERROR_FILE_NOT_FOUND when it does not exist,
// ERROR_BADDB when the stored tree cannot be read. Options and access are not checked.
LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                   PHKEY phkResult);
// A value's type and bytes. With lpData null, *lpcbData receives the size; with a buffer too
// small, ERROR_MORE_DATA and the size. Texts are stored with their terminating NUL unit.
LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                      LPBYTE lpData, LPDWORD lpcbData);
// Counts and longest lengths of a key's subkeys (units), value names (units) and value data
// (bytes). Classes are always empty and the write time is zero.
LONG RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                      LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                      LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                      LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime);
// The name of the subkey at dwIndex, in the order the tree was written; ERROR_NO_MORE_ITEMS past
// the last. *lpcchName holds the buffer's units with the NUL on input, the name's without it
// on output; ERROR_MORE_DATA when it does not fit.
LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                   LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);
LONG RegCloseKey(HKEY hKey);

// Changes rewrite "registry.txt" whole, each under a lock that the processes sharing the device
// folder take in turn, from the stored tree as it is then; a key opened before reads its own
// changes but not those made through other keys. A key removed meanwhile gives
// ERROR_KEY_DELETED, a file that cannot be written ERROR_GEN_FAILURE.
//
// Opens the key at lpSubKey below hKey, made with its missing parents (*lpdwDisposition:
// REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY). Class, options, access and security are not
// kept.
LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                     REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                     PHKEY phkResult, LPDWORD lpdwDisposition);
// Sets a text value (REG_SZ or REG_EXPAND_SZ; other types give ERROR_NOT_SUPPORTED): the text up
// to its first NUL unit, stored with one. A text or name with a line break, or an odd byte count,
// gives ERROR_INVALID_PARAMETER.
LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType,
                    const BYTE* lpData, DWORD cbData);
// Deletes the subkey with its values and subkeys, as the device does; ERROR_FILE_NOT_FOUND when
// there is none.
LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);
