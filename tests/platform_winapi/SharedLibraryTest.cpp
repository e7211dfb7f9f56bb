#include <dlfcn.h>
#include <objbase.h>
#include <windows.h>

#include "tests/support/TempDeviceFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kelvor {
namespace {

// The class of the test server (tests/platform_winapi/helper/ComTestServer.cpp).
constexpr CLSID kCounterClass = {
    0xd6a0b3c1, 0x5e2f, 0x4c7a, {0x9b, 0x8d, 0x1f, 0x2e, 0x3d, 0x4c, 0x5b, 0x6a}};

std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

bool isLoaded(const char* path) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    dlclose(handle);
    return true;
}

class SharedLibraryTest : public ::testing::Test {
protected:
    // What the server's module entry saw so far, one word a line.
    std::string entries() const {
        std::ifstream file(device_.path() + "/entries.txt");
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    TempDeviceFolder device_;
    const std::u16string server_ = wide(KELVOR_COM_TEST_SERVER);
};

TEST_F(SharedLibraryTest, OneAttachForTheFirstLoadAndOneDetachBeforeTheLastFree) {
    const HMODULE first = LoadLibraryW(server_.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LoadLibraryW(server_.c_str()), first);
    EXPECT_EQ(entries(), "attach\n");

    EXPECT_NE(GetProcAddress(first, "DllCanUnloadNow"), nullptr);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(first, "Absent"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    // A shared library exports by name only.
    EXPECT_EQ(GetProcAddress(first, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(1))), nullptr);
    EXPECT_NE(GetProcAddressW(first, u"DllMain"), nullptr);

    WCHAR name[MAX_PATH] = {};
    ASSERT_EQ(GetModuleFileNameW(first, name, MAX_PATH), server_.size());
    EXPECT_EQ(std::u16string(name), server_);

    ASSERT_TRUE(FreeLibrary(first));
    EXPECT_TRUE(isLoaded(KELVOR_COM_TEST_SERVER));
    EXPECT_EQ(entries(), "attach\n");
    ASSERT_TRUE(FreeLibrary(first));
    EXPECT_EQ(entries(), "attach\ndetach\n");
    EXPECT_FALSE(isLoaded(KELVOR_COM_TEST_SERVER));

    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(first));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetModuleFileNameW(first, name, MAX_PATH), 0u);
}

TEST_F(SharedLibraryTest, FailedLoadsSayWhy) {
    struct Case {
        const char* what;
        std::u16string path;
        DWORD error;
    };
    std::filesystem::create_directories(device_.path() + "/files/Windows");
    ASSERT_TRUE(device_.write("files/Windows/plain.dll", "not a library"));
    const Case cases[] = {
        {"absent file", wide(device_.path() + "/none.so"), ERROR_MOD_NOT_FOUND},
        {"not a library, by its device path", u"\\Windows\\plain.dll", ERROR_MOD_NOT_FOUND},
        {"name of no built-in module", u"plain.dll", ERROR_MOD_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(0);
        EXPECT_EQ(LoadLibraryW(c.path.c_str()), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }

    ASSERT_TRUE(device_.write("refuse_attach", ""));
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(server_.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
    EXPECT_FALSE(isLoaded(KELVOR_COM_TEST_SERVER));
}

TEST_F(SharedLibraryTest, ComAndTheLoaderShareOneLoadOfTheServer) {
    ASSERT_TRUE(device_.write("registry.txt", "[HKEY_CLASSES_ROOT\\CLSID\\"
                                              "{D6A0B3C1-5E2F-4C7A-9B8D-1F2E3D4C5B6A}"
                                              "\\InprocServer32]\n\"\"=\"" +
                                                  std::string(KELVOR_COM_TEST_SERVER) + "\"\n"));
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    void* pointer = nullptr;
    ASSERT_EQ(
        CoCreateInstance(kCounterClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &pointer),
        S_OK);
    const HMODULE module = LoadLibraryW(server_.c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(entries(), "attach\n");

    static_cast<IUnknown*>(pointer)->Release();
    CoUninitialize();  // COM lets its load go; the loader's keeps the library
    EXPECT_EQ(entries(), "attach\n");
    EXPECT_TRUE(isLoaded(KELVOR_COM_TEST_SERVER));
    ASSERT_TRUE(FreeLibrary(module));
    EXPECT_EQ(entries(), "attach\ndetach\n");
    EXPECT_FALSE(isLoaded(KELVOR_COM_TEST_SERVER));
}

}  // namespace
}  // namespace kelvor
