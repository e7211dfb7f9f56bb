#pragma once
// The list of GPS devices of one kind (serial ports, Bluetooth devices, the vendor library's
// devices) that searches on a thread of its own and stores the chosen device as the GPS
// setting. The search never touches the list: it hands copies of what it finds to a shared
// record, and a timer of the screen on the window thread moves them into the chain and the
// list, so that painting and keys never meet a list that another thread changes.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/TimerListener.h"
#include "position/screens/GpsDeviceEntry.h"
#include "position/screens/GpsSearchHandOver.h"
#include "ui/ListScreen.h"

namespace kelvor {

class Command;
class Timer;

class GpsDeviceListScreen : public ListScreen, public TimerListener {
public:
    static constexpr int32_t kScreenId = 2000;
    static constexpr int32_t kNoticeText = 135;
    static constexpr int32_t kTitleText = 177;
    static constexpr int32_t kPlaceholderText = 312;
    static constexpr int32_t kSelectText = 376;
    static constexpr int32_t kSelectType = 9;
    static constexpr int32_t kSearchAgainText = 382;
    static constexpr int32_t kSearchAgainType = 2;
    // How often the window thread takes what the search found.
    static constexpr int32_t kHandOverMs = 50;

    // Runs on the search thread with the record it adds to; it must reach nothing of the
    // screen, which may be gone before it ends.
    using SearchJob = std::function<void(GpsSearchHandOver& record)>;

    explicit GpsDeviceListScreen(NavigatorCore& owner);
    ~GpsDeviceListScreen() override;

    void init() override;
    // Lays the list out with its notice, title and the two commands (disabled until the search
    // ends); shows the entries of an earlier search, else the placeholder and a new search.
    void show() override;
    void onHide() override;
    void onItemActivated(CdeckItem* item, int32_t xOffset) override;
    void onCommand(Command* command) override;
    // Stops the search, clears the chain and goes back one screen; opened on its own (return
    // depth 1) it restarts the position source.
    void goBack() override;
    int32_t onTimer(int32_t timerId) override;

    // The operations of the variants.
    virtual SearchJob searchJob() = 0;
    // The kind digit stored with the chosen entry's value.
    virtual int32_t sourceKind() const = 0;
    // By default the choice is stored.
    virtual void deviceChosen(GpsDeviceEntry& entry) { storeChoice(entry); }
    // Clears the list and the chain and searches anew.
    void searchAgain();

    // The GPS setting becomes the kind digit and the entry's value; the position source is
    // rebuilt from it and the core goes back by the return depth.
    void storeChoice(const GpsDeviceEntry& entry);
    void setReturnDepth(int32_t depth) { returnDepth_ = depth; }
    int32_t returnDepth() const { return returnDepth_; }

    // Newest first; the placeholder (text 312) is the oldest.
    const std::vector<std::unique_ptr<GpsDeviceEntry>>& chain() const { return chain_; }
    Command* selectCommand() const { return select_.get(); }
    Command* searchAgainCommand() const { return searchAgain_.get(); }
    bool isSearching() const { return record_ != nullptr && !searchEnded_; }

protected:
    // A found device reaches the window thread: by default a new entry at the head of the
    // chain, appended to the list.
    virtual void takeFound(GpsSearchHandOver::Found& found);
    // Called on the window thread when a search starts, with its record, and once the vendor
    // library reports the end of its search.
    virtual void onSearchStarted(const std::shared_ptr<GpsSearchHandOver>& record) {
        (void)record;
    }
    virtual void onVendorFinished() {}
    // Puts entry at the head of the chain and appends it to the list.
    GpsDeviceEntry* addEntry(std::unique_ptr<GpsDeviceEntry> entry);
    int32_t nextIndex() { return nextIndex_++; }
    void resetIndex() { nextIndex_ = 1; }
    void repaintEntries();

private:
    void startSearch();
    void stopSearch();
    void clearChain();
    void setCommandsEnabled(bool enabled);
    void drain();

    std::vector<std::unique_ptr<GpsDeviceEntry>> chain_;
    std::unique_ptr<Command> select_;
    std::unique_ptr<Command> searchAgain_;
    std::shared_ptr<GpsSearchHandOver> record_;
    std::unique_ptr<Timer> timer_;
    bool searchEnded_ = false;
    bool vendorFinishedSeen_ = false;
    int32_t returnDepth_ = 1;
    int32_t nextIndex_ = 1;
};

}  // namespace kelvor
