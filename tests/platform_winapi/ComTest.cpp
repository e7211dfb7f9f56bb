/*
 * Checks the Windows COM, BSTR, VARIANT and GUID calls on a system that loads libraries with
 * dlopen. For the COM tests, registry.txt in a temporary device folder maps a class id to a
 * library path, which the creating calls look up, load and ask for the class. The fixture counts
 * successful CoInitializeEx calls so that each gets its CoUninitialize. Loaded libraries belong to
 * the whole process, so a test has to release its objects and close COM before it can expect a
 * library to be gone.
 */
#include <dlfcn.h>
#include <objbase.h>
#include <windows.h>

#include "tests/support/TempDeviceFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvor {
namespace {

// The class of the test server (tests/platform_winapi/helper/ComTestServer.cpp).
constexpr CLSID kCounterClass = {
    0xd6a0b3c1, 0x5e2f, 0x4c7a, {0x9b, 0x8d, 0x1f, 0x2e, 0x3d, 0x4c, 0x5b, 0x6a}};
// The same id as kCounterClass in its text form. The registry is keyed by text and the calls take
// the binary form, so the two must change together.
constexpr const char* kCounterText = "{D6A0B3C1-5E2F-4C7A-9B8D-1F2E3D4C5B6A}";
constexpr CLSID kOtherClass = {
    0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

// The value with the empty name is the key's default value, where COM looks for the library's
// path.
std::string serverEntry(const std::string& clsidText, const std::string& path) {
    return "[HKEY_CLASSES_ROOT\\CLSID\\" + clsidText + "\\InprocServer32]\n\"\"=\"" + path + "\"\n";
}

// Whether the library is still in the process; asks without loading it.
bool isLoaded(const char* path) {
    // With RTLD_NOLOAD a handle comes back only if the library is already loaded. That handle
    // still adds a reference, so without the dlclose below the check itself would keep the library
    // in the process.
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    dlclose(handle);
    return true;
}

class ComTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The loop leaves the counter at -1, not 0: with one initialisation, 1 > 0 runs the body,
        // then 0 > 0 ends it and decrements once more. Whoever calls TearDown by hand must set the
        // counter back to 0.
        while (initialised_-- > 0) {
            CoUninitialize();
        }
    }
    void initialise() {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        // Reached only after a success, since a failed ASSERT returns first; a failed call must
        // not be balanced.
        ++initialised_;
    }

    TempDeviceFolder device_;
    int initialised_ = 0;
};

TEST_F(ComTest, FailuresAnswerWindowsCodesAndLeaveNoObject) {
    struct Case {
        const char* what;
        std::string registry;
        bool initialise;
        CLSID clsid;
        IID iid;
        HRESULT expected;
    };
    const std::string server = KELVOR_COM_TEST_SERVER;
    // The cases fail at successive stages: finding the entry, loading the library, finding its
    // entry point, getting the class, getting the interface. In the case of the lacking class the
    // id is registered and the real server loads, so the refusal comes from the library itself.
    const Case cases[] = {
        {"unregistered class", "", true, kCounterClass, IID_IUnknown, REGDB_E_CLASSNOTREG},
        {"entry without a path",
         "[HKEY_CLASSES_ROOT\\CLSID\\" + std::string(kCounterText) + "\\InprocServer32]\n", true,
         kCounterClass, IID_IUnknown, REGDB_E_CLASSNOTREG},
        {"library that does not load", serverEntry(kCounterText, device_.path() + "/none.so"), true,
         kCounterClass, IID_IUnknown, CO_E_DLLNOTFOUND},
        {"library that is not one", serverEntry(kCounterText, device_.path() + "/registry.txt"),
         true, kCounterClass, IID_IUnknown, CO_E_DLLNOTFOUND},
        {"library without DllGetClassObject", serverEntry(kCounterText, KELVOR_COM_NO_ENTRY), true,
         kCounterClass, IID_IUnknown, CO_E_ERRORINDLL},
        {"class the library lacks", serverEntry("{11111111-2222-3333-4444-555555555555}", server),
         true, kOtherClass, IID_IUnknown, CLASS_E_CLASSNOTAVAILABLE},
        {"unknown interface", serverEntry(kCounterText, server), true, kCounterClass, IID_IDispatch,
         E_NOINTERFACE},
        {"before CoInitializeEx", serverEntry(kCounterText, server), false, kCounterClass,
         IID_IUnknown, CO_E_NOTINITIALIZED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(device_.write("registry.txt", c.registry));
        if (c.initialise) {
            initialise();
        }
        // Starts as a non-null pointer, so the null check below proves that the failing call
        // cleared it.
        void* object = &object;
        EXPECT_EQ(CoCreateInstance(c.clsid, nullptr, CLSCTX_INPROC_SERVER, c.iid, &object),
                  c.expected);
        EXPECT_EQ(object, nullptr);
        TearDown();
        // Without this the next initialise would only raise the counter from -1 to 0, and its
        // CoUninitialize would be skipped.
        initialised_ = 0;
    }
}

TEST_F(ComTest, LastReleaseFreesAndTheLibraryGoesOnlyWhenItAgrees) {
    ASSERT_TRUE(device_.write("registry.txt", serverEntry(kCounterText, KELVOR_COM_TEST_SERVER)));
    initialise();
    void* pointer = nullptr;
    ASSERT_EQ(
        CoCreateInstance(kCounterClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &pointer),
        S_OK);
    auto* object = static_cast<IUnknown*>(pointer);
    // Creation already holds one reference, so AddRef answers 2 and Release goes back to 1.
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);

    void* factoryPointer = nullptr;
    ASSERT_EQ(CoGetClassObject(kCounterClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               &factoryPointer),
              S_OK);
    auto* factory = static_cast<IClassFactory*>(factoryPointer);
    // From here two things hold the library, the object and this lock. They are given up one at a
    // time below.
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);

    // A live object, then a lock, keep the library.
    CoFreeUnusedLibraries();
    EXPECT_TRUE(isLoaded(KELVOR_COM_TEST_SERVER));
    EXPECT_EQ(object->Release(), 0u);  // LeakSanitizer sees the object freed
    CoFreeUnusedLibraries();
    // The object is gone by now, so only the server lock can be what keeps the library.
    EXPECT_TRUE(isLoaded(KELVOR_COM_TEST_SERVER));
    ASSERT_EQ(factory->LockServer(FALSE), S_OK);
    // The factory's code lies in the library, so its last call has to come before the library is
    // unloaded.
    factory->Release();

    // The thread's last CoUninitialize lets it go.
    TearDown();
    // The fixture runs TearDown again after the test; at 0 it has nothing left to close.
    initialised_ = 0;
    EXPECT_FALSE(isLoaded(KELVOR_COM_TEST_SERVER));
}

TEST_F(ComTest, BstrKeepsItsLengthAndEmbeddedZeros) {
    const OLECHAR units[] = {u'a', u'\0', u'b'};
    BSTR text = SysAllocStringLen(units, 3);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 3u);
    // Three units of two bytes each; the terminating zero is not counted, though text[3] below
    // shows that it is there.
    EXPECT_EQ(SysStringByteLen(text), 6u);
    EXPECT_EQ(std::u16string(text, 3), std::u16string(units, 3));
    EXPECT_EQ(text[3], u'\0');
    SysFreeString(text);

    BSTR copied = SysAllocString(u"volume");
    EXPECT_EQ(SysStringLen(copied), 6u);
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    // From here the VARIANT owns the text and VariantClear frees it, so there is no SysFreeString
    // for copied.
    value.bstrVal = copied;
    EXPECT_EQ(VariantClear(&value), S_OK);  // frees the text: LeakSanitizer
    EXPECT_EQ(value.vt, VT_EMPTY);

    // Null stands for an empty text: copying it gives null, its length is 0 and freeing it does
    // nothing.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST_F(ComTest, GuidTextRoundTrip) {
    constexpr CLSID player = {
        0x6bf52a52, 0x394a, 0x11d3, {0xb1, 0x53, 0x00, 0xc0, 0x4f, 0x79, 0xfa, 0xa6}};
    OLECHAR text[39];
    // The text has 38 characters, 32 digits, 4 hyphens and 2 braces, and the answer counts the
    // terminating zero too. A buffer of 38 is therefore one short and gives 0.
    ASSERT_EQ(StringFromGUID2(player, text, 39), 39);
    EXPECT_EQ(std::u16string(text), u"{6BF52A52-394A-11D3-B153-00C04F79FAA6}");
    EXPECT_EQ(StringFromGUID2(player, text, 38), 0);

    CLSID parsed{};
    // Lower-case digits are accepted, although the text written above is in upper case.
    ASSERT_EQ(CLSIDFromString(u"{6bf52a52-394a-11d3-b153-00c04f79faa6}", &parsed), S_OK);
    EXPECT_TRUE(IsEqualGUID(parsed, player));
    // Missing braces, too few groups, a G where a hex digit belongs, a character after the closing
    // brace, and no text at all.
    for (const char16_t* bad : {u"6BF52A52-394A-11D3-B153-00C04F79FAA6", u"{6BF52A52-394A}",
                                u"{6BF52A52-394A-11D3-B153-00C04F79FAAG}",
                                u"{6BF52A52-394A-11D3-B153-00C04F79FAA6}x", u""}) {
        EXPECT_EQ(CLSIDFromString(bad, &parsed), CO_E_CLASSSTRING);
    }
}

}  // namespace
}  // namespace kelvor
