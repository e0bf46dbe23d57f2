#pragma once
// The mix rendered into memory instead of a sound card (OpenAL Soft's loopback
// device): headless, and sample for sample the same on every run that plays
// the same frames. For measuring the game's real mix and for tests.
#include <functional>
#include <string>

namespace eng::audio {

/// Replaces the installed backend with an in-memory device at `frequency` Hz
/// (stereo float). False, and the null backend, when loopback is unavailable.
bool installLoopback(int frequency);
/// Renders the next `frames` stereo frames (interleaved, 2 x frames floats);
/// zeros when no loopback device is installed.
void renderLoopback(float* out, int frames);
/// Mutes every voice whose clip name `keep` turns down (an empty function keeps
/// all): one kind of sound measured inside the real mix, the rest still playing.
void setClipFilter(std::function<bool(const std::string& clipName)> keep);

}  // namespace eng::audio
