#pragma once
// A piecewise-linear function of one float, given by keys (time, value) in
// ascending time. Outside the keys it holds the end values.
#include <nlohmann/json_fwd.hpp>
#include <vector>

namespace game {

class Curve {
  public:
    struct Key {
        float time = 0.0f;
        float value = 0.0f;
    };
    Curve() = default;
    explicit Curve(std::vector<Key> keys);

    /// 0 without keys.
    float Evaluate(float t) const;
    const std::vector<Key>& keys() const { return mKeys; }
    /// Reads [[t, v], ...]; false (curve unchanged) when the shape is wrong.
    bool read(const nlohmann::json& j);

  private:
    std::vector<Key> mKeys;
};

}  // namespace game
