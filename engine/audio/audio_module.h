#pragma once
// Entry point of the audio module.

namespace eng::audio {

/// Registers the clip loaders and the components and adds the audio system.
/// Opens the default OpenAL device unless `nullBackend`; when none opens it logs
/// one line and runs on the null backend, which keeps all state silently.
void install(bool nullBackend);
/// Stops every sound, closes the device and removes the system.
void shutdown();
/// True when no device is in use (headless, or none could be opened).
bool usingNullBackend();

}  // namespace eng::audio
