// A song as data (tempo, key, instruments, patterns, sections) and the
// sequencer that turns it into a finished, loopable stereo track.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/synth/dsp.h"
#include "tools/synth/sound.h"

namespace synth {

/// A subtractive voice: oscillators, envelope, filter, saturation.
struct Instrument {
    Wave wave = Wave::Saw;
    int unison = 1;            ///< oscillators per note (1..4)
    float detuneCents = 0.0f;  ///< spread of the unison oscillators
    float pulseWidth = 0.5f;
    float attack = 0.005f, decay = 0.2f, sustain = 0.7f, release = 0.1f;
    float cutoff = 6000.0f;  ///< low-pass, Hz
    float resonance = 0.1f;
    float envCutoff = 0.0f;  ///< Hz added at the envelope's peak
    float drive = 0.0f;      ///< 0 clean; higher saturates
    float gain = 0.2f;
    float pan = 0.0f;      ///< -1 left .. 1 right
    float width = 0.0f;    ///< stereo spread of the unison oscillators
    float reverb = 0.15f;  ///< send to the reverb
    float echo = 0.0f;     ///< send to the tempo echo
    float vibrato = 0.0f;  ///< cents
    float vibratoRate = 5.0f;
    float octaveUp = 0.0f;  ///< sine an octave up (bell / electric piano shine)
    float sub = 0.0f;       ///< sine an octave down
};

/// Tuning of the drum voices.
struct DrumKit {
    float kickHz = 48.0f, kickSweep = 110.0f, kickDecay = 0.28f, kickGain = 0.9f;
    float snareHz = 190.0f, snareTone = 0.35f, snareNoiseHz = 2000.0f, snareDecay = 0.14f,
          snareGain = 0.5f;
    float hatHz = 7500.0f, hatDecay = 0.035f, openDecay = 0.2f, hatGain = 0.18f;
    float crashGain = 0.12f;
    int noiseHold = 1;  ///< >1 holds each noise value: a grainy 8-bit hiss
    float reverb = 0.08f;
};

/// A run of bars with the same arrangement.
struct Section {
    int bars = 8;
    std::vector<int> chords;  ///< scale degree per bar, cycled
    int melody = -1;          ///< motif number, -1 for no lead
    int variant = 0;          ///< changes the phrase endings of a repeated motif
    bool pad = true, bass = true, arp = false;
    int drums = 2;     ///< 0 none, 1 kick and hats, 2 full kit, 3 hats only
    bool fill = true;  ///< snare run into the next section
};

/// Everything that makes one track.
struct Song {
    std::string name;
    float bpm = 120.0f;
    int root = 60;  ///< MIDI note of the key's tonic (middle octave)
    std::array<int, 7> scale{0, 2, 4, 5, 7, 9, 11};
    float swing = 0.0f;     ///< 0..0.5 of a sixteenth, on the off sixteenths
    bool sevenths = false;  ///< add the seventh to pad chords
    bool power = false;     ///< pad plays root, fifth and octave from `padCentre` up
    uint32_t seed = 1;
    Instrument pad, bass, lead, arp;
    DrumKit kit;
    // 16 steps per bar; pad: 'x' chord, '-' hold, '.' rest.
    std::string padRhythm = "x---------------";
    // 'R' root, 'O' octave, '5' fifth, '3' third, '-' hold, '.' rest.
    std::string bassRhythm = "R-------R-------";
    // Digits pick chord tones from the bottom, '.' rest.
    std::string arpRhythm = "0123012301230123";
    // 32 steps (two bars): 'x' note, '-' hold, '.' rest.
    std::string melodyRhythm = "x-x-x---x-x-x---x-x-x---x-------";
    // Drum steps: 'x' hit, 'o' soft hit, '.' nothing.
    std::string kick = "x...x...x...x...", snare = "....x.......x...", hat = "x.x.x.x.x.x.x.x.",
                open = "................";
    int padCentre = 62, bassRoot = 36, leadRoot = 72, arpCentre = 72;
    float reverbSize = 0.6f, reverbDamp = 0.4f, reverbReturn = 0.5f;
    float echoBeats = 0.75f, echoFeedback = 0.35f;
    float rmsDb = -20.0f;
    /// Level of each part (pad, bass, lead, arp, drums), set when balancing the mix.
    std::array<float, 5> partGain{1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    bool mastered = true;  ///< off leaves the raw mix (for balancing the parts)
    std::vector<Section> sections;
};

/// Length of the song's loop in frames (whole bars).
size_t loopFrames(const Song& song);
/// Renders, wraps the tails into the start and masters: a stereo loop of `loopFrames`.
Sound renderSong(const Song& song);

}  // namespace synth
