// Handler 601, where every request for a place ends: a requester pushes itself as a level, the
// user picks a source on the destination menu (screen 600), and the place that comes back
// (address entry, the recent locations, the address book, the inbox, a contact, a point of
// interest) goes to the current level or is navigated to, shown, sent or saved. It also sends
// the typed address to the server (AddressRecord), reads the places found, shows them on the
// results screen (602), owns the recent locations and keeps the country of address entry.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/api/AddressSearchEntry.h"
#include "core/api/DialogListener.h"
#include "core/api/ProgressCancelListener.h"
#include "foundation/AddressFields.h"
#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "foundation/StringList.h"
#include "net/RequestListener.h"
#include "places/CountryInfo.h"
#include "places/RecentLocations.h"
#include "ui/HandlerBase.h"

namespace kelvor {

class AddressRecord;
class ByteStream;
class Image;
class Location;
class NavSession;
class PlaceRequester;
class PlacesContext;
class UiComponent;

class AddressSearchHandler final : public HandlerBase,
                                   public AddressSearchEntry,
                                   public RequestListener,
                                   public ProgressCancelListener,
                                   public DialogListener {
public:
    static constexpr int32_t kHandlerId = 601;
    // Screens: the destination menu, address entry, the results.
    static constexpr int32_t kMenuScreenId = 600;
    static constexpr int32_t kEntryScreenId = 601;
    static constexpr int32_t kResultsScreenId = 602;
    // The base level and three pushed above it.
    static constexpr int32_t kMaxDepth = 3;
    // Menu option bits: every bit but kOptionCityOnly.
    static constexpr int32_t kDefaultOptions = 127;
    static constexpr int32_t kOptionItem2 = 1;
    static constexpr int32_t kOptionItem1 = 4;
    static constexpr int32_t kOptionItem5 = 8;
    static constexpr int32_t kOptionItem6 = 16;
    static constexpr int32_t kOptionItem7 = 32;
    static constexpr int32_t kOptionItem8 = 64;
    static constexpr int32_t kOptionCityOnly = 128;
    // Pending choices.
    static constexpr int32_t kChoiceNone = 0;
    static constexpr int32_t kChoiceDeleteRecent = 1;
    static constexpr int32_t kChoiceCallSender = 2;
    // Server parameters: the address messages' sender, whether they are taken without asking,
    // the default region, the service number of the menu's row 4.
    static constexpr int32_t kParamSender = 5;
    static constexpr int32_t kParamAutoAccept = 6;
    static constexpr int32_t kParamRegion = 15;
    static constexpr int32_t kParamServiceNumber = 20;
    // The fixed data set and region of single-country mode.
    static constexpr const char* kSingleDataSet = "ms5_israel";
    static constexpr const char* kSingleRegion = "IL--";
    // Texts.
    static constexpr int32_t kTextDeleteRecent = 63;
    static constexpr int32_t kTextCountryUnavailable = 100;
    static constexpr int32_t kTextNoCity = 102;
    static constexpr int32_t kTextSearching = 135;
    static constexpr int32_t kTextSearchingAddress = 136;
    static constexpr int32_t kTextRecentTitle = 161;
    static constexpr int32_t kTextEntryTitle = 162;
    static constexpr int32_t kTextResultsTitle = 165;
    static constexpr int32_t kTextRecentEmpty = 238;
    static constexpr int32_t kTextResultsEmpty = 239;
    static constexpr int32_t kTextFixed1 = 241;
    static constexpr int32_t kTextFixed2 = 242;
    static constexpr int32_t kTextNotFound = 321;
    // "The request could not be completed. Please try again later."
    static constexpr int32_t kTextGeneralError = 28;
    static constexpr int32_t kTextStoredPosition = 324;
    static constexpr int32_t kTextStoredPositionHere = 325;
    static constexpr int32_t kTextYes = 372;
    static constexpr int32_t kTextNo = 373;
    static constexpr int32_t kTextRetry = 374;
    static constexpr int32_t kTextCancel = 375;
    static constexpr int32_t kTextCall = 383;
    static constexpr int32_t kTextNotNow = 385;
    static constexpr int32_t kTextCurrentPosition = 496;
    static constexpr int32_t kTextCurrentPlace = 526;
    static constexpr int32_t kTextCallSender = 590;
    // Place kinds the handler makes or tells apart.
    static constexpr int32_t kKindStoredPosition = 16;
    static constexpr int32_t kKindRich = 15;
    // A fix the handler uses is at most this old.
    static constexpr int32_t kFixAgeSeconds = 15;
    // The shortest result in an answer: its kind byte and the shortest place form (the rich
    // one: class tag, name, two coordinates, four texts and the field count).
    static constexpr int32_t kMinResultBytes = 1 + 1 + 2 + 8 + 4 * 2 + 1;
    // A reply that cannot be read whole.
    static constexpr int32_t kErrBadReply = -2;
    static constexpr int32_t kSessionUnknown = -61;

    AddressSearchHandler(NavigatorCore& core, int32_t id);
    ~AddressSearchHandler() override;

    // Reads the recent list's region code once, which loads the list's file, and takes the
    // fixed texts and images of the entry screen's country list.
    void init() override;

    // The level stack.
    // Clears the free-text search, makes level the only level and shows the destination menu.
    void start(PlaceRequester* level) override;
    // The same reset, then the server content "main" instead of the menu.
    void startWithContent(PlaceRequester* level) override;
    // Below depth kMaxDepth: one level more; at it nothing happens.
    void pushLevel(PlaceRequester* level) override;
    // pushLevel, and when it happened the destination menu (made once) is shown. The depth.
    int32_t pushLevelAndShow(PlaceRequester* level);
    bool canPushLevel() const { return depth_ < kMaxDepth; }
    // Clears the current slot and lowers the depth, not below 0.
    void popLevel();
    // The current level's takeValues; nothing without a level.
    void forwardToCurrentLevel(int32_t first, int32_t second);
    // The current level's menuTitle; a null text without a level.
    String currentLevelTitle(int32_t first, int32_t second);
    // The current level's menuText with flag 1; empty without a level.
    String currentLevelText();
    void setMenuOptions(int32_t bits) { optionBits_ = bits; }
    int32_t menuOptions() const { return optionBits_; }
    int32_t depth() const { return depth_; }
    // The level in slot i (0 the base); null when empty or outside.
    PlaceRequester* levelAt(int32_t i) const;
    PlaceRequester* currentLevel() const { return levels_[static_cast<size_t>(depth_)]; }

    // The destination menu's items 1 to 8.
    void useCurrentPosition();
    void chooseCurrentLevel();
    void openContentForCurrent();
    void showChoiceDialog();
    void showResults();
    void openAddressBookForCurrent();
    void openInboxWithCurrent();
    void pickContactAddress();
    // Whether the menu offers each item.
    bool isMenuItem1Enabled();
    bool isMenuItem2Enabled();
    bool isMenuItem3Enabled();
    bool isMenuItem4Enabled();
    bool isMenuItem4EnabledWithFlag();
    bool isMenuItem5Enabled();
    bool isMenuItem6Enabled();
    bool isMenuItem7Enabled();
    bool isMenuItem8Enabled();
    // Address entry asks for the city alone.
    bool isCityOnlyEntry();
    // The text id of the menu's first item.
    int32_t menuItem1Text();

    // The results screen's commands, each for the result at index; an index outside the
    // results does nothing.
    void openSelectedResult(int32_t index);
    void navigateToResult(int32_t index);
    void showResult(int32_t index);
    void sendResultBySms(int32_t index);
    void saveResultToAddressBook(int32_t index);
    void confirmRemoveRecent(int32_t index);
    void refineSearch();

    // The searches. A null text counts as empty.
    void searchFromEntry(const String& city, const String& street, const String& houseNumber,
                         const String& secondStreet, const String& postalCode);
    void searchForAddress(const AddressFields& fields, const String& description) override;
    // The address of place (a received message's), in the region of its first text.
    void searchFromRecord(const Location& place) override;

    // A place that another source produced (a location message, say) joins the recent list.
    void onPlaceChosen(const SharedRef<Location>& place);
    // Adds place to the recent list, chooses the country again when that changed the list's
    // region code, and saves the list when it changed.
    void addRecentLocation(const SharedRef<Location>& place);

    // The country of address entry.
    void chooseDefaultCountry(bool addToRecent, bool force) override;
    // Selects the country shown under name in the country list; a group name, the separator
    // or an unknown name changes nothing.
    void selectCountry(const String& name);
    // Shows the countries of group; false for a null name or the group already shown.
    bool selectCountryGroup(const String& group);
    // The country list of group (the first group for a null name).
    void buildCountryList(const String& group);

    // What the screens read.
    const String& selectedRegionCode() const { return selectedRegion_; }
    const CountryInfo& selectedCountry() const { return selectedCountry_; }
    int32_t selectedCountryIndex() const { return selectedIndex_; }
    const String& countryGroup() const { return countryGroup_; }
    int32_t firstCountryIndex() const { return firstCountryIndex_; }
    int32_t countryCount() const { return countryCount_; }
    // Group names, a null separator, then the group's countries; their images alike.
    const StringList& countryNames() const { return countryNames_; }
    const std::vector<SharedRef<Image>>& countryImages() const { return countryImages_; }
    // Texts 241 and 242, and the core's default images 48 and 52.
    const StringList& fixedTexts() const { return fixedTexts_; }
    const std::vector<SharedRef<Image>>& fixedImages() const { return fixedImages_; }
    const std::vector<SharedRef<Location>>& results() const { return results_; }
    int32_t resultCount() const { return resultCount_; }
    // The result at index; empty outside the results.
    SharedRef<Location> resultAt(int32_t index) const;
    const String& resultTitle() const { return resultTitle_; }
    int32_t emptyNoticeTextId() const { return emptyNoticeId_; }
    // Text 162, or the description of the whole address in a free-text search.
    String entryTitle() const;
    bool isFreeTextSearch() const { return freeText_; }
    // The results show the recent locations opened from the destination menu.
    bool resultsFromMenu() const { return resultsFromMenu_; }
    // Set by the destination menu for the recent places it opens, cleared for its other rows.
    void setResultsFromMenu(bool fromMenu) { resultsFromMenu_ = fromMenu; }
    // True once after the recent list changed under the results screen.
    bool takeRecentRefresh();
    int32_t entryMode() const { return entryMode_; }
    void setEntryMode(int32_t mode) { entryMode_ = mode; }
    const AddressFields& lastAddress() const { return lastAddress_; }
    const String& lastDescription() const { return lastDescription_; }
    const std::array<String, 2>& searchTexts() const { return searchTexts_; }
    const SharedRef<Location>& rememberedPlace() const { return remembered_; }
    int32_t pendingChoice() const { return pendingChoice_; }
    // The request in flight or last sent; empty before the first search.
    const SharedRef<ServerMessage>& pendingRequest() const { return pending_; }
    RecentLocations& recentLocations() { return recent_; }

    // RequestListener: the answer of the pending search, or its failure.
    void onRequestFailed(const SharedRef<ServerMessage>& message, int32_t code,
                         const String& text) override;
    void onAnswer(const SharedRef<ServerMessage>& message, int32_t answerType, ByteStream& stream,
                  int32_t length) override;
    void onRequestDone(const SharedRef<ServerMessage>& message) override;
    // ProgressCancelListener: the user left the search's wait dialog.
    void onCancel(int32_t value) override;
    // DialogListener: the first and second answers of the handler's questions.
    void onAnswer(int32_t first, int32_t second) override;
    void onClose() override;

private:
    PlacesContext& places() const;
    NavSession* session() const;
    String text(int32_t id) const;
    // The request code of the current level; 0 without one.
    int32_t levelCode() const;
    // A position to start from: the position source delivers, or the stored one may be used.
    bool positionAvailable() const;
    bool storedPositionUsable() const;
    // The result at index, or an empty reference (nothing happens then).
    SharedRef<Location> validResult(int32_t index) const;
    // Resets the stack to level as base, clearing the free-text search.
    void resetTo(PlaceRequester* level);
    void showMenu();
    // Fills the results from the recent list (empty when it is).
    void fillFromRecent();
    // The request for the search: explicitRegion, when not null, goes into field 4 alone.
    void buildRequest(const String& city, const String& street, const String& houseNumber,
                      const String& secondStreet, const String& postalCode,
                      const String& explicitRegion);
    void sendRequest(int32_t firstResult);
    // Ends the pending request at the queue (no answer reaches the handler after it).
    void cancelPending();
    // Reads the places of answer 4; kOk, or kErrBadReply with the results empty.
    [[nodiscard]] int32_t readResults(ByteStream& stream);
    std::unique_ptr<Location> makePlace(int32_t kind) const;
    // A failed search: its text as a message, or the retry choice in a free-text search.
    void reportFailure(int32_t code, const String& serverText);
    void askRetry(const String& question);

    String resultTitle_;
    int32_t emptyNoticeId_ = kTextResultsEmpty;
    CountryInfo selectedCountry_;
    int32_t selectedIndex_ = -1;
    SharedRef<Location> remembered_;
    bool freeText_ = false;
    bool recentRefresh_ = false;
    bool resultsFromMenu_ = false;
    int32_t entryMode_ = 0;
    String countryGroup_;
    String selectedRegion_;
    std::array<String, 2> searchTexts_;
    int32_t firstCountryIndex_ = 0;
    int32_t countryCount_ = 0;
    StringList countryNames_;
    // The countries of the group shown, in the order of the list.
    std::vector<CountryInfo> groupCountries_;
    StringList fixedTexts_;
    AddressFields lastAddress_;
    String lastDescription_;
    std::vector<SharedRef<Image>> countryImages_;
    std::vector<SharedRef<Image>> fixedImages_;
    std::vector<SharedRef<Location>> results_;
    int32_t resultCount_ = 0;
    SharedRef<ServerMessage> pending_;
    UiComponent* menuScreen_ = nullptr;
    int32_t depth_ = 0;
    std::array<PlaceRequester*, kMaxDepth + 1> levels_{};
    RecentLocations recent_;
    int32_t optionBits_ = kDefaultOptions;
    int32_t pendingChoice_ = kChoiceNone;
    int32_t choiceIndex_ = -1;
};

}  // namespace kelvor
