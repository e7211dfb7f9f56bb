#pragma once
// Reads an XML document of the server-driven screen language from a byte stream in short
// steps, so that a long or slowly arriving document never holds up other work, and reports
// what it finds to the XmlHandler on top of its handler stack.

#include <cstdint>
#include <memory>

#include "foundation/ByteStream.h"
#include "foundation/Scheduler.h"
#include "foundation/String.h"
#include "foundation/StringMap.h"
#include "foundation/Task.h"
#include "foundation/Vector.h"
#include "foundation/XmlHandler.h"
#include "foundation/XmlParserOwner.h"

namespace kelvor {

class XmlParser : public Task {
public:
    // The reader's states; `states` remembers where to return after a tag or an entity.
    enum State : int32_t {
        kContent = 1,
        kEntity = 2,
        kTagName = 3,
        kEndTagName = 4,
        kAfterLess = 5,
        kAttributeName = 6,
        kAttributeValue = 7,
        kInsideTag = 8,
        kAfterAttributeName = 9,
        kAfterEquals = 10,
        kComplete = 11,
        kAfterSlash = 12,
        kComment = 13,
        kDeclaration = 14,
        kBeforeRoot = 15,
        kCharacterData = 16,
    };

    static constexpr int32_t kPriority = 5;
    static constexpr int32_t kBytesPerStep = 300;
    static constexpr int32_t kInitialBufferSize = 512;
    // Limits that keep a malformed or hostile document from taking unbounded memory: the
    // bytes of one name, value, text or character data section, the bytes of an entity name,
    // and the open elements.
    static constexpr int32_t kMaxTextBytes = 64 * 1024;
    static constexpr int32_t kMaxEntityBytes = 32;
    static constexpr int32_t kMaxDepth = 256;
    // Limits of one element's attributes, far above what any screen holds (a few dozen of a
    // few hundred bytes at most): their count, and the bytes of their names and values
    // together.
    static constexpr int32_t kMaxAttributes = 512;
    static constexpr int32_t kMaxAttributeBytes = 256 * 1024;
    // How long a step waits when an open stream has no byte yet.
    static constexpr int32_t kWaitForBytesMs = 10;

    // Joins the scheduler as an idle task; setInput wakes it.
    XmlParser(XmlParserOwner& owner, Scheduler& scheduler);
    ~XmlParser() override;

    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    // Starts reading a new document from `stream` (taken over; a previous input is deleted)
    // with `handler` as the only handler, and wakes the task. Answers the handler's begin
    // result.
    bool setInput(XmlHandler& handler, std::unique_ptr<ByteStream> stream);
    // Makes `handler` current for what follows, until it is popped.
    void pushHandler(XmlHandler& handler);
    // Removes the top handler when more than one is stacked; the first one is never popped.
    void popHandler();
    // Sends message + " near m_line " + line + ", column " + column to the owner and stops.
    void reportError(const String& message, int32_t line, int32_t column);
    // Stops reading without telling the owner: the input is deleted and no handler is kept,
    // so that a handler of the document may be deleted afterwards. Safe from a handler call.
    void cancel() { stop(); }

    // Reads up to kBytesPerStep bytes. Answers 0 to run again at once, a delay in ms while
    // an open stream has no bytes yet, and -1 once stopped (or with no input). A handler's
    // refusal during the step reaches the owner as one empty error text at its end.
    int32_t parseStep();
    int32_t run() override { return parseStep(); }

    XmlHandler* current() const {
        return handlers_.isEmpty() ? nullptr : handlers_[handlers_.size() - 1];
    }
    int32_t handlerCount() const { return handlers_.size(); }
    bool isParsing() const { return input_ != nullptr; }
    int32_t parserState() const { return state_; }
    int32_t depth() const { return depth_; }
    int32_t line() const { return line_; }
    int32_t column() const {
        return column_ < INT32_MAX ? static_cast<int32_t>(column_) : INT32_MAX;
    }

private:
    // A byte buffer that starts at kInitialBufferSize and doubles as it fills, up to a limit.
    struct Bytes {
        std::unique_ptr<uint8_t[]> data;
        int32_t size = 0;
        int32_t count = 0;

        [[nodiscard]] bool append(uint8_t byte, int32_t limit) {
            if (count == size && !grow(limit)) {
                return false;
            }
            data[count++] = byte;
            return true;
        }
        // Doubles the size, up to the limit; false when already at it.
        [[nodiscard]] bool grow(int32_t limit);
        [[nodiscard]] bool append(const uint8_t* bytes, int32_t n, int32_t limit);
        [[nodiscard]] bool endsWith(const char* tail, int32_t n) const;
        [[nodiscard]] bool equals(const char* other, int32_t n) const;
    };

    // Names of elements and attributes repeat, and so do short values and the white space
    // between tags: the last two texts converted for each of a few pairs of slots (by a hash
    // of their bytes) are kept and handed out again, a shared copy, not a new text.
    struct CachedText {
        int32_t length = -1;
        // Used more lately than the other slot of its pair.
        bool recent = false;
        uint8_t bytes[32] = {};
        String text;
    };
    static constexpr int32_t kCachePairBits = 7;
    static constexpr int32_t kCachePairs = 1 << kCachePairBits;

    // The stream has no byte to hand out now: waits for more (answers the delay), ends the
    // document (answers -1), or processes a byte the stream produced after all (answers 0).
    int32_t readEndOfBytes(int32_t& budget);
    // Reads bytes of one document; stops early when a handler ends or replaces it.
    void processBytes(const uint8_t* bytes, int32_t n);
    // How many bytes from the start that are ordinary in the present state (no markup, no
    // line end, nothing to decode) it took at once; 0 when the first byte needs processByte.
    int32_t takeOrdinaryRun(const uint8_t* bytes, int32_t n);
    // The first run bytes, copied to text_ when they fit within its limit (0 when they do not,
    // so that processByte takes them one by one and names the byte past the limit); answers
    // the bytes taken.
    int32_t takeTextRun(const uint8_t* bytes, int32_t run);
    // The attributes of a start tag, as far as they are ordinary; answers the bytes taken.
    int32_t takeAttributes(const uint8_t* bytes, int32_t n);
    // A run of text in kContent into text_, line feeds included; answers its length.
    int32_t takeContentRun(const uint8_t* bytes, int32_t n);
    // Counts run ordinary bytes (none a line end) into the column; answers run.
    int32_t advanceColumn(int32_t run);
    // Counts a run of text into the line and column: lines line feeds, the last one just
    // before lineStart.
    void countLines(int32_t run, int32_t lines, int32_t lineStart);
    // Takes bytes up to the first line end (or all n); answers how many.
    int32_t takeBytes(const uint8_t* bytes, int32_t n);
    // One byte: counts it into the line and column, then hands it to the present state.
    void processByte(uint8_t byte);
    void dispatch(uint8_t byte);
    void onContent(uint8_t byte);
    void onEntity(uint8_t byte);
    void onTagName(uint8_t byte);
    void onEndTagName(uint8_t byte);
    void onAfterLess(uint8_t byte);
    void onAttributeName(uint8_t byte);
    void onAttributeValue(uint8_t byte);
    // The name of the present attribute is complete: converts it, and a value is next.
    void nameAttribute(const uint8_t* name, int32_t count);
    // The value of the present attribute is complete: checks the tag's limits and adds it.
    void finishAttribute(const uint8_t* value, int32_t count);
    void onInsideTag(uint8_t byte);
    void onAfterSlash(uint8_t byte);
    void onComment(uint8_t byte);
    void onCharacterData(uint8_t byte);
    void onDeclaration(uint8_t byte);
    void leaveMarkup();

    // The start tag of elementName_ is complete: tells the handler and counts the element.
    void openElement();
    // The document is complete: stops, then tells the handler that was current.
    void finishDocument();
    // Reports the text collected so far for the open element, and empties it.
    void flushText();
    // Reports count bytes as the open element's text (none when count is 0), and empties the
    // text collected.
    void reportText(const uint8_t* bytes, int32_t count);
    // Empties the attribute map for the next tag, keeping its nodes.
    void clearAttributes();
    void appendText(uint8_t byte);
    void fail(const char* message);
    void fail(const String& message);
    void stop();

    void push(int32_t state);
    int32_t pop();

    // UTF-8 bytes as text (an empty text for no bytes); names are lower-cased as well.
    String convert(const uint8_t* bytes, int32_t count);
    String convertName(const uint8_t* bytes, int32_t count);
    // A value or text, through the cache of short texts.
    String convertText(const uint8_t* bytes, int32_t count);
    // The slot of a cache for bytes (null when they are too many to be cached); it holds them
    // when its length is count and its bytes match (a slot that does not match has length -1
    // on return).
    static CachedText* cacheSlot(CachedText* cache, const uint8_t* bytes, int32_t count);
    static void remember(CachedText* slot, const uint8_t* bytes, int32_t count, const String& text);

    void result(bool handlerResult) { ok_ = ok_ && handlerResult; }

    XmlParserOwner& owner_;
    Vector<XmlHandler*> handlers_;
    Vector<int32_t> states_;
    StringMap attributes_;
    Bytes text_;
    Bytes entity_;
    std::unique_ptr<CachedText[]> names_;
    std::unique_ptr<CachedText[]> texts_;
    // Where convert decodes text that is not all ASCII before it knows the text's length: room
    // for wideSize_ units, at least a unit per byte of the longest such text and 8 more, grown
    // by doubling up to kMaxTextBytes + 8.
    std::unique_ptr<char16_t[]> wide_;
    int32_t wideSize_ = 0;
    String elementName_;
    String openName_;
    String attributeName_;
    std::unique_ptr<ByteStream> input_;
    int32_t depth_ = 0;
    // The attributes of the present tag so far, and their name and value bytes.
    int32_t attributeCount_ = 0;
    int32_t attributeBytes_ = 0;
    int32_t attributeNameBytes_ = 0;
    int32_t state_ = kBeforeRoot;
    int32_t quote_ = '"';
    int32_t line_ = 1;
    // Counted wide, so that it never overflows; column() stops at INT32_MAX.
    int64_t column_ = 0;
    // The last two bytes of a comment: all that is needed to find its end.
    uint8_t commentTail_[2] = {0, 0};
    bool afterCr_ = false;
    bool inElement_ = false;
    bool ok_ = true;
    bool escape_ = false;
    bool moreInput_ = false;
    // Changes with every new or stopped document, so a step notices when the one it was
    // reading is over.
    uint32_t generation_ = 0;
};

}  // namespace kelvor
