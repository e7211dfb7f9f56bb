/*
 * Collects countries into groups and writes them, with the flag images they use, as one binary
 * pack. addSource splits a table into rows, swaps in translated names when given, and hands each
 * row to addCountry, which checks texts and limits, has imageIndex load the flag, and then files
 * the country under its group. Images are held once each and found by flag name, so countries that
 * share a flag share an index. A failure comes back as a code, with its text in error_. build can
 * run at any point and writes what has been added so far.
 */
#include "tools/respack/CountryPackBuilder.h"

#include "tools/respack/SourceRows.h"
#include "tools/respack/TranslatedNames.h"

#include "foundation/ByteStream.h"
#include "foundation/String.h"

#include <algorithm>
#include <cstring>

namespace kelvor {

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Looks at the signature alone, not at the picture behind it. The size is tested first so that
// memcmp stays inside a short file.
bool isPng(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= sizeof(kPngSignature) &&
           std::memcmp(bytes.data(), kPngSignature, sizeof(kPngSignature)) == 0;
}

// No image: an index the table knows lies outside its images.
constexpr int32_t kNoImage = -1;

}  // namespace

int32_t CountryPackBuilder::fail(int32_t code, const std::string& message) {
    error_ = message;
    return code;
}

// Returns early for a flag seen before, so the loader runs once per flag that succeeds and a
// repeated flag passes even when the image list is full. A failed flag is not remembered, and the
// loader is asked again if the flag comes up later.
int32_t CountryPackBuilder::imageIndex(const std::string& flag, const ImageLoader& load,
                                       int32_t& status) {
    status = kOk;
    const auto known = imageIndexes_.find(flag);
    if (known != imageIndexes_.end()) {
        return known->second;
    }
    std::vector<uint8_t> bytes;
    if (!load || !load(flag, bytes)) {
        status = fail(kErrImage, "flag " + flag + " does not load");
        return kNoImage;
    }
    if (!isPng(bytes)) {
        status = fail(kErrImage, "flag " + flag + " is not a PNG file");
        return kNoImage;
    }
    if (bytes.size() > static_cast<size_t>(kMaxImageBytes)) {
        status = fail(kErrImage, "flag " + flag + " has more than " +
                                     std::to_string(kMaxImageBytes) + " bytes");
        return kNoImage;
    }
    if (images_.size() >= static_cast<size_t>(kMaxImages)) {
        status = fail(kErrLimit, "more than " + std::to_string(kMaxImages) + " flags");
        return kNoImage;
    }
    // The index is the position the image is about to take. images_ only grows, so indexes handed
    // out earlier stay right, and with at most 32767 images the highest is 32766, which fits a
    // signed 16-bit field.
    const auto index = static_cast<int32_t>(images_.size());
    images_.push_back(std::move(bytes));
    imageIndexes_.emplace(flag, index);
    return index;
}

int32_t CountryPackBuilder::addCountry(const Country& country, const ImageLoader& load) {
    // The flag name is left out of these checks because the pack stores only its image index,
    // never the name.
    for (const std::string* text :
         {&country.group, &country.name, &country.secondText, &country.regionCode}) {
        if (text->size() > static_cast<size_t>(kMaxTextBytes)) {
            return fail(kErrLimit,
                        "a text of more than " + std::to_string(kMaxTextBytes) + " bytes");
        }
        if (!SourceRows::isCleanUtf8(*text)) {
            return fail(kErrSyntax, "a text is not clean UTF-8");
        }
    }
    if (country.group.empty() || country.name.empty()) {
        return fail(kErrSyntax, "a country needs a group and a display name");
    }
    // Groups are matched by exact name, so rows of one group need not stand together in the
    // source. The limits are tested here, before the flag is loaded, so a refused country adds no
    // image.
    auto group = std::find_if(groups_.begin(), groups_.end(),
                              [&](const Group& g) { return g.name == country.group; });
    if (group == groups_.end()) {
        if (groups_.size() >= static_cast<size_t>(kMaxGroups)) {
            return fail(kErrLimit, "more than " + std::to_string(kMaxGroups) + " groups");
        }
    } else if (group->countries.size() >= static_cast<size_t>(kMaxEntries)) {
        return fail(kErrLimit, "group " + country.group + " has more than " +
                                   std::to_string(kMaxEntries) + " countries");
    }
    // The index itself is dropped here, since build looks it up again by flag name; the call only
    // makes sure the image is in the pack.
    if (!country.flag.empty()) {
        int32_t status = kOk;
        (void)imageIndex(country.flag, load, status);
        if (status != kOk) {
            return status;
        }
    }
    // The group is created only once nothing can be refused any more, so a flag that fails to load
    // leaves no empty group behind.
    if (group == groups_.end()) {
        groups_.push_back(Group{country.group, {}});
        group = groups_.end() - 1;
    }
    group->countries.push_back(country);
    return kOk;
}

int32_t CountryPackBuilder::addSource(std::string_view source, const ImageLoader& load,
                                      TranslatedNames* names) {
    std::vector<SourceRows::Row> rows;
    if (!SourceRows::split(source, rows, error_)) {
        return kErrSyntax;
    }
    for (const SourceRows::Row& row : rows) {
        const std::string at = "line " + std::to_string(row.line) + ": ";
        if (row.fields.size() != 5) {
            return fail(kErrSyntax, at + "a country has five fields: group, display name, "
                                         "second text, region code and flag");
        }
        Country country{row.fields[0], row.fields[1], row.fields[2], row.fields[3], row.fields[4]};
        if (names != nullptr) {
            // The name replaces the source text in the same string, so addCountry groups and
            // measures the translated text. Two source groups given the same name therefore merge
            // into one.
            for (std::string* text : {&country.group, &country.name}) {
                if (!names->find(*text, *text)) {
                    return fail(kErrUntranslated, at + "no name for \"" + *text + "\"");
                }
            }
        }
        // addCountry leaves its reason in error_ without a position; the line number is put in
        // front of it here.
        const int32_t status = addCountry(country, load);
        if (status != kOk) {
            return fail(status, at + error_);
        }
    }
    // This can only be judged after the last row, when every lookup has been made. The names must
    // therefore belong to this one source and hold no extra keys.
    if (names != nullptr && !names->unusedKey().empty()) {
        return fail(kErrUntranslated, "a name for \"" + names->unusedKey() +
                                          "\", which is no group or country of the table");
    }
    return kOk;
}

std::vector<uint8_t> CountryPackBuilder::build() const {
    ByteStream out(1024);
    // Every count and text was checked when added, so these writes only need memory.
    (void)out.writeShort(static_cast<int32_t>(images_.size()));
    for (const std::vector<uint8_t>& image : images_) {
        (void)out.writeShort(static_cast<int32_t>(image.size()));
        (void)out.write(image.data(), static_cast<int32_t>(image.size()));
    }
    (void)out.writeByte(static_cast<int32_t>(groups_.size()));
    // Each group carries its own country count ahead of its countries, so a reader knows where the
    // next group begins.
    for (const Group& group : groups_) {
        (void)out.writeString(String(group.name.c_str()));
        (void)out.writeShort(static_cast<int32_t>(group.countries.size()));
        for (const Country& country : group.countries) {
            (void)out.writeString(String(country.name.c_str()));
            (void)out.writeString(String(country.secondText.c_str()));
            (void)out.writeString(String(country.regionCode.c_str()));
            // An empty flag was never given to imageIndex, so it is not in the map and the country
            // gets -1. With two flags loaded, the others get 0 or 1.
            const auto image = imageIndexes_.find(country.flag);
            (void)out.writeShort(image == imageIndexes_.end() ? kNoImage : image->second);
        }
    }
    return std::vector<uint8_t>(out.readPointer(), out.readPointer() + out.available());
}

}  // namespace kelvor
