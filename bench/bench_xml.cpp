// Reading speed of the XML reader over a generated 1 MB screen document, beside a reference
// reader over the same bytes with handlers that do as little. BM_XmlParserPieces feeds the
// reader the same document in 64-byte pieces, as bytes arrive from the network.
#include "foundation/ByteStream.h"
#include "foundation/Clock.h"
#include "foundation/Scheduler.h"
#include "foundation/XmlParser.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace {

class StillClock : public kelvor::Clock {
public:
    uint32_t uptimeMs() const override { return 0; }
};

// A screen with many items, each with a handful of attributes, a label with entities, and
// now and then a place with its fields.
std::string screenDocument(size_t targetBytes) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<screen id=\"search-results\" title=\"Restaurants near Hauptstra&#223;e\" "
        "style=\"list\" timeout=\"30000\">\n";
    char buffer[512];
    for (uint32_t i = 0; out.size() < targetBytes; ++i) {
        std::snprintf(buffer, sizeof buffer,
                      "  <item id=\"%u\" type=\"link\" image=\"poi_%u\" "
                      "href=\"cdeck?page=details&amp;id=%u\" "
                      "focusable='true' color=\"#%06X\">\n"
                      "    <label>Caf&#233; No. %u &amp; Grill &lt;open&gt;</label>\n"
                      "    <action type=\"6\" parameter=\"\" message=\"Details for %u\"/>\n",
                      i, i % 97, i, (i * 2654435761u) & 0xFFFFFFu, i, i);
        out += buffer;
        if (i % 8 == 0) {
            std::snprintf(buffer, sizeof buffer,
                          "    <location><name>Place %u</name><latitude>%d</latitude>"
                          "<longitude>%d</longitude><phonenumber>+49 30 %07u</phonenumber>"
                          "<locationfield name=\"opening\">9-18</locationfield></location>\n",
                          i, 48856000 + static_cast<int32_t>(i), 2352000 + static_cast<int32_t>(i),
                          i);
            out += buffer;
        }
        out += "  </item>\n";
    }
    out += "</screen>\n";
    return out;
}

const std::string& document() {
    static const std::string doc = screenDocument(1 << 20);
    return doc;
}

class CountingHandler : public kelvor::XmlHandler {
public:
    bool begin(int32_t, int32_t) override { return true; }
    bool startTag(const kelvor::String&, const kelvor::StringMap& attributes) override {
        ++events;
        attributeCount += attributes.size();
        return true;
    }
    bool endTag(const kelvor::String&) override {
        ++events;
        return true;
    }
    bool endDocument() override {
        ++events;
        return true;
    }
    bool text(const kelvor::String&, const kelvor::String& text) override {
        ++events;
        textUnits += text.length();
        return true;
    }
    bool attach(kelvor::XmlParser&, const kelvor::String&) override { return false; }

    int64_t events = 0;
    int64_t attributeCount = 0;
    int64_t textUnits = 0;
};

class SilentOwner : public kelvor::XmlParserOwner {
public:
    void showCdeckText(const kelvor::String&) override { ++errors; }
    int32_t errors = 0;
};

void BM_XmlParser(benchmark::State& state) {
    const std::string& doc = document();
    SilentOwner owner;
    StillClock clock;
    kelvor::Scheduler scheduler(clock);
    kelvor::XmlParser parser(owner, scheduler);
    CountingHandler handler;
    for (auto _ : state) {
        (void)parser.setInput(handler, std::make_unique<kelvor::ByteStream>(
                                           doc.data(), static_cast<int32_t>(doc.size())));
        while (parser.parseStep() != -1) {
        }
    }
    if (owner.errors != 0) {
        state.SkipWithError("the document did not read");
    }
    benchmark::DoNotOptimize(handler.events);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(doc.size()));
    state.counters["events"] =
        static_cast<double>(handler.events) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_XmlParser)->Unit(benchmark::kMillisecond);

void BM_XmlParserPieces(benchmark::State& state) {
    constexpr int32_t kPiece = 64;
    const std::string& doc = document();
    SilentOwner owner;
    StillClock clock;
    kelvor::Scheduler scheduler(clock);
    kelvor::XmlParser parser(owner, scheduler);
    CountingHandler handler;
    for (auto _ : state) {
        auto stream = std::make_unique<kelvor::ByteStream>(4096);
        kelvor::ByteStream& feed = *stream;
        (void)parser.setInput(handler, std::move(stream));
        for (size_t at = 0; at < doc.size(); at += kPiece) {
            const auto n = static_cast<int32_t>(std::min<size_t>(kPiece, doc.size() - at));
            if (feed.write(doc.data() + at, n) != kelvor::ByteStream::kOk) {
                state.SkipWithError("the feed did not take the bytes");
                return;
            }
            while (parser.parseStep() == 0) {
            }
            if (!parser.isParsing()) {
                // Complete (or refused): the reader has dropped the feed.
                break;
            }
        }
        if (parser.isParsing()) {
            (void)feed.close();
            while (parser.parseStep() != -1) {
            }
        }
    }
    if (owner.errors != 0) {
        state.SkipWithError("the document did not read");
    }
    benchmark::DoNotOptimize(handler.events);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_XmlParserPieces)->Unit(benchmark::kMillisecond);

struct ReferenceCounts {
    int64_t events = 0;
    int64_t attributeCount = 0;
    int64_t textBytes = 0;
};

void onStart(void* data, const XML_Char*, const XML_Char** attributes) {
    auto* counts = static_cast<ReferenceCounts*>(data);
    ++counts->events;
    for (int32_t i = 0; attributes[i]; i += 2) {
        ++counts->attributeCount;
    }
}

void onEnd(void* data, const XML_Char*) { ++static_cast<ReferenceCounts*>(data)->events; }

void onText(void* data, const XML_Char*, int length) {
    auto* counts = static_cast<ReferenceCounts*>(data);
    ++counts->events;
    counts->textBytes += length;
}

void BM_ReferenceReader(benchmark::State& state) {
    const std::string& doc = document();
    ReferenceCounts counts;
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreate("UTF-8");
        XML_SetUserData(parser, &counts);
        XML_SetElementHandler(parser, &onStart, &onEnd);
        XML_SetCharacterDataHandler(parser, &onText);
        if (XML_Parse(parser, doc.data(), static_cast<int>(doc.size()), 1) != XML_STATUS_OK) {
            state.SkipWithError("the document did not read");
        }
        XML_ParserFree(parser);
    }
    benchmark::DoNotOptimize(counts.events);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(doc.size()));
    state.counters["events"] =
        static_cast<double>(counts.events) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReferenceReader)->Unit(benchmark::kMillisecond);

}  // namespace
