/*
 * Checks a translated table against its reference in two passes. The first goes through the
 * reference and looks for lacking texts and differing tags; the second looks for ids that the
 * reference does not have. An extra id is therefore reported only when the first pass found
 * nothing, even if it is the lower id.
 */
#include "tools/respack/TextPackCheck.h"

#include <algorithm>

namespace kelvor {

namespace {

bool tagChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

std::string joined(const std::vector<std::string>& tags) {
    std::string text;
    for (const std::string& tag : tags) {
        text += text.empty() ? tag : " " + tag;
    }
    return text.empty() ? "none" : text;
}

}  // namespace

std::vector<std::string> TextPackCheck::tagsOf(const std::string& text) {
    std::vector<std::string> tags;
    size_t at = text.find('<');
    while (at != std::string::npos) {
        size_t end = at + 1;
        while (end < text.size() && tagChar(text[end])) {
            ++end;
        }
        // At least one character must stand between the brackets, so "<>" is no tag.
        if (end < text.size() && text[end] == '>' && end > at + 1) {
            tags.push_back(text.substr(at, end - at + 1));
            at = text.find('<', end + 1);
        } else {
            // Resumes just after this '<', not at end, so that in "<<b>" the second bracket still
            // starts the tag "<b>".
            at = text.find('<', at + 1);
        }
    }
    return tags;
}

int32_t TextPackCheck::fail(int32_t code, int32_t id, const std::string& message) {
    error_ = "id " + std::to_string(id) + ": " + message;
    return code;
}

int32_t TextPackCheck::compare(const Texts& reference, const Texts& translation) {
    error_.clear();
    for (const auto& [id, text] : reference) {
        const auto found = translation.find(id);
        // An empty translation passes where the reference is empty too, but the id must still be
        // present.
        if (found == translation.end() || (found->second.empty() && !text.empty())) {
            return fail(kErrMissing, id, "no text for \"" + text + "\"");
        }
        std::vector<std::string> wanted = tagsOf(text);
        std::vector<std::string> given = tagsOf(found->second);
        // Sorting lets a translation reorder its tags while repeats still count: "<b> <a>" matches
        // "<a> <b>", but "<a>" does not match "<a> <a>".
        std::sort(wanted.begin(), wanted.end());
        std::sort(given.begin(), given.end());
        if (wanted != given) {
            return fail(kErrTags, id,
                        "tags " + joined(given) + " where the reference has " + joined(wanted));
        }
    }
    for (const auto& entry : translation) {
        if (reference.count(entry.first) == 0) {
            return fail(kErrExtra, entry.first, "not a text of the reference");
        }
    }
    return kOk;
}

}  // namespace kelvor
