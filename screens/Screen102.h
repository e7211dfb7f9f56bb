// Screen 102, the details of one place that the place result list (handler 102) holds: its
// icon and name, description, phone number, address and coordinates, each under its label, and
// a menu of what can be done with the place. Which commands the menu offers is decided at every
// push from the place and from the component that asked for it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/SharedString.h"
#include "ui/ScrollTextScreen.h"
#include "ui/text/WrappedText.h"

namespace kelvor {

class Command;
class Font;
class Graphics;
class PoiResultList;

class Screen102 final : public ScrollTextScreen {
public:
    static constexpr int32_t kScreenId = 102;
    static constexpr int32_t kTextTitle = 171;
    static constexpr int32_t kCommandStyle = 5;
    static constexpr int32_t kCommandPriority = -1;
    // The commands, in menu order.
    enum CommandIndex : int32_t {
        kUse = 0,
        kNavigate = 1,
        kCall = 2,
        kSendSms = 3,
        kSave = 4,
        kEdit = 5,
        kRemove = 6,
        kCommandCount = 7,
    };
    static constexpr std::array<int32_t, kCommandCount> kCommandTexts = {470, 388, 389, 368,
                                                                         369, 380, 381};
    // The labels: description, phone, address, coordinates.
    static constexpr std::array<int32_t, 4> kLabelTexts = {275, 271, 273, 274};
    // The request code of a requester that takes the place back.
    static constexpr int32_t kHandBackCode = 4;
    // The request code under which navigating straight to the place is not offered.
    static constexpr int32_t kNoNavigateCode = 5;
    static constexpr int32_t kMaxLines = 20;

    // list must outlive the screen.
    Screen102(NavigatorCore& core, PoiResultList& list);
    ~Screen102() override;

    // The commands (send by SMS only when location messages may be sent) and the labels.
    void init() override;
    // On every push: the commands this place and its requester allow, the back command first.
    void refresh() override;
    // The select key, on release, uses the place for route planning.
    void onSelect(int32_t phase, int32_t key) override;
    void paintBody(Graphics& graphics) override;
    void onCommand(Command* command) override;

    // Null for a command not made.
    Command* command(int32_t index) const;
    bool isPresent(int32_t index) const;
    const SharedString& label(int32_t index) const;

private:
    // The y after text wrapped over width from x, y.
    int32_t paintWrapped(const StringRep& text, Font* font, int32_t x, int32_t y, int32_t width);
    // The y after the label of index drawn at x, y.
    int32_t paintLabel(int32_t index, int32_t x, int32_t y);
    int32_t paintCoordinates(Font* font, int32_t x, int32_t y, int32_t width);
    int32_t lineHeight(const Font* font) const;

    std::array<SharedString, 4> labels_;
    std::array<std::unique_ptr<Command>, kCommandCount> slots_;
    std::array<uint8_t, kCommandCount> present_{};
    WrappedText wrapped_;
    PoiResultList& list_;
};

}  // namespace kelvor
