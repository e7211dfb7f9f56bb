// Screen 651: edits the name, description and phone number of the address book's pending
// entry. It takes the entry's texts when it is pushed, not at every show, so what the user
// typed survives a "No" to the question whether to discard it.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/String.h"
#include "ui/ListScreen.h"

namespace kelvor {

class AddressBookHandler;
class Command;
class TextBoxItem;

class AddressBookEntryScreen final : public ListScreen {
public:
    static constexpr int32_t kScreenId = 651;
    static constexpr int32_t kStyle = 0;
    static constexpr int32_t kTitleText = 175;
    // Item ids.
    static constexpr int32_t kName = 0;
    static constexpr int32_t kDescription = 1;
    static constexpr int32_t kPhone = 2;
    static constexpr int32_t kNameHint = 213;
    static constexpr int32_t kDescriptionHint = 215;
    static constexpr int32_t kPhoneHint = 216;
    static constexpr int32_t kPhoneInputMode = 2;
    static constexpr int32_t kMostDescriptionRows = 5;
    static constexpr int32_t kFewestDescriptionRows = 2;
    static constexpr int32_t kSaveText = 488;
    static constexpr int32_t kSaveType = 9;

    AddressBookEntryScreen(NavigatorCore& owner, AddressBookHandler& handler);
    ~AddressBookEntryScreen() override;

    void init() override;
    // Takes the pending entry's texts and focuses the name.
    void refresh() override;
    void show() override;
    void onCommand(Command* command) override;
    // The cancel command: the handler asks before throwing changed texts away.
    void goBack() override;
    // The phone's back key, on its release, does what the cancel command does.
    void onKey(int32_t phase, int32_t code) override;

    String typedText(int32_t id);
    int32_t descriptionRows() const;
    Command* saveCommand() const { return save_.get(); }

private:
    void fitDescription();
    int32_t itemsHeight() const;

    AddressBookHandler& handler_;
    std::unique_ptr<Command> save_;
    TextBoxItem* items_[3] = {nullptr, nullptr, nullptr};
    bool fitted_ = false;
};

}  // namespace kelvor
