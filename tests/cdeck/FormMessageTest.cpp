/*
 * Fills a form message with named parameters and checks the exact bytes it writes. The fixture
 * holds a fake core and one form built on it; putText stores text parameters in the form's map,
 * and written() serialises the form into a stream and hands back the unread bytes. One test
 * compares those bytes with a sequence built by hand, the other reads them back field by field to
 * check the parameter count.
 */
#include "cdeck/FormMessage.h"

#include "foundation/ByteStream.h"
#include "tests/support/LocationFakes.h"
#include "tests/support/ui/FakeCore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kelvor {
namespace {

class FormMessageTest : public ::testing::Test {
protected:
    // The form is built from core, so core has to stay declared first: members are built in this
    // order and destroyed in reverse.
    FakeCore core;
    FormMessage form{core};

    void putText(const char* name, const char* value) {
        auto parameter = std::make_unique<ScreenParameter>(core);
        // The name is needed twice: here on the parameter, which writes it into the message, and
        // below as the map key, whose hash decides the writing order.
        parameter->setName(String(name));
        parameter->setText(String(value));
        form.parameters().put(String(name), SharedRef<ScreenParameter>(std::move(parameter)));
    }

    std::vector<uint8_t> written() {
        // Sixteen bytes are only a start: the first test's message passes them before its first
        // parameter (8 + 1 + 6 + 2 = 17), so the stream has to grow.
        ByteStream stream(16);
        EXPECT_EQ(form.write(stream), ByteStream::kOk);
        return unreadBytes(stream);
    }
};

TEST_F(FormMessageTest, WritesItsParametersInTheMapsOrder) {
    core.placeData.formByte = 0xA5;
    form.setTarget(String("nearby"));
    form.setCount(3);
    putText("name", "pizza");
    auto type = std::make_unique<ScreenParameter>(core);
    type->setName(String("type"));
    type->setInt(3);
    form.parameters().put(String("type"), SharedRef<ScreenParameter>(std::move(type)));
    auto open = std::make_unique<ScreenParameter>(core);
    open->setName(String("open"));
    open->setFlag(true);
    form.parameters().put(String("open"), SharedRef<ScreenParameter>(std::move(open)));
    EXPECT_EQ(form.typeId(), 17);
    EXPECT_EQ(form.replyType(), 0);
    // Of 11 buckets "open" hashes to 7, "name" and "type" to 9, where the newer comes first.
    const std::vector<uint8_t> expected = Bytes()
                                              .text("nearby")
                                              .byte(0xA5)
                                              .text("GB--")
                                              .byte(0)
                                              .byte(3)
                                              .text("open")
                                              .byte(1)
                                              .byte(1)
                                              .text("type")
                                              .byte(0)
                                              .int32(3)
                                              .text("name")
                                              .byte(4)
                                              .text("pizza")
                                              .bytes();
    EXPECT_EQ(written(), expected);
}

TEST_F(FormMessageTest, TheCountIsWhatFollowsWhateverThePageSaid) {
    form.setTarget(String("t"));
    putText("a", "1");
    putText("b", "2");
    for (const int32_t count : {7, 1, 0}) {
        SCOPED_TRACE(count);
        form.setCount(count);
        const std::vector<uint8_t> bytes = written();
        ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        String text;
        int8_t formByte = 0;
        // From here on the name hides the fixture's written(), so the form has to be serialised
        // above this line.
        uint16_t written = 0;
        ASSERT_EQ(stream.readString(text), ByteStream::kOk);
        ASSERT_EQ(stream.readByte(formByte), ByteStream::kOk);
        ASSERT_EQ(stream.readString(text), ByteStream::kOk);
        ASSERT_EQ(stream.readShort(written), ByteStream::kOk);
        EXPECT_EQ(written, 2);
        for (int i = 0; i < 2; ++i) {
            ScreenParameter parameter(core);
            EXPECT_EQ(parameter.readFrom(stream, false), ByteStream::kOk);
        }
        // Nothing left after two parameters shows that the written count of 2 fits the content,
        // for the page counts 7, 1 and 0 alike.
        EXPECT_EQ(stream.available(), 0);
    }
}

}  // namespace
}  // namespace kelvor
