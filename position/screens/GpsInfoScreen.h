#pragma once
// Screen 101: what the position source reports. The source's state centred at the top, then
// latitude and longitude behind their labels, the receiver's time of day, the heading as a
// compass point, the speed and the number of satellites; placeholders stand for what the fix
// lacks. Its commands set up the GPS and send the current position (only while the GPS setting
// gives a receiver); the core forwards each position update to it while it is shown.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/GpsFix.h"
#include "foundation/SharedRef.h"
#include "foundation/SharedString.h"
#include "foundation/StringBuffer.h"
#include "platform/Image.h"
#include "ui/UiComponent.h"

namespace kelvor {

class Command;
class GpsInfoHandler;
class Graphics;

class GpsInfoScreen final : public UiComponent {
public:
    static constexpr int32_t kScreenId = 101;
    static constexpr int32_t kTitleText = 179;
    static constexpr int32_t kLatitudeText = 276;
    static constexpr int32_t kLongitudeText = 278;
    static constexpr int32_t kOneSatelliteText = 279;
    static constexpr int32_t kSatellitesText = 280;
    static constexpr int32_t kSendPositionText = 368;
    static constexpr int32_t kCommandType = 2;
    static constexpr int32_t kCommandPriority = -1;
    static constexpr int32_t kImageId = 2;
    // A satellite count above this is not believed.
    static constexpr int32_t kMaxSatellites = 24;
    // The label column's room beyond the label's own width.
    static constexpr int32_t kLabelPad = 4;

    GpsInfoScreen(NavigatorCore& core, int32_t id, GpsInfoHandler& handler);
    ~GpsInfoScreen() override;

    // Title, commands, image and labels anew, then the layout and the texts.
    void show() override;
    // Recomputes every text from the position source's state and the fix, and repaints.
    void refresh() override;
    // A position update forwarded by the core.
    void onForwardedEvent(int32_t a, int32_t b) override;
    void setSize(int32_t width, int32_t height) override;
    void paintBody(Graphics& graphics) override;
    void onCommand(Command* command) override;

    GpsInfoHandler& handler() const { return handler_; }
    Command* setupCommand() const { return setup_.get(); }
    Command* sendCommand() const { return send_.get(); }
    const SharedString& stateText() const { return state_; }
    const SharedString& latitudeText() const { return latitude_; }
    const SharedString& longitudeText() const { return longitude_; }
    const SharedString& timeText() const { return time_; }
    const SharedString& headingText() const { return heading_; }
    const SharedString& speedText() const { return speed_; }
    const SharedString& satellitesText() const { return satellites_; }
    const SharedString& latitudeLabel() const { return latitudeLabel_; }
    const SharedString& longitudeLabel() const { return longitudeLabel_; }
    int32_t lineGap() const { return lineGap_; }

private:
    void makeCommands();
    void layout();
    void fillTexts(const GpsFix& fix);
    void clearTexts();
    SharedString satellitesFor(int32_t count);
    // A painted row under the state line: a label at the start edge and a text that far
    // from it; either may be empty.
    struct Row {
        SharedString label;
        SharedString text;
        int32_t textOffset = 0;
    };
    // The rows from the latitude on. A value stands in the label column behind its label when
    // both coordinates fit there and leave the picture its place at the end edge, else on a
    // row of its own under its label (a narrow screen).
    std::vector<Row> rows() const;
    void paintRow(Graphics& graphics, const Row& row, int32_t y) const;
    int32_t labelColumn() const;

    GpsInfoHandler& handler_;
    SharedString state_;
    SharedString latitude_;
    SharedString longitude_;
    SharedString time_;
    SharedString heading_;
    SharedString speed_;
    SharedString satellites_;
    SharedString latitudeLabel_;
    SharedString longitudeLabel_;
    StringBuffer satellitesBuffer_{15};
    std::unique_ptr<Command> setup_;
    std::unique_ptr<Command> send_;
    SharedRef<Image> image_;
    int32_t lineGap_ = 0;
    int32_t margin_ = 0;
};

}  // namespace kelvor
