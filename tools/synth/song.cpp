/*
 * Turns a song description into one stereo loop. Sections are walked bar by bar, and each note or
 * drum hit is synthesised on the spot and added to three shared buses: dry, reverb send and echo
 * send. Once all parts are in, echo and reverb run over the full length, the tail is folded onto
 * the start and the level is set. Randomness comes from seeds derived from the song's seed, with a
 * counter that moves on for each note, so adding or dropping a note changes the seeds of those
 * after it.
 */
#include "tools/synth/song.h"

#include <algorithm>
#include <cmath>

#include "tools/synth/mastering.h"

namespace synth {

namespace {

// Room after the loop for releases, echoes and reverb: 132300 frames at 22050 Hz. Whatever still
// rings at its end is cut off.
constexpr float kTailSeconds = 6.0f;

// Three stereo buffers of equal length, so one frame index is valid in all of them.
struct Buses {
    Sound dry, rev, echo;
};

// A note start in a pattern: its position and length in steps, plus the mark itself, which the
// bass and arpeggio read to choose a pitch.
struct Onset {
    int step;
    int len;
    char what;
};

// Onsets of a step pattern: any mark but '-' (hold) and '.' (rest) starts a note.
std::vector<Onset> onsets(const std::string& pattern) {
    // "x--.x" gives a note at step 0 of length 3 and one at step 4 of length 1. A '-' with no note
    // before it is skipped like a rest, and a hold ends with the pattern.
    std::vector<Onset> out;
    const int n = int(pattern.size());
    for (int i = 0; i < n; ++i) {
        const char c = pattern[size_t(i)];
        if (c == '-' || c == '.') continue;
        int len = 1;
        while (i + len < n && pattern[size_t(i + len)] == '-') ++len;
        out.push_back({i, len, c});
    }
    return out;
}

int degreeToMidi(const Song& s, int base, int degree) {
    // Rounds down for negative degrees too, where plain division would round towards zero. Degree
    // -1 gives octave -1 and index 6, the scale's last note one octave lower. The index stays
    // within 0..6, so the scale needs seven entries.
    const int oct = degree >= 0 ? degree / 7 : -((6 - degree) / 7);
    const int idx = degree - 7 * oct;
    return base + s.scale[size_t(idx)] + 12 * oct;
}

// Chord tone of chord `chord` nearest to `degree` (ties go down).
int nearestChordTone(int degree, int chord) {
    int best = degree, bestDist = 1000;
    for (int oct = -2; oct <= 2; ++oct)
        for (int k = 0; k < 3; ++k) {
            // Root, third and fifth are 0, 2 and 4 scale degrees above the chord's own degree. For
            // degree 3 over chord 0, both 2 and 4 are one away, and 2 wins.
            const int cand = chord + 2 * k + 7 * oct;
            const int d = std::abs(cand - degree);
            if (d < bestDist || (d == bestDist && cand < best)) {
                best = cand;
                bestDist = d;
            }
        }
    return best;
}

// Moves a note by whole octaves until it is within 6 semitones of `centre`, so chord changes do
// not make a part leap: 72 around 60 becomes 60.
int nearOctave(int midi, int centre) {
    while (midi - centre > 6) midi -= 12;
    while (centre - midi > 6) midi += 12;
    return midi;
}

void panGains(float pan, float& l, float& r) {
    // Maps -1..1 to a quarter circle, so the squared gains add up to 1. The centre gives about
    // 0.707 on each side, full left gives 1 and 0.
    const float a = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.25f * kPi;
    l = std::cos(a);
    r = std::sin(a);
}

// The sends are scaled copies taken after panning; the dry signal is added in full whatever they
// are.
void mixInto(Buses& b, size_t frame, float l, float r, float rev, float echo) {
    b.dry.at(frame, 0) += l;
    b.dry.at(frame, 1) += r;
    if (rev > 0.0f) {
        b.rev.at(frame, 0) += l * rev;
        b.rev.at(frame, 1) += r * rev;
    }
    if (echo > 0.0f) {
        b.echo.at(frame, 0) += l * echo;
        b.echo.at(frame, 1) += r * echo;
    }
}

// Adds one note to the buses. The signal runs from the detuned voices and the sub-oscillator
// through the low-pass filter, then the octave layer and the drive, and last the envelope and
// panning. Start and length are fractional frames, because steps seldom fall on whole ones.
void renderNote(const Instrument& in, double startFrame, double lenFrames, float midi, float vel,
                Buses& b, uint32_t seed, float level) {
    const size_t start = size_t(std::max(0.0, startFrame));
    const size_t total = b.dry.frames();
    if (start >= total) return;
    const float gate = float(lenFrames) / kSampleRate;
    // Gate plus release, cut at the end of the buses so mixing stays inside them.
    const size_t count = std::min(size_t((gate + in.release) * kSampleRate) + 1, total - start);

    Rng rng(seed);
    const int u = std::clamp(in.unison, 1, 4);
    Oscillator osc[4];
    float ratio[4], gl[4], gr[4];
    // Voices with unrelated phases add up in power, so dividing by the square root of their number
    // keeps the loudness roughly steady.
    const float norm = 1.0f / std::sqrt(float(u));
    for (int k = 0; k < u; ++k) {
        // Spreads the voices evenly over -1..1: three get -1, 0 and 1. The same value sets
        // detuning and stereo position, so with positive settings the sharper voices sit to the
        // right.
        const float spread = u > 1 ? float(k) / float(u - 1) * 2.0f - 1.0f : 0.0f;
        osc[k] = Oscillator(in.wave, u > 1 ? rng.uniform() : 0.0f, rng.next());
        osc[k].setPulseWidth(in.pulseWidth);
        ratio[k] = std::pow(2.0f, in.detuneCents * spread / 1200.0f);
        const float p = in.width * spread;
        gl[k] = norm * (1.0f - p);
        gr[k] = norm * (1.0f + p);
    }
    Oscillator sub(Wave::Sine), shine(Wave::Sine);
    // Without width both channels carry the same signal, so one filter does the work and its
    // output is copied.
    const bool stereo = u > 1 && in.width > 0.0f;
    Svf fl, fr;
    const Adsr env(in.attack, in.decay, in.sustain, in.release);
    const float hz = midiToHz(midi);
    float pl, pr;
    panGains(in.pan, pl, pr);
    // Scales the driven signal so that an input of 1 still comes out as 1.
    const float driveNorm = in.drive > 0.0f ? 1.0f / std::tanh(in.drive) : 1.0f;

    for (size_t i = 0; i < count; ++i) {
        const float t = float(i) / kSampleRate;
        const float e = env.at(t, gate);
        // The cutoff follows the envelope, but the tangent it needs is costly, so it is renewed
        // every 16 samples, about 1378 times a second. Sample 0 is included, so the filter is set
        // before its first use.
        if (i % 16 == 0) {
            const float c = in.cutoff + in.envCutoff * e;
            fl.set(c, in.resonance);
            if (stereo) fr.set(c, in.resonance);
        }
        float f = hz;
        // The depth grows from nothing over the first 0.3 s, so short notes stay nearly straight.
        // A vibrato of 10 swings the pitch by up to 0.578 percent.
        if (in.vibrato > 0.0f)
            f *= 1.0f + in.vibrato * 0.000578f * std::sin(2.0f * kPi * in.vibratoRate * t) *
                            std::min(1.0f, t / 0.3f);
        float l = 0.0f, r = 0.0f;
        for (int k = 0; k < u; ++k) {
            const float v = osc[k].next(f * ratio[k]);
            l += v * gl[k];
            r += v * gr[k];
        }
        if (in.sub > 0.0f) {
            const float v = sub.next(f * 0.5f) * in.sub;
            l += v;
            r += v;
        }
        fl.process(l);
        l = fl.low;
        if (stereo) {
            fr.process(r);
            r = fr.low;
        } else {
            r = l;
        }
        // Added after the filter, so the cutoff does not dull it. It is multiplied by the envelope
        // here and again in `amp`, so it dies away faster than the note.
        if (in.octaveUp > 0.0f) {
            const float v = shine.next(f * 2.0f) * in.octaveUp * e;
            l += v;
            r += v;
        }
        if (in.drive > 0.0f) {
            l = std::tanh(l * in.drive) * driveNorm;
            r = std::tanh(r * in.drive) * driveNorm;
        }
        const float amp = e * vel * in.gain * level;
        mixInto(b, start + i, l * amp * pl, r * amp * pr, in.reverb, in.echo);
    }
}

enum class Drum { Kick, Snare, Hat, Open, Crash };

// Adds one drum hit to the buses. The first switch sets length and panning, the second the filter,
// and the loop builds the sound from a sine, held noise or both. A new kind needs a case in each
// switch where the defaults do not suit it.
void renderDrum(const DrumKit& kit, Drum kind, double frame, float vel, Buses& b, uint32_t seed,
                float level) {
    const size_t start = size_t(std::max(0.0, frame));
    const size_t total = b.dry.frames();
    if (start >= total) return;
    Rng rng(seed);
    float len = 0.5f, pan = 0.0f;
    switch (kind) {
        case Drum::Kick:
            // Four time constants take the body down to about 2 percent before the hit ends.
            len = kit.kickDecay * 4.0f;
            break;
        case Drum::Snare:
            len = std::max(kit.snareDecay * 5.0f, 0.3f);
            break;
        case Drum::Hat:
            len = kit.hatDecay * 7.0f;
            pan = 0.3f;
            break;
        case Drum::Open:
            len = kit.openDecay * 6.0f;
            pan = 0.3f;
            break;
        case Drum::Crash:
            len = 3.0f;
            pan = -0.35f;
            break;
    }
    const size_t count = std::min(size_t(len * kSampleRate), total - start);
    float pl, pr;
    panGains(pan, pl, pr);
    Svf filt;
    switch (kind) {
        case Drum::Snare:
            filt.set(kit.snareNoiseHz, 0.2f);
            break;
        case Drum::Hat:
        case Drum::Open:
            filt.set(kit.hatHz, 0.3f);
            break;
        case Drum::Crash:
            filt.set(4500.0f, 0.1f);
            break;
        default:
            break;
    }
    float phase = 0.0f, noise = 0.0f;
    // The noise value is held for this many samples, which makes it coarser: a hold of 4 leaves
    // about 5512 new values a second. The minimum of 1 also keeps the modulo from dividing by
    // zero.
    const int hold = std::max(kit.noiseHold, 1);
    // Exponential decays as running products: exp() per sample is the slow part.
    struct Decay {
        float value = 1.0f, step;
        explicit Decay(float tau) : step(std::exp(-1.0f / (tau * kSampleRate))) {}
        float next() {
            const float v = value;
            value *= step;
            return v;
        }
    };
    // A decay advances only when its next() is called, so each has to be called exactly once per
    // sample in the kinds that use it.
    Decay fast(0.002f), sweep(0.03f), body(kit.kickDecay), snap(0.01f), tone(0.05f),
        rattle(kit.snareDecay), hat(kind == Drum::Hat ? kit.hatDecay : kit.openDecay), crash(0.8f);
    for (size_t i = 0; i < count; ++i) {
        // Fade the last 10 ms so long decays never stop on a step.
        const float endFade = std::min(1.0f, float(count - i) / (0.01f * kSampleRate));
        if (int(i) % hold == 0) noise = rng.bipolar();
        float v = 0.0f;
        switch (kind) {
            case Drum::Kick: {
                // The pitch starts at the sum of both settings and sinks towards `kickHz` with a
                // time constant of 30 ms. Adding up phase, not multiplying time by frequency,
                // keeps the sine continuous as the pitch moves.
                phase += (kit.kickHz + kit.kickSweep * sweep.next()) / kSampleRate;
                v = std::sin(2.0f * kPi * phase) * body.next();
                v += noise * fast.next() * 0.25f;
                v *= kit.kickGain;
                break;
            }
            case Drum::Snare: {
                phase += kit.snareHz * (1.0f + 0.5f * snap.next()) / kSampleRate;
                filt.process(noise);
                const float t0 = std::sin(2.0f * kPi * phase) * tone.next() * kit.snareTone;
                const float r0 = (filt.band * 0.8f + filt.high * 0.4f) * rattle.next();
                v = (t0 + r0) * kit.snareGain;
                break;
            }
            case Drum::Hat:
            case Drum::Open:
                filt.process(noise);
                v = filt.high * hat.next() * kit.hatGain;
                break;
            case Drum::Crash:
                filt.process(noise);
                v = filt.high * crash.next() * kit.crashGain *
                    std::min(1.0f, float(i) / (0.002f * kSampleRate));
                break;
        }
        v *= vel * endFade * level;
        // The kick sends only a fifth as much to the reverb as the other drums, and no drum goes
        // to the echo.
        mixInto(b, start + i, v * pl, v * pr, kit.reverb * (kind == Drum::Kick ? 0.2f : 1.0f),
                0.0f);
    }
}

// The degrees of a two-bar motif, one per onset of the melody rhythm.
std::vector<int> makeMotif(uint32_t seed, size_t count, int startDegree) {
    // A random walk over scale degrees. With the start degree in range, the two corrections keep
    // each result within -2..9: from 9, a step of 3 gives 12, which goes back to 9. The same seed,
    // count and start give the same motif.
    static const int kSteps[] = {-1, 1, -2, 2, 0, -1, 1, 3, -3, 1, -1, 2};
    Rng rng(seed);
    std::vector<int> deg(count);
    int d = startDegree;
    for (size_t i = 0; i < count; ++i) {
        d += kSteps[rng.next() % (sizeof(kSteps) / sizeof(kSteps[0]))];
        if (d > 9) d -= 3;
        if (d < -2) d += 3;
        deg[i] = d;
    }
    return deg;
}

}  // namespace

size_t loopFrames(const Song& song) {
    int bars = 0;
    for (const Section& s : song.sections) bars += s.bars;
    // Four beats to a bar: 8 bars at 120 bpm last 16 s, or 352800 frames. Rounding happens once
    // for the whole song, so it does not build up from bar to bar.
    return size_t(std::llround(double(bars) * 4.0 * 60.0 / song.bpm * kSampleRate));
}

Sound renderSong(const Song& s) {
    const double beat = 60.0 / s.bpm * kSampleRate;
    const double step = beat / 4.0;
    const double bar = beat * 4.0;
    const size_t loop = loopFrames(s);
    const size_t frames = loop + size_t(kTailSeconds * kSampleRate);
    Buses b{Sound(2, frames), Sound(2, frames), Sound(2, frames)};
    // Velocity variation has its own generator, apart from the note seeds. Its draws follow the
    // order in which parts play, so a change to one part alters the velocities of later notes.
    Rng human(s.seed * 2654435761u + 17u);
    uint32_t noteSeed = s.seed * 40503u;

    // Start frame of a sixteenth step within a bar. Odd steps come late by the swing: at 0.2, step
    // 1 starts 1.2 steps into the bar. The melody passes steps beyond 15, which run into the next
    // bar.
    auto at = [&](int barIndex, int st) {
        double f = barIndex * bar + st * step;
        if (st % 2 == 1) f += s.swing * step;
        return f;
    };
    const auto padOn = onsets(s.padRhythm), bassOn = onsets(s.bassRhythm),
               arpOn = onsets(s.arpRhythm);
    const auto melOn = onsets(s.melodyRhythm);

    int barIndex = 0;
    for (const Section& sec : s.sections) {
        for (int bb = 0; bb < sec.bars; ++bb, ++barIndex) {
            // The chord list repeats when it is shorter than the section. It must not be empty, as
            // its size is the divisor.
            const int chord = sec.chords[size_t(bb) % sec.chords.size()];
            // Scale degrees stacked in thirds; whether each is major or minor follows from the
            // song's scale.
            std::vector<int> tones{chord, chord + 2, chord + 4};
            if (s.sevenths) tones.push_back(chord + 6);
            if (sec.pad) {
                // Power chords: root, fifth, octave (no third to fight the distortion).
                std::vector<int> padNotes;
                if (s.power) {
                    const int r = nearOctave(degreeToMidi(s, s.root, chord), s.padCentre);
                    padNotes = {r, r + 7, r + 12};
                } else {
                    for (int t : tones)
                        padNotes.push_back(nearOctave(degreeToMidi(s, s.root, t), s.padCentre));
                }
                for (const Onset& o : padOn)
                    for (int m : padNotes)
                        renderNote(s.pad, at(barIndex, o.step), o.len * step, float(m), 0.8f, b,
                                   ++noteSeed, s.partGain[0]);
            }

            if (sec.bass) {
                int r = degreeToMidi(s, s.bassRoot, chord);
                // Keeps the bass low: a root more than 7 semitones above the bass root drops an
                // octave.
                if (r > s.bassRoot + 7) r -= 12;
                for (const Onset& o : bassOn) {
                    int m = r;
                    if (o.what == 'O') m = r + 12;
                    // '5' and '3' pick the fifth and the third of the chord, moved by octaves to
                    // lie above the bar's root and at most an octave over it.
                    if (o.what == '5' || o.what == '3') {
                        m = degreeToMidi(s, s.bassRoot, chord + (o.what == '5' ? 4 : 2));
                        while (m <= r) m += 12;
                        while (m > r + 12) m -= 12;
                    }
                    const float vel = (o.step % 4 == 0 ? 1.0f : 0.8f) + 0.05f * human.bipolar();
                    renderNote(s.bass, at(barIndex, o.step), o.len * step * 0.92, float(m), vel, b,
                               ++noteSeed, s.partGain[1]);
                }
            }

            if (sec.arp) {
                std::vector<int> v;
                for (int t : tones)
                    v.push_back(nearOctave(degreeToMidi(s, s.root, t), s.arpCentre));
                std::sort(v.begin(), v.end());
                // The lowest note an octave up closes the figure. A triad then has four entries,
                // so digit 4 starts again at the lowest.
                v.push_back(v.front() + 12);
                for (const Onset& o : arpOn) {
                    // Other marks are passed over before any random draw, so they leave later
                    // notes unchanged.
                    if (o.what < '0' || o.what > '9') continue;
                    const int m = v[size_t(o.what - '0') % v.size()];
                    const float vel = (o.step % 4 == 0 ? 0.9f : 0.7f) + 0.05f * human.bipolar();
                    renderNote(s.arp, at(barIndex, o.step), o.len * step * 0.8, float(m), vel, b,
                               ++noteSeed, s.partGain[3]);
                }
            }

            // The melody rhythm covers two bars, so it is started on every second bar only.
            if (sec.melody >= 0 && bb % 2 == 0) {
                // Four two-bar phrases per eight bars: statement, answer, statement, cadence.
                const int phrase = (bb / 2) % 4;
                const int next = sec.chords[size_t(bb + 1) % sec.chords.size()];
                // Depends on the song and the melody number alone, so sections with the same
                // number share a motif.
                const uint32_t motifSeed = s.seed * 7919u + uint32_t(sec.melody) * 104729u;
                std::vector<int> deg = makeMotif(motifSeed, melOn.size(), 2);
                if (phrase == 1 || phrase == 3 || sec.variant > 0) {
                    // Keeps the first two thirds of the motif and draws a new ending: of 9 notes,
                    // 6 stay and 3 are replaced. The new walk sets out from the last kept degree,
                    // so the join is no larger than an ordinary step.
                    const size_t from = melOn.size() * 2 / 3;
                    const uint32_t alt =
                        motifSeed + uint32_t(phrase) * 31u + uint32_t(sec.variant) * 977u;
                    std::vector<int> tail =
                        makeMotif(alt, melOn.size() - from, deg[from > 0 ? from - 1 : 0]);
                    std::copy(tail.begin(), tail.end(), deg.begin() + std::ptrdiff_t(from));
                }
                for (size_t k = 0; k < melOn.size(); ++k) {
                    const Onset& o = melOn[k];
                    // Steps 16 and up belong to the second bar and follow its chord.
                    const int c = o.step < 16 ? chord : next;
                    int d = deg[k];
                    // Beats and held notes land on chord tones; short off-beat notes may pass.
                    if (o.step % 4 == 0 || o.len >= 4) d = nearestChordTone(d, c);
                    const bool last = k + 1 == melOn.size();
                    // The closing note moves to the chord's root: taking off the remainder leaves
                    // a whole number of octaves from it. Over chord 4, degree 1 is 3 below the
                    // root and moves up to 4.
                    if (last && phrase == 3)
                        d = nearestChordTone(d, c) - (nearestChordTone(d, c) - c) % 7;
                    int len = o.len;
                    // Holds the closing note to the end of the two bars: from step 24 it lasts at
                    // least 8 steps.
                    if (last && phrase == 3) len = std::max(len, 32 - o.step);
                    const float vel = (o.step % 8 == 0 ? 1.0f : 0.85f) + 0.05f * human.bipolar();
                    renderNote(s.lead, at(barIndex, o.step), len * step * 0.9,
                               float(degreeToMidi(s, s.leadRoot, d)), vel, b, ++noteSeed,
                               s.partGain[2]);
                }
            }

            // Level 1 plays kick and hat, level 2 the whole kit with a crash on the section's
            // first bar, and level 3 the hat alone.
            if (sec.drums > 0) {
                const bool lastBar = bb == sec.bars - 1;
                const bool fill = sec.fill && lastBar && sec.drums == 2;
                if (sec.drums == 2 && bb == 0)
                    renderDrum(s.kit, Drum::Crash, at(barIndex, 0), 1.0f, b, ++noteSeed,
                               s.partGain[4]);
                for (int st = 0; st < 16; ++st) {
                    const double f = at(barIndex, st);
                    const auto vel = [&](char c) {
                        // 'x' is a full hit and other marks are soft ones. Here '-' is a soft hit
                        // too, not a hold; only '.' rests. The patterns are indexed from 0 to 15,
                        // so each needs 16 marks.
                        return (c == 'x' ? 1.0f : 0.55f) + 0.06f * human.bipolar();
                    };
                    const char k = s.kick[size_t(st)], sn = s.snare[size_t(st)];
                    const char h = s.hat[size_t(st)], op = s.open[size_t(st)];
                    if (sec.drums != 3 && k != '.')
                        renderDrum(s.kit, Drum::Kick, f, vel(k), b, ++noteSeed, s.partGain[4]);
                    // The fill replaces the written snare on the last four steps, rising through
                    // 0.5, 0.63, 0.76 and 0.89; the other drums play on.
                    if (fill && st >= 12) {
                        renderDrum(s.kit, Drum::Snare, f, 0.5f + 0.13f * float(st - 12), b,
                                   ++noteSeed, s.partGain[4]);
                    } else if (sec.drums == 2 && sn != '.') {
                        renderDrum(s.kit, Drum::Snare, f, vel(sn), b, ++noteSeed, s.partGain[4]);
                    }
                    if (h != '.')
                        renderDrum(s.kit, Drum::Hat, f, vel(h) * (st % 2 ? 0.7f : 1.0f), b,
                                   ++noteSeed, s.partGain[4]);
                    if (sec.drums == 2 && op != '.')
                        renderDrum(s.kit, Drum::Open, f, vel(op), b, ++noteSeed, s.partGain[4]);
                }
            }
        }
    }

    // Effects run over the whole render, tails included, before the wrap.
    Echo echo(int(s.echoBeats * beat), s.echoFeedback, 2500.0f);
    Reverb reverb(s.reverbSize, s.reverbDamp);
    // Removes the constant offset that drive and filters may leave, separately for each channel
    // because the filter keeps state.
    OnePole dcL, dcR;
    dcL.setCutoff(15.0f);
    dcR.setCutoff(15.0f);
    for (size_t i = 0; i < frames; ++i) {
        float el, er, rl, rr;
        echo.process(b.echo.at(i, 0), b.echo.at(i, 1), el, er);
        // Part of the echo goes into the reverb too, so the repeats sit in the same space as the
        // notes.
        reverb.process(b.rev.at(i, 0) + el * 0.3f, b.rev.at(i, 1) + er * 0.3f, rl, rr);
        b.dry.at(i, 0) = dcL.highpass(b.dry.at(i, 0) + el + rl * s.reverbReturn);
        b.dry.at(i, 1) = dcR.highpass(b.dry.at(i, 1) + er + rr * s.reverbReturn);
    }
    Sound out = std::move(b.dry);
    // Folding comes before mastering: the overlap raises the level, and the limiter has to see the
    // final sum to keep it under -1 dBFS.
    wrapTail(out, loop);
    if (s.mastered) master(out, s.rmsDb, -1.0f);
    return out;
}

}  // namespace synth
