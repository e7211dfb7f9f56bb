// The cell tower through the radio interface layer's stand-in: the fields an answer gives by its
// parameter bits, the cell id split, answers of the wrong size, the layer missing, an answer
// that comes before the command that asked for it has returned, and an event left set.
#include "platform/wince/RilCellInfo.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/wince/WinDeviceServices.h"
#include "tests/platform_wince/AppFixture.h"

namespace kelvor {
namespace {

std::string textsOf(const DeviceServices::CellTexts& texts) {
    std::string result;
    for (const String& text : texts) {
        const std::unique_ptr<char[]> value = text.toMultiByte();
        result += std::string(value ? value.get() : "(null)") + " ";
    }
    return result;
}

class RilCellInfoTest : public AppFixture {};

TEST_F(RilCellInfoTest, CellFilesGiveTheirFields) {
    struct Case {
        const char* cell;
        bool known;
        const char* texts;
    };
    const Case cases[] = {
        {"mcc 234 mnc 15 lac 4660 cell 513", true, "  234 15 4660 513 0 "},
        // A field whose bit is missing counts as 0.
        {"mcc 234 mnc 15 lac 4660 cell 513 params 14", true, "  0 15 4660 513 0 "},
        {"mcc 234 mnc 15 lac 4660 cell 513 params 13", true, "  234 0 4660 513 0 "},
        {"mcc 234 mnc 15 lac 4660 cell 513 params 11", true, "  234 15 0 513 0 "},
        {"mcc 234 mnc 15 lac 4660 cell 513 params 7", false, "  234 15 4660 0 0 "},
        // A long cell id: its low 16 bits and the whole.
        {"cell 0x12345", true, "  0 0 0 9029 74565 "},
        {"cell 0x10000", true, "  0 0 0 0 65536 "},
        {"mcc 234 cell 0xffffffff", false, "  234 0 0 0 0 "},
        // Only an answer of the record's size is read.
        {"mcc 234 mnc 15 lac 4660 cell 513 size 100", false, "  0 0 0 0 0 "},
        {"mcc 234 mnc 15 lac 4660 cell 513 size 144", false, "  0 0 0 0 0 "},
        {"", false, "  0 0 0 0 0 "},
        // The answer comes on the layer's thread before the command has returned.
        {"mcc 234 mnc 15 lac 4660 cell 513 early 1", true, "  234 15 4660 513 0 "},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(device_.write("cell.txt", c.cell));
        DeviceServices::CellTexts texts;
        EXPECT_EQ(app_->deviceServices()->GetCellInfo(texts), c.known) << c.cell;
        EXPECT_EQ(textsOf(texts), c.texts) << c.cell;
    }
}

TEST_F(RilCellInfoTest, AnEventLeftSetBeforeTheQueryIsNotTakenForItsAnswer) {
    RilCellInfo info;
    ASSERT_TRUE(info.ready());
    ASSERT_TRUE(device_.write("cell.txt", "mcc 234 cell 513 delay 100"));
    // Set as an answer that came after its query had given up would leave it.
    const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, u"RilEvent");
    ASSERT_NE(event, nullptr);
    ASSERT_TRUE(SetEvent(event));
    DeviceServices::CellTexts texts;
    EXPECT_TRUE(info.query(texts));
    EXPECT_EQ(textsOf(texts), "  234 0 0 513 0 ");
    CloseHandle(event);
}

TEST_F(RilCellInfoTest, WithoutTheLayerNothingIsKnown) {
    ASSERT_TRUE(device_.write("cell.txt", "cell 513"));
    ASSERT_TRUE(device_.write("modules.txt", "missing ril.dll\n"));
    DeviceServices::CellTexts texts;
    EXPECT_FALSE(app_->deviceServices()->GetCellInfo(texts));
    EXPECT_EQ(textsOf(texts), "(null) (null) (null) (null) (null) (null) (null) ");
    RilCellInfo info;
    EXPECT_FALSE(info.ready());
}

}  // namespace
}  // namespace kelvor
