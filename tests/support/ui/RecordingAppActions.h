// An AppActions that writes each action's name, one line each, into a list of calls (a
// FakeCore's, so that actions and core operations read in one order).
#pragma once

#include <string>
#include <vector>

#include "core/api/AppActions.h"

namespace kelvor {

class RecordingAppActions final : public AppActions {
public:
    explicit RecordingAppActions(std::vector<std::string>& calls) : calls_(calls) {}

    void searchAddress() override { calls_.push_back("actions.searchAddress()"); }
    void reportCurrentPosition() override { calls_.push_back("actions.reportCurrentPosition()"); }
    void openAddressEntry() override { calls_.push_back("actions.openAddressEntry()"); }
    void openAddressBook() override { calls_.push_back("actions.openAddressBook()"); }
    void openInbox() override { calls_.push_back("actions.openInbox()"); }
    void openScreen8() override { calls_.push_back("actions.openScreen8()"); }
    void forwardToSlot48() override { calls_.push_back("actions.forwardToSlot48()"); }
    void openScreenByMode() override { calls_.push_back("actions.openScreenByMode()"); }

private:
    std::vector<std::string>& calls_;
};

}  // namespace kelvor
