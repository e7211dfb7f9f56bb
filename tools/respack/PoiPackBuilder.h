#pragma once
// Builds "res/poi.bin", the point-of-interest category tree with the icons of its categories,
// from a readable table of categories and the PNG icons it names.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kelvor {

class TranslatedNames;

// Source lines: "<id><TAB><parent id><TAB><name><TAB><icon name>" (the icon name and its tab
// may be left out), comments, blank lines and escapes as in SourceRows. The root, id 0, is not
// listed; parent id 0 makes a top-level category. A parent must come before its children,
// which keep the order of their rows. The icon name is loaded as "<icon name>.png" once,
// however many categories share it; an empty icon name shows the parent's icon.
class PoiPackBuilder {
public:
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kErrSyntax = -1;  // a bad line, field count, number or escape
    static constexpr int32_t kErrImage = -2;   // an icon that does not load, is no PNG or too big
    static constexpr int32_t kErrLimit = -3;   // a text, count or depth past the format
    static constexpr int32_t kErrTree = -4;    // an id used twice, or a parent not yet listed
    // With names of another language: a category without one, or a name for no category
    static constexpr int32_t kErrUntranslated = -5;

    // The format's 16-bit signed counts and lengths, and the depth the program reads.
    static constexpr int32_t kMaxChildren = 32767;
    static constexpr int32_t kMaxIcons = 32767;
    static constexpr int32_t kMaxIconBytes = 32767;
    static constexpr int32_t kMaxTextBytes = 65535;
    static constexpr int32_t kMaxDepth = 32;
    // The value that opens the pack; the program keeps it without reading anything into it.
    static constexpr int32_t kHeaderValue = 1;

    // Reads the bytes of the named icon file into bytes; false when it cannot.
    using ImageLoader = std::function<bool(const std::string& file, std::vector<uint8_t>& bytes)>;

    struct Category {
        int32_t id = 0;
        int32_t parent = 0;
        std::string name;
        std::string icon;  // empty: the parent's
    };

    PoiPackBuilder();

    // Adds every line of a source; stops at the first failure, keeping what was added before,
    // and describes the failure in error() with its line number. With names, each category's
    // name is replaced by its name there (keyed by the category's id), and every category must
    // have one.
    [[nodiscard]] int32_t addSource(std::string_view source, const ImageLoader& load,
                                    TranslatedNames* names = nullptr);
    [[nodiscard]] int32_t addCategory(const Category& category, const ImageLoader& load);

    // The pack: header value, the tree from the root in pre-order, the icons.
    std::vector<uint8_t> build() const;

    const std::string& error() const { return error_; }

private:
    struct Node {
        Category category;
        int32_t depth = 0;
        std::vector<size_t> children;
    };

    int32_t fail(int32_t code, const std::string& message);
    int32_t addIcon(const std::string& icon, const ImageLoader& load);
    void writeNode(std::vector<uint8_t>& out, size_t index) const;

    std::vector<Node> nodes_;
    std::map<int32_t, size_t> byId_;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> icons_;
    std::string error_;
};

}  // namespace kelvor
