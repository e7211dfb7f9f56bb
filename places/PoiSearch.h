// Handler 610, the point-of-interest search: the user browses the category tree, picks a
// category, a centre and a name on the form (screen 611 browses, 610 is the form), the server
// finds the places page by page (at most 20 a page, shown on screen 612), and the place the user
// picks is navigated to, called, sent, saved or shown. Two clients each keep their own choices:
// set A, the program's own screens (through the core's startSearch), and set B, a server-driven
// screen (beginSearchAt), which receives the pages as arrays.
//
// A found place is a StoredLocation in its server form; its fields carry these roles, here and in
// the stand-in server's encoder:
// | Role                                   | Field                                  |
// |----------------------------------------|----------------------------------------|
// | name                                   | storedText4 (titleText)                |
// | phone                                  | storedText7 (extraText)                |
// | first extra text (street and number)   | storedText2                            |
// | second extra text (postcode and city)  | storedText3                            |
// | description                            | text7 of the place record (detailText) |
// | category id, or a brand's logo number  | iconId                                 |
// | distance from the centre in metres     | storedValue (-1: unknown)              |
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/api/LocationReplyListener.h"
#include "core/api/PlaceRequester.h"
#include "core/api/ProgressCancelListener.h"
#include "foundation/Location.h"
#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "foundation/StringList.h"
#include "net/RequestListener.h"
#include "ui/HandlerBase.h"

namespace kelvor {

class BrandedPoiImages;
class ByteStream;
class Image;
class PoiCategories;
class PoiCategoryNode;
class PoiSearchRequest;
class StoredLocation;
class UiComponent;

class PoiSearch final : public HandlerBase,
                        public RequestListener,
                        public ProgressCancelListener,
                        public PlaceRequester,
                        public LocationReplyListener {
public:
    static constexpr int32_t kHandlerId = 610;
    static constexpr int32_t kFormScreenId = 610;
    static constexpr int32_t kBrowseScreenId = 611;
    static constexpr int32_t kResultsScreenId = 612;
    // Results a page holds at most.
    static constexpr int32_t kPageSize = 20;
    // Modes: which search set is active.
    static constexpr int32_t kModeOwnScreens = 0;
    static constexpr int32_t kModeServerScreen = 1;
    // Search kinds told to the address search that picks the centre.
    static constexpr int32_t kKindAnyPlace = 6;
    static constexpr int32_t kKindNoPosition = 7;
    // Place kinds: the current position, the stored one, and no chosen centre.
    static constexpr int32_t kKindCurrentPosition = 12;
    static constexpr int32_t kKindStoredPosition = 16;
    static constexpr int32_t kKindPlaceholder = Location::kKindUnknown;
    // A result set in this state is busy and takes no centre.
    static constexpr int32_t kStateBusy = 5;
    // Result set phases: 1 shows the details of a pick; 2 takes pages without screen 612.
    static constexpr int32_t kPhaseDetails = 1;
    static constexpr int32_t kPhaseNoScreen = 2;
    // A fix the search uses as the centre is at most this old.
    static constexpr int32_t kFixAgeSeconds = 15;
    static constexpr int32_t kImageNoCentre = 51;
    static constexpr int32_t kRequestPriority = 50;
    static constexpr int32_t kErrorMs = 6000;
    // Texts.
    static constexpr int32_t kTextNoPhone = 74;
    static constexpr int32_t kTextNoPosition = 108;
    static constexpr int32_t kTextChooseCentre = 109;
    static constexpr int32_t kTextSearching = 135;
    static constexpr int32_t kTextCentreMenu = 246;
    static constexpr int32_t kTextRoot = 261;
    static constexpr int32_t kTextAroundPosition = 325;
    static constexpr int32_t kTextCurrentPlace = 526;
    static constexpr int32_t kTextNoCentre = 527;
    static constexpr int32_t kTextNoCategories = 612;
    static constexpr int32_t kNoteMs = 5000;
    static constexpr int32_t kNoCategoriesMs = 3000;
    // A reply that cannot be read whole.
    static constexpr int32_t kErrBadReply = -2;

    // categories: the tree of "res/poi.bin" (null when it did not load); branded: the logos
    // by number (null: none). Both outlive the handler.
    PoiSearch(NavigatorCore& core, int32_t id, PoiCategories* categories,
              BrandedPoiImages* branded);
    ~PoiSearch() override;

    // The result page, the request and screens 610 and 611; the default category.
    void init() override;

    // Browsing (screens 610 and 611).
    void openCategoryRoot();
    void goUpCategory();
    void chooseCategoryAt(int32_t index);
    String categoryTitle(const PoiCategoryNode* node) const;
    bool childCategoryNames(StringList& out) const;
    bool childCategoryIcons(std::vector<SharedRef<Image>>& out) const;
    SharedRef<Image> categoryIconRef(const PoiCategoryNode* node) const;
    PoiCategoryNode* chosenCategory() const { return active().category; }
    const String& chosenCategoryName() const { return active().name; }
    void setChosenCategoryName(const String& name) { active().name = name; }
    PoiCategoryNode* currentNode() const { return node_; }
    int32_t selectedChild() const { return selectedChild_; }

    // Starting. Set A, reached through the core's startSearch: shows the form.
    void beginSearch(PlaceRequester* resultSet, int32_t value);
    // Set B, the server-driven screens: around location (the current position when empty).
    void beginSearchAt(PlaceRequester* resultSet, const SharedRef<Location>& location);

    // The form (screen 610).
    SharedRef<Image> centreIcon();
    String searchCentreLabel();
    bool centreIsPosition();
    bool centreIsCurrentPosition() const;
    void startSearch();
    void startSearchKind6();
    void chooseCentre();
    // The centre the user picked through the address search; back to the form.
    int32_t onCentreChosen(SharedRef<Location> place);
    void discardResults();

    // Pages (screen 612).
    void requestResultPage(bool next);

    // The result commands, on the result at selectedIndex(); outside the page they do nothing.
    void openSelectedResult();
    void showSelectedDetails();
    void callSelected();
    void sendSelectedBySms();
    void navigateToSelected();
    void saveSelectedToAddressBook();
    SharedRef<Image> resultIcon(const SharedRef<Location>& record) const;

    // The page state.
    int32_t totalCount() const { return total_; }
    int32_t firstIndex() const { return first_; }
    int32_t nextIndex() const { return next_; }
    int32_t selectedIndex() const { return selected_; }
    void setSelectedIndex(int32_t index) { selected_ = index; }
    bool resultsScreenOpen() const { return resultsScreenOpen_; }
    void clearResultsScreenOpen() { resultsScreenOpen_ = false; }
    // The result at index of the page shown; empty outside it.
    SharedRef<Location> resultAt(int32_t index) const;
    int32_t mode() const { return mode_; }
    int32_t searchKind() const { return searchKind_; }
    int32_t startValue() const { return startValue_; }
    const SharedRef<Location>& centre() const { return active().centre; }
    PoiCategoryNode* defaultCategory() const { return defaultCategory_; }
    const SharedRef<ServerMessage>& request() const { return request_; }

    // RequestListener: a page of the search, or its failure.
    void onRequestFailed(const SharedRef<ServerMessage>& message, int32_t code,
                         const String& text) override;
    void onAnswer(const SharedRef<ServerMessage>& message, int32_t answerType, ByteStream& stream,
                  int32_t length) override;
    void onRequestDone(const SharedRef<ServerMessage>& message) override;
    // ProgressCancelListener: the user left the wait dialog.
    void onCancel(int32_t value) override;
    // PlaceRequester, for the address search that picks the centre.
    int32_t requestCode() override { return searchKind_; }
    int32_t requestCodeFor(int32_t first, int32_t second) override;
    int32_t answerMode() override { return 0; }
    int32_t deliverPlace(SharedRef<Location> place) override;
    String menuTitle(int32_t first, int32_t second) override;
    // LocationReplyListener: the device position asked for when a search around the current
    // position has no fix.
    void onLocation(const SharedRef<Location>& location) override;
    void onLocationError(const String& text) override;

private:
    struct SearchSet {
        PlaceRequester* resultSet = nullptr;
        PoiCategoryNode* category = nullptr;
        String name;
        SharedRef<Location> centre;
    };

    SearchSet& active() { return sets_[mode_ == kModeServerScreen ? 1 : 0]; }
    const SearchSet& active() const { return sets_[mode_ == kModeServerScreen ? 1 : 0]; }
    String text(int32_t id) const;
    bool aroundPositionSetting() const;
    bool hasFix() const;
    bool isPlaceholder(const SharedRef<Location>& place) const;
    // The session's current position as a place (kind 12); empty without a session.
    SharedRef<Location> sessionPosition() const;
    void resetSet(SearchSet& set, PlaceRequester* resultSet, const SharedRef<Location>& centre);
    int32_t resultSetState() const;
    int32_t resultSetPhase() const;
    void requestPage(int32_t first);
    // Reads a page into records; kOk, or kErrBadReply with nothing taken.
    [[nodiscard]] int32_t readPage(ByteStream& stream, int32_t& total, int32_t& first,
                                   int32_t& count, std::vector<SharedRef<Location>>& records);
    // The category id a result shows: its own when a logo or the tree knows it.
    void settleCategory(StoredLocation& record) const;
    void takePage(int32_t total, int32_t first, int32_t count,
                  std::vector<SharedRef<Location>>& records);
    // The selected result, copied; empty outside the page. withRecent: it joins the recent list.
    SharedRef<Location> pickSelected(bool withRecent);

    PoiCategories* categories_;
    BrandedPoiImages* branded_;
    PoiCategoryNode* node_ = nullptr;
    int32_t selectedChild_ = 0;
    int32_t total_ = 0;
    int32_t first_ = 0;
    int32_t next_ = 0;
    int32_t selected_ = 0;
    bool resultsScreenOpen_ = false;
    std::vector<SharedRef<Location>> results_;
    PoiCategoryNode* defaultCategory_ = nullptr;
    SharedRef<ServerMessage> request_;
    UiComponent* formScreen_ = nullptr;
    UiComponent* browseScreen_ = nullptr;
    UiComponent* resultsScreen_ = nullptr;
    int32_t mode_ = kModeOwnScreens;
    std::array<SearchSet, 2> sets_;
    int32_t searchKind_ = kKindAnyPlace;
    int32_t startValue_ = 0;
    SharedRef<Location> placeholder_;
};

}  // namespace kelvor
