// Screen 702: the inbox's messages, newest first, with an icon for read or unread, and the
// commands on the focused message. Fetching new messages works with an empty inbox too.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "ui/ListScreen.h"

namespace kelvor {

class CdeckItem;
class Command;
class Inbox;

class InboxScreen final : public ListScreen {
public:
    static constexpr int32_t kScreenId = 702;
    static constexpr int32_t kStyle = 0;
    static constexpr int32_t kTitleText = 173;
    static constexpr int32_t kUnreadImage = 28;
    static constexpr int32_t kReadImage = 29;
    // Commands by number.
    static constexpr int32_t kSelect = 0;
    static constexpr int32_t kNavigate = 1;
    static constexpr int32_t kDetails = 2;
    static constexpr int32_t kSend = 3;
    static constexpr int32_t kCall = 4;
    static constexpr int32_t kFetch = 5;
    static constexpr int32_t kSave = 6;
    static constexpr int32_t kDelete = 7;
    static constexpr int32_t kCommandCount = 8;
    static constexpr std::array<int32_t, kCommandCount> kCommandTexts = {470, 388, 371, 368,
                                                                         391, 438, 369, 381};
    static constexpr int32_t kCommandType = 2;
    static constexpr int32_t kCommandPriority = -1;

    InboxScreen(NavigatorCore& owner, Inbox& inbox);
    ~InboxScreen() override;

    void init() override;
    // Filled when pushed, when the core shows it again and whenever it is uncovered (after
    // the delete question, the details, a delivery meanwhile): every row shows the message
    // that its commands act on.
    void refresh() override;
    void onUpdate() override;
    void onShow() override;
    void onCommand(Command* command) override;
    void onItemActivated(CdeckItem* item, int32_t xOffset) override;
    // The call command follows the focused message's sender.
    void itemEventHook() override;

    Command* command(int32_t number) const { return commands_[static_cast<size_t>(number)].get(); }

private:
    void fill();
    void run(int32_t number, int32_t index);
    int32_t focusedIndex() const;
    bool sendOffered() const;

    Inbox& inbox_;
    std::array<std::unique_ptr<Command>, kCommandCount> commands_;
    // The id of the message whose row has the focus, kept across refills; -1 for none.
    int32_t focusedId_ = -1;
};

}  // namespace kelvor
