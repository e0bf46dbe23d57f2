#pragma once
// The game's own mix of a race, rendered into memory: the real game (menus,
// race, traffic, autopilot, headless physics) with its sound on OpenAL's
// loopback device, one stereo block per fixed frame, so the same settings give
// the same samples on every run. For the mix benchmark and the mix test.
#include <functional>
#include <string>
#include <vector>

namespace app {

struct RaceMixSettings {
    int road = 0;           ///< 0..4
    int density = 2;        ///< 0 Low, 1 Normal, 2 High
    bool oneWay = false;    ///< two-way traffic unless set
    double seconds = 30.0;  ///< of race recorded, from the race scene's first frame
    unsigned seed = 7;
    int frequency = 48000;  ///< a multiple of 60: one frame of 1/60 s is a whole block
    /// Plays only the clips it keeps (all when empty); the game runs the same.
    std::function<bool(const std::string& clipName)> keep;
    /// Where the run's throw-away preferences and script go.
    std::string workDir = "/tmp";
};

struct RaceMix {
    bool ok = false;
    std::string error;
    int frequency = 0;
    std::vector<float> samples;  ///< interleaved stereo, the race only
    double distance = 0.0;       ///< metres driven by the player's car
    int trafficPool = 0;
};

/// Runs the whole game once in this process and returns the race's mix.
RaceMix renderRaceMix(const RaceMixSettings& settings);

/// Writes interleaved stereo float samples as a 16-bit WAV file.
bool writeStereoWav(const std::string& file, const std::vector<float>& samples, int frequency);

}  // namespace app
