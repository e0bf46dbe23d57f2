// The pairs' key order: sorting (key, place) records must leave the items in exactly
// the order sorting the items by key does, equal keys included, and a kept order must
// be the one a fresh sort would give.
#include "engine/physics/detail/key_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

using eng::physics_detail::KeyOrder;

namespace {

struct Item {
    uint64_t key;
    int tag;  // where it was found: tells equal keys apart
};

// The order the pairs were put in before: a sort of the items themselves.
std::vector<int> sortedTags(std::vector<Item> items) {
    std::sort(items.begin(), items.end(),
              [](const Item& x, const Item& y) { return x.key < y.key; });
    std::vector<int> tags;
    for (const Item& it : items) tags.push_back(it.tag);
    return tags;
}

std::vector<int> orderedTags(KeyOrder& order, const std::vector<Item>& items, bool& inPlace) {
    inPlace = order.sort(items.size(), [&](size_t k) { return items[k].key; });
    std::vector<int> tags;
    if (inPlace) {
        for (const Item& it : items) tags.push_back(it.tag);
    } else {
        for (const KeyOrder::Entry& e : order.sorted()) tags.push_back(items[e.index].tag);
    }
    return tags;
}

std::vector<Item> makeItems(size_t n, uint64_t keyRange, std::mt19937_64& rng) {
    std::vector<Item> items;
    for (size_t i = 0; i < n; ++i) items.push_back({rng() % keyRange, static_cast<int>(i)});
    return items;
}

}  // namespace

TEST(KeyOrder, SameOrderAsSortingTheItems) {
    // Sizes on both sides of the sort's insertion-sort threshold, keys from all distinct
    // to a handful repeated many times.
    const size_t sizes[] = {0, 1, 2, 5, 16, 17, 40, 57, 130, 600};
    const uint64_t ranges[] = {3, 20, 1000, ~0ull};
    std::mt19937_64 rng(18);
    for (size_t n : sizes) {
        for (uint64_t range : ranges) {
            for (int round = 0; round < 4; ++round) {
                std::vector<Item> items = makeItems(n, range, rng);
                if (round == 1)  // already in order, repeats and all
                    std::sort(items.begin(), items.end(),
                              [](const Item& x, const Item& y) { return x.key < y.key; });
                if (round == 2)
                    std::sort(items.begin(), items.end(),
                              [](const Item& x, const Item& y) { return x.key > y.key; });
                KeyOrder order;
                bool inPlace = false;
                EXPECT_EQ(orderedTags(order, items, inPlace), sortedTags(items))
                    << "n " << n << " range " << range << " round " << round;
            }
        }
    }
}

TEST(KeyOrder, InPlaceOnlyForUniqueKeysInOrder) {
    struct Case {
        std::vector<uint64_t> keys;
        bool inPlace;
    };
    const Case cases[] = {
        {{}, true},      {{7}, true},           {{1, 2, 3}, true},  {{1, 3, 2}, false},
        {{1, 1}, false}, {{1, 2, 2, 3}, false}, {{3, 2, 1}, false},
    };
    for (const Case& c : cases) {
        std::vector<Item> items;
        for (uint64_t k : c.keys) items.push_back({k, static_cast<int>(items.size())});
        KeyOrder order;
        bool inPlace = false;
        EXPECT_EQ(orderedTags(order, items, inPlace), sortedTags(items));
        EXPECT_EQ(inPlace, c.inPlace) << "keys " << c.keys.size();
    }
}

TEST(KeyOrder, KeptOrderMatchesAFreshSort) {
    // Step after step the same keys, then one more, then one fewer, then a swap: each
    // answer must be the one a fresh sort of that step's items gives.
    std::mt19937_64 rng(5);
    std::vector<Item> items = makeItems(57, 12, rng);
    KeyOrder order;
    for (int step = 0; step < 8; ++step) {
        if (step == 3) items.push_back({4, 1000});
        if (step == 5) items.erase(items.begin() + 10);
        if (step == 6) std::swap(items[0], items[30]);
        for (size_t i = 0; i < items.size(); ++i) items[i].tag = static_cast<int>(100 * step + i);
        bool inPlace = false;
        EXPECT_EQ(orderedTags(order, items, inPlace), sortedTags(items)) << "step " << step;
    }
}
