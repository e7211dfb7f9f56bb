// The list screen that one "screen" element of a server-driven page describes. It reads its
// element from the controller's parser (title, subtitle, time-out, list styling, items, menu
// commands, its own action and parameters), keeps the items in document order, and rebuilds the
// visible list from them every time it is pushed, putting back the values kept in the page's
// history file. It turns its items into form values, offers its menu commands enabled by the
// place at hand, lets the user choose options, toggle boxes and pick places, and hands the
// actions of items and commands to the controller.
//
// The toolkit's names for what this screen replaces:
// | what the screen does                       | ui/ on main                                  |
// |--------------------------------------------|----------------------------------------------|
// | `activate` (push)                          | `refresh` (the back stack runs it on every   |
// |                                            |   push; `showTopScreen` too)                 |
// | `deactivate` (pop)                         | `onPopped`                                   |
// | `onPositionChanged`                        | `onForwardedEvent` (what                     |
// |                                            |   `forwardToCurrentScreen` reaches)          |
// | `onItemSelected`                           | `ListScreen::onItemActivated (item, xOffset)`|
// | `paintHeader`                              | `paintHeaderStrip`                           |
// | soft-key flags 15                          | `setMenuValue(15)`                           |
// | `startElement`, `endElement`, `characters` | `XmlHandler::startTag`, `endTag`, `text`     |
// | `beginElement` (parser, tag, attributes)   | the element begin `begin (parser, tag,       |
// |                                            |   attributes)` as `CdeckItem` has it         |
// | the standard back command                  | `SysCanvas::command(SysCanvas::kBack)`       |
// |                                            |   (text 377)                                 |
//
// Ownership: the screen owns its items (in document order, with their option and template
// children), its menu commands, its select command and its action. The list links items
// without owning them. A menu command whose action goes back stays in the screen's array and
// is never shown: the list shows the canvas' shared back command in its place, which the
// screen never owns.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cdeck/ScreenParameter.h"
#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "foundation/StringMap.h"
#include "foundation/StringRefMap.h"
#include "foundation/Timer.h"
#include "foundation/TimerListener.h"
#include "foundation/XmlHandler.h"
#include "net/ServerMessage.h"
#include "platform/Image.h"
#include "ui/ListScreen.h"
#include "ui/text/WrappedText.h"

namespace kelvor {

class CdeckAction;
class CdeckController;
class Command;
class Font;
class FormMessage;
class Graphics;
class Location;
class XmlParser;

class CdeckScreen final : public ListScreen, public XmlHandler, public TimerListener {
public:
    static constexpr int32_t kListStyle = 2;
    static constexpr int32_t kNoColour = static_cast<int32_t>(0xff000000);
    static constexpr int32_t kTextEmptyList = 301;
    static constexpr int32_t kTextSelect = 376;
    static constexpr int32_t kSelectCommandType = 9;
    static constexpr int32_t kMenuCommandType = 2;
    static constexpr int32_t kCommandPriority = -1;
    static constexpr int32_t kSoftKeyFlags = 15;
    static constexpr int32_t kCommandGrowth = 5;
    static constexpr int32_t kNoItem = -1;
    // The header strip reserves this much below the subtitle.
    static constexpr int32_t kStripExtra = 3;
    // Kinds of places this screen tells apart.
    static constexpr int32_t kCurrentPosition = 12;
    static constexpr int32_t kStoredPosition = 16;

    CdeckScreen(NavigatorCore& core, int32_t id, const String& contentName,
                CdeckController& controller);
    ~CdeckScreen() override;

    // Back to the state of a screen that read nothing.
    void reset();
    // Reads the screen's element from the controller's parser, or shows the content error
    // when the controller holds no root element for the content name.
    void init() override;

    // Lifecycle.
    void refresh() override;
    void onPopped() override;
    void show() override;
    void onHide() override;
    void goBack() override;
    void onForwardedEvent(int32_t a, int32_t b) override;
    bool isDisposable() const override;
    void setSize(int32_t width, int32_t height) override;
    // Empties the list, reads the history file and builds the list again with its values.
    void reload();

    // Painting and interaction.
    void paintHeaderStrip(Graphics& graphics) override;
    void onCommand(Command* command) override;
    void onFocusMoved() override;
    void onItemActivated(CdeckItem* item, int32_t xOffset) override;

    // The element begin: pushes the screen on parser for the element's subtree.
    bool begin(XmlParser& parser, const String& tag, const StringMap& attributes);
    // "bgcolor" of the "screen" element; false when it does not parse.
    bool parseStyleAttributes(const String& tag, const StringMap& attributes);
    // The location of the first item in document order that holds one; empty when none does.
    SharedRef<Location> firstItemLocation() const;

    // XmlHandler: the screen-level vocabulary.
    bool begin(int32_t mode, int32_t quote) override;
    bool startTag(const String& name, const StringMap& attributes) override;
    bool endTag(const String& name) override;
    bool endDocument() override;
    bool text(const String& elementName, const String& text) override;
    bool attach(XmlParser& parser, const String& name) override;

    // TimerListener: the time-out goes back as the back key does.
    int32_t onTimer(int32_t timerId) override;

    // Form values.
    // Empties map and puts one value per listed item (only "save" items unless all).
    void collectParameters(StringRefMap<ScreenParameter>& map, bool all);
    // Fills the form for an action whose parameter is target.
    void prepareForm(const String& target);

    // Building the list.
    void populate(bool restore);
    // The list's layout (spread) mode and stretch percentage, as "autolayout" gives them.
    void setListLayout(int32_t mode, int32_t stretch);
    void instantiateTemplate(CdeckItem* item);

    // Commands, choice lists, location items and focus.
    void buildCommands();
    void updateCommandStates();
    void openChoiceList(CdeckItem* select);
    void closeChoiceList(CdeckItem* option);
    void backFromChoice(CdeckItem* focused);
    void refreshLocationItems();
    void focusStart(bool relayout);

    // What the screen holds, for its owner and its tests.
    const String& contentName() const { return contentName_; }
    const String& subtitle() const { return subtitle_; }
    const SharedRef<Image>& subtitleImage() const { return subtitleImage_; }
    int32_t subtitleAlignment() const { return subtitleAlignment_; }
    int32_t timeout() const { return timeout_; }
    const String& selectedItemId() const { return selectedItemId_; }
    const CdeckAction* screenAction() const { return screenAction_.get(); }
    SharedRef<ServerMessage> form() const { return form_; }
    FormMessage* formMessage() const;
    StringRefMap<ScreenParameter>& parameters() { return parameters_; }
    const StringRefMap<ScreenParameter>& savedValues() const { return savedValues_; }
    // The items in document order.
    const std::vector<std::unique_ptr<CdeckItem>>& items() const { return items_; }
    // The menu commands as read (a destroyed one leaves a null place); -1 before any
    // "menucommands" element.
    int32_t menuCommandCount() const { return menuCommandCount_; }
    Command* menuCommand(int32_t index) const;
    Command* ownSelectCommand() const { return selectCommand_.get(); }
    CdeckItem* openSelect() const { return openSelect_; }
    int32_t pendingLocationItem() const { return pendingLocationItem_; }
    bool timerArmed() const { return timer_.isArmed(); }
    int32_t itemColour(int32_t index) const { return colours_[index & 3]; }

private:
    // The screen's four item colours.
    enum ItemColour : int32_t { kFocusBackground = 0, kFocusText = 1, kFrame = 2, kFocusFrame = 3 };

    CdeckItem* createItem(int8_t kind, const String& tag, const StringMap& attributes);
    bool readItemsAttributes(const StringMap& attributes);
    bool readAutoLayout(const String& text);
    void startMenuCommands();
    bool readCommand(const String& tag, const StringMap& attributes);
    bool readParameter(const String& tag, const StringMap& attributes);
    void endScreenElement();
    // The text, or the value of the type 4 parameter named by it.
    String substitute(const String& text) const;
    // The saved value of item when it is a "save" item; empty otherwise.
    SharedRef<ScreenParameter> savedValueOf(const CdeckItem& item) const;
    // The choice of a select or radio group: the saved text, else its "default".
    static String choiceOf(const CdeckItem& item, const SharedRef<ScreenParameter>& saved);
    void addRadioGroup(CdeckItem* group, const SharedRef<ScreenParameter>& saved, bool restore);
    void addSelect(CdeckItem* select, const SharedRef<ScreenParameter>& saved, bool restore);
    void addLocationItem(CdeckItem* item, const SharedRef<ScreenParameter>& saved, bool restore);
    void addTextEntry(CdeckItem* item, const SharedRef<ScreenParameter>& saved, bool restore);
    void addToggle(CdeckItem* item, const SharedRef<ScreenParameter>& saved, bool restore);
    void addPlainItem(CdeckItem* item);
    void appendLaidOut(CdeckItem* item);
    // The text and image a template takes from place under its keys, with the parameters as
    // the fallback, then the place's own picture (with an image key, or always when
    // placeImageWithoutKey); whether it found either.
    bool fillFromPlace(const Location* place, const String& textKey, const String& imageKey,
                       const String& textKeyAsWritten, bool placeImageWithoutKey, String& text,
                       SharedRef<Image>& image);
    void fillFromParameters(const String& textKey, const String& imageKey, String& text,
                            SharedRef<Image>& image) const;
    // The value collected from item; empty when it gives none.
    SharedRef<ScreenParameter> valueOf(CdeckItem& item, bool all);
    // Soft keys: the array's commands (a going-back one as the shared back command);
    // label-less commands destroyed only when destroyEmpty.
    void showMenuCommands(bool destroyEmpty);
    Command* backCommand() const;
    bool commandEnabled(const Command& command, const Location* place) const;
    void dispatchFor(CdeckItem* item, const CdeckAction* action, SharedRef<Location> location,
                     SharedRef<Location> fallback);
    // The place picked for a location item taken over; true when it went to the item's action.
    bool completePick();
    void cancelTimer();
    void repaintIfShown();
    // The image and title of place shown on item.
    static void showPlaceOn(CdeckItem& item, Location& place);

    CdeckController& controller_;
    String contentName_;
    std::unique_ptr<CdeckAction> screenAction_;
    XmlParser* parser_ = nullptr;
    SharedRef<ServerMessage> form_;
    String selectedItemId_;
    CdeckItem* focusTarget_ = nullptr;
    CdeckItem* openSelect_ = nullptr;
    // The menu commands; the count is -1 until a "menucommands" element is met.
    std::vector<std::unique_ptr<Command>> menuCommands_;
    int32_t menuCommandCount_ = -1;
    std::vector<std::unique_ptr<CdeckItem>> items_;
    int32_t pendingLocationItem_ = kNoItem;
    int32_t colours_[4] = {kNoColour, kNoColour, kNoColour, kNoColour};
    String subtitle_;
    WrappedText subtitleLine_;
    SharedRef<Image> subtitleImage_;
    int32_t subtitleAlignment_ = 0;
    Font* subtitleFont_ = nullptr;
    int32_t timeout_ = -1;
    Timer timer_;
    std::unique_ptr<Command> selectCommand_;
    StringRefMap<ScreenParameter> parameters_;
    StringRefMap<ScreenParameter> savedValues_;
    // The "screenparameter" element being read: alive while it is on the parser's stack,
    // whether or not it has a name.
    SharedRef<ScreenParameter> readingParameter_;
    SharedRef<Location> rememberedLocation_;
};

}  // namespace kelvor
