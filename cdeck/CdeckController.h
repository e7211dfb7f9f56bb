// The handler behind every server-driven screen (handler ids 901, 1000 and 1001 are this one
// object): it finds a page by its content name and has it parsed, keeps the data that a content
// reply brings (parameters, records with places, pictures), submits a page's form, keeps the
// values a page asks to remember in its history file, and executes the actions of items and
// commands.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cdeck/CdeckContentStore.h"
#include "cdeck/CdeckMessageSource.h"
#include "cdeck/ScreenParameter.h"
#include "core/api/ContentOpener.h"
#include "core/api/DialogListener.h"
#include "core/api/LocationReplyListener.h"
#include "core/api/PlaceRequester.h"
#include "core/api/ProgressCancelListener.h"
#include "foundation/Location.h"
#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "foundation/StringMap.h"
#include "foundation/StringRefMap.h"
#include "foundation/XmlHandler.h"
#include "foundation/XmlParser.h"
#include "net/RequestListener.h"
#include "net/ServerMessage.h"
#include "platform/Image.h"
#include "ui/HandlerBase.h"

namespace kelvor {

class ByteStream;
class CdeckAction;
class DataRecord;
class UiComponent;
class XmlParserOwner;

// The item-content listener (the object that asked for an item's content: an address search
// level, the POI search's requester, the map) is a PlaceRequester: a single place goes to its
// deliverPlace, the places of a reply to its onObjectsPicked.
//
// The controller answers as the search level it pushes on the address search (handler 601):
// kind 13, deliverPlace keeps the chosen place and returns to the asking screen, takeValues
// forgets that screen, menuTitle is the search-level title.
class CdeckController final : public HandlerBase,
                              public RequestListener,
                              public ProgressCancelListener,
                              public PlaceRequester,
                              public XmlHandler,
                              public DialogListener,
                              public LocationReplyListener,
                              public ContentOpener,
                              public CdeckMessageSource {
public:
    static constexpr int32_t kHandlerId = 1000;
    static constexpr int32_t kDetailScreenId = 901;
    static constexpr int32_t kMessageScreenId = 1001;
    static constexpr int32_t kAddressSearchId = 601;
    static constexpr int32_t kContentReplyType = 26;
    static constexpr int32_t kSearchLevelCode = 13;
    static constexpr int32_t kRequestPriority = 50;
    static constexpr int32_t kNoScreen = -1;
    // Texts: the search level's title, the missing content, the default waiting text, no phone
    // number, no URL.
    static constexpr int32_t kTextSearchTitle = 263;
    static constexpr int32_t kTextContentMissing = 55;
    static constexpr int32_t kTextWaiting = 135;
    static constexpr int32_t kTextNoPhone = 74;
    static constexpr int32_t kTextNoUrl = 117;
    static constexpr int32_t kErrorKind = 0;
    static constexpr int32_t kNoteKind = 3;
    static constexpr int32_t kErrorMs = 7000;
    static constexpr int32_t kStaysMs = 0x7fffffff;
    // The fix that counts as current is at most this old.
    static constexpr int32_t kFixAgeSeconds = 15;
    static constexpr int32_t kStoredPositionKind = 16;
    static constexpr const char* kPagesSuffix = ".xml";
    static constexpr const char* kHistoryFolder = "data/cdeck_history/";
    // A history file holds a few values of one page; anything larger is not one.
    static constexpr int32_t kMaxHistoryBytes = 64 * 1024;
    static constexpr int32_t kHistoryInitialBytes = 2048;

    // parserOwner hears the parser's error texts (the core).
    CdeckController(NavigatorCore& core, int32_t id, XmlParserOwner& parserOwner);
    ~CdeckController() override;

    // Starts at the main page (reset).
    void init() override;

    // The main operations.
    // Back to the main page: nothing pending, no chosen place, the search title 263, no item
    // origin, the item-content name "main".
    void reset();
    void setItemContent(const SharedRef<Location>& origin, const String& name);
    // Clears pop-before-show and locations-expected.
    void clearFlags();
    // The item origin when it holds a place, else originFromPosition.
    SharedRef<Location> currentOrigin();
    String searchLevelTitle() const { return searchLevelTitle_; }
    bool hasItemOrigin() const;
    // Stores both and shows screen 1001 for this controller.
    void showMessageScreen(const String& title, const String& text);

    // Loads the page of that name (lower-cased): a kept screen is shown, else its document is
    // parsed. With keep the finished screen is kept under the name.
    void loadContent(const String& name, bool keep);
    // Sends the pending form with message as the waiting text (text 135 when null).
    void submitForm(const String& message);
    // An action of an item or command; the references are released before it returns.
    void dispatchAction(const CdeckAction* action, SharedRef<ServerMessage> form,
                        SharedRef<Location> location, int32_t screenId, const String& contentName,
                        SharedRef<Location> fallbackLocation);
    // "http://" in front of a URL without a scheme; null stays null.
    static String normalizeUrl(const String& url);
    void openUrl(const String& url);

    // The history files "data/cdeck_history/" + name.
    void saveHistory(const String& name, const StringRefMap<ScreenParameter>& parameters);
    void loadHistory(const String& name, StringRefMap<ScreenParameter>& parameters);
    void deleteHistory(const String& name);

    // The content store's picture of that name, else the local resources' one.
    SharedRef<Image> getImage(const String& name);
    SharedRef<Location> rememberedLocation() const { return remembered_; }
    // The places of the records under the lower-cased item id; empty when none.
    CdeckContentStore::Places locationsForItem(const String& itemId) const;
    // The root "screen" element's attributes when name is the current content name (ignoring
    // case); null otherwise.
    const StringMap* attributesFor(const String& name) const;
    // 2 with a current fix, 1 with a usable stored position, else 0.
    int32_t positionAvailability();
    SharedRef<Location> originFromPosition();
    // Asks the address search for a place for screenId.
    void pushSearchLevel(int32_t screenId);
    void setSearchOptions(int32_t options, const String& title);
    // Nothing pending: no content name, no return screen, no remembered place, no screen held
    // from a document, not from the server.
    void clearPending();
    // Dismisses the waiting dialog, shows text 55 (kind 0, 7000 ms), then clearPending.
    void showContentError();

    // What the screens read and set.
    XmlParser& parser() { return parser_; }
    CdeckContentStore& contentStore() { return store_; }
    const String& contentName() const { return contentName_; }
    SharedRef<Location> takeChosenLocation();
    const SharedRef<Location>& chosenLocation() const { return chosen_; }
    int32_t returnScreenId() const { return returnScreenId_; }
    const String& detailText() const { return detailText_; }
    const SharedRef<Image>& detailImage() const { return detailImage_; }
    void setDetail(const String& text, const SharedRef<Image>& image);
    PlaceRequester* itemListener() const { return itemListener_; }
    const SharedRef<ServerMessage>& pendingForm() const { return pendingForm_; }
    bool popBeforeShow() const { return popBeforeShow_; }
    bool locationsExpected() const { return locationsExpected_; }
    bool fromServer() const { return fromServer_; }
    const String& itemContentName() const { return itemContentName_; }
    const SharedRef<Location>& itemOrigin() const { return itemOrigin_; }
    // The screen that the document being read built; null when none is held.
    UiComponent* heldScreen() const { return screen_; }

    // RequestListener.
    void onRequestFailed(const SharedRef<ServerMessage>& message, int32_t code,
                         const String& text) override;
    void onAnswer(const SharedRef<ServerMessage>& message, int32_t answerType, ByteStream& stream,
                  int32_t length) override;
    void onRequestDone(const SharedRef<ServerMessage>& message) override;

    // ProgressCancelListener: the user left the waiting dialog of a submission.
    void onCancel(int32_t value) override;

    // PlaceRequester (the search level).
    int32_t requestCode() override { return kSearchLevelCode; }
    int32_t requestCodeFor(int32_t, int32_t) override { return kSearchLevelCode; }
    int32_t deliverPlace(SharedRef<Location> place) override;
    void takeValues(int32_t first, int32_t second) override;
    String menuTitle(int32_t first, int32_t second) override;

    // XmlHandler: the root level of every document.
    bool begin(int32_t mode, int32_t quote) override;
    bool startTag(const String& name, const StringMap& attributes) override;
    bool endTag(const String& name) override;
    bool endDocument() override;
    bool text(const String& elementName, const String& text) override;
    bool attach(XmlParser& parser, const String& name) override;

    // DialogListener: both answers go back one screen.
    void onAnswer(int32_t first, int32_t second) override;
    void onClose() override;

    // LocationReplyListener: the identity reply reaches the current screen.
    void onLocation(const SharedRef<Location>& location) override;
    void onLocationError(const String& text) override;

    // ContentOpener.
    void setPage(const String& name, const String& reference) override;
    void openItemContent(PlaceRequester* listener) override;

    // CdeckMessageSource.
    String messageScreenTitle() const override { return messageTitle_; }
    String messageScreenText() const override { return messageText_; }

private:
    // The content reply's fields; false when a read fails or a length does not fit.
    [[nodiscard]] bool readContentReply(ByteStream& stream, String& name,
                                        std::unique_ptr<ByteStream>& document);
    [[nodiscard]] bool readImage(ByteStream& stream);
    void startDocument(std::unique_ptr<ByteStream> document);
    void holdScreen(UiComponent* screen, bool owned);
    // Deletes the held screen when it is this controller's; forgets it either way.
    void dropHeldScreen();
    // The held screen was shown: the controller stops holding it.
    void releaseShownScreen();
    void startRecord(const StringMap& attributes);
    bool readParameter(const StringMap& attributes);
    bool readRecordLocation();
    void deliverLocations();
    // "data/cdeck_history/" + the lower-cased name; null when the name is not a plain one.
    static String historyPath(const String& name);
    [[nodiscard]] bool parseHistory(ByteStream& stream, StringRefMap<ScreenParameter>& parameters);

    // The dispatch's cases.
    void submitAction(int8_t type, const SharedRef<ServerMessage>& form, const String& message);
    void showDetails(const CdeckAction& action, const SharedRef<Location>& location);
    void routeAction(const SharedRef<Location>& location);
    void routeTo(SharedRef<Location> location, int32_t mode, int32_t flag);
    void deliverToListener(const SharedRef<Location>& location, bool addToRecent);
    void showPhoneNumber(const SharedRef<Location>& location);
    void sendLocationSms(const SharedRef<Location>& location);
    void openActionUrl(const CdeckAction& action, const SharedRef<Location>& location);
    // The point-of-interest search for the item-content listener: around the item origin
    // when the pages were opened for one, else as the program's own search starts.
    void startPlaceSearch();

    String text(int32_t id) const;

    XmlParser parser_;
    SharedRef<ServerMessage> pendingForm_;
    String contentName_;
    bool fromServer_ = false;
    bool registerOnEnd_ = false;
    bool popBeforeShow_ = false;
    PlaceRequester* itemListener_ = nullptr;
    SharedRef<Location> remembered_;
    CdeckContentStore store_;
    std::unique_ptr<DataRecord> record_;
    // The "screenparameter" element being read; kept alive while it is on the parser's stack.
    SharedRef<ScreenParameter> readingParameter_;
    SharedRef<Location> itemOrigin_;
    String itemContentName_;
    bool locationsExpected_ = false;
    SharedRef<Location> chosen_;
    int32_t returnScreenId_ = kNoScreen;
    CdeckContentStore::Places locations_;
    String searchLevelTitle_;
    String messageTitle_;
    String messageText_;
    String detailText_;
    SharedRef<Image> detailImage_;
    // The screen the current document built. It is the controller's (screenOwned_) unless the
    // registry keeps it, until it is shown. A shown screen that says it is disposable is the
    // back stack's to delete when it is popped; other shown screens that the registry does not
    // keep stay the controller's in shownScreens_.
    UiComponent* screen_ = nullptr;
    bool screenOwned_ = false;
    std::vector<std::unique_ptr<UiComponent>> shownScreens_;
    std::unique_ptr<StringMap> rootAttributes_;
};

}  // namespace kelvor
