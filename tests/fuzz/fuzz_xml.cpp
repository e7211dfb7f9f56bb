// Feeds arbitrary bytes to the XML reader, in chunks through an open stream, with a handler
// that takes over some subtrees. Every input must end in exactly one of: the end of the
// document or one error text, within a bounded number of steps.
#include "foundation/ByteStream.h"
#include "foundation/RichLocation.h"
#include "foundation/RichLocationContext.h"
#include "foundation/Scheduler.h"
#include "foundation/XmlParser.h"
#include "tests/support/FakeClock.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

class PlaceContext : public kelvor::RichLocationContext {
public:
    int32_t contextValue() const override { return 0; }
    const kelvor::TextSource* textSource() const override { return nullptr; }
    const kelvor::CoordinateFormatter* coordinateFormatter() const override { return nullptr; }
    void getImage(kelvor::SharedRef<kelvor::Image>&, int32_t, int32_t) override {}
    void getCdeckImage(kelvor::SharedRef<kelvor::Image>&, const kelvor::String&) override {}
};

// A place that counts the end of the document when it is the handler on top at that point.
class CountingPlace : public kelvor::RichLocation {
public:
    CountingPlace(kelvor::RichLocationContext& context, int32_t& ends)
        : RichLocation(context), ends_(ends) {}
    bool endDocument() override {
        ++ends_;
        return RichLocation::endDocument();
    }

private:
    int32_t& ends_;
};

// Hands "location" elements to places, as a screen's data record does, and takes over
// elements of one-character names itself.
class Handler : public kelvor::XmlHandler {
public:
    explicit Handler(kelvor::XmlParser& parser) : parser_(parser) {}
    bool begin(int32_t, int32_t) override { return true; }
    bool startTag(const kelvor::String& name, const kelvor::StringMap& attributes) override {
        (void)attributes.get(kelvor::String("k"));
        if (name.equals("location")) {
            places_.push_back(std::make_unique<CountingPlace>(context_, ends));
            (void)places_.back()->attach(parser_, name);
            return true;
        }
        if (name.length() == 1) {
            parser_.pushHandler(*this);
        }
        return true;
    }
    bool endTag(const kelvor::String& name) override {
        if (name.length() == 1) {
            parser_.popHandler();
        }
        return true;
    }
    bool endDocument() override {
        ++ends;
        return true;
    }
    bool text(const kelvor::String&, const kelvor::String& text) override {
        return text.length() != 3;
    }
    bool attach(kelvor::XmlParser&, const kelvor::String&) override { return false; }

    int32_t ends = 0;

private:
    kelvor::XmlParser& parser_;
    PlaceContext context_;
    std::vector<std::unique_ptr<kelvor::RichLocation>> places_;
};

class Owner : public kelvor::XmlParserOwner {
public:
    void showCdeckText(const kelvor::String& text) override {
        if (text.length() > 0) {
            ++errors;
        }
    }
    int32_t errors = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1 << 20)) {
        return 0;
    }
    const int32_t chunk = 1 + data[0] % 64;
    ++data;
    --size;
    Owner owner;
    kelvor::FakeClock clock;
    kelvor::Scheduler scheduler(clock);
    kelvor::XmlParser parser(owner, scheduler);
    Handler handler(parser);
    auto stream = std::make_unique<kelvor::ByteStream>(64);
    kelvor::ByteStream* feed = stream.get();
    (void)parser.setInput(handler, std::move(stream));

    const auto total = static_cast<int32_t>(size);
    int64_t steps = 0;
    for (int32_t offset = 0; offset < total && parser.isParsing(); offset += chunk) {
        const int32_t n = total - offset < chunk ? total - offset : chunk;
        if (feed->write(data + offset, n) != kelvor::ByteStream::kOk) {
            std::abort();
        }
        while (parser.isParsing() && parser.parseStep() == 0) {
            ++steps;
        }
    }
    if (parser.isParsing()) {
        (void)feed->close();
        while (parser.isParsing() && parser.parseStep() == 0) {
            ++steps;
        }
    }
    // Each step reads up to 300 bytes or ends early on a refused text; nothing may spin.
    if (parser.isParsing() || steps > 2 * static_cast<int64_t>(size) + 8) {
        std::abort();
    }
    if (handler.ends + owner.errors != 1) {
        std::abort();
    }
    return 0;
}
