#pragma once
// The game manager's fixed-rate ticks as the layers below it read them: the
// manager writes them at the start of each frame's work, effects and HUD
// sampling read them. Outside a game (tests, tools) they stay as set.
namespace game {

struct GameTicks {
    /// True in frames in which the ten-per-second tick fired.
    static inline bool tick10 = false;
};

}  // namespace game
