#pragma once
// The order of a step's pairs by key, as sorting the pairs themselves would give it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng::physics_detail {

/// Sorts (key, place) records rather than the items: std::sort's moves follow from its
/// comparisons alone, so the places come out in exactly the order a sort of the items
/// by key would leave them, equal keys included. The same keys in the same order as
/// last time would sort the same way again: that order is kept.
class KeyOrder {
  public:
    struct Entry {
        uint64_t key;
        size_t index;
    };

    void reserve(size_t n) {
        mFound.reserve(n);
        mSorted.reserve(n);
    }

    /// Orders the keys keyAt(0) .. keyAt(n - 1) (see sorted()). True when that leaves
    /// them where they are with no key twice: nothing to move or merge.
    template <class KeyAt>
    bool sort(size_t n, KeyAt keyAt) {
        bool same = n == mFound.size();
        for (size_t k = 0; same && k < n; ++k) same = mFound[k] == keyAt(k);
        if (same) return mInPlace;
        mFound.resize(n);
        mSorted.resize(n);
        for (size_t k = 0; k < n; ++k) {
            mFound[k] = keyAt(k);
            mSorted[k] = {mFound[k], k};
        }
        std::sort(mSorted.begin(), mSorted.end(),
                  [](const Entry& x, const Entry& y) { return x.key < y.key; });
        mInPlace = true;
        for (size_t k = 0; k < n && mInPlace; ++k)
            mInPlace = mSorted[k].index == k && (k == 0 || mSorted[k - 1].key != mSorted[k].key);
        return mInPlace;
    }

    /// The keys of the last sort in order, with the places they were found at.
    const std::vector<Entry>& sorted() const { return mSorted; }

  private:
    std::vector<uint64_t> mFound;  // the keys as they were found
    std::vector<Entry> mSorted;
    bool mInPlace = true;
};

}  // namespace eng::physics_detail
