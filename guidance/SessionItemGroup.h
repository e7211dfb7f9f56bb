#pragma once
// A group of session items that the server hands the navigation session: two bytes, two texts
// and up to a fixed number of owned items.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/String.h"
#include "guidance/SessionItem.h"

namespace kelvor {

class SessionItemGroup {
public:
    // The number of items travels in a byte.
    static constexpr int32_t kMaxCapacity = 255;

    // An empty group that takes up to capacity items (0..255).
    SessionItemGroup(uint8_t a, uint8_t b, String text1, String text2, int32_t capacity);
    ~SessionItemGroup();
    SessionItemGroup(const SessionItemGroup&) = delete;
    SessionItemGroup& operator=(const SessionItemGroup&) = delete;

    // Takes the item; false for no item or a full group (the item stays the caller's, the
    // group unchanged).
    bool add(std::unique_ptr<SessionItem>&& item);
    // Items whose mark is set.
    int32_t countMarked() const;
    // Destroys every item.
    void clearItems();

    uint8_t a() const { return a_; }
    uint8_t b() const { return b_; }
    const String& text1() const { return text1_; }
    const String& text2() const { return text2_; }
    int32_t capacity() const { return capacity_; }
    int32_t count() const { return static_cast<int32_t>(items_.size()); }
    // Item i; null outside [0, count).
    const SessionItem* itemAt(int32_t i) const;

private:
    uint8_t a_;
    uint8_t b_;
    String text1_;
    String text2_;
    std::vector<std::unique_ptr<SessionItem>> items_;
    int32_t capacity_;
};

}  // namespace kelvor
