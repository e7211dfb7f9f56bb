/*
 * Owns session items up to a capacity fixed at construction. add refuses null pointers, so
 * countMarked can dereference stored items unchecked, and pointers from itemAt last until
 * clearItems or destruction.
 */
#include "guidance/SessionItemGroup.h"

#include <algorithm>
#include <utility>

namespace kelvor {

SessionItemGroup::SessionItemGroup(uint8_t a, uint8_t b, String text1, String text2,
                                   int32_t capacity)
    : a_(a),
      b_(b),
      text1_(std::move(text1)),
      text2_(std::move(text2)),
      capacity_(std::clamp(capacity, 0, kMaxCapacity)) {
    // Reserving the clamped capacity spares add a reallocation: 300 becomes 255, a negative value
    // 0.
    items_.reserve(static_cast<size_t>(capacity_));
}

SessionItemGroup::~SessionItemGroup() { clearItems(); }

bool SessionItemGroup::add(std::unique_ptr<SessionItem>&& item) {
    // Both tests come before the move, so a refused pointer is left untouched.
    if (!item || count() >= capacity_) {
        return false;
    }
    items_.push_back(std::move(item));
    return true;
}

int32_t SessionItemGroup::countMarked() const {
    return static_cast<int32_t>(
        std::count_if(items_.begin(), items_.end(),
                      [](const std::unique_ptr<SessionItem>& item) { return item->isMarked(); }));
}

void SessionItemGroup::clearItems() { items_.clear(); }

const SessionItem* SessionItemGroup::itemAt(int32_t i) const {
    return i >= 0 && i < count() ? items_[static_cast<size_t>(i)].get() : nullptr;
}

}  // namespace kelvor
