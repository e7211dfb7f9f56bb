#pragma once
// The texts of the current language, looked up by numeric id in a text pack held in memory and
// decoded from UTF-8 on each lookup, with the replacement of one placeholder tag per call.

#include <cstdint>
#include <memory>
#include <utility>

#include "foundation/SharedString.h"
#include "foundation/String.h"
#include "foundation/TextSource.h"

namespace kelvor {

class Log;

// A text pack, all integers big-endian: a header word, the text count N, N offsets counted from
// the data start (8 + 4 x N), then the texts, each a 16-bit UTF-16 unit count, a 16-bit byte
// length and that many bytes of UTF-8. Several ids may share one offset.
class TextTable : public TextSource {
public:
    static constexpr int32_t kOk = 0;
    // The bytes are too few for the header or for the index of N offsets.
    static constexpr int32_t kErrMalformed = -1;

    // The logger is the creator's, kept for the table's owner; the lookups do not use it.
    explicit TextTable(Log* logger = nullptr);
    ~TextTable() override;

    TextTable(const TextTable&) = delete;
    TextTable& operator=(const TextTable&) = delete;

    // Takes a copy of a pack's bytes in place of the texts held so far. A pack whose header or
    // index does not fit in its bytes leaves the table empty and answers kErrMalformed.
    [[nodiscard]] int32_t load(const uint8_t* bytes, int32_t length);

    // The text of id; a null string when id lies outside 0..N-1 or its entry is malformed
    // (an offset or length past the pack's end, bytes that are not 1- to 3-byte UTF-8).
    SharedString readText(int32_t id) const;
    String getText(int32_t id) const override;
    // The text of id followed by suffix; a null suffix adds nothing.
    SharedString readTextWithSuffix(int32_t id, const String& suffix) const;
    // The text of id with the first occurrence of tag replaced by value; the text unchanged when
    // tag is missing, not in the text, or value is null.
    SharedString readTextWithTag(int32_t id, const char* tag, const SharedString& value) const;
    SharedString readTextWithTagString(int32_t id, const char* tag, const String& value) const;
    String getTextWithTag(int32_t id, const char* tag, const String& value) const;

    // The text with the first occurrence of the ASCII tag (such as "<minutes>") replaced by the
    // value's units. The text itself comes back when the tag is missing, empty or absent from
    // the text, or the value is null. Only the first occurrence is replaced: a text that needs
    // two values takes two calls.
    static SharedString replaceTag(const SharedString& text, const char* tag,
                                   const SharedString& value);
    static String replaceTagInString(const String& text, const char* tag, const String& value);

    // The table whose texts stand in for those this pack lacks (an id past its end, or an
    // entry that is empty or malformed): the texts the program was installed with, under a
    // pack of another language that holds fewer ids. Null: none. A load keeps it.
    void setFallback(std::unique_ptr<TextTable> fallback) { fallback_ = std::move(fallback); }
    const TextTable* fallback() const { return fallback_.get(); }

    int32_t headerWord() const { return headerWord_; }
    int32_t textCount() const { return textCount_; }
    Log* logger() const { return logger_; }

private:
    SharedString decode(int32_t id, int32_t extra) const;
    SharedString decodeOwn(int32_t id, int32_t extra) const;

    int32_t headerWord_ = 0;
    int32_t textCount_ = 0;
    int32_t indexOffset_ = 8;
    int32_t dataOffset_ = 8;
    std::unique_ptr<uint8_t[]> bytes_;
    int32_t size_ = 0;
    Log* logger_;
    std::unique_ptr<TextTable> fallback_;
};

}  // namespace kelvor
