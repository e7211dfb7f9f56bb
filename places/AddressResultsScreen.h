// Screen 602: the places that the address search found, or the recent locations, with what
// can be done with the focused one (choose, navigate, refine the search, show, send, save,
// remove from the recent list). It rebuilds itself when the handler's list changed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Location.h"
#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "ui/ListScreen.h"

namespace kelvor {

class AddressSearchHandler;
class CdeckItem;
class Command;

class AddressResultsScreen final : public ListScreen {
public:
    static constexpr int32_t kScreenId = 602;
    static constexpr int32_t kStyle = 0;
    // Commands by index.
    static constexpr int32_t kChoose = 0;
    static constexpr int32_t kNavigate = 1;
    static constexpr int32_t kRefine = 2;
    static constexpr int32_t kShow = 3;
    static constexpr int32_t kSend = 4;
    static constexpr int32_t kSave = 5;
    static constexpr int32_t kRemove = 6;
    static constexpr int32_t kCommandCount = 7;
    static constexpr std::array<int32_t, kCommandCount> kCommandTexts = {470, 388, 446, 371,
                                                                         368, 369, 381};
    static constexpr int32_t kCommandType = 2;
    static constexpr int32_t kCommandPriority = -1;
    static constexpr int32_t kFoundText = 163;
    static constexpr int32_t kRecentTitle = 161;
    static constexpr int32_t kResultsTitle = 165;

    AddressResultsScreen(NavigatorCore& owner, int32_t screenId, AddressSearchHandler& handler);
    ~AddressResultsScreen() override;

    void init() override;
    // Refills when the handler's results, title or source changed since the last fill.
    void show() override;
    // Commands, title, rows and notice from the handler.
    void fill();
    void onCommand(Command* command) override;
    // Choosing a row runs command 0 for it.
    void onItemActivated(CdeckItem* item, int32_t xOffset) override;

    Command* command(int32_t index) const { return commands_[static_cast<size_t>(index)].get(); }

private:
    bool listChanged() const;
    void run(int32_t index, int32_t result);

    AddressSearchHandler& handler_;
    std::array<std::unique_ptr<Command>, kCommandCount> commands_;
    std::vector<CdeckItem*> items_;
    // What the last fill listed.
    std::vector<SharedRef<Location>> listed_;
    String listedTitle_;
    bool listedFromMenu_ = false;
    bool filled_ = false;
};

}  // namespace kelvor
