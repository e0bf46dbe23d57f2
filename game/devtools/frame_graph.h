#pragma once
// Frame-time graph for the developer tools: the last 240 frames as stacked
// bars (fixed steps, physics, update, draw, the rest of the frame) from the
// engine's own timers, with 60 and 30 fps guide lines and the means of the
// last second.
#include <array>

#include "engine/core/engine.h"

namespace game {

class FrameGraph {
  public:
    static constexpr int kFrames = 240;

    /// One frame: the engine's split and the real time since the previous frame (ms).
    void record(const eng::FrameTimings& t, float frameMs);
    /// Queues the graph at the bottom left of the screen (overlay pass).
    void draw() const;
    void clear();

    int count() const { return mCount; }
    /// Mean over the last `n` recorded frames (fewer when fewer are recorded).
    eng::FrameTimings mean(int n, float* frameMs = nullptr) const;

  private:
    struct Sample {
        eng::FrameTimings t;
        float frameMs = 0.0f;
    };
    std::array<Sample, kFrames> mSamples{};
    int mNext = 0;
    int mCount = 0;
};

}  // namespace game
