// The window application over a fresh device folder, with helpers that set the configuration
// of network destinations (preferred names, the access point), the chosen destination, and
// read what the device folder holds afterwards.
#pragma once

#include <connmgr.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/CustomizationDefaults.h"
#include "foundation/ByteStream.h"
#include "foundation/ConnectionId.h"
#include "foundation/String.h"
#include "tests/platform_wince/AppFixture.h"

namespace kelvor {

inline ConnectionId connectionIdOf(const GUID& guid) {
    ConnectionId id;
    std::memcpy(id.bytes(), &guid, ConnectionId::kSize);
    return id;
}

// Two destination networks that are none of the platform's own, and their texts.
constexpr GUID kFirstNetwork = {
    0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
constexpr const char* kFirstNetworkText = "{11111111-2222-3333-4444-555555555555}";
constexpr GUID kSecondNetwork = {
    0xaaaaaaaa, 0xbbbb, 0xcccc, {0xdd, 0xdd, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee}};
constexpr const char* kSecondNetworkText = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";

// The access point record of the configuration (item 75).
struct AccessPointItem {
    std::u16string network;
    std::u16string apn;
    bool proxy = false;
    std::u16string host;
    int32_t port = 0;
    std::u16string user;
    std::u16string password;
};

class DestinationFixture : public AppFixture {
protected:
    WinSysServices& services() { return *app_->services(); }

    // The preferred network names of the configuration (item 90), in order.
    void prefer(const std::vector<std::u16string>& names) {
        ByteStream stream(64);
        ASSERT_EQ(stream.writeCount(static_cast<int32_t>(names.size())), ByteStream::kOk);
        for (const std::u16string& name : names) {
            ASSERT_EQ(stream.writeString(String(name.c_str())), ByteStream::kOk);
        }
        ASSERT_TRUE(core_->customization.applyCustomizationItem(
            CustomizationDefaults::kItemProvisioning, stream));
    }

    void configureAccessPoint(const AccessPointItem& item) {
        ByteStream stream(64);
        auto text = [&](const std::u16string& value) {
            ASSERT_EQ(stream.writeString(String(value.c_str())), ByteStream::kOk);
        };
        text(item.network);
        text(item.apn);
        ASSERT_EQ(stream.writeByte(item.proxy ? 1 : 0), ByteStream::kOk);
        text(item.host);
        ASSERT_EQ(stream.writeCount(item.port), ByteStream::kOk);
        text(item.user);
        text(item.password);
        ASSERT_TRUE(core_->customization.applyCustomizationItem(
            CustomizationDefaults::kItemConnectionRecord, stream));
    }

    // Writes the device's file, making its folders.
    [[nodiscard]] bool writeDevice(const std::string& name, const std::string& text) const {
        std::error_code ignored;
        std::filesystem::create_directories(
            std::filesystem::path(device_.path() + "/" + name).parent_path(), ignored);
        return device_.write(name, text);
    }

    void choose(const ConnectionId& id) { core_->userSettings.setConnection(id); }

    // The device's file; empty when missing.
    std::string deviceFile(const std::string& name) const {
        std::ifstream file(device_.path() + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
};

}  // namespace kelvor
