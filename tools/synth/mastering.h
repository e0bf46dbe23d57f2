// Turning a raw render into a finished, loopable file, and measuring it.
#pragma once

#include <cstddef>

#include "tools/synth/sound.h"

namespace synth {

/// Folds everything past `loopFrames` (reverb and release tails) back onto the
/// start and truncates, so the file loops as if it had always been playing.
void wrapTail(Sound& sound, size_t loopFrames);
/// Loops an uncorrelated texture (noise beds): keeps `loopFrames`, blending the
/// material after the loop point into the start with an equal-power fade.
void crossfadeLoop(Sound& sound, size_t loopFrames, size_t fadeFrames);
/// Scales to `rmsDb` (dBFS) and bends peaks so none passes `ceilingDb`.
void master(Sound& sound, float rmsDb, float ceilingDb);
/// Compresses everything above `thresholdDb` (relative to the sound's peak) by
/// `ratio`, with a peak follower of the given attack and release: raises the
/// body of a sharp sound (a crash, a bang) relative to its first transient.
void compress(Sound& sound, float thresholdDb, float ratio, float attackSeconds,
              float releaseSeconds);
/// Scales so the highest peak sits at `peakDb` (for short effects).
void normalisePeak(Sound& sound, float peakDb);
/// Short fades at both ends of a one-shot effect so it starts and stops on silence.
void fadeEdges(Sound& sound, float inSeconds, float outSeconds);

/// Levels of a sound, in dBFS where it says so.
struct LevelStats {
    float peakDb = -120.0f;
    float rmsDb = -120.0f;
    float dcOffset = 0.0f;     ///< mean sample value, worst channel
    float seamJump = 0.0f;     ///< |last - first| sample across the loop point, worst channel
    float typicalStep = 0.0f;  ///< 99.9th percentile of |x[i+1] - x[i]| inside the sound
    size_t clipped = 0;        ///< samples at or beyond full scale
    double seconds = 0.0;
};

/// Measures `sound` at the synthesiser's rate.
LevelStats analyse(const Sound& sound);

/// dB of a linear amplitude.
float toDb(float amplitude);

}  // namespace synth
