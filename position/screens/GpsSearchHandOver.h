#pragma once
// What a device search hands over to its screen: the devices found (copies), whether the
// search has ended and whether the vendor library finished, and the stop request. The search
// thread (or the vendor library's thread) adds under the record's own lock; the window thread
// takes them out under it. The record is shared by both sides and freed by whichever lets go
// last, so that leaving a screen never waits for its search.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace kelvor {

class GpsSearchHandOver {
public:
    struct Found {
        std::u16string label;
        std::u16string value;
        std::array<uint8_t, 6> address{};
        bool hasAddress = false;
    };
    struct Taken {
        std::vector<Found> found;
        bool searchEnded = false;
        bool vendorFinished = false;
    };

    // False (nothing kept) once the screen asked the search to stop.
    bool add(Found found) {
        if (stopRequested()) {
            return false;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        found_.push_back(std::move(found));
        return true;
    }
    void endSearch() {
        std::lock_guard<std::mutex> lock(mutex_);
        searchEnded_ = true;
    }
    void finishVendorSearch() {
        std::lock_guard<std::mutex> lock(mutex_);
        vendorFinished_ = true;
    }
    // What came since the last take; the flags stay set once set.
    Taken take() {
        std::lock_guard<std::mutex> lock(mutex_);
        Taken taken;
        taken.found.swap(found_);
        taken.searchEnded = searchEnded_;
        taken.vendorFinished = vendorFinished_;
        return taken;
    }
    void requestStop() { stop_.store(true); }
    bool stopRequested() const { return stop_.load(); }

private:
    std::mutex mutex_;
    std::vector<Found> found_;
    bool searchEnded_ = false;
    bool vendorFinished_ = false;
    std::atomic<bool> stop_{false};
};

}  // namespace kelvor
