#pragma once
// Compares a language's text source with the English one it is translated from, so that the
// build stops on a pack that would show an empty text or lose a value its caller fills in.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kelvor {

class TextPackCheck {
public:
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kErrMissing = -1;  // an id of the reference without a text
    static constexpr int32_t kErrExtra = -2;    // an id the reference does not have
    static constexpr int32_t kErrTags = -3;     // an id whose tags differ from the reference's

    using Texts = std::map<int32_t, std::string>;

    // Every id of reference has a non-empty text in translation, translation has no other id,
    // and each text holds the same tags ("<word>") as the reference's, as often; the first
    // mismatch, in id order, is described in error().
    [[nodiscard]] int32_t compare(const Texts& reference, const Texts& translation);

    const std::string& error() const { return error_; }

    // The tags of a text in the order they appear: "<" letters, digits, '_' or '-' ">".
    static std::vector<std::string> tagsOf(const std::string& text);

private:
    int32_t fail(int32_t code, int32_t id, const std::string& message);

    std::string error_;
};

}  // namespace kelvor
