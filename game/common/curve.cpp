/*
 * Evaluates a keyed curve by linear interpolation and loads it from JSON. Keys pass through the
 * sorting constructor, so the lookup can rely on ascending times.
 */
#include "game/common/curve.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace game {

Curve::Curve(std::vector<Key> keys) : mKeys(std::move(keys)) {
    // Stable, so keys with equal times keep their given order, which decides the value on each
    // side of a jump.
    std::stable_sort(mKeys.begin(), mKeys.end(),
                     [](const Key& a, const Key& b) { return a.time < b.time; });
}

float Curve::Evaluate(float t) const {
    if (mKeys.empty()) return 0.0f;
    if (t <= mKeys.front().time) return mKeys.front().value;
    if (t >= mKeys.back().time) return mKeys.back().value;
    for (size_t i = 1; i < mKeys.size(); ++i) {
        const Key& b = mKeys[i];
        if (t <= b.time) {
            const Key& a = mKeys[i - 1];
            float span = b.time - a.time;
            if (span <= 0.0f) return b.value;
            // With keys (0, 0) and (10, 1), t = 2.5 gives 0.25.
            return a.value + (b.value - a.value) * ((t - a.time) / span);
        }
    }
    // A NaN t fails every comparison above and ends here.
    return mKeys.back().value;
}

bool Curve::read(const nlohmann::json& j) {
    if (!j.is_array()) return false;
    std::vector<Key> keys;
    for (auto& k : j) {
        if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !k[1].is_number()) return false;
        keys.push_back({k[0].get<float>(), k[1].get<float>()});
    }
    *this = Curve(std::move(keys));
    return true;
}

}  // namespace game
