// The game's sound effects: menu sounds, signals, and the driving sounds.
#pragma once

#include <string>
#include <vector>

#include "tools/synth/sound.h"

namespace synth {

/// One generated effect: its file name under Sounds/ (no extension) and whether it loops.
struct Effect {
    std::string name;
    bool loop = false;
    Sound sound;
};

/// Every effect, rendered (mono).
std::vector<Effect> soundEffects();

}  // namespace synth
