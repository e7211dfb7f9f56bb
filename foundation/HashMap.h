#pragma once
// Chained hash map shared by the text-keyed maps and IntMap: a new entry goes to the head of its
// bucket's chain, and the bucket array grows to 2n + 1 once 3 x entries >= 2 x buckets.
// KeyPolicy gives bucket(key, bucketCount) and equal(a, b).

#include <cstdint>
#include <memory>
#include <utility>

namespace kelvor {

template <typename Key, typename Value, typename KeyPolicy>
class HashMap {
public:
    static constexpr int32_t kDefaultBuckets = 11;

    // A negative bucket count means 11; 0 leaves the map without buckets until its first put.
    // Lookups of an absent key answer a copy of missing.
    explicit HashMap(int32_t bucketCount = kDefaultBuckets, Value missing = Value{})
        : m_missing(std::move(missing))
    {
        initBuckets(bucketCount);
    }
    ~HashMap() { clear(); }

    HashMap(const HashMap&) = delete;
    HashMap& operator=(const HashMap&) = delete;
    HashMap(HashMap&& other) noexcept
        : m_buckets(std::move(other.m_buckets)),
          m_bucketCount(std::exchange(other.m_bucketCount, 0)),
          m_count(std::exchange(other.m_count, 0)),
          m_missing(other.m_missing)
    {
    }
    HashMap& operator=(HashMap&& other) noexcept
    {
        if (this != &other) {
            clear();
            m_buckets = std::move(other.m_buckets);
            m_bucketCount = std::exchange(other.m_bucketCount, 0);
            m_count = std::exchange(other.m_count, 0);
            m_missing = other.m_missing;
        }
        return *this;
    }

    // The key's value, or a copy of the missing value. A miss hands out no writable state.
    [[nodiscard]] Value get(const Key& key) const
    {
        const Node* node = findNode(key);
        return node ? node->value : m_missing;
    }

    // The key's value slot, which callers may write through; null when the key is absent.
    [[nodiscard]] Value* find(const Key& key)
    {
        Node* node = findNode(key);
        return node ? &node->value : nullptr;
    }
    [[nodiscard]] const Value* find(const Key& key) const
    {
        const Node* node = findNode(key);
        return node ? &node->value : nullptr;
    }

    [[nodiscard]] bool contains(const Key& key) const { return findNode(key) != nullptr; }

    // Replaces the value of a present key and answers the old one; otherwise adds the entry
    // (growing first when the count with it reaches two thirds of the buckets) and answers a
    // copy of the missing value.
    Value put(const Key& key, Value value)
    {
        if (Node* node = findNode(key)) {
            Value old = std::move(node->value);
            node->value = std::move(value);
            return old;
        }
        ++m_count;
        if (3 * static_cast<int64_t>(m_count) >= 2 * static_cast<int64_t>(m_bucketCount)) {
            rehash(2 * m_bucketCount + 1);
        }
        const uint32_t b = bucketIndex(key);
        m_buckets[b] = new Node{key, std::move(value), m_buckets[b]};
        return m_missing;
    }

    // Moves every node, old bucket by old bucket and along each chain, to the head of its new
    // bucket's chain; only the bucket array is allocated. n not positive means 11.
    void rehash(int32_t n)
    {
        if (n <= 0) {
            n = kDefaultBuckets;
        }
        auto fresh = std::make_unique<Node*[]>(static_cast<size_t>(n));
        for (int32_t i = 0; i < m_bucketCount; ++i) {
            Node* node = m_buckets[i];
            while (node) {
                Node* next = node->next;
                const uint32_t b = KeyPolicy::bucket(node->key, static_cast<uint32_t>(n));
                node->next = fresh[b];
                fresh[b] = node;
                node = next;
            }
        }
        m_buckets = std::move(fresh);
        m_bucketCount = n;
    }

    // Deletes every entry; the bucket array and its count stay.
    void clear()
    {
        for (int32_t i = 0; i < m_bucketCount; ++i) {
            Node* node = std::exchange(m_buckets[i], nullptr);
            while (node) {
                delete std::exchange(node, node->next);
            }
        }
        m_count = 0;
    }

    // Visits every entry in bucket order, newest first within a bucket: f(key, value).
    template <typename F>
    void forEach(F&& f)
    {
        for (int32_t i = 0; i < m_bucketCount; ++i) {
            for (Node* node = m_buckets[i]; node; node = node->next) {
                f(static_cast<const Key&>(node->key), node->value);
            }
        }
    }
    template <typename F>
    void forEach(F&& f) const
    {
        for (int32_t i = 0; i < m_bucketCount; ++i) {
            for (const Node* node = m_buckets[i]; node; node = node->next) {
                f(node->key, node->value);
            }
        }
    }

    // The bucket the key belongs in; -1 for a map without buckets.
    [[nodiscard]] int32_t bucketOf(const Key& key) const
    {
        return m_bucketCount > 0 ? static_cast<int32_t>(bucketIndex(key)) : -1;
    }

    [[nodiscard]] int32_t size() const { return m_count; }
    [[nodiscard]] int32_t bucketCount() const { return m_bucketCount; }
    [[nodiscard]] const Value& missingValue() const { return m_missing; }

private:
    struct Node {
        Key key;
        Value value;
        Node* next;
    };

    void initBuckets(int32_t count)
    {
        if (count < 0) {
            count = kDefaultBuckets;
        }
        m_bucketCount = count;
        m_count = 0;
        if (count > 0) {
            m_buckets = std::make_unique<Node*[]>(static_cast<size_t>(count));
        }
    }

    [[nodiscard]] uint32_t bucketIndex(const Key& key) const
    {
        return KeyPolicy::bucket(key, static_cast<uint32_t>(m_bucketCount));
    }

    [[nodiscard]] Node* findNode(const Key& key) const
    {
        if (m_bucketCount <= 0) {
            return nullptr;
        }
        for (Node* node = m_buckets[bucketIndex(key)]; node; node = node->next) {
            if (KeyPolicy::equal(node->key, key)) {
                return node;
            }
        }
        return nullptr;
    }

    std::unique_ptr<Node*[]> m_buckets;
    int32_t m_bucketCount = 0;
    int32_t m_count = 0;
    Value m_missing;
};

} // namespace kelvor
