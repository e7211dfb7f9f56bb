/*
 * Runs an event-driven XML reader and compares the calls its handlers get, and the error texts its
 * owner gets, with expected lists. Recorder turns each call into a line. parseWhole reads from a
 * closed stream and parseInPieces from one filled between steps; both return an Outcome, so a
 * document can be compared with itself cut up. Documents come from a table, a screen builder, a
 * corpus directory and a random generator, and expat serves as the reference for many of them.
 * Other tests cover limits, failing input, scheduling and handlers that change the parser during a
 * call.
 */
#include "foundation/XmlParser.h"

#include "foundation/ByteStream.h"
#include "foundation/Scheduler.h"
#include "foundation/String.h"
#include "foundation/StringMap.h"
#include "tests/support/FakeClock.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kelvor {
namespace {

// Gives null a visible spelling, so that it differs from an empty text in the event lists.
std::string utf8(const String& text) {
    if (text.isNull()) {
        return "(null)";
    }
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    std::string out = bytes ? std::string(bytes.get()) : std::string();
    // The copy stops at a NUL unit: a text whose length runs past one says so.
    int32_t units = 0;
    while (units < text.length() && text.chars()[units] != 0) {
        ++units;
    }
    // A text of the three units a, NUL, b comes out as "a(length 3)". Without the suffix it would
    // look the same as a plain "a".
    if (units != text.length()) {
        out += "(length " + std::to_string(text.length()) + ")";
    }
    return out;
}

// Writes every event as one line: "start name a=1 b=2" (attributes sorted), "end name",
// "text name:content", "enddoc".
class Recorder : public XmlHandler {
public:
    // Keeps a reference to the caller's list, so several handlers can write into one list and the
    // order of calls between them shows.
    explicit Recorder(std::vector<std::string>& events) : events_(events) {}

    bool begin(int32_t mode, int32_t quote) override {
        events_.push_back("begin " + std::to_string(mode) + " " + std::to_string(quote));
        return true;
    }
    bool startTag(const String& name, const StringMap& attributes) override {
        std::vector<std::string> pairs;
        attributes.forEach([&](const String& key, const String& value) {
            pairs.push_back(utf8(key) + "=" + utf8(value));
        });
        // The order in which the map hands out its entries is not part of what is tested, and
        // sorting makes the line independent of it.
        std::sort(pairs.begin(), pairs.end());
        std::string line = "start " + utf8(name);
        for (const std::string& pair : pairs) {
            line += " " + pair;
        }
        events_.push_back(line);
        return startResult;
    }
    bool endTag(const String& name) override {
        events_.push_back("end " + utf8(name));
        return true;
    }
    bool endDocument() override {
        events_.push_back("enddoc");
        return true;
    }
    bool text(const String& elementName, const String& text) override {
        events_.push_back("text " + utf8(elementName) + ":" + utf8(text));
        return true;
    }
    bool attach(XmlParser& /*parser*/, const String& /*name*/) override { return false; }

    // What startTag answers. A test sets it to false to see how the parser takes a refusal.
    bool startResult = true;

private:
    std::vector<std::string>& events_;
};

// Collects the texts the parser hands to its owner, which is where its errors arrive.
class ErrorLog : public XmlParserOwner {
public:
    void showCdeckText(const String& text) override { texts.push_back(utf8(text)); }
    std::vector<std::string> texts;
};

// A parser with the scheduler it runs in and an owner that keeps the error texts.
struct Rig {
    FakeClock clock;
    Scheduler scheduler{clock};
    ErrorLog owner;
    XmlParser parser{owner, scheduler};
};

// What one run produced. The events before an error are kept next to it, so a test can check how
// far the reader got.
struct Outcome {
    std::vector<std::string> events;
    std::vector<std::string> errors;
};

// Parses a whole document from a closed stream, step by step.
Outcome parseWhole(const std::string& document) {
    Outcome out;
    Rig rig;
    ErrorLog& owner = rig.owner;
    XmlParser& parser = rig.parser;
    Recorder recorder(out.events);
    (void)parser.setInput(recorder, std::make_unique<ByteStream>(
                                        document.data(), static_cast<int32_t>(document.size())));
    // A step reads up to 300 bytes, so this is far more than a document needs. The bound turns a
    // parser that makes no progress into a failed test instead of an endless loop.
    const size_t maxSteps = document.size() + 10;
    for (size_t i = 0; parser.isParsing() && i < maxSteps; ++i) {
        (void)parser.parseStep();
    }
    EXPECT_FALSE(parser.isParsing()) << "the parser never stopped";
    out.errors = owner.texts;
    return out;
}

// Feeds the document through an open stream in pieces of at most `piece` bytes, the first
// one `first` bytes long, stepping the parser until it waits for more after every piece, then
// closes the stream.
Outcome parseInPieces(const std::string& document, size_t first, size_t piece) {
    Outcome out;
    Rig rig;
    ErrorLog& owner = rig.owner;
    XmlParser& parser = rig.parser;
    Recorder recorder(out.events);
    auto stream = std::make_unique<ByteStream>(16);
    // The parser takes over the stream, and this plain pointer is kept for feeding it. It is used
    // only while isParsing() holds, since a finished parser has no further need of the stream.
    ByteStream* feed = stream.get();
    (void)parser.setInput(recorder, std::move(stream));
    // A delay of 0 means there is more to do at once, so the step is repeated. Anything else must
    // be the wait for more bytes or -1 for the end. The limit of 100 steps keeps a parser that
    // returns 0 forever from hanging the test.
    auto stepUntilWaiting = [&parser] {
        for (int32_t i = 0; i < 100 && parser.isParsing(); ++i) {
            const int32_t delay = parser.parseStep();
            if (delay != 0) {
                EXPECT_TRUE(delay == XmlParser::kWaitForBytesMs || delay == -1) << delay;
                return;
            }
        }
    };
    // The first round uses first, later rounds use piece. With first = 0 the opening write is
    // empty and at does not move, but n becomes piece, so the loop still goes on.
    for (size_t at = 0, n = first; at < document.size(); at += n, n = piece) {
        if (!parser.isParsing()) {
            break;
        }
        // The last piece is cut to what is left of the document.
        n = std::min(n, document.size() - at);
        EXPECT_EQ(feed->write(document.data() + at, static_cast<int32_t>(n)), ByteStream::kOk);
        stepUntilWaiting();
    }
    // Closing tells the parser that no more bytes will come. Until then, a document without its
    // last end tag merely looks unfinished and the parser goes on waiting.
    if (parser.isParsing()) {
        (void)feed->close();
        stepUntilWaiting();
    }
    EXPECT_FALSE(parser.isParsing());
    out.errors = owner.texts;
    return out;
}

// Feeds the document one byte at a time.
Outcome parseByteByByte(const std::string& document) { return parseInPieces(document, 1, 1); }

// A screen in the shape the server sends: items with attributes, entities and character
// references in values and text, places with fields; indented, with white space between the
// tags (this reader does not report text that follows an element's children, so documents
// compared with the reference reader are not indented).
std::string screenDocument(int32_t items, bool indented) {
    const std::string line = indented ? "\n  " : "";
    const std::string inner = indented ? "\n    " : "";
    // Letters beyond ASCII come both as raw UTF-8 and as numeric references, and the attributes
    // use both kinds of quote, so one document takes several paths through the reader.
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<screen id=\"results\" title=\"Caf\xC3\xA9s near Hauptstra&#223;e\" style=\"list\">";
    for (int32_t i = 0; i < items; ++i) {
        const std::string n = std::to_string(i);
        out += line + "<item id=\"" + n + "\" type=\"link\" image=\"poi_" + std::to_string(i % 7) +
               "\" href=\"cdeck?page=details&amp;id=" + n + "\" focusable='true'>" + inner +
               "<label>Caf&#233; No. " + n + " &amp; Grill &lt;open&gt; \xE4\xB8\xAD</label>" +
               inner + "<action type=\"6\" parameter=\"\" message=\"Details for " + n + "\"/>";
        // Items 0, 3, 6 and so on carry a location, so even a screen of three items has both
        // shapes.
        if (i % 3 == 0) {
            out += inner + "<location><name>Place " + n + "</name><latitude>4885" + n +
                   "</latitude><!-- a field --><locationfield name=\"opening\">9-18"
                   "</locationfield></location>";
        }
        out += line + "</item>";
    }
    return out + (indented ? "\n" : "") + "</screen>\n";
}

using Events = std::vector<std::string>;

// A case with an error still lists the events expected before it, because the reader reports as it
// goes and does not take events back.
struct DocumentCase {
    const char* name;
    std::string document;
    Events events;      // after "begin 1 34"
    std::string error;  // empty when the document reads without one
};

// n U+FFFD as UTF-8.
std::string replacements(int32_t n) {
    std::string out;
    for (int32_t i = 0; i < n; ++i) {
        out += "\xEF\xBF\xBD";
    }
    return out;
}

// ASCII values of 1 to 17 bytes, and texts in which a two-byte and a four-byte letter stand 0 to
// 9 ASCII bytes apart, with 9 to 0 after them: the ends of texts and of ASCII stretches are
// read in words that reach back over bytes already read.
DocumentCase lettersNearWordEnds() {
    DocumentCase c{"ASCII stretches of every length between and after other letters", "<r>",
                   {"start r"}, ""};
    for (int32_t n = 1; n <= 17; ++n) {
        const std::string value(static_cast<size_t>(n), static_cast<char>('a' + n));
        // The two runs of ASCII add up to 9 bytes: n = 3 puts three before the four-byte letter
        // and six after it, and n = 10 puts none before and nine after. The attribute value takes
        // the full length n instead, as one repeated letter from b to r.
        const std::string text = "\xC3\xA9" + std::string(static_cast<size_t>(n % 10), 'x') +
                                 "\xF0\x9F\x98\x80" +
                                 std::string(static_cast<size_t>(9 - n % 10), 'y');
        c.document += "<e v='" + value + "'>" + text + "</e>";
        c.events.insert(c.events.end(), {"start e v=" + value, "text e:" + text, "end e"});
    }
    c.document += "</r>";
    c.events.insert(c.events.end(), {"end r", "enddoc"});
    return c;
}

const std::vector<DocumentCase>& documentCases() {
    // Text is held back until something ends it. An unknown entity therefore loses the text in
    // front of it, while a stray < has already ended "1 " and that much is reported. White space
    // before a child is text like any other, but whatever follows a child's end tag is dropped,
    // letters included. A backslash is an escape in text, where \r gives a line feed just as \n
    // does, and an ordinary character in attribute values.
    static const std::vector<DocumentCase> cases = {
        {"empty element, names lower-cased, value kept",
         "<A B='1'/>",
         {"start a b=1", "end a", "enddoc"},
         ""},
        {"entity in text", "<a>x&lt;y</a>", {"start a", "text a:x<y", "end a", "enddoc"}, ""},
        {"every named entity, any case",
         "<a>&LT;&gt;&amp;&quot;&apos;</a>",
         {"start a", "text a:<>&\"'", "end a", "enddoc"},
         ""},
        {"decimal character reference",
         "<a>&#65;</a>",
         {"start a", "text a:A", "end a", "enddoc"},
         ""},
        {"character reference beyond one byte is UTF-8",
         "<a>&#233;&#8364;&#128512;</a>",
         {"start a", "text a:\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "end a", "enddoc"},
         ""},
        {"hexadecimal character reference",
         "<a>&#x41;&#X20AC;</a>",
         {"start a", "text a:A\xE2\x82\xAC", "end a", "enddoc"},
         ""},
        {"unknown entity",
         "<a>&nbsp;</a>",
         {"start a"},
         "Unknown entity: &nbsp; near m_line 1, column 9"},
        {"surrogate reference",
         "<a>&#55296;</a>",
         {"start a"},
         "Unknown entity: &#55296; near m_line 1, column 11"},
        {"reference above U+10FFFF",
         "<a>&#x110000;</a>",
         {"start a"},
         "Unknown entity: &#x110000; near m_line 1, column 13"},
        {"NUL reference",
         "<a>&#0;</a>",
         {"start a"},
         "Unknown entity: &#0; near m_line 1, column 7"},
        {"reference without digits",
         "<a>&#;</a>",
         {"start a"},
         "Unknown entity: &#; near m_line 1, column 6"},
        {"entities in attribute values",
         "<a t=\"&quot;x&#x41;&amp;\" u='&apos;'></a>",
         {"start a t=\"xA& u='", "end a", "enddoc"},
         ""},
        {"attribute value without quotes",
         "<a b=1/>",
         {},
         "Error in attribute processing near m_line 1, column 6"},
        {"second name without a value",
         "<a b c=\"1\"/>",
         {},
         "Error in attribute processing. near m_line 1, column 6"},
        {"attribute without a value before >",
         "<a b>x</a>",
         {},
         "Error in attribute processing. near m_line 1, column 5"},
        {"several attributes, spaces around =",
         "<Item Name = \"MiXed\"  id='7'\tx=\"\"></Item>",
         {"start item id=7 name=MiXed x=", "end item", "enddoc"},
         ""},
        {"text after an end tag is not reported, white space before one is",
         "<r><a>x</a> y <b> </b></r>",
         {"start r", "start a", "text a:x", "end a", "start b", "text b: ", "end b", "end r",
          "enddoc"},
         ""},
        {"cut before the last end tag",
         "<a><b></b>",
         {"start a", "start b", "end b"},
         "missing end tag near m_line 1, column 10"},
        {"nothing at all", "", {}, "missing end tag near m_line 1, column 0"},
        {"declaration, doctype and comment give nothing; character data is text",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE a>\n<!-- <b> -- "
         "-->\n<a><![CDATA[<b>&amp;]]</b>]]></a>",
         {"start a", "text a:<b>&amp;]]</b>", "end a", "enddoc"},
         ""},
        {"comment inside an element",
         "<a><!--x-->y</a>",
         {"start a", "text a:y", "end a", "enddoc"},
         ""},
        {"text goes on after a processing instruction inside an element",
         "<a>x<?p q?>y</a>",
         {"start a", "text a:x", "text a:y", "end a", "enddoc"},
         ""},
        {"backslash escapes in text",
         "<a>1\\n2\\r3\\\\4\\q</a>",
         {"start a", "text a:1\n2\n3\\4\\q", "end a", "enddoc"},
         ""},
        {"backslash before markup stays a backslash",
         "<a>C:\\</a>",
         {"start a", "text a:C:\\", "end a", "enddoc"},
         ""},
        {"backslashes in attribute values are kept",
         "<a p='\\n'/>",
         {"start a p=\\n", "end a", "enddoc"},
         ""},
        {"CR LF and CR end lines like LF",
         "<a\r\nb=\"1\">x\r\ny\rz</a>\r\n",
         {"start a b=1", "text a:x\ny\nz", "end a", "enddoc"},
         ""},
        {"line and column of an error after line ends",
         "<a>\r\n<b>\n\n  &x;</b></a>",
         {"start a", "text a:\n", "start b"},
         "Unknown entity: &x; near m_line 4, column 5"},
        {"white space after an end tag name",
         "<a><b></b ></a\n>",
         {"start a", "start b", "end b", "end a", "enddoc"},
         ""},
        {"slash not followed by >",
         "<a/ >",
         {},
         "Expected > for tag: <a/> near m_line 1, column 4"},
        {"slash after attributes not followed by >",
         "<x><a k='v'/x></x>",
         {"start x"},
         "Expected > for tag: <a/> near m_line 1, column 13"},
        {"stray < in text",
         "<a>1 < 2</a>",
         {"start a", "text a:1 "},
         "Unexpected < in text near m_line 1, column 7"},
        {"end tag before any start tag",
         "</a><a/>",
         {},
         "Unexpected end tag: </a> near m_line 1, column 4"},
        {"the document ends at the first byte after the root",
         "  <a>x</a> trailing <junk",
         {"start a", "text a:x", "end a", "enddoc"},
         ""},
        {"nested self-closing elements",
         "<a><b/><c k='1'/></a>",
         {"start a", "start b", "end b", "start c k=1", "end c", "end a", "enddoc"},
         ""},
        {"UTF-8 text and names",
         "<Stra\xC3\x9F"
         "E \xC3\x89t\xC3\xA9='\xC3\x89'>\xE4\xB8\xAD</stra\xC3\x9F"
         "e>",
         {"start stra\xC3\x9F"
          "e \xC3\xA9t\xC3\xA9=\xC3\x89",
          "text stra\xC3\x9F"
          "e:\xE4\xB8\xAD",
          "end stra\xC3\x9F"
          "e",
          "enddoc"},
         ""},
        // Runs longer than the reader scans at once, with what ends them or changes a line
        // well inside them.
        {"line feeds inside a long text move the error's line and column",
         "<a>" + std::string(40, 'x') + "\n" + std::string(30, 'y') + "\n" + std::string(20, 'z') +
             "&x;</a>",
         {"start a"},
         "Unknown entity: &x; near m_line 3, column 23"},
        {"an entity and a backslash far into a text",
         "<a>" + std::string(33, 'x') + "&amp;" + std::string(17, 'y') + "\\n" +
             std::string(16, 'z') + "</a>",
         {"start a", "text a:" + std::string(33, 'x') + "&" + std::string(17, 'y') + "\n" +
                         std::string(16, 'z'),
          "end a", "enddoc"},
         ""},
        {"a long value with an entity and the other quote",
         "<a v='" + std::string(20, 'x') + "\"" + std::string(18, 'y') + "&amp;" +
             std::string(40, 'z') + "'/>",
         {"start a v=" + std::string(20, 'x') + "\"" + std::string(18, 'y') + "&" +
              std::string(40, 'z'),
          "end a", "enddoc"},
         ""},
        {"other letters between long ASCII runs, four-byte ones included",
         "<a t='" + std::string(20, 'v') + "\xC3\xA9" + std::string(9, 'w') + "'>" +
             std::string(19, 'x') + "\xD0\x96\xE4\xB8\xAD" + std::string(12, 'y') +
             "\xF0\x9F\x98\x80" + std::string(8, 'z') + "</a>",
         {"start a t=" + std::string(20, 'v') + "\xC3\xA9" + std::string(9, 'w'),
          "text a:" + std::string(19, 'x') + "\xD0\x96\xE4\xB8\xAD" + std::string(12, 'y') +
              "\xF0\x9F\x98\x80" + std::string(8, 'z'),
          "end a", "enddoc"},
         ""},
        {"malformed UTF-8 becomes one U+FFFD per maximal subpart",
         "<r><a>" + std::string(20, 'x') + "\xC3" + std::string(9, 'y') +
             "</a><b>\xE4\xB8</b><c>\x80\x80</c><d>\xC0\xAF</d><e>\xED\xA0\x80</e></r>",
         {"start r", "start a",
          "text a:" + std::string(20, 'x') + "\xEF\xBF\xBD" + std::string(9, 'y'), "end a",
          "start b", "text b:\xEF\xBF\xBD", "end b", "start c",
          "text c:\xEF\xBF\xBD\xEF\xBF\xBD", "end c", "start d",
          "text d:\xEF\xBF\xBD\xEF\xBF\xBD", "end d", "start e",
          "text e:\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "end e", "end r", "enddoc"},
         ""},
        // Letters beyond the basic plane at its edges (U+10000, U+10FFFF), in the middle of a
        // plane and across the sixteen-byte blocks a text is read in.
        {"four-byte letters in values and texts",
         "<a v='" + std::string(15, 'v') + "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF" + "x" +
             "\xF3\xBF\xBF\xBF' w=\"\xF0\x9F\x98\x80\">" + std::string(17, 't') +
             "\xF0\x9F\x98\x80\xEF\xBF\xBF\xF0\xA0\xAE\xB7\xD0\x96" + std::string(5, 'u') +
             "\xF0\x9D\x90\x80</a>",
         {"start a v=" + std::string(15, 'v') + "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF" + "x" +
              "\xF3\xBF\xBF\xBF w=\xF0\x9F\x98\x80",
          "text a:" + std::string(17, 't') + "\xF0\x9F\x98\x80\xEF\xBF\xBF\xF0\xA0\xAE\xB7\xD0\x96" +
              std::string(5, 'u') + "\xF0\x9D\x90\x80",
          "end a", "enddoc"},
         ""},
        // Each maximal part of a malformed four-byte sequence is one U+FFFD: an overlong form,
        // one beyond U+10FFFF, a lead that starts none, a cut one at the end or before another
        // byte, a stray continuation after a whole one.
        {"malformed four-byte sequences become one U+FFFD per maximal subpart",
         "<r><a>" + std::string(20, 'x') + "\xF0\x8F\xBF\xBF</a><b>\xC3\xA9\xF4\x90\x80\x80</b>" +
             "<c v='\xF5\x80\x80\x80'>\xF0\x9F\x98</c><d>\xE2\x82\xAC\xF0\x9F\x98x</d>" +
             "<e>\xF0\x9F\x98\x80\x80</e><f>" + std::string(14, 'y') + "\xF0\x9F\x41</f></r>",
         {"start r", "start a", "text a:" + std::string(20, 'x') + replacements(4),
          "end a", "start b", "text b:\xC3\xA9" + replacements(4), "end b",
          "start c v=" + replacements(4), "text c:\xEF\xBF\xBD", "end c", "start d",
          "text d:\xE2\x82\xAC\xEF\xBF\xBDx", "end d", "start e",
          "text e:\xF0\x9F\x98\x80\xEF\xBF\xBD", "end e", "start f",
          "text f:" + std::string(14, 'y') + "\xEF\xBF\xBD" + "A", "end f", "end r", "enddoc"},
         ""},
        lettersNearWordEnds(),
    };
    return cases;
}

// Puts the begin line in front, which a handler gets as soon as its input is set, before the first
// step. A case without an error expects an empty list of error texts, not one empty text.
Outcome withBegin(const DocumentCase& c) {
    Outcome expected;
    expected.events.push_back("begin 1 34");
    expected.events.insert(expected.events.end(), c.events.begin(), c.events.end());
    if (!c.error.empty()) {
        expected.errors.push_back(c.error);
    }
    return expected;
}

TEST(XmlParserTest, DocumentsGiveTheirEvents) {
    for (const DocumentCase& c : documentCases()) {
        const Outcome expected = withBegin(c);
        const Outcome got = parseWhole(c.document);
        EXPECT_EQ(got.events, expected.events) << c.name;
        EXPECT_EQ(got.errors, expected.errors) << c.name;
    }
}

// Each letter, tag and reference of more than one byte is cut here, so what has been read of it
// must be kept from one step to the next. Lines and columns in the errors must not depend on the
// pieces either.
TEST(XmlParserTest, ByteByByteInputGivesTheSameEvents) {
    for (const DocumentCase& c : documentCases()) {
        const Outcome expected = withBegin(c);
        const Outcome got = parseByteByByte(c.document);
        EXPECT_EQ(got.events, expected.events) << c.name;
        EXPECT_EQ(got.errors, expected.errors) << c.name;
    }
}

// Malformed documents of any size end in one error text, without a crash or a runaway buffer.
TEST(XmlParserTest, ADocumentSplitAnywhereGivesTheEventsOfOnePiece) {
    std::vector<std::string> documents = {screenDocument(3, true)};
    for (const DocumentCase& c : documentCases()) {
        documents.push_back(c.document);
    }
    for (const std::string& document : documents) {
        // The whole parse is the yardstick here, so documents without a written list of events,
        // such as the screen, can be tested too.
        const Outcome whole = parseWhole(document);
        // Walks the cut from before the first byte to behind the last, so it falls once at each
        // place inside a tag, a reference or a letter. The document is parsed anew for each
        // position, so the work grows with the square of its length and the documents must stay
        // short.
        for (size_t at = 0; at <= document.size(); ++at) {
            const Outcome split = parseInPieces(document, at, document.size());
            ASSERT_EQ(split.events, whole.events) << "split at " << at << " of " << document;
            ASSERT_EQ(split.errors, whole.errors) << "split at " << at << " of " << document;
        }
        // Pieces of 64 bytes add many cuts in one run, where the loop above makes one at a time.
        const Outcome pieces = parseInPieces(document, 64, 64);
        EXPECT_EQ(pieces.events, whole.events) << document;
        EXPECT_EQ(pieces.errors, whole.errors) << document;
    }
}

TEST(XmlParserTest, OversizedAndDeepDocumentsEndInAnError) {
    // Well above the limit of 65536 bytes for a single name, value or text. The columns show where
    // it bites: "<a b='" takes 6 columns and the 65537th byte of the value is one too many, which
    // gives 65543. For a name the lead is 1 and the column 65538, for a text it is 3 and the
    // column 65540.
    const std::string megabyte(1 << 20, 'v');
    struct Case {
        const char* name;
        std::string document;
        std::string errorStart;  // "" for a document that reads without error
    };
    std::string deep;
    // The error comes at column 771, which is 257 times the 3 characters of "<e>": 256 open
    // elements are accepted and the next one is not. The missing end tags are never reached.
    for (int32_t i = 0; i < 10000; ++i) {
        deep += "<e>";
    }
    const Case cases[] = {
        {"1 MB attribute value", "<a b='" + megabyte + "'/>",
         "Text too long near m_line 1, column 65543"},
        {"1 MB element name", "<" + megabyte + ">", "Text too long near m_line 1, column 65538"},
        {"1 MB text", "<a>" + megabyte + "</a>", "Text too long near m_line 1, column 65540"},
        {"1 MB character data", "<a><![CDATA[" + megabyte + "]]></a>", "Text too long"},
        {"1 MB entity name", "<a>&" + megabyte + ";</a>", "Unknown entity: &"},
        {"unclosed 1 MB attribute", "<a b='" + megabyte, "Text too long"},
        {"10000 nested elements", deep, "Elements nested too deeply near m_line 1, column 771"},
        {"1 MB comment is skipped", "<a><!--" + megabyte + "--></a>", ""},
        {"1 MB of bytes before the root", megabyte + "<a/>", ""},
        {"1 MB of stray text after a comment", "<!-- -->" + megabyte + "<a/>", ""},
    };
    for (const Case& c : cases) {
        const Outcome got = parseWhole(c.document);
        // Comments and the bytes in front of the root are skipped without being collected, so
        // their length does not count against the limit.
        if (c.errorStart.empty()) {
            EXPECT_TRUE(got.errors.empty()) << c.name;
            EXPECT_EQ(got.events.back(), "enddoc") << c.name;
            continue;
        }
        ASSERT_EQ(got.errors.size(), 1u) << c.name;
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the error begins with the given text. The cases use it to leave out a column or a long
        // name.
        EXPECT_EQ(got.errors[0].rfind(c.errorStart, 0), 0u) << c.name << ": " << got.errors[0];
    }
}

// Two limits are tried, each at its last good value and one step beyond. The byte limit counts
// names and values, so an attribute here weighs 2 + 60000, and the division rounds down to the
// number that still fits. 60000 stays under the limit for a single value, so that one cannot
// strike first.
TEST(XmlParserTest, AttributeCapEndsATagWithTooManyOrTooLongAttributes) {
    // With one byte of value an attribute such as " n0='v'" is 7 characters long. The error for
    // one too many is raised at the end of that attribute, at column 2 for "<a" plus 7 for each
    // attribute.
    auto tag = [](int32_t count, int32_t valueBytes) {
        std::string document = "<a";
        for (int32_t i = 0; i < count; ++i) {
            // Names repeat, so the map stays small: the count still holds.
            document += " n" + std::to_string(i % 3) + "='" + std::string(valueBytes, 'v') + "'";
        }
        return document + "/>";
    };
    // Values of 60000 bytes fill the byte limit after a few attributes.
    const int32_t filling = XmlParser::kMaxAttributeBytes / (2 + 60000);
    struct Case {
        const char* name;
        std::string document;
        std::string error;  // "" for a document that reads without error
    };
    const Case cases[] = {
        {"as many as allowed", tag(XmlParser::kMaxAttributes, 1), ""},
        {"one attribute too many", tag(XmlParser::kMaxAttributes + 1, 1),
         "Too many attributes near m_line 1, column " +
             std::to_string(2 + (XmlParser::kMaxAttributes + 1) * 7)},
        {"bytes up to the limit", tag(filling, 60000), ""},
        {"bytes past the limit", tag(filling + 1, 60000), "Attributes too long near m_line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome got = parseWhole(c.document);
        if (c.error.empty()) {
            EXPECT_TRUE(got.errors.empty());
            EXPECT_EQ(got.events.back(), "enddoc");
            continue;
        }
        ASSERT_EQ(got.errors.size(), 1u);
        EXPECT_EQ(got.errors[0].rfind(c.error, 0), 0u) << got.errors[0];
        // The limit is found before the tag is handed over, so the handler never sees an element
        // with part of its attributes.
        EXPECT_EQ(got.events, (Events{"begin 1 34"})) << "no start tag";
    }
}

// A stream that fails with another error than "not yet" or "closed" on any read that would go
// past its first failFrom bytes.
class BrokenStream : public ByteStream {
public:
    // Over bytes that stay the caller's.
    BrokenStream(const std::string& bytes, int32_t failFrom)
        : ByteStream(bytes.data(), static_cast<int32_t>(bytes.size())), failFrom_(failFrom) {}
    int32_t readBytes(void* target, int32_t n) override {
        // Looks at where the read would end, not where it starts. With failFrom = 5 a read of 5
        // bytes at position 0 goes through, and a further read of any length fails.
        return readPosition() + n > failFrom_ ? kErrNoMemory : ByteStream::readBytes(target, n);
    }

private:
    int32_t failFrom_;
};

TEST(XmlParserTest, AFailingInputIsReportedWithItsMessage) {
    const std::string document = "<a>xy";
    // The step's read of what is there, or the read that looks for more after it.
    for (const int32_t failFrom : {2, 5}) {
        Rig rig;
        std::vector<std::string> events;
        Recorder recorder(events);
        (void)rig.parser.setInput(recorder, std::make_unique<BrokenStream>(document, failFrom));
        // The error ends the parser, which then answers -1; until that happens the loop keeps
        // stepping.
        while (rig.parser.parseStep() != -1) {
        }
        // The document has 5 bytes. With failFrom = 2 the first read already fails and nothing has
        // been read, hence column 0. With 5 the text arrives and the next read fails, hence column
        // 5. The element that is still open must not add a second error about a missing end tag.
        EXPECT_EQ(rig.owner.texts,
                  (std::vector<std::string>{"Input could not be read near m_line 1, column " +
                                            std::to_string(failFrom == 2 ? 0 : 5)}));
    }
}

TEST(XmlParserTest, StepsReadAtMost300Bytes) {
    Rig rig;
    XmlParser& parser = rig.parser;
    std::vector<std::string> events;
    Recorder recorder(events);
    // 3 + 1000 + 4 = 1007 bytes: three steps of 300 and a fourth for the last 107.
    const std::string document = "<a>" + std::string(1000, 'x') + "</a>";
    auto stream =
        std::make_unique<ByteStream>(document.data(), static_cast<int32_t>(document.size()));
    // Kept to watch how far the parser has read after the stream has been handed over. It is not
    // used again once the document has ended.
    const ByteStream* input = stream.get();
    (void)parser.setInput(recorder, std::move(stream));
    EXPECT_EQ(parser.parseStep(), 0);
    EXPECT_EQ(input->readPosition(), 300);
    EXPECT_EQ(parser.parseStep(), 0);
    EXPECT_EQ(input->readPosition(), 600);
    EXPECT_EQ(parser.parseStep(), 0);
    // The last 107 bytes complete the element; the closed stream then ends the document.
    EXPECT_EQ(parser.parseStep(), -1);
    EXPECT_EQ(events.back(), "enddoc");
    // Stepping a finished parser is allowed and changes nothing.
    EXPECT_EQ(parser.parseStep(), -1);
}

// The parser is a task: setInput wakes it, each pass reads a step's worth, it sleeps while
// the stream has no bytes yet and goes idle once the document is over.
TEST(XmlParserTest, RunsInSchedulerPasses) {
    // The test never calls parseStep itself: the scheduler does the stepping, and the task's state
    // shows what the parser decided after it.
    Rig rig;
    std::vector<std::string> events;
    Recorder recorder(events);
    EXPECT_EQ(rig.parser.priority(), XmlParser::kPriority);
    EXPECT_EQ(rig.parser.state(), Task::State::Idle);
    auto stream = std::make_unique<ByteStream>(16);
    ByteStream* feed = stream.get();
    // 703 bytes, which is more than two steps can read, so the pass has to come back to the parser
    // before the stream is empty.
    const std::string first = "<a>" + std::string(700, 'x');
    ASSERT_EQ(feed->write(first.data(), static_cast<int32_t>(first.size())), ByteStream::kOk);
    EXPECT_TRUE(rig.parser.setInput(recorder, std::move(stream)));

    // One pass may run the task several times; it ends waiting for bytes, asleep.
    (void)rig.scheduler.runPass();
    EXPECT_EQ(feed->available(), 0);
    EXPECT_EQ(rig.parser.state(), Task::State::Sleeping);
    // The pass leaves the parser asleep for the full wait, so this is also the time until the
    // scheduler has work again.
    EXPECT_EQ(rig.scheduler.timeToNextWork(rig.clock.uptimeMs()),
              static_cast<uint32_t>(XmlParser::kWaitForBytesMs));

    ASSERT_EQ(feed->write("y</a>", 5), ByteStream::kOk);
    (void)feed->close();
    // Moves the clock by just the length of the sleep, which makes the task due in the next pass.
    rig.clock.advance(XmlParser::kWaitForBytesMs);
    (void)rig.scheduler.runPass();
    EXPECT_FALSE(rig.parser.isParsing());
    EXPECT_EQ(rig.parser.state(), Task::State::Idle);
    // The x run and the y arrived on either side of the sleep but make one text event: text that
    // is still open is kept while the parser waits.
    EXPECT_EQ(events, (Events{"begin 1 34", "start a", "text a:" + std::string(700, 'x') + "y",
                              "end a", "enddoc"}));
    EXPECT_TRUE(rig.owner.texts.empty());
}

// A handler that starts the next document when told of the end of its own, as a screen that
// loads a follow-up page does.
class ChainingHandler : public Recorder {
public:
    ChainingHandler(std::vector<std::string>& events, XmlParser& parser, XmlHandler& next,
                    std::string document)
        : Recorder(events), parser_(parser), next_(next), document_(std::move(document)) {}
    // Calls setInput while the parser is still inside the step that ended the first document. When
    // the call returns, the parser must not clear away the new input together with the old. The
    // bytes belong to document_, which lives as long as this handler, so the stream can read them
    // later.
    bool endDocument() override {
        (void)Recorder::endDocument();
        (void)parser_.setInput(
            next_,
            std::make_unique<ByteStream>(document_.data(), static_cast<int32_t>(document_.size())));
        return true;
    }

private:
    XmlParser& parser_;
    XmlHandler& next_;
    std::string document_;
};

TEST(XmlParserTest, DocumentStartedAtTheEndOfAnotherIsRead) {
    Rig rig;
    std::vector<std::string> events;
    Recorder second(events);
    ChainingHandler first(events, rig.parser, second, "<b>2</b>");
    const std::string document = "<a>1</a>";
    (void)rig.parser.setInput(first, std::make_unique<ByteStream>(
                                         document.data(), static_cast<int32_t>(document.size())));
    // The second document may need further passes; the bound stops the test if the parser never
    // becomes idle.
    for (int32_t i = 0; i < 10 && rig.parser.isParsing(); ++i) {
        (void)rig.scheduler.runPass();
    }
    // The second begin follows the first enddoc at once, because setInput calls begin right away,
    // inside endDocument.
    EXPECT_EQ(events, (Events{"begin 1 34", "start a", "text a:1", "end a", "enddoc", "begin 1 34",
                              "start b", "text b:2", "end b", "enddoc"}));
    EXPECT_FALSE(rig.parser.isParsing());
}

// A handler that takes over the subtree of its element and gives it back at its end tag.
class SubtreeHandler : public Recorder {
public:
    SubtreeHandler(std::vector<std::string>& events, XmlParser& parser)
        : Recorder(events), parser_(parser) {}
    // The end tag of item still comes to this handler and is recorded before it steps down. The
    // sub/ prefix on end tags and texts shows which of the two handlers got a call; start tags are
    // not marked.
    bool endTag(const String& name) override {
        (void)Recorder::endTag(String(String("sub/"), name));
        if (name.equals("item")) {
            parser_.popHandler();
        }
        return true;
    }
    bool text(const String& elementName, const String& text) override {
        return Recorder::text(String(String("sub/"), elementName), text);
    }

private:
    XmlParser& parser_;
};

class RootHandler : public Recorder {
public:
    RootHandler(std::vector<std::string>& events, XmlHandler& child, XmlParser& parser)
        : Recorder(events), child_(child), parser_(parser) {}
    // The push happens during the start tag of item, so this call belongs to the root and the next
    // one goes to the child.
    bool startTag(const String& name, const StringMap& attributes) override {
        (void)Recorder::startTag(name, attributes);
        if (name.equals("item")) {
            parser_.pushHandler(child_);
        }
        return true;
    }

private:
    XmlHandler& child_;
    XmlParser& parser_;
};

TEST(XmlParserTest, PushedHandlerReceivesItsSubtree) {
    Rig rig;
    ErrorLog& owner = rig.owner;
    XmlParser& parser = rig.parser;
    std::vector<std::string> events;
    SubtreeHandler child(events, parser);
    RootHandler root(events, child, parser);
    // The second item is self-closing: its start and end come from one tag, and the push in
    // between must already hold for the end. The tail that follows shows by its missing prefix
    // that the root is back in charge.
    const std::string document = "<list><item><name>n</name></item><item/><tail>t</tail></list>";
    (void)parser.setInput(
        root, std::make_unique<ByteStream>(document.data(), static_cast<int32_t>(document.size())));
    while (parser.parseStep() != -1) {
    }
    const Events expected = {"begin 1 34",      "start list",   "start item",   "start name",
                             "text sub/name:n", "end sub/name", "end sub/item", "start item",
                             "end sub/item",    "start tail",   "text tail:t",  "end tail",
                             "end list",        "enddoc"};
    EXPECT_EQ(events, expected);
    EXPECT_TRUE(owner.texts.empty());
}

// Pops once more than was pushed. The handler given to setInput stays at the bottom, so the parser
// has someone to report to while it reads.
TEST(XmlParserTest, TheFirstHandlerIsNeverPopped) {
    Rig rig;
    XmlParser& parser = rig.parser;
    std::vector<std::string> events;
    Recorder first(events);
    Recorder second(events);
    (void)parser.setInput(first, std::make_unique<ByteStream>(16));
    parser.pushHandler(second);
    EXPECT_EQ(parser.current(), &second);
    parser.popHandler();
    parser.popHandler();
    EXPECT_EQ(parser.current(), &first);
    EXPECT_EQ(parser.handlerCount(), 1);
}

// Setting an input while another document is open replaces both the stream and the stack of
// handlers, pushed ones included.
TEST(XmlParserTest, NewInputStartsWithOnlyItsHandler) {
    Rig rig;
    XmlParser& parser = rig.parser;
    std::vector<std::string> oldEvents;
    std::vector<std::string> events;
    Recorder stale(oldEvents);
    Recorder fresh(events);
    (void)parser.setInput(stale, std::make_unique<ByteStream>(16));
    parser.pushHandler(stale);
    const std::string document = "<a>x</a>";
    EXPECT_TRUE(parser.setInput(fresh, std::make_unique<ByteStream>(document.data(), 8)));
    EXPECT_EQ(parser.handlerCount(), 1);
    while (parser.parseStep() != -1) {
    }
    EXPECT_EQ(events, (Events{"begin 1 34", "start a", "text a:x", "end a", "enddoc"}));
    // The old handler heard of its own begin, when its input was set, and of nothing from the new
    // document.
    EXPECT_EQ(oldEvents, (Events{"begin 1 34"}));
}

TEST(XmlParserTest, RefusedEventIsReportedEmptyAndReadingGoesOn) {
    Rig rig;
    ErrorLog& owner = rig.owner;
    XmlParser& parser = rig.parser;
    std::vector<std::string> events;
    Recorder recorder(events);
    // Both start tags in the document are refused, yet the events run on to enddoc as usual, and
    // the owner gets a single empty text rather than one for each refusal.
    recorder.startResult = false;
    const std::string document = "<a><b/></a>";
    (void)parser.setInput(recorder, std::make_unique<ByteStream>(
                                        document.data(), static_cast<int32_t>(document.size())));
    while (parser.parseStep() != -1) {
    }
    EXPECT_EQ(events, (Events{"begin 1 34", "start a", "start b", "end b", "end a", "enddoc"}));
    EXPECT_EQ(owner.texts, (std::vector<std::string>{""}));
}

// Someone other than the reader can report an error too. The line and column come from the caller,
// are added to the message in the same form as the reader's own, and the parser stops although its
// stream is still open.
TEST(XmlParserTest, ReportErrorStopsParsing) {
    Rig rig;
    ErrorLog& owner = rig.owner;
    XmlParser& parser = rig.parser;
    std::vector<std::string> events;
    Recorder recorder(events);
    (void)parser.setInput(recorder, std::make_unique<ByteStream>(16));
    parser.reportError(String("Bad screen"), 3, 14);
    EXPECT_FALSE(parser.isParsing());
    EXPECT_EQ(parser.parseStep(), -1);
    EXPECT_EQ(owner.texts, (std::vector<std::string>{"Bad screen near m_line 3, column 14"}));
}

// A handler that stops the parser when it meets its tag, as the content controller does when
// it drops a document whose screen is on the handler stack.
class CancellingHandler : public Recorder {
public:
    CancellingHandler(std::vector<std::string>& events, XmlParser& parser)
        : Recorder(events), parser_(parser) {}
    // Cancels in the middle of a call from the parser. The parser goes on from here when the
    // handler returns, and has to notice that its document is gone.
    bool startTag(const String& name, const StringMap& attributes) override {
        (void)Recorder::startTag(name, attributes);
        if (name.equals("stop")) {
            parser_.cancel();
        }
        return true;
    }

private:
    XmlParser& parser_;
};

TEST(XmlParserTest, CancelFromAHandlerStopsSilentlyAndKeepsNoHandler) {
    Rig rig;
    std::vector<std::string> events;
    CancellingHandler handler(events, rig.parser);
    const std::string document = "<a><stop/><b>x</b></a>";
    (void)rig.parser.setInput(handler, std::make_unique<ByteStream>(
                                           document.data(), static_cast<int32_t>(document.size())));
    // Puts the handler on the stack a second time, so cancel has more than the bottom entry to
    // clear.
    rig.parser.pushHandler(handler);
    EXPECT_EQ(rig.parser.parseStep(), -1);
    // Not even the end of the self-closing stop element is reported after the cancel, and the
    // owner hears nothing of it.
    EXPECT_EQ(events, (Events{"begin 1 34", "start a", "start stop"}));
    EXPECT_EQ(rig.parser.handlerCount(), 0);
    EXPECT_FALSE(rig.parser.isParsing());
    EXPECT_TRUE(rig.owner.texts.empty());
}

// Random well-formed documents in the shape the screens use: each element holds text (with
// entities, character references, character data, comments and processing instructions)
// before its children, and no text after them, which this reader does not report.
class DocumentGenerator {
public:
    // The same seed gives the same row of random numbers on each run, so a document that fails can
    // be produced again.
    explicit DocumentGenerator(uint32_t seed) : rng_(seed) {}

    // The declaration comes first because XML allows it only at the very start; comments,
    // instructions and white space may follow it. The name in the doctype need not match the root
    // element, since neither reader checks the document against it.
    std::string document() {
        std::string out;
        if (pick(2) == 0) {
            out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
        }
        for (int32_t i = pick(3); i > 0; --i) {
            out += misc();
        }
        if (pick(3) == 0) {
            out += "<!DOCTYPE root>\n";
        }
        out += element(0);
        return out;
    }

private:
    // Gives 0 to n - 1, and n must be above zero. A plain remainder is used, whose slight
    // unevenness does not matter here.
    int32_t pick(int32_t n) { return static_cast<int32_t>(rng_() % static_cast<uint32_t>(n)); }

    // The filler cannot end its comment or instruction too early: plain yields neither a hyphen
    // nor a >.
    std::string misc() {
        switch (pick(3)) {
            case 0:
                return "<!--" + plain(8) + "-->";
            case 1:
                return "<?pi " + plain(6) + "?>";
            default:
                return pick(2) ? "\n" : "\r\n  ";
        }
    }

    std::string space() {
        static const char* const spaces[] = {" ", " ", "\n", "\t", "\r\n", "  "};
        return spaces[pick(6)];
    }

    // One to seven characters. Digits, the hyphen and the dot appear only in the second list
    // because an XML name may not start with them. The - 1 leaves out the NUL that ends each
    // array.
    std::string name() {
        static const char first[] = "abcdefxyzABCQ_";
        static const char rest[] = "abcdefxyzABC0129-._";
        std::string out(1, first[pick(sizeof first - 1)]);
        for (int32_t i = pick(7); i > 0; --i) {
            out += rest[pick(sizeof rest - 1)];
        }
        return out;
    }

    // Characters that need no escaping anywhere.
    std::string plain(int32_t maxLength) {
        static const char* const pieces[] = {"a",
                                             "B",
                                             "z",
                                             "0",
                                             "9",
                                             " ",
                                             ".",
                                             ",",
                                             "=",
                                             "/",
                                             "?",
                                             "!",
                                             "\xC3\xA9",
                                             "\xE4\xB8\xAD",
                                             "\xF0\x9F\x98\x80",
                                             "\xD0\x96"};
        std::string out;
        // maxLength counts pieces, not bytes. Some pieces are letters of two, three or four bytes,
        // so a run can be up to four times as long.
        for (int32_t i = pick(maxLength + 1); i > 0; --i) {
            out += pieces[pick(16)];
        }
        return out;
    }

    std::string characterReference() {
        // Characters that XML allows, many of them where the encoding changes: 0x7FF is the last
        // with two bytes, 0x800 the first with three and 0x10000 the first with four. 0xD7FF and
        // 0xE000 lie on either side of the surrogates.
        static const uint32_t codes[] = {0x9,    0xA,     0xD,     0x20,    0x41,   0x7E,
                                         0xE9,   0x7FF,   0x800,   0x20AC,  0xD7FF, 0xE000,
                                         0xFFFD, 0x10000, 0x1F600, 0x10FFFF};
        const uint32_t code = codes[pick(16)];
        // The longest reference, "&#1114111;", takes 10 characters and the ending NUL.
        char buffer[16];
        if (pick(2)) {
            std::snprintf(buffer, sizeof buffer, "&#%u;", code);
        } else {
            std::snprintf(buffer, sizeof buffer, pick(2) ? "&#x%X;" : "&#x%x;", code);
        }
        return buffer;
    }

    std::string entity() {
        static const char* const entities[] = {"&lt;", "&gt;", "&amp;", "&quot;", "&apos;"};
        return pick(2) ? entities[pick(5)] : characterReference();
    }

    std::string attributeValue(char quote) {
        std::string out;
        for (int32_t i = pick(6); i > 0; --i) {
            switch (pick(4)) {
                case 0:
                    out += entity();
                    break;
                case 1:
                    // Puts in the quote that does not enclose the value, which must pass as an
                    // ordinary character. The enclosing one can appear only as a reference.
                    out += quote == '"' ? "'" : "\"";
                    break;
                default:
                    // Plain text holds blanks but no tabs or line ends. Expat would turn those
                    // into blanks inside a value, and the comparison would then be about that
                    // rule.
                    out += plain(pick(4) == 0 ? 30 : 4);
                    break;
            }
        }
        return out;
    }

    std::string content() {
        std::string out;
        for (int32_t i = pick(5); i > 0; --i) {
            switch (pick(8)) {
                case 0:
                    out += entity();
                    break;
                case 1:
                    // Tag and reference stand here as literal characters, and both readers must
                    // hand them over unchanged.
                    out += "<![CDATA[" + plain(5) + "<b>&amp;" + plain(3) + "]]>";
                    break;
                case 2:
                    out += misc();
                    break;
                case 3:
                    // The three ways to end a line have to come out of both readers as a single
                    // line feed.
                    out += pick(3) == 0 ? "\r\n" : (pick(2) ? "\r" : "\n");
                    break;
                case 4:
                    // A lone > is allowed in text. XML forbids "]]>" there, and that cannot arise
                    // because no ] is generated outside character data.
                    out += ">";
                    break;
                default:
                    // Now and then a run longer than the reader scans at once.
                    out += plain(pick(4) == 0 ? 40 : 6);
                    break;
            }
        }
        return out;
    }

    std::string element(int32_t depth) {
        const std::string tag = name();
        std::string out = "<" + tag;
        std::vector<std::string> used;
        for (int32_t i = pick(4); i > 0; --i) {
            const std::string attribute = name();
            // Names are compared in lower case because the reader under test lower-cases them: B
            // and b are two attributes to expat but one to it. The same name twice would make the
            // document malformed for expat.
            std::string lower = attribute;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            if (std::find(used.begin(), used.end(), lower) != used.end()) {
                continue;
            }
            used.push_back(lower);
            const char quote = pick(2) ? '"' : '\'';
            out += space() + attribute + (pick(4) ? "" : space()) + "=" + (pick(4) ? "" : space()) +
                   quote + attributeValue(quote) + quote;
        }
        if (pick(4) == 0) {
            out += space();
        }
        if (pick(5) == 0) {
            return out + "/>";
        }
        out += ">" + content();
        // The root has depth 0, so there are at most six levels with up to three children for each
        // element. This ends the recursion and stays far from the nesting limit. The children come
        // after the content, and no text is written behind them.
        if (depth < 5) {
            for (int32_t i = pick(4); i > 0; --i) {
                out += element(depth + 1);
            }
        }
        // The end tag repeats the name in the same case, since expat tells upper from lower case.
        return out + "</" + tag + (pick(4) ? "" : space()) + ">";
    }

    std::mt19937 rng_;
};

// The character is taken as unsigned because tolower is not defined for the negative values that
// bytes above 0x7F have where char is signed.
std::string lowerAscii(const char* text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The events the reference reader finds, in the recorder's form, with the text of one
// element joined into one event.
struct ReferenceEvents {
    std::vector<std::string> events;
    std::vector<std::string> open;
    bool inText = false;

    static void onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
        auto* self = static_cast<ReferenceEvents*>(data);
        std::vector<std::string> pairs;
        // Expat passes names and values by turns in one array, with a null pointer after the last
        // pair.
        for (int32_t i = 0; attributes[i]; i += 2) {
            pairs.push_back(lowerAscii(attributes[i]) + "=" + attributes[i + 1]);
        }
        std::sort(pairs.begin(), pairs.end());
        std::string line = "start " + lowerAscii(name);
        for (const std::string& pair : pairs) {
            line += " " + pair;
        }
        self->events.push_back(line);
        self->open.push_back(lowerAscii(name));
        self->inText = false;
    }
    static void onEnd(void* data, const XML_Char* name) {
        auto* self = static_cast<ReferenceEvents*>(data);
        self->events.push_back("end " + lowerAscii(name));
        self->open.pop_back();
        self->inText = false;
    }
    static void onText(void* data, const XML_Char* text, int length) {
        auto* self = static_cast<ReferenceEvents*>(data);
        if (length < 1) {
            return;
        }
        // Expat may deliver one text in several calls, for instance around a line end or a
        // reference. The first call opens the event and later ones add to it, until a start or end
        // tag clears inText. Character data comes only from inside the root, so open is not empty
        // here.
        if (!self->inText) {
            self->events.push_back("text " + self->open.back() + ":");
            self->inText = true;
        }
        // The text from expat has no NUL at its end, so the length has to be passed along.
        self->events.back().append(text, static_cast<size_t>(length));
    }
};

std::vector<std::string> referenceEvents(const std::string& document) {
    ReferenceEvents reference;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &reference);
    XML_SetElementHandler(parser, &ReferenceEvents::onStart, &ReferenceEvents::onEnd);
    XML_SetCharacterDataHandler(parser, &ReferenceEvents::onText);
    // The last argument tells expat that this is the whole document. Without it, a missing end tag
    // would not be an error yet.
    const XML_Status status =
        XML_Parse(parser, document.data(), static_cast<int>(document.size()), 1);
    EXPECT_EQ(status, XML_STATUS_OK)
        << XML_ErrorString(XML_GetErrorCode(parser)) << " in " << document;
    XML_ParserFree(parser);
    // No callback is set for the end of the document, so the line is added here to match the
    // recorder's list.
    reference.events.push_back("enddoc");
    return reference.events;
}

// Our events without "begin", with the text pieces of one element (split by character data,
// comments and processing instructions) joined as the reference reader joins them.
std::vector<std::string> joinedText(const std::vector<std::string>& events) {
    std::vector<std::string> out;
    // Starts at 1 to leave out the begin line, which the reference does not have.
    for (size_t i = 1; i < events.size(); ++i) {
        const std::string& event = events[i];
        if (event.rfind("text ", 0) == 0 && !out.empty() && out.back().rfind("text ", 0) == 0) {
            // The prefix runs up to the colon and holds the element's name. "text a:x" followed by
            // "text a:y" becomes "text a:xy"; a start or end event between the two keeps them
            // apart.
            const std::string prefix = out.back().substr(0, out.back().find(':') + 1);
            if (event.rfind(prefix, 0) == 0) {
                out.back() += event.substr(prefix.size());
                continue;
            }
        }
        out.push_back(event);
    }
    return out;
}

// True when the reference reader reads the document without an error.
bool referenceAccepts(const std::string& document) {
    // No callbacks are set, since only the verdict on the document is wanted.
    XML_Parser parser = XML_ParserCreate("UTF-8");
    const XML_Status status =
        XML_Parse(parser, document.data(), static_cast<int>(document.size()), 1);
    XML_ParserFree(parser);
    return status == XML_STATUS_OK;
}

TEST(XmlParserTest, AgreesWithReferenceReaderOnTheCorpusAndTheScreens) {
    // The screen is not indented, because the reader drops the white space behind an end tag while
    // expat would report it.
    std::vector<std::string> documents = {screenDocument(200, false)};
    const std::filesystem::path corpus =
        std::filesystem::path(KELVOR_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "fuzz_xml";
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string document((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
        // The fuzz target takes its first byte as the size of its pieces. A backslash escape
        // is this reader's own: the reference reader keeps it as written.
        document.erase(0, 1);
        // Inputs that expat refuses are left out, because there are no reference events to compare
        // them with.
        if (document.find('\\') == std::string::npos && referenceAccepts(document)) {
            documents.push_back(document);
        }
    }
    // One document is the built screen, so this asks for at least one usable file from the corpus.
    // If none qualified, the comparison would shrink without anyone noticing.
    ASSERT_GE(documents.size(), 2u);
    for (const std::string& document : documents) {
        const Outcome whole = parseWhole(document);
        EXPECT_TRUE(whole.errors.empty()) << document;
        EXPECT_EQ(joinedText(whole.events), referenceEvents(document)) << document;
    }
    // Faults of the same kind are errors to both readers.
    const char* const faults[] = {"<a>",
                                  "<a><b></b>",
                                  "<a>&bogus;</a>",
                                  "<a b></a>",
                                  "<a b='1>x</a>",
                                  "</a>",
                                  "<a>x < y</a>",
                                  "<a>&#0;</a>",
                                  "<a b=1></a>",
                                  "<a>&#xD800;</a>",
                                  "<a b='1' b2></a>"};
    for (const char* fault : faults) {
        EXPECT_FALSE(referenceAccepts(fault)) << fault;
        // The wording of the two readers is not compared. Exactly one text is expected: the first
        // fault ends the document, and no second error may follow it.
        EXPECT_EQ(parseWhole(fault).errors.size(), 1u) << fault;
    }
}

TEST(XmlParserTest, AgreesWithReferenceReaderOnWellFormedDocuments) {
    // A fixed seed, so each run starts from the same random numbers.
    DocumentGenerator generator(20261212);
    for (int32_t i = 0; i < 400; ++i) {
        const std::string document = generator.document();
        const std::vector<std::string> expected = referenceEvents(document);
        const Outcome whole = parseWhole(document);
        EXPECT_TRUE(whole.errors.empty()) << document;
        EXPECT_EQ(joinedText(whole.events), expected) << document;
        // Feeding single bytes is slow, so this is done for one document in twenty, which makes 20
        // of the 400.
        if (i % 20 == 0) {
            EXPECT_EQ(parseByteByByte(document).events, whole.events) << document;
        }
        // Stops after the first document that differs, so the log shows that one and is not filled
        // by the rest.
        if (HasFailure()) {
            break;
        }
    }
}

}  // namespace
}  // namespace kelvor
