// The game's six music tracks, as song descriptions.
#pragma once

#include <vector>

#include "tools/synth/song.h"

namespace synth {

/// music0 .. music5, in order.
std::vector<Song> musicTracks();

}  // namespace synth
