/*
 * Describes the game's music as data: each builder fills a fresh Song with tempo, key,
 * instruments, drum kit, step patterns and mix, then lists the sections that the song goes
 * through. Nothing is rendered here, and the builders share only the constant scales, so one track
 * can be changed without touching another. Settings that a builder leaves out keep the defaults of
 * Song. sec packs the settings of one section, and musicTracks runs the builders in order.
 */
#include "tools/synth/tracks.h"

namespace synth {

namespace {

// Semitones above the root for the seven scale steps. The chord lists below hold zero-based steps
// from 0 to 6: in D major, 5 means 9 semitones up, a chord on B.
constexpr std::array<int, 7> kMajor{0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> kMinor{0, 2, 3, 5, 7, 8, 10};
// Natural minor with the sixth step raised from 8 to 9 semitones, which turns the chord on step 3
// from minor to major.
constexpr std::array<int, 7> kDorian{0, 2, 3, 5, 7, 9, 10};

// Takes the chord list by value, so a builder can pass the same list to several sections and the
// move empties only the copy. The calls below use -1 to 2 for `melody` and 0 to 3 for `drums`. The
// three flags in a row are easily swapped, as the compiler can't tell them apart. Changing `fill`
// means spelling out `variant` too, hence the `0, false` that ends each song's last section.
Section sec(int bars, std::vector<int> chords, int melody, int drums, bool pad, bool bass, bool arp,
            int variant = 0, bool fill = true) {
    Section s;
    s.bars = bars;
    s.chords = std::move(chords);
    s.melody = melody;
    s.drums = drums;
    s.pad = pad;
    s.bass = bass;
    s.arp = arp;
    s.variant = variant;
    s.fill = fill;
    return s;
}

// Menu: relaxed, warm pads and an electric-piano line, soft swung beat.
Song menuChill() {
    Song s;
    s.name = "music0";
    s.bpm = 92.0f;
    // Pitches are MIDI note numbers; 62 is the D above middle C. In every song bassRoot is root -
    // 24 and leadRoot is root + 12 (here 38 and 74), so a change of key has to move all three, and
    // the pad and arp centres with them.
    s.root = 62;  // D major
    s.scale = kMajor;
    s.swing = 0.18f;
    s.sevenths = true;
    s.seed = 11;
    // Designated initialisers have to follow the order in which the fields are declared, or the
    // code won't compile. Fields left out, such as resonance here, get the type's defaults.
    s.pad = {.unison = 3,
             .detuneCents = 10.0f,
             .attack = 0.5f,
             .decay = 0.8f,
             .sustain = 0.8f,
             .release = 1.2f,
             .cutoff = 900.0f,
             .envCutoff = 200.0f,
             .gain = 0.06f,
             .width = 0.7f,
             .reverb = 0.45f};
    s.bass = {.wave = Wave::Triangle,
              .decay = 0.5f,
              .sustain = 0.6f,
              .release = 0.12f,
              .cutoff = 700.0f,
              .resonance = 0.05f,
              .gain = 0.38f,
              .reverb = 0.05f};
    // A sine that fades over a long decay to a low sustain gives the struck, ringing tone of an
    // electric piano.
    s.lead = {.wave = Wave::Sine,
              .attack = 0.003f,
              .decay = 1.4f,
              .sustain = 0.1f,
              .release = 0.4f,
              .cutoff = 5000.0f,
              .resonance = 0.0f,
              .drive = 0.4f,
              .gain = 0.26f,
              .pan = -0.1f,
              .reverb = 0.3f,
              .echo = 0.22f};
    // Has to come after the braces: assigning s.lead replaces the whole instrument and would reset
    // this field.
    s.lead.octaveUp = 0.25f;
    s.arp = {.wave = Wave::Pulse,
             .pulseWidth = 0.3f,
             .attack = 0.004f,
             .decay = 0.3f,
             .sustain = 0.0f,
             .cutoff = 1400.0f,
             .envCutoff = 800.0f,
             .gain = 0.07f,
             .pan = 0.35f,
             .reverb = 0.3f,
             .echo = 0.35f};
    s.kit.kickGain = 0.75f;
    s.kit.snareGain = 0.32f;
    s.kit.snareHz = 240.0f;
    s.kit.snareDecay = 0.1f;
    s.kit.hatGain = 0.1f;
    s.kit.crashGain = 0.06f;
    s.kit.reverb = 0.15f;
    // One character is a sixteenth note and 16 make a bar. A dash holds the note, a dot is a rest,
    // and R, O and 5 are root, octave and fifth. Here the root lasts 8 steps, returns for 2, rests
    // for 1, then the fifth lasts 5.
    s.bassRhythm = "R-------R-.5----";
    s.arpRhythm = "0.1.2.3.0.1.2.3.";
    // Melody rhythms span two bars, so they need 32 characters. This one starts 9 notes and holds
    // the last for 8 steps, which closes the phrase.
    s.melodyRhythm = "x---x-x-x-----x-x---x-x-x-------";
    s.kick = "x......x..x.....";
    s.snare = "....x.......x...";
    s.hat = "x.x.x.x.x.x.x.xo";
    s.padCentre = 64;
    s.bassRoot = 38;
    s.leadRoot = 74;
    s.arpCentre = 76;
    s.reverbSize = 0.75f;
    // Three quarters of a beat is three sixteenths, so the first repeat lands off the beat: 0.75 *
    // 60 / 92 is about 0.49 s.
    s.echoBeats = 0.75f;
    s.rmsDb = -22.0f;
    // Chord roots are D, B, G, A and G, F sharp, E, A. Both lists end on step 4, the fifth of the
    // key, which pulls back to the home chord.
    const std::vector<int> a{0, 5, 3, 4}, b{3, 2, 1, 4};
    // Balances whole parts, separately from the gain inside each instrument. The drums stay at 1.0
    // in every song, so they are the reference for the other four.
    s.partGain = {2.23f, 1.42f, 1.98f, 3.07f, 1.0f};  // pad, bass, lead, arp, drums
    // Melody 0 comes back with variant 1 on its second pass; the later songs number their repeats
    // the same way. The 36 bars of 4 beats take about 94 s at 92 bpm.
    s.sections = {sec(4, a, -1, 3, true, false, true), sec(8, a, 0, 2, true, true, false),
                  sec(8, b, 1, 2, true, true, true), sec(8, a, 0, 2, true, true, true, 1),
                  sec(8, b, -1, 1, true, true, true, 0, false)};
    return s;
}

// Driving synth-pop: four-on-the-floor, octave bass, bright square lead.
Song synthPop() {
    Song s;
    s.name = "music1";
    s.bpm = 118.0f;
    s.root = 57;  // A minor
    s.scale = kMinor;
    s.seed = 23;
    s.pad = {.unison = 3,
             .detuneCents = 14.0f,
             .attack = 0.05f,
             .decay = 0.6f,
             .release = 0.3f,
             .cutoff = 1600.0f,
             .envCutoff = 600.0f,
             .gain = 0.055f,
             .width = 0.8f,
             .reverb = 0.3f};
    s.bass = {.attack = 0.003f,
              .decay = 0.15f,
              .sustain = 0.35f,
              .release = 0.06f,
              .cutoff = 380.0f,
              .resonance = 0.3f,
              .envCutoff = 1400.0f,
              .gain = 0.3f,
              .reverb = 0.0f};
    s.bass.sub = 0.4f;
    s.lead = {.wave = Wave::Square,
              .attack = 0.01f,
              .decay = 0.3f,
              .sustain = 0.65f,
              .release = 0.2f,
              .cutoff = 3200.0f,
              .resonance = 0.15f,
              .envCutoff = 800.0f,
              .gain = 0.13f,
              .pan = 0.1f,
              .reverb = 0.25f,
              .echo = 0.28f};
    s.lead.vibrato = 14.0f;
    // Notes fade out over 0.14 s, close to one sixteenth at 118 bpm (0.127 s), so the unbroken run
    // in arpRhythm stays distinct.
    s.arp = {.attack = 0.002f,
             .decay = 0.14f,
             .sustain = 0.0f,
             .release = 0.06f,
             .cutoff = 1800.0f,
             .resonance = 0.2f,
             .envCutoff = 2200.0f,
             .gain = 0.07f,
             .pan = -0.4f,
             .reverb = 0.2f,
             .echo = 0.3f};
    s.kit.kickGain = 0.95f;
    s.kit.snareGain = 0.45f;
    s.kit.hatGain = 0.14f;
    s.bassRhythm = "R-O-R-O-R-O-R-O-";
    s.padRhythm = "x-------x-------";
    s.arpRhythm = "0123012301230123";
    s.melodyRhythm = "x-x-x---x-x-x-x-x-----x-x-------";
    s.kick = "x...x...x...x...";
    s.snare = "....x.......x...";
    s.hat = "xoxoxoxoxoxoxoxo";
    // Open hats fall on steps 2, 6, 10 and 14, midway between the kicks on 0, 4, 8 and 12.
    s.open = "..x...x...x...x.";
    s.padCentre = 62;
    s.bassRoot = 33;
    s.leadRoot = 69;
    s.arpCentre = 76;
    s.reverbSize = 0.55f;
    s.echoBeats = 0.75f;
    // Chord roots are A, F, C, G and D, A, F, G. Both lists end on G, a whole tone below the home
    // chord.
    const std::vector<int> a{0, 5, 2, 6}, b{3, 0, 5, 6};
    s.partGain = {3.16f, 2.83f, 2.69f, 6.14f, 1.0f};  // pad, bass, lead, arp, drums
    // The fifth section is a breakdown: 4 bars without bass, before melody 0 returns as variant 2.
    // The 44 bars take about 89 s.
    s.sections = {sec(4, a, -1, 1, true, true, true),          sec(8, a, 0, 2, true, true, false),
                  sec(8, a, 0, 2, true, true, true, 1),        sec(8, b, 1, 2, true, true, false),
                  sec(4, b, -1, 3, true, false, true),         sec(8, a, 0, 2, true, true, true, 2),
                  sec(4, a, -1, 1, true, true, true, 0, false)};
    return s;
}

// Upbeat chiptune: pulse waves, fast arpeggios, triangle bass, grainy noise drums.
Song chiptune() {
    Song s;
    s.name = "music2";
    s.bpm = 140.0f;
    s.root = 65;  // F major
    s.scale = kMajor;
    s.seed = 37;
    // With no sustain the chords die away in 0.12 s, so this pad plays short stabs, placed between
    // the beats by padRhythm.
    s.pad = {.wave = Wave::Pulse,
             .attack = 0.002f,
             .decay = 0.12f,
             .sustain = 0.0f,
             .release = 0.05f,
             .resonance = 0.0f,
             .gain = 0.035f,
             .reverb = 0.1f};
    // A triangle has weak overtones, so a cutoff this high leaves it practically unfiltered.
    s.bass = {.wave = Wave::Triangle,
              .attack = 0.002f,
              .decay = 0.1f,
              .sustain = 0.8f,
              .release = 0.03f,
              .cutoff = 8000.0f,
              .resonance = 0.0f,
              .gain = 0.42f,
              .reverb = 0.0f};
    s.lead = {.wave = Wave::Pulse,
              .pulseWidth = 0.25f,
              .attack = 0.002f,
              .decay = 0.12f,
              .release = 0.06f,
              .cutoff = 5000.0f,
              .resonance = 0.0f,
              .gain = 0.12f,
              .echo = 0.15f};
    s.lead.vibrato = 22.0f;
    s.lead.vibratoRate = 6.0f;
    // A narrower pulse than the lead's 0.25 sounds thinner, which helps to keep the arpeggio apart
    // from the melody.
    s.arp = {.wave = Wave::Pulse,
             .pulseWidth = 0.125f,
             .attack = 0.001f,
             .decay = 0.08f,
             .sustain = 0.3f,
             .release = 0.02f,
             .cutoff = 5000.0f,
             .resonance = 0.0f,
             .gain = 0.06f,
             .pan = 0.35f,
             .reverb = 0.1f,
             .echo = 0.1f};
    s.kit.noiseHold = 4;
    s.kit.kickHz = 55.0f;
    s.kit.kickSweep = 160.0f;
    s.kit.kickDecay = 0.16f;
    s.kit.kickGain = 0.8f;
    s.kit.snareTone = 0.2f;
    s.kit.snareNoiseHz = 3000.0f;
    s.kit.snareDecay = 0.09f;
    s.kit.snareGain = 0.4f;
    s.kit.hatDecay = 0.02f;
    s.kit.hatGain = 0.12f;
    s.kit.crashGain = 0.07f;
    s.kit.reverb = 0.04f;
    s.padRhythm = "..x...x...x...x.";
    s.bassRhythm = "R-O-R-O-5-O-R-O-";
    // Runs up and down the four notes twice per bar; the turning notes 3 and 0 are struck twice in
    // a row.
    s.arpRhythm = "0123321001233210";
    s.melodyRhythm = "x-x-x-x-x---x-x-x-x-x---x-------";
    s.kick = "x.......x.x.....";
    s.snare = "....x.......x...";
    s.hat = "x.x.x.x.x.x.x.x.";
    s.padCentre = 70;
    s.bassRoot = 41;
    s.leadRoot = 77;
    s.arpCentre = 82;
    s.reverbSize = 0.4f;
    s.reverbReturn = 0.35f;
    // Half a beat is 0.21 s at 140 bpm. The low feedback below lets the repeats die quickly,
    // before they blur the fast lines.
    s.echoBeats = 0.5f;
    s.echoFeedback = 0.25f;
    // Chord roots are F, C, D, B flat, then B flat, C, A, D, then G, C, F, D. The third list goes
    // with melody 2 and is used once.
    const std::vector<int> a{0, 4, 5, 3}, b{3, 4, 2, 5}, c{1, 4, 0, 5};
    s.partGain = {6.43f, 0.96f, 2.9f, 5.97f, 1.0f};  // pad, bass, lead, arp, drums
    s.sections = {
        sec(4, a, -1, 1, false, true, true),         sec(8, a, 0, 2, true, true, false),
        sec(8, b, 1, 2, true, true, true),           sec(8, a, 0, 2, true, true, true, 1),
        sec(8, c, 2, 2, true, true, true),           sec(8, a, 0, 2, true, true, false, 2),
        sec(4, a, -1, 1, true, true, true, 0, false)};
    return s;
}

// Funky: syncopated resonant bass, plucked keyboard stabs, ghost-note snare, swing.
Song funk() {
    Song s;
    s.name = "music3";
    s.bpm = 104.0f;
    s.root = 64;  // E dorian
    s.scale = kDorian;
    s.swing = 0.22f;
    s.sevenths = true;
    s.seed = 41;
    // Pad and arp trade roles in this song: the pad plays the plucked stabs, with no sustain,
    // while the arp voice carries the held layer.
    s.pad = {.wave = Wave::Pulse,
             .pulseWidth = 0.3f,
             .attack = 0.002f,
             .decay = 0.13f,
             .sustain = 0.0f,
             .release = 0.05f,
             .cutoff = 1800.0f,
             .resonance = 0.25f,
             .envCutoff = 2600.0f,
             .gain = 0.06f,
             .pan = 0.25f,
             .reverb = 0.12f};
    s.bass = {.attack = 0.002f,
              .decay = 0.14f,
              .sustain = 0.25f,
              .release = 0.05f,
              .cutoff = 300.0f,
              .resonance = 0.55f,
              .envCutoff = 2200.0f,
              .drive = 1.4f,
              .gain = 0.3f,
              .reverb = 0.0f};
    s.bass.sub = 0.35f;
    s.lead = {.wave = Wave::Triangle,
              .attack = 0.025f,
              .decay = 0.3f,
              .sustain = 0.75f,
              .release = 0.15f,
              .cutoff = 4000.0f,
              .resonance = 0.0f,
              .gain = 0.24f,
              .pan = -0.15f,
              .reverb = 0.25f,
              .echo = 0.2f};
    s.lead.vibrato = 18.0f;
    s.lead.octaveUp = 0.12f;
    // Slow attack, high sustain and two detuned voices suit the two long notes per bar in
    // arpRhythm. Its centre of 64 lies below the pad's 66, whereas in the other songs the arp sits
    // above the pad.
    s.arp = {.unison = 2,
             .detuneCents = 8.0f,
             .attack = 0.08f,
             .decay = 0.5f,
             .sustain = 0.8f,
             .release = 0.4f,
             .cutoff = 1500.0f,
             .gain = 0.05f,
             .width = 0.7f,
             .reverb = 0.3f};
    s.kit.kickGain = 0.85f;
    s.kit.kickDecay = 0.22f;
    s.kit.snareGain = 0.45f;
    s.kit.snareHz = 210.0f;
    s.kit.hatGain = 0.12f;
    s.kit.hatDecay = 0.03f;
    s.padRhythm = "..x...x-..x..x..";
    // Notes start on steps 0, 3, 6, 8, 11, 13 and 14. Steps 4 and 12 are left empty, so the main
    // snare hits there stand alone.
    s.bassRhythm = "R-.R..O.R-.5.RO.";
    s.arpRhythm = "0-------1-------";
    s.melodyRhythm = "x-.x-.x-..x-x---x-.x-.x---x-----";
    s.kick = "x..x..x...x..x..";
    // An x is a full hit and an o a soft ghost note, here on steps 7 and 15, just ahead of the
    // next beat.
    s.snare = "....x..o....x..o";
    s.hat = "xoxoxoxoxoxoxoxo";
    s.open = "..............x.";
    s.padCentre = 66;
    s.bassRoot = 40;
    s.leadRoot = 76;
    s.arpCentre = 64;
    s.reverbSize = 0.45f;
    s.reverbReturn = 0.4f;
    s.echoBeats = 0.5f;
    // Chord roots are E, A and G, D, A, A. Chord lists have two or four entries and sections four
    // or eight bars, so each list divides its section evenly; keep that when changing either.
    const std::vector<int> a{0, 3}, b{2, 6, 3, 3};
    s.partGain = {5.57f, 3.66f, 2.46f, 5.87f, 1.0f};  // pad, bass, lead, arp, drums
    // The first and last sections strip the band down to bass and drums. The 40 bars take about 92
    // s.
    s.sections = {
        sec(4, a, -1, 1, false, true, false),  sec(8, a, 0, 2, true, true, false),
        sec(8, a, 0, 2, true, true, true, 1),  sec(8, b, 1, 2, true, true, true),
        sec(8, a, 0, 2, true, true, false, 2), sec(4, a, -1, 2, false, true, false, 0, false)};
    return s;
}

// Night drive: dark minor pads, echoing arpeggio, slow saw lead.
Song nightDrive() {
    Song s;
    s.name = "music4";
    s.bpm = 100.0f;
    s.root = 54;  // F sharp minor
    s.scale = kMinor;
    s.seed = 53;
    // The 0.6 s attack is exactly one beat at 100 bpm, so each chord swells in; padRhythm strikes
    // once per bar and holds, which leaves time for it.
    s.pad = {.unison = 3,
             .detuneCents = 12.0f,
             .attack = 0.6f,
             .decay = 1.0f,
             .sustain = 0.85f,
             .release = 1.2f,
             .cutoff = 650.0f,
             .resonance = 0.15f,
             .envCutoff = 250.0f,
             .gain = 0.07f,
             .width = 0.8f,
             .reverb = 0.5f};
    s.bass = {.attack = 0.004f,
              .sustain = 0.5f,
              .release = 0.08f,
              .cutoff = 260.0f,
              .resonance = 0.2f,
              .envCutoff = 500.0f,
              .gain = 0.28f,
              .reverb = 0.0f};
    s.bass.sub = 0.5f;
    s.lead = {.unison = 2,
              .detuneCents = 7.0f,
              .attack = 0.06f,
              .decay = 0.6f,
              .sustain = 0.8f,
              .release = 0.45f,
              .cutoff = 1700.0f,
              .resonance = 0.15f,
              .envCutoff = 500.0f,
              .gain = 0.12f,
              .pan = 0.1f,
              .width = 0.3f,
              .reverb = 0.35f,
              .echo = 0.35f};
    s.lead.vibrato = 12.0f;
    s.arp = {.wave = Wave::Pulse,
             .pulseWidth = 0.35f,
             .attack = 0.002f,
             .decay = 0.16f,
             .sustain = 0.0f,
             .release = 0.08f,
             .cutoff = 1200.0f,
             .resonance = 0.2f,
             .envCutoff = 1600.0f,
             .gain = 0.065f,
             .pan = -0.3f,
             .reverb = 0.3f,
             .echo = 0.45f};
    s.kit.kickGain = 0.9f;
    s.kit.kickHz = 44.0f;
    s.kit.snareGain = 0.4f;
    s.kit.snareDecay = 0.2f;
    s.kit.hatGain = 0.1f;
    s.kit.reverb = 0.2f;
    s.padRhythm = "x---------------";
    s.bassRhythm = "R-R-R-R-R-R-R-R-";
    s.arpRhythm = "0123210301232103";
    s.melodyRhythm = "x-------x---x---x-------x-------";
    s.kick = "x.....x...x.....";
    s.snare = "....x.......x...";
    s.hat = "..x...x...x...x.";
    s.padCentre = 62;
    s.bassRoot = 30;
    s.leadRoot = 66;
    s.arpCentre = 73;
    s.reverbSize = 0.8f;
    s.reverbDamp = 0.5f;
    s.echoBeats = 0.75f;
    // Each repeat keeps 0.4 of the one before (0.4, 0.16, 0.064), spaced 0.45 s apart at this
    // tempo.
    s.echoFeedback = 0.4f;
    // Only this song and menuChill set their own level. This one is 1 dB above the menu's -22,
    // about 12 percent more amplitude.
    s.rmsDb = -21.0f;
    // Chord roots are F sharp, D, E, F sharp and B, D, A, E. The first list starts and ends on the
    // home chord, so repeating it puts two home chords side by side.
    const std::vector<int> a{0, 5, 6, 0}, b{3, 5, 2, 6};
    s.partGain = {2.4f, 2.07f, 3.57f, 3.35f, 1.0f};  // pad, bass, lead, arp, drums
    // The drums argument builds from 0 through 1 to 2 and falls back to 1 at the end. The 36 bars
    // take about 86 s.
    s.sections = {sec(4, a, -1, 0, true, false, true), sec(8, a, 0, 1, true, true, true),
                  sec(8, b, 1, 2, true, true, true), sec(8, a, 0, 2, true, true, true, 1),
                  sec(8, b, -1, 1, true, true, true, 0, false)};
    return s;
}

// Bright arcade rock: driven power chords in eighths, punchy kit, singing lead.
Song arcadeRock() {
    Song s;
    s.name = "music5";
    s.bpm = 150.0f;
    s.root = 55;  // G major
    s.scale = kMajor;
    // Power chords are root and fifth without the third. That keeps them clear under the pad's
    // heavy drive, where distorted thirds would turn muddy.
    s.power = true;
    s.seed = 67;
    s.pad = {.unison = 2,
             .detuneCents = 6.0f,
             .attack = 0.003f,
             .decay = 0.18f,
             .sustain = 0.55f,
             .release = 0.06f,
             .cutoff = 2200.0f,
             .envCutoff = 1200.0f,
             .drive = 3.0f,
             .gain = 0.045f,
             .width = 0.6f,
             .reverb = 0.12f};
    s.bass = {.attack = 0.003f,
              .decay = 0.12f,
              .sustain = 0.5f,
              .release = 0.05f,
              .cutoff = 600.0f,
              .resonance = 0.15f,
              .envCutoff = 900.0f,
              .gain = 0.28f,
              .reverb = 0.0f};
    s.bass.sub = 0.3f;
    s.lead = {.wave = Wave::Square,
              .attack = 0.008f,
              .decay = 0.3f,
              .sustain = 0.75f,
              .release = 0.15f,
              .cutoff = 2800.0f,
              .resonance = 0.2f,
              .envCutoff = 900.0f,
              .drive = 1.8f,
              .gain = 0.11f,
              .pan = 0.15f,
              .reverb = 0.25f,
              .echo = 0.22f};
    s.lead.vibrato = 25.0f;
    s.lead.vibratoRate = 5.5f;
    s.arp = {.wave = Wave::Pulse,
             .pulseWidth = 0.25f,
             .attack = 0.002f,
             .decay = 0.1f,
             .sustain = 0.0f,
             .release = 0.05f,
             .cutoff = 3500.0f,
             .resonance = 0.0f,
             .gain = 0.05f,
             .pan = -0.35f,
             .echo = 0.2f};
    s.kit.kickGain = 1.0f;
    s.kit.kickDecay = 0.2f;
    s.kit.snareGain = 0.55f;
    s.kit.snareDecay = 0.16f;
    s.kit.hatGain = 0.13f;
    s.kit.crashGain = 0.1f;
    s.kit.reverb = 0.12f;
    // Each chord lasts an eighth, 0.2 s at 150 bpm. The pad's short 0.06 s release keeps a pulse
    // between them.
    s.padRhythm = "x-x-x-x-x-x-x-x-";
    s.bassRhythm = "R-R-R-R-R-R-R-R-";
    s.arpRhythm = "0.1.2.3.0.1.2.3.";
    s.melodyRhythm = "x-x-x-x-x---x---x-x-x-x-x-------";
    s.kick = "x.....x.x.......";
    s.snare = "....x.......x...";
    s.hat = "x.x.x.x.x.x.x.x.";
    s.padCentre = 50;
    s.bassRoot = 31;
    s.leadRoot = 67;
    s.arpCentre = 79;
    s.reverbSize = 0.5f;
    s.reverbReturn = 0.4f;
    s.echoBeats = 0.75f;
    s.echoFeedback = 0.3f;
    // Chord roots are G, C, D, C, then E, C, G, D, then E, C, A, D. The last two lists differ only
    // in their third chord.
    const std::vector<int> a{0, 3, 4, 3}, b{5, 3, 0, 4}, c{5, 3, 1, 4};
    s.partGain = {5.1f, 2.23f, 2.49f, 7.3f, 1.0f};  // pad, bass, lead, arp, drums
    // The section on the third list drops the pad, so the power chords come back with the return
    // of melody 1. The 56 bars take about 90 s.
    s.sections = {
        sec(4, a, -1, 2, true, true, false),  sec(8, a, 0, 2, true, true, false),
        sec(8, a, 0, 2, true, true, true, 1), sec(8, b, 1, 2, true, true, false),
        sec(8, a, 0, 2, true, true, true, 2), sec(8, c, 2, 2, false, true, true),
        sec(8, b, 1, 2, true, true, true, 1), sec(4, a, -1, 2, true, true, false, 0, false)};
    return s;
}

}  // namespace

// The order has to match the names set in the builders, music0 to music5. Each call builds the
// songs afresh, so callers can alter their copy.
std::vector<Song> musicTracks() {
    return {menuChill(), synthPop(), chiptune(), funk(), nightDrive(), arcadeRock()};
}

}  // namespace synth
