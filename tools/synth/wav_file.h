// 16-bit PCM WAV encoding and decoding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/synth/sound.h"

namespace synth {

/// The bytes of a 16-bit PCM WAV file of `sound` at `rate` Hz (rounded, clamped).
std::vector<uint8_t> encodeWav(const Sound& sound, int rate);
/// Writes `sound` to `path`; false (with a log line) when the file cannot be written.
bool writeWav(const std::string& path, const Sound& sound, int rate);
/// Parses a 16-bit PCM WAV; false on a damaged or unsupported file.
bool decodeWav(const std::vector<uint8_t>& bytes, Sound& out, int& rate);

}  // namespace synth
