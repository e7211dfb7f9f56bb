/*
 * Plays a scripted user against the contact chooser. The fixture puts two contacts on a fresh
 * device folder, loads the shell library and looks the chooser up by ordinal, so a test needs to
 * add only chooser.txt, the list of the user's answers. Each accepted call through choose() uses
 * up one answer and adds a line to log.txt, so the order of the calls has to match the order of
 * the script.
 */
#include <aygshell.h>
#include <oleauto.h>
#include <windows.h>

#include "tests/support/TempDeviceFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace kelvor {
namespace {

// A file that cannot be opened reads as an empty string, the same as an empty one.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class ContactChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(device_.write("contacts.txt",
                                  "contact 17\nfirst Anna\nlast Berg\nphone 0x1806001f +44 77\n"
                                  "contact 18\nfirst Solo\n"));
        shell_ = LoadLibraryW(u"aygshell.dll");
        ASSERT_NE(shell_, nullptr);
        // The ordinal travels in the name argument itself, as a small number cast to a pointer,
        // not as the address of a string.
        choose_ = reinterpret_cast<ChooseContactProc>(reinterpret_cast<void (*)()>(GetProcAddress(
            shell_, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(kChooseContactOrdinal)))));
        ASSERT_NE(choose_, nullptr);
    }
    void TearDown() override { FreeLibrary(shell_); }

    // One call as the program makes it: a contact (flags 2), or the mobile number (flags 17).
    HRESULT choose(bool number, CHOOSECONTACT& request) {
        // Static, because the request still points at it after choose() has returned.
        static const CEPROPID mobile = PIMPR_MOBILE_TELEPHONE_NUMBER;
        request = CHOOSECONTACT{};
        request.cbSize = sizeof request;
        if (number) {
            request.dwFlags = CCF_HIDENEW | CCF_RETURNPROPERTYVALUE;
            request.cRequiredProperties = 1;
            request.rgpropidRequiredProperties = &mobile;
        } else {
            request.dwFlags = CCF_CHOOSECONTACTONLY | CCF_RETURNCONTACTNAME;
        }
        return choose_(&request);
    }

    TempDeviceFolder device_;
    HMODULE shell_ = nullptr;
    ChooseContactProc choose_ = nullptr;
};

TEST_F(ContactChooserTest, EachCallTakesTheScriptsNextPick) {
    // The comment and the blank line take no turn: the script holds four answers for the five
    // calls below.
    ASSERT_TRUE(device_.write("chooser.txt", "# the user\npick 17\n\npick 17\ncancel\npick 18\n"));
    CHOOSECONTACT request{};
    ASSERT_EQ(choose(false, request), S_OK);
    EXPECT_EQ(request.oidContactID, 17u);
    ASSERT_NE(request.bstrContactName, nullptr);
    EXPECT_EQ(std::u16string(request.bstrContactName), u"Anna Berg");
    EXPECT_EQ(request.bstrPropertyValueSelected, nullptr);
    // choose() clears the request, so a returned string has to be freed before the next call or
    // its pointer is lost.
    SysFreeString(request.bstrContactName);

    ASSERT_EQ(choose(true, request), S_OK);
    EXPECT_EQ(request.propidSelected, PIMPR_MOBILE_TELEPHONE_NUMBER);
    ASSERT_NE(request.bstrPropertyValueSelected, nullptr);
    EXPECT_EQ(std::u16string(request.bstrPropertyValueSelected), u"+44 77");
    SysFreeString(request.bstrPropertyValueSelected);
    SysFreeString(request.bstrContactName);

    EXPECT_EQ(choose(false, request), E_ABORT);
    // A contact without the asked property cannot be the pick.
    EXPECT_EQ(choose(true, request), E_FAIL);
    // The script is used up: the user cancels.
    EXPECT_EQ(choose(false, request), E_ABORT);
    EXPECT_EQ(readFile(device_.path() + "/log.txt"),
              "chooser: pick 17\nchooser: pick 17 property 0x1806001f\nchooser: cancel\n"
              "chooser: pick 18 has no such property\nchooser: cancel\n");
}

TEST_F(ContactChooserTest, ABadRequestIsRefused) {
    ASSERT_TRUE(device_.write("chooser.txt", "pick 17\n"));
    EXPECT_EQ(choose_(nullptr), E_INVALIDARG);
    CHOOSECONTACT request{};
    request.cbSize = sizeof request - 1;
    EXPECT_EQ(choose_(&request), E_INVALIDARG);
    request.cbSize = sizeof request;
    // One required property is announced while the pointer to the list is still null.
    request.cRequiredProperties = 1;
    EXPECT_EQ(choose_(&request), E_INVALIDARG);
    // No pick was taken by the refusals.
    EXPECT_EQ(readFile(device_.path() + "/chooser.txt"), "pick 17\n");
}

}  // namespace
}  // namespace kelvor
