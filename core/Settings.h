#pragma once
// Every user setting of the client, by tag, and the registration identity that the server hands
// out, kept in "data/settings" and "data/rmsid". A change only marks the object dirty; the file
// is written when the owner saves.

#include <cstdint>

#include "foundation/ConnectionId.h"
#include "foundation/GpsFix.h"
#include "foundation/String.h"

namespace kelvor {

class ByteStream;
class CustomizationDefaults;
class DeviceServices;
class FileServices;
class NetworkServices;
class SessionConfig;

class Settings {
public:
    static constexpr int32_t kFileVersion = 101;
    static constexpr int32_t kOldFileVersion = 100;
    static constexpr int32_t kRmsIdVersion = 100;
    static constexpr int32_t kLastTag = 45;
    static constexpr int32_t kTagCount = kLastTag + 1;

    // Tags that other parts of the client read by meaning.
    static constexpr int32_t kTagUserName = 0;
    static constexpr int32_t kTagUserText = 1;
    static constexpr int32_t kTagServerUrl = 2;
    static constexpr int32_t kTagRouteChoice = 3;
    static constexpr int32_t kTagRouteOptions = 4;
    static constexpr int32_t kTagUnits = 6;
    static constexpr int32_t kTagLogGps = 7;
    static constexpr int32_t kTagLogLevel = 8;
    static constexpr int32_t kTagAlwaysOne = 9;
    static constexpr int32_t kTagLogOutput = 13;
    static constexpr int32_t kTagStoredFix = 15;
    static constexpr int32_t kTagRouteFlag = 18;
    static constexpr int32_t kTagFeatureFlag = 20;
    static constexpr int32_t kTagDisplayMode = 21;
    static constexpr int32_t kTagTraffic = 25;
    static constexpr int32_t kTagRouteFlagDefault = 26;
    static constexpr int32_t kTagRouteParamsDefault = 27;
    static constexpr int32_t kTagConnection = 30;
    static constexpr int32_t kTagServerMode = 31;
    static constexpr int32_t kTagRouteFlag32 = 32;
    static constexpr int32_t kTagRouteParams = 33;
    static constexpr int32_t kTagUiLanguage = 34;
    static constexpr int32_t kTagVoiceLanguage = 35;
    static constexpr int32_t kTagLanguagePack = 36;
    static constexpr int32_t kTagDisableTraffic = 39;
    static constexpr int32_t kTagLastBuild = 40;
    static constexpr int32_t kTagLastVersion = 41;
    static constexpr int32_t kTagTestDrive = 42;
    // The GPS setting: the source kind digit followed by the port name or the decimal
    // Bluetooth device address; empty counts as "2COM2:". A file without it loads empty.
    static constexpr int32_t kTagGpsSetting = 45;

    // The largest settings or identity file that is read; either is a few hundred bytes.
    static constexpr int32_t kMaxFileBytes = 1024 * 1024;

    // The files hold the settings; the network provisions the user's connection. The device
    // services may be absent: the language then comes from the configuration and the network
    // is never taken for a UK one. All of them must outlive the settings.
    Settings(const CustomizationDefaults& config, FileServices& files, NetworkServices& network,
             DeviceServices* device);

    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // loadRmsId, then loadSettingsFile; true only when both files held good data.
    bool load();
    // Reads "data/settings". A missing or malformed file (wrong version, an unknown tag, a cut
    // value, bytes left over that do not form an item) is replaced by the defaults, written
    // back at once; the answer is then false. A malformed file is first kept aside
    // (FileServices::keepAside).
    bool loadSettingsFile();
    // Writes "data/settings" when something changed. The file is written under a temporary
    // name and then put in place of the old one, so the old file stays whole until the new one
    // is complete. On failure the changes stay marked, to be saved next time.
    [[nodiscard]] bool save();
    // Reads the value of tag from stream into its field; false for tag 17, a tag outside
    // 0..45, or a failed read.
    [[nodiscard]] bool readTag(int32_t tag, ByteStream& stream);

    // Reads "data/rmsid"; a missing or malformed file is replaced by a cleared identity, written
    // back at once, and the answer is false.
    bool loadRmsId();
    [[nodiscard]] bool saveRmsId();
    // Clears the identity, deletes "data/rmsid" and writes it again.
    bool resetRmsId();

    // Every setting to its default (tags 25, 26 and 27 keep their values) and marks dirty.
    void resetToDefaults();
    // The settings that follow from the configuration and the device, the language choice
    // among them; also run by the settings screens' restore-defaults action.
    void applyConfigurationDefaults();
    // The build values, taken once at construction.
    void setDefaults();
    // resetToDefaults, delete "data/settings", save.
    bool resetAndRewrite();
    // The settings screens' restore-defaults action: applyConfigurationDefaults, then the
    // units from server parameter 14 when it is 0..3, else from configuration item 25.
    void restoreDefaults(const SessionConfig& session);

    // The user's choice of connection applied: the platform provisions the access point and
    // gives its destination into tag 30 (cleared when provisioning fails). The settings are
    // marked changed either way; the answer is whether provisioning succeeded.
    bool applyConnectionChoice();

    // True when the subscriber identity belongs to a UK network (234 or 235).
    bool isUkNetwork() const;
    // Text 401 when the display choice (tag 21) is 1, else 400.
    int32_t getModeTextId() const;
    // Text 400 stores 0, any other text 1.
    void setModeByTextId(int32_t textId);
    // Text 440 when the route parameter mask (tag 33) is below 1, else 457.
    int32_t getRouteParamsTextId() const;
    // The server URL: the primary unless the configuration chooses by network country (item
    // 17); then the second on a UK network, else the third, each only when it has a value.
    // "NA" is how a customization writes "no URL": it never counts as a value.
    String chooseServerUrl(const String& primary, const String& second, const String& third) const;

    // Byte, flag and count tags; 0 for a text, fix or connection tag or one outside 0..45.
    int32_t value(int32_t tag) const;
    bool flag(int32_t tag) const { return value(tag) != 0; }
    // Text tags; a null string for any other tag. Stored texts are never null.
    const String& text(int32_t tag) const;
    // Setters mark the settings dirty when the value changes; a tag of another type is ignored.
    void setValue(int32_t tag, int32_t value);
    void setText(int32_t tag, const String& text);
    const GpsFix& storedFix() const { return storedFix_; }
    void setStoredFix(const GpsFix& fix);
    const ConnectionId& connection() const { return connection_; }
    void setConnection(const ConnectionId& id);

    // The registration identity; both halves -1 when there is none.
    int32_t registrationHigh() const { return idHigh_; }
    int32_t registrationLow() const { return idLow_; }
    const String& registrationText() const { return idText_; }
    bool hasRegistration() const { return idHigh_ != -1 || idLow_ != -1; }
    // Sets the identity that the server handed out; the caller saves it (saveRmsId).
    void setRegistration(int32_t high, int32_t low, const String& text);

    // The device's IMEI and IMSI as its identity query last found them; null until then. Kept
    // in memory only: setting them does not mark the settings changed.
    const String& imei() const { return imei_; }
    void setImei(const String& imei) { imei_ = imei; }
    const String& imsi() const { return imsi_; }
    void setImsi(const String& imsi) { imsi_ = imsi; }

    bool isDirty() const { return dirty_ != 0; }
    void markDirty() { dirty_ = 1; }

    // Build values, never saved.
    const String& clientVersion() const { return clientVersion_; }
    const String& buildText() const { return buildText_; }
    // The further build text: the version of the resources the client was built with, which
    // the information screen shows and the client build text carries after ".R".
    const String& resourceVersion() const { return resourceVersion_; }
    const String& projectName() const { return projectName_; }
    // The flags below are kept in memory only, never saved. Which is which for their users:
    // - alwaysSetFlag: the build flag that is always 1;
    // - unsavedFlag: the flag the configuration defaults set;
    // - copiedFlag: item 7's flag: set at start exactly when configuration item 7 is set, and
    //   the inverse of bit 8 of the server session reply's flags under item 7;
    // - languageFound: the chosen language was in the language list;
    // - sessionFlag: the one-byte build flag that the core's session-flag operation clears;
    // - identityRequestFlag: set by bit 16 of the session reply's flags (asks for the device
    //   identity request);
    // - positionCommandFlag: allows the position command (0 at start);
    // - dayColours: the guidance views draw in day colours (set at start); their day/night
    //   command switches it;
    // - exitAfterSms: the program ends once a location message it sends has gone (nothing
    //   sets it yet: a start that only sends a message would);
    // - smsParamFlag: the server's SMS parameter may be used (set at start; a failed location
    //   message clears it).
    bool alwaysSetFlag() const { return alwaysSetFlag_ != 0; }
    void setAlwaysSetFlag(bool on) { alwaysSetFlag_ = on ? 1 : 0; }
    bool copiedFlag() const { return copiedFlag_ != 0; }
    void setCopiedFlag(bool on) { copiedFlag_ = on ? 1 : 0; }
    bool unsavedFlag() const { return unsavedFlag_ != 0; }
    void setUnsavedFlag(bool on) { unsavedFlag_ = on ? 1 : 0; }
    // Whether the language chosen from the device was in the configuration's language list.
    bool languageFound() const { return languageFound_ != 0; }
    bool sessionFlag() const { return sessionFlag_ != 0; }
    void setSessionFlag(bool on) { sessionFlag_ = on ? 1 : 0; }
    bool identityRequestFlag() const { return identityRequestFlag_ != 0; }
    void setIdentityRequestFlag(bool on) { identityRequestFlag_ = on ? 1 : 0; }
    bool positionCommandFlag() const { return positionCommandFlag_ != 0; }
    void setPositionCommandFlag(bool on) { positionCommandFlag_ = on ? 1 : 0; }
    bool dayColours() const { return dayColours_ != 0; }
    void setDayColours(bool on) { dayColours_ = on ? 1 : 0; }
    bool exitAfterSms() const { return exitAfterSms_ != 0; }
    void setExitAfterSms(bool on) { exitAfterSms_ = on ? 1 : 0; }
    bool smsParamFlag() const { return smsParamFlag_ != 0; }
    void setSmsParamFlag(bool on) { smsParamFlag_ = on ? 1 : 0; }
    // The byte that every server-driven form carries to the server; kept in memory only, 0
    // until something sets it.
    int32_t cdeckFormByte() const { return cdeckFormByte_; }
    // The server restriction: the session reply's flag bit 8 clear, taken where the
    // configuration lets the server switch traffic features off; while set the settings
    // screen disables its traffic items. Kept in memory only, clear until a reply sets it.
    bool serverRestricted() const { return serverRestricted_ != 0; }
    void setServerRestricted(bool on) { serverRestricted_ = on ? 1 : 0; }
    void setCdeckFormByte(int32_t value) { cdeckFormByte_ = static_cast<uint8_t>(value); }

private:
    void clearRegistration();
    void chooseLanguage();
    [[nodiscard]] bool writeSettings(ByteStream& stream) const;
    // The tag number and its value.
    [[nodiscard]] bool writeTag(int32_t tag, ByteStream& stream) const;

    const CustomizationDefaults& config_;
    FileServices& files_;
    NetworkServices& network_;
    DeviceServices* device_;

    int32_t idHigh_ = -1;
    int32_t idLow_ = -1;
    String idText_;
    String imei_;
    String imsi_;

    int32_t values_[kTagCount] = {};
    String texts_[kTagCount];
    String noText_;
    GpsFix storedFix_;
    ConnectionId connection_;

    String clientVersion_;
    String buildText_;
    String resourceVersion_;
    String projectName_;
    uint8_t copiedFlag_ = 0;
    uint8_t unsavedFlag_ = 0;
    uint8_t languageFound_ = 0;
    uint8_t sessionFlag_ = 0;
    uint8_t alwaysSetFlag_ = 1;
    uint8_t identityRequestFlag_ = 0;
    uint8_t positionCommandFlag_ = 0;
    uint8_t dayColours_ = 1;
    uint8_t exitAfterSms_ = 0;
    uint8_t smsParamFlag_ = 1;
    uint8_t cdeckFormByte_ = 0;
    uint8_t serverRestricted_ = 0;
    uint8_t dirty_ = 0;
};

}  // namespace kelvor
