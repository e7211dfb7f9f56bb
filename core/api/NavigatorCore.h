// The core as screens, widgets and handlers reach it: they hold the core object and call these
// operations instead of holding the managers. Only the interface lives here; the core object
// implements it, and tests use FakeCore. The classes of the folders above this one (the canvas,
// the screens, the formatter, the configuration) are only declared, so every folder can link
// this target without a cycle.
#pragma once

#include <cstdint>

#include "foundation/SharedRef.h"
#include "foundation/String.h"

namespace kelvor {

class Image;
class Log;
class Scheduler;
class SysCanvas;
class SysServices;
class TextFormatter;
class TextHistoryListener;
class TextTable;
class UiComponent;
class UiConfig;

// The operations come in the order of the core's operation table; the number after each is
// its slot there. Operations not yet called by any folder are added by the first caller.
//
// Other names the screens use for the same operations:
// | The screens           | Here                            |
// |-----------------------|---------------------------------|
// | switchSiblingScreen   | forwardToStack (slot 14)        |
// | (forward)             |   1 next, 0 previous sibling    |
class NavigatorCore {
public:
    // Screen id that stands for no screen.
    static constexpr int32_t kNoScreen = -99999;

    virtual ~NavigatorCore() = default;

    // 0: the canvas that shows the screens and owns all input.
    virtual SysCanvas* getCanvas() = 0;
    // 6: ends the program; with ask set the user confirms first.
    virtual void exitApplication(bool ask) = 0;
    // 14: switches to the next (1) or previous (0) sibling screen of the top screen's group.
    virtual void forwardToStack(int32_t forward) = 0;
    // 16: pops n screens and makes the new top current; true when popped.
    virtual bool goBack(int32_t n) = 0;
    // 26: the screen built for id (null when there is none); value goes to the screen's maker.
    virtual UiComponent* getComponent(int32_t id, int32_t value) = 0;
    // 30: shows the screen of id on top of the stack, when it exists.
    virtual void openScreen(int32_t id, int32_t value) = 0;
    // 48-51: the actions of the canvas' standard commands.
    virtual void openSettingsActionsDefault(int32_t value) = 0;
    virtual void clearStatusText() = 0;
    virtual void openPositionInfo(int32_t value) = 0;
    virtual void goHomeConfirmed(int32_t value) = 0;
    // 59: the hidden key sequence was typed: unlocks the stack, opens the developer settings.
    virtual void openDeveloperSettings() = 0;
    // 91: opens the input history of a text field kind; the pick goes to listener with value.
    virtual void showTextHistory(int32_t kind, int32_t value, const String& text,
                                 TextHistoryListener* listener) = 0;
    // 92: records text in the history of kind.
    virtual void storeTextHistory(int32_t kind, const String& text) = 0;
    // 93: writes the histories that changed.
    virtual void saveTextHistory(int32_t first, int32_t second) = 0;
    // 96: sets out to the image cache's picture of imageId (empty when missing).
    virtual void getImage(SharedRef<Image>& out, int32_t imageId, int32_t variant) = 0;
    // 97: getImage with variant 0.
    virtual void getImageDefault(SharedRef<Image>& out, int32_t imageId) = 0;
    // 111: sets out to the picture the screen-language resources hold under the lower-cased
    // name (empty when none).
    virtual void getCdeckImage(SharedRef<Image>& out, const String& name) = 0;
    // 115: user activity (every key and pointer press) before it is queued.
    virtual void stampMainLoopTime() = 0;

    // What the core holds for everyone, outside the operation table.
    // The texts of the current language; replaced when the language changes.
    virtual const TextTable& textTable() const = 0;
    // Device information, session configuration, settings and colours as the toolkit reads them.
    // The one text formatter of the program, with the drawing helpers' colours.
    virtual TextFormatter& textFormatter() = 0;
    virtual const UiConfig& uiConfig() const = 0;
    virtual Scheduler& scheduler() = 0;
    virtual SysServices& sysServices() = 0;
    // Where diagnostic records go.
    virtual Log& log() = 0;
};

}  // namespace kelvor
