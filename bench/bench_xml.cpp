// Reading speed of the XML reader over four generated 1 MB documents, beside a reference reader
// over the same bytes with handlers that do as little (count elements, attributes and text):
// a screen of many alike items (/0), a screen whose attribute values all differ and whose texts
// are not ASCII (/1), a help document that is mostly text (/2), and an inbox of messages whose
// names, notes and texts hold letters beyond the basic plane (/3). BM_XmlParserPieces feeds
// the reader the same documents in 64-byte pieces, as bytes arrive from the network.
//
// Side by side, least times (the "_min" rows):
//   bench_xml --benchmark_filter='BM_XmlParser/|Reference' --benchmark_repetitions=10
//             --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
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
#include <vector>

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

// Words of a few scripts, so that values and texts mix ASCII with two- and three-byte UTF-8.
constexpr const char* kWords[] = {
    "Bahnhofstra\xC3\x9F" "e", "M\xC3\xBCller", "Caf\xC3\xA9", "Gro\xC3\x9F" "markt", "K\xC3\xB6ln",
    "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", "\xD0\xBA\xD0\xB0\xD1\x84\xD0\xB5",
    "\xE6\x9D\xB1\xE4\xBA\xAC", "\xE3\x83\xA9\xE3\x83\xBC\xE3\x83\xA1\xE3\x83\xB3", "Plaza",
    "Se\xC3\xB1or", "\xC3\x85lesund", "Zoo", "Avenue", "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1",
    "Pizzeria", "B\xC3\xA4" "ckerei", "Station", "\xE2\x82\xAC", "Hotel"};
constexpr uint32_t kWordCount = sizeof kWords / sizeof kWords[0];

// A deterministic sequence of numbers, so that every run reads the same bytes.
class Sequence {
public:
    uint32_t next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    const char* word() { return kWords[next() % kWordCount]; }

private:
    uint32_t state_ = 12345;
};

// A screen of search results in which no two values are alike: names, addresses and
// descriptions of a few words in several scripts, distances, prices and links with their own
// numbers.
std::string variedScreenDocument(size_t targetBytes) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<screen id=\"results\" title=\"Ergebnisse f\xC3\xBCr &quot;Caf\xC3\xA9&quot;\">\n";
    Sequence sequence;
    char buffer[1024];
    for (uint32_t i = 0; out.size() < targetBytes; ++i) {
        std::snprintf(
            buffer, sizeof buffer,
            "  <item id=\"r%u-%u\" name=\"%s %s %u\" address=\"%s %u, %05u %s\" "
            "distance=\"%u.%02u km\" price=\"%u,%02u \xE2\x82\xAC\" rating=\"%u.%u\" "
            "href=\"cdeck?page=details&amp;id=%u&amp;ref=%08x\">\n"
            "    <label>%s &amp; %s \xE2\x80\x93 %s</label>\n"
            "    <description>%s %s %s, %s %u %s.</description>\n"
            "  </item>\n",
            i, sequence.next() % 100000, sequence.word(), sequence.word(), i, sequence.word(),
            sequence.next() % 200, sequence.next() % 100000, sequence.word(),
            sequence.next() % 50, sequence.next() % 100, sequence.next() % 200,
            sequence.next() % 100, sequence.next() % 5, sequence.next() % 10, i,
            sequence.next(), sequence.word(), sequence.word(), sequence.word(), sequence.word(),
            sequence.word(), sequence.word(), sequence.word(), sequence.next() % 1000,
            sequence.word());
        out += buffer;
    }
    out += "</screen>\n";
    return out;
}

// A help document: sections of long paragraphs wrapped at about 72 bytes, mostly ASCII with a
// few other letters and entities, and few tags.
std::string helpDocument(size_t targetBytes) {
    static constexpr const char* kPlainWords[] = {
        "the",   "route", "turn",  "left",    "right",    "after",  "metres",  "you",
        "can",   "press", "menu",  "select",  "destination", "map", "guidance", "to",
        "and",   "of",    "when",  "screen",  "shows",    "next",   "street",  "a",
        "voice", "is",    "on",    "settings", "GPS",     "signal", "phone",   "with"};
    constexpr uint32_t kPlainCount = sizeof kPlainWords / sizeof kPlainWords[0];
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<help title=\"Hilfe &amp; Tipps\">\n";
    Sequence sequence;
    for (uint32_t section = 0; out.size() < targetBytes; ++section) {
        out += "<section id=\"s" + std::to_string(section) + "\">\n<heading>Section " +
               std::to_string(section) + "</heading>\n";
        for (uint32_t paragraph = 0; paragraph < 6; ++paragraph) {
            out += "<p>";
            size_t lineStart = out.size();
            for (uint32_t word = 0; word < 150; ++word) {
                const uint32_t pick = sequence.next() % 64;
                if (pick == 0) {
                    out += "&amp;";
                } else if (pick < 4) {
                    out += sequence.word();
                } else {
                    out += kPlainWords[pick % kPlainCount];
                }
                if (out.size() - lineStart > 72) {
                    out += '\n';
                    lineStart = out.size();
                } else {
                    out += word % 15 == 14 ? ". " : " ";
                }
            }
            out += "</p>\n";
        }
        out += "</section>\n";
    }
    out += "</help>\n";
    return out;
}

// Words of today's messages and notes: letters beyond the basic plane (emoji, a CJK name of
// the supplementary plane, mathematical letters) as four-byte UTF-8, beside the others.
constexpr const char* kMessageWords[] = {
    "\xF0\x9F\x98\x80", "\xF0\x9F\x8E\x89", "\xF0\x9F\x9A\x97 Abfahrt",
    "\xF0\xA0\xAE\xB7\xE9\x87\x8E\xE5\xAE\xB6", "\xF0\x9D\x90\x80\xF0\x9D\x90\x81",
    "Treffen \xF0\x9F\x91\x8D", "\xE2\x98\x95 Kaffee", "\xF0\x9F\x8D\x95"};
constexpr uint32_t kMessageWordCount = sizeof kMessageWords / sizeof kMessageWords[0];

// An inbox page of messages and places sent between friends: senders' names and notes in
// attributes of both quote styles and in texts, mixing ASCII, Cyrillic, Greek, CJK and letters
// beyond the basic plane, with entities and comments between them.
std::string messagesDocument(size_t targetBytes) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- the inbox, newest first -->\n"
        "<inbox owner='Anna \xF0\x9F\x8C\xB8' title=\"Nachrichten &amp; Orte\">\n";
    Sequence sequence;
    const auto messageWord = [&sequence]() {
        return kMessageWords[sequence.next() % kMessageWordCount];
    };
    char buffer[1024];
    for (uint32_t i = 0; out.size() < targetBytes; ++i) {
        std::snprintf(
            buffer, sizeof buffer,
            "  <message id=\"m%u\" from='%s %s' sent=\"2026-%02u-%02uT%02u:%02u\" "
            "note=\"%s %s\">\n"
            "    <!-- %s -->\n"
            "    <text>%s %s %s &amp; %s, %s %s %s %s.</text>\n"
            "    <place name='%s %s' street=\"%s %u\">%s %s &lt;%u m&gt;</place>\n"
            "  </message>\n",
            i, sequence.word(), messageWord(), sequence.next() % 12 + 1,
            sequence.next() % 28 + 1, sequence.next() % 24, sequence.next() % 60,
            messageWord(), sequence.word(), i % 3 == 0 ? "unread" : "read", sequence.word(),
            sequence.word(), messageWord(), sequence.word(), sequence.word(), sequence.word(),
            messageWord(), sequence.word(), sequence.word(), messageWord(), sequence.word(),
            sequence.next() % 200, sequence.word(), messageWord(), sequence.next() % 5000);
        out += buffer;
    }
    out += "</inbox>\n";
    return out;
}

const std::string& document(int64_t shape) {
    static const std::string docs[] = {screenDocument(1 << 20), variedScreenDocument(1 << 20),
                                       helpDocument(1 << 20), messagesDocument(1 << 20)};
    return docs[shape];
}

// Repeated runs report their least time as well: on a busy machine the least is the one
// least disturbed.
double least(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

void shapes(benchmark::internal::Benchmark* bench) {
    bench->Arg(0)->Arg(1)->Arg(2)->Arg(3)->ComputeStatistics("min", &least);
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
    const std::string& doc = document(state.range(0));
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
BENCHMARK(BM_XmlParser)->Apply(shapes)->Unit(benchmark::kMillisecond);

void BM_XmlParserPieces(benchmark::State& state) {
    constexpr int32_t kPiece = 64;
    const std::string& doc = document(state.range(0));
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
BENCHMARK(BM_XmlParserPieces)->Apply(shapes)->Unit(benchmark::kMillisecond);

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
    const std::string& doc = document(state.range(0));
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
BENCHMARK(BM_ReferenceReader)->Apply(shapes)->Unit(benchmark::kMillisecond);

}  // namespace
