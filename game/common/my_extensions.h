#pragma once
// In-place list shuffle drawing from the engine's random generator.
#include <utility>

#include "engine/core/random.h"

namespace game {

class MyExtensions {
  public:
    /// Fisher-Yates from the end; lists of 0 or 1 element draw nothing.
    template <class List>
    static void Shuffle(List& list) {
        int n = static_cast<int>(list.size());
        while (n > 1) {
            int k = eng::Random::range(0, n);
            --n;
            using std::swap;
            swap(list[k], list[n]);
        }
    }
};

}  // namespace game
