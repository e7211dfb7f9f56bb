// Screen 800, the traffic events on the route ahead: one row per event with its picture, its
// text and the "updated" marker when the last traffic update changed it, under a header strip
// with the time of that update; the delay the first event causes, when it causes one, above
// the rows; the mode's title when there is nothing to list. A command asks the server whether
// the route should change.
//
// How it reads the NavHelper:
// - the events: routeEntryAt, each a RouteEventRecord read by its accessors (where it lies as a
//   remaining distance, kind, text, updated bit, delay in minutes);
// - the route limit: remainingDistance(), the vehicle's remaining distance that the main loop
//   hands the helper; an event whose remaining distance is greater lies behind the vehicle;
// - the update time: trafficUpdateTime(); the mode's title: modeTitle().
// The back stack's push is refresh here (it runs on every push); the update-time screen (801)
// builds on this one and replaces update, wrapModeTitle and addCommands.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/SharedRef.h"
#include "foundation/SharedString.h"
#include "platform/Image.h"
#include "ui/PopupListener.h"
#include "ui/ScrollTextScreen.h"
#include "ui/text/WrappedText.h"

namespace kelvor {

class Command;
class Font;
class Graphics;
class NavHelper;

class RouteTrafficScreen : public ScrollTextScreen, public PopupListener {
public:
    static constexpr int32_t kScreenId = 800;
    static constexpr int32_t kMenuStyle = 15;
    static constexpr int32_t kTextTitle = 189;
    static constexpr int32_t kTextUpdate = 454;
    static constexpr int32_t kTextUpdateTime = 307;
    static constexpr int32_t kTextDelayCaption = 328;
    static constexpr int32_t kTextDelay = 329;
    static constexpr int32_t kTextAsked = 151;
    static constexpr int32_t kUpdateType = 9;
    static constexpr int32_t kUpdatePriority = -1;
    static constexpr int32_t kMarkerImage = 72;
    static constexpr int32_t kMaxLines = 20;
    // The text's indent past an icon of width W is W + 7; without an icon 3.
    static constexpr int32_t kIconGap = 7;
    static constexpr int32_t kNoIconIndent = 3;

    // helper may be null for a subclass that reads another handler; it must outlive the screen.
    RouteTrafficScreen(NavigatorCore& core, int32_t screenId, NavHelper* helper);
    ~RouteTrafficScreen() override;

    // The rows from the handler's current data.
    virtual void update();
    virtual void wrapModeTitle();
    virtual void addCommands();

    void init() override;
    // Pushed or refreshed: the rows again from the top, the popup gone.
    void refresh() override;
    void setSize(int32_t width, int32_t height) override;
    void paintBody(Graphics& graphics) override;
    void paintHeaderStrip(Graphics& graphics) override;
    void onCommand(Command* command) override;
    // PopupListener: the popup dismissed.
    void onPopupEvent(int32_t kind, int32_t value) override;

    int32_t rowCount() const;
    const WrappedText& rowText(int32_t row) const { return *texts_[static_cast<size_t>(row)]; }
    const SharedRef<Image>& rowIcon(int32_t row) const {
        return icons_[static_cast<size_t>(row)];
    }
    bool rowUpdated(int32_t row) const { return updated_[static_cast<size_t>(row)] != 0; }
    const SharedString& headerText() const { return header_; }
    bool delayShown() const { return delayShown_; }
    const WrappedText& delayText() const { return delay_; }
    const WrappedText& modeTitle() const { return modeTitle_; }
    Command* updateCommand() const { return update_.get(); }
    // The header's margin (h + 25) x 2 / 100.
    int32_t margin() const;

protected:
    // The header line: text 307 with the update time, cut to one line of the screen's width.
    void setHeaderTime(int32_t secondsOfDay);
    // Empties the three row arrays.
    void clearRows();
    // Appends a row: the text wrapped beside the icon, the icon and the updated flag.
    void appendRow(const String& text, SharedRef<Image> icon, bool updated);
    // The mode title wrapped from text id.
    void wrapModeTitleText(int32_t textId);

    Font* listFont_;
    WrappedText modeTitle_;
    bool delayShown_ = false;

private:
    NavHelper* helper_;
    std::unique_ptr<Command> update_;
    std::vector<std::unique_ptr<WrappedText>> texts_;
    std::vector<SharedRef<Image>> icons_;
    std::vector<uint8_t> updated_;
    SharedString header_;
    // The font the header stands whole in: the header font, or a smaller one.
    Font* headerFont_ = nullptr;
    SharedString delayString_;
    SharedString captionString_;
    SharedRef<Image> marker_;
    WrappedText caption_;
    WrappedText delay_;
};

}  // namespace kelvor
