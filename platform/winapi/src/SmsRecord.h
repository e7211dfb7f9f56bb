#pragma once
// Text messages as the device folder keeps them. Each message sent is one record appended to
// "sms/outbox", its lines:
//
//   to +447700900123          the recipient as given
//   type international        the address type: unknown, international or its number
//   class 1                   the message class
//   header 050441980000       the user data header in hex; no line without a header
//   text KVR\n51.5 -0.1       the text as UTF-8
//
// and an empty line after it. Each received message is one file in "sms/inbox/" (any name
// that does not start with "."): a line "from SENDER", a line "subject TEXT", then the body,
// the rest of the file. In the texts of "text" and "subject" a line break is written "\n" and
// a backslash "\\", so that one line holds them.

#include <cstdint>
#include <string>
#include <vector>

namespace kelvor {

struct SmsRecord {
    static constexpr const char* kOutbox = "sms/outbox";
    static constexpr const char* kInboxFolder = "sms/inbox";

    std::string to;
    uint32_t addressType = 0;
    uint32_t messageClass = 0;
    std::vector<uint8_t> header;
    std::string text;

    // The record's lines, each ended by a line break.
    std::string format() const;
    // The records of an outbox file's content, in order; a record without a "to" line is
    // skipped.
    static std::vector<SmsRecord> parseOutbox(const std::string& content);

    // A received message's file content, and back; false for a file without its two lines.
    static std::string formatInbox(const std::string& from, const std::string& subject,
                                   const std::string& body);
    [[nodiscard]] static bool parseInbox(const std::string& content, std::string& from,
                                         std::string& subject, std::string& body);

    static std::string escape(const std::string& text);
    static std::string unescape(const std::string& text);
};

}  // namespace kelvor
