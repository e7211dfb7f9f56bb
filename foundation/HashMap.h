#pragma once
// Chained hash map shared by the text-keyed maps and IntMap: a new entry goes to the head of its
// bucket's chain, and the bucket array grows to 2n + 1 once 3 x entries >= 2 x buckets.
// KeyPolicy gives bucket(key, divisor), the key's bucket among divisor.count(), and equal(a, b).

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "foundation/BucketDivisor.h"
#include "foundation/String.h"

namespace kelvor {

template <typename Key, typename Value, typename KeyPolicy>
class HashMap {
public:
    static constexpr int32_t kDefaultBuckets = 11;

    // A negative bucket count means 11; 0 leaves the map without buckets until its first put.
    // Lookups of an absent key answer a copy of missing.
    explicit HashMap(int32_t bucketCount = kDefaultBuckets, Value missing = Value{})
        : missing_(std::move(missing)) {
        initBuckets(bucketCount);
    }
    ~HashMap() { clear(); }

    HashMap(const HashMap&) = delete;
    HashMap& operator=(const HashMap&) = delete;
    HashMap(HashMap&& other) noexcept
        : buckets_(std::move(other.buckets_)),
          bucketCount_(std::exchange(other.bucketCount_, 0)),
          divisor_(other.divisor_),
          count_(std::exchange(other.count_, 0)),
          missing_(other.missing_),
          spare_(std::exchange(other.spare_, nullptr)) {}
    HashMap& operator=(HashMap&& other) noexcept {
        if (this != &other) {
            clear();
            buckets_ = std::move(other.buckets_);
            bucketCount_ = std::exchange(other.bucketCount_, 0);
            divisor_ = other.divisor_;
            count_ = std::exchange(other.count_, 0);
            missing_ = other.missing_;
            spare_ = std::exchange(other.spare_, nullptr);
        }
        return *this;
    }

    // The key's value, or a copy of the missing value. A miss hands out no writable state.
    [[nodiscard]] Value get(const Key& key) const {
        const Node* node = findNode(key);
        return node ? node->value : missing_;
    }

    // The key's value slot, which callers may write through; null when the key is absent.
    [[nodiscard]] Value* find(const Key& key) {
        Node* node = findNode(key);
        return node ? &node->value : nullptr;
    }
    [[nodiscard]] const Value* find(const Key& key) const {
        const Node* node = findNode(key);
        return node ? &node->value : nullptr;
    }

    [[nodiscard]] bool contains(const Key& key) const { return findNode(key) != nullptr; }

    // Replaces the value of a present key and answers the old one; otherwise adds the entry
    // (growing first when the count with it reaches two thirds of the buckets) and answers a
    // copy of the missing value.
    Value put(const Key& key, Value value) {
        uint32_t b = 0;
        if (bucketCount_ > 0) {
            b = bucketIndex(key);
            for (Node* node = buckets_[b]; node; node = node->next) {
                if (KeyPolicy::equal(node->key, key)) {
                    Value old = std::move(node->value);
                    node->value = std::move(value);
                    return old;
                }
            }
        }
        ++count_;
        if (3 * static_cast<int64_t>(count_) >= 2 * static_cast<int64_t>(bucketCount_)) {
            rehash(2 * bucketCount_ + 1);
            b = bucketIndex(key);
        }
        if (Node* node = spare_) {
            spare_ = node->next;
            node->key = key;
            node->value = std::move(value);
            node->next = buckets_[b];
            buckets_[b] = node;
        } else {
            buckets_[b] = new Node{key, std::move(value), buckets_[b]};
        }
        return missing_;
    }

    // Moves every node, old bucket by old bucket and along each chain, to the head of its new
    // bucket's chain; only the bucket array is allocated. n not positive means 11.
    void rehash(int32_t n) {
        if (n <= 0) {
            n = kDefaultBuckets;
        }
        auto fresh = std::make_unique<Node*[]>(static_cast<size_t>(n));
        const BucketDivisor divisor(static_cast<uint32_t>(n));
        for (int32_t i = 0; i < bucketCount_; ++i) {
            Node* node = buckets_[i];
            while (node) {
                Node* next = node->next;
                const uint32_t b = KeyPolicy::bucket(node->key, divisor);
                node->next = fresh[b];
                fresh[b] = node;
                node = next;
            }
        }
        buckets_ = std::move(fresh);
        bucketCount_ = n;
        divisor_ = divisor;
    }

    // Deletes every entry; the bucket array and its count stay.
    void clear() {
        for (int32_t i = 0; i < bucketCount_; ++i) {
            Node* node = std::exchange(buckets_[i], nullptr);
            while (node) {
                delete std::exchange(node, node->next);
            }
        }
        while (spare_) {
            delete std::exchange(spare_, spare_->next);
        }
        count_ = 0;
    }

    // Removes every entry as clear does, but keeps their nodes (key and value released) for
    // the next puts: for a small map that is filled and emptied over and over.
    void clearKeepingNodes() {
        for (int32_t i = 0; i < bucketCount_; ++i) {
            Node* node = std::exchange(buckets_[i], nullptr);
            while (node) {
                Node* next = node->next;
                release(node->key);
                release(node->value);
                node->next = spare_;
                spare_ = node;
                node = next;
            }
        }
        count_ = 0;
    }

    // Visits every entry in bucket order, newest first within a bucket: f(key, value).
    template <typename F>
    void forEach(F&& f) {
        for (int32_t i = 0; i < bucketCount_; ++i) {
            for (Node* node = buckets_[i]; node; node = node->next) {
                f(static_cast<const Key&>(node->key), node->value);
            }
        }
    }
    template <typename F>
    void forEach(F&& f) const {
        for (int32_t i = 0; i < bucketCount_; ++i) {
            for (const Node* node = buckets_[i]; node; node = node->next) {
                f(node->key, node->value);
            }
        }
    }

    // The bucket the key belongs in; -1 for a map without buckets.
    [[nodiscard]] int32_t bucketOf(const Key& key) const {
        return bucketCount_ > 0 ? static_cast<int32_t>(bucketIndex(key)) : -1;
    }

    [[nodiscard]] int32_t size() const { return count_; }
    [[nodiscard]] int32_t bucketCount() const { return bucketCount_; }
    [[nodiscard]] const Value& missingValue() const { return missing_; }

private:
    struct Node {
        Key key;
        Value value;
        Node* next;
    };

    // Lets go of what a kept node's key or value holds. A text drops its buffer in one call,
    // where an assignment of an empty one would make, move and destroy a text.
    template <typename T>
    static void release(T& held) {
        if constexpr (std::is_same_v<T, String>) {
            held.StringRep::clear();
        } else {
            held = T();
        }
    }

    void initBuckets(int32_t count) {
        if (count < 0) {
            count = kDefaultBuckets;
        }
        bucketCount_ = count;
        count_ = 0;
        if (count > 0) {
            buckets_ = std::make_unique<Node*[]>(static_cast<size_t>(count));
            divisor_ = BucketDivisor(static_cast<uint32_t>(count));
        }
    }

    [[nodiscard]] uint32_t bucketIndex(const Key& key) const {
        return KeyPolicy::bucket(key, divisor_);
    }

    [[nodiscard]] Node* findNode(const Key& key) const {
        if (bucketCount_ <= 0) {
            return nullptr;
        }
        for (Node* node = buckets_[bucketIndex(key)]; node; node = node->next) {
            if (KeyPolicy::equal(node->key, key)) {
                return node;
            }
        }
        return nullptr;
    }

    std::unique_ptr<Node*[]> buckets_;
    int32_t bucketCount_ = 0;
    BucketDivisor divisor_;
    int32_t count_ = 0;
    Value missing_;
    Node* spare_ = nullptr;
};

}  // namespace kelvor
