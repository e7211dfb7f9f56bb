#pragma once
// Builds the bytes of customization and settings files for the core tests with the project's
// own stream writer: 32-bit numbers, single bytes, counted strings and raw bytes.

#include "foundation/ByteStream.h"
#include "foundation/String.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kelvor {

class ItemWriter {
public:
    ItemWriter& int32(int32_t v) {
        EXPECT_EQ(stream_.writeInt(v), ByteStream::kOk);
        return *this;
    }
    ItemWriter& byte(int32_t v) {
        EXPECT_EQ(stream_.writeByte(v), ByteStream::kOk);
        return *this;
    }
    ItemWriter& str(const char* text) {
        EXPECT_EQ(stream_.writeString(String(text)), ByteStream::kOk);
        return *this;
    }
    ItemWriter& raw(const std::vector<uint8_t>& bytes) {
        EXPECT_EQ(stream_.write(bytes.data(), static_cast<int32_t>(bytes.size())), ByteStream::kOk);
        return *this;
    }
    std::vector<uint8_t> bytes() const {
        const uint8_t* p = stream_.readPointer();
        return std::vector<uint8_t>(p, p + stream_.available());
    }

private:
    ByteStream stream_{64};
};

}  // namespace kelvor
