/*
 * Keeps the user's settings as numbered tags and stores them in one file, with the registration
 * identity in a second. tagType decides how a tag is held, and the accessors, readTag and writeTag
 * follow it. The constructor fills in defaults; load then overlays what the files hold, or writes
 * defaults back when a file does not read. Changes to the settings mark the object dirty, and save
 * writes only while it is dirty. Configuration items switch some tags off, in the defaults as well
 * as on reading and writing.
 */
#include "core/Settings.h"

#include "core/CustomizationDefaults.h"
#include "core/LanguageTable.h"
#include "core/SessionConfig.h"
#include "foundation/ByteStream.h"
#include "platform/DeviceServices.h"
#include "platform/FileServices.h"
#include "platform/NetworkServices.h"

#include <memory>
#include <vector>

namespace kelvor {

namespace {

constexpr const char* kSettingsPath = "data/settings";
constexpr const char* kRmsIdPath = "data/rmsid";
constexpr int32_t kStreamSize = 2048;

constexpr int32_t kTextModeSecond = 401;
constexpr int32_t kTextModeFirst = 400;
constexpr int32_t kTextNoRouteParams = 440;
constexpr int32_t kTextRouteParams = 457;

enum class TagType { kString, kByte, kFlag, kCount, kFix, kConnection, kInvalid };

// Tags up to kLastTag without a case of their own are one-byte flags, so a new tag holding a text
// or a count needs a case here. The choice also fixes the file format: changing a tag's type makes
// existing files misread from that item on. Tag 17 is refused, so a file that contains it does not
// load.
TagType tagType(int32_t tag) {
    switch (tag) {
        case 0:
        case 1:
        case 2:
        case 24:
        case 34:
        case 35:
        case 40:
        case 41:
        case Settings::kTagGpsSetting:
            return TagType::kString;
        case 3:
        case 5:
        case 6:
        case 12:
        case 16:
        case 21:
        case 22:
        case 36:
            return TagType::kByte;
        case 4:
        case 8:
        case 13:
        case 33:
            return TagType::kCount;
        case 15:
            return TagType::kFix;
        case 30:
            return TagType::kConnection;
        case 17:
            return TagType::kInvalid;
        default:
            return tag >= 0 && tag <= Settings::kLastTag ? TagType::kFlag : TagType::kInvalid;
    }
}

// The version-101 order of the tags; 37 and 38 come between 30 and 18 only with traffic
// features (configuration item 2).
constexpr int32_t kHeadOrder[] = {0, 1,  2,  3,  32, 4,  33, 5,  6,  7,  8,
                                  9, 11, 12, 13, 14, 15, 16, 22, 23, 24, 30};
constexpr int32_t kTrafficOrder[] = {37, 38};
// Together the three orders name each tag from 0 to 45 once, except 10 and 17. A tag left out is
// not saved and is back at its default after a restart.
constexpr int32_t kTailOrder[] = {18, 28, 19, 20, 21, 26, 25, 27, 29, 31,
                                  34, 35, 36, 39, 40, 41, 42, 43, 44, 45};

// Storing null as empty makes the two equal for the setters: setText with a null text on an empty
// setting changes nothing and leaves dirty_ alone.
String nonNull(const String& text) { return text.isNull() ? String(u"") : text; }

// The whole file at path; false when it is missing, too large or does not read whole.
bool readSettingsFile(FileServices& files, const char* path, std::vector<uint8_t>& bytes) {
    return files.readWholeFile(String(path), Settings::kMaxFileBytes, bytes) ==
           FileServices::ReadStatus::kOk;
}

// Writes the stream's unread bytes as the whole of path; a failure leaves path as it was.
bool writeFileReplacing(FileServices& files, const char* path, const ByteStream& stream) {
    return files.replaceWholeFile(String(path), stream.readPointer(), stream.available());
}

}  // namespace

Settings::Settings(const CustomizationDefaults& config, FileServices& files,
                   NetworkServices& network, DeviceServices* device)
    : config_(config), files_(files), network_(network), device_(device) {
    // Text tags that the defaults below do not set still start as empty strings.
    for (int32_t tag = 0; tag <= kLastTag; ++tag) {
        if (tagType(tag) == TagType::kString) {
            texts_[tag] = String(u"");
        }
    }
    storedFix_.init();
    clearRegistration();
    // This also asks the network service to provision the access point, so constructing the object
    // already calls out to network_.
    resetToDefaults();
    setDefaults();
}

// Both loads run before the results are combined; joining the calls directly with && would skip
// the settings file whenever the identity failed to load.
bool Settings::load() {
    const bool identity = loadRmsId();
    const bool settings = loadSettingsFile();
    return identity && settings;
}

bool Settings::loadSettingsFile() {
    // The constructor's defaults left this set. After a successful load memory matches the file,
    // so nothing needs saving; the failure path sets it again through resetToDefaults.
    dirty_ = 0;
    std::vector<uint8_t> bytes;
    const FileServices::ReadStatus status =
        files_.readWholeFile(String(kSettingsPath), kMaxFileBytes, bytes);
    bool ok = status == FileServices::ReadStatus::kOk;
    if (ok) {
        ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        int32_t version = 0;
        ok = stream.readInt(version) == ByteStream::kOk;
        if (ok && version == kOldFileVersion) {
            // The old form: tags 0 to 15 in order, without their numbers.
            for (int32_t tag = 0; ok && tag <= kTagStoredFix; ++tag) {
                ok = readTag(tag, stream);
            }
        } else if (ok && version == kFileVersion) {
            // Items up to the very end: leftover bytes that cannot hold a tag are a cut file.
            while (ok && stream.available() > 0) {
                // Each item names its own tag, so order does not matter here, and a tag absent
                // from the file keeps the value it had before loading.
                int32_t tag = 0;
                ok = stream.readInt(tag) == ByteStream::kOk && readTag(tag, stream);
            }
        } else {
            ok = false;
        }
    }
    if (!ok) {
        // A file that was there and did not read is kept aside whole before the defaults
        // replace it, as the other data files are: what the user set is not lost beyond
        // recovery.
        if (status != FileServices::ReadStatus::kMissing) {
            (void)files_.keepAside(String(kSettingsPath));
        }
        (void)resetAndRewrite();  // a failed rewrite stays dirty and is tried on the next save
        return false;
    }
    return true;
}

// Reads one item's content; its number has been consumed already. Texts, fixes, counts and bytes
// go through a local, so a failed read leaves the stored value alone, whereas the connection is
// read in place.
bool Settings::readTag(int32_t tag, ByteStream& stream) {
    switch (tagType(tag)) {
        case TagType::kInvalid:
            return false;
        case TagType::kString: {
            String s;
            if (stream.readString(s) != ByteStream::kOk) {
                return false;
            }
            texts_[tag] = nonNull(s);
            return true;
        }
        case TagType::kFix: {
            GpsFix fix;
            if (fix.readFrom(stream) != ByteStream::kOk) {
                return false;
            }
            storedFix_ = fix;
            return true;
        }
        case TagType::kConnection:
            return connection_.readFrom(stream) == ByteStream::kOk;
        case TagType::kCount: {
            int32_t count = 0;
            if (stream.readCount(count) != ByteStream::kOk) {
                return false;
            }
            values_[tag] = count;
            return true;
        }
        case TagType::kByte:
        case TagType::kFlag:
            break;
    }
    uint8_t byte = 0;
    if (stream.readByte(byte) != ByteStream::kOk) {
        return false;
    }
    // The byte is consumed by now, whatever the case does with it, so the next item starts at the
    // right place even when this value is fixed or dropped.
    switch (tag) {
        case kTagRouteChoice:
            // Only 0 to 2 are valid choices; a stored 7, for example, becomes 0.
            values_[tag] = byte <= 2 ? byte : 0;
            break;
        case kTagAlwaysOne:
            values_[tag] = 1;
            break;
        case 10:
        case 16:
            break;  // no longer used
        case kTagRouteFlag:
            // With the configuration item off the byte in the file is ignored and the flag reads
            // as 0.
            values_[tag] = config_.flag(CustomizationDefaults::kItemRouteFlagTag) ? byte : 0;
            break;
        case kTagFeatureFlag:
            values_[tag] = config_.flag(CustomizationDefaults::kItemFeatureTag20) ? byte : 0;
            break;
        default:
            values_[tag] = byte;
            break;
    }
    return true;
}

bool Settings::writeTag(int32_t tag, ByteStream& stream) const {
    if (stream.writeInt(tag) != ByteStream::kOk) {
        return false;
    }
    switch (tagType(tag)) {
        case TagType::kString:
            return stream.writeString(texts_[tag]) == ByteStream::kOk;
        case TagType::kFix:
            return storedFix_.writeTo(stream) == ByteStream::kOk;
        case TagType::kConnection:
            return connection_.writeTo(stream) == ByteStream::kOk;
        case TagType::kCount:
            return stream.writeCount(values_[tag]) == ByteStream::kOk;
        case TagType::kInvalid:
            return false;
        case TagType::kByte:
        case TagType::kFlag:
            break;
    }
    // The byte written can differ from the one in memory. A flag whose configuration item is off
    // is 0 in memory but goes out as 1; readTag turns it back into 0 while the item stays off, and
    // takes the 1 once it is on.
    int32_t byte = values_[tag];
    if (tag == kTagAlwaysOne ||
        (tag == kTagRouteFlag && !config_.flag(CustomizationDefaults::kItemRouteFlagTag)) ||
        (tag == kTagFeatureFlag && !config_.flag(CustomizationDefaults::kItemFeatureTag20))) {
        byte = 1;
    } else if (tag == 16) {
        byte = 0;
    }
    return stream.writeByte(byte) == ByteStream::kOk;
}

// After the first failure ok stays false and the remaining loops write nothing. The stream is then
// incomplete, and save discards it without touching the file.
bool Settings::writeSettings(ByteStream& stream) const {
    bool ok = stream.writeInt(kFileVersion) == ByteStream::kOk;
    for (int32_t tag : kHeadOrder) {
        ok = ok && writeTag(tag, stream);
    }
    if (config_.flag(CustomizationDefaults::kItemTrafficFeatures)) {
        for (int32_t tag : kTrafficOrder) {
            ok = ok && writeTag(tag, stream);
        }
    }
    for (int32_t tag : kTailOrder) {
        ok = ok && writeTag(tag, stream);
    }
    return ok;
}

// False covers two cases: nothing had changed, or the write failed. Only in the second does dirty_
// stay set. The whole content is built in memory before the file is replaced.
bool Settings::save() {
    if (dirty_ == 0) {
        return false;
    }
    ByteStream stream(kStreamSize);
    if (!writeSettings(stream) || !writeFileReplacing(files_, kSettingsPath, stream)) {
        return false;  // still dirty: the changes are saved next time
    }
    dirty_ = 0;
    return true;
}

bool Settings::loadRmsId() {
    dirty_ = 0;
    std::vector<uint8_t> bytes;
    if (readSettingsFile(files_, kRmsIdPath, bytes)) {
        ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        int32_t version = 0;
        int32_t high = 0;
        int32_t low = 0;
        String text;
        // All four reads must succeed before any member changes, so a cut file cannot mix a new
        // high half with an old low one.
        if (stream.readInt(version) == ByteStream::kOk && version == kRmsIdVersion &&
            stream.readInt(high) == ByteStream::kOk && stream.readInt(low) == ByteStream::kOk &&
            stream.readString(text) == ByteStream::kOk) {
            idHigh_ = high;
            idLow_ = low;
            idText_ = nonNull(text);
            return true;
        }
    }
    (void)resetRmsId();  // a failed rewrite is tried again when the server hands out an id
    return false;
}

bool Settings::saveRmsId() {
    ByteStream stream(kStreamSize);
    if (stream.writeInt(kRmsIdVersion) != ByteStream::kOk ||
        stream.writeInt(idHigh_) != ByteStream::kOk || stream.writeInt(idLow_) != ByteStream::kOk ||
        stream.writeString(idText_) != ByteStream::kOk) {
        return false;
    }
    return writeFileReplacing(files_, kRmsIdPath, stream);
}

bool Settings::resetRmsId() {
    clearRegistration();
    (void)files_.DeleteFile(String(kRmsIdPath));  // the save below replaces it anyway
    return saveRmsId();
}

// The pair -1, -1 with an empty text is the unregistered state; SessionReply starts its identity
// with the same pair.
void Settings::clearRegistration() {
    idHigh_ = -1;
    idLow_ = -1;
    idText_ = String(u"");
}

// Changes memory only and does not set dirty_, because the identity is not in the settings file.
// It lasts beyond this run only if saveRmsId is called afterwards.
void Settings::setRegistration(int32_t high, int32_t low, const String& text) {
    idHigh_ = high;
    idLow_ = low;
    idText_ = nonNull(text);
}

// The full reset. On top of the configuration defaults, which restoreDefaults shares, it clears
// the user's name and text, the stored fix and the log settings, chooses the server address afresh
// and provisions the connection.
void Settings::resetToDefaults() {
    applyConfigurationDefaults();
    texts_[kTagUserName] = String(u"");
    texts_[kTagUserText] = String(u"");
    texts_[kTagServerUrl] =
        chooseServerUrl(config_.text(CustomizationDefaults::kItemServerUrl),
                        config_.text(CustomizationDefaults::kItemUkServerUrl),
                        config_.text(CustomizationDefaults::kItemThirdServerUrl));
    values_[kTagLogGps] = 0;
    values_[kTagLogLevel] = 1;
    values_[11] = 0;
    values_[kTagLogOutput] = 0;
    values_[14] = 0;
    storedFix_.init();
    values_[19] = 0;
    values_[kTagDisplayMode] = 0;
    values_[22] = 4;
    values_[23] = 1;
    texts_[24] = String(u"");
    values_[28] = 1;
    values_[kTagLanguagePack] = 0;
    texts_[kTagLastBuild] = String(u"");
    texts_[kTagLastVersion] = String(u"");
    (void)applyConnectionChoice();  // a failed provisioning leaves no destination chosen
    dirty_ = 1;
}

void Settings::applyConfigurationDefaults() {
    const CustomizationDefaults& c = config_;
    // Tags 37 and 38 follow the traffic setting as it stands on entry, not a configuration item.
    values_[37] = values_[kTagTraffic];
    values_[38] = values_[kTagTraffic];
    values_[kTagAlwaysOne] = 1;
    values_[kTagRouteFlag32] = 1;
    values_[kTagRouteChoice] = 0;
    values_[12] = 1;
    values_[kTagRouteFlag] =
        c.flag(CustomizationDefaults::kItemRouteFlagTag) ? values_[kTagRouteFlagDefault] : 0;
    // Any non-zero default becomes 7, for which getRouteParamsTextId gives text 457; zero gives
    // text 440.
    values_[kTagRouteParams] = values_[kTagRouteParamsDefault] != 0 ? 7 : 0;
    values_[5] = 0;
    values_[kTagRouteOptions] = c.value(CustomizationDefaults::kItemRouteOptions);
    values_[kTagUnits] = c.value(CustomizationDefaults::kItemUnits);
    values_[29] = 1;
    values_[kTagServerMode] = 1;
    values_[kTagFeatureFlag] = c.flag(CustomizationDefaults::kItemFeatureTag20) ? 1 : 0;
    values_[kTagDisableTraffic] = 0;
    values_[kTagTestDrive] = 0;
    values_[44] = 0;
    values_[43] = 1;
    unsavedFlag_ = 1;

    // The interface language stays empty unless the configuration allows a language choice, in
    // which case chooseLanguage fills it in.
    texts_[kTagUiLanguage] = String(u"");
    texts_[kTagVoiceLanguage] = c.text(CustomizationDefaults::kItemVoiceLanguage);
    if (c.flag(CustomizationDefaults::kItemLanguageChoice)) {
        chooseLanguage();
    }
}

// Picks the interface language in rising order of precedence: the device's language if it is
// offered, else the configured one; then the configured one if the language mode is 1; then one
// set by the network.
void Settings::chooseLanguage() {
    const CustomizationDefaults& c = config_;
    const String& configured = c.text(CustomizationDefaults::kItemUiLanguage);
    const StringList& offered = c.list(CustomizationDefaults::kItemLanguageList);
    languageFound_ = 0;
    const int32_t index = device_ != nullptr ? device_->GetDeviceLanguageIndex() : -1;
    const LanguageTable table;
    // Without a device service the index is -1 and lands here. This exit also passes over the
    // network rule at the end.
    if (index < 0 || index >= LanguageTable::kSize) {
        texts_[kTagUiLanguage] = configured;
        return;
    }
    String code = nonNull(table.code(index));
    // A device language without a region takes the regional form the list offers first.
    auto preferFromList = [&offered, &code](const char* a, const char* b) {
        // The order of the offered list decides, not that of the arguments: if "enus" stands
        // before "enuk" in the list, "en" becomes "enus". With neither offered, code stays "en"
        // and must itself be in the list to be found.
        for (int32_t i = 0; i < offered.size(); ++i) {
            if (offered[i].equals(a) || offered[i].equals(b)) {
                code = offered[i];
                return;
            }
        }
    };
    if (code.equals("en")) {
        preferFromList("enuk", "enus");
    } else if (code.equals("es")) {
        preferFromList("esmx", "es");
    }
    for (int32_t i = 0; i < offered.size(); ++i) {
        if (offered[i].equals(code)) {
            languageFound_ = 1;
            break;
        }
    }
    // languageFound_ records the match in the list alone; it stays 1 even if a rule below replaces
    // the language.
    texts_[kTagUiLanguage] = languageFound_ != 0 ? code : configured;
    if (c.value(CustomizationDefaults::kItemLanguageMode) == 1) {
        texts_[kTagUiLanguage] = configured;
    }
    if (c.flag(CustomizationDefaults::kItemUiLanguageByNetwork)) {
        // Last, so it wins over both earlier choices: a UK network gives "enuk" and any other
        // gives "fr", whether or not the list offers them.
        texts_[kTagUiLanguage] = String(isUkNetwork() ? "enuk" : "fr");
    }
}

// The version texts, project name and copied flag lie outside the tags, so loading and saving
// leave them alone.
void Settings::setDefaults() {
    clientVersion_ = String("4.57.42.01");
    buildText_ = String("08");
    resourceVersion_ = String("21");
    projectName_ = config_.text(CustomizationDefaults::kItemProject);
    copiedFlag_ = config_.flag(CustomizationDefaults::kItemCopiedFlag) ? 1 : 0;
    texts_[24] = String(u"");
    values_[kTagDisplayMode] = 0;
    dirty_ = 1;
}

// Relies on resetToDefaults leaving dirty_ set; otherwise save would return at once and no file
// would follow the deleted one.
bool Settings::resetAndRewrite() {
    resetToDefaults();
    (void)files_.DeleteFile(String(kSettingsPath));  // the save below replaces it anyway
    return save();
}

// Milder than resetToDefaults: the registration, connection, stored fix and server address stay.
// It only marks the change, so the caller still has to call save.
void Settings::restoreDefaults(const SessionConfig& session) {
    applyConfigurationDefaults();
    int32_t units = 0;
    // Server parameter 14 takes precedence if it is a number from 0 to 3. "2" selects 2, while "7"
    // or the marker text for a missing parameter falls back to the configuration.
    if (session.getServerParam(14).parseInt(units, 10) && units >= 0 && units < 4) {
        values_[kTagUnits] = units;
    } else {
        values_[kTagUnits] = config_.value(CustomizationDefaults::kItemUnits);
    }
    dirty_ = 1;
}

bool Settings::applyConnectionChoice() {
    const bool ok = network_.ProvisionAccessPoint(connection_);
    if (!ok) {
        connection_.clear();
    }
    // Set on failure too, because the cleared connection then has to reach the file.
    dirty_ = 1;
    return ok;
}

bool Settings::isUkNetwork() const {
    if (device_ == nullptr) {
        return false;
    }
    for (const DeviceEntry& entry : device_->GetIdentityEntries()) {
        if (entry.kind != 9) {
            continue;
        }
        const String& imsi = entry.text;
        // The first three digits of an IMSI are the country code, and 234 and 235 are the UK's:
        // "23415..." matches, "26201..." does not. Only the first entry of kind 9 is judged. The
        // length test comes first so that charAt stays within the text.
        return imsi.length() >= 3 && imsi.charAt(0) == u'2' && imsi.charAt(1) == u'3' &&
               (imsi.charAt(2) == u'4' || imsi.charAt(2) == u'5');
    }
    return false;
}

int32_t Settings::getModeTextId() const {
    return values_[kTagDisplayMode] == 1 ? kTextModeSecond : kTextModeFirst;
}

void Settings::setModeByTextId(int32_t textId) {
    // Any id other than 400 selects mode 1, not just 401, and dirty_ is set even if the mode stays
    // the same.
    values_[kTagDisplayMode] = textId == kTextModeFirst ? 0 : 1;
    dirty_ = 1;
}

int32_t Settings::getRouteParamsTextId() const {
    return values_[kTagRouteParams] < 1 ? kTextNoRouteParams : kTextRouteParams;
}

// An empty address or "NA" counts as not configured. With choice by country on, the second address
// serves UK networks, the third any network left over, and the primary is the last resort: second
// "NA" and third empty give the primary even in the UK.
String Settings::chooseServerUrl(const String& primary, const String& second,
                                 const String& third) const {
    auto hasValue = [](const String& url) { return url.length() > 0 && !url.equals("NA"); };
    if (!config_.flag(CustomizationDefaults::kItemServerByCountry)) {
        return primary;
    }
    if (hasValue(second) && isUkNetwork()) {
        return second;
    }
    if (hasValue(third)) {
        return third;
    }
    return primary;
}

// tagType doubles as the range check: a negative tag is kInvalid and gives 0 without indexing
// values_. Text, fix and connection tags give 0 as well.
int32_t Settings::value(int32_t tag) const {
    switch (tagType(tag)) {
        case TagType::kByte:
        case TagType::kFlag:
        case TagType::kCount:
            return values_[tag];
        default:
            return 0;
    }
}

// Returns a reference into this object, so a later setText on the same tag shows through it;
// noText_ gives the other tags something lasting to refer to.
const String& Settings::text(int32_t tag) const {
    return tagType(tag) == TagType::kString ? texts_[tag] : noText_;
}

// Keeping the range is up to the caller: a route choice of 5 is held as 5 and becomes 0 only when
// the file is next loaded.
void Settings::setValue(int32_t tag, int32_t value) {
    const TagType type = tagType(tag);
    if (type != TagType::kByte && type != TagType::kFlag && type != TagType::kCount) {
        return;
    }
    if (values_[tag] != value) {
        values_[tag] = value;
        dirty_ = 1;
    }
}

void Settings::setText(int32_t tag, const String& text) {
    if (tagType(tag) != TagType::kString) {
        return;
    }
    const String stored = nonNull(text);
    if (!texts_[tag].equals(stored)) {
        texts_[tag] = stored;
        dirty_ = 1;
    }
}

// Storing an equal fix again leaves dirty_ as it was, so an unchanged position causes no file
// write.
void Settings::setStoredFix(const GpsFix& fix) {
    if (!(storedFix_ == fix)) {
        storedFix_ = fix;
        dirty_ = 1;
    }
}

// Only records the connection; the access point is provisioned when applyConnectionChoice is
// called.
void Settings::setConnection(const ConnectionId& id) {
    if (!(connection_ == id)) {
        connection_ = id;
        dirty_ = 1;
    }
}

}  // namespace kelvor
