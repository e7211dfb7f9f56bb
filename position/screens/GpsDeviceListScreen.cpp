/*
 * Runs a device search on a detached thread and shows its finds as list rows. Showing the screen
 * with an empty chain starts a search with a fresh record; the thread fills that record and a
 * timer empties it into the chain and the list. The chain owns the rows while the list gets plain
 * pointers, so the list is cleared before the chain. Choosing a row stores it as the setting and
 * leaves the screen; choosing the placeholder searches again.
 */
#include "position/screens/GpsDeviceListScreen.h"

#include "core/api/NavigatorCore.h"
#include "foundation/Scheduler.h"
#include "foundation/TextTable.h"
#include "foundation/Timer.h"
#include "ui/Command.h"
#include "ui/SysCanvas.h"

#include <thread>
#include <utility>

namespace kelvor {
namespace {

String toString(const std::u16string& text) { return String(text.c_str()); }

}  // namespace

GpsDeviceListScreen::GpsDeviceListScreen(NavigatorCore& owner)
    : ListScreen(owner, kScreenId, 0) {}

// The list must let go of the rows here, because chain_ frees them before the base class is
// destroyed.
GpsDeviceListScreen::~GpsDeviceListScreen() {
    stopSearch();
    clearItems(false);
}

void GpsDeviceListScreen::init() {
    select_ = std::make_unique<Command>(owner_.textTable().getText(kSelectText), kSelectType, -1);
    searchAgain_ = std::make_unique<Command>(owner_.textTable().getText(kSearchAgainText),
                                             kSearchAgainType, -1);
}

void GpsDeviceListScreen::show() {
    if (select_ == nullptr) {
        init();
    }
    setNoticeTextById(kNoticeText);
    setTitle(owner_.textTable().getText(kTitleText), titleAlignment());
    removeAllCommands();
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    if (canvas != nullptr) {
        addCommand(canvas->command(SysCanvas::kBack));
    }
    addCommand(select_.get());
    addCommand(searchAgain_.get());
    setCommandsEnabled(false);
    // onHide drops the timer, so it is started again whenever the screen is shown.
    if (timer_ == nullptr) {
        timer_ = owner_.scheduler().startTimer(*this, kHandOverMs);
    }
    clearItems(false);
    // The placeholder counts too, so showing the screen again during a search does not start a
    // second one.
    if (!chain_.empty()) {
        // Shown again: the devices of the last search, without searching.
        for (const std::unique_ptr<GpsDeviceEntry>& entry : chain_) {
            appendItem(entry.get());
        }
        setCommandsEnabled(true);
    } else {
        startSearch();
    }
    ListScreen::show();
}

void GpsDeviceListScreen::onHide() {
    timer_.reset();
    ListScreen::onHide();
}

// The placeholder takes index 0 and found devices count from 1, which is why the index is reset
// for each search.
void GpsDeviceListScreen::startSearch() {
    stopSearch();
    resetIndex();
    searchEnded_ = false;
    vendorFinishedSeen_ = false;
    const String placeholder = owner_.textTable().getText(kPlaceholderText);
    (void)addEntry(std::make_unique<GpsDeviceEntry>(*this, 0, placeholder, String(u"")));
    // Each search has its own record, so late finds of a stopped thread cannot appear in the new
    // list.
    record_ = std::make_shared<GpsSearchHandOver>();
    onSearchStarted(record_);
    // The job is made on the window thread, where the screen may be used; only the finished job
    // goes to the other thread.
    SearchJob job = searchJob();
    // The thread holds a share of the record, which therefore lives on when the screen drops its
    // own. The end is reported even for an empty job, as otherwise the commands would stay
    // disabled.
    std::thread([record = record_, job = std::move(job)] {
        if (job) {
            job(*record);
        }
        record->endSearch();
    }).detach();
    if (timer_ == nullptr) {
        timer_ = owner_.scheduler().startTimer(*this, kHandOverMs);
    }
}

void GpsDeviceListScreen::stopSearch() {
    if (record_ != nullptr) {
        // The thread sees the request between devices; what it still adds goes nowhere.
        record_->requestStop();
        record_.reset();
    }
}

// The order matters: freeing the entries first would leave the list with dangling pointers.
void GpsDeviceListScreen::clearChain() {
    clearItems(false);
    chain_.clear();
}

void GpsDeviceListScreen::searchAgain() {
    stopSearch();
    clearChain();
    setCommandsEnabled(false);
    startSearch();
    relayoutItems(true, shown_);
    refreshSoftKeys();
}

void GpsDeviceListScreen::setCommandsEnabled(bool enabled) {
    // init makes both commands together, so one check covers both.
    if (select_ != nullptr) {
        select_->setEnabled(enabled);
        searchAgain_->setEnabled(enabled);
    }
}

GpsDeviceEntry* GpsDeviceListScreen::addEntry(std::unique_ptr<GpsDeviceEntry> entry) {
    // The pointer stays valid when the chain grows, since only the owning pointers move and not
    // the entries.
    GpsDeviceEntry* added = entry.get();
    chain_.insert(chain_.begin(), std::move(entry));
    appendItem(added);
    return added;
}

void GpsDeviceListScreen::repaintEntries() { relayoutItems(false, shown_); }

void GpsDeviceListScreen::takeFound(GpsSearchHandOver::Found& found) {
    auto entry = std::make_unique<GpsDeviceEntry>(*this, nextIndex(), toString(found.label),
                                                  toString(found.value));
    entry->address = found.address;
    entry->hasAddress = found.hasAddress;
    (void)addEntry(std::move(entry));
}

// Moves finds from the record to the list on the window thread. Devices are added before the end
// is handled, so the commands come on with the list filled. The two flags let each end be handled
// once per search, however often it is reported.
void GpsDeviceListScreen::drain() {
    // After a stop there is no record, though the timer may still fire.
    if (record_ == nullptr) {
        return;
    }
    GpsSearchHandOver::Taken taken = record_->take();
    for (GpsSearchHandOver::Found& found : taken.found) {
        takeFound(found);
    }
    if (!taken.found.empty()) {
        repaintEntries();
    }
    if (taken.vendorFinished && !vendorFinishedSeen_) {
        vendorFinishedSeen_ = true;
        onVendorFinished();
    }
    if (taken.searchEnded && !searchEnded_) {
        searchEnded_ = true;
        setCommandsEnabled(true);
        refreshSoftKeys();
    }
}

int32_t GpsDeviceListScreen::onTimer(int32_t timerId) {
    (void)timerId;
    drain();
    return 1;
}

void GpsDeviceListScreen::onItemActivated(CdeckItem* item, int32_t xOffset) {
    (void)xOffset;
    // The item is looked up by its address, so null or a row that is not in the chain does
    // nothing.
    for (const std::unique_ptr<GpsDeviceEntry>& entry : chain_) {
        if (entry.get() != item) {
            continue;
        }
        if (entry->label().equals(owner_.textTable().getText(kPlaceholderText))) {
            searchAgain();
        } else {
            deviceChosen(*entry);
        }
        // Leaving at once is needed: a new search destroys the entries that this loop runs over.
        return;
    }
}

void GpsDeviceListScreen::onCommand(Command* command) {
    // Before init both commands are null, and without the null check a null command would match.
    if (command != nullptr && command == select_.get()) {
        onItemActivated(focusedItem(), 0);
        return;
    }
    if (command != nullptr && command == searchAgain_.get()) {
        searchAgain();
        return;
    }
    ListScreen::onCommand(command);
}

void GpsDeviceListScreen::goBack() {
    stopSearch();
    clearChain();
    timer_.reset();
    (void)owner_.goBack(1);
    if (returnDepth_ == 1) {
        owner_.setSessionFlag(false, 0);
    }
}

// The setting is stored first, because the position source is rebuilt from it. Kind 1 with address
// 12345 is stored as "112345".
void GpsDeviceListScreen::storeChoice(const GpsDeviceEntry& entry) {
    owner_.storeGpsSetting(String(String(sourceKind()), entry.value));
    owner_.setSessionFlag(true, 0);
    (void)owner_.goBack(returnDepth_);
}

}  // namespace kelvor
