/*
 * Builds one server-driven list screen from XML, shows it, and turns its rows into form values and
 * actions. init copies the controller's parameters and puts the screen on the parser's handler
 * stack; the elements then fill items_, menuCommands_ and parameters_ until the screen element
 * ends. reload reads the history and has populate make list rows from items_, which owns the items
 * while the list merely shows them. Activating an item or a command fills the form before the
 * controller gets the action, and popping the screen saves the marked values.
 */
#include "cdeck/CdeckScreen.h"

#include "cdeck/CdeckController.h"
#include "cdeck/FormMessage.h"
#include "core/api/NavigatorCore.h"
#include "foundation/Location.h"
#include "foundation/RichLocation.h"
#include "foundation/Scheduler.h"
#include "foundation/TextTable.h"
#include "foundation/XmlParser.h"
#include "places/PlacesContext.h"
#include "platform/DeviceServices.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "ui/CdeckAction.h"
#include "ui/CdeckItem.h"
#include "ui/Command.h"
#include "ui/ListItem.h"
#include "ui/SysCanvas.h"
#include "ui/TextBoxItem.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

#include <algorithm>
#include <utility>

namespace kelvor {

namespace {

// The action types the screen itself looks at.
enum ActionType : int8_t {
    kBack = 1,
    kSelectItem = 5,
    kDetails = 6,
    kRoute = 7,
    kRouteDirect = 8,
    kDeliver = 9,
    kNavigate = 11,
    kPhone = 12,
    kSms = 13,
    kAddressBook = 14,
    kUrl = 15,
    kMessage = 25,
};

bool hasText(const String& text) { return !text.isNull() && text.length() > 0; }

bool hasText(const SharedString& text) { return !text.isNull() && text.length() > 0; }

// A place of either kind stands for a position, not for something the user chose: valueOf replaces
// it by the current origin and keeps it out of the history.
bool isPositionKind(int32_t kind) {
    return kind == CdeckScreen::kCurrentPosition || kind == CdeckScreen::kStoredPosition;
}

const String* attribute(const StringMap& attributes, const char* name) {
    return attributes.find(String(name));
}

// The kind of an "item" element's "type"; 0 for a type the screen does not know.
int8_t kindOfType(const String* type) {
    // An item without a type counts as "listitem", while a type that is given but not in the table
    // ends as kEmpty. Case does not matter: "CheckBox" is found as "checkbox".
    const String lowered = type != nullptr ? type->toLowerCase() : String("listitem");
    static constexpr struct {
        const char* name;
        int8_t kind;
    } kTypes[] = {
        {"listitem", CdeckItem::kListItem},
        {"text", CdeckItem::kText},
        {"button", CdeckItem::kButton},
        {"select", CdeckItem::kSelect},
        {"checkbox", CdeckItem::kCheckbox},
        {"radiobutton", CdeckItem::kRadio},
        {"toggle", CdeckItem::kToggle},
        {"textbox", CdeckItem::kTextEntry},
        {"locationitem", CdeckItem::kLocationItem},
    };
    for (const auto& entry : kTypes) {
        if (lowered.equals(entry.name)) {
            return entry.kind;
        }
    }
    return CdeckItem::kEmpty;
}

// The value of a rich place's field under key; null when the place has none.
String placeField(const Location* place, const String& key) {
    // A null place or one of another class fails the cast. The result is then a null string, not
    // an empty one, and fillFromPlace relies on that difference to go on to its next source.
    const auto* rich = dynamic_cast<const RichLocation*>(place);
    if (rich == nullptr || key.isNull()) {
        return String();
    }
    const String* value = rich->fields.find(key);
    return value != nullptr ? *value : String();
}

}  // namespace

CdeckScreen::CdeckScreen(NavigatorCore& core, int32_t id, const String& contentName,
                         CdeckController& controller)
    : ListScreen(core, id, kListStyle), controller_(controller), contentName_(contentName) {
    reset();
}

CdeckScreen::~CdeckScreen() {
    // The timer calls back into this object, so it has to be cancelled while the object is still
    // whole.
    cancelTimer();
    // The parser lets go of a screen whose element it is still reading.
    if (parser_ != nullptr) {
        parser_->cancel();
    }
    selectCommand_.reset();
    screenAction_.reset();
    removeAllCommands();
    menuCommands_.clear();
    parameters_.clear();
    savedValues_.clear();
    // The list lets go of its rows before items_ frees them. False leaves the items themselves
    // alive, as populate also needs when it rebuilds the rows from the same items.
    clearItems(false);
    for (std::unique_ptr<CdeckItem>& item : items_) {
        (void)item->deleteChildren();
    }
    items_.clear();
}

void CdeckScreen::reset() {
    focusTarget_ = nullptr;
    openSelect_ = nullptr;
    subtitleFont_ = owner().uiConfig().defaultItemFont();
    subtitleAlignment_ = 0;
    std::fill(std::begin(colours_), std::end(colours_), kNoColour);
    timeout_ = -1;
    setListLayout(0, 0);
    removeAllCommands();
    menuCommands_.clear();
    // The count stays at -1 until begin sets it to 0; readCommand then keeps it equal to the size
    // of the array.
    menuCommandCount_ = -1;
}

void CdeckScreen::init() {
    layoutList();
    setNoticeTextById(kTextEmptyList);
    setMenuValue(kSoftKeyFlags);
    form_ = SharedRef<ServerMessage>(std::make_unique<FormMessage>(owner()));
    selectCommand_ = std::make_unique<Command>(owner().textTable().getText(kTextSelect),
                                               kSelectCommandType, kCommandPriority);
    // The parameters must be here before the elements are read, because substitute looks titles,
    // subtitles and picture names up in this map.
    controller_.contentStore().copyParameters(parameters_);
    rememberedLocation_ = controller_.rememberedLocation();
    thirdListFlag = false;
    // The controller gives the attributes only while this page is its current content, so init has
    // to run before another page is loaded. On null the controller reports the error and the
    // screen is not put on the parser's stack.
    const StringMap* attributes = controller_.attributesFor(contentName_);
    if (attributes == nullptr) {
        controller_.showContentError();
        return;
    }
    (void)begin(controller_.parser(), String("screen"), *attributes);
}

// form_ is held as the ServerMessage that the controller submits, and the cast gives access to the
// form's own members. Before init has run the result is null.
FormMessage* CdeckScreen::formMessage() const { return dynamic_cast<FormMessage*>(form_.get()); }

// Null comes back for an index outside the array and also for a slot whose command
// showMenuCommands destroyed, so callers have to check even an index that is in range.
Command* CdeckScreen::menuCommand(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= menuCommands_.size()) {
        return nullptr;
    }
    return menuCommands_[static_cast<size_t>(index)].get();
}

// ---- Reading the element ----

bool CdeckScreen::begin(XmlParser& parser, const String& tag, const StringMap& attributes) {
    menuCommandCount_ = 0;
    parser_ = &parser;
    // From here on the child elements reach this screen, until endScreenElement pops the handler.
    // Meanwhile parser_ tells the destructor that a reading is still under way.
    parser.pushHandler(*this);
    return parseStyleAttributes(tag, attributes);
}

bool CdeckScreen::parseStyleAttributes(const String& tag, const StringMap& attributes) {
    if (!tag.equals("screen")) {
        return true;
    }
    const String* colour = attribute(attributes, "bgcolor");
    if (colour == nullptr) {
        return true;
    }
    int32_t value = 0;
    // Colours are hexadecimal without a prefix: "ff8000" gives 0xff8000. Text that does not parse
    // returns false and leaves the background as it was.
    if (!colour->parseInt(value, 16)) {
        return false;
    }
    backgroundColour = value;
    // The picture has to go along with the old colour, so that the page's own colour is the
    // background that is set.
    backgroundImage.reset();
    return true;
}

bool CdeckScreen::begin(int32_t, int32_t) { return true; }

bool CdeckScreen::endDocument() { return true; }

bool CdeckScreen::attach(XmlParser& parser, const String& name) {
    return begin(parser, name, StringMap());
}

// Elements with content of their own are handed the parser through begin or readElement, while the
// simple ones just set fields here. An unknown element returns true, so it does not count as an
// error.
bool CdeckScreen::startTag(const String& name, const StringMap& attributes) {
    if (name.equals("subtitleimg")) {
        // paintHeaderStrip reads these numbers: 0 puts the picture left of the text, -2 puts it
        // right of the text, and -1 centres a picture that stands alone. With text beside it, -1
        // is drawn like -2.
        const String* value = attribute(attributes, "alignment");
        if (value != nullptr && value->equalsIgnoreCase(String("right"))) {
            subtitleAlignment_ = -2;
        } else if (value != nullptr && value->equalsIgnoreCase(String("center"))) {
            subtitleAlignment_ = -1;
        } else {
            subtitleAlignment_ = 0;
        }
        return true;
    }
    if (name.equals("items")) {
        return readItemsAttributes(attributes);
    }
    if (name.equals("item")) {
        const int8_t kind = kindOfType(attribute(attributes, "type"));
        if (kind == CdeckItem::kEmpty) {
            // An unknown type makes nothing: its children are read at this level.
            return true;
        }
        CdeckItem* item = createItem(kind, name, attributes);
        return item->begin(*parser_, name, attributes);
    }
    if (name.equals("menucommands")) {
        startMenuCommands();
        return true;
    }
    if (name.equals("command")) {
        return readCommand(name, attributes);
    }
    if (name.equals("action")) {
        if (parser_ == nullptr) {
            return true;
        }
        // A second action element replaces the first. onItemActivated falls back on this action
        // for items that have none of their own.
        screenAction_ = std::make_unique<CdeckAction>();
        return screenAction_->begin(*parser_, name, attributes);
    }
    if (name.equals("screenparameter")) {
        return readParameter(name, attributes);
    }
    return true;
}

// Takes the settings that hold for the whole list. A colour that does not parse makes the result
// false but does not stop the loop, so the remaining colours and the cutting rule are still read.
bool CdeckScreen::readItemsAttributes(const StringMap& attributes) {
    bool ok = true;
    if (const String* value = attribute(attributes, "selecteditem")) {
        selectedItemId_ = *value;
    }
    static constexpr struct {
        const char* name;
        int32_t index;
    } kColours[] = {
        {"focusbgcolor", kFocusBackground},
        {"focustextcolor", kFocusText},
        {"focusframecolor", kFocusFrame},
        {"framecolor", kFrame},
    };
    for (const auto& colour : kColours) {
        const String* value = attribute(attributes, colour.name);
        int32_t parsed = 0;
        if (value == nullptr) {
            continue;
        }
        if (value->parseInt(parsed, 16)) {
            colours_[colour.index] = parsed;
        } else {
            ok = false;
        }
    }
    if (const String* value = attribute(attributes, "shouldavoidcuttingitems")) {
        // The two flags are opposites: "true" gives avoidCuttingItems true and partialItems false,
        // and any other value the reverse. A text entry on the page clears partialItems later, in
        // addTextEntry.
        avoidCuttingItems = value->equalsIgnoreCase(String("true"));
        partialItems = !avoidCuttingItems;
        // On a device without the list capability thirdListFlag keeps the false that init gave it.
        if (owner().getDeviceServices().HasListCapability()) {
            thirdListFlag = !avoidCuttingItems;
        }
    }
    return ok;
}

// Makes the item for a kind, gives it the list's colours and stores it in items_. The returned
// pointer is borrowed; it stays good when the vector grows, because growing moves the owning
// pointers and not the items.
CdeckItem* CdeckScreen::createItem(int8_t kind, const String& tag, const StringMap& attributes) {
    (void)tag;
    (void)attributes;
    std::unique_ptr<CdeckItem> item;
    switch (kind) {
        case CdeckItem::kButton:
        case CdeckItem::kSelect:
        case CdeckItem::kLocationItem:
        case CdeckItem::kToggle:
        case CdeckItem::kCheckbox:
        case CdeckItem::kRadio:
            item = std::make_unique<ListItem>(*this, -1);
            break;
        case CdeckItem::kText:
            item = std::make_unique<ListItem>(*this, -1);
            item->setProperty(14, true);
            break;
        case CdeckItem::kTextEntry:
            item = std::make_unique<TextBoxItem>(*this, -1, 0, 1, 0, 0, TextBoxItem::kNoHistory);
            break;
        default:
            item = std::make_unique<CdeckItem>(*this, -1);
            break;
    }
    // ListItem serves seven of the kinds, so the kind has to be handed over as well: the class
    // alone would not tell a button from a checkbox.
    item->setProperty(kind, true);
    // The colours come from the attributes of the items element, which therefore has to be read
    // before its items. A slot still at kNoColour leaves the item's own colour alone.
    if (colours_[kFocusBackground] != kNoColour) {
        item->focusBackgroundColour = colours_[kFocusBackground];
    }
    if (colours_[kFocusText] != kNoColour) {
        item->focusTextColour = colours_[kFocusText];
    }
    if (colours_[kFrame] != kNoColour) {
        item->frameColour = colours_[kFrame];
    }
    if (colours_[kFocusFrame] != kNoColour) {
        item->focusFrameColour = colours_[kFocusFrame];
    }
    items_.push_back(std::move(item));
    return items_.back().get();
}

void CdeckScreen::startMenuCommands() {
    // The list holds plain pointers to these commands, so it must drop them before clear destroys
    // the commands.
    removeAllCommands();
    menuCommands_.clear();
    menuCommands_.shrink_to_fit();
    // The reserve gives the array a capacity even if the menu turns out empty; showMenuCommands
    // takes a capacity of 0 to mean that no menu was read.
    menuCommands_.reserve(kCommandGrowth);
    menuCommandCount_ = 0;
}

bool CdeckScreen::readCommand(const String& tag, const StringMap& attributes) {
    if (parser_ == nullptr) {
        return true;
    }
    // The count is 32 bits: a long menu keeps every command in its order.
    if (menuCommands_.size() == menuCommands_.capacity()) {
        // Growing moves the owning pointers and not the commands, so a pointer to a command that
        // was handed out earlier stays good.
        menuCommands_.reserve(menuCommands_.capacity() + kCommandGrowth);
    }
    // The label starts empty. If it is still empty when the menu ends, showMenuCommands destroys
    // the command, unless its action is the back action.
    menuCommands_.push_back(
        std::make_unique<Command>(String(u""), kMenuCommandType, kCommandPriority));
    menuCommandCount_ = static_cast<int32_t>(menuCommands_.size());
    return menuCommands_.back()->readElement(*parser_, tag, attributes);
}

bool CdeckScreen::readParameter(const String& tag, const StringMap& attributes) {
    if (parser_ == nullptr) {
        return true;
    }
    // The member keeps the parameter alive while its children are being read; endTag releases it
    // once the element is complete.
    readingParameter_ = SharedRef<ScreenParameter>(std::make_unique<ScreenParameter>(owner()));
    const bool ok = readingParameter_->begin(*parser_, tag, attributes);
    const String& key = readingParameter_->name();
    // The name is needed while the children are still unread, so it has to come from the
    // attributes. A parameter without one is read to its end but not kept.
    if (hasText(key)) {
        (void)parameters_.put(key, readingParameter_);
    }
    return ok;
}

bool CdeckScreen::text(const String& elementName, const String& content) {
    if (elementName.equals("title")) {
        setTitle(substitute(content), titleAlignment_);
    } else if (elementName.equals("subtitle")) {
        subtitle_ = substitute(content);
    } else if (elementName.equals("subtitleimg")) {
        subtitleImage_ = controller_.getImage(substitute(content));
    } else if (elementName.equals("timeout")) {
        int32_t value = 0;
        if (!content.parseInt(value, 10)) {
            return false;
        }
        // The value is merely stored here. refresh starts the timer for values above 0, so 0 and
        // negative numbers mean that the page has no time-out.
        timeout_ = value;
    } else if (elementName.equals("emptylistnotice")) {
        setNoticeText(content);
    } else if (elementName.equals("autolayout")) {
        return readAutoLayout(content);
    }
    return true;
}

bool CdeckScreen::readAutoLayout(const String& content) {
    int32_t value = 0;
    if (!content.parseInt(value, 10)) {
        return false;
    }
    // "1" gives mode 3 with stretch 0, "2" gives mode 3 with stretch 100, and any other number
    // gives 0 and 0. Text that is no number has already returned false and left the layout
    // unchanged.
    setListLayout(value == 1 || value == 2 ? 3 : 0, value == 2 ? 100 : 0);
    return true;
}

void CdeckScreen::setListLayout(int32_t mode, int32_t stretch) {
    // The page's layout mode is the list's spread mode: a page that asks for no layout of its
    // own lists its rows one under the other, where the compact list would spread a short
    // list's rows apart.
    layoutMode = static_cast<int16_t>(mode);
    setSpreadMode(mode);
    stretchPercent = static_cast<int16_t>(stretch);
}

bool CdeckScreen::endTag(const String& name) {
    if (name.equals("screen")) {
        endScreenElement();
    } else if (name.equals("menucommands")) {
        // At this point the labels and actions of the menu have been read, and they decide which
        // commands are shown and which are destroyed.
        buildCommands();
    } else if (name.equals("screenparameter")) {
        readingParameter_.reset();
    }
    return true;
}

void CdeckScreen::endScreenElement() {
    // Popping ends the screen's turn on the parser. Clearing parser_ as well keeps the destructor
    // from cancelling a parser that may by then be reading something else.
    if (parser_ != nullptr) {
        parser_->popHandler();
        parser_ = nullptr;
    }
    // The strip is as high as the taller of the text line and the picture, plus kStripExtra: a
    // font of 14 and a picture of 20 give 20 + kStripExtra. Without a subtitle and a picture no
    // strip is added.
    int32_t strip = 0;
    if (!subtitle_.isNull() && subtitleFont_ != nullptr) {
        strip = subtitleFont_->getHeight();
    }
    if (subtitleImage_) {
        strip = std::max(strip, subtitleImage_->getHeight());
    }
    if (strip > 0) {
        addHeaderStrip(strip + kStripExtra);
    }
    refreshSoftKeys();
    relayoutItems(true, true);
}

// Replaces a text that is, as a whole, the name of a text parameter by that parameter's value.
// With a parameter "city" holding "Bonn", "city" becomes "Bonn" while "my city" stays as it is. A
// parameter has to be known before the text that names it is read.
String CdeckScreen::substitute(const String& text) const {
    if (text.isNull()) {
        return text;
    }
    const SharedRef<ScreenParameter> parameter = parameters_.get(text);
    if (parameter && parameter->type() == ScreenParameter::kTypeText && parameter->hasValue()) {
        return parameter->textValue();
    }
    return text;
}

// ---- Lifecycle ----

void CdeckScreen::refresh() {
    ListScreen::refresh();
    reload();
    // The old timer is cancelled first, so a second refresh starts the time-out afresh instead of
    // leaving the earlier one to run out.
    if (timeout_ > 0) {
        cancelTimer();
        (void)owner().scheduler().startTimer(timer_, *this, timeout_);
    }
}

// Rebuilds the rows with their saved values. The history has to be loaded before populate, which
// looks each item up in savedValues_. The location items get their texts afterwards, when it is
// settled which of them hold a place.
void CdeckScreen::reload() {
    clearItems(false);
    savedValues_.clear();
    controller_.loadHistory(contentName_, savedValues_);
    populate(true);
    refreshLocationItems();
    focusStart(true);
}

void CdeckScreen::onPopped() {
    // A screen popped from below the top is not hidden first: its time-out ends here too.
    cancelTimer();
    StringRefMap<ScreenParameter> kept(
        HashMap<String, SharedRef<ScreenParameter>, TextKeyPolicy>::kDefaultBuckets);
    // The values are read from the rows, so this has to come before clearItems. False limits it to
    // the items marked for saving and leaves out places that merely stand for a position.
    collectParameters(kept, false);
    controller_.saveHistory(contentName_, kept);
    kept.clear();
    clearItems(false);
}

bool CdeckScreen::isDisposable() const {
    // Only the screen that the registry keeps under the name stays; any other screen of the
    // same page goes with the back stack's pop.
    NavigatorCore& core = owner();
    if (!core.hasNamedScreen(contentName_)) {
        return true;
    }
    return core.findComponentType(contentName_, &controller_, false) != this;
}

void CdeckScreen::setSize(int32_t width, int32_t height) {
    ListScreen::setSize(width, height);
    // Walks items_ and not the rows, so that items which are not listed at the moment, such as
    // those behind an open choice list, get the new width too.
    for (std::unique_ptr<CdeckItem>& item : items_) {
        item->relayout(listWidth(false), true);
    }
}

void CdeckScreen::show() {
    ListScreen::show();
    // A pick has to be completed before the focus is set, because it may name the item to focus.
    // When it ran an action, that action may have left this page already, so the rest is skipped.
    if (completePick()) {
        return;  // the picked place went to the item's action
    }
    refreshLocationItems();
    focusStart(true);
    updateCommandStates();
}

void CdeckScreen::onHide() {
    // A hidden page must not go back because its time ran out. The timer is started again by
    // refresh, not by show.
    cancelTimer();
    ListScreen::onHide();
}

void CdeckScreen::goBack() {
    // While a choice list is open, going back leaves one level of that list and keeps the page.
    if (openSelect_ != nullptr) {
        backFromChoice(focusedItem());
        return;
    }
    controller_.clearPending();
    cancelTimer();
    // The screen may be gone once the core went back: nothing may follow.
    UiComponent::goBack();
}

int32_t CdeckScreen::onTimer(int32_t timerId) {
    (void)timerId;
    // Going back pops whatever screen is current, so a page that is not shown must not do it.
    if (!isShown()) {
        return 0;
    }
    // Closing the list puts the page's own rows back, and those are what collectParameters reads
    // when the page is popped.
    if (openSelect_ != nullptr) {
        closeChoiceList(nullptr);
    }
    controller_.clearPending();
    (void)owner().goBack(1);
    return 0;
}

void CdeckScreen::cancelTimer() { owner().scheduler().cancelTimer(&timer_); }

void CdeckScreen::repaintIfShown() {
    if (isShown()) {
        repaintList();
    }
}

// ---- Building the list ----

SharedRef<ScreenParameter> CdeckScreen::savedValueOf(const CdeckItem& item) const {
    // An item that is not marked for saving ignores the history, even if the file holds a value
    // under its id.
    if (item.save == 0) {
        return {};
    }
    return savedValues_.get(item.id);
}

// Gives the id of the option to choose: the saved text, or else the item's default. The default
// may be null or match no option; addRadioGroup and addSelect then take the first one.
String CdeckScreen::choiceOf(const CdeckItem& item, const SharedRef<ScreenParameter>& saved) {
    if (saved && saved->type() == ScreenParameter::kTypeText && saved->hasValue()) {
        return saved->textValue();
    }
    return item.defaultValue;
}

// Makes the rows anew from items_, in page order. With restore the items take their saved or
// default values; without it, as when a choice list closes, they keep what the user has set.
void CdeckScreen::populate(bool restore) {
    focusTarget_ = nullptr;
    if (itemCount() > 0) {
        clearItems(false);
    }
    for (std::unique_ptr<CdeckItem>& owned : items_) {
        CdeckItem* item = owned.get();
        const SharedRef<ScreenParameter> saved = savedValueOf(*item);
        switch (item->kind) {
            case CdeckItem::kRadio:
                addRadioGroup(item, saved, restore);
                break;
            case CdeckItem::kSelect:
                addSelect(item, saved, restore);
                break;
            case CdeckItem::kLocationItem:
                addLocationItem(item, saved, restore);
                break;
            case CdeckItem::kTextEntry:
                addTextEntry(item, saved, restore);
                break;
            case CdeckItem::kCheckbox:
            case CdeckItem::kToggle:
                addToggle(item, saved, restore);
                break;
            default:
                if (item->isTemplate) {
                    instantiateTemplate(item);
                } else {
                    addPlainItem(item);
                }
                break;
        }
        // The page's selected item gets the focus unless an earlier item has claimed it, as a
        // location item without a place does while no position is available.
        if (restore && focusTarget_ == nullptr && item->linked && hasText(selectedItemId_) &&
            selectedItemId_.equals(item->id)) {
            focusTarget_ = item;
        }
    }
}

// Lists the group and then each of its radio options as rows of their own. With restore, one
// option ends up chosen, and valueOf sends its id. For options a, b and c a saved "b" switches on
// b alone, while a saved "x" matches nothing and the first is switched on. Of two options with the
// same id the earlier one wins.
void CdeckScreen::addRadioGroup(CdeckItem* group, const SharedRef<ScreenParameter>& saved,
                                bool restore) {
    CdeckItem* first = group->firstChild();
    if (first == nullptr || first->kind != CdeckItem::kRadio) {
        return;
    }
    const String choice = choiceOf(*group, saved);
    if (auto* list = dynamic_cast<ListItem*>(group); list != nullptr && !list->caption().isNull()) {
        if (auto* firstOption = dynamic_cast<ListItem*>(first)) {
            firstOption->setCaption(String(list->caption()), 0);
        }
    }
    group->setProperty(4, true);
    appendItem(group);
    CdeckItem* chosen = nullptr;
    for (int32_t i = 0; i < group->childCount(); ++i) {
        CdeckItem* option = group->childAt(i);
        if (option->kind != CdeckItem::kRadio) {
            continue;
        }
        appendItem(option);
        if (!restore) {
            continue;
        }
        if (chosen == nullptr && !choice.isNull() && choice.equals(option->id)) {
            chosen = option;
            option->setToggled(true);
            group->chosen = option;
        } else {
            option->setToggled(false);
        }
    }
    if (restore && chosen == nullptr) {
        first->setToggled(true);
        group->chosen = first;
    }
}

void CdeckScreen::addSelect(CdeckItem* select, const SharedRef<ScreenParameter>& saved,
                            bool restore) {
    // A select without options gets no row. This also lets onItemActivated take a select without
    // children for an option of the open list.
    if (select->childCount() == 0) {
        return;
    }
    if (restore) {
        const String choice = choiceOf(*select, saved);
        // Starting from the first option covers a missing saved value as well as an id that the
        // page no longer offers.
        CdeckItem* chosen = select->firstChild();
        for (int32_t i = 0; i < select->childCount(); ++i) {
            if (!choice.isNull() && choice.equals(select->childAt(i)->id)) {
                chosen = select->childAt(i);
                break;
            }
        }
        // The closed select shows its chosen option, so the option's picture and label are put on
        // the select itself.
        SharedRef<Image> image = chosen->image;
        select->setImageAndLabel(image, chosen->getLabel(), 0);
        select->chosen = chosen;
    }
    appendItem(select);
}

void CdeckScreen::addLocationItem(CdeckItem* item, const SharedRef<ScreenParameter>& saved,
                                  bool restore) {
    if (restore) {
        // The place from an earlier showing is dropped first. One that is not in the history is
        // therefore gone after a restore.
        item->setLocation({});
        if (saved && saved->type() == ScreenParameter::kTypeLocation && saved->location()) {
            item->setLocation(saved->location());
            showPlaceOn(*item, *saved->location());
        }
        // With no position available and no place of its own the item has nothing to start from,
        // so the first such item takes the focus.
        if (focusTarget_ == nullptr && controller_.positionAvailability() == 0 &&
            !item->location()) {
            focusTarget_ = item;
        }
    }
    if (item->visible != 0) {
        item->setProperty(4, controller_.hasItemOrigin());
    }
    appendLaidOut(item);
}

void CdeckScreen::addTextEntry(CdeckItem* item, const SharedRef<ScreenParameter>& saved,
                               bool restore) {
    if (restore) {
        // Without a saved text the entry starts out empty rather than null, and what was typed
        // before the restore is dropped.
        String text(u"");
        if (saved && saved->type() == ScreenParameter::kTypeText && saved->hasValue()) {
            text = saved->textValue();
        }
        item->setLabel(text);
        // A page with a text entry allows no partly visible rows, whatever its
        // shouldavoidcuttingitems attribute said.
        partialItems = false;
    }
    appendLaidOut(item);
}

void CdeckScreen::addToggle(CdeckItem* item, const SharedRef<ScreenParameter>& saved,
                            bool restore) {
    if (restore) {
        // A saved value of another type, left by an item that had the same id, counts as none, and
        // the page's initial state applies.
        if (saved && saved->type() == ScreenParameter::kTypeFlag) {
            item->setToggled(saved->flagValue());
        } else {
            item->setToggled(item->initialToggled != 0);
        }
    }
    appendLaidOut(item);
}

// Text, list and button items with neither a label nor a picture get no row. They remain in
// items_, but collectParameters does not see them, since it reads the rows.
void CdeckScreen::addPlainItem(CdeckItem* item) {
    item->layout(true);
    const int8_t kind = item->kind;
    const bool showsSomething = hasText(item->label) || item->image;
    if ((kind == CdeckItem::kText || kind == CdeckItem::kListItem || kind == CdeckItem::kButton) &&
        !showsSomething) {
        return;
    }
    appendItem(item);
}

void CdeckScreen::appendLaidOut(CdeckItem* item) {
    item->layout(true);
    appendItem(item);
}

void CdeckScreen::showPlaceOn(CdeckItem& item, Location& place) {
    SharedRef<Image> image;
    place.icon(image, false);
    item.setImageAndLabel(image, place.titleText(false).toSharedString(), 0);
}

// Fills in what is still missing: a text that is not null and a picture already found are kept, so
// a place's fields win over the page's parameters. The parameter behind imageKey holds the name of
// a picture, not the picture.
void CdeckScreen::fillFromParameters(const String& textKey, const String& imageKey, String& text,
                                     SharedRef<Image>& image) const {
    if (text.isNull() && !textKey.isNull()) {
        const SharedRef<ScreenParameter> parameter = parameters_.get(textKey);
        if (parameter && parameter->type() == ScreenParameter::kTypeText && parameter->hasValue()) {
            text = parameter->textValue();
        }
    }
    if (!image && !imageKey.isNull()) {
        const SharedRef<ScreenParameter> parameter = parameters_.get(imageKey);
        if (parameter && parameter->type() == ScreenParameter::kTypeText && parameter->hasValue()) {
            image = controller_.getImage(parameter->textValue());
        }
    }
}

// Looks for a template's text and picture in the place's fields, then in the page's parameters,
// and for a missing picture at last in the place's own icon. False means that neither was found,
// and the caller then makes no row.
bool CdeckScreen::fillFromPlace(const Location* place, const String& textKey,
                                const String& imageKey, const String& textKeyAsWritten,
                                bool placeImageWithoutKey, String& text, SharedRef<Image>& image) {
    text = placeField(place, textKey);
    // The lower-cased key is tried first and the key as written second: "PhoneNo" is looked up as
    // "phoneno" and then as "PhoneNo". The picture's key is tried in lower case alone.
    if (text.isNull() && !textKeyAsWritten.isNull() && !textKeyAsWritten.equals(textKey)) {
        text = placeField(place, textKeyAsWritten);
    }
    const String imageName = placeField(place, imageKey);
    if (!imageName.isNull()) {
        image = controller_.getImage(imageName);
    }
    fillFromParameters(textKey, imageKey, text, image);
    // A place that names no picture shows its own: a record's place always, the remembered
    // place only where the template has an image key (without one the template keeps its own
    // picture).
    if (!image && (placeImageWithoutKey || !imageKey.isNull()) && place != nullptr) {
        const_cast<Location*>(place)->icon(image, false);
    }
    return !text.isNull() || image;
}

// Takes the first source that applies: a remembered rich place fills the template itself, places
// recorded under the item's id fill one copy each, and otherwise the parameters fill the template.
// Either kind of place ends the search even if it produced no row.
void CdeckScreen::instantiateTemplate(CdeckItem* item) {
    const String textKey =
        item->textTemplateKey.isNull() ? String() : item->textTemplateKey.toLowerCase();
    const String imageKey =
        item->imageTemplateKey.isNull() ? String() : item->imageTemplateKey.toLowerCase();
    const bool keyed = !textKey.isNull() || !imageKey.isNull();
    // The copies of an earlier build give way to this one's.
    (void)item->deleteChildren();
    if (rememberedLocation_ && rememberedLocation_->kind == RichLocation::kKindRich) {
        item->setLocation(rememberedLocation_);
        String text;
        SharedRef<Image> image;
        if (!fillFromPlace(rememberedLocation_.get(), textKey, imageKey, item->textTemplateKey,
                           false, text, image)) {
            return;
        }
        if (!image) {
            image = item->image;
        }
        // A null text means that no source had one, and the template's own label stays.
        item->setImageAndLabel(image, text.isNull() ? item->getLabel() : text.toSharedString(), 0);
        appendItem(item);
        return;
    }
    const CdeckContentStore::Places places = controller_.locationsForItem(item->id);
    if (!places.empty()) {
        // Without keys the copies could not differ by their text or picture: a single place lets
        // the template through as it stands, and two or more show nothing.
        if (!keyed) {
            if (places.size() == 1) {
                appendLaidOut(item);
            }
            return;
        }
        for (const SharedRef<Location>& place : places) {
            String text;
            SharedRef<Image> image;
            if (!fillFromPlace(place.get(), textKey, imageKey, item->textTemplateKey, true, text,
                               image)) {
                continue;
            }
            std::unique_ptr<CdeckItem> copy = item->clone();
            copy->setLocation(place);
            copy->isTemplate = false;
            // The template owns its copies, so they last until the next build or the destructor
            // deletes them. populate empties the list before that build, so no row is left
            // pointing at a deleted copy.
            CdeckItem* added = item->appendChild(std::move(copy));
            if (!image) {
                image = added->image;
            }
            added->setImageAndLabel(
                image, text.isNull() ? added->getLabel() : text.toSharedString(), added->maxLines);
            appendItem(added);
            // The copies are children of the template and not entries of items_, so populate's own
            // check for the selected item does not reach them.
            if (focusTarget_ == nullptr && hasText(selectedItemId_) &&
                selectedItemId_.equals(added->id)) {
                focusTarget_ = added;
            }
        }
        return;
    }
    if (parameters_.size() == 0) {
        return;
    }
    String text;
    SharedRef<Image> image;
    fillFromParameters(textKey, imageKey, text, image);
    if (text.isNull() && !image) {
        return;
    }
    if (!image) {
        image = item->image;
    }
    item->setImageAndLabel(image, text.isNull() ? item->getLabel() : text.toSharedString(), 0);
    appendItem(item);
}

// Gives the first place in page order for actions that may need a substitute. It searches items_,
// so the places of template copies, which are children, are not found.
SharedRef<Location> CdeckScreen::firstItemLocation() const {
    for (const std::unique_ptr<CdeckItem>& item : items_) {
        if (item->location()) {
            return item->location();
        }
    }
    return {};
}

// ---- Painting ----

void CdeckScreen::paintHeaderStrip(Graphics& graphics) {
    const int32_t w = width();
    const int32_t h = headerStripHeight();
    const int32_t y = h / 2;
    graphics.drawLine(0, 0, w, 0);
    const Image* image = subtitleImage_.get();
    // block is the width of the picture, the text and a gap of 2, and spare is what remains. With
    // w 240, a picture of 20 and a line of 100, block is 122 and spare 118, so the block runs from
    // 59 to 181.
    int32_t block = 2 + (image != nullptr ? image->getWidth() : 0);
    bool hasLine = false;
    if (!subtitle_.isNull() && subtitleFont_ != nullptr) {
        subtitleLine_.setText(subtitle_);
        (void)owner().textFormatter().wrapText(subtitleLine_, subtitleFont_, 1, w - block, true);
        hasLine = subtitleLine_.lineCount() > 0;
        if (hasLine) {
            block += subtitleLine_.widestWidth();
        }
    }
    // A block wider than the strip is cut to w - 2, which leaves a spare of 2 and so a margin of 1
    // on either side.
    if (block > w) {
        block = w - 2;
    }
    const int32_t spare = w - block;
    // The text is placed by its top edge and the picture by its middle, so half the font's height
    // is taken off: a strip of 24 and a font of 14 give 12 - 7 = 5.
    const int32_t textTop = y - (subtitleFont_ != nullptr ? subtitleFont_->getHeight() : 0) / 2;
    graphics.setFont(subtitleFont_);
    if (subtitleAlignment_ == -1 && !hasLine) {
        // A centred picture alone stands on the strip's middle.
        if (image != nullptr) {
            graphics.drawImage(image, w / 2, y, Graphics::kHCenter | Graphics::kVCenter);
        }
        return;
    }
    if (subtitleAlignment_ == 0) {
        if (image != nullptr) {
            graphics.drawImage(image, spare / 2, y, Graphics::kLeft | Graphics::kVCenter);
        }
        if (hasLine && subtitleLine_.rewind()) {
            (void)subtitleLine_.drawNextLine(graphics, spare / 2 + block, textTop,
                                             Graphics::kTop | Graphics::kRight);
        }
        return;
    }
    // Reached for -2, and for -1 when there is text: the text stands at the left edge of the block
    // and the picture ends at its right edge.
    if (hasLine && subtitleLine_.rewind()) {
        (void)subtitleLine_.drawNextLine(graphics, spare / 2, textTop,
                                         Graphics::kTop | Graphics::kLeft);
    }
    if (image != nullptr) {
        graphics.drawImage(image, spare / 2 + block, y, Graphics::kRight | Graphics::kVCenter);
    }
}

// ---- Form values ----

SharedRef<ScreenParameter> CdeckScreen::valueOf(CdeckItem& item, bool all) {
    auto value = std::make_unique<ScreenParameter>(owner());
    value->setName(item.id);
    switch (item.kind) {
        case CdeckItem::kTextEntry: {
            auto* entry = dynamic_cast<TextBoxItem*>(&item);
            const String text = entry != nullptr ? entry->getText() : String();
            // Null becomes an empty text, so that the form carries the field even when nothing was
            // entered.
            value->setText(text.isNull() ? String(u"") : text);
            break;
        }
        case CdeckItem::kSelect:
        case CdeckItem::kRadio:
            value->setText(item.chosen != nullptr && !item.chosen->id.isNull() ? item.chosen->id
                                                                               : String(u""));
            break;
        case CdeckItem::kToggle:
        case CdeckItem::kCheckbox:
            value->setFlag(item.toggled != 0);
            break;
        case CdeckItem::kLocationItem: {
            SharedRef<Location> place = item.location();
            // An item with no place, or with one that stands for a position, takes the origin of
            // this moment and also keeps it as its own place.
            if (!place || isPositionKind(place->kind)) {
                place = controller_.currentOrigin();
                item.setLocation(place);
            }
            // Without an origin there is no value at all. For the history, where all is false, a
            // position gives none either: restored later, it would stand for where the user was
            // then.
            if (!place || (!all && isPositionKind(place->kind))) {
                return {};
            }
            value->setLocation(place);
            break;
        }
        default: {
            const SharedString label = item.getLabel();
            value->setText(label.isNull() ? String(u"") : String(label));
            break;
        }
    }
    return SharedRef<ScreenParameter>(std::move(value));
}

// Gathers the values of the rows, not of items_: items that got no row are left out and the copies
// made from templates are included. Without all, rows that are not marked for saving are passed
// over.
void CdeckScreen::collectParameters(StringRefMap<ScreenParameter>& map, bool all) {
    map.clear();
    const int32_t count = itemCount();
    for (int32_t number = 0; number < count; ++number) {
        CdeckItem* item = findItemByNumber(number);
        if (item == nullptr || (!all && item->save == 0)) {
            continue;
        }
        SharedRef<ScreenParameter> value = valueOf(*item, all);
        if (value) {
            (void)map.put(item->id, std::move(value));
        }
    }
}

// Has to run before each dispatch that passes form_, because it empties the message and fills it
// with the rows' values of this moment and the page's parameters.
void CdeckScreen::prepareForm(const String& target) {
    FormMessage* form = formMessage();
    if (form == nullptr) {
        return;
    }
    form->setCount(0);
    form->setTarget(target);
    collectParameters(form->parameters(), true);
    // The form gets clones, so changes to the message's parameters do not reach the page's own,
    // which the next form needs again.
    parameters_.forEach([this, form](const String& name, SharedRef<ScreenParameter>& parameter) {
        if (!parameter) {
            return;
        }
        // A parameter of this name takes the current origin for each form. It is set on the page's
        // own parameter before the clone is made, so both hold it.
        if (name.equals("location")) {
            parameter->setLocation(controller_.currentOrigin());
        }
        (void)form->parameters().put(name, SharedRef<ScreenParameter>(parameter->clone()));
    });
    // Counted last, when both sources are in the map: a name that occurs in the rows and in the
    // parameters is one entry.
    form->setCount(form->parameters().size());
}

// ---- Commands ----

Command* CdeckScreen::backCommand() const {
    // The back command belongs to the canvas and is shared. A screen without a canvas of its own
    // asks the core for one, and with neither the result is null.
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner().getCanvas();
    return canvas != nullptr ? canvas->command(SysCanvas::kBack) : nullptr;
}

void CdeckScreen::buildCommands() { showMenuCommands(true); }

// Puts the page's commands on the list. destroyEmpty is true right after the menu was read, when
// commands without a label are destroyed, and false when the menu comes back after a choice list.
// If no command was added, the back command is, so that the page can be left.
void CdeckScreen::showMenuCommands(bool destroyEmpty) {
    removeAllCommands();
    bool added = false;
    if (menuCommands_.capacity() == 0) {
        addCommand(backCommand());
        refreshSoftKeys();
        return;
    }
    bool backShown = false;
    for (std::unique_ptr<Command>& command : menuCommands_) {
        if (!command) {
            continue;
        }
        const CdeckAction* action = command->action();
        // This test comes before the one for the label, so a back command works without a label of
        // its own.
        if (action != nullptr && action->type() == kBack) {
            // The array keeps its command; the shared back command stands in its place, once.
            if (!backShown) {
                addCommand(backCommand());
            }
            backShown = true;
            added = true;
        } else if (command->label().length() > 0) {
            addCommand(command.get());
            if (destroyEmpty) {
                command->setEnabled(true);
            }
            added = true;
        } else if (destroyEmpty) {
            // The slot stays in the array as null, which keeps the index of the others. Loops over
            // menuCommands_ must therefore test each pointer.
            command.reset();
        } else {
            addCommand(command.get());
            added = true;
        }
    }
    if (!added) {
        addCommand(backCommand());
    }
    refreshSoftKeys();
}

// Decides from the action's type and from the place it would work on, which is null when there is
// none. A command without an action is disabled, and a type that is not listed needs no place and
// stays enabled.
bool CdeckScreen::commandEnabled(const Command& command, const Location* place) const {
    const CdeckAction* action = command.action();
    if (action == nullptr) {
        return false;
    }
    const bool rich = place != nullptr && place->kind == RichLocation::kKindRich;
    switch (action->type()) {
        case kDetails:
            return rich || action->parameter().isNull();
        case kRoute:
        case kRouteDirect:
        case kDeliver:
        case kNavigate:
        case kAddressBook:
            return place != nullptr;
        case kPhone:
            return place != nullptr && (rich || place->kind == Location::kKindStored) &&
                   hasText(place->extraText());
        case kSms:
            return owner().placesContext().smsEnabled() && place != nullptr;
        case kUrl: {
            // A URL given by the action itself works without a place. Otherwise the place has to
            // be a rich one with a "url" field.
            if (!action->parameter().isNull()) {
                return true;
            }
            const auto* richPlace = dynamic_cast<const RichLocation*>(place);
            return rich && richPlace != nullptr && richPlace->fields.contains(String("url"));
        }
        default:
            return true;
    }
}

// Judges the commands by the remembered place if the page has one, whatever row is focused, and
// otherwise by the focused row's place. That is why it has to run again each time the focus moves.
void CdeckScreen::updateCommandStates() {
    const Location* place = nullptr;
    if (rememberedLocation_) {
        place = rememberedLocation_.get();
    } else if (CdeckItem* focused = focusedItem(); focused != nullptr && focused->location()) {
        place = focused->location().get();
    }
    for (std::unique_ptr<Command>& command : menuCommands_) {
        if (command) {
            command->setEnabled(commandEnabled(*command, place));
        }
    }
    refreshSoftKeys();
}

void CdeckScreen::onFocusMoved() { updateCommandStates(); }

void CdeckScreen::onCommand(Command* command) {
    if (command == nullptr) {
        return;
    }
    // This command is put on the list by openChoiceList, so the focused row is one of the options.
    if (command == selectCommand_.get()) {
        onItemActivated(focusedItem(), 0);
        return;
    }
    const CdeckAction* action = command->action();
    if (action == nullptr) {
        ListScreen::onCommand(command);
        return;
    }
    // Details of an item used earlier must not be left over for this action; the details action
    // sets its own further down.
    controller_.setDetail(String(), SharedRef<Image>());
    CdeckItem* focused = focusedItem();
    switch (action->type()) {
        case kBack:
            goBack();
            return;
        case kMessage:
            if (focused != nullptr && focused->kind == CdeckItem::kText) {
                controller_.showMessageScreen(title(), String(focused->getLabel()));
            }
            return;
        default:
            break;
    }
    SharedRef<Location> location;
    if (focused != nullptr) {
        location = focused->location();
        if (action->type() == kSelectItem) {
            // The item's own action may take this page away (a place routed to): nothing of
            // the page or its commands is read after it, and choosing has nothing more to do.
            onItemActivated(focused, 0);
            return;
        }
        if (action->type() == kDetails) {
            controller_.setDetail(String(focused->getLabel()), focused->image);
        }
    }
    prepareForm(action->parameter());
    controller_.dispatchAction(action, form_, location, screenId(), contentName_,
                               firstItemLocation());
}

// Selects, radio options, toggles and location items act by themselves and return. Any other kind
// runs its own action or, failing that, the screen's, with the form filled just before.
void CdeckScreen::onItemActivated(CdeckItem* item, int32_t xOffset) {
    (void)xOffset;
    if (item == nullptr) {
        return;
    }
    switch (item->kind) {
        case CdeckItem::kSelect:
            // A select with children opens its list, also when it is itself an option of another
            // select. One without children is an option that was picked, and it closes the list.
            if (item->childCount() > 0) {
                openChoiceList(item);
            } else {
                closeChoiceList(item);
            }
            return;
        case CdeckItem::kRadio:
            if (auto* option = dynamic_cast<ListItem*>(item)) {
                option->selectInGroup();
            }
            repaintIfShown();
            return;
        case CdeckItem::kToggle:
        case CdeckItem::kCheckbox:
            item->toggle();
            repaintIfShown();
            return;
        case CdeckItem::kLocationItem: {
            // The answer comes later: when the page is shown again, completePick finds the item by
            // this number.
            pendingLocationItem_ = item->number;
            if (auto* field = dynamic_cast<ListItem*>(item)) {
                // The sources and the title have to be set before the search level is pushed, so
                // that the search finds them in place.
                controller_.setSearchOptions(field->locationSources, field->destinationTitle);
            }
            controller_.pushSearchLevel(screenId());
            return;
        }
        default:
            break;
    }
    const CdeckAction* action = item->action() != nullptr ? item->action() : screenAction_.get();
    if (action == nullptr) {
        return;
    }
    prepareForm(action->parameter());
    if (action->type() == kBack) {
        goBack();
        return;
    }
    if (action->type() == kDetails) {
        controller_.setDetail(String(item->getLabel()), item->image);
    }
    SharedRef<Location> fallback = item->location() ? SharedRef<Location>() : firstItemLocation();
    controller_.dispatchAction(action, form_, item->location(), screenId(), contentName_,
                               std::move(fallback));
}

// ---- Choice lists ----

void CdeckScreen::openChoiceList(CdeckItem* select) {
    if (select == nullptr) {
        return;
    }
    // The outermost select is kept: opening a nested one leaves openSelect_ alone, and the option
    // finally picked is shown on the outer select.
    if (openSelect_ == nullptr) {
        openSelect_ = select;
    }
    // The options take the place of the page's rows. The items themselves stay in items_, from
    // which closeChoiceList brings the rows back.
    clearItems(false);
    for (int32_t i = 0; i < select->childCount(); ++i) {
        appendLaidOut(select->childAt(i));
    }
    removeAllCommands();
    addCommand(backCommand());
    addCommand(selectCommand_.get());
    refreshSoftKeys();
    relayoutItems(true, false);
    repaintIfShown();
    focusItem(select->chosen, false);
}

// Ends the choice and brings back the page's rows and menu. An option becomes the select's choice,
// null keeps the earlier one, and without an open choice list nothing happens.
void CdeckScreen::closeChoiceList(CdeckItem* option) {
    CdeckItem* select = openSelect_;
    if (select == nullptr) {
        return;
    }
    CdeckItem* chosen = option != nullptr ? option : select->chosen;
    if (chosen != nullptr) {
        SharedRef<Image> image = chosen->image;
        select->setImageAndLabel(image, chosen->getLabel(), 0);
        select->chosen = chosen;
    }
    // False keeps what the user has entered so far; a restore here would set the other items back
    // to their saved or default values.
    populate(false);
    showMenuCommands(false);
    updateCommandStates();
    focusItem(select, false);
    relayoutItems(false, false);
    repaintIfShown();
    openSelect_ = nullptr;
}

// Goes up one level of nested selects. If A holds B and B's options are listed, a focused option
// has the parent B, which is not openSelect_, so A's list opens again. In A's list the parent is A
// itself, and the choice closes, as it does when no row is focused.
void CdeckScreen::backFromChoice(CdeckItem* focused) {
    CdeckItem* parent = focused != nullptr ? focused->parent : nullptr;
    if (parent != nullptr && parent != openSelect_ && parent->parent != nullptr) {
        openChoiceList(parent->parent);
        return;
    }
    closeChoiceList(nullptr);
}

// ---- Location items ----

void CdeckScreen::refreshLocationItems() {
    const int32_t mode = controller_.positionAvailability();
    bool changed = false;
    for (std::unique_ptr<CdeckItem>& owned : items_) {
        auto* item = dynamic_cast<ListItem*>(owned.get());
        if (item == nullptr || item->kind != CdeckItem::kLocationItem) {
            continue;
        }
        // A chosen place keeps its own title and icon. An empty item, or one that stands for a
        // position, shows the state of the fix instead.
        if (item->location() && !isPositionKind(item->location()->kind)) {
            continue;
        }
        SharedRef<Image> image;
        String text;
        if (mode == 2) {
            image = item->gpsFixImage;
            text = item->gpsFixText;
        } else if (mode == 1) {
            image = item->lowAccuracyImage;
            text = item->lowAccuracyText;
        } else {
            image = item->noFixImage;
            text = item->noFixText;
        }
        item->setImageAndLabel(image, text.toSharedString(), 0);
        changed = true;
    }
    if (changed) {
        repaintIfShown();
    }
}

void CdeckScreen::onForwardedEvent(int32_t a, int32_t b) {
    (void)a;
    (void)b;
    const SharedRef<Location> origin = controller_.currentOrigin();
    // When the origin is a chosen place, it does not change with the position, and the items are
    // left as they are.
    if (!origin || origin->kind == Location::kKindUnknown || isPositionKind(origin->kind)) {
        refreshLocationItems();
    }
}

// Finishes the pick that onItemActivated began. True means that the item's action was dispatched,
// after which the caller must leave the page alone. It gives false when no pick is pending or when
// the answer belongs to another screen.
bool CdeckScreen::completePick() {
    if (pendingLocationItem_ < 0 || controller_.returnScreenId() != screenId()) {
        return false;
    }
    const int32_t number = pendingLocationItem_;
    // The pending number is cleared before anything is dispatched, so that showing the page again
    // does not run the same pick twice.
    pendingLocationItem_ = kNoItem;
    CdeckItem* item = findItemByNumber(number);
    SharedRef<Location> chosen = controller_.takeChosenLocation();
    if (item == nullptr) {
        return false;
    }
    // An empty choice leaves the item's former place as it was. The item's action, if there is
    // one, is dispatched in either case.
    if (chosen) {
        item->setLocation(chosen);
        showPlaceOn(*item, *chosen);
    }
    if (item->action() != nullptr) {
        prepareForm(item->action()->parameter());
        controller_.dispatchAction(item->action(), form_, item->location(), screenId(),
                                   contentName_, {});
        return true;
    }
    focusTarget_ = item;
    return false;
}

void CdeckScreen::focusStart(bool relayout) {
    // Returning here keeps focusTarget_, so a target that populate set while the page was hidden
    // is still there when show calls this again.
    if (!isShown()) {
        return;
    }
    // The target set by populate or completePick comes first, then the row that already has the
    // focus, then the one nextEnabledItem finds when given no starting row.
    CdeckItem* target = focusTarget_;
    if (target == nullptr) {
        target = focusedItem();
    }
    if (target == nullptr) {
        target = nextEnabledItem(nullptr);
    }
    // The texts go in before the layout, so that the rows are laid out with what they will show.
    refreshLocationItems();
    if (relayout) {
        relayoutItems(true, true);
    }
    focusItem(target, false);
    focusTarget_ = nullptr;
    // Focusing ends any edit, also the one the list opened as it was shown: a text entry that
    // holds the focus opens its text box again, so that the keys typed go into it at once.
    if (headerItem() == nullptr) {
        beginItemEdit(focusedItem());
    }
}

}  // namespace kelvor
