#include "foundation/XmlParser.h"

#include "foundation/ByteStream.h"
#include "foundation/String.h"
#include "foundation/StringMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kelvor {
namespace {

std::string utf8(const String& text)
{
    if (text.isNull()) {
        return "(null)";
    }
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    return bytes ? std::string(bytes.get()) : std::string();
}

// Writes every event as one line: "start name a=1 b=2" (attributes sorted), "end name",
// "text name:content", "enddoc".
class Recorder : public XmlHandler {
public:
    explicit Recorder(std::vector<std::string>& events) : events_(events) {}

    bool begin(int32_t mode, int32_t quote) override
    {
        events_.push_back("begin " + std::to_string(mode) + " " + std::to_string(quote));
        return true;
    }
    bool startTag(const String& name, const StringMap& attributes) override
    {
        std::vector<std::string> pairs;
        attributes.forEach([&](const String& key, const String& value) { pairs.push_back(utf8(key) + "=" + utf8(value)); });
        std::sort(pairs.begin(), pairs.end());
        std::string line = "start " + utf8(name);
        for (const std::string& pair : pairs) {
            line += " " + pair;
        }
        events_.push_back(line);
        return startResult;
    }
    bool endTag(const String& name) override
    {
        events_.push_back("end " + utf8(name));
        return true;
    }
    bool endDocument() override
    {
        events_.push_back("enddoc");
        return true;
    }
    bool text(const String& elementName, const String& text) override
    {
        events_.push_back("text " + utf8(elementName) + ":" + utf8(text));
        return true;
    }
    bool attach(XmlParser& /*parser*/, const String& /*name*/) override { return false; }

    bool startResult = true;

private:
    std::vector<std::string>& events_;
};

class ErrorLog : public XmlParserOwner {
public:
    void showCdeckText(const String& text) override { texts.push_back(utf8(text)); }
    std::vector<std::string> texts;
};

struct Outcome {
    std::vector<std::string> events;
    std::vector<std::string> errors;
};

// Parses a whole document from a closed stream, step by step.
Outcome parseWhole(const std::string& document)
{
    Outcome out;
    ErrorLog owner;
    XmlParser parser(owner);
    Recorder recorder(out.events);
    (void)parser.setInput(recorder, std::make_unique<ByteStream>(document.data(), static_cast<int32_t>(document.size())));
    const size_t maxSteps = document.size() + 10;
    for (size_t i = 0; parser.isParsing() && i < maxSteps; ++i) {
        (void)parser.parseStep();
    }
    EXPECT_FALSE(parser.isParsing()) << "the parser never stopped";
    out.errors = owner.texts;
    return out;
}

// Feeds the document one byte at a time through an open stream, stepping the parser until it
// waits for more after every byte, then closes the stream.
Outcome parseByteByByte(const std::string& document)
{
    Outcome out;
    ErrorLog owner;
    XmlParser parser(owner);
    Recorder recorder(out.events);
    auto stream = std::make_unique<ByteStream>(16);
    ByteStream* feed = stream.get();
    (void)parser.setInput(recorder, std::move(stream));
    auto stepUntilWaiting = [&parser] {
        for (int32_t i = 0; i < 100 && parser.isParsing(); ++i) {
            const int32_t delay = parser.parseStep();
            if (delay != 0) {
                EXPECT_TRUE(delay == XmlParser::kWaitForBytesMs || delay == -1) << delay;
                return;
            }
        }
    };
    for (char byte : document) {
        if (!parser.isParsing()) {
            break;
        }
        EXPECT_EQ(feed->write(&byte, 1), ByteStream::kOk);
        stepUntilWaiting();
    }
    if (parser.isParsing()) {
        (void)feed->close();
        stepUntilWaiting();
    }
    EXPECT_FALSE(parser.isParsing());
    out.errors = owner.texts;
    return out;
}

using Events = std::vector<std::string>;

struct DocumentCase {
    const char* name;
    std::string document;
    Events events;      // after "begin 1 34"
    std::string error;  // empty when the document reads without one
};

const std::vector<DocumentCase>& documentCases()
{
    static const std::vector<DocumentCase> cases = {
        {"empty element, names lower-cased, value kept", "<A B='1'/>", {"start a b=1", "end a", "enddoc"}, ""},
        {"entity in text", "<a>x&lt;y</a>", {"start a", "text a:x<y", "end a", "enddoc"}, ""},
        {"every named entity, any case", "<a>&LT;&gt;&amp;&quot;&apos;</a>",
         {"start a", "text a:<>&\"'", "end a", "enddoc"}, ""},
        {"decimal character reference", "<a>&#65;</a>", {"start a", "text a:A", "end a", "enddoc"}, ""},
        {"character reference beyond one byte is UTF-8", "<a>&#233;&#8364;&#128512;</a>",
         {"start a", "text a:\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "end a", "enddoc"}, ""},
        {"hexadecimal character reference", "<a>&#x41;&#X20AC;</a>",
         {"start a", "text a:A\xE2\x82\xAC", "end a", "enddoc"}, ""},
        {"unknown entity", "<a>&nbsp;</a>", {"start a"}, "Unknown entity: &nbsp; near m_line 1, column 9"},
        {"surrogate reference", "<a>&#55296;</a>", {"start a"}, "Unknown entity: &#55296; near m_line 1, column 11"},
        {"reference above U+10FFFF", "<a>&#x110000;</a>", {"start a"},
         "Unknown entity: &#x110000; near m_line 1, column 13"},
        {"NUL reference", "<a>&#0;</a>", {"start a"}, "Unknown entity: &#0; near m_line 1, column 7"},
        {"reference without digits", "<a>&#;</a>", {"start a"}, "Unknown entity: &#; near m_line 1, column 6"},
        {"entities in attribute values", "<a t=\"&quot;x&#x41;&amp;\" u='&apos;'></a>",
         {"start a t=\"xA& u='", "end a", "enddoc"}, ""},
        {"attribute value without quotes", "<a b=1/>", {}, "Error in attribute processing near m_line 1, column 6"},
        {"second name without a value", "<a b c=\"1\"/>", {},
         "Error in attribute processing. near m_line 1, column 6"},
        {"attribute without a value before >", "<a b>x</a>", {},
         "Error in attribute processing. near m_line 1, column 5"},
        {"several attributes, spaces around =", "<Item Name = \"MiXed\"  id='7'\tx=\"\"></Item>",
         {"start item id=7 name=MiXed x=", "end item", "enddoc"}, ""},
        {"text after an end tag is not reported, white space before one is",
         "<r><a>x</a> y <b> </b></r>",
         {"start r", "start a", "text a:x", "end a", "start b", "text b: ", "end b", "end r", "enddoc"}, ""},
        {"cut before the last end tag", "<a><b></b>", {"start a", "start b", "end b"},
         "missing end tag near m_line 1, column 10"},
        {"nothing at all", "", {}, "missing end tag near m_line 1, column 0"},
        {"declaration, doctype and comment give nothing; character data is text",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE a>\n<!-- <b> -- -->\n<a><![CDATA[<b>&amp;]]</b>]]></a>",
         {"start a", "text a:<b>&amp;]]</b>", "end a", "enddoc"}, ""},
        {"comment inside an element", "<a><!--x-->y</a>", {"start a", "text a:y", "end a", "enddoc"}, ""},
        {"text goes on after a processing instruction inside an element", "<a>x<?p q?>y</a>",
         {"start a", "text a:x", "text a:y", "end a", "enddoc"}, ""},
        {"backslash escapes in text", "<a>1\\n2\\r3\\\\4\\q</a>",
         {"start a", "text a:1\n2\n3\\4\\q", "end a", "enddoc"}, ""},
        {"backslash before markup stays a backslash", "<a>C:\\</a>", {"start a", "text a:C:\\", "end a", "enddoc"},
         ""},
        {"backslashes in attribute values are kept", "<a p='\\n'/>", {"start a p=\\n", "end a", "enddoc"}, ""},
        {"CR LF and CR end lines like LF", "<a\r\nb=\"1\">x\r\ny\rz</a>\r\n",
         {"start a b=1", "text a:x\ny\nz", "end a", "enddoc"}, ""},
        {"line and column of an error after line ends", "<a>\r\n<b>\n\n  &x;</b></a>", {"start a", "text a:\n", "start b"},
         "Unknown entity: &x; near m_line 4, column 5"},
        {"white space after an end tag name", "<a><b></b ></a\n>", {"start a", "start b", "end b", "end a", "enddoc"},
         ""},
        {"slash not followed by >", "<a/ >", {}, "Expected > for tag: <a/> near m_line 1, column 4"},
        {"slash after attributes not followed by >", "<x><a k='v'/x></x>", {"start x"},
         "Expected > for tag: <a/> near m_line 1, column 13"},
        {"stray < in text", "<a>1 < 2</a>", {"start a", "text a:1 "}, "Unexpected < in text near m_line 1, column 7"},
        {"end tag before any start tag", "</a><a/>", {}, "Unexpected end tag: </a> near m_line 1, column 4"},
        {"the document ends at the first byte after the root", "  <a>x</a> trailing <junk",
         {"start a", "text a:x", "end a", "enddoc"}, ""},
        {"nested self-closing elements", "<a><b/><c k='1'/></a>",
         {"start a", "start b", "end b", "start c k=1", "end c", "end a", "enddoc"}, ""},
        {"UTF-8 text and names", "<Stra\xC3\x9F" "E \xC3\x89t\xC3\xA9='\xC3\x89'>\xE4\xB8\xAD</stra\xC3\x9F" "e>",
         {"start stra\xC3\x9F" "e \xC3\xA9t\xC3\xA9=\xC3\x89", "text stra\xC3\x9F" "e:\xE4\xB8\xAD",
          "end stra\xC3\x9F" "e", "enddoc"},
         ""},
    };
    return cases;
}

Outcome withBegin(const DocumentCase& c)
{
    Outcome expected;
    expected.events.push_back("begin 1 34");
    expected.events.insert(expected.events.end(), c.events.begin(), c.events.end());
    if (!c.error.empty()) {
        expected.errors.push_back(c.error);
    }
    return expected;
}

TEST(XmlParserTest, DocumentsGiveTheirEvents)
{
    for (const DocumentCase& c : documentCases()) {
        const Outcome expected = withBegin(c);
        const Outcome got = parseWhole(c.document);
        EXPECT_EQ(got.events, expected.events) << c.name;
        EXPECT_EQ(got.errors, expected.errors) << c.name;
    }
}

TEST(XmlParserTest, ByteByByteInputGivesTheSameEvents)
{
    for (const DocumentCase& c : documentCases()) {
        const Outcome expected = withBegin(c);
        const Outcome got = parseByteByByte(c.document);
        EXPECT_EQ(got.events, expected.events) << c.name;
        EXPECT_EQ(got.errors, expected.errors) << c.name;
    }
}

// Malformed documents of any size end in one error text, without a crash or a runaway buffer.
TEST(XmlParserTest, OversizedAndDeepDocumentsEndInAnError)
{
    const std::string megabyte(1 << 20, 'v');
    struct Case {
        const char* name;
        std::string document;
        std::string errorStart;  // "" for a document that reads without error
    };
    std::string deep;
    for (int32_t i = 0; i < 10000; ++i) {
        deep += "<e>";
    }
    const Case cases[] = {
        {"1 MB attribute value", "<a b='" + megabyte + "'/>", "Text too long near m_line 1, column 65543"},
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
        if (c.errorStart.empty()) {
            EXPECT_TRUE(got.errors.empty()) << c.name;
            EXPECT_EQ(got.events.back(), "enddoc") << c.name;
            continue;
        }
        ASSERT_EQ(got.errors.size(), 1u) << c.name;
        EXPECT_EQ(got.errors[0].rfind(c.errorStart, 0), 0u) << c.name << ": " << got.errors[0];
    }
}

TEST(XmlParserTest, StepsReadAtMost300Bytes)
{
    ErrorLog owner;
    XmlParser parser(owner);
    std::vector<std::string> events;
    Recorder recorder(events);
    const std::string document = "<a>" + std::string(1000, 'x') + "</a>";
    auto stream = std::make_unique<ByteStream>(document.data(), static_cast<int32_t>(document.size()));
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
    EXPECT_EQ(parser.parseStep(), -1);
}

// A handler that takes over the subtree of its element and gives it back at its end tag.
class SubtreeHandler : public Recorder {
public:
    SubtreeHandler(std::vector<std::string>& events, XmlParser& parser) : Recorder(events), parser_(parser) {}
    bool endTag(const String& name) override
    {
        (void)Recorder::endTag(String(String("sub/"), name));
        if (name.equals("item")) {
            parser_.popHandler();
        }
        return true;
    }
    bool text(const String& elementName, const String& text) override
    {
        return Recorder::text(String(String("sub/"), elementName), text);
    }

private:
    XmlParser& parser_;
};

class RootHandler : public Recorder {
public:
    RootHandler(std::vector<std::string>& events, XmlHandler& child, XmlParser& parser)
        : Recorder(events), child_(child), parser_(parser)
    {
    }
    bool startTag(const String& name, const StringMap& attributes) override
    {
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

TEST(XmlParserTest, PushedHandlerReceivesItsSubtree)
{
    ErrorLog owner;
    XmlParser parser(owner);
    std::vector<std::string> events;
    SubtreeHandler child(events, parser);
    RootHandler root(events, child, parser);
    const std::string document = "<list><item><name>n</name></item><item/><tail>t</tail></list>";
    (void)parser.setInput(root, std::make_unique<ByteStream>(document.data(), static_cast<int32_t>(document.size())));
    while (parser.parseStep() != -1) {
    }
    const Events expected = {"begin 1 34",    "start list",   "start item", "start name", "text sub/name:n",
                             "end sub/name",  "end sub/item", "start item", "end sub/item", "start tail",
                             "text tail:t",   "end tail",     "end list",   "enddoc"};
    EXPECT_EQ(events, expected);
    EXPECT_TRUE(owner.texts.empty());
}

TEST(XmlParserTest, TheFirstHandlerIsNeverPopped)
{
    ErrorLog owner;
    XmlParser parser(owner);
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

TEST(XmlParserTest, NewInputStartsWithOnlyItsHandler)
{
    ErrorLog owner;
    XmlParser parser(owner);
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
    EXPECT_EQ(oldEvents, (Events{"begin 1 34"}));
}

TEST(XmlParserTest, RefusedEventIsReportedEmptyAndReadingGoesOn)
{
    ErrorLog owner;
    XmlParser parser(owner);
    std::vector<std::string> events;
    Recorder recorder(events);
    recorder.startResult = false;
    const std::string document = "<a><b/></a>";
    (void)parser.setInput(recorder, std::make_unique<ByteStream>(document.data(), static_cast<int32_t>(document.size())));
    while (parser.parseStep() != -1) {
    }
    EXPECT_EQ(events, (Events{"begin 1 34", "start a", "start b", "end b", "end a", "enddoc"}));
    EXPECT_EQ(owner.texts, (std::vector<std::string>{"", ""}));
}

TEST(XmlParserTest, ReportErrorStopsParsing)
{
    ErrorLog owner;
    XmlParser parser(owner);
    std::vector<std::string> events;
    Recorder recorder(events);
    (void)parser.setInput(recorder, std::make_unique<ByteStream>(16));
    parser.reportError(String("Bad screen"), 3, 14);
    EXPECT_FALSE(parser.isParsing());
    EXPECT_EQ(parser.parseStep(), -1);
    EXPECT_EQ(owner.texts, (std::vector<std::string>{"Bad screen near m_line 3, column 14"}));
}

}  // namespace
}  // namespace kelvor
