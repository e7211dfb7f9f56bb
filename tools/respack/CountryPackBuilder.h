#pragma once
// Builds "res/countries.bin", the country table of the address search, from a readable table
// of countries and the flag images it names.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kelvor {

class TranslatedNames;

// Source lines: "<group><TAB><display name><TAB><second text><TAB><region code><TAB><flag>",
// comments, blank lines and escapes as in SourceRows. Groups keep the order in which they
// first appear and countries their order within a group. The flag is the name of a PNG file
// that the loader reads; every file goes into the pack once, however many countries share it.
// An empty flag gives the country no image.
class CountryPackBuilder {
public:
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kErrSyntax = -1;  // a bad line, field count or escape
    static constexpr int32_t kErrImage = -2;   // a flag that does not load, is no PNG or too big
    static constexpr int32_t kErrLimit = -3;   // a text, group, count or image past the format
    // With names of another language: a group or country without one, or a name for neither
    static constexpr int32_t kErrUntranslated = -4;

    // The pack's fields are 16-bit: image count and length are signed, the group count 8-bit.
    static constexpr int32_t kMaxImages = 32767;
    static constexpr int32_t kMaxImageBytes = 32767;
    static constexpr int32_t kMaxGroups = 255;
    static constexpr int32_t kMaxEntries = 65535;
    static constexpr int32_t kMaxTextBytes = 65535;

    // Reads the bytes of the named flag file into bytes; false when it cannot.
    using ImageLoader = std::function<bool(const std::string& name, std::vector<uint8_t>& bytes)>;

    struct Country {
        std::string group;
        std::string name;
        std::string secondText;
        std::string regionCode;
        std::string flag;  // empty: no image
    };

    // Adds every line of a source; stops at the first failure, keeping what was added before,
    // and describes the failure in error() with its line number. With names, each group and
    // display name is replaced by its name there (keyed by the source's text), and every one
    // of them must have one.
    [[nodiscard]] int32_t addSource(std::string_view source, const ImageLoader& load,
                                    TranslatedNames* names = nullptr);
    [[nodiscard]] int32_t addCountry(const Country& country, const ImageLoader& load);

    // The pack: the images, then each group with its countries.
    std::vector<uint8_t> build() const;

    const std::string& error() const { return error_; }

private:
    struct Group {
        std::string name;
        std::vector<Country> countries;
    };

    int32_t fail(int32_t code, const std::string& message);
    // The pack index of the flag, loading it on first use; -1 (with error set) on failure.
    int32_t imageIndex(const std::string& flag, const ImageLoader& load, int32_t& status);

    std::vector<std::vector<uint8_t>> images_;
    std::map<std::string, int32_t> imageIndexes_;
    std::vector<Group> groups_;
    std::string error_;
};

}  // namespace kelvor
